#pragma once
// The RENDER panel: three label switches that summarise the time range,
// the background and the target and open their dialogs, and "Start
// Render". Also the Time dialog and the placement of edit-time values.
namespace orvane {
struct demon;
struct titler;
}

namespace orvane::rendering {

struct render_setup;
struct time_state;
struct render_state;

demon* add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog);
void refresh_render_dialogs(render_setup* setup);
void public_configure_renderer();
demon* create_time_dialog(demon* ignored, int x, int y, time_state* state);
void configure_time_dialog(time_state* state);
demon* create_render_dialog(demon* ignored, int x, int y, render_state* state);
void configure_render_dialog(render_state* state);
void edit_time_demon_set_echo_pos(demon* field);
// The Time dialog and the panel's "Start Render" button (tests).
demon* time_dialog();
demon* start_render_button();

// Until the Target dialog exists: the Target label's text for the target
// state (its kind, or the disk files' range) and the dialog's stand-ins.
void target_state_label_update(struct target_state* target, int flag);

}  // namespace orvane::rendering
