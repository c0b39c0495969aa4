#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
bin=build/bin
export ORVANE_FONT_DIR="$PWD/build/fonts"
export ORVANE_DEFAULT_FONT="${ORVANE_DEFAULT_FONT:-NimbusRoman-Regular}"
if [ -x "$bin/orvane" ]; then
  exec "$bin/orvane" "$@"
fi
# Until the titler is built, show the graphics layer: two windows drawn in
# both buffers and the overlay (a real window when a display is there,
# otherwise a screenshot in build/gfx_demo.png).
echo "run.sh: the titler is not built yet; starting the graphics demo"
exec "$bin/gfx_demo" build/gfx_demo.png
