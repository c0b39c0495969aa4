/*
 * Keeps one process-wide mask of letter parts; each part setter ORs in its own bit, so parts
 * gather until the whole value is replaced.
 */
#include "text_style/surface.h"

namespace orvane {

namespace {
int32_t surface_assign_vector = 0;
}  // namespace

int32_t text_block_get_assign_vector() { return surface_assign_vector; }
// Overwrites the mask, the one way here to drop a bit: fill then outline leaves 3, and writing 0
// starts again.
void text_block_set_assign_vector(int32_t value) { surface_assign_vector = value; }
void text_block_set_fill_assign_vector() { surface_assign_vector |= kAssignFill; }
int32_t text_block_get_fill_assign_vector() { return surface_assign_vector & kAssignFill; }
void text_block_set_outline_assign_vector() { surface_assign_vector |= kAssignOutline; }
int32_t text_block_get_outline_assign_vector() { return surface_assign_vector & kAssignOutline; }
void text_block_set_dropshadow_assign_vector() { surface_assign_vector |= kAssignDropshadow; }
int32_t text_block_get_dropshadow_assign_vector() { return surface_assign_vector & kAssignDropshadow; }

}  // namespace orvane
