#!/usr/bin/env bash
# Builds the suite (if needed) and starts orv on the data set under
# ${XDG_DATA_HOME:-$HOME/.local/share}/orvante/ (or the directory CAL names).
# On a machine without a data set, orv hands over to orvfix, which asks
# before creating one.
set -euo pipefail
cd "$(dirname "$0")"
source ./configure.sh
cmake --build build -j"$(nproc)" --target orv orvhist orvseq orvfix
exec build/orv
