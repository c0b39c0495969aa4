#pragma once
// Drawing the edit window: the full redraw, the raw redraw of a keystroke,
// and the return to single buffering on frame buffers without 24-bit colour.
namespace orvane {

struct titler;
struct object;

int titler_draw_edit_window(object* event_demon, void* sender, void* record, void* extra = nullptr);
void titler_draw_edit_window_raw(titler* t);
int titler_draw_edit_window_sb(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_double_buffer_conditions(titler* t);
void titler_queue_single_buffer_draw(titler* t, int ticks);
int titler_single_buffer_refresh(object* event_demon, void* sender, void* record, void* extra = nullptr);

}  // namespace orvane
