#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything in build/ and starts the
# titler, playing the demo title in
# program/demo/demo.play. Once the demo has played the composed screen is
# written to build/orvane_demo.png (ORVANE_SNAPSHOT names another file). With
# a display the windows then stay up for live input; headless (no display, or
# ORVANE_DISPLAY=headless) the run ends with status 0.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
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
