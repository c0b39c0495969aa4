#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, and runs every test headless;
# then builds the threaded render tests alone (the worker pool, the
# scanline renderer's bands and the mesher on the workers) with
# ThreadSanitizer in build-tsan/ and runs them.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
jobs=$(nproc)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF
cmake --build build-asan -j "$jobs"
export ORVANE_DISPLAY=headless
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON -DORVANE_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target core_tests scene_render_tests mesher_threads_tests
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1
build-tsan/tests/core_tests --gtest_filter='*WorkPool*'
build-tsan/tests/scene_render_tests
build-tsan/tests/mesher_threads_tests
