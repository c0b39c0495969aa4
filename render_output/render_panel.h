#pragma once
// The RENDER panel: three label switches that summarise the time range,
// the background and the target and open their dialogs, and "Start
// Render". Also the Time dialog and the placement of edit-time values.
//
// Use:
//  1. add_renderer once, from the control window's builder: it builds the
//     panel and its dialogs hidden, fills patchbay and hands back the
//     background dialog and the RENDER button.
//  2. public_configure_renderer after the animation's start or end moved.
namespace orvane {
struct demon;
struct titler;
}

namespace orvane::rendering {

struct render_setup;
struct time_state;
struct render_state;
struct target_state;

demon* add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog);
void refresh_render_dialogs(render_setup* setup);
void public_configure_renderer();
demon* create_time_dialog(demon* ignored, int x, int y, time_state* state);
void configure_time_dialog(time_state* state);
demon* create_render_dialog(demon* ignored, int x, int y, render_state* state);
void configure_render_dialog(render_state* state);
// The value text at (field width - label text width - 176) / 2: 176 is
// the eleven 16-pixel cells of "00:00:00:00".
void edit_time_demon_set_echo_pos(demon* field);
// The Time dialog and the panel's "Start Render" button (tests).
demon* time_dialog();
demon* start_render_button();

// ---- the target's label and feedback ----
// The disk range text on the Target label when the kind is disk; with
// update_editor set also the disk editor's range display.
void target_state_label_update(target_state* target, int update_editor);
// The feedback slider (the value slider's field, its slider the field's
// user data) is enabled only when the range has more than one frame.
void target_state_feedback_update(target_state* target);
// trunc(end - start + 1) of the time state.
int target_state_inquire_duration();

// ---- the Target dialog ----
// Built hidden; the target state initialised and listening to the output
// resolution. configure_target_dialog shows a state in the widgets.
demon* create_target_dialog(demon* ignored, int x, int y, target_state* target);
void configure_target_dialog(target_state* target);
// Output-resolution listener: the window, video-framer and same-as-input
// disk sizes follow.
void target_dialog_update_resolution(target_state* target);
// The kind buttons' on-callbacks; the video framer's has no button.
void target_choose_window_panel(target_state* target);
void target_choose_segment_panel(target_state* target);
void target_choose_a60_panel(target_state* target);
void target_choose_vfr_panel(target_state* target);
void window_panel_set(target_state* target);
void recorder_panel_set(target_state* target);
// The video-framer panel, which nothing builds.
demon* build_vfr_panel(demon* parent, int width, int height, target_state* target);
// One shown panel at a time among its kids (set: show, get: the shown one).
demon* create_panel_manager(int width, int height);
void panel_manager_show(demon* manager, demon* panel);
demon* panel_manager_current(demon* manager);
// Show or hide a panel under its parent; nothing calls them.
void add_panel(demon* panel);
void delete_panel(demon* panel);

}  // namespace orvane::rendering
