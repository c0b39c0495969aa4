#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, and runs every test headless;
# runs the fast test binaries (those of the suites ctest labels fast: all
# but the ones that need an X server) once more, each whole in one process with its
# cases shuffled (seed 1 unless ORVANE_TEST_SEED=<seed> names another; the
# seed is printed), and the editor's, the database's and the render tests
# shuffled in shards of one process each; then builds the threaded render
# tests alone (the worker pool, the scanline renderer's bands, channels read
# on the workers, the mesher on the workers, the soft shadow's rows and whole
# renders on 1, 4 and 16 workers) with ThreadSanitizer in build-tsan/ and
# runs them.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-debian.sh
jobs=$(nproc)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF -DORVANE_TESTS=ON
cmake --build build-asan -j "$jobs"
export ORVANE_DISPLAY=headless
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every test is labelled fast or outside (needs an X server), so that
# `ctest -L fast` leaves out only what needs X.
python=$(command -v python3)
ctest --test-dir build-asan --show-only=json-v1 | "$python" -c '
import json, sys
unlabelled = []
for test in json.load(sys.stdin)["tests"]:
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    if not {"fast", "outside"} & set(labels):
        unlabelled.append(test["name"])
if unlabelled:
    sys.exit("test.sh: tests labelled neither fast nor outside: " + ", ".join(unlabelled))
'
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300
# A case that leans on what another case left fails here. (ctest runs
# each suite as one process, its cases in their declared order.)
# One fixed order by default, so a run is repeatable; ORVANE_TEST_SEED tries others.
seed=${ORVANE_TEST_SEED:-1}
echo "test.sh: the fast test binaries shuffled, seed $seed"
mkdir -p build-asan/shuffled
# "name" runs the binary whole; "name shard count" runs one of count shards
# of its cases, each shard one process (GoogleTest's sharding).
shuffled() {
  local name=$1 shard=${2:-} count=${3:-}
  local log="$PWD/build-asan/shuffled/$name${shard:+.$shard}.log" env=() again=""
  if [ -n "$shard" ]; then
    env=(GTEST_TOTAL_SHARDS="$count" GTEST_SHARD_INDEX="$shard")
    again="GTEST_TOTAL_SHARDS=$count GTEST_SHARD_INDEX=$shard "
  fi
  if ! (cd build-asan/tests && env "${env[@]}" "./$name" --gtest_shuffle --gtest_random_seed="$seed") > "$log" 2>&1; then
    tail -n 80 "$log"
    echo "test.sh: $name failed shuffled; repeat with: ORVANE_TEST_SEED=$seed, or in build-asan/tests:" \
      "$again./$name --gtest_shuffle --gtest_random_seed=$seed"
    return 1
  fi
}
export -f shuffled
export seed
# The binaries of the suites labelled fast (all but those that need an X
# server), as ctest lists them; the largest run in shards.
declare -A shards=([titler_tests]=3 [render_output_tests]=2 [database_tests]=2)
mapfile -t binaries < <(ctest --test-dir build-asan -L fast --show-only=json-v1 | "$python" -c '
import json, os, sys
seen = []
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if any(word.startswith("--gtest_filter=") for word in command[1:]):
        name = os.path.basename(command[0])
        if name not in seen:
            seen.append(name)
print("\n".join(seen))
')
if [ "${#binaries[@]}" -eq 0 ]; then
  echo "test.sh: ctest lists no test binary labelled fast" >&2
  exit 1
fi
for name in "${binaries[@]}"; do
  count=${shards[$name]:-}
  if [ -z "$count" ]; then
    echo "$name"
  else
    for ((i = 0; i < count; i++)); do echo "$name $i $count"; done
  fi
done | xargs -P "$jobs" -I{} bash -c 'shuffled {}'
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON -DORVANE_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target core_tests scene_render_tests mesher_threads_tests image_tests \
  render_output_tests
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1
build-tsan/tests/core_tests --gtest_filter='*WorkPool*'
build-tsan/tests/scene_render_tests
build-tsan/tests/mesher_threads_tests
build-tsan/tests/image_tests --gtest_filter='ChannelViews.*'
build-tsan/tests/render_output_tests \
  --gtest_filter='SoftShadowTest.*:RenderProgram.OneFour*:RenderProgram.ImageFills*:RenderProgram.Escape*:RenderProgram.AFrameThatCannotBeWritten*:RenderProgram.FramesInFlight*'
