#!/bin/bash
# Remakes the kept frames of closeness_test.cc (data/closeness/*.png) from
# the renderer of COMMIT: a detached worktree of the commit beside this
# checkout, this checkout's closeness test, its helper and its CMakeLists
# copied over it, built with the sanitizers as CI builds, and the test run
# with ORVANE_KEEP_CLOSENESS_FRAMES set, which writes the frames in place of
# comparing them. The PNGs land in this checkout; look at them and commit.
#
#   tests/render_output/keep_closeness_frames.sh ac31811
#
# KEEP_TREE names another place for the worktree (removed at the end).
set -euo pipefail
commit=${1:?usage: keep_closeness_frames.sh COMMIT}
src=$(cd "$(dirname "$0")/../.." && pwd)
tree=${KEEP_TREE:-$src-keep}
git -C "$src" worktree add --detach "$tree" "$commit"
trap 'git -C "$src" worktree remove --force "$tree"' EXIT
cp "$src/tests/render_output/closeness_test.cc" "$src/tests/render_output/CMakeLists.txt" "$tree/tests/render_output/"
cp "$src/tests/support/frame_closeness.h" "$tree/tests/support/"
cmake -S "$tree" -B "$tree/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF
cmake --build "$tree/build-asan" -j "${JOBS:-6}" --target closeness_tests
(cd "$tree/build-asan/tests" && ORVANE_DISPLAY=headless ORVANE_KEEP_CLOSENESS_FRAMES=1 ./closeness_tests \
  --gtest_filter='ClosenessBenchTitle.*:ClosenessDemo.*')
mkdir -p "$src/tests/render_output/data/closeness"
cp "$tree/tests/render_output/data/closeness/"*.png "$src/tests/render_output/data/closeness/"
git -C "$src" status --short tests/render_output/data/closeness
