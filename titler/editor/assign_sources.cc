/*
 * Holds the table of functions through which image collection reaches the image list, the colour
 * panels and the paste buffer. It starts with defaults, and installing another table replaces it
 * slot by slot, so callers can call through a slot without testing for null.
 */
#include "titler/editor/assign_sources.h"

#include "image/image.h"
#include "titler/editor/copy_paste.h"
#include "titler/tools/colour_panel.h"

namespace orvane {

namespace {

// An empty list leaves the collector no images to delete.
void no_images(std::vector<ImageObject*>* out) {
  if (out) out->clear();
}
int panel_swatches(ImageObject* out[4]) {
  int count = 0;
  swatch_mgr_images_pending(out, &count);
  return count;
}
const char* plain_name(ImageObject*) { return "image"; }
// Nothing else holds an image the background let go of.
void destroy_image(ImageObject* image) { destroyImageObject(image); }

const titler_image_sources kStandIns = {
    .get_image_list = no_images,
    .swatch_mgr_images_pending = panel_swatches,
    .check_paste_buffer_reference_image = check_paste_buffer_reference_image,
    .paste_buffer_letters = paste_buffer_letters,
    .image_name = plain_name,
    .delete_image = destroy_image,
};
titler_image_sources current = kStandIns;

template <typename F>
void keep(F& slot, F given, F stand_in) {
  // A null slot goes back to the default, not to the function installed before it.
  slot = given ? given : stand_in;
}

}  // namespace

titler_image_sources install_titler_image_sources(const titler_image_sources& s) {
  // Copied before the slots change; installing the returned table again restores the earlier
  // state.
  const titler_image_sources previous = current;
  keep(current.get_image_list, s.get_image_list, kStandIns.get_image_list);
  keep(current.swatch_mgr_images_pending, s.swatch_mgr_images_pending, kStandIns.swatch_mgr_images_pending);
  keep(current.check_paste_buffer_reference_image, s.check_paste_buffer_reference_image,
       kStandIns.check_paste_buffer_reference_image);
  keep(current.paste_buffer_letters, s.paste_buffer_letters, kStandIns.paste_buffer_letters);
  keep(current.image_name, s.image_name, kStandIns.image_name);
  keep(current.delete_image, s.delete_image, kStandIns.delete_image);
  return previous;
}

const titler_image_sources& titler_image_source_table() { return current; }

}  // namespace orvane
