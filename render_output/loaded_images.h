#pragma once
// The images loaded for backgrounds and surfaces: the loader that turns an
// image state into an image (reusing one loaded for an equal state, asking
// for another file name, scaling to the size the caller needs), one list
// that follows the animation time and is destroyed at exit, and the map
// from the image tools' format codes to image file types.
namespace orvane {
struct ImageObject;
struct image_state;
}  // namespace orvane

namespace orvane::rendering {

int convert_to_ait(int format);
void set_image_time(int frame, int flag);
// The count, and a new copy of the list in *copy (free with delete[]).
int get_image_list(ImageObject*** copy);
// Destroys a listed image and takes it off the list; any image, listed or
// not, stops being reused.
void delete_image(ImageObject* image);
// True when the image is on the loaded-image list.
bool is_loaded_image(const ImageObject* image);
void destroy_all_images();
// The image loader's: a new image joins the list.
void add_loaded_image(ImageObject* image);

// The image the state names, or null. Width and height both -1: any size,
// no scaling. With ask, an unreadable file leads to the "Select Image"
// dialog; a file picked there is what later loads of the same state reuse,
// and the state is rewritten to it. A given text buffer is emptied.
ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* text);
// Clear: images of more than one frame are never reused.
void set_vorn_segment_reuse(int flag);
// The "Select Image" window's close callback: the pick was cancelled.
void select_image_closed(void* argument);

}  // namespace orvane::rendering
