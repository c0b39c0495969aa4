// The render output setup editor over a headless toolkit: a fresh editor in
// both builds, the format rows and the range display, the presets and the
// print and custom pop-ups (with the sizes they refuse), update and undo,
// the directory checks, the naming fields, a "%" in a prefix, an empty
// format table and the output override.
#include "render_output/render_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "image/disk_machine.h"
#include "platform/gfx/gfx.h"
#include "support/temp_folder.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {
namespace {

// Drives the editor by sending its widgets the messages that typing and clicking would send, then
// reads the outcome back from the value struct, the switch labels and the fields' own text. The
// fixture builds an editor whose change callback counts into this variable, so a test sets it to
// zero just before the step whose reports it wants to count. Pop-up choices go through choose(),
// entries through type() and check buttons through press(), in that order, because a pop-up's
// fields are taken over when its check button is pressed. The override test at the end needs no
// editor and runs without the fixture.
int changes = 0;
// Counts through the pointer handed over at creation rather than the variable itself, so a right
// count also shows that the editor passed its callback data along.
int count_change(void* data) {
  ++*static_cast<int*>(data);
  return 7;
}
// The number of frames fixes the far end of a displayed range: a start of 1 ends at 1 + 30 - 1 =
// 30, a start of 7 at 36.
int thirty_frames() { return 30; }

// The cast is unchecked, so the caller must pass a pulldown_switch or null.
const char* label_of(demon* sw) { return sw ? static_cast<pulldown_switch*>(sw)->label : "(none)"; }
// The message carries no buffer size, so the widget's text has to fit in 512 bytes. A widget that
// writes nothing reads as the empty string.
std::string text_in(demon* w) {
  char text[512] = "";
  send_message(w, kMsgGetValue, nullptr, text);
  return text;
}
// The -1 stays if the field does not answer, and no test expects that number, so a silent field
// fails its comparison.
float number_in(demon* field) {
  float v = -1;
  send_message(field, kMsgGetValue, nullptr, &v);
  return v;
}

// A choice of a pull-down or of one of its submenus, by label.
pulldown_choice* choice_in(demon* menu, const char* label) {
  // A null menu gives an empty loop, which is also what ends the recursion for a choice without a
  // submenu.
  for (demon* k = menu ? menu->first_kid : nullptr; k; k = k->next_sibling) {
    // Has to come before the cast below, since a menu may hold kids of another class.
    if (k->cls != Pulldown_Choice_Class) continue;
    auto* c = static_cast<pulldown_choice*>(k);
    if (std::strcmp(c->label, label) == 0) return c;
    // The search goes depth first: a submenu is finished before the next sibling is looked at, so
    // of two equal labels the earlier one in that order wins.
    if (pulldown_choice* inner = choice_in(c->submenu, label)) return inner;
  }
  return nullptr;
}

// Each test gets its own toolkit, widget services and editor. What is process-wide, such as
// ICON_DIR, the services and the format reader, is put back afterwards so that the tests do not
// depend on their order.
class RenderEditor : public testing::Test {
 protected:
  void SetUp() override {
    gfx::reset();
    const char* icons = std::getenv("ICON_DIR");
    had_icons = icons != nullptr;
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (icons) old_icons = icons;
    setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
    system_forget();
    system_init();
    // The services in place before are kept so that TearDown can put them back.
    previous = install_widget_library();
    setQuibBatchMode();  // messages go to standard error
    changes = 0;
    // The last argument 0 asks for the build with a title bar; the first test passes 1 to get the
    // one without.
    editor = add_disk_render_editor(100, 200, count_change, &changes, nullptr, thirty_frames, 0);
    // A fatal failure here keeps the test body from running with a null editor, but TearDown still
    // runs.
    ASSERT_NE(editor, nullptr);
    s = render_editor_state_of(editor);
    ASSERT_NE(s, nullptr);
  }
  // Uses neither the editor nor its state, since it also runs after a SetUp that stopped before
  // they were set.
  void TearDown() override {
    render_editor_forget();
    // Takes off the reader that the empty-table test installs, which would otherwise leave later
    // tests without formats.
    set_render_format_reader(nullptr);
    widget_api_forget();
    system_terminate();
    system_forget();
    install_widget_services(previous);
    gfx::reset();
    // Icons loaded under it would outlive a later test's fresh toolkit.
    if (had_icons)
      setenv("ICON_DIR", old_icons.c_str(), 1);
    else
      unsetenv("ICON_DIR");
  }

  // Returns a copy, so a value taken before a step can be compared with one taken after it. The
  // struct is zeroed first, so a member the editor leaves out reads as zero.
  render_editor_value value() const {
    render_editor_value v{};
    send_message(editor, kMsgGetValue, nullptr, &v);
    return v;
  }
  // Popping also sets the undo point, so a change made before this call is not taken back by
  // render_editor_undo.
  void show() { send_message(editor, kMsgPop, inq_demon_god()); }
  // Calls the choice's button-up handler directly, so the menu need not be open. The assertion
  // leaves just this helper: after a missing label the calling test goes on.
  void choose(demon* menu, const char* label) {
    pulldown_choice* c = choice_in(menu, label);
    ASSERT_NE(c, nullptr) << label;
    pulldown_choice_b1_up(c, nullptr, nullptr);
  }
  // As typing and Enter.
  static void type(demon* field, const char* text) { send_message(field, kMsgSetValue, nullptr, const_cast<char*>(text)); }
  // Number fields take a pointer to float and text fields a pointer to characters. The message is
  // untyped, so the overload chosen must match the kind of field.
  static void type(demon* field, float v) { send_message(field, kMsgSetValue, nullptr, &v); }
  // The toggle reads its new state through a pointer to a 16-bit integer, so the variable must
  // keep that width.
  static void press(demon* button) {
    int16_t on = 255;
    send_message(button, kMsgSetValue, nullptr, &on);
  }
  // The check button of a pop-up: the button kid of its window.
  static demon* check_of(demon* window) {
    // Looks at direct kids and returns the first toggle, so a second toggle placed ahead of the
    // check button would be pressed in its stead.
    for (demon* k = window->first_kid; k; k = k->next_sibling)
      if (k->cls == Toggleswitch_Class) return k;
    return nullptr;
  }
  std::string range() const { return text_in(s->range_display); }

  widget_services previous{};
  // Tells an ICON_DIR that was not set from one set to the empty string, which must be restored
  // differently.
  bool had_icons = false;
  std::string old_icons;
  demon* editor = nullptr;
  render_editor_state* s = nullptr;
};

TEST_F(RenderEditor, AFreshEditorIsSgiNumberedFromOneOverThirtyFramesAndReportsNothing) {
  char here[1024];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const render_editor_value v = value();
  EXPECT_STREQ(label_of(s->resolution_switch), "Same as input");
  // The flag and the size are separate: the switch says "Same as input" while the value still
  // holds 720 x 486.
  EXPECT_EQ(v.same_as_input, 1);
  EXPECT_EQ(v.width, 720);
  EXPECT_EQ(v.height, 486);
  EXPECT_STREQ(v.directory, here);
  EXPECT_EQ(text_in(s->path_field), here);
  EXPECT_STREQ(label_of(s->format_switch), "SGI");
  EXPECT_STREQ(label_of(s->padding_switch), "OOO");
  EXPECT_EQ(text_in(s->prefix_field), "test.");
  EXPECT_EQ(text_in(s->suffix_field), ".rgb");
  EXPECT_EQ(number_in(s->start_field), 1);
  EXPECT_EQ(range(), "test.001.rgb - test.030.rgb");
  // The precision in %0.3d pads with zeros to three digits, so frame 1 gives test.001.rgb.
  EXPECT_STREQ(v.pattern, "test.%0.3d.rgb");
  // The custom size starts at half the default in each direction: 720 / 2 = 360 and 486 / 2 = 243.
  EXPECT_EQ(v.custom_width, 360);
  EXPECT_EQ(v.custom_height, 243);
  EXPECT_FLOAT_EQ(v.print_resolution, 150.0f);
  EXPECT_STREQ(v.fields.odd_specifier, "+");
  EXPECT_EQ(changes, 0) << "the change callback is installed last";

  auto* w = static_cast<iris_window_demon*>(editor);
  EXPECT_STREQ(w->title, "Render Setup ");
  EXPECT_FALSE(w->popped);
  EXPECT_EQ(w->box[2], 440);
  // The rows take 270 and the title bar sits above them from offset 270, which is where the 50
  // goes.
  EXPECT_EQ(w->box[3], 50 + 270);
  EXPECT_EQ(s->title_bar->parent, editor);
  EXPECT_EQ(s->title_bar->box[1], w->box[1] + 270) << "the title bar on top";
  EXPECT_EQ(s->script_label->box[1], w->box[1]) << "the control script row at the bottom";
  EXPECT_EQ(s->resolution_bar->box[1], w->box[1] + 240);

  // Without a title bar: 95 plus 270; embedded: 270 at its place in the parent.
  demon* bare = add_disk_render_editor(0, 0, nullptr, nullptr, nullptr, nullptr, 1);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->box[3], 95 + 270);
  EXPECT_EQ(render_editor_state_of(bare)->title_bar, nullptr);
  generic_demon* parent = create_generic_demon(nullptr, 460, 460);
  // A parent away from the origin shows whether the panel adds its own offset to the parent's.
  parent->box[0] = 30;
  parent->box[1] = 40;
  demon* panel = add_orvane_disk_render_editor(5, 6, parent, nullptr, &changes, nullptr, thirty_frames);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parent, parent);
  EXPECT_EQ(render_editor_state_of(panel)->title_bar, nullptr);
  render_editor_value copy{};
  send_message(panel, kMsgGetValue, nullptr, &copy);
  EXPECT_STREQ(copy.pattern, "test.%0.3d.rgb");
  send_message(panel, kMsgSetValue, nullptr, &copy);
  // Boxes are not relative to the parent: 30 + 5 = 35 here and 40 + 6 = 46 below. They are read
  // after a value was set, so setting one must leave the panel in place.
  EXPECT_EQ(panel->box[0], 35);
  EXPECT_EQ(panel->box[1], 46);
  EXPECT_EQ(panel->box[2], 440);
  EXPECT_EQ(panel->box[3], 270);
  EXPECT_EQ(render_editor_state_of(panel)->script_label->box[0], 35);
}

TEST_F(RenderEditor, EachFormatLoadsItsNamingAndTheRangeFollows) {
  const struct {
    const char* format;
    const char* pattern;
    const char* padding;
    const char* range;
  } rows[] = {
      {"Targa", "test.%0.3d.tga", "OOO", "test.001.tga - test.030.tga"},
      {"Wavefront", "test.%0.4d.rlb", "OOOO", "test.0001.rlb - test.0030.rlb"},
      {"OMF", "test.omf", "No numbering", "test.omf"},
      {"OMF Compressed", "test.omf", "No numbering", "test.omf"},
      {"TIFF", "%0.3d_test.tif", "OOO", "001_test.tif - 030_test.tif"},
      {"Alias", "test.%d", "O", "test.1 - test.30"},
      {"Softimage", "test.%d.pic", "O", "test.1.pic - test.30.pic"},
      {"YUV", "%0.3d_test.yuv", "OOO", "001_test.yuv - 030_test.yuv"},
      {"SGI", "test.%0.3d.rgb", "OOO", "test.001.rgb - test.030.rgb"},
  };
  for (const auto& r : rows) {
    // Reset for each row, so that reports from an earlier format cannot satisfy the check at the
    // end of the loop.
    changes = 0;
    choose(s->format_menu, r.format);
    const render_editor_value v = value();
    EXPECT_STREQ(label_of(s->format_switch), r.format);
    EXPECT_STREQ(v.pattern, r.pattern) << r.format;
    EXPECT_STREQ(label_of(s->padding_switch), r.padding) << r.format;
    EXPECT_EQ(range(), r.range) << r.format;
    // A lower bound, because one choice refills several fields and the exact number of reports is
    // left open.
    EXPECT_GE(changes, 1) << r.format;
  }
  // A one-file format given a padding keeps one fixed name.
  choose(s->format_menu, "OMF");
  choose(s->padding_menu, "OOO");
  // The start number 1, padded to three digits, is written into the name itself. With no
  // conversion left in the pattern, the range shows a single name.
  EXPECT_STREQ(value().pattern, "test001.omf");
  EXPECT_EQ(range(), "test001.omf");

  // No numbering with neither prefix nor suffix shows one blank.
  choose(s->format_menu, "SGI");
  type(s->prefix_field, "");
  type(s->suffix_field, "");
  choose(s->padding_menu, "No numbering");
  EXPECT_EQ(range(), " ");
  // The blank belongs to the display alone; the pattern in the value is truly empty.
  EXPECT_STREQ(value().pattern, "");
}

TEST_F(RenderEditor, APrefixTypedStaysThroughFormatChoicesAndTheSuffixFollows) {
  // This differs from the prefix SGI loaded, which is what makes it stay when the format changes.
  type(s->prefix_field, "hiho.");
  const struct {
    const char* format;
    // TIFF keeps its name part in the suffix "_test.tif", so the typed prefix goes before the
    // number and frame 1 would be hiho.001_test.tif.
    const char* pattern;
  } rows[] = {{"TIFF", "hiho.%0.3d_test.tif"}, {"Targa", "hiho.%0.3d.tga"}, {"SGI", "hiho.%0.3d.rgb"}};
  for (const auto& r : rows) {
    choose(s->format_menu, r.format);
    EXPECT_STREQ(value().pattern, r.pattern) << r.format;
    EXPECT_EQ(text_in(s->prefix_field), "hiho.") << r.format;
  }
  // Typed back to the format's own, the prefix follows the formats again.
  type(s->prefix_field, "test.");
  choose(s->format_menu, "TIFF");
  // TIFF's own prefix is empty, so the name begins with the number and "test." is gone.
  EXPECT_STREQ(value().pattern, "%0.3d_test.tif");
}

// A row at the foot of the screen (a menu reaching the bottom): the pop-up
// beside it is lifted to lie whole on the screen with its title bar, and
// its fields and check button are lifted with it.
TEST_F(RenderEditor, APopUpBesideARowAtTheFootOfTheScreenLiesWholeOnIt) {
  int16_t screen[2] = {0, 0};
  gl_inq_screen_size(screen);
  ASSERT_GT(screen[1], 0);
  for (const char* label : {"Custom...", "Print..."}) {
    SCOPED_TRACE(label);
    pulldown_choice* row = choice_in(s->resolution_menu, label);
    ASSERT_NE(row, nullptr);
    // Overwrites the entry's place to force the case: left edge 100 and width 120 put the pop-up
    // at 220, and a bottom edge of 0 leaves no room below the row.
    row->box[0] = 100, row->box[1] = 0, row->box[2] = 120, row->box[3] = 25;
    choose(s->resolution_menu, label);
    demon* popup = std::string(label) == "Print..." ? s->print_window : s->custom_window;
    ASSERT_TRUE(popup->popped);
    const int16_t* b = popup->box;
    EXPECT_EQ(b[0], 220);
    EXPECT_EQ(b[1], 0);
    // The 22 is the room for the title bar, which lies above the window's box and is not part of
    // its height.
    EXPECT_LE(b[1] + b[3] + 22, screen[1]);
    int kids = 0;
    for (demon* k = popup->first_kid; k; k = k->next_sibling, ++kids) {
      EXPECT_GE(k->box[1], b[1]);
      EXPECT_LE(k->box[1] + k->box[3], b[1] + b[3]);
    }
    // Without this a pop-up with no kids would pass, as the loop above would check nothing.
    EXPECT_GE(kids, 3);
    pushWidget(popup);
  }
}

TEST_F(RenderEditor, PrintAppliesItsSizeAndConvertsUnits) {
  show();
  changes = 0;
  choose(s->resolution_menu, "Print...");
  ASSERT_TRUE(s->print_window->popped);
  EXPECT_FLOAT_EQ(number_in(s->print_resolution_field), 150.0f);
  EXPECT_FLOAT_EQ(number_in(s->print_width_field), 8.5f);
  EXPECT_FLOAT_EQ(number_in(s->print_height_field), 5.5f);
  press(check_of(s->print_window));
  render_editor_value v = value();
  // Inches times pixels per inch: 8.5 x 150 = 1275 and 5.5 x 150 = 825.
  EXPECT_EQ(v.width, 1275);
  EXPECT_EQ(v.height, 825);
  EXPECT_EQ(v.preset, 7);
  EXPECT_EQ(v.same_as_input, 0);
  EXPECT_EQ(v.print_units, 0);
  EXPECT_STREQ(label_of(s->resolution_switch), "Print Resolution (1275x825 pixels)");
  EXPECT_FALSE(s->print_window->popped);
  EXPECT_EQ(changes, 1);
  int w = 0, h = 0, type_code = -1;
  // These two take no editor, so an accepted size must also reach the state they read.
  get_render_output_resolution(&w, &h);
  get_render_output_resolution_type(&type_code);
  EXPECT_EQ(w, 1275);
  EXPECT_EQ(h, 825);
  EXPECT_EQ(type_code, 7);

  choose(s->resolution_menu, "Print...");
  demon* units = static_cast<pulldown_switch*>(s->print_units_switch)->menu;
  choose(units, "pixels/cm");
  // Changing units converts lengths and resolution in opposite directions so that the pixel size
  // holds: 8.5 x 2.54 = 21.59 cm, while 150 / 2.54 is about 59.06 pixels per cm.
  EXPECT_NEAR(number_in(s->print_width_field), 21.59f, 1e-4);
  EXPECT_NEAR(number_in(s->print_resolution_field), 59.06f, 0.01);
  EXPECT_STREQ(label_of(s->print_units_switch), "pixels/cm");
  EXPECT_EQ(text_in(s->print_width_units), "cm");
  // The same unit again changes nothing.
  choose(units, "pixels/cm");
  // A second conversion would give 21.59 x 2.54, about 54.84.
  EXPECT_NEAR(number_in(s->print_width_field), 21.59f, 1e-4);
  press(check_of(s->print_window));
  v = value();
  EXPECT_EQ(v.print_units, 1);
  // One pixel of slack, since the product of two converted floats can fall just short of 1275 and
  // lose a pixel when made whole.
  EXPECT_NEAR(v.width, 1275, 1);
  EXPECT_NEAR(v.height, 825, 1);
}

TEST_F(RenderEditor, SizesOutsideTheRendererRangeAreRefusedAndTheOldSizeStays) {
  show();
  const struct {
    bool print;
    float a, b, c;  // print: resolution, width, height; custom: X, Y
    // Searched for as a part of the output. The 1e30 row gives just the tail of the message,
    // leaving open how so large a number is printed. In the row with width 0.001, 150 x 0.001 =
    // 0.15 becomes 0 pixels while the height is still 825.
    const char* text;
  } rows[] = {
      {false, 40000, 100, 0, "The render size 40000 x 100 is outside 1 to 32767 pixels."},
      {false, 9999999, 9999999, 0, "The render size 9999999 x 9999999 is outside 1 to 32767 pixels."},
      {true, 0, 8.5f, 5.5f, "The render size 0 x 0 is outside 1 to 32767 pixels."},
      {true, 150, 0.001f, 5.5f, "The render size 0 x 825 is outside 1 to 32767 pixels."},
      {true, 1e30f, 8.5f, 5.5f, "is outside 1 to 32767 pixels."},
  };
  for (const auto& r : rows) {
    // Taken anew for each row, so each refusal is measured against the state just before it.
    const render_editor_value before = value();
    changes = 0;
    choose(s->resolution_menu, r.print ? "Print..." : "Custom...");
    iris_window_demon* popup = r.print ? s->print_window : s->custom_window;
    ASSERT_TRUE(popup->popped);
    if (r.print) {
      type(s->print_resolution_field, r.a);
      type(s->print_width_field, r.b);
      type(s->print_height_field, r.c);
    } else {
      type(s->custom_x_field, r.a);
      type(s->custom_y_field, r.b);
    }
    // The refusal is written to standard error because SetUp chose batch mode, so the capture has
    // to enclose the press.
    testing::internal::CaptureStderr();
    press(check_of(popup));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(r.text), std::string::npos) << err;
    const render_editor_value after = value();
    EXPECT_EQ(after.width, before.width) << r.text;
    EXPECT_EQ(after.height, before.height) << r.text;
    EXPECT_EQ(after.preset, before.preset) << r.text;
    EXPECT_EQ(changes, 0) << r.text;
    EXPECT_TRUE(popup->popped) << "left open to be corrected";
    // A refused pop-up stays open, so it is put away here; the next row may use the same window
    // and must be seen to open it again.
    pushWidget(popup);
  }
  // A size in range is taken.
  choose(s->resolution_menu, "Custom...");
  type(s->custom_x_field, 800.0f);
  type(s->custom_y_field, 600.0f);
  press(check_of(s->custom_window));
  const render_editor_value v = value();
  EXPECT_EQ(v.width, 800);
  EXPECT_EQ(v.custom_height, 600);
  // 9 is the preset for a custom size, as 7 is for a print size.
  EXPECT_EQ(v.preset, 9);
  EXPECT_STREQ(label_of(s->resolution_switch), "Custom Resolution (800x600 pixels)");
}

// Each pop-up opens beside its menu entry with every field and its check
// button inside it, the second time as the first: a window moved without
// its kids shows empty.
TEST_F(RenderEditor, ThePopUpsOpenBesideTheirEntryWithTheirFieldsInside) {
  show();
  // The second round finds windows that have been placed before, which shows up kids that were
  // moved twice or left behind.
  for (int round = 0; round < 2; ++round)
    for (const char* entry : {"Print...", "Custom..."}) {
      SCOPED_TRACE(std::string(entry) + " round " + std::to_string(round));
      choose(s->resolution_menu, entry);
      const bool print = std::strcmp(entry, "Print...") == 0;
      iris_window_demon* popup = print ? s->print_window : s->custom_window;
      const demon* by = print ? s->print_choice : s->custom_choice;
      ASSERT_TRUE(popup->popped);
      // The left edge of the pop-up meets the right edge of the entry it was opened from.
      EXPECT_EQ(popup->box[0], by->box[0] + by->box[2]);
      int kids = 0;
      // A lambda cannot name itself, so it is passed to itself as the first argument. It goes down
      // to the kids of kids and counts them all in one total.
      auto inside = [&](auto&& self, const demon* d) -> void {
        for (const demon* k = d->first_kid; k; k = k->next_sibling, ++kids) {
          EXPECT_TRUE(k->box[0] >= popup->box[0] && k->box[1] >= popup->box[1] &&
                      k->box[0] + k->box[2] <= popup->box[0] + popup->box[2] &&
                      k->box[1] + k->box[3] <= popup->box[1] + popup->box[3])
              << "(" << k->box[0] << ", " << k->box[1] << ") " << k->box[2] << " x " << k->box[3] << " outside ("
              << popup->box[0] << ", " << popup->box[1] << ") " << popup->box[2] << " x " << popup->box[3];
          self(self, k);
        }
      };
      inside(inside, popup);
      // Makes sure that the walk met the expected widgets, since an empty window has nothing
      // outside it.
      EXPECT_GE(kids, print ? 8 : 4);
      pushWidget(popup);
    }
}

TEST_F(RenderEditor, PresetsUpdateAndUndo) {
  const struct {
    const char* entry;
    int width, height, same;
    const char* label;
  } rows[] = {
      {"D1 NTSC", 720, 486, 0, "D1 NTSC  (720x486 pixels)"},
      {"D1 PAL", 720, 576, 0, "D1 PAL (720x576 pixels)"},
      {"35 mm (1K)", 1024, 683, 0, "Transparency - 35mm 1K (1024x683 pixels)"},
      {"4x5\" (1K)", 1024, 768, 0, "Transparency - 4x5\" 1K (1024x768 pixels)"},
      {"160 x 120", 160, 120, 0, "160x120"},
      {"Same as input", 160, 120, 1, "Same as input"},
  };
  // The order of the rows matters: "Same as input" comes last and keeps the 160 x 120 of the row
  // before, changing just the flag and the label.
  for (const auto& r : rows) {
    choose(s->resolution_menu, r.entry);
    const render_editor_value v = value();
    EXPECT_EQ(v.width, r.width) << r.entry;
    EXPECT_EQ(v.height, r.height) << r.entry;
    EXPECT_EQ(v.same_as_input, r.same) << r.entry;
    EXPECT_STREQ(label_of(s->resolution_switch), r.label);
  }

  // A preset without an entry comes back as custom at its size.
  render_editor_value v = value();
  // Preset 4 has no row in the menu, so the update must turn it into 9 and move 1000 x 500 to the
  // custom size.
  v.preset = 4;
  v.width = 1000;
  v.height = 500;
  v.format_index = 1;
  changes = 0;
  send_message(editor, kMsgUpdateValue, nullptr, &v);
  EXPECT_EQ(changes, 1) << "only the range display reports";
  v = value();
  EXPECT_EQ(v.preset, 9);
  EXPECT_EQ(v.custom_width, 1000);
  EXPECT_EQ(v.custom_height, 500);
  EXPECT_STREQ(label_of(s->resolution_switch), "Custom Resolution (1000x500 pixels)");
  EXPECT_STREQ(label_of(s->format_switch), "Targa");
  int type_code = -1;
  get_render_output_resolution_type(&type_code);
  EXPECT_EQ(type_code, 9);

  // Pop saves the undo point; x goes back to it; check closes and keeps.
  show();
  EXPECT_TRUE(static_cast<iris_window_demon*>(editor)->popped);
  choose(s->resolution_menu, "D1 PAL");
  // Left open on purpose: the check button further down has to close this pop-up along with the
  // editor.
  choose(s->resolution_menu, "Print...");
  changes = 0;
  render_editor_undo(s);
  // The undo point was set by show() while the size was 1000 x 500, so the 720 of D1 PAL is
  // dropped.
  EXPECT_EQ(value().width, 1000);
  EXPECT_EQ(changes, 2) << "the range display and the undo";
  EXPECT_TRUE(static_cast<iris_window_demon*>(editor)->popped) << "the window stays";
  choose(s->resolution_menu, "D1 PAL");
  render_editor_check(s);
  EXPECT_FALSE(static_cast<iris_window_demon*>(editor)->popped);
  EXPECT_FALSE(s->print_window->popped);
  // Check makes the accepted value the new undo point: 576 is the height of D1 PAL.
  EXPECT_EQ(s->undo.height, 576);
}

TEST_F(RenderEditor, DirectoriesAreCheckedWhenTypedAndTheToolsAnswerIntoTheirFields) {
  const std::string old = value().directory;
  const std::string dir = orvane::support::make_temp_folder("render_editor");
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/plain";
  // fopen creates the file without execute permission, which is what the second row's message is
  // about.
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const struct {
    std::string typed;
    std::string message;
  } rows[] = {
      {"/no/such/directory", "There is no directory /no/such/directory   "},
      {file, file + " is not executable."},
  };
  for (const auto& r : rows) {
    changes = 0;
    testing::internal::CaptureStderr();
    type(s->path_field, r.typed.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(r.message + " \n"), std::string::npos) << err;
    // A refused path changes neither the value nor the field, which goes back to the directory in
    // force.
    EXPECT_EQ(value().directory, old);
    EXPECT_EQ(text_in(s->path_field), old);
    EXPECT_EQ(changes, 1) << "reported all the same";
  }
  type(s->path_field, dir.c_str());
  EXPECT_STREQ(value().directory, dir.c_str());

  // The two tools: a directory chosen in "Output Directory", a script in
  // "Control Scripts"; closing the editor closes them.
  type(s->path_field, old.c_str());
  changes = 0;
  // A path tool takes the directory of what it is given.
  const std::string chosen = dir + "/";
  setWidgetValue(s->path_tool, const_cast<char*>(chosen.c_str()));
  EXPECT_STREQ(value().directory, dir.c_str());
  EXPECT_EQ(text_in(s->path_field), dir);
  EXPECT_EQ(changes, 1);
  setWidgetValue(s->script_tool, const_cast<char*>(file.c_str()));
  EXPECT_EQ(value().control_script, file);
  EXPECT_EQ(text_in(s->script_field), file);
  EXPECT_STREQ(static_cast<iris_window_demon*>(s->path_tool->parent)->title, "Output Directory");
  EXPECT_STREQ(static_cast<iris_window_demon*>(s->script_tool->parent)->title, "Control Scripts");
  show();
  popWidget(s->script_tool->parent);
  ASSERT_TRUE(s->script_tool->parent->popped);
  send_message(editor, kMsgDestroy);
  EXPECT_FALSE(s->script_tool->parent->popped);
  // Destroying closes the windows, yet the editor and the tool's window are still read here, so
  // the message must not free them.
  EXPECT_FALSE(static_cast<iris_window_demon*>(editor)->popped);
  // The file goes first, because rmdir refuses a directory that is not empty.
  std::remove(file.c_str());
  rmdir(dir.c_str());
}

TEST_F(RenderEditor, StartNumberAndAPercentInThePrefix) {
  show();
  type(s->start_field, 7.0f);
  render_editor_value v = value();
  // The start number is held twice, in the value and in its naming, and the two must agree.
  EXPECT_EQ(v.start_number, 7);
  EXPECT_EQ(v.naming.start_number, 7);
  EXPECT_EQ(range(), "test.007.rgb - test.036.rgb");
  choose(s->format_menu, "Targa");
  v = value();
  // Choosing a format loads its whole naming, so the typed 7 gives way to the format's start of 1.
  EXPECT_EQ(v.start_number, 1);
  EXPECT_EQ(v.naming.start_number, 1);
  EXPECT_EQ(number_in(s->start_field), 1);

  type(s->prefix_field, "50%_");
  v = value();
  // A typed percent sign is doubled in the pattern, so formatting gives it back as one character
  // and does not take it for a conversion.
  EXPECT_STREQ(v.pattern, "50%%_%0.3d.tga");
  std::string name, error;
  ASSERT_EQ(formatFramePattern(v.pattern, 7, &name, &error), 1) << error;
  EXPECT_EQ(name, "50%_007.tga");
  EXPECT_EQ(range(), "50%_001.tga - 50%_030.tga");
  type(s->suffix_field, "%d%s");
  // The number stays the one live conversion. An undoubled %s from the suffix would ask for an
  // argument that nobody passes.
  EXPECT_STREQ(value().pattern, "50%%_%0.3d%%d%%s");
  ASSERT_EQ(formatFramePattern(value().pattern, 2, &name, &error), 1) << error;
  EXPECT_EQ(name, "50%_002%d%s");

  type(s->script_field, "post.sh");
  EXPECT_STREQ(value().control_script, "post.sh");
}

TEST_F(RenderEditor, AnEmptyFormatTableMakesNoEditor) {
  // The fixture's own editor was built before this, with formats, so just the two calls below meet
  // the empty table.
  set_render_format_reader([](std::vector<render_format_row>* rows) { rows->clear(); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(add_disk_render_editor(0, 0, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(add_orvane_disk_render_editor(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("File format drivers not installed.  Hit check to exit."), std::string::npos) << err;

  testing::internal::CaptureStdout();
  render_editor_pop_field_setup_tool();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pop_field_setup_tool: bad code. (quov). \n");
}

TEST(RenderOverride, FillsTheValueFromAPathAndAScript) {
  const std::string dir = orvane::support::make_temp_folder("render_override");
  ASSERT_FALSE(dir.empty());
  const struct {
    std::string path;
    // The length goes in by address and may be rewritten: a path without digits names a single
    // file, so 5 frames become 1.
    int length_in, length_out, start;
    // The digits become a conversion of the same width: 0042 gives %0.4d and 9 gives %d, so three
    // frames from a9 end at a11. In 5%_7.tif the 5 is the frame number, the 7 stays as text and
    // the percent sign is doubled.
    const char* pattern;
    std::string printed;
  } rows[] = {
      {dir + "/shot0042.rgb", 10, 10, 42, "shot%0.4d.rgb",
       "Output Files: \n\tFirst File: " + dir + "/shot0042.rgb\n\tLast File: " + dir + "/shot0051.rgb\n"},
      {dir + "/a9", 3, 3, 9, "a%d", "Output Files: \n\tFirst File: " + dir + "/a9\n\tLast File: " + dir + "/a11\n"},
      {dir + "/5%_7.tif", 2, 2, 5, "%d%%_7.tif",
       "Output Files: \n\tFirst File: " + dir + "/5%_7.tif\n\tLast File: " + dir + "/6%_7.tif\n"},
      {dir + "/still%.rgb", 5, 1, 1, "still%%.rgb", "Output File: still%.rgb\n"},
  };
  for (const auto& r : rows) {
    render_editor_value v{};
    v.start_number = 1;
    int length = r.length_in;
    testing::internal::CaptureStdout();
    OverrideRenderSetup(r.path.c_str(), "", &length, &v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.printed);
    EXPECT_EQ(length, r.length_out) << r.path;
    EXPECT_EQ(v.start_number, r.start) << r.path;
    EXPECT_STREQ(v.pattern, r.pattern) << r.path;
    EXPECT_EQ(v.directory, dir);
  }

  render_editor_value v{};
  // Marks the members so that the checks below can tell "left alone" from "emptied".
  std::strcpy(v.directory, "kept");
  std::strcpy(v.pattern, "kept.%d");
  int length = 4;
  testing::internal::CaptureStdout();
  // Path and script are handled apart: the directory is turned down with a message, and the script
  // is still taken.
  OverrideRenderSetup("/no/such/dir/x001.rgb", "post.sh", &length, &v);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Directory /no/such/dir is not writable.\nPost-Write Script: post.sh\n");
  EXPECT_STREQ(v.directory, "kept");
  EXPECT_STREQ(v.pattern, "kept.%d");
  EXPECT_STREQ(v.control_script, "post.sh");
  // Nothing was created in the folder, as the paths above are just parsed, so rmdir alone removes
  // it.
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace orvane::rendering
