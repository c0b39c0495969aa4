#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds in build/ what it starts and
# installs (the program, the player, oxu, the converters, the scripts, fonts
# and icons: no test or benchmark) and starts the titler, playing the demo
# title in
# program/demo/demo.play. Once the demo has played the composed screen is
# written to build/orvane_demo.png (ORVANE_SNAPSHOT names another file). With
# a display the windows then stay up for live input; headless (no display, or
# ORVANE_DISPLAY=headless) the run ends with status 0.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
# A fresh build/ is configured without tests and benchmarks; one that was
# configured with them (the benchmarks' build) keeps them, but only the
# programs are built here.
options=()
if [ ! -f build/CMakeCache.txt ]; then options=(-DORVANE_TESTS=OFF -DORVANE_BENCH=OFF); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build build -j "$(nproc)" --target orvane_programs
# The program finds its fonts and icons beside itself and makes its own
# private working directory. The geometry export finds its conversion
# scripts on the search path.
export PATH="$PWD/build/bin:$PATH"
export ORVANE_SNAPSHOT="${ORVANE_SNAPSHOT:-$PWD/build/orvane_demo.png}"
rm -f "$ORVANE_SNAPSHOT"
status=0
build/bin/orvane -p program/demo/demo.play "$@" || status=$?
if [ "$status" -eq 0 ] && [ -f "$ORVANE_SNAPSHOT" ]; then
  echo "run.sh: the screen after the demo is in $ORVANE_SNAPSHOT"
fi
exit "$status"
