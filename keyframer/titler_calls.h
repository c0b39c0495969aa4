#pragma once
// Calls into the titler tools and the render pipeline that are not declared
// on main yet. Each has a weak stand-in in titler_calls.cc (until the lights
// and background land; the render and preference ones until those
// subsystems do); the real definition replaces it at link time.
namespace orvane {

struct titler;
struct text_block;

// Lights, ambient and soft shadow from their keys at a field time.
void renderer_interpolate_lights(float* time);
// Only the lights, ambient and shadow the keyframe edit menu leaves
// unselected. Stand-in: all of them (titler_interpolate_lights).
void titler_interpolate_unselected_lights(int cell);
void update_lights_data();
int at_lights_keyframe(int cell);
// The background image to a frame; nonzero when it is keyframed; the hidden
// block whose style keys are the background keys.
void titler_update_background_image_time(int frame, int flag);
int titler_interpolating_background();
text_block* titler_background_text_block(titler* t);
int at_background_keyframe(int cell);

// Every image source to the cell. Stand-in: the background tools only.
void set_image_time(int cell, int time);
// Stand-ins: nothing.
void public_configure_renderer();
void render_preproc_reveal(double fraction);
// The preference that asks for the warp self-crossing check. Stand-in: 1.
int upref_check_warp_mesh();

}  // namespace orvane
