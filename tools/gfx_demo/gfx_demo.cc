// Opens two windows, draws in both buffers and in the overlay, and writes a
// screenshot of the screen: gfx_demo [screenshot.png]. With a display it
// then shows the screen until a window is closed or Escape is pressed.

#include <cstdio>
#include <cstdlib>

#include "platform/fm/fm.h"
#include "platform/gfx/gfx.h"

namespace {

int buffers_window = 0, text_window = 0;

void draw_buffers_window() {
  gfx::winset(buffers_window);
  gfx::zbuffer(true);
  gfx::czclear(0xff302018u, gfx::getgdesc(gfx::GD_ZMAX));
  gfx::ortho(-0.5f, 399.5f, -0.5f, 299.5f, -100.0f, 100.0f);
  // A Gouraud-shaded backdrop and a strip that cuts through it in depth.
  const float c0[3] = {0.9f, 0.2f, 0.1f}, c1[3] = {0.1f, 0.3f, 0.9f}, c2[3] = {0.2f, 0.9f, 0.3f};
  gfx::bgnpolygon();
  const float q[4][3] = {{20, 20, 0}, {380, 20, 0}, {380, 280, 0}, {20, 280, 0}};
  gfx::c3f(c0);
  gfx::v3f(q[0]);
  gfx::c3f(c1);
  gfx::v3f(q[1]);
  gfx::c3f(c2);
  gfx::v3f(q[2]);
  gfx::c3f(c1);
  gfx::v3f(q[3]);
  gfx::endpolygon();
  gfx::bgntmesh();
  const float s[6][3] = {{40, 60, -50}, {60, 140, -50}, {200, 80, 50}, {220, 170, 50}, {360, 100, -50}, {340, 220, -50}};
  for (int i = 0; i < 6; ++i) {
    const float grey[3] = {0.3f + 0.1f * i, 0.3f + 0.1f * i, 0.3f + 0.1f * i};
    gfx::c3f(grey);
    gfx::v3f(s[i]);
  }
  gfx::endtmesh();
  gfx::zbuffer(false);
  gfx::swapbuffers();
  // Into both buffers at once: a frame that survives the next swap.
  gfx::frontbuffer(true);
  gfx::cpack(0xffffffffu);
  gfx::recti(4, 4, 395, 295);
  gfx::frontbuffer(false);
  // Overlay: a rubber band and a mark, recoloured through the overlay map.
  gfx::drawmode(gfx::OVERDRAW);
  gfx::mapcolor(1, 255, 255, 0);
  gfx::mapcolor(2, 0, 255, 255);
  gfx::color(0);
  gfx::clear();
  gfx::deflinestyle(1, 0xF0F0);
  gfx::setlinestyle(1);
  gfx::color(1);
  gfx::recti(100, 90, 300, 210);
  gfx::setlinestyle(0);
  gfx::color(2);
  gfx::circfi(200, 150, 12);
  gfx::drawmode(gfx::NORMALDRAW);
}

void draw_text_window() {
  gfx::winset(text_window);
  gfx::cpack(0xff403030u);
  gfx::clear();
  // Screen-door transparency: a checker pattern over two discs.
  std::uint16_t checker[16];
  for (int i = 0; i < 16; ++i) checker[i] = (i & 1) ? 0x5555 : 0xAAAA;
  gfx::defpattern(1, 16, checker);
  gfx::RGBcolor(240, 160, 40);
  gfx::circfi(120, 120, 70);
  gfx::setpattern(1);
  gfx::RGBcolor(40, 200, 240);
  gfx::circfi(200, 140, 70);
  gfx::setpattern(0);
  gfx::deflinestyle(2, 0xFF00);
  gfx::setlinestyle(2);
  gfx::linewidth(3);
  gfx::RGBcolor(255, 255, 255);
  gfx::move2i(20, 30);
  gfx::draw2i(480, 30);
  gfx::setlinestyle(0);
  gfx::linewidth(1);
  // UI fonts by their PostScript names.
  const char* names[] = {"Helvetica", "Helvetica-Bold", "Times-BoldItalic", "Palatino-BoldItalic"};
  int y = 300;
  for (const char* n : names) {
    fm::fmfonthandle f = fm::fmfindfont(n);
    if (!f) {
      std::fprintf(stderr, "gfx_demo: font %s not found\n", n);
      continue;
    }
    fm::fmfonthandle scaled = fm::fmscalefont(f, 18);
    fm::fmsetfont(scaled);
    gfx::cmov2i(300, y);
    fm::fmprstr(n);
    y -= 30;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* shot = argc > 1 ? argv[1] : "gfx_demo.png";
  gfx::set_input_closed_handler([] { std::exit(2); });
  gfx::init();
  fm::fminit();
  gfx::prefposition(100, 499, 500, 799);
  buffers_window = gfx::winopen("buffers and overlay");
  gfx::RGBmode();
  gfx::doublebuffer();
  gfx::overlay(2);
  gfx::gconfig();
  gfx::prefposition(560, 1059, 300, 649);
  text_window = gfx::winopen("patterns, lines and fonts");
  gfx::RGBmode();
  gfx::gconfig();
  draw_buffers_window();
  draw_text_window();
  if (gfx::screen_snapshot(shot) != 255) {
    std::fprintf(stderr, "gfx_demo: cannot write %s\n", shot);
    return 1;
  }
  std::printf("gfx_demo: screenshot written to %s\n", shot);
  if (gfx::headless()) return 0;
  gfx::qdevice(gfx::WINQUIT);
  gfx::qdevice(gfx::WINSHUT);
  gfx::qdevice(gfx::ESCKEY);
  for (;;) {
    std::int16_t v;
    gfx::Device d = gfx::qread(&v);
    if (d == gfx::WINQUIT || d == gfx::WINSHUT || (d == gfx::ESCKEY && v)) break;
    if (d == gfx::REDRAW) gfx::gflush();
  }
  gfx::gexit();
  return 0;
}
