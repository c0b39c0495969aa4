#include "render_output/render_preproc.h"

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "image/image.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/warp_uv.h"
#include "scene/object3d.h"
#include "text/render_channels.h"
#include "text/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"

namespace orvane::rendering {

namespace {

struct preproc_state {
  int escape = 0;
  int soft_shadow_size = 3;
  float soft_shadow_intensity = 1.0f;
  float reveal = 1.0f;
  ChannelObject* bg_channel = nullptr;
};

preproc_state& state() {
  static preproc_state s;
  return s;
}

}  // namespace

void render_preproc(titler* t) {
  clear_render_escape();
  if (!t || !t->block_set) return;
  // The live list directly: the blocks' own renders walk sets with cursors.
  for (object* o = t->block_set->live; o; o = o->next) {
    text_block* b = reinterpret_cast<text_block*>(o);
    const bool was_visible = (o->flags & kFlagVisible) != 0;
    o->flags |= kFlagVisible;
    text_block_make_render_style_keyframe_channels(b, t->edit_camera);
    text_block_assign_uv_coords(b);
    send_message(o, kMsgRender, nullptr, t->edit_camera);
    if (!was_visible) o->flags &= static_cast<uint16_t>(~kFlagVisible);
    if (inq_render_escape()) break;
  }
}

void titler_terminate_render_preproc(titler* t) {
  if (t && t->letter_set) {
    for (object* o = t->letter_set->live; o; o = o->next) {
      letter* l = reinterpret_cast<letter*>(o);
      text_attribute* a = nullptr;
      send_message(o, kMsgGetAttributes, nullptr, &a);
      if (l->external_character) {
        unadapt_unloaded_character(l->external_character, static_cast<float>(display_tolerance));
      } else if (a && a->font && a->font->outline_font) {
        unadapt_character(a->font->outline_font, l->character_code, display_tolerance);
      }
      send_message(o, kMsgSetAttributes, nullptr, a);
    }
  }
  // The toggle clears the flag itself as it leaves sketch mode.
  if (t && t->sketch_mode) titler_toggle_sketch_mode(t);
  terminate_render_preproc();
  destroy_warp_uvs();
}

void render_preproc_reveal(double fraction) { state().reveal = static_cast<float>(fraction); }
float inq_render_reveal() { return state().reveal; }

void clear_render_escape() { state().escape = 0; }
void set_render_escape() { state().escape = 1; }
int inq_render_escape() { return state().escape; }
int get_render_escape() { return state().escape; }

void titler_set_soft_shadow(int size, const float* intensity) {
  state().soft_shadow_size = size;
  if (intensity) state().soft_shadow_intensity = *intensity;
}
int titler_get_soft_shadow_size() { return state().soft_shadow_size; }
void titler_set_soft_shadow_size(int size) { state().soft_shadow_size = size; }
float titler_get_soft_shadow_intensity() { return state().soft_shadow_intensity; }

void set_bg_channel(ChannelObject* channel) { state().bg_channel = channel; }
ChannelObject* get_bg_channel() { return state().bg_channel; }

ImageObject* get_bg_image() {
  ImageObject* copy = titler_view_background_image();
  if (copy && getImageChannel(copy, 1) == state().bg_channel) return copy;
  return titler_background_image();
}

void render_preproc_forget() { state() = preproc_state{}; }

}  // namespace orvane::rendering
