#include "render_output/render_preproc.h"

#include "core/work_pool.h"
#include "geometry/flatten.h"
#include "geometry/kept_mesh.h"
#include "geometry/mesher.h"
#include "image/image.h"
#include "keyframer/warp_keys.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/warp_uv.h"
#include "letters/passes.h"
#include "scene/object3d.h"
#include "scene/render_bag.h"
#include "render_output/render_setup.h"
#include "text/render_channels.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "warp/warp.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"

namespace orvane::rendering {

namespace {

// The program thread's, for renders that bind none.
preproc_state program_state;
constinit thread_local preproc_state* bound_state = nullptr;

preproc_state& state() { return bound_state ? *bound_state : program_state; }

}  // namespace

preproc_scope::preproc_scope(preproc_state* state) : saved_(bound_state) { bound_state = state; }
preproc_scope::~preproc_scope() { bound_state = saved_; }
const preproc_state& program_preproc_state() { return program_state; }

namespace {

// The blocks' renders in order, each made visible for it; stops at an escape.
void render_blocks(titler* t) {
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

// Runs the letters' renders once ahead, in a bag of this thread's own that
// numbers as the shared one will, only to note the meshes not kept yet;
// meshes those on the pool and keeps them, so that the render itself finds
// every mesh kept. Refinements of a font's flattening are held back (and
// end the look-ahead): the render makes them in its own order.
// The look-ahead walks the letters a second time; it runs only while the
// last render pass missed a mesh or the last look-ahead found some, or
// nothing is kept. The program thread's: the letters are walked there.
bool look_ahead_pays = true;

void mesh_letters_ahead(titler* t) {
  if (work_pool_workers() < 2 || !kept_meshes_on() || keyframing::inq_warp_mesh_on() || inq_make_bitmaps()) return;
  // An empty store (a program's first render, or after its meshes were
  // forgotten) is a frame of misses.
  if (!look_ahead_pays && get_kept_mesh_stats().entries > 0) return;
  const float tolerance = mesher_tolerance;
  const int width_positive = outline_width_positive;
  const float alpha = letter_alpha;
  const int32_t shadows = inq_text_block_dropshadows_only();
  const int counter = r_get_precedence_counter();
  {
    r_thread_bag bag;
    r_set_precedence_counter(counter);
    hold_flattening_refinement(true);
    begin_kept_mesh_gathering();
    render_blocks(t);
    hold_flattening_refinement(false);
  }
  mesher_tolerance = tolerance;
  outline_width_positive = width_positive;
  letter_alpha = alpha;
  set_text_block_dropshadows_only(shadows);
  if (inq_render_escape())
    drop_gathered_meshes();
  else if (mesh_gathered_on_pool() == 0)
    look_ahead_pays = false;
}

}  // namespace

void render_preproc(titler* t) {
  clear_render_escape();
  if (!t || !t->block_set) return;
  mesh_letters_ahead(t);
  if (inq_render_escape()) return;
  const int64_t misses = get_kept_mesh_stats().misses;
  render_blocks(t);
  if (get_kept_mesh_stats().misses != misses) look_ahead_pays = true;
}

void titler_terminate_render_preproc(titler* t) {
  if (t && t->letter_set) {
    for (object* o = t->letter_set->live; o; o = o->next) {
      text_attribute* a = nullptr;
      send_message(o, kMsgGetAttributes, nullptr, &a);
      letter_to_display_tolerance(reinterpret_cast<letter*>(o), a);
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
