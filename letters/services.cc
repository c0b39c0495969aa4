/*
 * Supplies the fallback functions behind three service tables, so callers get harmless answers
 * before a provider installs its own. The slot lists name these functions, and the macros at the
 * end build the tables from them. Titler and preference slots are called by plain name, text block
 * slots through text_blocks().
 */
#include "letters/services.h"

#include <cmath>

#include "core/vector.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"

namespace orvane {

namespace {

// The titler's lights before any light tool or title file changed them.
void default_lights(vector colours[4], float angles[4], vector* ambient) {
  const float pi = static_cast<float>(M_PI);
  const vector c[4] = {{0, 0, 0}, {0.35f, 0.35f, 0.35f}, {0, 0, 0}, {1, 1, 1}};
  // Paired by index with the colours: only the grey light at 5 pi / 4 (225 degrees) and the white
  // one at pi / 4 (45 degrees) are not black.
  const float a[4] = {7 * pi / 4, 5 * pi / 4, 3 * pi / 4, pi / 4};
  for (int i = 0; i < 4; ++i) {
    // Each output may be null, so a caller can ask for the angles alone.
    if (colours) colours[i] = c[i];
    if (angles) angles[i] = a[i];
  }
  if (ambient) *ambient = {0.1f, 0.1f, 0.1f};
}

int answer_0() { return 0; }
int snap_off(vector*) { return 1; }
void no_matrix_snap(float*) {}
void no_vector_snap(vector*) {}
demon* no_edit_window() { return nullptr; }
void no_draw_switch(int) {}
void nothing() {}
void no_margin_hooks(generic_object3d*) {}

void output_720_486(int* width, int* height) {
  if (width) *width = 720;
  if (height) *height = 486;
}

int no_style_keys(const text_block*) { return 0; }
float opaque(text_block*) { return 1.0f; }
int block_still(text_block*) { return 0; }
// Owned by the program's thread: letters are swept there.
int dropshadows_only_value = 0;
// Replace this slot and its setter together; with just one installed, the other would still use
// this variable.
int stored_dropshadows_only() { return dropshadows_only_value; }
void store_dropshadows_only(int value) { dropshadows_only_value = value; }
void colours_unchanged(vector*, int, text_block*, int, const float*) {}

}  // namespace

ORVANE_SEAM_DEFINE(titler_services, ORVANE_TITLER_SLOTS, install_titler_services, current_titler_services)
ORVANE_SEAM_DEFINE_WITHOUT_FORWARDERS(text_block_services, ORVANE_TEXT_BLOCK_SLOTS, install_text_block_services,
                                      text_blocks)
ORVANE_SEAM_DEFINE(preference_services, ORVANE_PREFERENCE_SLOTS, install_preference_services,
                   current_preference_services)

}  // namespace orvane
