/*
 * Holds the table of editable colours and carries it, with the video setup, the panel's options
 * and the file tool paths, between the running program and a text file. Loading reads the colour
 * map into the table, overlays the file's colour lines up to "end colors", reads the remaining
 * sections in fixed order and then stores the table in the map. Lines with bad values are skipped
 * and reported together at the end. Saving builds the whole text in the same order before it
 * touches the disk. The table and the panel's widget pointers are shared with the Preferences
 * window, and a null widget is passed over, so a file can be loaded before the window exists.
 */
#include "database/prefs_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/gl.h"
#include "core/output_file.h"
#include "database/prefs_dialog.h"
#include "database/prefs_lines.h"
#include "database/video_setup.h"
#include "titler/editor/startup.h"
#include "titler/tools/background.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane::preferences {

namespace {

// A row's position is the number written in the file and its first number is the colour map index.
// Moving a row would make existing files load into the wrong colours and would also move its
// swatch. The names appear on the labels and as remarks in the file, where the reader ignores
// them.
upref_color_entry color_table[kUprefColors] = {
    {"area fill", 154, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"toggle indicator", 127, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"box outline", 128, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"box outline (hilit)", 129, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"box fill", 136, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"box fill (hilit)", 142, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"text", 137, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"text (hilit)", 143, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"left bevel", 138, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"left bevel (hilit)", 144, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"bottom bevel", 139, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"bottom bevel (hilit)", 145, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"right bevel", 140, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"right bevel (hilit)", 146, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"top bevel", 141, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"top bevel (hilit)", 147, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"timecode display", 155, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"neutral background", 130, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"view tool gadget", 156, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"view tool gadget (hilit)", 157, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"warp mesh draw", 164, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"warp mesh control", 165, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"motion path", 166, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"motion path (hilit)", 167, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
};

// Filled by create_colorset_panel and the browsers; null members mean that the widget does not
// exist now.
upref_widgets panel_widgets = {};
int report_on_stderr = 0;

// The option lines' key phrases, in the file's order.
const char* const kOptionKeys[5] = {"snapshot bevelling", "renderer bevelling", "fast final rendering",
                                    "display home view", "check warp mesh"};

// Cuts off the fraction and does not round: 1.0 gives 255 and 0.5 gives 127.
int component(float value) { return static_cast<int>(value * 255.0); }

void store(const upref_color_entry& e) {
  uint32_t word = 0;
  gl_pack_color(&word, component(e.red), component(e.green), component(e.blue));
  gl_set_color_map_entry(nullptr, e.index, word);
}

// The tools take up the new colours before the refresh, so that the redraw shows them.
void colors_changed() {
  set_titler_tool_colors();
  gl_refresh(-1);
}

// A missing choice counts as index 0, the "best" state.
int choice_index(one_of* choice) {
  int index = 0;
  if (choice) send_message(choice, kMsgGetValue, nullptr, &index);
  return index;
}
int button_on(toggleswitch* button) { return button && button->state ? 1 : 0; }
// Sends an update, not a set, so the button's handlers do not run. For the home view a set would
// call the flip and undo the value read_options has just given it.
void show_button(toggleswitch* button, int on) {
  if (!button) return;
  int16_t state = on ? 255 : 0;
  send_message(button, kMsgUpdateValue, nullptr, &state);
}

// Works for a pattern with a single %s: pattern plus text is then at least two characters longer
// than the result. "Unable to write %s." with "a.prefs" reserves 26 characters, and the resize
// cuts them to the 24 in use.
std::string format(const char* pattern, const std::string& text) {
  std::string out(std::strlen(pattern) + text.size(), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, text.c_str());
  out.resize(std::strlen(out.c_str()));
  return out;
}

void tell(const std::string& text) {
  if (report_on_stderr) std::fprintf(stderr, "%s\n", text.c_str());
  else message(text.c_str());
}

// "3, 7-9": runs of line numbers in reading order.
std::string line_ranges(const std::vector<int>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size();) {
    // j runs ahead while the numbers follow one another. For 3, 7, 8, 9 the first pass gives "3";
    // the second starts at 7, stops at 9 and adds "7-9".
    size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(lines[i]);
    if (j > i) out += "-" + std::to_string(lines[j]);
    i = j + 1;
  }
  return out;
}

// The buffer starts zeroed, so a browser that writes no answer gives an empty path.
std::string browser_path(demon* browser) {
  char answer[kBrowserAnswerSize] = {};
  send_message(browser, kMsgGetValue, nullptr, answer);
  return answer;
}

// "%d: %d %d %d": entry and components, each in range.
void read_color_line(prefs_lines& in, const std::string& line) {
  // All four numbers are read and checked before the table is touched, so a rejected line leaves
  // its entry as it was. "4: 255 0 51" sets row 4 to 1.0, 0.0 and 0.2; the first pass of the loop
  // steps over the colon. Text after the last number is ignored.
  long v[4];
  size_t at = 0;
  if (!leading_int(line, 0, &v[0], &at) || at >= line.size() || line[at] != ':') return in.reject();
  for (int i = 1; i < 4; ++i)
    if (!leading_int(line, at + (i == 1 ? 1 : 0), &v[i], &at)) return in.reject();
  if (v[0] < 0 || v[0] >= kUprefColors) return in.reject();
  for (int i = 1; i < 4; ++i)
    if (v[i] < 0 || v[i] > 255) return in.reject();
  // The saved components are left alone, so a later revert returns to the colours from before the
  // load.
  upref_color_entry& e = color_table[v[0]];
  e.red = static_cast<float>(v[1] / 255.0);
  e.green = static_cast<float>(v[2] / 255.0);
  e.blue = static_cast<float>(v[3] / 255.0);
}

void read_options(prefs_lines& in) {
  one_of* const choices[3] = {panel_widgets.snapshot_choice, panel_widgets.render_choice,
                              panel_widgets.final_choice};
  // Each option takes one line, whether it is usable or not. A line without the expected key is
  // passed over silently, while one with the key but a value other than 0 or 1 is rejected; in
  // both cases the present setting stays.
  for (int option = 0; option < 5; ++option) {
    std::string line;
    if (!in.read(line)) continue;
    if (line.find(kOptionKeys[option]) == std::string::npos) continue;
    long value = 0;
    if (!leading_int(line, 0, &value) || (value != 0 && value != 1)) {
      in.reject();
      continue;
    }
    const int v = static_cast<int>(value);
    if (option < 3) {
      // Setting the choice runs its handler, so the flag behind it follows.
      if (choices[option] && v != choice_index(choices[option])) send_message(choices[option], kMsgSetValue, nullptr,
                                                                            const_cast<int*>(&v));
    } else if (option == 3) {
      // The view is set explicitly because show_button changes only the button's look.
      set_home_box_view(v);
      show_button(panel_widgets.home_view_button, v);
    } else {
      show_button(panel_widgets.warp_check_button, v);
    }
  }
}

void read_paths(prefs_lines& in) {
  std::string line;
  if (!in.read(line)) return;
  long count = 0;
  size_t at = 0;
  if (!leading_int(line, 0, &count, &at)) {
    // Digits that do not fit: a count beyond what any file holds, or below 0.
    count = 0;
    // A position past 0 means that digits were found but did not fit. A minus sign before it makes
    // the count -1, rejected just below; otherwise the huge count fails the comparison with the
    // lines left. With no digits at all the count stays 0.
    if (at > 0) count = line.find('-') < at ? -1 : INT32_MAX;
  }
  if (count < 0) {
    in.reject();
    count = 0;
  }
  // A count that is too large is rejected but the paths present are still read: with a count of 5
  // and 3 lines left, the loop ends after 3. The rejection comes before the loop because reject()
  // is not told which line it means.
  if (static_cast<size_t>(count) > in.lines.size() - in.next) in.reject();
  std::vector<std::string> words;
  for (long i = 0; i < count && in.read(line); ++i) {
    const size_t start = line.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) continue;
    // Only the first word of a line is the path: "  /a/b note" gives "/a/b".
    std::string word = line.substr(start, line.find_first_of(" \t\r\n", start) - start);
    // A word as long as the label size is refused as well, which leaves room for the terminating
    // null.
    if (word.size() >= static_cast<size_t>(kPulldownLabelSize)) {
      in.reject();
      continue;
    }
    words.push_back(std::move(word));
  }
  // The lists put the newest first, as the file has them: the last first.
  for (auto w = words.rbegin(); w != words.rend(); ++w) add_path_to_path_lists(w->c_str());
}

}  // namespace

upref_color_entry* upref_color_table() { return color_table; }
upref_widgets& upref_panel() { return panel_widgets; }
void upref_report_to_stderr(int on) { report_on_stderr = on; }

// Stores the whole table first and refreshes once. The saved components do not change.
void upref_apply_colors() {
  for (const upref_color_entry& e : color_table) store(e);
  colors_changed();
}

// Goes back to the components last read by upref_grab_colors and stores them in the map too, so
// colours already applied since then are undone.
void upref_revert_colors() {
  for (upref_color_entry& e : color_table) {
    e.red = e.saved_red;
    e.green = e.saved_green;
    e.blue = e.saved_blue;
    store(e);
  }
  colors_changed();
}

// Takes the colour map as the truth: edits not yet applied are overwritten, and the present and
// saved components become equal.
void upref_grab_colors() {
  for (upref_color_entry& e : color_table) {
    int16_t r = 0, g = 0, b = 0;
    gl_unpack_color(gl_get_color_map_entry(nullptr, e.index, nullptr), &r, &g, &b);
    e.red = e.saved_red = static_cast<float>(r / 255.0);
    e.green = e.saved_green = static_cast<float>(g / 255.0);
    e.blue = e.saved_blue = static_cast<float>(b / 255.0);
  }
}

void upref_show_set_name(const char* name) {
  if (!panel_widgets.set_label || !name) return;
  std::string set = name;
  const size_t dot = set.rfind('.');
  // Cuts at the last dot only: "news.prefs" shows as "news" and "a.b.prefs" as "a.b". "--- default
  // ---" has no dot and stays whole.
  if (dot != std::string::npos) set.resize(dot);
  const std::string text = " Preference Set:    " + set + " ";
  send_message(panel_widgets.set_label, kMsgSetValue, nullptr, const_cast<char*>(text.c_str()));
}

// A null name takes the save browser's answer as it stands, with no suffix added. A name starting
// with "~" goes under HOME, so "~/.orvane" becomes .orvane.prefs there; any other name just gains
// ".prefs". Returns 1 only once the file is committed.
int write_prefs_file(const char* name) {
  std::string file, set_name;
  if (!name) {
    if (!panel_widgets.save_browser) return 0;
    file = browser_path(panel_widgets.save_browser);
  } else if (name[0] == '~') {
    const char* home = std::getenv("HOME");
    const char* rest = name + 1;
    if (*rest == '/') ++rest;
    file = std::string(home ? home : "") + "/" + rest + ".prefs";
    // Without HOME there is no place to write, so this fails before any file is opened.
    if (!home) {
      tell(format("Unable to write %s.", std::string(name) + ".prefs"));
      return 0;
    }
  } else {
    file = std::string(name) + ".prefs";
  }
  if (name && name[0] == '~') set_name = "--- default ---";
  else set_name = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);

  std::string text;
  char line[512];
  for (int i = 0; i < kUprefColors; ++i) {
    const upref_color_entry& e = color_table[i];
    std::snprintf(line, sizeof line, "%d: %d %d %d\t// %s\n", i, component(e.red), component(e.green),
                  component(e.blue), e.name);
    text += line;
  }
  // The loader compares this line exactly, newline included; without it, it would ignore the
  // sections that follow.
  text += "end colors\n";
  save_video_setup(text);
  if (panel_widgets.snapshot_choice && panel_widgets.render_choice && panel_widgets.final_choice) {
    const int values[5] = {choice_index(panel_widgets.snapshot_choice), choice_index(panel_widgets.render_choice),
                           choice_index(panel_widgets.final_choice), button_on(panel_widgets.home_view_button),
                           button_on(panel_widgets.warp_check_button)};
    for (int i = 0; i < 5; ++i) {
      std::snprintf(line, sizeof line, "%d\t\t// %s\n", values[i], kOptionKeys[i]);
      text += line;
    }
  }
  const int paths = num_quib_paths();
  std::snprintf(line, sizeof line, "%d\t// %s\n", paths, "File Tool Paths");
  text += line;
  for (int i = 0; i < paths; ++i)
    if (const char* p = inq_quib_path(i)) text += std::string(p) + "\n";

  // Line by line, each write checked; the old file stays until all is on disk.
  output_file out;
  bool ok = open_output_file(out, file);
  for (size_t start = 0; ok && start < text.size();) {
    // Relies on the text ending in a newline, which the count and path lines ensure. If none were
    // found, npos + 1 would be 0 and the loop would start over.
    const size_t end = text.find('\n', start) + 1;
    ok = write_output_file(out, std::string_view(text).substr(start, end - start));
    start = end;
  }
  ok = ok && commit_output_file(out);
  if (!ok) {
    tell(format("Unable to write %s.", file));
    return 0;
  }
  // The label and the browser change only after the commit, so after a failure the old set name
  // still shows and the browser stays open for another try.
  upref_show_set_name(set_name.c_str());
  if (panel_widgets.save_window) upref_close_browser(1);
  return 1;
}

// Returns 0 only when no file could be read; a file with skipped lines still counts as loaded. A
// null name takes the load browser's answer.
int load_prefs_file(const char* given) {
  std::string path;
  if (!given) {
    if (!panel_widgets.load_browser) return 0;
    path = browser_path(panel_widgets.load_browser);
  } else {
    path = given;
  }
  const std::string set_name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const size_t dot = path.rfind('.');
  // Other suffixes are kept and extended: "show.v2" becomes "show.v2.prefs". A dot in a directory
  // name does no harm, as "/a.b/news" yields ".b/news", which matches neither suffix, and so gains
  // ".prefs".
  const std::string suffix = dot == std::string::npos ? "" : path.substr(dot);
  if (suffix != ".color" && suffix != ".prefs") path += ".prefs";

  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  if (file) bytes << file.rdbuf();
  // An empty file passes this test, since the failed copy marks only the string stream, and it
  // then loads as a file with no lines.
  if (!file || file.bad()) {
    tell(format("Cannot read file %s.", path));
    return 0;
  }
  prefs_lines in = split_prefs_lines(bytes.str());

  // Entries that the file does not mention, or gives wrongly, thus keep the colours now on
  // display.
  upref_grab_colors();
  std::string line;
  bool ended = false;
  while (in.read(line)) {
    if (line == "end colors\n") {
      ended = true;
      break;
    }
    read_color_line(in, line);
  }
  // Without the end marker, where the later sections begin is unknown, so only the colours are
  // taken.
  if (ended) {
    load_video_setup(in);
    read_options(in);
    read_paths(in);
  }
  upref_apply_colors();
  upref_show_set_name(set_name.c_str());
  if (!in.invalid.empty()) {
    const bool one = in.invalid.size() == 1;
    std::string said = format("Skipped in %s, giving no valid value: ", path) + (one ? "line " : "lines ") +
                       line_ranges(in.invalid) + ".";
    for (const std::string& note : in.notes) said += " " + note + ".";
    tell(said);
  }
  return 1;
}

// Loads at most one file from the home directory, the first readable one, with .orvane.color tried
// before .orvane.prefs. Reports go to stderr meanwhile, and the former setting is put back at the
// end.
void upref_initialize() {
  const char* home = std::getenv("HOME");
  if (!home) return;
  const int previous = report_on_stderr;
  report_on_stderr = 1;
  for (const char* name : {"/.orvane.color", "/.orvane.prefs"}) {
    const std::string path = home + std::string(name);
    // Tested first because load_prefs_file would report a file it cannot read, and having neither
    // file is no error here.
    if (access(path.c_str(), R_OK) == 0) {
      load_prefs_file(path.c_str());
      break;
    }
  }
  report_on_stderr = previous;
}

}  // namespace orvane::preferences
