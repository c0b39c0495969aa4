/*
 * Switches the titler between sketch and full letters, and refreshes value fields and cached
 * drawings. The toggle flattens the outlines again with another setting, has each letter rebuild
 * from them, drops the blocks' display lists and only then asks for a redraw, since each step uses
 * what the one before it left.
 */
#include "titler/editor/sketch_mode.h"

#include "core/gl.h"
#include "core/smpte.h"
#include "geometry/flatten.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

// The next object is looked up from the current one after f returns, so f must not destroy it. The
// cast needs T to begin with its object header.
template <typename T, typename F>
void each(set* s, F f) {
  if (!s) return;
  for (object* o = get_first_object(s); o; o = get_next_object(s)) f(reinterpret_cast<T*>(o));
}

// Every object of every set of the class, the sets walked as the class
// lists them.
template <typename F>
void each_of_class(object_class* cls, F f) {
  if (!cls) return;
  for (set* s = cls->sets; s; s = s->next_set)
    for (object* o = get_first_object(s); o; o = get_next_object(s)) f(o);
}

}  // namespace

void titler_toggle_sketch_mode(titler* t) {
  if (!t) return;
  gl_wait_cursor_on();
  t->sketch_mode = t->sketch_mode ? 0 : 255;
  if (t->sketch_mode) {
    each<font>(t->font_set, [](font* f) {
      if (f->outline_font) vectorize_font(f->outline_font, 50.0);
    });
    // A letter with a character of its own does not draw on its font's outlines, so it is
    // flattened separately; other letters are left to their font.
    each<letter>(t->letter_set, [](letter* l) {
      if (!l->external_character) return;
      vectorize_character(l->external_character, 50.0);
      self_intersect_character(l->external_character, 1);
    });
    fast_letters_on();
  } else {
    each<font>(t->font_set, [](font* f) {
      if (!f->outline_font) return;
      vectorize_font(f->outline_font, 10.0);
      self_intersect_font(f->outline_font, 0);
      // Meshing comes last because it has to work on the newly flattened and repaired outline.
      retmesh_font(f->outline_font);
    });
    each<letter>(t->letter_set, [](letter* l) {
      if (!l->external_character) return;
      vectorize_character(l->external_character, 10.0);
      self_intersect_character(l->external_character, 1);
      tmesh_unloaded_character(l->external_character);
    });
    fast_letters_off();
  }
  // Setting a letter's attributes again rebuilds its geometry.
  each<letter>(t->letter_set, [](letter* l) {
    void* attributes = nullptr;
    send_message(&l->base.header, kMsgGetAttributes, nullptr, &attributes);
    send_message(&l->base.header, kMsgSetAttributes, nullptr, attributes);
  });
  // The cached lists still hold the old shapes, so they go before the redraw.
  titler_destroy_gl_objects(t);
  send_message(t->event_demon, kMsgDemonDraw);
  gl_wait_cursor_off();
}

void titler_destroy_gl_objects(titler* t) {
  if (!t) return;
  each<text_block>(t->block_set, [](text_block* b) { text_block_destroy_display_list(b); });
}

void update_all_titler_value_demons() {
  // Edit-time fields are edit value fields too: the frame rate is theirs.
  each_of_class(Edit_Value_Demon_Class, [](object* o) {
    float value = 0;
    send_message(o, kMsgGetValue, nullptr, &value);
    send_message(o, kMsgUpdateValue, nullptr, &value);
  });
  each_of_class(Edit_Time_Demon_Class, [](object* o) {
    auto* f = reinterpret_cast<edit_time_demon*>(o);
    int value = 0;
    // The value is read before the field takes the new frame rate and written back after it, so
    // the field shows the value again at the new rate.
    send_message(o, kMsgGetValue, nullptr, &value);
    f->frame_rate = static_cast<int32_t>(get_smpte_frame_rate());
    send_message(o, kMsgUpdateValue, nullptr, &value);
  });
}

}  // namespace orvane
