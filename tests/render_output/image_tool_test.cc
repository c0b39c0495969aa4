// The Image Tool over a headless toolkit: its start, set and get through
// the machine toggles, its Y bar and its end; the recorder menu's buttons
// and fields; and the second disk menu's format rows on a hand-made record.
#include "render_output/image_tool.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/outside_tools.h"
#include "text_style/image_state.h"
#include "widgets/tools/tools.h"
#include "widgets/widget_test_support.h"

namespace orvane::rendering {
namespace {

// Collects what the tool's callbacks deliver. The callbacks are plain functions with no object of
// their own, so the record is static and would carry over between tests if the fixture's SetUp did
// not empty it.
struct Heard {
  static inline std::vector<std::string> answers;
  static inline int closed = 0;
  static void accept(void* argument, void*, const char* text) {
    // A null text is stored as "(none)", since a std::string cannot be built from null. The
    // argument has no such guard and must be a C string.
    answers.push_back(std::string(static_cast<const char*>(argument)) + ":" + (text ? text : "(none)"));
  }
  static void close(void*) { ++closed; }
};

// Depth-first search below d, parents before their kids. The node d itself is not tested, and a
// null d gives nullptr. The class is compared before the cast, because only a toggleswitch has the
// label being read.
demon* find_button(demon* d, const char* label) {
  for (demon* k = d ? d->first_kid : nullptr; k; k = k->next_sibling) {
    if (k->cls == Toggleswitch_Class && !std::strcmp(static_cast<toggleswitch*>(k)->label, label)) return k;
    if (demon* found = find_button(k, label)) return found;
  }
  return nullptr;
}

class ImageTool : public widgettest::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Heard::answers.clear();
    Heard::closed = 0;
  }
  // Builds the tool with the recording callbacks and pops it up. The check here does not end the
  // test, so callers must assert the pointer themselves before they use it.
  demon* make(const image_state* initial = nullptr) {
    demon* tool = rendering::create_image_tool(200, 100, 380, 480, "Outline Image Tool", Heard::close, nullptr, Heard::accept,
                                    const_cast<char*>("preview"), "Select Outline Image", initial);
    EXPECT_NE(tool, nullptr);
    if (tool) send_message(tool, kMsgPop, inq_demon_god());
    return tool;
  }
  // Reads the tool's state into a zeroed struct, so a field the tool declines to write shows up as
  // zero or empty.
  static image_state got(demon* tool) {
    image_state s{};
    send_message(tool, kMsgGetValue, nullptr, &s);
    return s;
  }
  // A recorder state whose host differs from the name its kind's button fills in: kind 2 goes with
  // "a66", the host is "studio-b". That lets a test tell the state's host from the button's.
  static image_state recorder_state() {
    image_state s;
    init_image_state(&s);
    s.machine = 1;
    std::strcpy(s.host, "studio-b");
    s.recorder_kind = 2;
    s.start = 250;
    s.length = 40;
    return s;
  }
};

TEST_F(ImageTool, AFreshToolIsOnTheDiskMachineInTheCurrentDirectory) {
  demon* tool = make();
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(static_cast<iris_window_demon*>(tool)->title, "Image Tool");
  const image_state s = got(tool);
  EXPECT_EQ(s.machine, 0);
  char here[1024];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The trailing slash marks a path that names a directory with no file picked yet.
  EXPECT_EQ(std::string(s.path), std::string(here) + "/");
  // The bar carries the caller's label and only a Y.
  EXPECT_NE(find_button(tool, "Y"), nullptr);
  EXPECT_EQ(find_button(tool, "N"), nullptr);
  ASSERT_NE(find_button(tool, "Disk"), nullptr);
  ASSERT_NE(find_button(tool, "Digital Disk Recorder"), nullptr);
  send_message(tool, kMsgDestroy);
  EXPECT_EQ(Heard::closed, 1);
}

TEST_F(ImageTool, SetShowsTheStatesMachineAndGetFollowsTheLastToggle) {
  demon* tool = make();
  ASSERT_NE(tool, nullptr);
  image_tool_data* d = image_tool_data_of(tool);
  ASSERT_NE(d, nullptr);
  const image_state r = recorder_state();
  send_message(tool, kMsgSetValue, nullptr, const_cast<image_state*>(&r));
  EXPECT_TRUE(d->toggles[1]->state);
  EXPECT_FALSE(d->toggles[0]->state);
  EXPECT_TRUE(d->menus[1]->popped) << "the recorder menu shows";
  EXPECT_FALSE(d->menus[0]->popped);
  image_state s = got(tool);
  EXPECT_EQ(s.machine, 1);
  EXPECT_STREQ(s.host, "studio-b");
  EXPECT_EQ(s.recorder_kind, 2);
  EXPECT_EQ(s.start, 250);
  EXPECT_EQ(s.length, 40);

  // The operator's toggles decide the machine got, whatever was set.
  for (int machine : {0, 1, 0}) {
    // The tool stands on machine 1 when this loop starts, so 0, 1, 0 makes each toggle a real
    // change. With two menus, 1 - machine is the one that must be hidden.
    send_message(d->toggles[machine], kMsgToggleOn);
    EXPECT_EQ(got(tool).machine, machine);
    EXPECT_TRUE(d->menus[machine]->popped) << machine;
    EXPECT_FALSE(d->menus[1 - machine]->popped) << machine;
  }
  // A disk state set later shows the disk menu and keeps its files.
  image_state disk;
  init_image_state(&disk);
  std::strcpy(disk.path, "/pictures/a.0001.sgi");
  std::strcpy(disk.pattern, "a.%0.4d.sgi");
  disk.start = 1;
  disk.length = 9;
  // The loop above ended on the disk machine. Going to the recorder first means the set that
  // follows has to switch menus, not just leave the disk menu up.
  send_message(d->toggles[1], kMsgToggleOn);
  send_message(tool, kMsgSetValue, nullptr, &disk);
  s = got(tool);
  EXPECT_EQ(s.machine, 0);
  EXPECT_TRUE(d->toggles[0]->state);
  EXPECT_STREQ(s.pattern, "a.%0.4d.sgi");
  EXPECT_EQ(s.start, 1);
  EXPECT_EQ(s.length, 9);

  // Y reaches the special callback with its argument.
  send_message(tool, kMsgSpecial, find_button(tool, "Y"), const_cast<char*>("Y"));
  // The answer joins the argument given in make(), "preview", with the text sent with the message,
  // "Y".
  EXPECT_EQ(Heard::answers, std::vector<std::string>{"preview:Y"});
  send_message(tool, kMsgDestroy);
  EXPECT_EQ(Heard::closed, 1);
}

TEST_F(ImageTool, TheRecorderMenuTakesHostsFromItsButtonsAndRefusesLongOnes) {
  const image_state r = recorder_state();
  demon* tool = make(&r);
  ASSERT_NE(tool, nullptr);
  image_tool_data* d = image_tool_data_of(tool);
  send_message(tool, kMsgSetValue, nullptr, nullptr);  // shows its own state
  auto* menu = static_cast<abekas_menu_data*>(d->menus[1]->user_data);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->group->current, menu->buttons[2]);
  EXPECT_STREQ(menu->host_field->text, "studio-b") << "the button's name does not replace the state's";

  struct press_case {
    int button;
    const char* host;
  };
  // The state starts on button 2, so the order 1, 3, 0, 2 changes the selection at every press.
  // The last press returns to kind 2 and now gives "a66": pressing a button replaces the host,
  // while setting a state does not.
  for (press_case c : {press_case{1, "accom"}, press_case{3, "diskus"}, press_case{0, "a60"}, press_case{2, "a66"}}) {
    send_message(menu->buttons[c.button], kMsgToggleOn);
    const image_state s = got(tool);
    EXPECT_STREQ(s.host, c.host);
    EXPECT_EQ(s.recorder_kind, c.button);
  }

  // A kind no button names selects none, and reads back as 0.
  image_state odd = recorder_state();
  // The button indexes run from 0 to 3, so 7 matches none. Reading back 0 is also what the first
  // button gives, which is why the group's current button is checked for null as well.
  odd.recorder_kind = 7;
  send_message(tool, kMsgSetValue, nullptr, &odd);
  EXPECT_EQ(menu->group->current, nullptr);
  for (toggleswitch* b : menu->buttons) EXPECT_FALSE(b->state);
  EXPECT_EQ(got(tool).recorder_kind, 0);
  EXPECT_STREQ(got(tool).host, "studio-b");

  // Lengths are whole frames; a host that does not fit is refused whole.
  float length = 12.75f;
  // The fraction is cut off, not rounded: 12.75 reads back as 12, where rounding would give 13.
  send_message(menu->length_field, kMsgSetValue, nullptr, &length);
  EXPECT_EQ(got(tool).length, 12);
  setQuibBatchMode();
  // 32 characters, one over the limit of 31. Dropping the first one below leaves 31, the longest
  // host that is accepted.
  const std::string long_host(32, 'h');
  send_message(menu->host_field, kMsgSetValue, nullptr, const_cast<char*>(long_host.c_str()));
  image_state s{};
  // Filled beforehand so that a refused host can be seen to leave the caller's buffer untouched,
  // neither cut short nor cleared.
  std::strcpy(s.host, "kept");
  // The length is checked when the state is read, not when the field is set, so the capture has to
  // surround the get message.
  testing::internal::CaptureStderr();
  send_message(tool, kMsgGetValue, nullptr, &s);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(s.host, "kept");
  EXPECT_NE(said.find("The host name " + long_host + " is longer than 31 characters. "), std::string::npos) << said;
  send_message(menu->host_field, kMsgSetValue, nullptr, const_cast<char*>(long_host.substr(1).c_str()));
  send_message(tool, kMsgGetValue, nullptr, &s);
  EXPECT_EQ(std::string(s.host), long_host.substr(1));
  send_message(tool, kMsgDestroy);
}

TEST_F(ImageTool, TheSecondDiskMenuPointsItsBrowserAtEachFormatRow) {
  testtools::ScratchDir dir;
  image_state state;
  init_image_state(&state);
  std::snprintf(state.path, sizeof state.path, "%s/title.0001.rgb", dir.path().c_str());
  // The browser library as a fresh program has it (other tests leave it on
  // edit strings, whose file field answers a name given it).
  set_dd_uses_edit_strings(0);
  set_dd_uses_path_list_demons(0);
  generic_demon* menu = create_generic_demon(nullptr, 400, 400);
  place_widget(menu, window, 0, 0);
  // The menu is put together by hand: the record with its state, suffix field and browser must
  // hang on user_data before any format setter runs, because the setters receive only the menu.
  auto* r = new disk_image_menu{};
  r->state = &state;
  r->suffix_field = add_edit_string_demon_menu(menu, "Suffix: ", "", 1, 5, 5, 300, 30, 255, nullptr, nullptr);
  r->browser = create_directory_demon(dir.path().c_str(), nullptr, nullptr, 380, 300, 5, nullptr, nullptr, 0, 0, 0,
                                      nullptr, 0, 0, 0, 0, 0, 0, 255, nullptr);
  add_demon(r->browser, menu);
  menu->user_data = r;
  // With these procedures in place, the pop and destroy messages sent at the end of the test reach
  // the disk menu's own code.
  menu->procedures[kGenPop] = disk_machine_menu_pop;
  menu->procedures[kGenDestroy] = disk_machine_menu_destroy;
  directory_demon_record* b = directory_demon_of(r->browser);
  ASSERT_NE(b, nullptr);

  struct row_case {
    void (*setter)(void*, void*, void*);
    int code;
    const char* suffix;
  };
  // Codes 3 and 4 share the suffix "omf", so a suffix alone does not identify a row; state.format
  // does. Code 6 has an empty suffix.
  const row_case rows[] = {{set_sgi_format, 0, "sgi"},  {set_tga_format, 1, "tga"},   {set_rla_format, 2, "rla"},
                           {set_omf_format, 3, "omf"},  {set_omfc_format, 4, "omf"},  {set_tiff_format, 5, "tif"},
                           {set_alias_format, 6, ""},   {set_pic_format, 7, "pic"},   {set_yuv_format, 8, "yuv"}};
  for (const row_case& c : rows) {
    c.setter(menu, nullptr, nullptr);
    EXPECT_EQ(state.format, c.code);
    EXPECT_STREQ(static_cast<edit_string_demon*>(r->suffix_field)->text, c.suffix) << c.code;
    EXPECT_STREQ(b->suffix, c.suffix) << c.code;
    // The browser keeps name and suffix apart: "title.0001.rgb" stays "title.0001" under every
    // row, even where the row's suffix is not "rgb".
    EXPECT_STREQ(b->file_name, "title.0001") << c.code;
    EXPECT_STREQ(b->directory, dir.path().c_str()) << c.code;
  }
  EXPECT_STREQ(disk_format_label(4), "OMF Compressed");

  // A typed suffix goes to the browser and the current row; one too long
  // is refused whole.
  set_tiff_format(menu);
  send_message(r->suffix_field, kMsgSetValue, nullptr, const_cast<char*>("tiff"));
  // Takes the text from the suffix field. The current row is the TIFF one, code 5, because its
  // setter ran just before; the loop above had ended on code 8.
  disk_image_set_suffix(menu);
  EXPECT_STREQ(b->suffix, "tiff");
  EXPECT_STREQ(disk_format_suffix(5), "tiff");
  setQuibBatchMode();
  // 30 characters, one over the limit of 29. After the refusal the row still holds "tiff", the
  // last suffix accepted.
  const std::string too_long(30, 's');
  send_message(r->suffix_field, kMsgSetValue, nullptr, const_cast<char*>(too_long.c_str()));
  testing::internal::CaptureStderr();
  disk_image_set_suffix(menu);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("The suffix " + too_long + " is longer than 29 characters. "),
            std::string::npos);
  EXPECT_STREQ(disk_format_suffix(5), "tiff");
  // The suffixes are looked up by code alone, without a menu, so the changed one is put back to
  // "tif". The pop check below also counts on that value.
  send_message(r->suffix_field, kMsgSetValue, nullptr, const_cast<char*>("tif"));
  disk_image_set_suffix(menu);
  EXPECT_STREQ(disk_format_suffix(5), "tif");

  // Popping makes the state a disk state and runs the current row again.
  state.machine = 1;
  // The field is emptied and the machine set to 1 so that the pop has something to undo: the rerun
  // of row 5 must write "tif" back into the field.
  send_message(r->suffix_field, kMsgSetValue, nullptr, const_cast<char*>(""));
  send_message(menu, kMsgPop, window);
  EXPECT_EQ(state.machine, 0);
  EXPECT_STREQ(static_cast<edit_string_demon*>(r->suffix_field)->text, "tif");
  send_message(menu, kMsgDestroy);
}

}  // namespace
}  // namespace orvane::rendering
