# Configures the build directory once: with Ninja when it is installed.
# Sourced by run.sh and test.sh.
if [ ! -f build/CMakeCache.txt ]; then
  if command -v ninja >/dev/null 2>&1; then
    cmake -S . -B build -G Ninja
  else
    cmake -S . -B build
  fi
fi
