/*
 * Thin calls onto the graphics layer's objects; a list from gl_make_obj records until gl_close_obj
 * ends it.
 */
#include "letters/display_lists.h"

#include "platform/gfx/gfx.h"

namespace orvane {

int gl_make_obj() {
  gfx::Object id = gfx::genobj();
  gfx::makeobj(id);
  return static_cast<int>(id);
}

void gl_close_obj() { gfx::closeobj(); }

void gl_call_obj(int id) { gfx::callobj(id); }

void gl_delete_obj(int id) { gfx::delobj(id); }

}  // namespace orvane
