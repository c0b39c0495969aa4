#pragma once
// The road from process start to the first event: the command line of
// main, the application's own arguments, building and filling the editor,
// the font check, the start-up title and the overlay-restore hook.
//
// Use (main does this):
//  1. parse_main_arguments(argc, argv); act on its `what`; set debug_quib,
//     app_argc and app_argv from app_words.
//  2. install_titler (program/install.cc, with the other subsystems),
//     system_init, then init_application(app_argc, app_argv): 0, or the
//     exit status when the program cannot start (no font).
//  3. run_event_loop(options).
#include <string>
#include <vector>

namespace orvane {

struct titler;

struct main_options {
  int debug = 0;  // -d
  int play = 0, record = 0, step = 0;
  std::string play_name, record_name;
  // The application's arguments: the plain words before "--", then every
  // word after it (they point into the argument vector).
  std::vector<char*> app_words;
  // run; or print the usage (--help, -h) or the version (--version) and
  // end with 0; or refuse the option `unknown`: usage on standard error and
  // status 2.
  enum class action { run, help, version, refuse } what = action::run;
  std::string unknown;
};

// Only the second character of a '-' argument is read: -d, -p file,
// -r file, -s (when another argument follows; not consumed), -h, -- (the
// rest are the application's); --help and --version are read whole. A
// plain word is the application's, as after "--".
main_options parse_main_arguments(int argc, char** argv);

// The usage line and the settings the program reads, one a line.
std::string usage_text();
// "ORVANE version <n>".
std::string version_text();

struct application_options {
  int debug_level = 0;
  std::string title_file;  // empty: none
};
// The last plain argument is the title file; "-debug" takes the next
// argument as the level, or 1 when it is the last.
application_options parse_application_arguments(int argc, char** argv);

// The -d record file: "<HOME>/bug.play"; empty when HOME is not set.
std::string debug_record_name();

// Runs dispatch_loop as the options say; -d alone records into
// debug_record_name(), or records nothing (and says so) without HOME.
int run_event_loop(const main_options& options);

// The titler's tools and editor in the letters' services table.
void install_titler();

// 0 when the editor is up; else the process's exit status (1: no font).
int init_application(int argc, char** argv);
void init_titler(titler* t);

// The steps of init_titler.
void init_titler_classes();
void init_titler_sets(titler* t);
void init_titler_style(titler* t);
void init_titler_fonts(titler* t);
void init_titler_viewer(titler* t);
void init_titler_mode(titler* t);
void init_titler_select_ics(titler* t);
void init_titler_marker(titler* t);
void init_titler_baseline(titler* t);
void init_titler_geometric_state(titler* t);
void init_titler_noun_verb_state(titler* t);
void init_titler_surface_attribute(titler* t);
void init_titler_grid(titler* t);
void init_titler_keyframable_background(titler* t);

void init_titler_tool_colors();
void set_titler_tool_colors();
void titler_restore_overlay(void* t);
void reinit_titler_fonts(titler* t);
int titler_input_tle(titler* t);
// The title file named at start-up (empty: none).
const std::string& start_up_title_file();
// Whether the title file named at start-up was refused when it was loaded.
bool start_up_title_refused();

}  // namespace orvane
