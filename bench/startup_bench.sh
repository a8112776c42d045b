#!/bin/sh
# What a run of orv that does not sync costs before it prints: `orv --list
# --format json` over 50 jobs with no vdir against `calcurse -t` over 50
# to-dos, and `orv --add` of one job against `calcurse -q -i` of one to-do,
# each timed by hyperfine (warm caches); then the peak memory of each
# (/usr/bin/time -f %M) and the shared libraries orv loads.
# Targets: orv --list at most 1.0 times calcurse -t, at most 4.5 MB.
#
# Usage: bench/startup_bench.sh [BUILD_DIR]   (default: build)
# Needs hyperfine, calcurse and GNU time (apt-get install hyperfine calcurse
# time). Exit status 0 when both targets are met, 1 when not, 2 when a tool
# is missing.
set -eu

build=${1:-build}
orv="$(cd "$build" && pwd)/orv"
orvfix="$(cd "$build" && pwd)/orvfix"
for tool in hyperfine calcurse /usr/bin/time; do
  command -v "$tool" >/dev/null 2>&1 || { echo "startup_bench: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvante-startup-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
jobs=50

# orv: a data set of 50 current jobs; no vdir anywhere.
unset ORVANTE_VDIR XDG_CONFIG_HOME
export HOME="$work/home" CAL="$work/orv" NO_COLOR=1
mkdir -p "$HOME" "$CAL"
start="$work/orv-start"  # 49 jobs: where each --add starts from, so that one more fits
mkdir -p "$start"
CAL="$start" "$orvfix" --yes >/dev/null
n=1
while [ "$n" -lt "$jobs" ]; do
  CAL="$start" "$orv" --add "Job number $n of the list" --priority $((n % 5 + 1)) >/dev/null
  n=$((n + 1))
done
cp -r "$start/." "$CAL"
"$orv" --add "Job number $jobs of the list" >/dev/null

# calcurse: the same 50 to-dos in its todo file.
cal="$work/calcurse"
mkdir -p "$cal"
n=1
while [ "$n" -le "$jobs" ]; do
  echo "[$((n % 9 + 1))] Job number $n of the list" >>"$cal/todo"
  n=$((n + 1))
done
: >"$cal/apts"
cp -r "$cal" "$work/calcurse-start"
cat >"$work/one.ics" <<'EOF'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//ORVANTE//startup bench//EN
BEGIN:VTODO
UID:startup-bench-1
SUMMARY:One more job
PRIORITY:5
END:VTODO
END:VCALENDAR
EOF

echo "== orv --list --format json ($jobs jobs, no vdir) against calcurse -t ($jobs to-dos)"
hyperfine -N --warmup 20 --runs 300 --export-json "$work/list.json" \
  "$orv --list --format json" "calcurse -D $cal -t"
echo "== orv --add against calcurse -q -i (one job or to-do, from a fresh copy each run)"
hyperfine --warmup 5 --runs 100 --export-json "$work/add.json" \
  --prepare "rm -rf $work/orv-add && cp -r $work/orv-start $work/orv-add" \
  -n "orv --add" "CAL=$work/orv-add $orv --add 'One more job'" \
  --prepare "rm -rf $work/calcurse-add && cp -r $work/calcurse-start $work/calcurse-add" \
  -n "calcurse -q -i" "calcurse -D $work/calcurse-add -q -i $work/one.ics"

peak_kb() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
orv_kb=$(peak_kb "$orv" --list --format json)
calcurse_kb=$(peak_kb calcurse -D "$cal" -t)
echo "== peak RSS: orv --list $orv_kb kB, calcurse -t $calcurse_kb kB"
echo "== shared libraries orv loads at start:"
LD_TRACE_LOADED_OBJECTS=1 "$orv" | sed 's/ (0x.*//'

# The mean times hyperfine measured, in seconds, as one line each.
mean_of() {
  sed -n 's/.*"mean": *\([0-9.e+-]*\).*/\1/p' "$1"
}
ratio=$(mean_of "$work/list.json" | awk 'NR == 1 { orv = $1 } NR == 2 { cal = $1 }
  END { printf "%.2f", orv / cal }')
add_ratio=$(mean_of "$work/add.json" | awk 'NR == 1 { orv = $1 } NR == 2 { cal = $1 }
  END { printf "%.2f", orv / cal }')
echo "orv --list: $ratio times calcurse -t (target at most 1.0), $orv_kb kB (target at most 4608 kB)"
echo "orv --add: $add_ratio times calcurse -q -i"
awk -v r="$ratio" -v kb="$orv_kb" 'BEGIN { exit !(r <= 1.0 && kb <= 4608) }'
