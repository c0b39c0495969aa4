#include "titler/editor/current_block.h"

// Placeholder bodies until this file is written.
namespace orvane {

void titler_select_block(text_block*, titler*, int16_t, int16_t) { }
int attribute_in_block(text_attribute*, text_block*) { return 0; }
void titler_update_letter_attributes(titler*, int16_t) { }
void titler_update_block_attributes(titler*) { }
void titler_new_column(titler*) { }

}  // namespace orvane
