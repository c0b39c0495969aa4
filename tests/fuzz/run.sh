#!/bin/bash
# Builds every fuzz entry for libFuzzer with CMake (clang, -DORVANE_FUZZ=ON,
# the sanitizers on) in its own build folder, and runs each on a fresh corpus
# seeded from its seeds: files the library's own writers make
# (fuzz_make_seeds), files from ImageMagick, libtiff's and OpenImageIO's tools
# where installed, the built fonts, hand-made files below and in seeds/<entry>/,
# the generators of the database tests, and the findings kept in
# reproducers/<entry>/.
#   tests/fuzz/run.sh [seconds] [entry...]     (entries by their short names:
#                                              targa, database_tle, ...; all by default)
#   FUZZ_BUILD_ONLY=1 tests/fuzz/run.sh
# FUZZ_JOBS entries at once (default 4), FUZZ_OUT the output folder (default
# build-fuzz/ at the repository root): corpora in run/corpus/<entry>,
# findings in run/crashes/<entry>, logs in run/logs/<entry>.log; each log
# ends with libFuzzer's figures (runs, inputs a second).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_OUT:-$root/build-fuzz}
seconds=${1:-300}
shift $(( $# > 0 ? 1 : 0 ))
jobs=${FUZZ_JOBS:-4}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORVANE_FUZZ=ON -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF >/dev/null
entries=()
for source in "$root"/tests/fuzz/fuzz_*.cc "$root"/tests/fuzz/*_fuzz.cc; do
  entries+=("$(basename "$source" .cc)")
done
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-8}" --target "${entries[@]}" fuzz_make_seeds orvane_fonts
[[ -n ${FUZZ_BUILD_ONLY:-} ]] && exit 0

font_dir=$build/fonts
image_seeds() {
  local s=$1
  mkdir -p "$s/line_codec" "$s/native_file" "$s/sgi" "$s/tiff" "$s/targa" "$s/recorder" "$s/reel" "$s/omf" \
    "$s/tessik" "$s/vfr" "$s/softimage" "$s/rla" "$s/alias" "$s/ct2t" "$s/raw_cmyk" "$s/softimage_prototype" \
    "$s/render_probe"
  (cd "$s" && "$build/fuzz/fuzz_make_seeds" "$s") || true
  printf '\x00\x00\x04\x03\x01\x02\x03\x04' > "$s/line_codec/literal"
  printf '\x01\x00\x08\x47\x09\x87\x10\x78\x9a\x40\x00' > "$s/line_codec/runs"
  printf '\x00\x00123\n' > "$s/recorder/where"
  printf '\x02\x00C0666 699840 1.yuv\n' > "$s/recorder/fetch"
  printf '\x04\r\nready\r\nPosition [42]                           ' > "$s/recorder/accom_where"
  printf '\x03\x00\x00\x01disk full\n' > "$s/recorder/refusal"
  printf 'notes\nVFR xfer format version 1.0\n2\n2\nABGRABGRABGRABGR' > "$s/vfr/transfer.vfrfoo"
  printf '\xf0\x00\x02\x00\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10' > "$s/raw_cmyk/two"
  printf '\x00\x00\x05\x00\x02\x01\x00\x00\x63\x00\x01\x07\x00\x03\x00\x01\x00\x00\x00' > "$s/softimage_prototype/chunk"
  printf '\x01ab\x00cd\x00' > "$s/softimage_prototype/binary"
  printf '\x02 "one" "two' > "$s/softimage_prototype/ascii"
  command -v convert >/dev/null || return 0
  local g="$s/gradient.png"
  convert -size 7x5 gradient:red-blue -depth 8 "$g" 2>/dev/null || return 0
  convert "$g" -alpha on "$s/sgi/rgba.sgi" 2>/dev/null || true
  convert "$g" -colorspace gray "$s/sgi/grey.sgi" 2>/dev/null || true
  convert "$g" -compress RLE "$s/sgi/rle.sgi" 2>/dev/null || true
  convert "$g" -depth 16 "$s/sgi/deep.sgi" 2>/dev/null || true
  convert "$g" -type TrueColor -compress none "$s/tiff/rgb.tif" 2>/dev/null || true
  convert "$g" -compress none -colorspace gray "$s/tiff/grey.tif" 2>/dev/null || true
  convert "$g" -compress none -monochrome "$s/tiff/bilevel.tif" 2>/dev/null || true
  convert "$g" -monochrome -compress Group4 "$s/tiff/g4.tif" 2>/dev/null || true
  convert "$g" -compress none -endian LSB "$s/tiff/intel.tif" 2>/dev/null || true
  convert "$g" -alpha on -depth 16 "$s/tiff/deep-alpha.tif" 2>/dev/null || true
  convert "$g" -type Palette "$s/tiff/palette.tif" 2>/dev/null || true
  convert "$g" -colorspace CMYK "$s/tiff/cmyk.tif" 2>/dev/null || true
  convert "$g" -define quantum:format=floating-point -depth 32 "$s/tiff/float.tif" 2>/dev/null || true
  if command -v tiffcp >/dev/null; then
    for c in lzw zip packbits jpeg; do tiffcp -c $c "$s/tiff/rgb.tif" "$s/tiff/$c.tif" 2>/dev/null || true; done
    tiffcp -t -w 16 -l 16 "$s/tiff/rgb.tif" "$s/tiff/tiles.tif" 2>/dev/null || true
    tiffcp -p separate -c lzw "$s/tiff/rgb.tif" "$s/tiff/separate.tif" 2>/dev/null || true
  fi
  convert "$g" -compress none "$s/targa/rgb.tga" 2>/dev/null || true
  convert "$g" -alpha on -compress none "$s/targa/rgba.tga" 2>/dev/null || true
  convert "$g" -alpha on -compress RLE "$s/targa/rle.tga" 2>/dev/null || true
  convert "$g" -type Palette -compress RLE "$s/targa/palette-rle.tga" 2>/dev/null || true
  convert "$g" -type Grayscale "$s/targa/grey.tga" 2>/dev/null || true
  convert "$g" -depth 5 "$s/targa/depth5.tga" 2>/dev/null || true
  convert "$g" "pix:$s/alias/magick.alias" 2>/dev/null || true
  if command -v oiiotool >/dev/null; then
    oiiotool "$g" -d uint8 -o "$s/rla/oiio.rla" 2>/dev/null || true
    oiiotool "$g" --origin +1+0 --fullsize 9x7+0+0 -d uint8 -o "$s/rla/framed.rla" 2>/dev/null || true
    for d in uint16 half float; do oiiotool "$g" -d $d -o "$s/rla/$d.rla" 2>/dev/null || true; done
    convert "$g" -alpha on "$s/gradient-alpha.png" 2>/dev/null &&
      oiiotool "$s/gradient-alpha.png" -d uint16 -o "$s/rla/alpha16.rla" 2>/dev/null || true
  fi
}

text_seeds() {
  local s=$1
  mkdir -p "$s/geometry_font"
  if compgen -G "$font_dir/*.kfnt" >/dev/null; then cp "$font_dir"/*.kfnt "$s/geometry_font/"; fi
  mkdir -p "$s/geometry_font_pipeline"
  # Whole fonts run a few times a second through the pipeline: start from cuts.
  if compgen -G "$font_dir/*.kfnt" >/dev/null; then
    python3 "$root/tests/fuzz/geometry_font_seeds.py" "$s/geometry_font_pipeline" "$font_dir"/*.kfnt
  fi
  mkdir -p "$s/letters_stream"
  if compgen -G "$font_dir/*.kfnt" >/dev/null; then
    python3 "$root/tests/fuzz/geometry_font_seeds.py" "$s/letters_stream" "$font_dir"/*.kfnt
  fi
  mkdir -p "$s/letters_display"
  cp "$s/geometry_font_pipeline"/* "$s/letters_display/" 2>/dev/null || true
  # Seeds of the external input readers: a block of one box, a font change,
  # a pid; a section of that box.
  mkdir -p "$s/titler_signal_file"
  mkdir -p "$s/titler_section"
  python3 - "$s" <<'PY'
import struct, sys
d = sys.argv[1]
name = lambda n: n + b"\0" * (256 - len(n))
box = struct.pack(">h8hh6hhh", 4, 0, 0, 400, 0, 400, 600, 0, 600, 6, -1, -2, -2, -2, -4, -6, 700, 0)
open(d + "/titler_signal_file/block", "wb").write(struct.pack(">i", 0) + name(b"Peer") + struct.pack(">ii", 1, 7) + box)
open(d + "/titler_signal_file/font", "wb").write(struct.pack(">i", 1) + name(b"Bold"))
open(d + "/titler_signal_file/pid", "wb").write(struct.pack(">ii", 4, 1234))
open(d + "/titler_section/one", "wb").write(struct.pack(">ii", 1, 1) + name(b"Peer") + struct.pack(">ii", 7, 0) + box)
PY
  mkdir -p "$s/core_playback"
  cp "$root"/tests/core/e2e/data/*.events "$s/core_playback/" 2>/dev/null || true
  printf '266 10 20 0\t\t//MOUSE\t\t ## \n528 0 0 0\t\t//REDRAW\t\t ## main\n' > "$s/core_playback/lines"
  mkdir -p "$s/core_layout"
  printf 'BEGIN main\n    TYPE -1\n    POSITION 100 100\n    SIZE 400 300\n    BEGIN control window\n        POSITION 10 20\n        SIZE 300 40\n    END\nEND\n' > "$s/core_layout/tree"
  mkdir -p "$s/core_bitmap"
  printf '\0\0\0\2\0\0\0\1\1\2\3\4\5\6\7\10' > "$s/core_bitmap/two"
  mkdir -p "$s/letters_font_name"
  printf '\001xf' > "$s/letters_font_name/bare"
  printf '\003xyz/no/where/f' > "$s/letters_font_name/retry"
  printf '\004/tmpf' > "$s/letters_font_name/joined"
  mkdir -p "$s/widgets_directory"
  printf 'rgb\0a.rgb\0.rgb\0Dsub\0 spaced name/01:02:03:04' > "$s/widgets_directory/tree"
  mkdir -p "$s/converters_obj"
  cp "$root"/tests/converters/data/*.stream "$s/converters_obj/"
  mkdir -p "$s/converters_workspace"
  cp "$root"/tests/converters/data/*.stream "$s/converters_workspace/"
  mkdir -p "$s/geometry_object_file"
  # A triangle, and a mesh of three vertices with one strip; a spin file of four vertices.
  python3 - "$s/geometry_object_file" <<'PY'
import struct, sys
d = sys.argv[1]
one = struct.unpack(">I", struct.pack(">f", 1.0))[0]
tri = [21540, 2, 27] + [one] * 27 + [4]
mesh = [21540, 3, 1 + 27 + 6, 27] + [one] * 27 + [1, 3, 0, 36, 72, 4, 4]
spin = [21539, 4, 0] + [one] * 24
for name, words in (("tri", tri), ("mesh", mesh), ("spin", spin)):
    open(d + "/" + name, "wb").write(struct.pack(">%dI" % len(words), *words))
PY
}

editor_seeds() {
  local s=$1 corpus
  mkdir -p "$s/titler_text_import" "$s/titler_lights_section" "$s/database_prefs" "$s/database_tle"
  corpus=$s/titler_text_import
  printf 'ab\n\nc\n' > "$corpus/lines"
  printf '\tindent\n\t\ttwice\nword\tafter\nword\t\ttwo\n' > "$corpus/tabs"
  printf 'caf\xe9 \xc0\xff\r\nlast' > "$corpus/latin1"
  head -c 600 /dev/zero | tr '\0' 'x' > "$corpus/long"
  printf '\x00\t\tx' > "$corpus/no_tab_width"
  # A 1.3 section of zeros, and a 2.3 one with one key in every list.
  corpus=$s/titler_lights_section
  head -c 121 /dev/zero > "$corpus/old"
  { printf '\x01'; head -c 168 /dev/zero
    for n in 1 2 3 4 5; do printf '\0\0\0\x01'; head -c 36 /dev/zero; printf 'pad!'; done
    printf '\0\0\0\x01'; head -c 20 /dev/zero; printf 'pad!'; } > "$corpus/keyed"
  python3 "$root/tests/database/outside/prefs_outside.py" variants "$s/database_prefs"
  # Hand-built title files of every version.
  python3 "$root/tests/database/outside/tle_fixtures.py" "$s/database_tle"
}

run=$build/run
seeds=$run/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$run/logs"
image_seeds "$seeds"
# The probe starts from every format's own seeds.
for f in sgi targa tiff rla alias omf softimage; do
  for seed in "$seeds/$f"/*; do
    if [ -f "$seed" ]; then cp "$seed" "$seeds/render_probe/$f-${seed##*/}"; fi
  done
done
rm -f "$seeds"/*.png
text_seeds "$seeds"
editor_seeds "$seeds"
for d in "$root"/tests/fuzz/seeds/*/ "$root"/tests/fuzz/reproducers/*/; do
  mkdir -p "$seeds/$(basename "$d")"
  cp "$d"* "$seeds/$(basename "$d")/" 2>/dev/null || true
done

short_names=()
for e in "${entries[@]}"; do short_names+=("$(echo "$e" | sed -E 's/^fuzz_|_fuzz$//')"); done
chosen=("$@")
[ ${#chosen[@]} -eq 0 ] && chosen=("${short_names[@]}")

one() {
  local short=$1 entry="" max=262144
  for i in "${!short_names[@]}"; do [ "${short_names[$i]}" = "$short" ] && entry=${entries[$i]}; done
  [ -n "$entry" ] || { echo "no fuzz entry $short" >&2; return 1; }
  # Whole fonts run a few times a second through the pipeline: small ones find more.
  case $short in
    geometry_font_pipeline | letters_stream | letters_display) max=32768 ;;
    database_tle) max=131072 ;;
    titler_text_import | titler_lights_section | database_prefs) max=4096 ;;
  esac
  # Every input of the editor's entries runs the same thousands of the
  # editor's edges, which libFuzzer keeps among the rare ones until each is
  # seen 255 times, searching that list for every edge of every run: a
  # quarter of a run went there.
  local rare=()
  case $short in
    database_tle | database_prefs) rare=(-entropic_feature_frequency_threshold=8) ;;
  esac
  rm -rf "$run/corpus/$short" "$run/tmp/$short"
  mkdir -p "$run/corpus/$short" "$run/crashes/$short" "$run/tmp/$short" "$seeds/$short"
  (cd "$run/crashes/$short" &&
    TMPDIR=$run/tmp/$short ORVANE_DISPLAY=headless ORVANE_FONT_DIR=$font_dir \
    LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan_known.supp \
    "$build/fuzz/$entry" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=$max "${rare[@]}" \
      -print_final_stats=1 -artifact_prefix="$run/crashes/$short/" "$run/corpus/$short" "$seeds/$short" \
      > "$run/logs/$short.log" 2>&1) || true
  echo "$short: $(grep -m1 number_of_executed_units "$run/logs/$short.log" | awk '{print $2}') runs," \
    "$(grep -m1 average_exec_per_sec "$run/logs/$short.log" | awk '{print $2}') a second," \
    "$(find "$run/crashes/$short" -type f | wc -l) findings"
}
export -f one
export run seeds font_dir root build seconds
export short_names_list="${short_names[*]}" entries_list="${entries[*]}"
printf '%s\n' "${chosen[@]}" |
  xargs -P "$jobs" -I{} bash -c 'read -r -a short_names <<< "$short_names_list"; read -r -a entries <<< "$entries_list"; one {}'
