#!/bin/bash
# Builds the editor's fuzz entry points (the plain-text import, the lights
# section of title files, the preferences file, whole title files) with clang and
# libFuzzer and runs each for a while. The editor library is built by CMake
# in its own folder with the fuzzer's instrumentation; the entry point links
# against the program's libraries in place of main.
#   tests/fuzz/build_and_run_titler.sh [seconds] [target...]
#   FUZZ_BUILD_ONLY=1 tests/fuzz/build_and_run_titler.sh
# Fonts: FONT_DIR (default build-asan/fonts, from a normal build). Output in
# build-fuzz-titler/; corpora in build-fuzz-titler/corpus/<target>, findings
# in build-fuzz-titler/crashes/<target>.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz-titler}
seconds=${1:-180}
font_dir=${FONT_DIR:-$root/build-asan/fonts}
jobs=${FUZZ_JOBS:-3}
[[ -f $font_dir/NimbusRoman-Regular.kfnt ]] || { echo "no built fonts in $font_dir" >&2; exit 1; }

cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF -DORVANE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$out/build" -j"$jobs" --target orvane

targets=("${@:2}")
[ ${#targets[@]} -eq 0 ] && targets=(titler_text_import_fuzz titler_lights_section_fuzz database_prefs_fuzz database_tle_fuzz)
# The program's libraries, in its link order.
libs=$(awk '/^build bin\/orvane:/ {found = 1} found && /LINK_LIBRARIES =/ {sub(/.*LINK_LIBRARIES = /, ""); print; exit}' \
  "$out/build/build.ninja")
for t in "${targets[@]}"; do
  (cd "$out/build" && clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$root" "$root/tests/fuzz/$t.cc" $libs -o "$out/$t")
done
[[ -n ${FUZZ_BUILD_ONLY:-} ]] && exit 0

# The UI font's library keeps allocations to the end of the process.
printf 'leak:libfontconfig\n' > "$out/lsan.supp"
export LSAN_OPTIONS=suppressions=$out/lsan.supp
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  crashes="$out/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  case $t in
    titler_text_import_fuzz)
      printf 'ab\n\nc\n' > "$corpus/lines"
      printf '\tindent\n\t\ttwice\nword\tafter\nword\t\ttwo\n' > "$corpus/tabs"
      printf 'caf\xe9 \xc0\xff\r\nlast' > "$corpus/latin1"
      head -c 600 /dev/zero | tr '\0' 'x' > "$corpus/long"
      printf '\x00\t\tx' > "$corpus/no_tab_width"
      ;;
    titler_lights_section_fuzz)
      # A 1.3 section of zeros, and a 2.3 one with one key in every list.
      head -c 121 /dev/zero > "$corpus/old"
      { printf '\x01'; head -c 168 /dev/zero
        for n in 1 2 3 4 5; do printf '\0\0\0\x01'; head -c 36 /dev/zero; printf 'pad!'; done
        printf '\0\0\0\x01'; head -c 20 /dev/zero; printf 'pad!'; } > "$corpus/keyed"
      ;;
    database_prefs_fuzz)
      python3 "$root/tests/database/outside/prefs_outside.py" variants "$corpus"
      ;;
    database_tle_fuzz)
      # Hand-built files of every version.
      python3 "$root/tests/database/outside/tle_fixtures.py" "$corpus"
      ;;
  esac
  max_len=4096
  [[ $t == database_tle_fuzz ]] && max_len=131072
  ORVANE_FONT_DIR=$font_dir ORVANE_DISPLAY=headless "$out/$t" -max_total_time="$seconds" -max_len=$max_len \
    -artifact_prefix="$crashes/" "$corpus" 2>&1 | { grep -E "^Done|ERROR|SUMMARY|Test unit" || true; }
done
