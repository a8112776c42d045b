# Sourced by run.sh and test.sh: configure_build DIR [CMAKE OPTION...]
# configures the build directory once, with Ninja when it is installed; and
# build_jobs says how many compilers fit at once: one for every 600 MB of
# the memory available (a test's source takes over 500 MB with the
# sanitizers), at most one a core. (With Ninja the build's own job pool
# holds to the same.)
configure_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    if command -v ninja >/dev/null 2>&1; then
      cmake -S . -B "$dir" -G Ninja "$@"
    else
      cmake -S . -B "$dir" "$@"
    fi
  fi
}

build_jobs() {
  local cores available_kb jobs
  cores=$(nproc)
  available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  jobs=$(( ${available_kb:-0} / (600 * 1024) ))
  if [ "$jobs" -gt "$cores" ] || [ -z "$available_kb" ]; then jobs=$cores; fi
  if [ "$jobs" -lt 1 ]; then jobs=1; fi
  echo "$jobs"
}
