/*
 * Tests images whose pixels live in a gfx window: opening and closing, reading and writing lines,
 * clearing, drawing polygons, and a rendered frame passed on to two recorder families. Where a
 * test checks drawing, it reads the window itself with gfx::lrectread, not the channel's buffers.
 * The gfx layer keeps its windows and the current one globally, so the fixture resets it around
 * each test and pixel() selects its window first. Image rows count from the bottom, while recorder
 * files and PPMs start at the top.
 */
#include "image/window/window_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/capture_stderr.h"
#include "image/disk_machine.h"
#include "image/fake_recorder.h"
#include "image/recorder_control.h"
#include "image/yuv422.h"
#include "platform/gfx/gfx.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"

namespace orvane {
namespace {

struct abgr {
  int a, b, g, r;
  bool operator==(const abgr&) const = default;
};
std::ostream& operator<<(std::ostream& os, const abgr& p) {
  return os << "(a " << p.a << " b " << p.b << " g " << p.g << " r " << p.r << ")";
}

class WindowMachine : public testing::Test {
 protected:
  void SetUp() override { gfx::reset(); }
  void TearDown() override { gfx::reset(); }
  // Selects the window and leaves it selected, so later gfx calls in the test act on it. The
  // rectangle corners are inclusive, so x, y to x, y is one pixel of 4 bytes: A, B, G, R.
  static abgr pixel(int window, int x, int y) {
    gfx::winset(window);
    uint8_t p[4];
    gfx::lrectread(x, y, x, y, p);
    return {p[0], p[1], p[2], p[3]};
  }
  static int window_of(ImageObject* image) {
    ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
    return static_cast<IrisMachineData*>(c->machine->private_data)->window;
  }
};

TEST_F(WindowMachine, OpensItsOwnWindowAndClosesIt) {
  const ImageBounds b{100, 40, 200, 30};
  // A window of -1 asks for a new one, sized and placed by the bounds: x 100, width 40, y 200,
  // height 30.
  ImageObject* image = CreateIRISImageObject(nullptr, &b, -1, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->name, "Unamed");
  const int id = window_of(image);
  gfx::winset(id);
  int w = 0, h = 0, x = 0, y = 0;
  gfx::getsize(&w, &h);
  gfx::getorigin(&x, &y);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(pixel(id, 5, 5), (abgr{255, 0, 0, 0})) << "cleared to black";
  destroyImageObject(image);
  // Selecting a closed window does not take effect, so a current window other than id shows that
  // it is gone.
  gfx::winset(id);
  EXPECT_NE(gfx::winget(), id) << "closed with the image";
}

TEST_F(WindowMachine, ReadsTheWindowAndShowsEachWrittenLine) {
  const int id = gfx::winopen("given");
  gfx::RGBmode();
  gfx::gconfig();
  // cpack takes the colour as 0xAABBGGRR, so this is blue 0x10, green 0x20, red 0x30.
  gfx::cpack(0xff102030);
  gfx::clear();
  gfx::cpack(0xff0000ff);
  gfx::rectfi(0, 0, 7, 0);  // the bottom line red
  const ImageBounds b{0, 8, 0, 16};
  ImageObject* image = CreateIRISImageObject("given", &b, id, nullptr);
  ASSERT_NE(image, nullptr);
  std::vector<uint8_t> line(8 * 4);
  ASSERT_EQ(getRgbaLine(image, 0, line.data(), lineSpan(8)), 1);
  EXPECT_EQ((abgr{line[0], line[1], line[2], line[3]}), (abgr{255, 0, 0, 255}));
  ASSERT_EQ(getRgbaLine(image, 5, line.data(), lineSpan(8)), 1);
  EXPECT_EQ((abgr{line[0], line[1], line[2], line[3]}), (abgr{255, 0x10, 0x20, 0x30}));

  // Each line gets its own green, 210, 211 and 212, so the checks can tell that a line appears as
  // soon as it is put and that the one above has not been drawn early.
  for (int y : {10, 11, 12}) {
    std::vector<uint8_t> green(8 * 4);
    for (int x = 0; x < 8; ++x) green[4 * x] = 255, green[4 * x + 2] = uint8_t(200 + y);
    ASSERT_EQ(putRgbaLine(image, y, green.data(), lineSpan(8)), 1);
    EXPECT_EQ(pixel(id, 3, y), (abgr{255, 0, 200 + y, 0})) << y;
    if (y < 12) {
      EXPECT_NE(pixel(id, 3, y + 1).g, 200 + y + 1);
    }
  }
  destroyImageObject(image);
  gfx::winset(id);
  EXPECT_EQ(gfx::winget(), id) << "a window it was given stays open";
  gfx::winclose(id);
}

TEST_F(WindowMachine, ClearColourAndPolygons) {
  const ImageBounds b{0, 20, 0, 20};
  ImageObject* image = CreateIRISImageObject("draw", &b, -1, nullptr);
  const int id = window_of(image);
  iris_clear(image, 255, 0, 0, 255);
  EXPECT_EQ(pixel(id, 10, 10), (abgr{255, 0, 0, 255}));
  // A triangle's closed outline: corners and edges, not the inside.
  iris_set_color(image, 0, 255, 0, 255);
  // The list holds a vertex count and then x, y pairs: (2, 2), (15, 2), (2, 15). Of the pixels
  // checked, (8, 2) lies on the bottom edge, (2, 8) on the left one, (8, 9) on the slanted one
  // where x + y is 17, and (5, 5) inside.
  const int list[] = {3, 2, 2, 15, 2, 2, 15};
  iris_poly(image, 1, list);
  EXPECT_EQ(pixel(id, 8, 2).g, 255);
  EXPECT_EQ(pixel(id, 2, 8).g, 255);
  EXPECT_EQ(pixel(id, 8, 9).g, 255) << "the closing edge back to the first vertex";
  EXPECT_EQ(pixel(id, 5, 5).g, 0);
  // Values are taken as signed 16 bits and packed by weight: 70000 passes
  // as 4464, whose low byte is red 112 and whose next spills into green.
  iris_set_color(image, 70000, 0, 0, 255);
  const int dot[] = {1, 10, 10};
  iris_poly(image, 1, dot);
  EXPECT_EQ(pixel(id, 10, 10), (abgr{255, 0, 4464 >> 8, 4464 & 0xff}));
  iris_set_color(image, 300, 0, 0, 255);
  iris_poly(image, 1, dot);
  EXPECT_EQ(pixel(id, 10, 10), (abgr{255, 0, 1, 44}));
  iris_clear(nullptr, 0, 0, 0, 0);
  destroyImageObject(image);
}

TEST_F(WindowMachine, AClosedWindowFailsWithoutDrawingElsewhere) {
  const int doomed = gfx::winopen("doomed");
  gfx::RGBmode();
  gfx::gconfig();
  const ImageBounds b{0, 8, 0, 8};
  ImageObject* image = CreateIRISImageObject("doomed", &b, doomed, nullptr);
  std::vector<uint8_t> line(8 * 4, 0);
  getRgbaLine(image, 0, line.data(), lineSpan(8));  // loads the frame cache
  gfx::winclose(doomed);
  // Opened last, this is the current window, so white drawn without a successful switch to the
  // closed one would land on its black pixels.
  const int other = gfx::winopen("edit");
  gfx::RGBmode();
  gfx::gconfig();
  gfx::cpack(0xff000000);
  gfx::clear();
  std::fill(line.begin(), line.end(), 0xff);
  putRgbaLine(image, 0, line.data(), lineSpan(8));
  iris_clear(image, 255, 255, 255, 255);
  EXPECT_EQ(pixel(other, 0, 0), (abgr{255, 0, 0, 0}));
  destroyImageObject(image);
  gfx::winclose(other);
}

// A frame from the renderer shows in a window image; the same frame goes to
// each recorder family, is stored as its checked conversion and comes back
// as netpbm decodes the stored bytes.
TEST_F(WindowMachine, ARenderedFrameShowsAndGoesToTheRecorders) {
  const ImageBounds b{0, 720, 0, 486};
  ImageObject* window = CreateIRISImageObject("render", &b, -1, nullptr);
  ASSERT_NE(window, nullptr);
  r_object* o = r_open_object(1, 6, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
  // const_RGB takes three values; the other two follow as null attributes, giving 0.9, 0.5, 0.1.
  // Red at 0.9 of 255 is about 229, above the 200 checked below.
  r_object_set_attrib(o, const_RGB, nullptr, 0.9, 0);
  r_object_set_attrib(o, null_attribute, nullptr, 0.5, 0);
  r_object_set_attrib(o, null_attribute, nullptr, 0.1, 0);
  const vector p0 = {100, 50, 0}, p1 = {600, 80, 0}, p2 = {300, 420, 0};
  r_create_triangle(o, &p0, &p1, &p2, -1, -1, -1);
  r_close_object(o);
  int count = 0;
  r_object* bag = r_get_object_bag(&count);
  ImageBounds span = b;
  ImageObject* background = createStoredImageObject("black", &b);
  ASSERT_EQ(render_triangle_bag(bag, count, background, window, &span, 3, 1), kRenderDone);
  r_destroy_object_bag();
  destroyImageObject(background);
  window->methods->Flush(window);
  const int id = window_of(window);
  EXPECT_GT(pixel(id, 300, 200).r, 200) << "inside the triangle";
  EXPECT_EQ(pixel(id, 10, 10).r, 0);

  ChannelObject* c = window->methods->GetChannel(window, kSubtypeRGBA);
  const uint8_t* frame = c->methods->GetCache(c, 1);
  ASSERT_NE(frame, nullptr);
  std::vector<uint8_t> rows(frame, frame + size_t(720) * 486 * 4);
  // Top row first, as the recorders store it.
  std::vector<uint8_t> a60_expected, accom_expected(size_t(720) * 486 * 2);
  std::vector<uint8_t> line(kRecorderLineBytes);
  // The a60 lines are each converted alone, while accom's frame is converted in one run in memory
  // order and only then flipped. The chroma filter carries its state from row to row in that run,
  // so flipping first would give different bytes.
  for (int y = 485; y >= 0; --y) {
    rgba_to_yuv(&rows[size_t(y) * 720 * 4], line.data());
    a60_expected.insert(a60_expected.end(), line.begin(), line.end());
  }
  abgr_to_yuv422(rows.data(), accom_expected.data(), size_t(720) * 486);
  flip_rows(accom_expected.data(), 720, 486);

  const std::string yuvtoppm = testtools::FindTool("yuvtoppm");
  ASSERT_FALSE(yuvtoppm.empty());
  struct family {
    const char* name;
    int (*put)(const uint8_t*, const ImageBounds*, int, const char*);
    int (*get)(uint8_t*, const ImageBounds*, int, const char*);
    const std::vector<uint8_t>* expected;
  } families[] = {{"a60", cpixelBuffer2Abekas, Abekas2cpixelBuffer, &a60_expected},
                  {"accom", cpixelBuffer2Accom, Accom2cpixelBuffer, &accom_expected}};
  for (const family& f : families) {
    test::FakeRecorder fake(f.name);
    ASSERT_EQ(f.put(rows.data(), &b, 3, "127.0.0.1"), 1) << f.name;
    fake.connection(1);
    const std::string stored_path = fake.frames() + "/3.yuv";
    EXPECT_TRUE(testtools::ReadBytes(stored_path) == *f.expected) << f.name;
    std::vector<uint8_t> back(rows.size());
    ASSERT_EQ(f.get(back.data(), &b, 3, "127.0.0.1"), 1) << f.name;
    testtools::ScratchDir dir;
    ASSERT_EQ(testtools::RunTool({yuvtoppm, "720", "486"}, dir / "back.ppm", stored_path), 0);
    const std::vector<uint8_t> ppm = testtools::ReadBytes(dir / "back.ppm");
    // The pixels are the last 720 * 486 * 3 bytes, whatever the header's length.
    const std::vector<uint8_t> rgb(ppm.end() - long(720 * 486 * 3), ppm.end());
    int differ = 0;
    for (int y = 0; y < 486; ++y)
      for (int x = 0; x < 720; ++x) {
        // Row y of the image is row 485 - y of the PPM, so y = 0 pairs with the PPM's last row. A
        // pixel counts once in differ, however many of its colours are off.
        const uint8_t* t = &rgb[(size_t(485 - y) * 720 + x) * 3];
        const uint8_t* p = &back[(size_t(y) * 720 + x) * 4];
        differ += p[3] != t[0] || p[2] != t[1] || p[1] != t[2];
      }
    EXPECT_EQ(differ, 0) << f.name;
  }
  destroyImageObject(window);
}

}  // namespace
}  // namespace orvane
