#pragma once
// What image garbage collection asks of the paste buffer, the colour
// panels' swatch slots and the render pipeline's list of loaded images.
// Null slots keep the stand-ins.
#include <vector>

namespace orvane {

struct ImageObject;
struct letter;

struct titler_image_sources {
  // A copy of the loaded images. Stand-in until the render pipeline keeps
  // its image list: none.
  void (*get_image_list)(std::vector<ImageObject*>* out);
  // The images the colour panels still hold; answers how many (at most 4).
  // Unless replaced: the panels' swatch slots.
  int (*swatch_mgr_images_pending)(ImageObject* out[4]);
  // Non-zero when a paste-buffer letter uses the image. Unless replaced:
  // the paste buffer's own answer.
  int (*check_paste_buffer_reference_image)(ImageObject* image);
  // The paste buffer's letters. Unless replaced: the paste buffer's.
  void (*paste_buffer_letters)(std::vector<letter*>* out);
  // Stand-ins until the render pipeline keeps its image list: "image", and
  // the image destroyed (nothing else holds it).
  const char* (*image_name)(ImageObject* image);
  void (*delete_image)(ImageObject* image);
};

// Returns the previous table.
titler_image_sources install_titler_image_sources(const titler_image_sources& s);
const titler_image_sources& titler_image_source_table();

}  // namespace orvane
