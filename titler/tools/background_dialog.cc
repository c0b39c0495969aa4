/*
 * Runs the render background from a dialog: a colour panel edits a surface, and pressing apply
 * turns that surface into an image and hands both to the titler. bg_callback is the centre. It
 * pulls the panel's value into the shared background state, stops if nothing differs from
 * last_applied, builds the image for the mode and then publishes the surface before the image.
 * Popping the window pushes the state back into the panel, so create_bg_dialog has to run first to
 * record the panel. The keyframe actions at the end work on the current cell and bracket recording
 * with a flag.
 */
#include "titler/tools/background_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/demon.h"
#include "core/generic_demon.h"
#include "core/widget_services.h"
#include "core/window_demon.h"
#include "output_format/output_resolution.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/colour_panel.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// The colour panel's set and get messages.
constexpr int kMsgPanelSet = 8, kMsgPanelGet = 9;

// The surface as last applied or as the dialog was created with; bg_callback compares against it
// to skip an apply that changes nothing. It is one value for the whole program, not one per state.
surface_color last_applied{};
demon* dialog_panel = nullptr;  // the window's colour panel

ImageBounds view_bounds() {
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  return ImageBounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
}

ImageObject* black(const ImageBounds& bounds) {
  const uint8_t zero[4] = {0, 0, 0, 0};
  return createConstantImageObject("cons", &bounds, kSubtypeRGBA, zero);
}

// A title's components outside 0..1 are cut to it: beyond an int the cast
// was undefined, and a wrapped byte is another colour.
uint8_t byte_of(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  // The cast drops the fraction, so 0.5 becomes 127.5 and then 127, while 1.0 and anything above
  // it give 255.
  return static_cast<uint8_t>(static_cast<int>(std::min(v, 1.0f) * 255.0f));
}

void answer(int apply, void* state) { bg_callback(apply, static_cast<background_state*>(state)); }

void place_and_add(demon* window, int x, int y, int, int, void* panel) {
  auto* d = static_cast<demon*>(panel);
  if (!d) return;
  set_demon(d, window, x, y);
  add_demon(d, window);
}

// A fresh surface for a mode that holds no image source; the panel shows it.
void reset_source(background_state* s) {
  init_image_state(&s->color.image_source);
  configure_bg_dialog(s);
}

// Prefers the titler the dialog was made for and falls back to the global one while no dialog has
// set it.
titler* current_titler() {
  background_state* s = get_background_state();
  return s && s->t ? s->t : the_titler;
}

style_keyframe* background_keys() {
  titler* t = current_titler();
  return t && t->background_block ? t->background_block->style_keys : nullptr;
}

}  // namespace

// Compares only the fields the mode uses, so a constant colour left over in a gradient surface
// does not count as a difference. The image pointer is not compared either: two image surfaces are
// the same when they name the same source.
bool same_background_surface(const surface_color& a, const surface_color& b) {
  if (a.mode != b.mode) return false;
  switch (a.mode) {
    case kSurfaceConstant: return std::memcmp(a.constant, b.constant, sizeof a.constant) == 0;
    case kSurfaceGradient: return std::memcmp(a.corners, b.corners, sizeof a.corners) == 0;
    case kSurfaceImage: {
      const image_state &x = a.image_source, &y = b.image_source;
      if (x.machine != y.machine || std::strncmp(x.path, y.path, sizeof x.path) != 0) return false;
      // With machine 0 the path and format settle it; the host, recorder kind and frame range
      // count only for the other machines.
      if (x.machine == 0) return x.format == y.format;
      return x.start == y.start && x.length == y.length && std::strncmp(x.host, y.host, sizeof x.host) == 0 &&
             x.recorder_kind == y.recorder_kind;
    }
    // Off carries no parameters, so equal modes are enough.
    default: return true;
  }
}

demon* create_bg_dialog(demon*, int x, int y, background_state* state, titler* t) {
  if (!state) return nullptr;
  demon* panel = ed_create_color_panel(40, y, "Background");
  state->color_panel = panel;
  dialog_panel = panel;
  const int w = panel ? panel->box[2] : 0, h = panel ? panel->box[3] : 0;
  iris_window_demon* window =
      create_dialog_window(inq_demon_god(), x, y, w + 20, h + 70, "Background", 0, answer, state, place_and_add, panel);
  if (window) {
    window->procedures[kGenPush] = push_bg_dialog;
    // A destroy message runs the push procedure as well, so it takes the window down through
    // pushdown_iris_window and closes the panel's tools.
    window->procedures[kGenDestroy] = push_bg_dialog;
    window->procedures[kGenPop] = pop_bg_dialog;
  }
  state->t = t;
  state->image = black(view_bounds());
  titler_set_bg_image(t, state->image);
  // Taking the starting surface as already applied makes a first apply without an edit do nothing.
  last_applied = state->color;
  return window;
}

int pop_bg_dialog(object* window, void* parent, void* message, void* extra) {
  // The state may have changed while the window was down, for instance through a title file, so
  // the panel is refreshed before it shows.
  configure_bg_dialog(get_background_state());
  return popup_iris_window(window, parent, message, extra);
}

int push_bg_dialog(object* window, void* parent, void* message, void* extra) {
  const int r = pushdown_iris_window(window, parent, message, extra);
  // The procedure receives the window and not the panel, hence the file-level pointer. The tools
  // are windows of their own and would otherwise stay open after the dialog has gone.
  ed_color_panel_destroy_tools(dialog_panel);
  return r;
}

void configure_bg_dialog(background_state* state) {
  if (state && state->color_panel) send_message(state->color_panel, kMsgPanelSet, nullptr, &state->color);
}

void bg_callback(int apply, background_state* s) {
  if (!apply || !s) return;
  const ImageBounds bounds = view_bounds();
  if (s->color_panel) send_message(s->color_panel, kMsgPanelGet, nullptr, &s->color);
  // An unchanged surface returns before the status call too, so the status text keeps its last
  // value.
  if (same_background_surface(s->color, last_applied)) return;
  last_applied = s->color;
  const char* status = "off";
  bool draw = true;
  surface_color& c = s->color;
  switch (c.mode) {
    case kSurfaceConstant: {
      // The bytes run in reverse after a leading zero: a constant of 1, 0.5, 0 becomes 0, 0, 127,
      // 255.
      const uint8_t bytes[4] = {0, byte_of(c.constant[2]), byte_of(c.constant[1]), byte_of(c.constant[0])};
      s->image = createConstantImageObject("cons", &bounds, kSubtypeRGBA, bytes);
      reset_source(s);
      status = "constant";
      break;
    }
    case kSurfaceGradient: {
      double corner[4][4] = {};
      // Offsets into corners, which holds three floats each for top-left, top-right, bottom-left
      // and bottom-right. The gradient builder is given them going round the box instead, so
      // corner[1] reads floats 6 to 8. The fourth component stays 0.
      const int from[4] = {0, 6, 9, 3};  // top-left, bottom-left, bottom-right, top-right
      for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) corner[i][k] = c.corners[from[i] + k];
      s->image = createGradImageObject("gradient", &bounds, kSubtypeRGBA, corner[0], corner[1], corner[2], corner[3],
                                       nullptr, nullptr, nullptr, nullptr);
      reset_source(s);
      status = "gradient";
      break;
    }
    case kSurfaceImage: {
      status = "image";
      ImageObject* image = c.image_source.image;
      if (image) {
        s->image = image;
        // An image of another size changes the output resolution. It is set without drawing first,
        // so that whatever reacts to the new resolution finds the new image in place.
        if (image->bounds.width != bounds.width || image->bounds.height != bounds.height) {
          titler_set_bg_image_nodraw(s->t, image);
          int w = image->bounds.width, h = image->bounds.height;
          // Unless the patchbay follows the input, its own resolution replaces the image's size.
          if (!render_patchbay_use_input_res()) render_patchbay_get_resolution(&w, &h);
          upref_set_output_res(w, h);
          const ImageBounds now = view_bounds();
          // The resolution listeners already remade the edit window's copy.
          if (now.width != bounds.width || now.height != bounds.height) draw = false;
        }
      } else {
        s->image = black(bounds);
        c.image_source.image = s->image;
        if (!(s->image && s->image->stamp)) getImageStamp(s->image);
      }
      break;
    }
    default:
      // Off still sets an image, an all-zero one of the view's size, which replaces the former
      // background in the edit window.
      s->image = black(bounds);
      reset_source(s);
      break;
  }
  set_background_surface(&s->color);
  titler_set_background_surface(s->t, &s->color);
  if (s->image && draw) titler_set_bg_image(s->t, s->image);
  if (s->status) s->status(s->status_argument, status);
}

// ---- keyframe actions ----

int record_bg_keyframe_action() {
  const int cell = anim_get_curr_time();
  // The flag is raised before the keyframer is asked, and each return below has to lower it again.
  titler_set_recording_bg_keyframe(1);
  if (!keyframer_get_record()) {
    titler_set_recording_bg_keyframe(0);
    return 0;
  }
  if (at_background_keyframe(cell)) {
    update_all_but(4, cell);
    if (!ask_yes_no("Overwrite existing keyframe?")) {
      titler_set_recording_bg_keyframe(0);
      return 0;
    }
  }
  keyframer_new_keyframe();
  record_bg_keyframe(cell);
  titler_set_recording_bg_keyframe(0);
  keyframer_update_draw();
  return 1;
}

void delete_bg_keyframe_action() {
  const int cell = anim_get_curr_time();
  if (!at_background_keyframe(cell)) return;
  // The keyframer's own check runs only after the operator has said yes.
  if (!ask_yes_no("Confirm to delete keyframe.") || !keyframer_get_delete(0, 4)) return;
  delete_background_keyframe(cell);
  keyframer_update_draw();
}

void copy_bg_keyframe_action() { copy_background_keyframe(); }

void paste_bg_keyframe_action() {
  if (!background_copy_data()) {
    message("No background settings to paste.");
    return;
  }
  const int cell = anim_get_curr_time();
  titler_set_recording_bg_keyframe(1);
  // The paste takes effect at once. Refusing to record or to overwrite below only leaves out the
  // key; the pasted background stays.
  titler_paste_background_surface(current_titler());
  if (keyframer_get_record() &&
      (!at_background_keyframe(cell) || ask_yes_no("Overwrite existing keyframe?"))) {
    keyframer_new_keyframe();
    record_bg_keyframe(cell);
    keyframer_update_draw();
  }
  titler_set_recording_bg_keyframe(0);
}

void change_bg_keyframe_time_action() { keyframer_background_change_time(); }

// Scans the whole list for the latest key before the current cell, so the keys need not be sorted.
// With keys at 10, 20 and 30 and the current cell at 25 it moves to 20. Without such a key it
// returns the start cell and leaves the time alone.
int previous_bg_keyframe() {
  const int start = anim_get_start_time(), now = anim_get_curr_time();
  bool found = false;
  int cell = start;
  for (style_keyframe* k = background_keys(); k; k = k->next)
    if (k->time > start - 1 && k->time < now && (!found || k->time > cell)) {
      cell = k->time;
      found = true;
    }
  if (found) keyframer_update_time(cell);
  return cell;
}

// The mirror of previous_bg_keyframe: the earliest key after the current cell and not beyond the
// end. With keys at 10, 20 and 30 and the current cell at 15 it moves to 20; a key exactly at the
// current cell is passed over.
int next_bg_keyframe() {
  const int end = anim_get_end_time(), now = anim_get_curr_time();
  bool found = false;
  int cell = end;
  for (style_keyframe* k = background_keys(); k; k = k->next)
    if (k->time < end + 1 && k->time > now && (!found || k->time < cell)) {
      cell = k->time;
      found = true;
    }
  if (found) keyframer_update_time(cell);
  return cell;
}

}  // namespace orvane
