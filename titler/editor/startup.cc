/*
 * Turns the command line into options, builds the titler and its window, and picks how the event
 * loop runs. parse_main_arguments keeps the program's own options and passes the other words on;
 * init_application reads such words, creates the control window, fills in the titler, draws once
 * and insists on a font. A title named there is not loaded at once: its name waits in
 * start_up_file until the start-up call runs titler_input_tle and records a refusal. The functions
 * handed out by install_titler look up the_titler at each call.
 */
#include "titler/editor/startup.h"

#include <climits>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/ic.h"
#include "output_format/output_resolution.h"
#include "image/disk_machine.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/services.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/control_window.h"
#include "titler/editor/edit_mouse.h"
#include "titler/editor/external_input.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_menus.h"
#include "titler/editor/titler_services.h"
#include "titler/editor/view_window.h"
#include "titler/tools/background.h"
#include "titler/tools/baseline.h"
#include "titler/tools/light_keys.h"
#include "titler/tools/margins.h"
#include "titler/tools/marker.h"
#include "titler/tools/title_safe.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {
namespace {

std::string start_up_file;

constexpr float kPi = 3.14159265358979f;

// One of the faces the font builder makes.
constexpr const char* kBuiltDefaultFont = "NimbusRoman-Regular";

// Callbacks carry a bare pointer, and these wrappers give it back its type. They must be
// registered with a titler as argument, as add_callback_ic does.
void select_letter(void* t) { titler_select_letter(static_cast<titler*>(t)); }
void select_marker(void* t) { titler_select_marker(static_cast<titler*>(t)); }
void select_baseline(void* t) { titler_select_baseline(static_cast<titler*>(t)); }
void select_margin(void* t) { titler_select_margin(static_cast<titler*>(t)); }
void set_resolution(void* t) { titler_set_resolution(static_cast<titler*>(t)); }

bool start_up_refused = false;

// Any answer but 1 from the load counts as a refusal.
void input_tle(void* t) { start_up_refused = titler_input_tle(static_cast<titler*>(t)) != 1; }

void add_callback_ic(ic** list, callback_function fn, titler* t) {
  callback* cb = create_callback(nullptr, fn, t);
  if (cb) add_ic(list, nullptr, cb, kMsgInvoke, t);
}

template <typename Make>
object_class* ensure_class(object_class** cls, set** default_set, Make make) {
  // A class that already exists is kept, so a second call does not replace the class that earlier
  // sets were made with.
  if (!*cls) {
    register_class_globals(cls, default_set);
    *cls = make();
  }
  return *cls;
}

// Despite the name, v sets the level: default_surface passes 1 for white text and 0 for the black
// background.
void white(surface_color& c, float v) {
  for (int i = 0; i < 3; ++i) c.constant[i] = v;
  for (float& corner : c.corners) corner = v;
  init_image_state(&c.image_source);
  c.map_extent = kMapEachLetter;
}

// The style of new text (white) or of the background block (black).
surface default_surface(float colour) {
  surface s{};
  s.fill.color.mode = kSurfaceConstant;
  white(s.fill.color, colour);
  // The outline and the drop shadow start switched off but still get colours and sizes, so there
  // are values ready when a mode turns them on.
  s.outline.color.mode = kSurfaceOff;
  white(s.outline.color, colour);
  s.outline.thickness = -1;
  s.outline.bevel_angle1 = kPi / 4;
  s.outline.bevel_angle2 = kPi / 4;
  s.dropshadow.color.mode = kSurfaceOff;
  white(s.dropshadow.color, colour);
  s.dropshadow.offset[0] = -9;
  s.dropshadow.offset[1] = -9;
  s.dropshadow.offset[2] = 25;
  return s;
}

void paint_background_on_clear(titler* t) {
  if (t->edit_camera && t->edit_camera->view.device)
    t->edit_camera->view.device->clear_viewport = titler_clear_background;
}

// An agent in the edit view for a tool object, picking which fires the
// first entry of the tool's list.
agent* tool_agent(titler* t, generic_object3d** tool, ic* list, method pick) {
  if (!*tool) return nullptr;
  agent* a = create_agent(nullptr, &(*tool)->base.header, reinterpret_cast<object**>(tool), t->edit_view_demon, 0,
                          255, nullptr);
  if (!a) return nullptr;
  // The first entry's fields are copied now, so the tool's select list must be filled before its
  // agent is made. Entries added to that list later do not reach the agent.
  if (list) add_ic(&a->changes, list->sender, list->receiver, list->code, list->argument);
  if (pick) a->pick_hook = pick;
  send_message(t->edit_view_demon, kMsgViewAddAgent, nullptr, a);
  return a;
}

}  // namespace

// Apart from words that begin with two dashes, only the letter after the dash is looked at, so
// -debug here counts as -d. Help, version and an unknown option return at once and leave the later
// words unread. For "-d show -- -debug 2", debug is 1 and the application's words are show, -debug
// and 2.
main_options parse_main_arguments(int argc, char** argv) {
  main_options o;
  for (int i = 1; i < argc; ++i) {
    char* a = argv[i];
    if (!a) continue;
    if (a[0] != '-') {
      o.app_words.push_back(a);
      continue;
    }
    const bool more = i + 1 < argc;
    switch (a[1]) {
      case 'd':
        o.debug = 1;
        break;
      case 'p':
        // The next word is taken as the file name even if it begins with a dash; as the last word,
        // -p has no effect.
        if (more) o.play = 1, o.play_name = argv[++i];
        break;
      case 'r':
        if (more) o.record = 1, o.record_name = argv[++i];
        break;
      case 's':
        if (more) o.step = 1;
        break;
      case 'h':
        o.what = main_options::action::help;
        return o;
      case '-':
        if (!std::strcmp(a, "--help")) {
          o.what = main_options::action::help;
          return o;
        }
        if (!std::strcmp(a, "--version")) {
          o.what = main_options::action::version;
          return o;
        }
        // Only a bare "--" gets past this test; other words with two dashes are refused.
        if (a[2]) {
          o.what = main_options::action::refuse;
          o.unknown = a;
          return o;
        }
        // The words after "--" go on unread, so the application can have options of its own that
        // begin with a dash.
        for (int j = i + 1; j < argc; ++j) o.app_words.push_back(argv[j]);
        return o;
      default:
        o.what = main_options::action::refuse;
        o.unknown = a;
        return o;
    }
  }
  return o;
}

std::string usage_text() {
  return "usage: orvane [-d] [-p events] [-r events] [-s] [title[.tle]] [-- [-debug [level]] [title[.tle]]]\n"
         "  -p events   play an event file      -r events   record one\n"
         "  -d          debug; alone it records into $HOME/bug.play\n"
         "  -s          step through the played events: each waits for the Space key\n"
         "  -h, --help  this text\n"
         "  --version   the version\n"
         "Settings (environment):\n"
         "  ORVANE_FONT_DIR        outline fonts (default: the fonts beside the program)\n"
         "  ORVANE_DEFAULT_FONT    the font of new text (default: Berling, else NimbusRoman-Regular)\n"
         "  ICON_DIR               UI icons (default: the icons beside the program)\n"
         "  ORVANE_TEMP_DIR        working files (default: a private folder of the run in TMPDIR)\n"
         "  ORVANE_RENDER_THREADS  the render's workers (default: one a core; 1: all on the program's thread)\n"
         "  ORVANE_HOME            where bin/player is found\n"
         "  ORVANE_EXTERNAL_INPUT  the external character input program\n"
         "  ORVANE_DISPLAY         headless for no window\n"
         "  ORVANE_SNAPSHOT        a PNG that receives the screen once the played events ran out\n"
         "  ORVANE_STAGE_SNAPSHOTS a stem: the screen at each \"## stage \" line played, as <stem><n>.png\n"
         "  HOME                   preferences and the -d recording\n";
}

std::string version_text() { return std::string("ORVANE version ") + kTitlerVersion; }

// Reading starts at 0, so argv must hold no program name in front. The last plain word becomes the
// title file. -debug takes the word after it as its level, or 1 when nothing follows, and other
// words with a dash are ignored.
application_options parse_application_arguments(int argc, char** argv) {
  application_options o;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (!a) continue;
    if (a[0] != '-') {
      o.title_file = a;
    } else if (!std::strcmp(a + 1, "debug")) {
      if (i + 1 < argc) o.debug_level = std::atoi(argv[++i]);
      else o.debug_level = 1;
    }
  }
  return o;
}

std::string debug_record_name() {
  const char* home = std::getenv("HOME");
  if (!home) return {};
  return std::string(home) + "/bug.play";
}

int run_event_loop(const main_options& o) {
  // A play or record request outranks -d: with both -d and -p the events are played and nothing is
  // recorded. Only -d alone goes on to record under the name below.
  if (!o.debug || o.play || o.record)
    return dispatch_loop(o.play, o.record, o.step, o.play ? o.play_name.c_str() : nullptr,
                         o.record ? o.record_name.c_str() : nullptr);
  const std::string name = debug_record_name();
  if (name.empty()) {
    std::fprintf(stderr, "orvane: HOME is not set; -d records nothing\n");
    return dispatch_loop(0, 0, 0, nullptr, nullptr);
  }
  return dispatch_loop(0, 1, 0, nullptr, name.c_str());
}

namespace {

// The snaps and the edit window, as the text layer's drags ask for them.
int snap_on() { return titler_grid_snap_on(the_titler); }
// A null titler reads as snap switched off, so these can be installed and called before there is a
// titler: the point stays as it is and the answer is 1.
int snap_world(vector* p) { return titler_grid_snap_world(the_titler, p); }
void unconstrain_mouse() { titler_conditional_unconstrain_mouse(the_titler); }
void rotate_snap(float* m) { titler_rotate_snap(the_titler, m); }
void rotate_snap_vector(vector* v) { titler_rotate_snap_vector(the_titler, v); }
int rotate_snap_on() { return titler_rotate_snap_on(the_titler); }
void unconstrain_rotate() { titler_conditional_unconstrain_rotate(the_titler); }
demon* edit_window() { return the_titler ? the_titler->event_demon : nullptr; }
int snap_clip_world(vector* p) { return titler_grid_snap_clip_world(the_titler, p); }

}  // namespace

void install_titler() {
  install_titler_services({
      .titler_get_lights = titler_current_lights,
      .titler_lights_changing = titler_light_keys_changing,
      .titler_margin_hooks = titler_fill_margin_hooks,
      .titler_grid_snap_on = snap_on,
      .titler_grid_snap_world = snap_world,
      .titler_conditional_unconstrain_mouse = unconstrain_mouse,
      .titler_rotate_snap = rotate_snap,
      .titler_rotate_snap_vector = rotate_snap_vector,
      .titler_rotate_snap_on = rotate_snap_on,
      .titler_conditional_unconstrain_rotate = unconstrain_rotate,
      .titler_edit_window = edit_window,
      .titler_set_edit_window_draw = titler_choose_edit_window_draw,
      .titler_grid_snap_clip_world = snap_clip_world,
  });
}

int init_application(int argc, char** argv) {
  // With SIGPIPE ignored, writing to a pipe whose reader has quit fails with an error instead of
  // ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  setHelp(0);
  set_td_uses_edit_strings(255);
  set_dd_uses_edit_strings(255);
  set_dd_uses_path_list_demons(255);
  gl_wait_cursor_on();

  const application_options args = parse_application_arguments(argc, argv);
  Debug_level = args.debug_level;
  // Both are cleared so that a second start does not inherit the title or the refusal of the
  // first.
  start_up_file.clear();
  start_up_refused = false;

  // A small screen gets the narrower output, in step with the shorter right margin that
  // init_titler_style gives it.
  if (gl_small_screen()) init_upref_output_res(640, 486);
  else init_upref_output_res(720, 486);

  demon* control = titler_create_menu(nullptr, nullptr);
  if (!control) {
    std::fprintf(stderr, "orvane: the control window could not be built\n");
    return 1;
  }
  // The titler record arrives as the window's user data, so without the window there is nothing to
  // set up.
  auto* t = static_cast<titler*>(control->user_data);
  init_titler_tool_colors();
  initialize_external_char_input(t);
  background_win = control;
  gl_enable_zbuffering();
  gl_enable_transparency();
  init_titler(t);
  gl_set_overlay_restore(titler_restore_overlay, t);

  if (!t->current_attribute) {
    const surface s = t->current_surface;
    t->current_attribute = create_text_attribute(t->attribute_set, nullptr, static_cast<double>(t->point_size),
                                                 t->current_font, &s);
  }
  // Without a font no block is made here; reinit_titler_fonts makes it once the user has pointed
  // to one.
  if (t->current_font) {
    t->current_block = titler_new_text_block(t);
    if (t->current_block) send_message(&t->current_block->base.base.header, kMsgSetSelected, nullptr,
                                       reinterpret_cast<void*>(intptr_t{1}));
  }
  upref_initialize();

  // The demon tree is initialised before it is drawn, and drawn before the box-in message. This
  // first draw happens ahead of the event loop because the steps below need what it creates.
  event e{};
  e.code = kMsgInit;
  e.propagate = 255;
  send_message(inq_demon_god(), kMsgInit, nullptr, &e);
  e.code = kMsgDemonDraw;
  e.propagate = 255;
  send_message(inq_demon_god(), kMsgDemonDraw, nullptr, &e);
  e.code = kMsgBoxIn;
  e.propagate = 0;
  send_message(inq_demon_god(), kMsgBoxIn, nullptr, &e);
  // The view demon makes the camera's drawing device as it first draws.
  paint_background_on_clear(t);

  // The edit window starts without its children, which are kept in saved_event_kids. The kid under
  // the cursor is cleared with them, or it would still point at a child that is no longer
  // attached.
  if (t->event_demon) {
    t->saved_event_kids = t->event_demon->first_kid;
    t->event_demon->first_kid = nullptr;
    t->event_demon->kid_under_cursor = nullptr;
    note_kid_change(t->event_demon);
  }
  send_message(t->text_toggle, kMsgToggleOn);

  if (!t->current_font) {
    gl_wait_cursor_off();
    // Each continue comes back to this question, so a cancelled file dialog or an unusable folder
    // asks again. Only a font that loads or a "no" ends the loop.
    while (!t->current_font && ask_yes_no("Could not find default font, do you want to specify path?")) {
      std::vector<char> path(PATH_MAX + 1), file(PATH_MAX + 1);
      if (ask_path_file_name("Please specify font path", path.data(), static_cast<int>(path.size()), file.data(),
                             static_cast<int>(file.size()), ".", "kfnt", 300, 300, 5) != 1)
        continue;
      if (!set_font_dir(path.data())) continue;
      if (t->font_tool) set_directory_demon(t->font_tool, Font_dir, file[0] ? file.data() : nullptr, "kfnt");
      reinit_titler_fonts(t);
      if (t->current_font) {
        gl_wait_cursor_on();
        send_message(t->event_demon, kMsgDemonDraw);
      } else if (t->current_block) {
        // reinit_titler_fonts makes a new block even when no font was found, so that block is
        // removed again before the next question.
        send_message(&t->current_block->base.base.header, kMsgDestroy);
        t->current_block = nullptr;
      }
    }
  }
  if (!t->current_font) {
    std::fprintf(stderr, "orvane: no font could be loaded (ORVANE_FONT_DIR, ORVANE_DEFAULT_FONT)\n");
    return 1;
  }
  if (!args.title_file.empty()) {
    start_up_file = args.title_file;
    set_start_up_call(input_tle, t);
  }
  gl_wait_cursor_off();
  if (t->event_demon) {
    // The box holds x, y, width and height, so this is the window's middle: a box of 100, 50, 640,
    // 486 gives 420, 293.
    const int16_t* b = t->event_demon->box;
    gl_set_valuator(b[0] + b[2] / 2, b[1] + b[3] / 2);
  }
  if (titler_save_clear_dbase(t) < 0) return 1;
  removeDeadImageCaches();
  // Set as the last step, so a start that fails on the way leaves the_titler as it was.
  the_titler = t;
  return 0;
}

// The order matters. Sets are made with the classes, fonts go into the sets, and the insertion
// point uses the sizes and margins of the style. The select lists must be filled before the marker
// and baseline agents copy from them. The control window must already exist, since several steps
// use its toggles, camera and edit view.
void init_titler(titler* t) {
  init_titler_classes();
  init_titler_sets(t);
  init_titler_style(t);
  init_titler_fonts(t);
  init_titler_viewer(t);
  init_titler_mode(t);
  init_titler_select_ics(t);
  init_titler_marker(t);
  init_titler_baseline(t);
  init_titler_geometric_state(t);
  init_titler_noun_verb_state(t);
  init_titler_surface_attribute(t);
  init_titler_grid(t);
  init_titler_keyframable_background(t);
}

void init_titler_classes() {
  ensure_class(&Font_Class, &Font_Set, create_font_class);
  ensure_class(&Letter_Class, &Letter_Set, create_letter_class);
  ensure_class(&Text_Line_Class, &Text_Line_Set, create_text_line_class);
  ensure_class(&Text_Block_Class, &Text_Block_Set, create_text_block_class);
  ensure_class(&Text_Attribute_Class, &Text_Attribute_Set, create_text_attribute_class);
}

void init_titler_sets(titler* t) {
  t->font_set = create_set(sizeof(font), 10, 10, Font_Class);
  t->letter_set = create_set(sizeof(letter), 100, 100, Letter_Class);
  t->line_set = create_set(sizeof(text_line), 100, 10, Text_Line_Class);
  t->block_set = create_set(sizeof(text_block), 10, 10, Text_Block_Class);
  t->attribute_set = create_set(sizeof(text_attribute), 10, 10, Text_Attribute_Class);
  // init_application makes the first attribute only while current_attribute is null, so these
  // pointers must not keep old values.
  t->prev_letter = t->next_letter = nullptr;
  t->current_line = nullptr;
  t->current_block = nullptr;
  t->current_attribute = nullptr;
  t->saved_event_kids = nullptr;
  t->moves_positions = nullptr;
}

void init_titler_style(titler* t) {
  t->point_size = 50;
  t->leading = 10;
  t->tab_size = 150;
  t->block_gap = 50;
  t->left_margin = 50;
  t->right_margin = gl_small_screen() ? 550 : 670;
  int16_t wrap = 255;
  if (t->word_wrap_toggle) {
    send_message(t->word_wrap_toggle, kMsgToggleOn);
    // The state is read back from the switch after turning it on, so the titler agrees with what
    // the widget shows. Without a switch, word wrap is simply on.
    wrap = static_cast<toggleswitch*>(t->word_wrap_toggle)->state;
  }
  t->word_wrap = wrap;
  t->assign_on_change = 255;
  t->show_margins = 255;
}

// The name comes from the font tool if it has one, else from ORVANE_DEFAULT_FONT, else it is
// Berling. An empty setting counts as unset. If the setting names a font that does not load,
// Berling is tried and then the built face, and a message tells which one was used.
void init_titler_fonts(titler* t) {
  std::string name;
  if (directory_demon_record* r = directory_demon_of(t->font_tool)) name = r->file_name;
  std::string wanted;
  if (name.empty()) {
    const char* env = std::getenv("ORVANE_DEFAULT_FONT");
    if (env && *env) wanted = env;
    name = wanted.empty() ? "Berling" : wanted;
  }
  t->current_font = create_font_object(t->font_set, name.c_str(), nullptr);
  // A setting that names no font here falls back as an unset one does.
  for (const char* fallback : {"Berling", kBuiltDefaultFont}) {
    // Skips the fallbacks once a font is loaded, and does not try the same name twice.
    if (t->current_font || name == fallback) continue;
    name = fallback;
    t->current_font = create_font_object(t->font_set, name.c_str(), nullptr);
  }
  if (!wanted.empty() && t->current_font && name != wanted)
    std::fprintf(stderr, "orvane: no font '%s' (ORVANE_DEFAULT_FONT); starting on %s\n", wanted.c_str(),
                 name.c_str());
  // The font tool is told the name that finally loaded, which may differ from the one asked for.
  if (t->current_font && t->font_tool) send_message(t->font_tool, kMsgUpdateValue, nullptr, name.data());
}

// From here on, a change reported through the output resolution's list runs titler_set_resolution
// for this titler.
void init_titler_viewer(titler* t) { add_callback_ic(get_output_res_ic_handle(), set_resolution, t); }

void init_titler_mode(titler* t) { t->sketch_mode = 0; }

void init_titler_select_ics(titler* t) {
  add_callback_ic(&t->letter_select_ics, select_letter, t);
  add_callback_ic(&t->marker_select_ics, select_marker, t);
  add_callback_ic(&t->baseline_select_ics, select_baseline, t);
  add_callback_ic(&t->margin_select_ics, select_margin, t);
}

void init_titler_marker(titler* t) {
  t->marker = create_titler_marker(t);
  t->marker_agent = tool_agent(t, &t->marker, t->marker_select_ics, nullptr);
}

void init_titler_baseline(titler* t) {
  t->baseline = create_titler_baseline(t);
  t->baseline_agent = tool_agent(t, &t->baseline, t->baseline_select_ics, titler_baseline_pick);
}

void init_titler_geometric_state(titler* t) {
  float window[6] = {};
  vector position{};
  if (t->edit_camera) {
    send_message(&t->edit_camera->base.header, kMsgCameraGetWindow, nullptr, window);
    send_message(&t->edit_camera->base.header, kMsgGetPosition, nullptr, &position);
  }
  // The first line starts below the top edge of the view by one point size and two leadings. With
  // the camera at y 0, a window 486 high, size 50 and leading 10, that is 243 - 50 - 20 = 173.
  t->insertion_point.y = position.y + window[kWindowHeight] / 2 - t->point_size - 2 * t->leading;
  t->insertion_point.x = titler_left_margin(t);
  t->insertion_point.z = 0;
  t->saved_camera = nullptr;
}

void init_titler_noun_verb_state(titler* t) {
  t->select_level = 0;
  // The state is written directly, here and for the kern toggle, so no toggle message goes out
  // during setup.
  if (t->select_block_toggle) static_cast<toggleswitch*>(t->select_block_toggle)->state = 0;
  t->verb = 0;
  if (t->kern_toggle) static_cast<toggleswitch*>(t->kern_toggle)->state = 0;
  t->mark_first = t->mark_last = nullptr;
  t->marker_object = nullptr;
}

void init_titler_surface_attribute(titler* t) {
  t->current_surface = default_surface(1);
  t->edit_part = 0;
  // Sent after the surface is filled in, because the menu is handed its address.
  send_message(t->editors_menu, kMsgSetValue, nullptr, &t->current_surface);
}

void init_titler_grid(titler* t) {
  // Snapping and marks start off, but the size and the step still get positive values, since the
  // snap code treats anything else as off even when the switch is on.
  t->grid_snap = t->grid_draw = t->rotation_snap = 0;
  t->grid_size = 25;
  t->rotation_step = 45;
}

// Builds the background as a text block with one line and one letter, so it has the same kinds of
// objects as a title's text. It has sets of its own, which keeps it out of walks over the titler's
// letters and blocks, such as the sketch mode's.
void init_titler_keyframable_background(titler* t) {
  t->background_block_set = create_set(sizeof(text_block), 1, 1, Text_Block_Class);
  t->background_line_set = create_set(sizeof(text_line), 1, 1, Text_Line_Class);
  t->background_letter_set = create_set(sizeof(letter), 1, 1, Letter_Class);
  t->background_font_set = create_set(sizeof(font), 1, 1, Font_Class);
  t->background_attribute_set = create_set(sizeof(text_attribute), 10, 10, Text_Attribute_Class);

  character& c = t->background_character;
  c = character{};
  if (font_point* points = add_square_char(&c)) {
    for (int i = 0; i < c.point_count; ++i) {
      // Coordinates that are not 0 become 1, which turns the square into a unit square with one
      // corner at the origin.
      if (points[i].x) points[i].x = 1;
      if (points[i].y) points[i].y = 1;
    }
  }
  c.advance = vector{1, 0, 0};
  // The font points at the character, and both live inside the titler record, so the record must
  // stay in place while the font is in use.
  qel_font& f = t->background_font_data;
  f = qel_font{};
  std::snprintf(f.name, sizeof f.name, "%s", "background font");
  // The font covers code 0 alone, the code the background's letter is created with below.
  f.first_code = 0;
  f.last_code = 0;
  f.char_count = 1;
  f.chars = &c;
  f.extent = extent{};
  f.extent.max_x = 1;
  f.extent.max_y = 1;
  t->background_font = create_font_object(t->background_font_set, nullptr, &f);

  const surface black = default_surface(0);
  // Size 1 goes with the unit square, and the black surface gives the background its first colour.
  t->background_attribute =
      create_text_attribute(t->background_attribute_set, nullptr, 1.0, t->background_font, &black);
  t->background_block = create_text_block(t->background_block_set, nullptr, t->background_font, nullptr, nullptr,
                                          0.0, 1.0, 0, t->background_attribute);
  // The line needs the block and the letter needs the line, so a step that fails ends the build
  // there.
  if (!t->background_block) return;
  t->background_block->base.base.selected = 1;
  t->background_line = create_text_line(t->background_line_set, nullptr, nullptr, nullptr, t->background_attribute);
  if (!t->background_line) return;
  send_message(&t->background_block->base.base.header, kMsgInsert, nullptr, t->background_line);
  letter* l = create_letter(t->background_letter_set, 0, nullptr, nullptr, t->background_attribute);
  if (l) send_message(&t->background_line->base.base.header, kMsgInsert, nullptr, l);
}

void init_titler_tool_colors() {
  // The two mapping calls below are meant for the overlay, so the draw mode is switched for them
  // and then put back for the normal colour map. Overlay 3 pairs with map entry 135 in red, and
  // overlay 2 with entry 132 in white.
  gl_set_draw_mode(0, 1);
  gl_overlay_map_color(3, 255, 0, 0);
  gl_overlay_map_color(2, 255, 255, 255);
  gl_set_draw_mode(0, 0);
  uint32_t packed = 0;
  gl_set_color_map_entry(nullptr, 135, *gl_pack_color(&packed, 255, 0, 0));
  gl_set_color_map_entry(nullptr, 132, *gl_pack_color(&packed, 255, 255, 255));
}

// Gives the same two pairs the interface's colours instead of red and white: entry 156 goes to
// overlay 2 and entry 132, and entry 157 to overlay 3 and entry 135. The overlay needs separate
// red, green and blue, while the map takes the packed values unchanged.
void set_titler_tool_colors() {
  uint32_t draw = 0, highlight = 0;
  gl_get_color_map_entry(nullptr, 156, &draw);
  gl_get_color_map_entry(nullptr, 157, &highlight);
  int16_t r = 0, g = 0, b = 0;
  gl_set_draw_mode(0, 1);
  gl_unpack_color(draw, &r, &g, &b);
  gl_overlay_map_color(2, r, g, b);
  gl_unpack_color(highlight, &r, &g, &b);
  gl_overlay_map_color(3, r, g, b);
  gl_set_draw_mode(0, 0);
  gl_set_color_map_entry(nullptr, 132, draw);
  gl_set_color_map_entry(nullptr, 135, highlight);
}

// Redraws what lies over the edit view. In keyboard mode that is the marker and the baseline;
// otherwise, unless a preview is running, it is the window's children and the extents of the
// flagged blocks. The title-safe marks follow in either case. Without a camera or its device there
// is nothing to draw with, so it returns.
void titler_restore_overlay(void* p) {
  auto* t = static_cast<titler*>(p);
  if (!t || !t->edit_camera) return;
  camera* cam = t->edit_camera;
  virtual_device* d = cam->view.device;
  if (!d) return;
  const float centre[3] = {cam->base.position.x, cam->base.position.y, cam->base.position.z};
  const float size[2] = {cam->window[kWindowWidth], cam->window[kWindowHeight]};
  if (t->keyboard_mode) {
    d->set_viewport(&cam->view);
    d->set_projection(centre, size, cam->type);
    if (t->marker) send_message(&t->marker->base.header, kMsgDraw, cam, cam);
    if (t->baseline) send_message(&t->baseline->base.header, kMsgDraw, cam, cam);
  } else if (!inq_previewing()) {
    if (t->event_demon && t->event_demon->first_kid) {
      event e{};
      e.code = kMsgDemonDraw;
      e.propagate = 255;
      send_message(t->event_demon->first_kid, kMsgDemonDraw, nullptr, &e);
    }
    // Set up only after the children have drawn, because their drawing may leave another viewport
    // behind, and the extents need the camera's own.
    d->set_viewport(&cam->view);
    d->set_projection(centre, size, cam->type);
    if (t->block_set)
      for (object* o = get_first_object(t->block_set); o; o = get_next_object(t->block_set))
        if (o->flags & 0x20) text_block_draw_extent(o, nullptr, cam, nullptr);
  }
  d->unset_viewport();
  titler_draw_title_safe(t->edit_view_demon);
}

// The attribute gets the new font before the replacement block is made, and the old block is
// destroyed first. current_font may still be null afterwards, so the caller has to check it.
void reinit_titler_fonts(titler* t) {
  init_titler_fonts(t);
  if (t->current_attribute) t->current_attribute->font = t->current_font;
  if (t->current_block) send_message(&t->current_block->base.base.header, kMsgDestroy);
  t->current_block = titler_new_text_block(t);
  if (t->current_block)
    send_message(&t->current_block->base.base.header, kMsgSetSelected, nullptr, reinterpret_cast<void*>(intptr_t{1}));
}

int titler_input_tle(titler* t) {
  std::string name = start_up_file;
  const size_t dot = name.rfind('.');
  // Only a final ".tle" is removed: "show.v2.tle" becomes "show.v2", while "show.v2" stays whole.
  if (dot != std::string::npos && name.compare(dot, std::string::npos, ".tle") == 0) name.erase(dot);
  const int loaded = titler_load_dbase(t, name.c_str());
  // The label names the title as a load from the menu does.
  if (loaded == 1 && t->title_name_demon) {
    // The folder part is left out of the label, so "titles/show" reads "Title Name: show". With no
    // slash, rfind gives npos, which wraps to 0 when 1 is added, and the whole name is used.
    std::string label = "Title Name: " + name.substr(name.rfind('/') + 1);
    send_message(t->title_name_demon, kMsgSetValue, nullptr, label.data());
  }
  return loaded;
}

const std::string& start_up_title_file() { return start_up_file; }

bool start_up_title_refused() { return start_up_refused; }

}  // namespace orvane
