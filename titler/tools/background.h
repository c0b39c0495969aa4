#pragma once
// The edit window's background: its clear and its resized image.
namespace orvane {

// The clear-viewport operation of the edit camera's drawing device.
void titler_clear_background();
void titler_background_resize(int redraw, int force);
void destroy_resized_background_image();

}  // namespace orvane
