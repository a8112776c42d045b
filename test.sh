#!/usr/bin/env bash
# Builds everything and runs every test: in the build of the programs as
# they are shipped (build/), then again with everything built with the
# address and undefined-behaviour sanitizers (build-sanitize/), which end a
# program at the first fault they see.
set -euo pipefail
cd "$(dirname "$0")"
source ./configure.sh

configure_build build
cmake --build build -j"$(build_jobs)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# Optimised a little (the sanitizers slow the programs down), with line
# numbers for the sanitizers' reports, and assertions on.
configure_build build-sanitize -DORVANTE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
cmake --build build-sanitize -j"$(build_jobs)"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
