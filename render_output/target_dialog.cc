// The Target dialog: where frames go (a window, numbered files on disk, a
// digital disk recorder), fields, matte, reel and feedback; one panel per
// kind, shown by a panel manager; and the output resolution kept in step.
#include <cmath>
#include <cstring>
#include <string>

#include "core/callback.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/ic.h"
#include "output_format/output_resolution.h"
#include "output_format/video_state.h"
#include "formats/omf.h"
#include "render_output/render_editor.h"
#include "render_output/render_loop.h"
#include "render_output/render_panel.h"
#include "render_output/render_setup.h"
#include "titler/tools/background.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::rendering {

namespace {

// The index is the recorder model number throughout: recorder_model, recorder_buttons,
// model_choices and kModelLabels all use this order, so an entry can only move if the others move
// with it. These names are also what goes into the host field and the target label.
const char* const kModelNames[4] = {"a60", "accom", "a66", "diskus"};
const char* const kModelLabels[4] = {"Abekas a60", "Accom", "Abekas a66", "Diskus"};

// ---- fields ----

void set_value(demon* field, float value, int code) {
  if (field) send_message(field, code, nullptr, &value);
}
// A missing field reads as 0, and so does one that writes no answer, so callers that must keep an
// earlier value test the field first, as the feedback slider's reader does.
float value_of(demon* field) {
  float value = 0;
  if (field) send_message(field, kMsgGetValue, nullptr, &value);
  return value;
}
// Messages carry a plain void pointer, hence the const_cast; the text is passed for reading.
void set_text(demon* field, const char* text, int code) {
  if (field) send_message(field, code, nullptr, const_cast<char*>(text));
}
// The cast is unchecked, so the field must be an edit_string_demon. Bounding strnlen by the array
// keeps the read inside it even when the text fills it with no terminator.
std::string text_of(demon* field) {
  if (!field) return "";
  const auto* f = static_cast<edit_string_demon*>(field);
  return std::string(f->text, strnlen(f->text, sizeof f->text));
}
// Cuts the text to fit and always terminates it: with a size of 4, "abcdef" is stored as "abc".
// The size must be at least 1, since size - 1 is unsigned and would wrap at 0.
void copy_text(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}
// A button that could not be created counts as off. Any other argument must really be a
// toggleswitch, as the cast is not checked.
bool is_on(demon* button) { return button && static_cast<toggleswitch*>(button)->state; }
// Any nonzero flag becomes 255, the on value used for the flags in target_state. The message gets
// the address of an int16_t, so the local must keep that type.
void show_state(toggleswitch* toggle, int16_t flag) {
  if (!toggle) return;
  int16_t state = flag ? 255 : 0;
  send_message(toggle, kMsgUpdateValue, nullptr, &state);
}

// ---- the panel manager ----

demon*& shown_panel(demon* manager) { return *static_cast<demon**>(manager->user_data); }

int panel_manager_show_word(object* o, void*, void* panel, void*) {
  panel_manager_show(static_cast<demon*>(o), static_cast<demon*>(panel));
  return 0;
}
int panel_manager_current_word(object* o, void*, void* out, void*) {
  if (out) *static_cast<demon**>(out) = panel_manager_current(static_cast<demon*>(o));
  return 0;
}
// Frees only the cell that records the shown panel, not the panel. Clearing user_data before the
// generic destroy makes panel_manager_show and panel_manager_current do nothing if they are
// reached while the manager is being torn down.
int panel_manager_destroy(object* o, void* sender, void* argument, void* extra) {
  auto* d = static_cast<demon*>(o);
  delete static_cast<demon**>(d->user_data);
  d->user_data = nullptr;
  return generic_demon_destroy(o, sender, argument, extra);
}

// Puts a shown panel back in the state hidden_panel leaves it in: placed under its parent, but on
// the pop-up list instead of among the kids. delete_demon only unlinks here, since the panel goes
// straight on to add_pop_demon. The parent is read first so that it is still at hand after the
// unlinking.
void hide_panel(demon* panel) {
  demon* parent = panel ? panel->parent : nullptr;
  if (!parent) return;
  overlap_demons(panel, parent->first_kid, 0);
  delete_demon(panel);
  add_pop_demon(panel, parent);
}

// The reverse of hide_panel: the panel leaves the pop-up list before it joins the parent's kids,
// so it is not on both. It is drawn last, once it is linked and has its window. A null panel or
// parent shows nothing.
void show_panel(demon* panel, demon* parent) {
  if (!panel || !parent) return;
  delete_pop_demon(panel);
  overlap_demons(panel, parent->first_kid, 1);
  add_demon(panel, parent);
  demon_gl_window_assign(panel);
  send_message(panel, kMsgDemonDraw);
}

// ---- the kinds' panels ----

// A panel hidden under the manager until its kind is chosen.
generic_demon* hidden_panel(demon* parent, int w, int h, method set_word) {
  generic_demon* panel = create_generic_demon(nullptr, w, h);
  if (!panel) return nullptr;
  // Placed, not linked: a panel among the manager's kids as well would
  // draw and take clicks while another kind's panel is shown.
  if (parent) {
    set_demon(panel, parent, 0, 0);
    add_pop_demon(panel, parent);
  }
  // The set handler receives the target_state as the message's argument and loads the panel's
  // fields from it.
  panel->procedures[kGenSet] = set_word;
  return panel;
}

// The recorders' and the video framer's "Offset:" in timecode.
demon* offset_field(demon* panel, int w1, int q) {
  // The label gets three tenths of the width and the field seven. Dividing first keeps the sum
  // within w1: 455 gives 135 and 315, together 450.
  edit_time_demon* offset =
      create_edit_time_demon(nullptr, 0, 2147483647, 0, "Offset:", 0, 3 * (w1 / 10), 7 * (w1 / 10), q, 0, 1);
  if (!offset) return nullptr;
  place_widget(offset, panel, 5, 2 * q + 5);
  edit_time_demon_set_echo_pos(offset);
  return offset;
}

// ---- the window panel ----

int window_panel_set_word(object*, void*, void* target, void*) {
  window_panel_set(static_cast<target_state*>(target));
  return 0;
}

demon* build_window_panel(demon* parent, int w, int h, target_state* target) {
  generic_demon* panel = hidden_panel(parent, w, h, window_panel_set_word);
  if (!panel) return nullptr;
  const int q = (h - 10) / 10;
  target->window_y_field = add_integer_edit_value_demon_menu(panel, 5, 5, w - 10, q, 0, 9999999, def_target_ysize,
                                                             "Window Y Resolution:", 1, nullptr, nullptr, 0);
  target->window_x_field = add_integer_edit_value_demon_menu(panel, 5, q + 5, w - 10, q, 0, 9999999, def_target_xsize,
                                                             "Window X Resolution:", 1, nullptr, nullptr, 0);
  target->window_script_field =
      add_edit_string_demon_menu(panel, "Control Script: ", "", 1, 5, 2 * q + 5, w - 10, q, 255, nullptr, nullptr);
  return panel;
}

// ---- the recorder panel ----

int recorder_panel_set_word(object*, void*, void* target, void*) {
  recorder_panel_set(static_cast<target_state*>(target));
  return 0;
}

// A callback gets a single pointer, so the target and the model number travel together in one of
// these.
struct model_choice {
  target_state* target;
  int model;
};
// The buttons' callbacks keep the addresses of these entries, so they need static storage; locals
// of build_recorder_panel would be gone by the first press. Each build of the panel fills them
// again.
model_choice model_choices[4];
// The button group of the recorder panel built last, kept so that recorder_panel_set can select a
// model through it. Null when there is none, and the selection is then skipped.
radio_button* recorder_group = nullptr;

// Pressing a model's button replaces the host name with the model's own name, whatever was typed
// there.
void model_chosen(void* choice) {
  auto* c = static_cast<model_choice*>(choice);
  if (c && c->target) set_text(c->target->host_field, kModelNames[c->model], 14);
}

demon* build_recorder_panel(demon* parent, int w, int h, target_state* target) {
  generic_demon* panel = hidden_panel(parent, w, h, recorder_panel_set_word);
  if (!panel) return nullptr;
  const int w1 = w - 10, q = (h - 10) / 10;
  target->host_field = add_edit_string_demon_menu(panel, "Host Name: ", "a60", 1, 5, 5, w1, q, 255, nullptr, nullptr);
  target->recorder_offset_field = offset_field(panel, w1, q);
  radio_button* group = create_radio_button(nullptr, 0, 0);
  if (group) place_widget(group, panel, 5, 3 * q + 5);
  recorder_group = group;
  for (int i = 0; i < 4; ++i) {
    model_choices[i] = {target, i};
    toggleswitch* b = create_toggleswitch(nullptr, w1 / 4, q, kModelLabels[i], 1, 2, nullptr, nullptr, 0);
    // Stored even when null, so an entry from an earlier build cannot linger; is_on treats the
    // null as off.
    target->recorder_buttons[i] = b;
    if (!b) continue;
    if (group) add_button(b, group);
    add_callback_entry(&b->on_list, b, model_chosen, &model_choices[i]);
  }
  // Runs after the fields, buttons and group are in place, because it fills all of them from the
  // target.
  recorder_panel_set(target);
  return panel;
}

// ---- the answer ----

void target_dialog_answer(int answer, void* argument) {
  auto* t = static_cast<target_state*>(argument);
  // The disk editor's pop-ups close whatever the answer is, so this comes before the test that
  // leaves on a refusal.
  if (t) render_editor_close_popups(render_editor_state_of(t->disk_editor));
  // An answer of 0 leaves the target state as it was; everything below copies the widgets into it.
  if (!answer || !t) return;
  t->field_rendering = is_on(t->field_toggle) ? 255 : 0;
  t->make_reel = is_on(t->reel_toggle) ? 255 : 0;
  t->matte_file = is_on(t->matte_toggle) ? 255 : 0;
  t->full_size = is_on(t->full_size_toggle) ? 255 : 0;
  setOMFFields(t->field_rendering);
  if (t->feedback_slider) t->feedback = value_of(t->feedback_slider);
  if (t->reel_name_field) copy_text(t->reel_name, sizeof t->reel_name, text_of(t->reel_name_field));
  // With none of the three buttons on, the kind keeps its previous value and the switch below
  // works from that.
  if (is_on(t->window_button)) t->kind = kTargetWindow;
  else if (is_on(t->disk_button)) t->kind = kTargetDisk;
  else if (is_on(t->recorder_button)) t->kind = kTargetRecorder;

  int width = 0, height = 0;
  switch (t->kind) {
    case kTargetWindow: {
      if (t->set_label && t->label) t->set_label(t->label, "window");
      t->window_origin[0] = t->window_origin[1] = 0;
      copy_text(t->window_script, sizeof t->window_script, text_of(t->window_script_field));
      // The fields hold floats; the fraction is dropped towards zero, so 719.9 becomes 719.
      t->window_width = static_cast<int32_t>(std::trunc(value_of(t->window_x_field)));
      t->window_height = static_cast<int32_t>(std::trunc(value_of(t->window_y_field)));
      width = t->window_width;
      height = t->window_height;
      break;
    }
    case kTargetDisk:
      if (t->disk_editor) send_message(t->disk_editor, kMsgGetValue, nullptr, &t->disk);
      t->format_index = t->disk.format_index;
      // When the disk target follows its input, the resolution comes from the background and the
      // width and height stored in the disk settings are ignored.
      if (t->disk.same_as_input) titler_get_bg_resolution(&width, &height);
      else width = t->disk.width, height = t->disk.height;
      target_state_label_update(t, 0);
      break;
    case kTargetRecorder: {
      int frames = 0;
      if (t->recorder_offset_field) send_message(t->recorder_offset_field, kMsgGetValue, nullptr, &frames);
      t->recorder_offset = frames;
      copy_text(t->host, sizeof t->host, text_of(t->host_field));
      // The buttons are tested one by one and model 0 is what remains, so no button on also means
      // model 0.
      t->recorder_model = is_on(t->recorder_buttons[2])   ? 2
                          : is_on(t->recorder_buttons[1]) ? 1
                          : is_on(t->recorder_buttons[3]) ? 3
                                                          : 0;
      if (t->set_label && t->label) t->set_label(t->label, kModelNames[t->recorder_model]);
      width = 720;
      // Recorder output has a fixed width, and the height follows the video state: 720 x 576 in
      // recorder mode 1, 720 x 486 in any other.
      height = get_video_state()->recorder_mode == 1 ? 576 : 486;
      break;
    }
    default:
      return;  // a kind no panel shows: the output resolution stays
  }
  // The flag is up only while the output resolution is being set, so code that runs during the
  // call can tell that the change comes from this dialog. Nothing may return between the two
  // assignments, or the flag would stay up.
  target_setting_resolution = 255;
  upref_set_output_res(width, height);
  target_setting_resolution = 0;
}

void choose_window(void* t) { target_choose_window_panel(static_cast<target_state*>(t)); }
void choose_disk(void* t) { target_choose_segment_panel(static_cast<target_state*>(t)); }
void choose_recorder(void* t) { target_choose_a60_panel(static_cast<target_state*>(t)); }

// The disk panel is the render output setup editor's embedded build,
// hidden under the manager until "Disk" shows it.
demon* make_disk_panel(demon* manager, target_state* t) {
  demon* editor = add_orvane_disk_render_editor(0, 0, manager, nullptr, t, nullptr, target_state_inquire_duration);
  // The editor is not built by hidden_panel, so it is put on the manager's pop-up list here;
  // show_panel expects to take it off that list.
  if (editor) add_pop_demon(editor, manager);
  return editor;
}

void resolution_changed(void* target) { target_dialog_update_resolution(static_cast<target_state*>(target)); }

void build_target_dialog(demon* box, int a, int b, int c, int d, void* argument) {
  auto* t = static_cast<target_state*>(argument);
  const int e = c / 3, r = d / 13;
  const int top = b + d;  // rows count from the top
  // Gives the lower edge of a row, counted from 1 at the top, with y growing upwards. For b = 10
  // and d = 390, r is 30 and top is 400, so row 1 starts at 370 and row 4 at 280, which is where
  // the manager's area ends.
  auto row_y = [&](int row) { return top - row * r; };

  // The manager holds the kinds' panels below the four rows; over the rows
  // it would cover them.
  demon* manager = create_panel_manager(c, d - 4 * r);
  if (manager) place_widget(manager, box, a, b);
  t->panel_manager = manager;

  t->field_toggle = add_toggleswitch_menu(box, a, row_y(1), e, r, "field rendering", 1, 1, nullptr, nullptr, nullptr,
                                          nullptr);
  t->reel_toggle = add_toggleswitch_menu(box, a + e, row_y(1), e, r, "make reel", 1, 1, nullptr, nullptr, nullptr,
                                         nullptr);
  t->matte_toggle = add_toggleswitch_menu(box, a + 2 * c / 3, row_y(1), e, r, "matte file", 1, 1, nullptr, nullptr,
                                          nullptr, nullptr);
  t->field_rendering = t->make_reel = t->matte_file = 0;

  addLabelWidget(box, "reel name:", a, row_y(2), c / 4, r, 0, 1, 0, 1, nullptr);
  t->reel_name_field = add_edit_string_demon_menu(box, "", "test.reel", 1, a + c / 4, row_y(2), c / 2, r, 255,
                                                  nullptr, nullptr);
  // The state starts with the same name as the field above. With its terminator it takes 10 bytes,
  // which reel_name must be able to hold.
  std::strcpy(t->reel_name, "test.reel");
  t->full_size_toggle = add_toggleswitch_menu(box, a + 3 * c / 4, row_y(2), c / 4, r, "full size", 1, 1, nullptr,
                                              nullptr, nullptr, nullptr);
  t->full_size = 0;

  t->feedback_slider = add_value_slider(box, a, row_y(3), c, r, c / 2, "Feedback: ", 0, 0, 1, 0, nullptr, nullptr,
                                        nullptr, nullptr, 0);
  t->feedback = 0;

  radio_button* group = create_radio_button(nullptr, 0, 0);
  if (group) place_widget(group, box, a, row_y(4));
  t->kind_group = group;
  // On a larger screen the long recorder label takes 40 units from the Disk button. With e = 150,
  // Window spans 0 to 150, Disk 150 to 260 and the recorder 260 to 450; the total stays 3 * e
  // either way.
  const int big = gl_small_screen() ? 0 : 40;
  // One row of the button table; out points at the target's own member, so the loop can store each
  // button where the rest of the code looks for it.
  struct kind_button {
    const char* label;
    int x, w;
    callback_function on;
    demon** out;
  } kinds[3] = {{"Window", 0, e, choose_window, &t->window_button},
                {"Disk", e, e - big, choose_disk, &t->disk_button},
                {"Digital Disk Recorder", 2 * e - big, e + big, choose_recorder, &t->recorder_button}};
  for (const kind_button& k : kinds) {
    toggleswitch* sw = create_toggleswitch(nullptr, k.w, r, k.label, 1, 2, nullptr, nullptr, 0);
    *k.out = sw;
    if (!sw) continue;
    if (group) add_button(sw, group);
    add_callback_entry(&sw->on_list, sw, k.on, t);
  }

  if (manager) {
    // The same height the manager was created with, so the panels fill it exactly.
    const int ph = d - 4 * r;
    t->window_panel = build_window_panel(manager, c, ph, t);
    t->disk_editor = make_disk_panel(manager, t);
    // Reads the new editor's value back, so t->disk agrees with what the editor shows before
    // anything else uses it.
    if (t->disk_editor) send_message(t->disk_editor, kMsgGetValue, nullptr, &t->disk);
    t->recorder_panel = build_recorder_panel(manager, c, ph, t);
  }
}

}  // namespace

// ---- the panel manager ----

demon* create_panel_manager(int width, int height) {
  generic_demon* d = create_generic_demon(nullptr, width, height);
  if (!d) return nullptr;
  // A heap cell holding the shown panel, null at first. shown_panel hands out a reference to it,
  // so assigning through that reference updates the record; panel_manager_destroy frees it.
  d->user_data = new demon*(nullptr);
  d->procedures[kGenSet] = panel_manager_show_word;
  d->procedures[kGenGet] = panel_manager_current_word;
  d->procedures[kGenDestroy] = panel_manager_destroy;
  return d;
}

// Swaps the shown panel for another one. A null panel hides the current one and leaves nothing
// shown.
void panel_manager_show(demon* manager, demon* panel) {
  if (!manager || !manager->user_data) return;
  demon*& shown = shown_panel(manager);
  // Hiding the shown panel to show it again would leave its fields hidden
  // and deaf: a second press of its kind's button changes nothing.
  if (shown && shown == panel) return;
  if (shown) hide_panel(shown);
  shown = panel;
  // A panel that was never placed under a parent is shown in the manager itself.
  show_panel(panel, panel ? panel->parent ? panel->parent : manager : nullptr);
}

// Null when no panel is shown, and also when the manager is null or already destroyed its cell.
demon* panel_manager_current(demon* manager) {
  return manager && manager->user_data ? shown_panel(manager) : nullptr;
}

// Shows a panel directly in its own parent, without a manager. The set message goes first so that
// the panel can prepare itself before it is drawn. A panel with no parent gets the messages but is
// not shown.
void add_panel(demon* panel) {
  if (!panel) return;
  send_message(panel, kMsgSetValue);
  show_panel(panel, panel->parent);
  send_message(panel, kMsgDemonDraw);
}

// Hides the panel without freeing it, then redraws the parent over the space it leaves. The
// manager's record is not touched, so a panel shown through panel_manager_show should be hidden
// through it too; otherwise the manager would still count it as shown and ignore a request to show
// it again.
void delete_panel(demon* panel) {
  if (!panel || !panel->parent) return;
  demon* parent = panel->parent;
  hide_panel(panel);
  send_message(parent, kMsgDemonDraw);
}

// ---- the kinds ----

namespace {

// The window kind shows the output resolution as the window that would
// open for it, never one larger than the screen (a disk size of 1920 x 1080
// is a window of 1279 x 719 on a 1280 x 1024 screen).
void take_output_resolution(target_state* t) {
  int w = 0, h = 0;
  output_res_get(&w, &h);
  fit_window_target(w, h, &t->window_width, &t->window_height);
}

}  // namespace

void window_panel_set(target_state* t) {
  if (!t) return;
  take_output_resolution(t);
  // Quiet updates: the fields of a hidden dialog take no set, and the
  // panel shows the state also while the dialog is hidden.
  set_value(t->window_x_field, static_cast<float>(t->window_width), 14);
  set_value(t->window_y_field, static_cast<float>(t->window_height), 14);
}

void recorder_panel_set(target_state* t) {
  if (!t) return;
  // A copy, so the message gets the address of an int local and not of the state itself.
  int frames = t->recorder_offset;
  if (t->recorder_offset_field) send_message(t->recorder_offset_field, kMsgUpdateValue, nullptr, &frames);
  set_text(t->host_field, t->host, 14);
  // The model's button alone, without its callback (which would overwrite
  // a host name of the operator's own); another model selects none.
  demon* model = t->recorder_model >= 0 && t->recorder_model < 4 ? t->recorder_buttons[t->recorder_model] : nullptr;
  if (recorder_group) send_message(recorder_group, kMsgUpdateValue, nullptr, model);
  if (t->recorder_panel) send_message(t->recorder_panel, kMsgDemonDraw);
}

// Another kind's panel takes the disk panel's place, and with it go the
// pop-ups its render setup opened.
void close_disk_popups(target_state* t) { render_editor_close_popups(render_editor_state_of(t->disk_editor)); }

// Shows the panel and then loads its fields. t->kind is not changed here: target_dialog_answer
// sets it from the buttons, so a refused dialog keeps the old kind.
void target_choose_window_panel(target_state* t) {
  if (!t || !t->panel_manager) return;
  close_disk_popups(t);
  panel_manager_show(t->panel_manager, t->window_panel);
  window_panel_set(t);
}

// Unlike the other choices, this one leaves the pop-ups open, since they belong to the editor
// being shown. The editor gets t->disk before it appears, so it opens with the stored settings and
// not with edits left from an earlier visit.
void target_choose_segment_panel(target_state* t) {
  if (!t || !t->panel_manager) return;
  if (t->disk_editor) {
    send_message(t->disk_editor, kMsgSetValue, nullptr, &t->disk);
    send_message(t->disk_editor, kMsgPop);
  }
  panel_manager_show(t->panel_manager, t->disk_editor);
}

void target_choose_a60_panel(target_state* t) {
  if (!t || !t->panel_manager) return;
  close_disk_popups(t);
  panel_manager_show(t->panel_manager, t->recorder_panel);
  recorder_panel_set(t);
}

// Does nothing until build_vfr_panel has stored a panel, so the current panel stays up instead of
// being hidden for a null one.
void target_choose_vfr_panel(target_state* t) {
  if (!t || !t->panel_manager || !t->video_framer_panel) return;
  close_disk_popups(t);
  panel_manager_show(t->panel_manager, t->video_framer_panel);
}

demon* build_vfr_panel(demon* parent, int w, int h, target_state* t) {
  if (!t) return nullptr;
  // This panel takes no state through the set message, so its handler is the empty one.
  generic_demon* panel = hidden_panel(parent, w, h, generic_demon_none);
  if (!panel) return nullptr;
  const int w1 = w - 10, q = (h - 10) / 10;
  t->video_framer_offset_field = offset_field(panel, w1, q);
  t->video_framer_script_field = add_edit_string_demon_menu(panel, "Control Script: ", "vlan_control_script", 1, 5,
                                                            q + 5, w1, q, 255, nullptr, nullptr);
  t->video_framer_panel = panel;
  return panel;
}

demon* create_target_dialog(demon*, int x, int y, target_state* target) {
  if (!target) return nullptr;
  // These defaults must be in place before the dialog is built, because build_window_panel uses
  // them as the starting values of its two resolution fields.
  def_target_xsize = gl_small_screen() ? 640 : 720;
  def_target_ysize = 486;
  default_render_editor_value(&target->disk);
  iris_window_demon* dialog = create_dialog_window(inq_demon_god(), x, y, 460, 460, "Target", 1,
                                                   target_dialog_answer, target, build_target_dialog, target);
  target->kind = kTargetDisk;
  init_target_state(target);
  // Follows later changes of the output resolution through target_dialog_update_resolution. The
  // callback holds the bare target pointer, so the target must live as long as the listener is
  // registered.
  callback* listener = create_callback(Callback_Set, resolution_changed, target);
  if (listener) add_ic(get_output_res_ic_handle(), nullptr, listener, kMsgInvoke, nullptr);
  return dialog;
}

// The counterpart of target_dialog_answer: it copies the target state into the widgets. A kind
// other than the three with buttons updates the common fields and leaves the selection alone.
void configure_target_dialog(target_state* t) {
  if (!t) return;
  show_state(t->field_toggle, t->field_rendering);
  show_state(t->matte_toggle, t->matte_file);
  show_state(t->reel_toggle, t->make_reel);
  show_state(t->full_size_toggle, t->full_size);
  set_text(t->reel_name_field, t->reel_name, 14);
  set_value(t->feedback_slider, t->feedback, 14);
  demon* button = t->kind == kTargetWindow ? t->window_button
                  : t->kind == kTargetDisk ? t->disk_button
                  : t->kind == kTargetRecorder ? t->recorder_button
                                               : nullptr;
  if (!button) return;
  // The right button is already on, so selecting it again would not bring fresh values; its panel
  // is loaded directly. Otherwise the group is sent a set below, not a quiet update, so that the
  // button's callback shows and loads the panel.
  if (is_on(button)) {
    if (t->kind == kTargetWindow) window_panel_set(t);
    else if (t->kind == kTargetDisk && t->disk_editor) send_message(t->disk_editor, kMsgSetValue, nullptr, &t->disk);
    else if (t->kind == kTargetRecorder) recorder_panel_set(t);
    return;
  }
  if (t->kind_group) send_message(t->kind_group, kMsgSetValue, nullptr, button);
}

// Spreads a new output resolution over the kinds. The window fields get the size fitted to the
// screen, the others the full one: 1920 x 1080 on a 1280 x 1024 screen gives 1279 x 719 for the
// window, and 1920 x 1080 for the video framer and for a disk target that follows its input.
void target_dialog_update_resolution(target_state* t) {
  if (!t) return;
  int w = 0, h = 0;
  output_res_get(&w, &h);
  take_output_resolution(t);
  set_value(t->window_x_field, static_cast<float>(t->window_width), 14);
  set_value(t->window_y_field, static_cast<float>(t->window_height), 14);
  if (t->disk_editor) {
    render_editor_value v{};
    // The value is read from the editor and not from t->disk, so choices not yet confirmed
    // survive; only the width and height change. t->disk itself is left for the dialog's answer to
    // update.
    send_message(t->disk_editor, kMsgGetValue, nullptr, &v);
    if (v.same_as_input) {
      v.width = w;
      v.height = h;
      send_message(t->disk_editor, kMsgUpdateValue, nullptr, &v);
    }
  }
  t->video_framer_width = w;
  t->video_framer_height = h;
}

}  // namespace orvane::rendering
