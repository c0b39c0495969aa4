#pragma once
// The background behind the title: the current background image, its copy
// at the view-window size, and the blend of two background keyframes. The
// keyframes are the style keys of the titler's hidden background block.
//
// Use:
//  1. The background dialog makes the first (black) image at start-up
//     (titler_set_bg_image); from then on one exists.
//  2. On every time change the keyframer and the render loop call
//     titler_update_background_image_time; the renderer then takes
//     titler_get_renderer_background_image.
//  3. The edit camera's clear is titler_clear_background; it paints the
//     view copy when there is one.
//  4. At exit destroy_resized_background_image.
#include <cstdint>

namespace orvane {

struct titler;
struct text_block;
struct surface_color;
struct style_keyframe;
struct ImageObject;
struct ImageBounds;

// ---- queries ----
text_block* titler_background_text_block(titler* t);
// 1 when the hidden block has style keys and follows them.
int titler_interpolating_background();
ImageObject* titler_get_interpolated_background_image();
ImageObject* titler_get_renderer_background_image();
// 640 x 480 without a background image.
void titler_get_bg_resolution(int* width, int* height);
int at_background_keyframe(int cell);
int background_copy_data();
// The images as they stand (render preparation, snapshot, tests).
ImageObject* titler_background_image();
ImageObject* titler_view_background_image();
int16_t titler_home_box_view();
int16_t titler_overlay_clear();

// ---- time ----
void titler_update_background_image_time(int cell, int rendering);
ImageObject* titler_update_interpolated_background_image(int cell, int rendering);
// Blends the two keys' fill images into out at cell t (one key: a copy).
void combine_images(style_keyframe* earlier, style_keyframe* later, ImageObject* out, float t);
// A new image of the bounds with the same pixels (resampled), colour or
// gradient corners; null for an image of another kind.
ImageObject* clone_image(ImageObject* image, const char* name, const ImageBounds* bounds);

// ---- keyframe edits ----
int record_bg_keyframe(int cell);
void delete_background_keyframe(int cell);
void copy_background_keyframe();
void titler_paste_background_surface(titler* t);
void titler_set_recording_bg_keyframe(int flag);

// ---- setting the background ----
void titler_set_background_surface(titler* t, const surface_color* colour);
void titler_set_bg_image(titler* t, ImageObject* image);
void titler_set_bg_image_nodraw(titler* t, ImageObject* image);
void titler_background_resize(int inform, int force);
// Deletes the image unless something of the title still uses it.
void titler_delete_background_image(titler* t, ImageObject* image);
void destroy_resized_background_image();

// ---- edit window ----
// The clear-viewport operation of the edit camera's drawing device.
void titler_clear_background();
void titler_draw_home_box(titler* t);
void set_home_box_view(int on);
void toggle_home_box_view();
void titler_overlay_clear_on();
void titler_overlay_clear_off();

// Back to the start: no images (all three destroyed), flags as at start
// (tests).
void titler_background_forget();

}  // namespace orvane
