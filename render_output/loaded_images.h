#pragma once
// The images loaded for backgrounds and surfaces: one list that follows the
// animation time and is destroyed at exit, and the map from the image
// tools' format codes to image file types.
namespace orvane {
struct ImageObject;
}

namespace orvane::rendering {

int convert_to_ait(int format);
void set_image_time(int frame, int flag);
// The count, and a new copy of the list in *copy (free with delete[]).
int get_image_list(ImageObject*** copy);
void delete_image(ImageObject* image);
void destroy_all_images();
// The image loader's: a new image joins the list.
void add_loaded_image(ImageObject* image);

}  // namespace orvane::rendering
