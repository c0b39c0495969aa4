#!/usr/bin/env bash
# Builds the renderer benchmark optimised, in build-bench/, and runs it:
#   bench/scene/run_render_bench.sh [benchmark options]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
  -DORVANE_BENCH=ON -DORVANE_ONLY="platform;core;image;scene" >/dev/null
cmake --build build-bench --target scene_render_bench >/dev/null
exec build-bench/bench/scene_render_bench "$@"
