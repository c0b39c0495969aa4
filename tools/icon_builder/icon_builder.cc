// Draws the UI icons the widgets and the keyframer name and writes them as
// ".icn" files into one folder:
//
//   orvane_icon_builder <folder>
//
// 40 x 40: the check, cross and quit faces of the answer buttons with their
// hilite faces; 24 x 24: the keyframe kinds. Every pixel is opaque (the
// bitmap drawing does not blend), and the output depends on nothing but
// this code, so builds are byte-identical.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/gl.h"

namespace {

using orvane::bitmap;

struct rgb {
  uint8_t r, g, b;
};

struct canvas {
  int w, h;
  std::vector<uint32_t> pixels;  // rows bottom-up, 0xAABBGGRR
  canvas(int width, int height) : w(width), h(height), pixels(static_cast<size_t>(width) * height) {}
  void put(int x, int y, rgb c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    pixels[static_cast<size_t>(y) * w + x] = 0xff000000u | (uint32_t(c.b) << 16) | (uint32_t(c.g) << 8) | c.r;
  }
  void fill(int x0, int y0, int x1, int y1, rgb c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) put(x, y, c);
  }
};

// A raised or pressed bevelled face over the whole icon.
void face(canvas& c, rgb base, rgb light, rgb dark, bool pressed) {
  c.fill(0, 0, c.w - 1, c.h - 1, base);
  const rgb top = pressed ? dark : light, bottom = pressed ? light : dark;
  for (int i = 0; i < 2; ++i) {
    for (int x = i; x < c.w - i; ++x) {
      c.put(x, c.h - 1 - i, top);
      c.put(x, i, bottom);
    }
    for (int y = i; y < c.h - i; ++y) {
      c.put(i, y, top);
      c.put(c.w - 1 - i, y, bottom);
    }
  }
}

// A thick segment: every pixel centre within half the thickness.
void stroke(canvas& c, double ax, double ay, double bx, double by, double thickness, rgb colour) {
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      const double ex = ax + t * dx - px, ey = ay + t * dy - py;
      if (ex * ex + ey * ey <= thickness * thickness / 4) c.put(x, y, colour);
    }
  }
}

void disc(canvas& c, double cx, double cy, double r, rgb colour) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double ex = x + 0.5 - cx, ey = y + 0.5 - cy;
      if (ex * ex + ey * ey <= r * r) c.put(x, y, colour);
    }
}

constexpr rgb kGrey{170, 170, 170}, kLight{235, 235, 235}, kDark{90, 90, 90};
constexpr rgb kHilite{250, 215, 110}, kHiliteLight{255, 240, 190}, kHiliteDark{150, 110, 30};
constexpr rgb kGreen{20, 130, 40}, kRed{190, 30, 30}, kWhite{255, 255, 255}, kBlack{20, 20, 20};

void plain(canvas& c, bool hilite) {
  if (hilite)
    face(c, kHilite, kHiliteLight, kHiliteDark, true);
  else
    face(c, kGrey, kLight, kDark, false);
}

canvas check(bool hilite) {
  canvas c(40, 40);
  plain(c, hilite);
  stroke(c, 9, 21, 17, 11, 5, kGreen);
  stroke(c, 17, 11, 31, 30, 5, kGreen);
  return c;
}

canvas cross(bool hilite) {
  canvas c(40, 40);
  plain(c, hilite);
  stroke(c, 11, 11, 29, 29, 5, kRed);
  stroke(c, 11, 29, 29, 11, 5, kRed);
  return c;
}

// A red disc with a white bar: the quit sign.
canvas quit(bool hilite) {
  canvas c(40, 40);
  plain(c, hilite);
  disc(c, 20, 20, 13, hilite ? kBlack : kRed);
  c.fill(12, 18, 27, 21, kWhite);
  return c;
}

// 5 x 7 letters, top row first, for the keyframe kinds.
const char* const kLetters[][7] = {
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"},  // W
};

canvas keyframe(int letter, rgb colour) {
  canvas c(24, 24);
  face(c, kGrey, kLight, kDark, false);
  // No key here: the kinds' letter square left empty, sunk into the face,
  // so that it reads as a blank slot rather than as a minus button.
  if (letter < 0) {
    c.fill(4, 4, 19, 19, {130, 130, 130});
    for (int i = 4; i <= 19; ++i) {
      c.put(i, 19, kDark);
      c.put(4, i, kDark);
      c.put(i, 4, kLight);
      c.put(19, i, kLight);
    }
    return c;
  }
  c.fill(4, 4, 19, 19, colour);
  // Each letter cell is 2 x 2 pixels, the letter 10 x 14, centred.
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 5; ++col)
      if (kLetters[letter][row][col] == '#') c.fill(7 + 2 * col, 18 - 2 * row - 1, 8 + 2 * col, 18 - 2 * row, kWhite);
  return c;
}

struct named {
  const char* name;
  canvas picture;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::vector<named> icons = {
      {"sc40", check(false)},
      {"hsc40", check(true)},
      {"sx40", cross(false)},
      {"hsx40", cross(true)},
      {"quit", quit(false)},
      {"quit.hilite", quit(true)},
      {"CameraKeyframe", keyframe(0, {40, 90, 170})},
      {"MotionKeyframe", keyframe(1, {150, 60, 150})},
      {"StyleKeyframe", keyframe(2, {200, 110, 20})},
      {"LightsKeyframe", keyframe(3, {170, 150, 20})},
      {"BackgroundKeyframe", keyframe(4, {30, 130, 110})},
      {"WarpKeyframe", keyframe(5, {160, 40, 50})},
      {"NoKeyframe", keyframe(-1, {})},
  };
  for (const named& n : icons) {
    std::vector<uint32_t> pixels = n.picture.pixels;
    const bitmap b{static_cast<int16_t>(n.picture.w), static_cast<int16_t>(n.picture.h), pixels.data()};
    const std::string path = std::string(argv[1]) + "/" + n.name + ".icn";
    // The writer answers the close's result: 0 when the file is whole.
    if (orvane::gl_save_icon_to_file(&b, path.c_str()) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
