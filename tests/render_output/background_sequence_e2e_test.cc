// A moving background in the started program: a sequence of SGI files
// loaded as the background dialog loads its image source and applied with
// the dialog's answer, the letters of one block filled with an image of
// their own, and a render of the sequence's length to SGI files. Each
// output frame shows, outside the letters, the background frame of its
// time. A missing sequence loaded with ask, as the title loader loads,
// leads through the question and the "Select Image" dialog, both answered
// by events, to the picked sequence, which the render then shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/widget_services.h"
#include "formats/dispatch.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "render_output/image_file_tool.h"
#include "render_output/image_tool.h"
#include "render_output/loaded_images.h"
#include "render_output/render_program_fixture.h"
#include "letters/letter.h"
#include "text_style/image_state.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/tools/background.h"
#include "titler/tools/background_dialog.h"
#include "widgets/tools/tools.h"
#include "widgets/widget_test_support.h"

namespace render_program {
namespace {

using widgettest::point_at;
using widgettest::row_of;

constexpr int kWidth = 180, kHeight = 122, kFrames = 10, kFirst = 1;

// Line bytes are alpha, blue, green, red.
using pixels = std::vector<uint8_t>;

pixels background_frame(int n) {
  pixels p(static_cast<size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * kWidth + x) * 4];
      q[0] = 255;
      q[1] = static_cast<uint8_t>(20 * n + 3);
      q[2] = static_cast<uint8_t>(y * 2 + n * 17);
      q[3] = static_cast<uint8_t>(x + n * 23);
    }
  return p;
}

void write_sgi(const std::string& path, const pixels& p, int w, int h) {
  const ImageBounds bounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  ImageObject* image = createStoredImageObject("made", &bounds);
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < h; ++y) putRgbaLine(image, y, p.data() + static_cast<size_t>(y) * w * 4, lineSpan(w));
  EXPECT_NE(writeAlienImage(path.c_str(), kImageSgiAlt, image), 0) << path;
  destroyImageObject(image);
}

pixels read_image(const std::string& path) {
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  if (!image) return {};
  ImageBounds b{};
  getImageBounds(image, &b);
  pixels p;
  if (b.width == kWidth && b.height == kHeight) {
    p.resize(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) getRgbaLine(image, y, p.data() + static_cast<size_t>(y) * kWidth * 4, lineSpan(kWidth));
  }
  destroyImageObject(image);
  return p;
}

bool listed(ImageObject* image) {
  ImageObject** copy = nullptr;
  const int count = rendering::get_image_list(&copy);
  const bool found = std::find(copy, copy + count, image) != copy + count;
  delete[] copy;
  return found;
}

// A disk source as the Image Tool leaves it: the first file's full path,
// the numbering pattern, the first number and the count.
image_state disk_source(const std::string& dir, const char* pattern, int start, int length) {
  image_state s;
  init_image_state(&s);
  s.machine = 0;
  s.format = 0;  // SGI
  char first[256];
  std::snprintf(first, sizeof first, pattern, start);
  std::snprintf(s.path, sizeof s.path, "%s/%s", dir.c_str(), first);
  std::snprintf(s.pattern, sizeof s.pattern, "%s", pattern);
  s.start = start;
  s.length = length;
  return s;
}

class BackgroundSequenceE2E : public RenderProgram {
 protected:
  void SetUp() override {
    RenderProgram::SetUp();
    saved_background_ = patchbay.background.color;
    // A block with style keys takes its letters' look from the keys: the
    // first letter of a block that uses its own attributes.
    for (object* o = the_titler->letter_set->live; o && !fill_attribute_; o = o->next) {
      auto* l = reinterpret_cast<letter*>(o);
      auto* b = reinterpret_cast<text_block*>(l->base.parent ? l->base.parent->parent : nullptr);
      if (b && b->surface_switch == 0 && l->character_code > ' ')
        fill_attribute_ = static_cast<text_attribute*>(l->base.attributes);
    }
    ASSERT_NE(fill_attribute_, nullptr);
    saved_fill_ = fill_attribute_->surface.fill.color;
  }
  void TearDown() override {
    widgettest::script::stop();
    if (fill_attribute_) fill_attribute_->surface.fill.color = saved_fill_;
    // The dialog's answer with the surface it had; the background lets go
    // of (deletes) the sequence it showed.
    patchbay.background.color = saved_background_;
    configure_bg_dialog(&patchbay.background);
    bg_callback(255, &patchbay.background);
    for (ImageObject* i : loaded_)
      if (listed(i)) rendering::delete_image(i);
    RenderProgram::TearDown();
  }
  ImageObject* load(image_state* s, int w, int h, int ask) {
    ImageObject* i = rendering::load_vorn_image(s, w, h, ask, nullptr);
    if (i && std::find(loaded_.begin(), loaded_.end(), i) == loaded_.end()) loaded_.push_back(i);
    return i;
  }
  // The sequence's files, each frame its own pixels.
  void write_sequence(const std::string& dir, const char* pattern, int offset) {
    for (int n = 0; n < kFrames; ++n) {
      char name[256];
      std::snprintf(name, sizeof name, pattern, kFirst + n);
      write_sgi(dir + "/" + name, background_frame(n + offset), kWidth, kHeight);
    }
  }
  // The colour panel's image mode with the loaded source, applied as the
  // dialog's check button applies it.
  void apply_background(const image_state& source) {
    background_state& b = patchbay.background;
    b.color.mode = kSurfaceImage;
    b.color.image_source = source;
    configure_bg_dialog(&b);
    bg_callback(255, &b);
  }
  // That letter's attribute (the block's letters that share it) filled
  // with a still image of one colour, a source of its own.
  void map_fill(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    pixels p(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
      p[i] = 255;
      p[i + 1] = b;
      p[i + 2] = g;
      p[i + 3] = r;
    }
    write_sgi(dir_ + "/" + name, p, kWidth, kHeight);
    image_state s = disk_source(dir_, name, 0, 0);
    ASSERT_NE(load(&s, -1, -1, 0), nullptr);
    surface_color& c = fill_attribute_->surface.fill.color;
    c.mode = kSurfaceImage;
    c.image_source = s;
    c.map_extent = kMapEachLetter;
  }
  // The range rendered to SGI files in a directory of its own, read back.
  std::vector<pixels> render_frames(const std::string& sub) {
    const std::string out = out_ + "/" + sub;
    EXPECT_EQ(mkdir(out.c_str(), 0755), 0);
    range(0, kFrames - 1, 1);
    disk_target(kSgi, kWidth, kHeight, out);
    shown::clear();
    render();
    EXPECT_EQ(last_label(), "Done");
    EXPECT_TRUE(shown::messages.empty()) << shown::messages.front();
    std::vector<pixels> frames;
    for (int n = 0; n < kFrames; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "test.%03d.rgb", n + 1);
      frames.push_back(read_image(out + "/" + name));
      EXPECT_FALSE(frames.back().empty()) << sub << "/" << name;
    }
    return frames;
  }

  surface_color saved_background_{}, saved_fill_{};
  std::vector<ImageObject*> loaded_;
  text_attribute* fill_attribute_ = nullptr;
};

// The output size keeps the demo's letters off its lowest twelve lines in
// every frame of the range (the lowest letter pixels lie on line 15 and
// up); boxes from the blocks' extents would need the camera's projection
// and the letters' bevels and shadows. Line 0 is the bottom line.
constexpr int kStripLines = 12;

// Each background frame differs from every other in every pixel, so a
// match names the frame.
void expect_strip_shows(const std::vector<pixels>& frames, int offset, const char* what) {
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << what;
  for (int n = 0; n < kFrames; ++n) {
    const pixels& out = frames[n];
    if (out.empty()) continue;
    const pixels bg = background_frame(n + offset);
    int wrong = 0;
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kStripLines * 4; i += 4)
      if (std::memcmp(&out[i + 1], &bg[i + 1], 3) != 0) ++wrong;
    EXPECT_EQ(wrong, 0) << what << ": frame " << n << " shows not background frame " << n + offset;
  }
}

TEST_F(BackgroundSequenceE2E, EachRenderedFrameShowsTheBackgroundFrameOfItsTime) {
  write_sequence(dir_, "bg.%03d.sgi", 0);
  image_state source = disk_source(dir_, "bg.%03d.sgi", kFirst, kFrames);
  ASSERT_NE(load(&source, kWidth, kHeight, 0), nullptr);
  apply_background(source);
  EXPECT_EQ(titler_get_renderer_background_image(), source.image);

  // Two renders that differ only in the fill's image: where they differ
  // the letters show their own source, mostly in its colour (shading and
  // highlights take the rest).
  map_fill("green.sgi", 0, 255, 0);
  const std::vector<pixels> green = render_frames("green");
  map_fill("red.sgi", 255, 0, 0);
  const std::vector<pixels> red = render_frames("red");
  expect_strip_shows(green, 0, "green fill");
  expect_strip_shows(red, 0, "red fill");
  for (int n = 0; n < kFrames; ++n) {
    const pixels &g = green[n], &r = red[n];
    if (g.size() != r.size()) continue;
    int differ = 0, greener = 0, redder = 0;
    for (size_t i = 0; i < g.size(); i += 4) {
      if (!std::memcmp(&g[i + 1], &r[i + 1], 3)) continue;
      ++differ;
      greener += g[i + 2] > g[i + 3];
      redder += r[i + 3] > r[i + 2];
    }
    EXPECT_GT(differ, 500) << "frame " << n << ": the fill's image changes the letters";
    EXPECT_GT(greener * 2, differ) << "frame " << n;
    EXPECT_GT(redder * 2, differ) << "frame " << n;
  }

  // Another surface applied lets go of the sequence: it leaves the loaded
  // list, which every time change walks.
  ImageObject* sequence = source.image;
  patchbay.background.color = saved_background_;
  configure_bg_dialog(&patchbay.background);
  bg_callback(255, &patchbay.background);
  EXPECT_NE(titler_background_image(), sequence);
  EXPECT_FALSE(listed(sequence));
  rendering::set_image_time(3, 1);
}

// The widget services' question, kept, then shown as the program shows it.
struct asked {
  static inline std::vector<std::string> questions;
  static inline int (*shown_by)(const char*) = nullptr;
  static int ask(const char* text) {
    questions.push_back(text);
    return shown_by(text);
  }
};

demon* button_in(demon* d, const char* label) {
  for (demon* k = d ? d->first_kid : nullptr; k; k = k->next_sibling) {
    if (k->cls == Toggleswitch_Class && !std::strcmp(static_cast<toggleswitch*>(k)->label, label)) return k;
    if (demon* found = button_in(k, label)) return found;
  }
  return nullptr;
}


void click_middle(demon* d) { widgettest::click(d->box[0] + d->box[2] / 2, d->box[1] + d->box[3] / 2); }


TEST_F(BackgroundSequenceE2E, AMissingSequenceAskedForIsReplacedByThePickAndRendered) {
  write_sequence(dir_, "other.%03d.sgi", 3);
  const image_state pick = disk_source(dir_, "other.%03d.sgi", kFirst, kFrames);
  image_state source = disk_source(dir_, "missing.%03d.sgi", kFirst, kFrames);
  const std::string question = std::string("Could not find ") + source.path + ", would you like to try another name?";

  widget_services services = current_widget_services();
  const widget_services kept = services;
  asked::questions.clear();
  asked::shown_by = widgets_kept_.ask_yes_no;  // the widget library's own dialog, not the fixture's fake
  services.ask_yes_no = asked::ask;
  install_widget_services(services);
  gl_set_valuator(300, 300);
  std::string title;
  directory_demon_record* browser = nullptr;
  int x = 0, y = 0, want_x = 0, want_y = 0, waits = 0;
  // Each press comes after two moves onto its place (the window, then its
  // kids, learn what lies under the pointer); a step waits until the move
  // before it has arrived, or the list shows the name.
  auto move = [&](int to_x, int to_y) {
    want_x = to_x;
    want_y = to_y;
    point_at(to_x, to_y);
  };
  auto arrived = [&] {
    if (gl_input.cursor[0] == want_x && gl_input.cursor[1] == want_y) return true;
    if (++waits < 100) --widgettest::script::next();
    return false;
  };
  // The question's Y, then the pick as the operator makes it: the first file
  // of the other sequence clicked in the Select Image browser, then its Y.
  widgettest::script::start({[&] {
                               const std::string name = ("Yes/No: " + question).substr(0, kDemonNameSize - 1);
                               demon* dialog = static_cast<demon*>(get_named_object(name.c_str()));
                               ASSERT_NE(dialog, nullptr) << "the question is shown";
                               demon* y_button = button_in(dialog, "Y");
                               ASSERT_NE(y_button, nullptr);
                               point_at(y_button->box[0] + 5, y_button->box[1] + 5);
                               click_middle(y_button);
                             },
                             [&] {
                               demon* tool = static_cast<demon*>(get_named_object("Select Image"));
                               if (!tool) {
                                 if (++waits < 100) --widgettest::script::next();
                                 return;
                               }
                               title = static_cast<iris_window_demon*>(tool)->title;
                               browser = directory_demon_of(image_file_tool_browser(image_tool_data_of(tool)->menus[0]));
                               ASSERT_NE(browser, nullptr);
                               if (!row_of(browser, "other.001.sgi", &x, &y)) {
                                 if (++waits < 100) --widgettest::script::next();
                                 return;
                               }
                               move(x + 2, y);
                             },
                             [&] { if (arrived()) move(x + 1, y); },
                             [&] { if (arrived()) widgettest::click(x, y); },
                             [&] {
                               demon* tool = static_cast<demon*>(get_named_object("Select Image"));
                               ASSERT_NE(tool, nullptr);
                               demon* yes = button_in(tool, "Y");
                               ASSERT_NE(yes, nullptr);
                               x = yes->box[0] + yes->box[2] / 2;
                               y = yes->box[1] + yes->box[3] / 2;
                               move(x + 2, y);
                             },
                             [&] { if (arrived()) move(x + 1, y); },
                             [&] { if (arrived()) widgettest::click(x, y); }});
  ImageObject* image = load(&source, kWidth, kHeight, 1);
  widgettest::script::stop();
  install_widget_services(kept);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(asked::questions, std::vector<std::string>{question});
  EXPECT_EQ(title, "Image Tool");
  EXPECT_STREQ(source.path, pick.path);
  EXPECT_STREQ(source.pattern, "other.%0.3d.sgi") << "the naming the pick guessed";
  EXPECT_EQ(source.length, kFrames);
  EXPECT_FALSE(gfx::input_closed()) << "ended by the dialogs' Y, not by the end of input";

  apply_background(source);
  expect_strip_shows(render_frames("picked"), 3, "the picked sequence");
}

}  // namespace
}  // namespace render_program
