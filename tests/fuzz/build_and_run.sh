#!/bin/bash
# Builds the fuzz entry points of the file readers with clang and libFuzzer,
# outside the CMake build, and optionally runs them.
#   tests/fuzz/build_and_run.sh [build|run] [seconds] [target...]
# Targets: line_codec native_file sgi tiff targa recorder reel omf tessik vfr softimage
# rla alias ct2t raw_cmyk softimage_prototype render_probe (all by default). Output in
# build-fuzz/ at the repository root; corpora in build-fuzz/corpus/<target>,
# seeded from build-fuzz/seeds/<target> (made here by make_seeds.cc with the
# library's own writers, and with ImageMagick when it is installed) and any
# files put in build-fuzz/seeds/extra/<target>, plus the committed findings in
# tests/fuzz/reproducers/<target>. Findings land in build-fuzz/crashes/<target>;
# logs in build-fuzz/fuzz_<target>.log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz}
mode=${1:-build}
seconds=${2:-240}
shift $(( $# > 2 ? 2 : $# )) || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(line_codec native_file sgi tiff targa recorder reel omf tessik vfr softimage
                                     rla alias ct2t raw_cmyk softimage_prototype render_probe)

CXX=${CXX:-clang++}
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I"$root")
mkdir -p "$out/obj"

objects=()
# The dispatch reaches OMF frames, which sit on platform/omf and libjpeg. The
# image probe of render_output needs nothing else of its folder.
for src in "$root"/image/*.cc "$root"/formats/*.cc "$root"/platform/sgi_image/*.cc "$root"/platform/omf/*.cc \
           "$root"/render_output/file_probe.cc; do
  rel=${src#"$root"/}
  obj="$out/obj/${rel//\//_}.o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/image" "$root/formats" "$root/platform/sgi_image" "$root/platform/omf" "$root/render_output/file_probe.h" -name '*.h' -newer "$obj" -print -quit)" ]; then
    "$CXX" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done

for t in "${targets[@]}"; do
  src="$here/fuzz_$t.cc"
  [ -f "$src" ] || src="$here/${t}_fuzz.cc"
  "$CXX" "${flags[@]}" -fsanitize=fuzzer "$src" "${objects[@]}" -ljpeg -ltiff -o "$out/fuzz_$t"
done

"$CXX" "${flags[@]}" "$here/make_seeds.cc" "${objects[@]}" -ljpeg -ltiff -o "$out/make_seeds"

make_seeds() {
  local s="$out/seeds"
  mkdir -p "$s/line_codec" "$s/native_file" "$s/sgi" "$s/tiff" "$s/targa" "$s/recorder" "$s/reel" "$s/omf" \
    "$s/tessik" "$s/vfr" "$s/softimage" "$s/rla" "$s/alias" "$s/ct2t" "$s/raw_cmyk" "$s/softimage_prototype" \
    "$s/render_probe"
  (cd "$s" && "$out/make_seeds" "$s") || true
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

if [ "$mode" = run ]; then
  make_seeds
  # The probe starts from every format's own seeds.
  for f in sgi targa tiff rla alias omf softimage; do
    for seed in "$out/seeds/$f"/*; do
      if [ -f "$seed" ]; then cp "$seed" "$out/seeds/render_probe/$f-${seed##*/}"; fi
    done
  done
  pids=()
  for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t" "$out/crashes/$t"
    seeds=("$out/seeds/$t")
    [ -d "$out/seeds/extra/$t" ] && seeds+=("$out/seeds/extra/$t")
    [ -d "$here/reproducers/$t" ] && seeds+=("$here/reproducers/$t")
    (cd "$out/crashes/$t" && "$out/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
       -timeout=10 -print_final_stats=1 "$out/corpus/$t" "${seeds[@]}" \
       > "$out/fuzz_$t.log" 2>&1) &
    pids+=($!)
  done
  status=0
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  for t in "${targets[@]}"; do
    echo "== $t: $(grep -c '' "$out/fuzz_$t.log") log lines; crashes:"; ls "$out/crashes/$t"
  done
  exit $status
fi
