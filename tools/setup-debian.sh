#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and the
# font builder need. Skips what is there; runs apt-get update only when needed.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev
  # outline checks against the GLU tessellator (tests and benchmarks)
  libglu1-mesa-dev
  # platform layer: window backend, screenshots, UI fonts
  libsdl2-dev libx11-dev libpng-dev libfreetype-dev libfontconfig-dev fontconfig
  fonts-urw-base35
  # outside checks of the window backend and the widgets: a virtual X server
  # and a driver of its pointer and keyboard
  xvfb xdotool
  # a small window manager: the keyboard's way back to the titler is checked
  # with one and without
  evilwm
  # TIFF files are read through libtiff
  libtiff-dev
  # video frames in OMF files, and their outside checks
  libjpeg-dev libjpeg-turbo-progs ffmpeg
  # converter tests: an outside reader of the OBJ files
  assimp-utils
  # image file format tests read and write through the common image tools
  imagemagick netpbm libtiff-tools openimageio-tools
  # renderer tests and benchmark: an outside anti-aliasing reference
  libcairo2-dev
  # the hostile-file tests measure each reader run through time(1)
  time
  # the stand-in disk recorder the recorder tests talk to
  python3
  # mesher tests and benchmark: an outside polygon library
  libpolyclipping-dev
  # path sweep tests: an outside check that a mesh is a closed solid
  admesh
  # edit-window redraw benchmark: Mesa's llvmpipe as the reference rasteriser
  libosmesa6-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "setup: installing ${missing[*]}"
  log=$(mktemp)
  if ! { $sudo apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log"
    echo "setup: apt-get failed" >&2
    exit 1
  fi
  rm -f "$log"
fi
