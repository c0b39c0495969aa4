#pragma once
// Assigning attributes to the flagged letters, splitting shared attributes,
// the point-size drag and collecting what nothing uses.
namespace orvane {

struct titler;
struct object;

int titler_drag_point_size(object* event_demon, void* sender, void* record, void* extra = nullptr);
int titler_release_point_size(object* event_demon, void* sender, void* record, void* extra = nullptr);
void titler_drag_point_size_block(titler* t);
void titler_drag_point_size_letters(titler* t);
void titler_get_margin_offsets(titler* t);
void titler_selective_reformat(titler* t);
// Clears the assign flag (bit 0) of every letter and every text attribute.
void titler_clear_assign_flags(titler* t);
// kind: 0 point size, 1 font, 2 surface.
void titler_make_unique_attributes(titler* t, int kind);
void titler_assign_point_size_attribute(titler* t);
void titler_assign_font_attribute(titler* t);
void titler_assign_surface_attribute(titler* t);
void titler_garbage_collect_images(titler* t);

}  // namespace orvane
