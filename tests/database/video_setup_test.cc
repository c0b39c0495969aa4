// The Video Setup dialog over a headless toolkit: presets and another rate
// confirmed to the record, the OMF standard and the SMPTE rate; the file
// section written, read, cut short and refused where it names no rate or
// recorder mode.
#include "database/video_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/smpte.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "formats/omf.h"
#include "platform/gfx/gfx.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

using namespace orvane::preferences;

// Walks the tree below root in preorder, testing a demon before its kids, and returns the first
// whose class and whole label match, or null. The root itself is not tested, and a null root gives
// null. A class other than the first two is read as an edit_value_demon, so pass one of the three
// classes handled here, with T as the type that goes with it, because the casts are unchecked.
template <class T>
T* find(demon* root, object_class* cls, const char* label) {
  for (demon* k = root ? root->first_kid : nullptr; k; k = k->next_sibling) {
    if (k->cls == cls) {
      const char* name = cls == Toggleswitch_Class ? static_cast<toggleswitch*>(k)->label
                         : cls == One_Of_Class     ? static_cast<one_of*>(k)->title
                                                   : static_cast<edit_value_demon*>(k)->label;
      if (std::strcmp(name, label) == 0) return static_cast<T*>(k);
    }
    if (T* t = find<T>(k, cls, label)) return t;
  }
  return nullptr;
}

// Builds the five lines of a section: the header, then rate, preset, recorder mode and dominance.
// The values are strings so that tests can also write ones no dialog would give, such as "none" or
// "-5". Tests compare the result with save_video_setup's output character for character, so the
// tabs and trailing remarks have to match what it writes.
std::string section(const std::string& rate, const std::string& preset, const std::string& mode,
                    const std::string& dominance) {
  return std::string(kVideoSetupHeader) + "\n" + rate + " \t\t// Video Frame Rate\n" + preset +
         " \t\t// Enumerated Video Frame Rate\n" + mode + " \t\t// Abekas Mode\n" + dominance +
         " \t\t// Field Dominance\n";
}

// Gives each test a newly built dialog and a record at its defaults. Tests act through messages to
// the widgets and then check the record, the OMF standard and the SMPTE rate, which are reached
// through free functions and so would carry over from one test to the next if SetUp did not reset
// them.
class VideoSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::reset();
    setenv("ICON_DIR", ORVANE_TEST_ICON_DIR, 1);
    system_forget();
    system_init();
    // Keeps the services that were installed before, so that TearDown can put them back.
    previous = install_widget_library();
    setQuibBatchMode();  // messages go to standard error
    video_setup_forget();
    // The record gets its defaults before the dialog is created from it. The SMPTE rate and the
    // OMF standard are set separately to agree with it: 30 and NTSC.
    init_video_state(get_video_state());
    set_smpte_frame_rate(30);
    setOMFntsc();
    dialog = create_video_setup_menu(get_video_state());
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 3; ++i) {
      presets[i] = find<toggleswitch>(dialog, Toggleswitch_Class, kPresets[i]);
      ASSERT_NE(presets[i], nullptr) << kPresets[i];
    }
    // The whole label is compared, so "NTSC" finds the recorder button and not the preset "NTSC
    // (30)".
    recorder[0] = find<toggleswitch>(dialog, Toggleswitch_Class, "NTSC");
    recorder[1] = find<toggleswitch>(dialog, Toggleswitch_Class, "PAL");
    other = find<edit_value_demon>(dialog, Edit_Value_Demon_Class, "Other:");
    dominance = find<one_of>(dialog, One_Of_Class, "Field Dominance:");
    ASSERT_TRUE(recorder[0] && recorder[1] && other && dominance);
  }
  // GoogleTest runs this even when an assertion in SetUp has failed, so it must not rely on the
  // widget pointers being set.
  void TearDown() override {
    video_setup_forget();
    widget_api_forget();
    system_terminate();
    system_forget();
    install_widget_services(previous);
    gfx::reset();
  }

  // The message carries only an address, so the value has to be an int16_t here, as it has to be a
  // float in type_rate and an int in choose.
  static void turn(toggleswitch* t, bool on) {
    int16_t v = on ? 255 : 0;
    send_message(t, kMsgSetValue, nullptr, &v);
  }
  // As Enter after typing: the field takes input only while the dialog shows.
  void type_rate(float rate) { send_message(other, kMsgSetValue, nullptr, &rate); }
  void show() { send_message(dialog, kMsgPop, inq_demon_god()); }
  void confirm() { send_message(dialog, kMsgSpecial, nullptr, const_cast<char*>("Y")); }
  void choose(int index) { send_message(dominance, kMsgSetValue, nullptr, &index); }
  // Gives the index of the one preset that is on, -1 for none and 9 for several, so a broken radio
  // group cannot pass for a valid choice.
  int preset_on() const {
    int on = -1;
    for (int i = 0; i < 3; ++i)
      if (presets[i]->state) on = on == -1 ? i : 9;  // 9: more than one
    return on;
  }
  // Index 0 is odd and is recorded as field_dominance 1; index 1 is recorded as 0. The two
  // numberings run opposite ways. The -1 remains if the widget does not answer.
  int choice() const {
    int index = -1;
    send_message(dominance, kMsgGetValue, nullptr, &index);
    return index;
  }
  static void load(const std::string& text) {
    prefs_lines in = split_prefs_lines(text);
    load_video_setup(in);
  }
  static const video_state& state() { return *get_video_state(); }

  // The order matters: an index here is also the rate_preset value in the record and the file. The
  // value 3 stands for a rate typed into "Other:".
  static constexpr const char* kPresets[3] = {"NTSC (30)", "PAL (25)", "film (24)"};
  widget_services previous{};
  demon* dialog = nullptr;
  toggleswitch* presets[3] = {};
  toggleswitch* recorder[2] = {};
  edit_value_demon* other = nullptr;
  one_of* dominance = nullptr;
};

TEST_F(VideoSetup, StartsAtTheDefaultsAndWritesThem) {
  EXPECT_EQ(state().frame_rate, 30);
  EXPECT_EQ(state().rate_preset, 0);
  EXPECT_EQ(state().recorder_mode, 0);
  EXPECT_EQ(state().field_dominance, 1);
  EXPECT_EQ(preset_on(), 0);
  EXPECT_TRUE(recorder[0]->state && !recorder[1]->state);
  EXPECT_EQ(choice(), 0) << "odd";
  EXPECT_STREQ(other->text, "") << "a preset empties the other rate";
  EXPECT_EQ(other->value, 0);
  EXPECT_EQ(get_smpte_frame_rate(), 30);
  EXPECT_FALSE(static_cast<iris_window_demon*>(dialog)->popped) << "built hidden";
  EXPECT_EQ(create_video_setup_menu(get_video_state()), dialog) << "built once";

  std::string out;
  save_video_setup(out);
  EXPECT_EQ(out, section("30", "0", "0", "1"));
}

TEST_F(VideoSetup, PresetsSetTheRateAndOnlyNtscAndPalTheOmfStandard) {
  const struct {
    int preset, rate;
    int omf_after_ntsc, omf_after_pal;  // inqOMFpal after confirming from each standard
  } rows[] = {{1, 25, 1, 1}, {2, 24, 0, 1}, {0, 30, 0, 0}};
  // Each preset is confirmed once from NTSC and once from PAL, which tells setting the standard
  // from leaving it alone. Film (24) ends at 0 from NTSC and 1 from PAL, so it leaves the standard
  // as it was, while the other two give the same result from both.
  for (const auto& r : rows) {
    for (int start_pal = 0; start_pal < 2; ++start_pal) {
      start_pal ? setOMFpal() : setOMFntsc();
      show();
      type_rate(60);
      ASSERT_EQ(preset_on(), -1);  // the preset's turning on empties it again
      turn(presets[r.preset], true);
      EXPECT_EQ(preset_on(), r.preset);
      EXPECT_EQ(other->value, 0);
      confirm();
      EXPECT_EQ(state().frame_rate, r.rate) << kPresets[r.preset];
      EXPECT_EQ(state().rate_preset, r.preset);
      EXPECT_EQ(inqOMFpal(), start_pal ? r.omf_after_pal : r.omf_after_ntsc) << kPresets[r.preset];
      EXPECT_FALSE(static_cast<iris_window_demon*>(dialog)->popped) << "hidden after the answer";
      // Timecode counts the confirmed rate: one second is that many cells.
      EXPECT_EQ(get_smpte_frame_rate(), r.rate);
      smpte one_second{0, 0, 1, 0}, t{};
      EXPECT_EQ(smpte_to_frame(&one_second), r.rate);
      // For PAL this is cell 53, which at 25 cells a second is 2 seconds and 3 frames.
      frame_to_smpte(&t, 2 * r.rate + 3);
      EXPECT_EQ(t.seconds, 2);
      EXPECT_EQ(t.frames, 3);
    }
  }
}

TEST_F(VideoSetup, AnotherRateTurnsThePresetOffAndSurvivesTheFile) {
  show();
  type_rate(60);
  EXPECT_EQ(preset_on(), -1);
  confirm();
  EXPECT_EQ(state().frame_rate, 60);
  EXPECT_EQ(state().rate_preset, 3);
  EXPECT_EQ(get_smpte_frame_rate(), 60);
  std::string out;
  save_video_setup(out);
  EXPECT_EQ(out, section("60", "3", "0", "1"));

  // Back to a preset, then the file, read while the dialog is hidden,
  // brings the rate back into "Other:".
  turn(presets[1], true);
  // Confirming 25 first means that the 60 checked after loading can only have come from the file.
  confirm();
  ASSERT_EQ(state().frame_rate, 25);
  ASSERT_FALSE(static_cast<iris_window_demon*>(dialog)->popped);
  prefs_lines in = split_prefs_lines(out);
  load_video_setup(in);
  // The header and its four value lines have been consumed.
  EXPECT_EQ(in.next, 5u);
  EXPECT_TRUE(in.invalid.empty());
  EXPECT_EQ(preset_on(), -1);
  EXPECT_EQ(other->value, 60);
  EXPECT_EQ(state().frame_rate, 60);
  EXPECT_EQ(state().rate_preset, 3);
  EXPECT_EQ(get_smpte_frame_rate(), 60);
  show();
  EXPECT_STREQ(other->text, "60") << "another rate is shown when the dialog opens";
}

TEST_F(VideoSetup, RecorderModeAndDominanceFollowTheirWidgets) {
  turn(recorder[1], true);
  EXPECT_FALSE(recorder[0]->state) << "one radio group";
  choose(1);
  confirm();
  EXPECT_EQ(state().recorder_mode, 1);
  EXPECT_EQ(state().field_dominance, 0);

  turn(recorder[1], false);  // neither on: the mode stays
  choose(0);
  // The 7 is a mode neither button gives. With both buttons off the get procedure leaves it
  // untouched, while the dominance is overwritten with 1 from the widget. This fills only the
  // local copy, so the record changes at the confirm below.
  video_state shown = {0, 0, 7, 7};
  send_message(dialog, kMsgGetValue, nullptr, &shown);  // the window's get procedure
  EXPECT_EQ(shown.recorder_mode, 7);
  EXPECT_EQ(shown.field_dominance, 1);
  EXPECT_EQ(shown.frame_rate, 30);
  EXPECT_EQ(state().field_dominance, 0) << "not confirmed yet";
  confirm();
  EXPECT_EQ(state().recorder_mode, 1);
  EXPECT_EQ(state().field_dominance, 1);
}

// The widget holds only two choices, so loading reduces the number in the file: "7" and "-3" both
// select index 0, which reads back as 1. Only "0" selects index 1 and reads back as 0.
TEST_F(VideoSetup, LoadedDominanceShowsOddUnlessZeroAndReadsBackAsOne) {
  const struct {
    const char* value;
    int shown, read_back;
  } rows[] = {{"0", 1, 0}, {"1", 0, 1}, {"7", 0, 1}, {"-3", 0, 1}};
  for (const auto& r : rows) {
    load(section("30", "0", "1", r.value));
    EXPECT_EQ(choice(), r.shown) << r.value;
    EXPECT_EQ(state().field_dominance, r.read_back) << r.value;
    EXPECT_EQ(state().recorder_mode, 1);
    EXPECT_TRUE(recorder[1]->state && !recorder[0]->state);
  }
}

TEST_F(VideoSetup, ASectionCutShortAppliesNothing) {
  // Every value differs from its default, so one that got through from an incomplete section would
  // show in the checks below.
  const std::string whole = section("60", "1", "1", "0");
  for (size_t lines = 0; lines < 5; ++lines) {
    // Needed in each round, because a round with three or more lines leaves the standard at PAL.
    setOMFntsc();
    std::string text;
    for (size_t at = 0, i = 0; i < lines; ++i) {
      // The added 1 keeps the newline with its line. The search cannot fail, since whole has five
      // newlines and at most four are looked for.
      const size_t end = whole.find('\n', at) + 1;
      text += whole.substr(at, end - at);
      at = end;
    }
    prefs_lines in = split_prefs_lines(text);
    load_video_setup(in);
    EXPECT_EQ(in.next, lines);
    EXPECT_EQ(state().frame_rate, 30) << lines << " lines";
    EXPECT_EQ(state().rate_preset, 0);
    EXPECT_EQ(state().recorder_mode, 0);
    EXPECT_EQ(state().field_dominance, 1);
    EXPECT_EQ(preset_on(), 0);
    EXPECT_EQ(choice(), 0);
    EXPECT_EQ(get_smpte_frame_rate(), 30);
    // The third line holds preset 1, PAL. Once it has been read the standard changes, even though
    // the record and the dialog keep their defaults.
    EXPECT_EQ(inqOMFpal(), lines >= 3 ? 1 : 0) << "only the OMF standard follows the preset line";
  }
}

TEST_F(VideoSetup, ALineThatIsNoHeaderIsConsumedAndTheDialogConfirmed) {
  turn(presets[2], true);  // shown, not confirmed
  const std::string rate = "30 \t\t// Video Frame Rate\n";
  // The second text shows that the header must match exactly: with a carriage return before the
  // newline it is not taken as the header, and the rate line after it stays unread.
  for (const std::string& text : {"0\t\t// snapshot bevelling\n" + rate, std::string(kVideoSetupHeader) + "\r\n" + rate,
                                  std::string(kVideoSetupHeader)}) {
    prefs_lines in = split_prefs_lines(text);
    load_video_setup(in);
    EXPECT_EQ(in.next, 1u) << text;
    // The 24 comes from the film preset turned on above, not from the text, whose rate line says
    // 30.
    EXPECT_EQ(state().frame_rate, 24) << "the record follows the dialog";
    EXPECT_EQ(state().rate_preset, 2);
  }
}

TEST_F(VideoSetup, ConfirmingNoRateKeepsTheRecordsRate) {
  turn(presets[1], true);
  confirm();
  turn(presets[1], false);  // no preset, and "Other:" was emptied to 0
  choose(1);
  // In batch mode messages go to standard error, so the refusal can be read from there.
  testing::internal::CaptureStderr();
  confirm();
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Frame rate 0 is outside 1 to 9999999; it stays 25."), std::string::npos) << told;
  EXPECT_EQ(state().frame_rate, 25);
  EXPECT_EQ(state().rate_preset, 1);
  EXPECT_EQ(state().field_dominance, 0) << "the rest is confirmed";
  EXPECT_EQ(get_smpte_frame_rate(), 25);
  // The preset was turned off before confirming, so the refusal has also set the dialog back from
  // the record.
  EXPECT_EQ(preset_on(), 1) << "the dialog shows the rate that holds";
}

TEST_F(VideoSetup, LoadingRefusesRatesAndModesThatNameNothing) {
  const struct {
    std::string rate, preset, mode;
    std::vector<int> invalid;
    int frame_rate, rate_preset, recorder_mode;
  } rows[] = {
      {"0", "3", "1", {3}, 30, 3, 1},
      {"10000000", "3", "1", {3}, 30, 3, 1},
      {"-5", "3", "1", {3}, 30, 3, 1},
      {"none", "3", "1", {3}, 30, 3, 1},
      {"0", "1", "1", {3}, 25, 1, 1},
      {"9999999", "3", "2", {5}, 9999999, 3, 0},
      {"50", "-1", "1", {4}, 30, 0, 1},
      {"0", "3", "2", {3, 5}, 30, 3, 0},
  };
  for (const auto& r : rows) {
    // Each row starts from the defaults again, as the previous one left its own values in the
    // record and the dialog. The record comes first because the next two calls are given it.
    init_video_state(get_video_state());
    video_menu_set(get_video_state());
    put_video_state(255, get_video_state());
    std::string text = "end colors\n" + section(r.rate, r.preset, r.mode, "0") + "0\t\t// snapshot bevelling\n";
    prefs_lines in = split_prefs_lines(text);
    // Starts past "end colors", as if that line had already been read. Five section lines later
    // next is 6, and the bevelling line is left for whoever reads on.
    in.next = 1;
    testing::internal::CaptureStderr();
    load_video_setup(in);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a file's refusals are reported by its loader";
    const std::string row = r.rate + " " + r.preset + " " + r.mode;
    EXPECT_EQ(in.next, 6u) << row;
    EXPECT_EQ(in.invalid, r.invalid) << row;
    EXPECT_EQ(state().frame_rate, r.frame_rate) << row;
    EXPECT_EQ(state().rate_preset, r.rate_preset) << row;
    EXPECT_EQ(state().recorder_mode, r.recorder_mode) << row;
    EXPECT_EQ(state().field_dominance, 0) << row << ": the rest of the section applies";
    EXPECT_EQ(get_smpte_frame_rate(), r.frame_rate) << row;
  }
}

// The time line counts whole cells a second: a rate with a fraction is
// refused wherever it comes from, the message naming it, and the rate that
// held stays (it never becomes 29 without a word).
TEST_F(VideoSetup, ARateThatIsNotWholeIsRefusedNamingIt) {
  // Typed into "Other:" and entered.
  show();
  type_rate(60);
  confirm();
  ASSERT_EQ(state().frame_rate, 60);
  show();
  send_message(other, kMsgSetKeyboardClient, nullptr, other);
  testing::internal::CaptureStderr();
  // Opening the dialog has put "60" in the field, so it is emptied for the keys to spell 29.97
  // alone. The closing carriage return enters it.
  edit_string_demon_set_string(other, nullptr, "", 0);
  for (const char* key = "29.97\r"; *key; ++key) {
    event e{};
    e.keystroke = static_cast<int16_t>(*key);
    send_message(other, kMsgKeystroke, nullptr, &e);
  }
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Frame rate 29.97 is not a whole number of cells a second."), std::string::npos) << told;
  EXPECT_EQ(other->value, 60);
  EXPECT_STREQ(other->text, "60");
  confirm();
  EXPECT_EQ(state().frame_rate, 60);
  EXPECT_EQ(get_smpte_frame_rate(), 60);

  // Set into the field without typing, then confirmed.
  show();
  // A value set by message is held by the field without complaint; the refusal comes when the
  // dialog is confirmed.
  const float fraction = 23.976f;
  send_message(other, kMsgSetValue, nullptr, const_cast<float*>(&fraction));
  testing::internal::CaptureStderr();
  confirm();
  told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Frame rate 23.976 is not a whole number of cells a second; it stays 60."), std::string::npos)
      << told;
  EXPECT_EQ(state().frame_rate, 60);
  EXPECT_EQ(state().rate_preset, 3);

  // A file's line: skipped, its value named in the loader's report.
  for (const char* rate : {"29.97", "30.5", "-0.5"}) {
    init_video_state(get_video_state());
    video_menu_set(get_video_state());
    put_video_state(255, get_video_state());
    prefs_lines in = split_prefs_lines(section(rate, "3", "0", "0"));
    load_video_setup(in);
    EXPECT_EQ(in.invalid, std::vector<int>{2}) << rate;
    EXPECT_EQ(in.notes, std::vector<std::string>{std::string("Line 2: Frame rate ") + rate +
                                                 " is not a whole number of cells a second"});
    EXPECT_EQ(state().frame_rate, 30) << rate;
  }
  // A whole rate written with a point is that rate.
  prefs_lines in = split_prefs_lines(section("50.0", "3", "0", "0"));
  load_video_setup(in);
  EXPECT_TRUE(in.invalid.empty());
  EXPECT_EQ(state().frame_rate, 50);
}

}  // namespace
}  // namespace orvane
