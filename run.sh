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
export ICON_DIR="$PWD/build/icons"
# Until the titler is built, show the widget library: one panel with every
# widget, the dialogs and a dialog-manager area in a real window (s writes a
# screenshot into build/, q ends it).
echo "run.sh: the titler is not built yet; starting the widget demo"
exec "$bin/widget_demo" -shots build "$@"
