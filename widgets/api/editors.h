#pragma once
// The render output's editors as the widget API offers them: the segment
// editor's settings and its position-to-frame mapping, the interval, render,
// preview and speed editor adders, and the proceed/cancel/edit questions.
//
// The editor windows belong to the render output setup (its slots of the
// editor services, widgets/api/editor_services.h); until it is installed no
// editor exists and these calls act on none.

#include <cstdint>

#include "widgets/api/widget_api.h"

namespace orvane {

// ---- segment editor ----
struct segment_editor_state;
typedef int (*segment_source_length)(Widget editor, float* position, void* a, void* b);
typedef void (*segment_release)(void* segment);
typedef void (*segment_resolution_query)(void* segment, int* width, int* height);
typedef void (*segment_resolution_set)(void* segment, int width, int height);
inline constexpr int kSegmentLabelSize = 256;

// Held in the editor window's user data word.
struct segment_editor_state {
  segment_source_length source_length;
  segment_release release;
  segment_resolution_query resolution;
  segment_resolution_set set_resolution;
  Widget current_field, in_field, out_field, fourth_field;
  Widget title;
  Widget frame_rate_choices[4];
  Widget frame_step_choice;
  Widget auto_update_switch;
  Widget direction_choices[2];
  Widget shorten_choices[2];
  Widget lengthen_choices[4];
  Widget display_choices[6];
  Widget* channel_choices;
  int channel_count;
  int resolution_mode;
  int display_mode;
  int auto_update;
  int frame_rate_preset;  // 0: 30, 1: 25, 2: 24, 3: custom
  int custom_frame_rate;
  int frame_step;
  float in_point, out_point;
  int mapped_frame;
  int current_position;
  int play_direction;  // 0 forward, 1 reverse
  int lengthen_mode;   // 0 loop, 1 ping-pong, 2 stretch, 3 hold
  int shorten_mode;    // 0 cut, 1 squeeze
  int current_channel;
  void* segment;
  void* real_segment;
  char label[kSegmentLabelSize];
};

// The segment editor window is the render output's (none exists yet): the
// creators answer null and install nothing.
Widget addSegmentEditor();
Widget addSegmentEditorButton(Widget parent, int x, int y, int w, int h, const char* label, Widget* button);
int start_segment_editor(object* editor, void* sender, void* record, void* extra = nullptr);
int segmentEditorBoxIn(object* o, void* sender, void* record, void* extra = nullptr);
int segmentEditorBoxOut(object* o, void* sender, void* record, void* extra = nullptr);

void setSegmentEditorIn(Widget editor, const float* in);
void getSegmentEditorIn(Widget editor, float* out);
void setSegmentEditorOut(Widget editor, const float* out);
void getSegmentEditorOut(Widget editor, float* out);
// Maps the position to the source frame to show; answers the source length.
int setSegmentEditorCurrent(Widget editor, const float* position, void* a, void* b);
void getSegmentEditorCurrent(Widget editor, int* out);
void setSegmentEditorSegment(Widget editor, void* segment, void* a, void* b);
void getSegmentEditorSegment(Widget editor, void** out);
void getSegmentEditorRealSegment(Widget editor, void** out);
void setSegmentEditorDisplayMode(Widget editor, const int* mode);
void getSegmentEditorDisplayMode(Widget editor, int* out);
void setSegmentEditorAutoUpdate(Widget editor, const int* on);
void getSegmentEditorAutoUpdate(Widget editor, int* out);
void setSegmentEditorFrameRate(Widget editor, const int* preset);
void getSegmentEditorFrameRate(Widget editor, int* out);
void setSegmentEditorCustomFrameRate(Widget editor, const int* rate);
void getSegmentEditorCustomFrameRate(Widget editor, int* out);
void setSegmentEditorSkipFrames(Widget editor, const int* step);
void getSegmentEditorSkipFrames(Widget editor, int* out);
void setSegmentEditorPlayDirection(Widget editor, const int* direction);
void getSegmentEditorPlayDirection(Widget editor, int* out);
void setSegmentEditorShortenMode(Widget editor, const int* mode);
void getSegmentEditorShortenMode(Widget editor, int* out);
void setSegmentEditorLengthenMode(Widget editor, const int* mode);
void getSegmentEditorLengthenMode(Widget editor, int* out);
void setSegmentEditorCurrChannel(Widget editor, const int* channel);
void getSegmentEditorCurrChannel(Widget editor, int* out);
void setSegmentEditorLabel(Widget editor, const char* label);
void setInputSegmentChaining();
void unsetInputSegmentChaining();
int getChainedSegmentLength();

// ---- interval, render, preview and speed editors ----
Widget addIntervalEditor(Widget parent, int x, int y, int w, int h, const int* first, const int* second,
                         int value, int e, int f, int g, int h2, int l, int m);
void activateIntervalEditor(Widget editor);
void deactivateIntervalEditor(Widget editor);
int getIntervalEditorState(Widget editor);
Widget addRenderEditorPullDown(Widget menu, Widget after, int separator, int alias_key, int alias_modifiers,
                               const char* key_label, int active, Widget* choice_out, int editor_x,
                               int editor_y, widget_callback fn, void* arg, const char* title,
                               widget_callback fn2, void* help_data, int index);
Widget addPreviewEditorPullDownChoice(Widget menu, Widget after, const char* label, int separator,
                                      int alias_key, int alias_modifiers, const char* key_label,
                                      void* help_data, int active, Widget* choice_out, int f, int g, int h,
                                      widget_callback fn, int l, int r, int index);
Widget addSpeedEditorPullDownChoice(Widget menu, Widget after, const char* label, int separator,
                                    int alias_key, int alias_modifiers, const char* key_label,
                                    void* help_data, int active, Widget* choice_out, int f, int g, int h,
                                    int l, int k, int m, int index);
int renderingToDevice();
void tellRenderEditorDurationHasChanged(Widget render_editor);
void updateChainedSegmentLength();
int renderEditorBoxIn(object* o, void* sender, void* record, void* extra = nullptr);
int renderEditorBoxOut(object* o, void* sender, void* record, void* extra = nullptr);
// The main editors the questions open (null until an adder made one).
Widget main_render_editor();
Widget main_preview_editor();
Widget main_speed_editor();
// Forgets the main editors, the device flag and chaining (a new run).
void editor_adders_forget();

// Placeholders of the output control that make and do nothing.
demon* add_segment_editor();
void use_segment(void* state, int flag);
void getImageDeviceTypes(char (*names)[64], int* enabled, int* count, int flag);
void InvokeFunction();

// ---- proceed, cancel and edit questions ----
int ask_cancel_save_quit(const char* text);
int ask_cancel_proceed_edit_sketch_preview_setup(const char* name);
int ask_cancel_proceed_edit_sketch_render_setup(const char* name);
int ask_cancel_proceed_edit_single_frame_render_setup(void* ignored);
int ask_cancel_proceed_edit_multiple_frame_render_setup(void* ignored);

}  // namespace orvane
