/*
 * Sends the titler's letters to an outside conversion script, one script per format, through a
 * pipe. The dialog, its callbacks and the export share one settings record and one table of
 * formats: a format button changes current_export_format and rebuilds the options area, while the
 * toggles change the settings. An option counts only when it is on and the format's row allows it.
 * The widgets sit in globals that create_export_dialog fills; they are checked for null before
 * use, because one may fail to be made.
 */
#include "titler/editor/geometry_export.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "geometry/flatten.h"
#include "geometry/tmesh.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_stream.h"
#include "titler/editor/titler.h"
#include "titler/tools/surface_editors.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

extern char** environ;

namespace orvane {

namespace {
constexpr export_settings kStartingSettings = {0, 255, 255, 2.0f, nullptr, nullptr};
}  // namespace

export_settings the_export_settings = kStartingSettings;

export_format export_formats[kExportFormatCount] = {
    {0, "obj", "convert_to_wavefront", "Wavefront", nullptr, 255, 255, 0, nullptr},
    {1, "", "convert_to_alias", "Alias", nullptr, 0, 0, 255, nullptr},
    {2, "hrc", "convert_to_softimage", "SoftImage", nullptr, 0, 0, 255, nullptr},
    {3, "cntr", "convert_to_vertigo", "Vertigo", nullptr, 0, 255, 0, nullptr},
    {4, "ascii", "convert_to_ascii", "Ascii", nullptr, 255, 255, 255, nullptr},
};
export_format* current_export_format = &export_formats[0];

demon* export_browser = nullptr;
generic_demon* export_options = nullptr;
toggleswitch* export_mesh_toggle = nullptr;
toggleswitch* export_vector_toggle = nullptr;
toggleswitch* export_spline_toggle = nullptr;

namespace {

int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }

// The slider position that gives a tolerance of 2.0.
constexpr float kStartingSlider = 0.19191919f;

void pop_format(void* row) { titler_pop_export_menu(static_cast<export_format*>(row)); }
void flip_meshes(void* s) { toggle_export_meshes(static_cast<export_settings*>(s)); }
void flip_outlines(void* s) { toggle_export_outlines(static_cast<export_settings*>(s)); }
void flip_splines(void* s) { toggle_export_splines(static_cast<export_settings*>(s)); }

// Toggles that leave the options area leave their picture behind.
int clear_options(display_object* o) {
  gl_fill_box(o->box, 154);
  return 0;
}

// The toggle has no parent yet: titler_pop_export_menu places it when a format allows it. One
// function serves both switching on and switching off, since the flips just negate the stored
// setting.
toggleswitch* option_toggle(const char* label, int16_t on, void (*flip)(void*)) {
  toggleswitch* b = add_toggleswitch_menu(nullptr, 0, 0, sz(100, 80), sz(30, 24), label, 1, 1, flip, flip,
                                          &the_export_settings, &the_export_settings);
  if (b && on) send_message(b, kMsgUpdateValue, nullptr, &on);
  return b;
}

void say(const char* format, const char* script) {
  char text[256];
  std::snprintf(text, sizeof text, format, script);
  message(text);
}

// The script on the search path, the path as its one argument and the
// read end of a pipe as its standard input. False when it cannot be
// started; else *out is the write end (null when no stream could be made:
// the script then reads an empty one).
bool start_script(const char* script, const char* path, pid_t* pid, std::FILE** out) {
  *out = nullptr;
  int ends[2];
  // Both ends are close-on-exec, so the script does not inherit the write end. If it did, it would
  // hold its own input open and never see end of file.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawnattr_init(&attributes);
  // The program ignores SIGPIPE for itself; the script starts as usual.
  sigset_t defaults, none;
  // An ignored signal stays ignored across exec, so SIGPIPE has to be put back to its default
  // explicitly. The empty mask likewise keeps signals blocked here from staying blocked in the
  // script.
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string file = conversion_script(script, program_folder());
  char* argv[] = {const_cast<char*>(file.c_str()), const_cast<char*>(path), nullptr};
  const int failed = posix_spawnp(pid, file.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its read end: with it open, writes made after the script quits would fill
  // the pipe and block instead of failing.
  close(ends[0]);
  if (failed) {
    close(ends[1]);
    return false;
  }
  *out = fdopen(ends[1], "w");
  if (!*out) close(ends[1]);
  return true;
}

// True when the script ended with status 0.
bool script_succeeded(pid_t pid) {
  int status = 0;
  // Reaps the script once it has ended; a signal that interrupts the wait only restarts it. A
  // script killed by a signal counts as failed, since WIFEXITED is then false.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

demon* create_export_dialog(titler* t) {
  // Made once a run: the settings and the format start afresh.
  export_settings& s = the_export_settings;
  s = kStartingSettings;
  s.t = t;
  current_export_format = &export_formats[0];
  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, 10, 100, sz(520, 408), sz(460, 382), "Export", nullptr, nullptr);
  if (!w) return nullptr;
  name_object("export window", w);
  w->user_data = &s;
  w->procedures[kGenPop] = export_menu_pop;
  w->procedures[kGenPush] = export_menu_push;
  // Destroy gets the push procedure too, so such a request pushes the window down just as closing
  // it does.
  w->procedures[kGenDestroy] = export_menu_push;

  if (generic_demon* caption = create_yes_no_demon(nullptr, sz(500, 400), 0, "Export Geometry", 0, 0, 0, 0, nullptr))
    place_widget(caption, w, sz(10, 4), sz(400, 328));

  radio_button* group = create_radio_button(nullptr, 0, 0);
  if (group) place_widget(group, w, sz(10, 4), sz(365, 301));
  for (export_format& row : export_formats) {
    row.settings = &s;
    row.button = create_toggleswitch(nullptr, sz(100, 80), sz(30, 24), row.label, 1, 2, nullptr, nullptr, 0);
    if (!row.button) continue;
    if (group) add_button(row.button, group);
    add_callback_entry(&row.button->on_list, row.button, pop_format, &row);
  }

  export_options = create_generic_demon(nullptr, sz(500, 400), sz(65, 51));
  if (export_options) {
    export_options->draw = export_options->erase = clear_options;
    place_widget(export_options, w, sz(10, 4), sz(295, 247));
  }
  export_mesh_toggle = option_toggle("export meshes", s.meshes, flip_meshes);
  export_vector_toggle = option_toggle("export vectors", s.vectors, flip_outlines);
  export_spline_toggle = option_toggle("export splines", s.splines, flip_splines);

  s.tolerance_slider = create_transparency_demon("Tolerance: ", sz(500, 400), sz(30, 24));
  if (s.tolerance_slider) {
    float start[3] = {kStartingSlider, kStartingSlider, kStartingSlider};
    send_message(s.tolerance_slider, kMsgSetValue, nullptr, start);
  }

  export_browser = create_directory_demon(".", "", nullptr, sz(500, 400), sz(280, 240), 6, titler_export, nullptr,
                                          0, 0, 0, nullptr, 0, 0, 0, 255, 0, 0, 0, "Overwrite export geometry file");
  if (export_browser) place_widget(export_browser, w, sz(10, 4), sz(10, 4));
  return w;
}

int export_menu_pop(object* window, void* parent, void* event, void*) {
  // Each opening starts on an empty name in the kept folder: a name typed
  // over the last export's would be appended to it.
  if (export_browser) set_directory_demon(export_browser, nullptr, "", nullptr);
  popup_iris_window(window, parent, event);
  // A button already on ignores this: the options stay as they were.
  if (current_export_format && current_export_format->button) send_message(current_export_format->button, kMsgToggleOn);
  return 0;
}

int export_menu_push(object* window, void* parent, void* event, void*) {
  return pushdown_iris_window(window, parent, event);
}

void titler_pop_export_menu(export_format* row) {
  if (!row) return;
  current_export_format = row;
  if (export_browser) {
    set_directory_demon(export_browser, nullptr, nullptr, row->extension);
    send_message(export_browser, kMsgDemonDraw);
  }
  if (!export_options) return;
  const int n = (row->meshes != 0) + (row->vectors != 0) + (row->splines != 0);
  while (export_options->first_kid) delete_demon(export_options->first_kid);
  // The toggles share one row evenly: Ascii allows three kinds, so on a large screen each gets 500
  // / 3 = 166 and they sit at x 0, 166 and 332. A format with a single kind offers no choice and
  // gets no toggle.
  const int width = sz(500, 400) / (n ? n : 1);
  if (n >= 2) {
    int x = 0;
    const struct {
      int16_t allowed;
      toggleswitch* toggle;
    } kinds[] = {{row->meshes, export_mesh_toggle}, {row->vectors, export_vector_toggle},
                 {row->splines, export_spline_toggle}};
    for (const auto& k : kinds) {
      if (!k.allowed || !k.toggle) continue;
      k.toggle->box[2] = design_x(width);  // as the toggle was made
      place_widget(k.toggle, export_options, x, sz(35, 27));
      x += width;
    }
  }
  generic_demon* tolerance = row->settings ? row->settings->tolerance_slider : nullptr;
  // A format that allows splines alone, as Alias and SoftImage do, gets no tolerance slider.
  if ((row->meshes || row->vectors) && tolerance) place_widget(tolerance, export_options, 0, 0);
  send_message(export_options, kMsgDemonDraw);
}

void toggle_export_meshes(export_settings* s) {
  // Logical not takes a starting 255 to 0 and then to 1, so test the field for zero or nonzero and
  // do not compare it with 255.
  if (s) s->meshes = !s->meshes;
}
void toggle_export_outlines(export_settings* s) {
  if (s) s->vectors = !s->vectors;
}
void toggle_export_splines(export_settings* s) {
  if (s) s->splines = !s->splines;
}

std::string conversion_script(const char* script, const std::string& program_folder) {
  if (!program_folder.empty()) {
    const std::string beside = program_folder + "/" + script;
    struct stat st {};
    // A directory of that name could also pass the X_OK test, hence the regular-file check.
    // Failing any of the three tests falls back to the bare name.
    if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(beside.c_str(), X_OK) == 0) return beside;
  }
  return script;
}

std::string program_folder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string exe(self, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

void cut_export_suffix(char* path) {
  if (!path) return;
  char* name = std::strrchr(path, '/');
  // Searching from the last slash keeps a dot in a folder name: "a.b/out" is unchanged, while
  // "a.b/out.x.obj" becomes "a.b/out.x", as only the last suffix goes.
  char* dot = std::strrchr(name ? name : path, '.');
  if (dot) *dot = 0;
}

// Reads the widgets at the moment of export, starts the script, streams the letters to it and
// waits for its status. When the script cannot be started, it returns early with the window still
// up; after a started script the window is pushed down, whether the script succeeded or not.
void titler_export(void*) {
  export_settings& s = the_export_settings;
  const export_format* f = current_export_format;
  if (!f) return;
  float value[3] = {0, 0, 0};
  if (s.tolerance_slider) send_message(s.tolerance_slider, kMsgGetValue, nullptr, value);
  // Maps slider 0 to 1 onto tolerance 0.1 to 10.0; the starting 0.19191919 gives 1.9 + 0.1 = 2.0.
  // With no slider the value stays 0 and the tolerance is 0.1.
  s.tolerance = static_cast<float>(value[0] * 9.9 + 0.1);
  // Reduced to 0 or 1. With the starting settings Wavefront gives meshes 0, vectors 1, splines 0:
  // splines are on, but its row does not allow them.
  const int16_t meshes = s.meshes && f->meshes ? 1 : 0;
  const int16_t vectors = s.vectors && f->vectors ? 1 : 0;
  const int16_t splines = s.splines && f->splines ? 1 : 0;

  char path[kBrowserAnswerSize] = "";
  if (export_browser) send_message(export_browser, kMsgGetValue, nullptr, path);
  cut_export_suffix(path);

  pid_t pid = -1;
  std::FILE* out = nullptr;
  if (!start_script(f->script, path, &pid, &out)) {
    say("Cannot find conversion script %s.", f->script);
    return;
  }
  gl_wait_cursor_on();
  titler* t = s.t;
  if (out && t && t->letter_set) {
    // One counter runs through the whole stream: each letter gets the same address, so it must not
    // be reset inside the loop.
    int vertex_base = 0;
    for (object* o = get_first_object(t->letter_set); o; o = get_next_object(t->letter_set))
      letter_print(out, reinterpret_cast<letter*>(o), vectors, meshes, splines, s.tolerance, &vertex_base);
  }
  // Once the letters are out, each outline font in the set is flattened at 10.0 and meshed again,
  // whatever tolerance this export used.
  if (t && t->font_set) {
    for (object* o = get_first_object(t->font_set); o; o = get_next_object(t->font_set)) {
      qel_font* outline = reinterpret_cast<font*>(o)->outline_font;
      if (!outline) continue;
      vectorize_font(outline, 10.0);
      retmesh_font(outline);
    }
  }
  // A write the script refused shows in its status: it stopped reading.
  if (out) std::fclose(out);
  // The stream has to be closed before this wait. A script that reads to end of file would
  // otherwise never finish, and the wait would never return.
  if (!script_succeeded(pid)) say("Error in conversion script %s", f->script);
  gl_wait_cursor_off();
  if (export_browser && export_browser->parent) send_message(export_browser->parent, kMsgPush);
}

}  // namespace orvane
