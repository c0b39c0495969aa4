// The Target dialog driven by played events in the started program: opened
// from the RENDER panel's "Target" label, "Disk" pressed, a format of the
// table chosen with its naming typed into the editor's fields, Y; the files
// the render writes are those the label names and each reads back with a
// reader of its format. "Window" with a typed size renders into the
// "Render" window, whose pixels are kept as a golden. "Digital Disk
// Recorder" with a model, the fake recorder's address and an offset typed
// sends three frames that the fake stores as the recorder's 4:2:2 of the
// same frames rendered to SGI files.
//
// The pull-downs (format, padding, resolution) are pressed by their choice:
// their menus pop up under a press that the played file's next line would
// have to hit in the menu's own window.
//
// The window golden is remade with
//   ORVANE_UPDATE_GOLDENS=1 build-asan/tests/render_output_tests --gtest_filter='TargetE2E.*'
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "formats/alias.h"
#include "formats/dispatch.h"
#include "formats/omf.h"
#include "image/fake_recorder.h"
#include "image/recorder_machine.h"
#include "image/yuv422.h"
#include "platform/gfx/gfx.h"
#include "render_output/render_editor.h"
#include "render_output/render_program_fixture.h"
#include "support/golden_files.h"
#include "support/outside_run.h"
#include "titler/event_script.h"
#include "widgets/api/widget_api.h"

namespace render_program {
namespace {

const std::string kGoldens = ORVANE_SOURCE_DIR "/tests/render_output/data/render/";

const char* label_value(toggleswitch* label_switch) {
  auto* l = label_switch ? static_cast<labelswitch_label*>(label_switch->user_data) : nullptr;
  return l ? l->value : "(no label switch)";
}

bool is_on(demon* button) { return button && static_cast<toggleswitch*>(button)->state; }

toggleswitch* find_switch(demon* d, const char* label) {
  for (; d; d = d->next_sibling) {
    if (d->cls == Toggleswitch_Class && std::strcmp(static_cast<toggleswitch*>(d)->label, label) == 0)
      return static_cast<toggleswitch*>(d);
    if (toggleswitch* t = find_switch(d->first_kid, label)) return t;
  }
  return nullptr;
}

// A choice of a pull-down or of one of its submenus, by label.
pulldown_choice* choice_in(demon* menu, const char* label) {
  for (demon* k = menu ? menu->first_kid : nullptr; k; k = k->next_sibling) {
    if (k->cls != Pulldown_Choice_Class) continue;
    auto* c = static_cast<pulldown_choice*>(k);
    if (std::strcmp(c->label, label) == 0) return c;
    if (pulldown_choice* inner = choice_in(c->submenu, label)) return inner;
  }
  return nullptr;
}

// The keyboard's devices for the characters a path, a prefix or a number
// needs.
struct key_stroke {
  int device;
  bool shift;
};
key_stroke key_for(char c) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
  static const int letter_keys[] = {11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44,
                                    37, 41, 48, 10, 24, 12, 25, 33, 29, 16, 21, 32, 20};
  static const int digit_keys[] = {46, 8, 14, 15, 22, 23, 30, 31, 38, 39};
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (const char* at = std::strchr(letters, lower); at && *at)
    return {letter_keys[at - letters], std::isupper(static_cast<unsigned char>(c)) != 0};
  if (c >= '0' && c <= '9') return {digit_keys[c - '0'], false};
  switch (c) {
    case '-': return {47, false};
    case '_': return {47, true};
    case '.': return {52, false};
    case '/': return {53, false};
    default: return {0, false};
  }
}

class TargetE2E : public RenderProgram {
 protected:
  void SetUp() override {
    RenderProgram::SetUp();
    dialog_ = target_window();
    ASSERT_NE(dialog_, nullptr);
  }
  static demon* target_window() { return static_cast<demon*>(get_named_object("Target dialog window")); }

  // The script's events through the program's own loop, then a fresh script.
  void play() {
    const std::string events = dir_ + "/events.play";
    golden::spit(events, e_.out);
    EXPECT_GT(playback_check::play_checking(events, [](int) {}), 0);
    gfx::reopen_input();
    e_.out.clear();
  }
  // The middle of the widget, wherever the layout put it.
  void click(demon* d, const char* note) {
    ASSERT_NE(d, nullptr) << note;
    const int x = d->box[0] + d->box[2] / 2, y = d->box[1] + d->box[3] / 2;
    e_.move(x + 3, y, note);
    e_.click(x, y, note);
  }
  // A click at the field's right end (the cursor after the text), its text
  // backspaced away, the new text typed and Enter.
  void type(demon* field, const std::string& text) {
    ASSERT_NE(field, nullptr) << text;
    const int x = field->box[0] + field->box[2] - 26;
    const int y = field->box[1] + field->box[3] / 2;
    e_.move(x - 3, y, text.c_str());
    e_.click(x, y);
    for (int i = 0; i < 64; ++i) {
      e_.line(61, x, y, 1);
      e_.line(61, x, y, 0);
    }
    for (char c : text) {
      const key_stroke k = key_for(c);
      ASSERT_NE(k.device, 0) << c;
      if (k.shift) e_.line(6, x, y, 1);
      e_.line(k.device, x, y, 1);
      e_.line(k.device, x, y, 0);
      if (k.shift) e_.line(6, x, y, 0);
    }
    e_.line(51, x, y, 1, "Enter");
    e_.line(51, x, y, 0);
  }
  static void choose(demon* menu, const char* label) {
    pulldown_choice* c = choice_in(menu, label);
    ASSERT_NE(c, nullptr) << label;
    pressButton(c);
  }
  // The dialog shown from the RENDER panel's "Target" label; an answer
  // closes it.
  void open_target_dialog() {
    if (widget_visible(dialog_)) return;
    click(patchbay.target.label, "Target");
    play();
    ASSERT_TRUE(widget_visible(dialog_)) << "the Target label shows the dialog";
  }

  e2e::script e_;
  demon* dialog_ = nullptr;
};

struct disk_row {
  const char* format;
  const char* padding;
  const char* prefix;
  int start;
  bool fields, matte;
  const char* label;
  std::vector<std::string> files;
  const char* reader;  // "identify", "oiiotool", "omf", "alias", "yuv"
};

TEST_F(TargetE2E, EachDiskFormatChosenInTheDialogWritesTheFilesItsLabelNames) {
  const std::vector<disk_row> rows = {
      {"SGI", "OO", "sgi_", 5, true, true, "disk: sgi_05.rgb - sgi_06.rgb",
       {"sgi_05.rgb", "sgi_05_matte.rgb", "sgi_06.rgb", "sgi_06_matte.rgb"}, "identify"},
      {"Targa", "OOOO", "tga", 12, false, false, "disk: tga0012.tga - tga0013.tga", {"tga0012.tga", "tga0013.tga"},
       "identify"},
      {"Wavefront", "OOO", "wave.", 1, false, true, "disk: wave.001.rlb - wave.002.rlb",
       {"wave.001.rlb", "wave.001_matte.rlb", "wave.002.rlb", "wave.002_matte.rlb"}, "oiiotool"},
      {"OMF", "No numbering", "clip", 1, true, false, "disk: clip.omf", {"clip.omf"}, "omf"},
      {"OMF Compressed", "No numbering", "jclip", 1, false, false, "disk: jclip.omf", {"jclip.omf"}, "omf"},
      {"TIFF", "OOO", "t_", 7, false, false, "disk: t_007_test.tif - t_008_test.tif",
       {"t_007_test.tif", "t_008_test.tif"}, "identify"},
      {"Alias", "O", "al.", 3, false, false, "disk: al.3 - al.4", {"al.3", "al.4"}, "alias"},
      {"Softimage", "OO", "soft.", 9, true, false, "disk: soft.09.pic - soft.10.pic", {"soft.09.pic", "soft.10.pic"},
       "oiiotool"},
      {"YUV", "OOO", "v_", 1, false, false, "disk: v_001_test.yuv - v_002_test.yuv",
       {"v_001_test.yuv", "v_002_test.yuv"}, "yuv"},
  };
  target_state& t = patchbay.target;
  range(0, 1, 1);
  for (const disk_row& r : rows) {
    SCOPED_TRACE(r.format);
    const std::string out = out_ + "/" + std::to_string(&r - rows.data());
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    open_target_dialog();
    click(t.disk_button, "Disk");
    play();
    render_editor_state* s = render_editor_state_of(t.disk_editor);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(panel_manager_current(t.panel_manager), t.disk_editor);
    choose(s->format_menu, r.format);
    // YUV frames are video frames: 720 pixels wide.
    const bool yuv = std::string(r.reader) == "yuv";
    choose(s->resolution_menu, yuv ? "D1 NTSC" : "160 x 120");
    choose(s->padding_menu, r.padding);
    type(s->path_field, out);
    type(s->prefix_field, r.prefix);
    type(s->start_field, std::to_string(r.start));
    if (r.fields != is_on(t.field_toggle)) click(t.field_toggle, "field rendering");
    if (r.matte != is_on(t.matte_toggle)) click(t.matte_toggle, "matte file");
    play();
    click(find_switch(dialog_->first_kid, "Y"), "Y");
    play();
    EXPECT_FALSE(widget_visible(dialog_)) << "Y closes the dialog";
    EXPECT_EQ(t.kind, kTargetDisk);
    EXPECT_EQ(t.field_rendering != 0, r.fields);
    EXPECT_EQ(t.matte_file != 0, r.matte);
    EXPECT_STREQ(label_value(t.label), r.label);

    shown::clear();
    render();
    EXPECT_EQ(last_label(), "Done");
    EXPECT_TRUE(shown::messages.empty()) << shown::messages.front();
    EXPECT_EQ(files_in(out), r.files);
    for (const std::string& f : r.files) {
      const std::string path = out + "/" + f;
      const std::string reader = r.reader;
      if (reader == "identify") {
        EXPECT_EQ(outside::run({outside::find_program("identify"), path}), 0) << path;
      } else if (reader == "oiiotool") {
        EXPECT_EQ(outside::run({outside::find_program("oiiotool"), "--info", path}), 0) << path;
      } else if (reader == "omf") {
        int frame = -1;
        ImageObject* count = readOMFImage(path.c_str(), 0, &frame);
        if (count) destroyImageObject(count);
        EXPECT_EQ(frame, 2) << path;
        for (int n = 0; n < 2; ++n) {
          int at = n;
          ImageObject* image = readOMFImage(path.c_str(), 1, &at);
          ASSERT_NE(image, nullptr) << path << " frame " << n;
          ImageBounds b{};
          getImageBounds(image, &b);
          EXPECT_EQ(b.width, 160);
          EXPECT_EQ(b.height, 120);
          destroyImageObject(image);
        }
      } else if (reader == "alias") {
        ImageObject* image = readAliasImage(path.c_str(), 1);
        ASSERT_NE(image, nullptr) << path;
        ImageBounds b{};
        getImageBounds(image, &b);
        EXPECT_EQ(b.width, 160);
        EXPECT_EQ(b.height, 120);
        destroyImageObject(image);
      } else if (reader == "yuv") {
        EXPECT_EQ(slurp(path).size(), 720u * 486u * 2u) << path;
      }
    }
  }
}


// Rows top first as bytes R, G, B, A, from a GL window's pixels.
std::vector<uint8_t> window_rgba(int id, int width, int height) {
  std::vector<uint8_t> abgr(static_cast<size_t>(width) * height * 4), out(abgr.size());
  gfx::winset(id);
  gfx::lrectread(0, 0, width - 1, height - 1, abgr.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c)
        out[(static_cast<size_t>(height - 1 - y) * width + x) * 4 + c] =
            abgr[(static_cast<size_t>(y) * width + x) * 4 + 3 - c];
  return out;
}

bool write_png(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

struct grab {
  static inline std::vector<uint8_t> pixels;
  static inline int width = 0, height = 0;
};

TEST_F(TargetE2E, TheWindowTargetChosenInTheDialogRendersIntoTheRenderWindow) {
  target_state& t = patchbay.target;
  open_target_dialog();
  click(t.window_button, "Window");
  play();
  ASSERT_EQ(panel_manager_current(t.panel_manager), t.window_panel);
  type(t.window_x_field, "160");
  type(t.window_y_field, "120");
  click(find_switch(dialog_->first_kid, "Y"), "Y");
  play();
  EXPECT_EQ(t.kind, kTargetWindow);
  EXPECT_STREQ(label_value(t.label), "window");
  EXPECT_EQ(t.window_width, 160);
  EXPECT_EQ(t.window_height, 120);

  // The window goes with the render's end: its pixels are taken once the
  // frame is shown.
  grab::pixels.clear();
  set_render_frame_hook([](int) {
    auto* w = static_cast<iris_window_demon*>(get_named_object("render target window"));
    if (!w) return;
    grab::width = w->box[2];
    grab::height = w->box[3];
    grab::pixels = window_rgba(gl_get_iris_wid_demon(w), grab::width, grab::height);
  });
  range(0, 0, 1);
  shown::clear();
  render();
  EXPECT_EQ(last_label(), "Done");
  EXPECT_TRUE(shown::messages.empty()) << shown::messages.front();
  ASSERT_FALSE(grab::pixels.empty()) << "no Render window";
  EXPECT_EQ(grab::width, 160);
  EXPECT_EQ(grab::height, 120);
  const std::string shot = dir_ + "/target_window.png", golden_path = kGoldens + "target_window.png";
  ASSERT_TRUE(write_png(shot, grab::pixels, grab::width, grab::height));
  EXPECT_TRUE(golden::file_matches(shot, golden_path, dir_ + "/diff.png"));
}

// What a recorder of the family stores for an SGI file's frame (rows
// bottom first in the file): lines top first in 4:2:2, each A60 line
// converted afresh, an Accom frame as one run.
std::string recorder_store(const std::string& sgi, bool accom) {
  ImageObject* image = readAlienImage(sgi.c_str(), kImageSgi, nullptr, 1, nullptr);
  if (!image) return "(unreadable " + sgi + ")";
  ImageBounds b{};
  getImageBounds(image, &b);
  std::vector<uint8_t> px(size_t(b.width) * b.height * 4);
  for (int y = 0; y < b.height; ++y)
    image->methods->GetLine(image, y, &px[size_t(y) * b.width * 4], lineSpan(b.width));
  destroyImageObject(image);
  if (b.width != kRecorderWidth) return "(an SGI frame " + std::to_string(b.width) + " wide)";
  std::vector<uint8_t> yuv(size_t(b.width) * b.height * 2);
  if (accom) {
    abgr_to_yuv422(px.data(), yuv.data(), size_t(b.width) * b.height);
    flip_rows(yuv.data(), b.width, b.height);
  } else {
    for (int y = 0; y < b.height; ++y)
      rgba_to_yuv(&px[size_t(y) * b.width * 4], &yuv[size_t(b.height - 1 - y) * kRecorderLineBytes]);
  }
  return std::string(yuv.begin(), yuv.end());
}

TEST_F(TargetE2E, TheRecorderTargetChosenInTheDialogStoresThreeFramesOnTheRecorder) {
  struct row {
    int model;
    const char* family;
  } rows[] = {{0, "a60"}, {1, "accom"}};
  target_state& t = patchbay.target;
  range(0, 2, 1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.family);
    orvane::test::FakeRecorder fake(r.family);
    open_target_dialog();
    click(t.recorder_button, "Digital Disk Recorder");
    play();
    ASSERT_EQ(panel_manager_current(t.panel_manager), t.recorder_panel);
    click(t.recorder_buttons[r.model], r.family);
    type(t.host_field, "127.0.0.1");
    // The time field takes its digits from hours to frames: 00:00:00:10.
    type(t.recorder_offset_field, "00000010");
    click(find_switch(dialog_->first_kid, "Y"), "Y");
    play();
    EXPECT_EQ(t.kind, kTargetRecorder);
    EXPECT_EQ(t.recorder_model, r.model);
    EXPECT_STREQ(t.host, "127.0.0.1");
    EXPECT_EQ(t.recorder_offset, 10);
    EXPECT_STREQ(label_value(t.label), r.family);

    shown::clear();
    render();
    EXPECT_EQ(last_label(), "Done");
    EXPECT_TRUE(shown::messages.empty()) << shown::messages.front();
    EXPECT_EQ(files_in(fake.frames()), (std::vector<std::string>{"10.yuv", "11.yuv", "12.yuv"}));

    // The same frames on disk, at the output resolution the answer set.
    const std::string reference = out_ + "/" + r.family;
    ASSERT_EQ(mkdir(reference.c_str(), 0755), 0);
    disk_target(kSgi, 720, 486, reference);
    render();
    ASSERT_EQ(files_in(reference), (std::vector<std::string>{"test.001.rgb", "test.002.rgb", "test.003.rgb"}));
    for (int n = 0; n < 3; ++n) {
      const std::string stored = slurp(fake.frames() + "/" + std::to_string(10 + n) + ".yuv");
      const std::string expected =
          recorder_store(reference + "/test.00" + std::to_string(n + 1) + ".rgb", r.model == kRecorderAccom);
      EXPECT_EQ(stored.size(), expected.size()) << n;
      EXPECT_TRUE(stored == expected) << "frame " << n << " is not the recorder's conversion of the rendered frame";
    }
  }
}

}  // namespace
}  // namespace render_program
