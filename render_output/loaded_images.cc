#include "render_output/loaded_images.h"

#include <algorithm>
#include <vector>

#include "core/gl.h"
#include "image/image.h"
#include "titler/tools/background.h"

namespace orvane::rendering {

namespace {

std::vector<ImageObject*>& loaded() {
  static std::vector<ImageObject*> list;
  return list;
}

}  // namespace

int convert_to_ait(int format) {
  static constexpr int kTypes[] = {2, 6, 3, 7, 8, 11, 14, 15, 10};
  return format >= 0 && format < 9 ? kTypes[format] : 0;
}

void set_image_time(int frame, int flag) {
  gl_wait_cursor_on();
  for (ImageObject* image : loaded())
    if (image && image->methods) image->methods->SetTime(image, frame);
  titler_update_background_image_time(frame, flag);
  gl_wait_cursor_off();
}

int get_image_list(ImageObject*** copy) {
  const int count = static_cast<int>(loaded().size());
  if (copy) {
    *copy = new ImageObject*[count > 0 ? count : 1];
    std::copy(loaded().begin(), loaded().end(), *copy);
  }
  return count;
}

void delete_image(ImageObject* image) {
  auto& list = loaded();
  auto it = std::find(list.begin(), list.end(), image);
  if (it != list.end()) {
    list.erase(it);
    destroyImageObject(image);
  }
}

void destroy_all_images() {
  // The list keeps its count: what stays are dangling entries nobody reads
  // after exit, so null them instead.
  for (ImageObject*& image : loaded()) {
    destroyImageObject(image);
    image = nullptr;
  }
}

void add_loaded_image(ImageObject* image) {
  if (image) loaded().push_back(image);
}

}  // namespace orvane::rendering
