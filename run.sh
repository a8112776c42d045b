#!/usr/bin/env bash
# Builds the suite (if needed) and runs orv with the arguments given
# (./run.sh --list, ./run.sh --add "Call the plumber"), or full screen on the
# data set under ${XDG_DATA_HOME:-$HOME/.local/share}/orvante/ (or the
# directory CAL or the config file names). On a machine without a data set,
# orv hands over to orvfix, which asks before creating one.
# What the build says goes to standard error, and nothing when there is
# nothing to build, so that orv's own output stays apart.
set -euo pipefail
cd "$(dirname "$0")"
source ./configure.sh
configure_build build >&2
cmake --build build -j"$(build_jobs)" --target orv orvhist orvseq orvfix |
  { grep -v -x -e 'ninja: no work to do\.' -e '\[0/[0-9]*\] Re-checking globbed directories\.\.\.' ||
    true; } >&2
exec build/orv "$@"
