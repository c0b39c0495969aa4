#pragma once
// The edit window ("View Tool"): a GL window holding the edit view demon,
// whose camera looks straight at the title plane so that one unit of the
// title is one pixel of the output picture. It follows every change of the
// output resolution.
namespace orvane {

struct titler;
struct demon;
struct display_object;

// Builds the window, its camera, view demon and event demon; sets the
// titler's edit_camera, edit_view_demon and event_demon. The window is not
// yet under the root demon.
demon* create_titler_view_window(titler* t);
int view_iris_demon_fill(display_object* window);
// Copies the six floats of the home window.
void titler_get_camera_home_window(float* buffer, void* a, void* b, struct camera* c);
// The world rectangle the camera frames at home: x, y of its lower left
// corner, its width and height. A new output size widens it about its
// centre, as it widens the camera's window about the camera; the home
// button moves the camera, and the home frame with it, to (w / 2, h / 2).
void titler_get_camera_home_frame(float frame[4]);
// Runs after every output-resolution change (a listener of its list).
void titler_set_resolution(titler* t);
// The view window, null before it is built.
demon* titler_view_window();

}  // namespace orvane
