#pragma once
// Generic demons: demons whose behaviour is one procedure word per message
// (generic_word in core/demon.h). Each method calls its word when set and
// falls back to the plain demon method when not.

#include "core/demon.h"

namespace orvane {

// Generic-demon code beyond the UI family's.
enum generic_demon_message : int {
  kMsgSpecial = 71,  // the special word: what a composite's parts tell it
};

extern object_class* Generic_Demon_Class;
extern set* Generic_Demon_Set;

object_class* create_generic_demon_class();
// Width and height in pixels (no design-space scaling).
generic_demon* create_generic_demon(set* s, int width, int height);
void init_generic_demon(generic_demon* d);
// Draw procedure for generic demons without a look of their own.
int no_draw(object* o, void* sender, void* argument, void* extra = nullptr);

int generic_demon_none(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b1_up(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b1_down(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b2_up(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b2_down(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b3_up(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b3_down(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b1_double_click(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b2_double_click(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_b3_double_click(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_box_in(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_box_out(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_locmove(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_pop(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_push(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_draw(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_keystroke(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_init(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_destroy(object* o, void* sender = nullptr, void* argument = nullptr,
                          void* extra = nullptr);
int generic_demon_special(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_set(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_get(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_update(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_load(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_save(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_move(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_set_name(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_get_name(object* o, void* sender, void* argument, void* extra = nullptr);
int generic_demon_pick(object* o, void* sender, void* argument, void* extra = nullptr);

}  // namespace orvane
