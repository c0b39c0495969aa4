#!/bin/bash
# Builds the text and outline reader fuzzers with clang and libFuzzer outside
# the CMake build, and runs each for a while.
#   tests/fuzz/build_and_run_text.sh [seconds]    build, seed, run
#   FUZZ_BUILD_ONLY=1 tests/fuzz/build_and_run_text.sh
#   FUZZ_JOBS=4 ...    at most four compilers at once
# Seeds: the fonts of a normal build (FONT_DIR, default build-fuzztxt-rel/fonts)
# and the fixtures under tests/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzztxt-fuzz}
seconds=${1:-180}
font_dir=${FONT_DIR:-$root/build-fuzztxt-rel/fonts}
cxx=${CXX:-clang++}
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root" -I"$root/tests/fuzz")
flags+=($(pkg-config --cflags sdl2 libpng freetype2 fontconfig))
libs=($(pkg-config --libs sdl2 libpng freetype2 fontconfig) -lpthread)

mkdir -p "$out/obj" "$out/bin"
sources=("$root"/core/*.cc "$root"/geometry/*.cc "$root"/image/*.cc "$root"/scene/*.cc
         "$root"/letters/*.cc "$root"/text_style/image_state.cc "$root"/text_style/surface.cc "$root"/warp/warp.cc
         "$root"/text_style/text_attribute.cc "$root"/platform/screen/*.cc
         "$root"/platform/gfx/*.cc "$root"/platform/fm/*.cc
         "$root"/converters/geometry_stream.cc "$root"/converters/obj_converter.cc
         "$root"/converters/geometry_workspace.cc
         "$root"/widgets/classes/*.cc "$root"/widgets/dialogs/*.cc "$root"/widgets/tools/*.cc
         "$root"/widgets/api/*.cc "$root"/titler/editor/external_input_files.cc)
compile_one() {
  local src=$1 obj=$2
  shift 2
  if [[ ! -f $obj || $src -nt $obj ]]; then "$cxx" "$@" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"; fi
}
export -f compile_one
for s in "${sources[@]}"; do
  o=$out/obj/$(echo "${s#$root/}" | tr / _).o
  printf '%s\0%s\0' "$s" "$o"
done | xargs -0 -n2 -P"${FUZZ_JOBS:-$(nproc)}" bash -c 'compile_one "$0" "$1" "${@:2}"' -- "${flags[@]}" 2>/dev/null || true
# Again one by one, to stop at a compile error.
objs=()
for s in "${sources[@]}"; do
  o=$out/obj/$(echo "${s#$root/}" | tr / _).o
  objs+=("$o")
  compile_one "$s" "$o" "${flags[@]}"
done
rm -f "$out/liborvane_fuzztxt.a"
ar rcs "$out/liborvane_fuzztxt.a" "${objs[@]}"

targets=(geometry_font_fuzz geometry_font_pipeline_fuzz core_playback_fuzz core_layout_fuzz
         core_bitmap_fuzz converters_obj_fuzz converters_workspace_fuzz letters_font_name_fuzz
         geometry_object_file_fuzz widgets_directory_fuzz
         letters_stream_fuzz letters_display_fuzz titler_signal_file_fuzz titler_section_fuzz)
# FUZZ_TARGETS="a b" builds and runs only those.
[[ -n ${FUZZ_TARGETS:-} ]] && read -r -a targets <<< "$FUZZ_TARGETS"
for t in "${targets[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/tests/fuzz/$t.cc" "$out/liborvane_fuzztxt.a" "${libs[@]}" \
    -o "$out/bin/$t"
done
[[ -n ${FUZZ_BUILD_ONLY:-} ]] && exit 0

# Seeds.
rm -rf "$out/seed"
seed() { mkdir -p "$out/seed/$1"; }
seed geometry_font_fuzz
if compgen -G "$font_dir/*.kfnt" >/dev/null; then cp "$font_dir"/*.kfnt "$out/seed/geometry_font_fuzz/"; fi
seed geometry_font_pipeline_fuzz
# Whole fonts run a few times a second through the pipeline: start from cuts.
if compgen -G "$font_dir/*.kfnt" >/dev/null; then
  python3 "$root/tests/fuzz/geometry_font_seeds.py" "$out/seed/geometry_font_pipeline_fuzz" "$font_dir"/*.kfnt
fi
seed letters_stream_fuzz
if compgen -G "$font_dir/*.kfnt" >/dev/null; then
  python3 "$root/tests/fuzz/geometry_font_seeds.py" "$out/seed/letters_stream_fuzz" "$font_dir"/*.kfnt
fi
seed letters_display_fuzz
cp "$out/seed/geometry_font_pipeline_fuzz"/* "$out/seed/letters_display_fuzz/" 2>/dev/null || true
# Seeds of the external input readers: a block of one box, a font change,
# a pid; a section of that box.
seed titler_signal_file_fuzz
seed titler_section_fuzz
python3 - "$out/seed" <<'PY'
import struct, sys
d = sys.argv[1]
name = lambda n: n + b"\0" * (256 - len(n))
box = struct.pack(">h8hh6hhh", 4, 0, 0, 400, 0, 400, 600, 0, 600, 6, -1, -2, -2, -2, -4, -6, 700, 0)
open(d + "/titler_signal_file_fuzz/block", "wb").write(struct.pack(">i", 0) + name(b"Peer") + struct.pack(">ii", 1, 7) + box)
open(d + "/titler_signal_file_fuzz/font", "wb").write(struct.pack(">i", 1) + name(b"Bold"))
open(d + "/titler_signal_file_fuzz/pid", "wb").write(struct.pack(">ii", 4, 1234))
open(d + "/titler_section_fuzz/one", "wb").write(struct.pack(">ii", 1, 1) + name(b"Peer") + struct.pack(">ii", 7, 0) + box)
PY
seed core_playback_fuzz
cp "$root"/tests/core/e2e/data/*.events "$out/seed/core_playback_fuzz/" 2>/dev/null || true
printf '266 10 20 0\t\t//MOUSE\t\t ## \n528 0 0 0\t\t//REDRAW\t\t ## main\n' > "$out/seed/core_playback_fuzz/lines"
seed core_layout_fuzz
printf 'BEGIN main\n    TYPE -1\n    POSITION 100 100\n    SIZE 400 300\n    BEGIN control window\n        POSITION 10 20\n        SIZE 300 40\n    END\nEND\n' > "$out/seed/core_layout_fuzz/tree"
seed core_bitmap_fuzz
printf '\0\0\0\2\0\0\0\1\1\2\3\4\5\6\7\10' > "$out/seed/core_bitmap_fuzz/two"
seed letters_font_name_fuzz
printf '\001xf' > "$out/seed/letters_font_name_fuzz/bare"
printf '\003xyz/no/where/f' > "$out/seed/letters_font_name_fuzz/retry"
printf '\004/tmpf' > "$out/seed/letters_font_name_fuzz/joined"
seed widgets_directory_fuzz
printf 'rgb\0a.rgb\0.rgb\0Dsub\0 spaced name/01:02:03:04' > "$out/seed/widgets_directory_fuzz/tree"
seed converters_obj_fuzz
cp "$root"/tests/converters/data/*.stream "$out/seed/converters_obj_fuzz/"
seed converters_workspace_fuzz
cp "$root"/tests/converters/data/*.stream "$out/seed/converters_workspace_fuzz/"
seed geometry_object_file_fuzz
# A triangle, and a mesh of three vertices with one strip; a spin file of four vertices.
python3 - "$out/seed/geometry_object_file_fuzz" <<'PY'
import struct, sys
d = sys.argv[1]
one = struct.unpack(">I", struct.pack(">f", 1.0))[0]
tri = [21540, 2, 27] + [one] * 27 + [4]
mesh = [21540, 3, 1 + 27 + 6, 27] + [one] * 27 + [1, 3, 0, 36, 72, 4, 4]
spin = [21539, 4, 0] + [one] * 24
for name, words in (("tri", tri), ("mesh", mesh), ("spin", spin)):
    open(d + "/" + name, "wb").write(struct.pack(">%dI" % len(words), *words))
PY

# Fontconfig keeps its start-up allocations to the end of the process.
printf 'leak:libfontconfig\n' > "$out/lsan.supp"
export LSAN_OPTIONS=suppressions=$out/lsan.supp
# The pipeline is slow on whole fonts; small ones find more in the time.
max_len() {
  case $1 in
    geometry_font_pipeline_fuzz | letters_stream_fuzz | letters_display_fuzz) echo 32768 ;;
    *) echo 262144 ;;
  esac
}
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/crash/$t"
  (cd "$out/crash/$t" && ORVANE_DISPLAY=headless "$out/bin/$t" "$out/corpus/$t" "$out/seed/$t" \
     -max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$(max_len "$t")" -timeout=20 \
     -artifact_prefix="$out/crash/$t/" > "$out/$t.log" 2>&1 || true) &
done
wait
for t in "${targets[@]}"; do echo "$t: $(ls "$out/crash/$t" | wc -l) artefacts; $(grep -E '^#[0-9]+.*(DONE|pulse)' "$out/$t.log" | tail -1)"; done
