#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the program in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
bin=build/bin
if [ -x "$bin/orvane" ]; then
  exec "$bin/orvane" "$@"
fi
echo "run.sh: built $(ls "$bin" 2>/dev/null | tr '\n' ' ')"
echo "run.sh: the titler itself is not built yet; see README.md"
