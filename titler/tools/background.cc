/*
 * Keeps the picture behind the title in one shared record and brings it up to date for a given
 * cell. A time update asks the hidden block whether it follows its style keys, makes the governing
 * key's image the current one and, between two keys, blends their images into a third. The edit
 * window paints a copy at its own size, while the renderer takes the blend or the current image
 * directly. Since the view copy and the blend can be the same object, the code that destroys
 * either one first clears the other pointer. Images that letters, blocks, attributes or the paste
 * buffer still use outlive their time as background.
 */
#include "titler/tools/background.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/demon.h"
#include "core/gl.h"
#include "core/widget_services.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/synthetic_channels.h"
#include "letters/letter.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/object3d.h"
#include "text/style_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "warp/warp.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/snap.h"
#include "titler/editor/titler.h"
#include "titler/editor/view_window.h"
#include "widgets/tools/colour_tool.h"

namespace orvane {

namespace {

// One record for the whole program. The view copy and the blend may be one object, which must then
// be destroyed once only. The two int16_t flags are tested only against zero, so 1 and 255 mean
// the same.
struct background_images {
  ImageObject* image = nullptr;         // the current background
  ImageObject* view_copy = nullptr;     // at the view-window size, owned
  ImageObject* interpolated = nullptr;  // owned unless it is the view copy
  int interpolating = 0;
  int recording = 0;
  // Nonzero makes titler_clear_background use the plain viewport clear, zero the variant that
  // leaves out the overlay.
  int16_t overlay_clear = 255;
  int16_t home_box_view = 255;
  // Set by the first keyframe copy and cleared again only by titler_background_forget.
  int copied = 0;
};
background_images bg;

// The background window's own titler wins over the global one, and the result can still be null.
titler* bg_titler() {
  if (background_win && background_win->user_data) return static_cast<titler*>(background_win->user_data);
  return the_titler;
}

object* block_object(titler* t) {
  return t && t->background_block ? &t->background_block->base.base.header : nullptr;
}

// Answers -1 for a missing image or channel, so two missing images compare as the same kind.
int channel_kind(ImageObject* image) {
  ChannelObject* c = image ? getImageChannel(image, kSubtypeRGBA) : nullptr;
  return c ? c->type : -1;
}

// A null image has no size and answers false, which lets callers test a failed copy without a
// check of their own.
bool has_size(ImageObject* image, int width, int height) {
  return image && image->bounds.width == width && image->bounds.height == height;
}

ImageBounds view_bounds() {
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  return ImageBounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
}

// The view copy goes; the interpolated image goes with it when it is the same.
void drop_view_copy() {
  // This must come before the destroy, or the blend pointer would be left on a dead image.
  if (bg.interpolated == bg.view_copy) bg.interpolated = nullptr;
  destroyImageObject(bg.view_copy);
  bg.view_copy = nullptr;
}

// The old copy is destroyed only after the new one is made: the source may
// be the old copy itself.
void rebuild_view_copy(ImageObject* source, int inform_box, int force) {
  if (!source) return;
  ImageObject* old = bg.view_copy;
  bg.view_copy = nullptr;
  const ImageBounds vb = view_bounds();
  // Without force, a source already at the view size gets no copy: view_copy stays null and the
  // edit window paints the source itself.
  if (force || !has_size(source, vb.width, vb.height)) {
    void* box = nullptr;
    // Only stored pixels need resampling, so only they bring up the message box. Constant and
    // gradient images are remade from a few values.
    if (inform_box && channel_kind(source) == kChannelStored) box = inform("resizing background image", 1, 500, 500);
    bg.view_copy = clone_image(source, "view window background image", &vb);
    if (box) send_message(static_cast<object*>(box), kMsgDestroy);
  }
  if (old) {
    if (bg.interpolated == old) bg.interpolated = nullptr;
    destroyImageObject(old);
  }
}

// A surface can hold an image in its fill, outline or drop shadow, and a reference from any of the
// three keeps the image alive.
bool uses_image(const surface& s, ImageObject* image) {
  return s.fill.color.image_source.image == image || s.outline.color.image_source.image == image ||
         s.dropshadow.color.image_source.image == image;
}
bool attribute_uses(void* attribute, ImageObject* image) {
  return attribute && uses_image(static_cast<text_attribute*>(attribute)->surface, image);
}
bool block_uses(text_block* b, ImageObject* image) {
  if (!b) return false;
  if (attribute_uses(b->base.base.attributes, image)) return true;
  // Keys count even when the block does not show them now, because take_keyframe will read their
  // images when the time reaches them.
  for (style_keyframe* k = b->style_keys; k; k = k->next)
    if (uses_image(k->surface, image)) return true;
  return false;
}

// The paste buffer is asked first, so its claim holds even without a titler. After that come live
// letters, live blocks with their keys, the hidden background block and the two loose attributes.
bool image_in_use(titler* t, ImageObject* image) {
  if (check_paste_buffer_reference_image(image)) return true;
  if (!t) return false;
  if (t->letter_set)
    for (object* o = t->letter_set->live; o; o = o->next)
      if (attribute_uses(reinterpret_cast<letter*>(o)->base.attributes, image)) return true;
  if (t->block_set)
    for (object* o = t->block_set->live; o; o = o->next)
      if (block_uses(reinterpret_cast<text_block*>(o), image)) return true;
  return block_uses(t->background_block, image) || attribute_uses(t->background_attribute, image) ||
         attribute_uses(t->current_attribute, image);
}

// The keyframe's fill becomes the background; answers its image.
ImageObject* take_keyframe(titler* t, style_keyframe* k) {
  // A key without an image still sets the surface colour, but the current image stays, since
  // titler_set_bg_image_nodraw ignores null.
  set_background_surface(&k->surface.fill.color);
  titler_set_bg_image_nodraw(t, k->surface.fill.color.image_source.image);
  return k->surface.fill.color.image_source.image;
}

// The state starts at 0, so a block that does not answer counts as not following its keys. Here 1
// means the keys are followed, and 2 is what the setters below send for a fixed surface.
int32_t block_state(object* b) {
  int32_t state = 0;
  send_message(b, kMsgBlockGetGlobalSurface, nullptr, &state);
  return state;
}
int32_t key_at(object* b, int cell) {
  int32_t on = 0;
  // The cell travels as the pointer value itself, not as the address of an int.
  send_message(b, kMsgBlockGetOnStyleKeyframe, reinterpret_cast<void*>(static_cast<intptr_t>(cell)), &on);
  return on;
}

// Makes the blend for a cell between two keys, at the output size when rendering and at the view
// size otherwise. Answers null in keyboard mode, on a key, or when the block has no keys or does
// not follow them. The result stays owned by the record.
ImageObject* blend(titler* t, int cell, int rendering) {
  text_block* b = t->background_block;
  if (t->keyboard_mode || key_at(block_object(t), cell) || !b->style_keys || block_state(block_object(t)) != 1 ||
      !bg.image)
    return nullptr;
  // Held at 1 for the whole blend and put back to 0 at the end, so an early return added in
  // between would have to reset it.
  set_block_user_cancel(1);
  int w = 0, h = 0;
  if (rendering) upref_get_output_res(&w, &h);
  else upref_get_view_window_res(&w, &h);
  // One blend image serves both sizes. With a 960 x 540 view and 1920 x 1080 output, changing
  // between viewing and rendering discards it and makes a new one.
  if (bg.interpolated && !has_size(bg.interpolated, w, h)) {
    // The view copy is the same object here, so its pointer has to go before the image does.
    if (bg.interpolated == bg.view_copy) bg.view_copy = nullptr;
    destroyImageObject(bg.interpolated);
    bg.interpolated = nullptr;
  }
  if (!bg.interpolated) {
    const ImageBounds bounds = {bg.image->bounds.x0, static_cast<int16_t>(w), bg.image->bounds.y0,
                                static_cast<int16_t>(h)};
    // The blend is a stored image whatever the keys hold, because combine_images writes it byte by
    // byte.
    bg.interpolated = createStoredImageObject("interpolated background image", &bounds);
  }
  // Either key may be null or have no image. The later key comes second, so its channel is the one
  // left set as background channel when both have images.
  for (style_keyframe* k : {b->from_key[kPartFill], b->to_key[kPartFill]}) {
    ImageObject* image = k ? k->surface.fill.color.image_source.image : nullptr;
    if (!image) continue;
    ChannelObject* channel = getImageChannel(image, kSubtypeRGBA);
    k->render_channel[kPartFill] = channel;
    set_bg_channel(channel);
  }
  if (bg.interpolated) combine_images(b->from_key[kPartFill], b->to_key[kPartFill], bg.interpolated, cell);
  set_block_user_cancel(0);
  return bg.interpolated;
}

// Edit-area drawing helpers: through the camera's device when it has them.
virtual_device* device_of(titler* t) { return t && t->edit_camera ? t->edit_camera->view.device : nullptr; }

// The image's channel must be a gradient, as the cast to the gradient methods is unchecked;
// titler_clear_background calls this for that kind only.
void paint_gradient(titler* t, ImageObject* image) {
  camera* cam = t->edit_camera;
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  if (!cam || !c) return;
  vector p{};
  float window[6] = {};
  send_message(&cam->base.header, kMsgGetPosition, nullptr, &p);
  send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, window);
  double corner[4][4] = {};
  static_cast<const GradientChannelMethods*>(c->methods)
      ->GetCorners(c, corner[0], corner[1], corner[2], corner[3], nullptr, nullptr, nullptr, nullptr);
  // The quad is centred on the camera, so it fills the window wherever the camera has moved. With
  // the camera at x 360 and a window 720 wide it runs from 0 to 720.
  const float hw = window[kWindowWidth] / 2, hh = window[kWindowHeight] / 2;
  // Vertices top-left, bottom-left, bottom-right, top-right: the gradient's
  // corner order.
  const float v[4][3] = {
      {p.x - hw, p.y + hh, 0}, {p.x - hw, p.y - hh, 0}, {p.x + hw, p.y - hh, 0}, {p.x + hw, p.y + hh, 0}};
  float colours[4][3];
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) colours[i][k] = static_cast<float>(corner[i][k]);
  virtual_device* d = device_of(t);
  // Packs the chosen vertices and their colours into contiguous arrays, as the fill calls take
  // plain float pointers. At most four vertices fit.
  auto fill = [&](std::initializer_list<int> order) {
    float pts[4][3], cols[4][3];
    int n = 0;
    for (int i : order) {
      std::memcpy(pts[n], v[i], sizeof pts[n]);
      std::memcpy(cols[n], colours[i], sizeof cols[n]);
      ++n;
    }
    if (d && d->fill_polygon) d->fill_polygon(&pts[0][0], &cols[0][0], n);
    else gl_fill_polygon(&pts[0][0], &cols[0][0], n);
  };
  // In this mode the quad is drawn as two triangles that share the edge between bottom-right and
  // top-left. Otherwise one four-cornered polygon does it.
  if (!gl_full_color() && gl_inq_double_buffer()) {
    fill({1, 2, 0});
    fill({2, 3, 0});
  } else {
    fill({0, 1, 2, 3});
  }
}

void draw_edit_window(titler* t) {
  if (t && t->event_demon) send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
}

}  // namespace

// ---- queries ----

text_block* titler_background_text_block(titler* t) { return t ? t->background_block : nullptr; }

// Tells whether the block follows its keys at all. The record's interpolating flag is narrower: it
// is set only for a cell that has a key both before and after it.
int titler_interpolating_background() {
  titler* t = bg_titler();
  text_block* b = t ? t->background_block : nullptr;
  return b && b->style_keys && block_state(block_object(t)) == 1 ? 1 : 0;
}

ImageObject* titler_get_interpolated_background_image() { return bg.interpolating ? bg.interpolated : nullptr; }

// Between two keys this is the blend; on a key, before the first or after the last it is the key's
// own image, which take_keyframe has made current.
ImageObject* titler_get_renderer_background_image() { return bg.interpolating ? bg.interpolated : bg.image; }

void titler_get_bg_resolution(int* width, int* height) {
  const int w = bg.image ? bg.image->bounds.width : 640, h = bg.image ? bg.image->bounds.height : 480;
  if (width) *width = w;
  if (height) *height = h;
}

int at_background_keyframe(int cell) {
  background_state* s = get_background_state();
  object* b = block_object(s ? s->t : nullptr);
  return b ? key_at(b, cell) : 0;
}

int background_copy_data() { return bg.copied; }
ImageObject* titler_background_image() { return bg.image; }
ImageObject* titler_view_background_image() { return bg.view_copy; }
int16_t titler_home_box_view() { return bg.home_box_view; }
int16_t titler_overlay_clear() { return bg.overlay_clear; }

// ---- time ----

ImageObject* titler_update_interpolated_background_image(int cell, int rendering) {
  // Picks the image for a cell. With keys at 0, 30 and 60, cell 30 takes that key's image as it
  // is, cell 45 blends the keys at 30 and 60, and cell 80 holds the image of 60. A cell before the
  // first key takes the first key's image.
  titler* t = bg_titler();
  object* b = block_object(t);
  if (bg.recording || !b) return nullptr;
  const int32_t state = block_state(b);
  double at_cell = cell;
  send_message(b, kMsgInterpolateKeyframe, nullptr, &at_cell);
  const int32_t on_key = key_at(b, cell);
  bg.interpolating = 0;
  style_keyframe* first = t->background_block->style_keys;
  if (!first || state != 1) return nullptr;
  if (on_key) {
    for (style_keyframe* k = first; k; k = k->next)
      if (k->time == cell) return take_keyframe(t, k);
  }
  if (cell < first->time) return take_keyframe(t, first);
  // Stops at the last key that is not later than the cell. Keys must be in rising time order for
  // this.
  style_keyframe* k = first;
  while (k->next && k->next->time <= cell) k = k->next;
  ImageObject* image = take_keyframe(t, k);
  if (!k->next) return image;
  bg.interpolating = 1;
  return blend(t, cell, rendering);
}

// Mixes each byte in a straight line between the keys. With keys at 10 and 20, cell 15 gives u =
// 0.5, and bytes 100 and 201 give 150.5, stored as 150. The two key times must differ, since their
// distance is the divisor.
void combine_images(style_keyframe* earlier, style_keyframe* later, ImageObject* out, float t) {
  if (!out) return;
  if (!earlier || !later) {
    style_keyframe* only = earlier ? earlier : later;
    if (only && only->surface.fill.color.image_source.image) copyImage(only->surface.fill.color.image_source.image, out);
    return;
  }
  const float u = (t - static_cast<float>(earlier->time)) / static_cast<float>(later->time - earlier->time);
  ImageObject* a = earlier->surface.fill.color.image_source.image;
  ImageObject* z = later->surface.fill.color.image_source.image;
  if (!a || !z) {
    // Without both images there is nothing to mix, and out keeps its old pixels.
    std::fputs("missing images\n", stdout);
    return;
  }
  const int w = out->bounds.width, h = out->bounds.height;
  // Only a key image of another size is cloned to out's size. The temporaries stay null otherwise,
  // so the destroys at the end never touch a key's own image.
  ImageObject* temp_a = has_size(a, w, h) ? nullptr : clone_image(a, "temp this image", &out->bounds);
  ImageObject* temp_z = has_size(z, w, h) ? nullptr : clone_image(z, "temp next image", &out->bounds);
  ChannelObject* ca = getImageChannel(temp_a ? temp_a : a, kSubtypeRGBA);
  ChannelObject* cz = getImageChannel(temp_z ? temp_z : z, kSubtypeRGBA);
  ChannelObject* co = getImageChannel(out, kSubtypeRGBA);
  // The sizes are tested again because a clone can fail, which leaves the original, wrongly sized
  // image in use here.
  if (ca && cz && co && has_size(temp_a ? temp_a : a, w, h) && has_size(temp_z ? temp_z : z, w, h)) {
    const ImageBounds span = lineSpan(w);
    const size_t n = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
      const uint8_t* pa = ca->methods->AccessLine(ca, y, span, 1);
      const uint8_t* pz = cz->methods->AccessLine(cz, y, span, 1);
      uint8_t* po = co->methods->AccessLine(co, y, span, 0);
      // A line that cannot be reached ends the blend, and the remaining lines of out stay as they
      // were.
      if (!pa || !pz || !po) break;
      for (size_t i = 0; i < n; ++i) {
        const float e = pa[i];
        po[i] = static_cast<uint8_t>(static_cast<int>((static_cast<float>(pz[i]) - e) * u + e));
      }
      co->methods->CommitLine(co, y, span, po);
    }
  }
  destroyImageObject(temp_a);
  destroyImageObject(temp_z);
}

// The caller owns the new image. A stored image is resampled by copyImage, while a constant or
// gradient image keeps its values and only takes the new bounds.
ImageObject* clone_image(ImageObject* image, const char* name, const ImageBounds* bounds) {
  ChannelObject* c = image ? getImageChannel(image, kSubtypeRGBA) : nullptr;
  if (!c || !bounds) return nullptr;
  switch (c->type) {
    case kChannelStored: {
      ImageObject* copy = createStoredImageObject(name, bounds);
      if (copy) copyImage(image, copy);
      return copy;
    }
    case kChannelConstant: {
      uint8_t value[4] = {};
      getColorConstantImage(c, 4, value);
      return createConstantImageObject(name, bounds, kSubtypeRGBA, value);
    }
    case kChannelGradient: {
      double a[4], b[4], cc[4], d[4];
      static_cast<const GradientChannelMethods*>(c->methods)
          ->GetCorners(c, a, b, cc, d, nullptr, nullptr, nullptr, nullptr);
      return createGradImageObject(name, bounds, kSubtypeRGBA, a, b, cc, d, nullptr, nullptr, nullptr, nullptr);
    }
    default: return nullptr;
  }
}

void titler_update_background_image_time(int cell, int rendering) {
  if (bg.recording) return;
  int vw = 0, vh = 0, ow = 0, oh = 0;
  upref_get_view_window_res(&vw, &vh);
  upref_get_output_res(&ow, &oh);
  const bool differ = vw != ow || vh != oh;
  // Read before the update, which may replace the background image and drop the view copy with it.
  const int kind_r = bg.view_copy ? channel_kind(bg.view_copy) : -1;
  ImageObject* before = bg.image;
  ImageObject* i = titler_update_interpolated_background_image(cell, rendering);
  const bool blended = i && bg.interpolating;
  ImageObject* s = blended ? i : bg.image;
  const bool same = kind_r == channel_kind(s);
  const bool still = bg.image && bg.image->methods->IsStill(bg.image);
  // At equal sizes and kinds the existing copy is refilled in place and nothing is reallocated.
  if (!differ && same) {
    if (bg.view_copy && s && s != bg.view_copy) copyImage(s, bg.view_copy);
    return;
  }
  // During a render the blend must not double as the view copy. Otherwise rebuild_view_copy would
  // destroy it as the old copy, and the renderer would be left without an image.
  if (rendering && i == bg.view_copy) bg.view_copy = nullptr;
  if (blended) {
    if (rendering) {
      if (same && bg.view_copy) copyImage(i, bg.view_copy);
      else rebuild_view_copy(i, 0, 1);
    } else if (bg.view_copy != i) {
      // Outside a render the blend already has the view size, so it becomes the view copy itself
      // and the two pointers share one image from here on.
      drop_view_copy();
      bg.view_copy = i;
    }
    return;
  }
  // A still image that has not changed needs no new copy. An image that is not still is copied on
  // each update, since its pixels may differ from cell to cell.
  if (still && bg.image == before) return;
  if (same && bg.view_copy) copyImage(bg.image, bg.view_copy);
  else titler_background_resize(0, 1);
}

// ---- keyframe edits ----

int record_bg_keyframe(int cell) {
  titler* t = bg_titler();
  object* b = block_object(t);
  background_state* s = get_background_state();
  if (!b || !s) return 0;
  // The assign vector and the three part switches are global settings, so they are saved, narrowed
  // to the fill for this one key, and restored. The failure return must restore the assign vector
  // too.
  const int32_t assign = text_block_get_assign_vector();
  text_block_set_assign_vector(0);
  text_block_set_fill_assign_vector();
  text_attribute* a = nullptr;
  send_message(b, kMsgGetAttributes, nullptr, &a);
  style_keyframe* k = alloc_style_keyframe();
  if (!k) {
    text_block_set_assign_vector(assign);
    return 0;
  }
  k->time = cell;
  // The whole surface comes from the block's attributes first; the fill colour and image chosen in
  // the background state then replace its fill.
  if (a) k->surface = a->surface;
  k->surface.fill.color = s->color;
  k->surface.fill.color.image_source.image = s->image;
  const int fill = inq_keyframer_set_fill_part(), outline = inq_keyframer_set_outline_part(),
            shadow = inq_keyframer_set_dropshadow_part();
  set_keyframer_set_fill_part(1);
  set_keyframer_set_outline_part(0);
  set_keyframer_set_dropshadow_part(0);
  const int answer = send_message(b, kMsgBlockAddStyleKeyframe, nullptr, k);
  set_keyframer_set_fill_part(fill);
  set_keyframer_set_outline_part(outline);
  set_keyframer_set_dropshadow_part(shadow);
  text_block_set_assign_vector(assign);
  return answer;
}

void delete_background_keyframe(int cell) {
  if (object* b = block_object(bg_titler()))
    send_message(b, kMsgBlockDelStyleKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(cell)));
}

void copy_background_keyframe() {
  bg.copied = 1;
  if (object* b = block_object(bg_titler())) send_message(b, kMsgBlockCopyStyle);
}

void titler_paste_background_surface(titler* t) {
  object* b = block_object(t);
  if (!b || !t->background_attribute) return;
  send_message(b, kMsgBlockPasteStyle);
  // Read after the paste message, so that the surface and image set here are those the attribute
  // holds once the block has handled it.
  set_background_surface(&t->background_attribute->surface.fill.color);
  int32_t fixed = 2;
  send_message(b, kMsgBlockSetGlobalSurface, nullptr, &fixed);
  titler_set_bg_image_nodraw(t, t->background_attribute->surface.fill.color.image_source.image);
}

// While the flag is set, the time updates return at once and the background stays as it is.
void titler_set_recording_bg_keyframe(int flag) { bg.recording = flag; }

// ---- setting the background ----

void titler_set_background_surface(titler* t, const surface_color* colour) {
  object* b = block_object(t);
  if (b) {
    // State 2 stops the block from following its keys, so the next time update does not put a
    // key's image back over this surface.
    int32_t fixed = 2;
    send_message(b, kMsgBlockSetGlobalSurface, nullptr, &fixed);
  }
  if (t && t->background_attribute && colour) t->background_attribute->surface.fill.color = *colour;
  bg.interpolating = 0;
}

void titler_set_bg_image_nodraw(titler* t, ImageObject* image) {
  if (!image) return;
  // The replaced image is deleted only if nothing uses it any more. An image that belongs to a key
  // survives and can return at a later cell.
  if (bg.image && bg.image != image) titler_delete_background_image(t, bg.image);
  bg.image = image;
}

void titler_set_bg_image(titler* t, ImageObject* image) {
  if (!image) return;
  // Compared before the call below, which makes the two equal. Setting the same image again skips
  // the copy but still redraws.
  const bool changed = image != bg.image;
  titler_set_bg_image_nodraw(t, image);
  if (changed) titler_background_resize(1, 0);
  draw_edit_window(t);
}

void titler_background_resize(int inform_box, int force) {
  if (!bg.image) return;
  rebuild_view_copy(bg.image, inform_box, force);
}

void titler_delete_background_image(titler* t, ImageObject* image) {
  // An image still in use is left alone, and so is the view copy.
  if (!image || image_in_use(t, image)) return;
  delete_image(image);
  drop_view_copy();
}

void destroy_resized_background_image() { drop_view_copy(); }

// ---- edit window ----

void titler_clear_background() {
  titler* t = bg_titler();
  if (!gl_full_color() && !gl_inq_double_buffer()) gl_clear_over();
  else if (bg.overlay_clear) gl_clear_viewport();
  else gl_clear_viewport_no_overlay();
  if (!t) return;
  ImageObject* picked = titler_get_interpolated_background_image();
  if (!picked) picked = bg.image;
  if (!picked) {
    titler_draw_grids(t);
    draw_warp_mesh(t->edit_camera);
    return;
  }
  demon* ed = t->event_demon;
  demon* top = ed && ed->parent ? ed->parent->parent : nullptr;
  // The edit window's offset inside the demon two levels up, or 0 when that chain is incomplete.
  const int x0 = ed && top ? ed->box[0] - top->box[0] : 0, y0 = ed && top ? ed->box[1] - top->box[1] : 0;
  const ImageBounds vb = view_bounds();
  const int w = vb.width, h = vb.height;
  ImageObject* image = bg.view_copy ? bg.view_copy : picked;
  // Pixels are read w x h: an image of another size is never written as it
  // stands. The view copy is remade from what was picked; failing that, no
  // image is painted.
  if (channel_kind(image) == kChannelStored && !has_size(image, w, h)) {
    // If the wrongly sized image is itself the view copy, it cannot serve as the source for a new
    // one, so the current background image does.
    rebuild_view_copy(picked == bg.view_copy ? bg.image : picked, 0, 1);
    image = has_size(bg.view_copy, w, h) ? bg.view_copy : nullptr;
  }
  ChannelObject* c = image ? getImageChannel(image, kSubtypeRGBA) : nullptr;
  switch (c ? c->type : -1) {
    case kChannelStored:
      // Both corners are inclusive: with x0 = 10 and w = 640 the columns run from 11 to 650, which
      // is 640 pixels.
      if (const uint8_t* pixels = getChannelCache(c)) gl_rect_write(x0 + 1, y0 + 1, x0 + w, y0 + h, pixels);
      break;
    case kChannelConstant: {
      uint8_t v[4] = {};
      getColorConstantImage(c, 4, v);
      // Bytes 3, 2 and 1 are passed as the three colour values, and byte 0 is not used.
      gl_set_rgb_value(v[3], v[2], v[1]);
      gl_clearscreen();
      break;
    }
    case kChannelGradient: paint_gradient(t, image); break;
    default: break;
  }
  set_hsv_buffers(x0, y0, w, h, gl_get_win());
  // The grids, warp mesh and home box come after the image, which would otherwise cover them.
  titler_draw_grids(t);
  draw_warp_mesh(t->edit_camera);
  titler_draw_home_box(t);
}

void titler_draw_home_box(titler* t) {
  if (!t || !bg.home_box_view || t->keyboard_mode || inq_previewing() || !t->edit_camera) return;
  float home[4] = {};
  titler_get_camera_home_frame(home);
  const float x0 = home[0], y0 = home[1], W = home[2], H = home[3];
  // One unit outside the frame, or one pixel where a unit is less (a view
  // smaller than the output): on the frame's edge it would show in the
  // view's edge rows.
  const camera_view& view = t->edit_camera->view;
  float m = 1;
  // W / box width is the number of title units per pixel. A 1920 unit frame in a 960 pixel view
  // gives 2, so the box lies two units, or one pixel, outside. At equal sizes the margin stays 1.
  if (view.box[2] > 0) m = std::max(m, W / view.box[2]);
  if (view.box[3] > 0) m = std::max(m, H / view.box[3]);
  virtual_device* d = device_of(t);
  auto value = [&](int n) { d && d->set_draw_value ? d->set_draw_value(n) : gl_set_draw_value(n); };
  auto style = [&](int n) { d && d->set_linestyle ? d->set_linestyle(n) : gl_set_linestyle(n); };
  value(156);
  style(1);
  const float left = x0 - m, right = x0 + W + m, bottom = y0 - m, top = y0 + H + m;
  // The first corner is repeated as the fifth point to close the outline.
  const float pts[5][3] = {{left, bottom, 0}, {right, bottom, 0}, {right, top, 0}, {left, top, 0}, {left, bottom, 0}};
  for (int i = 0; i < 5; ++i) {
    if (i == 0) d && d->move_3d ? d->move_3d(pts[i]) : gl_move_3d(pts[i]);
    else d && d->draw_3d ? d->draw_3d(pts[i]) : gl_draw_3d(pts[i]);
  }
  // Puts the line style back to 0, so that later drawing does not inherit the box's style.
  style(0);
}

void set_home_box_view(int on) {
  bg.home_box_view = on ? 255 : 0;
  draw_edit_window(bg_titler());
}

void toggle_home_box_view() {
  bg.home_box_view = bg.home_box_view == 0 ? 1 : 0;
  draw_edit_window(bg_titler());
}

void titler_overlay_clear_on() { bg.overlay_clear = 255; }
void titler_overlay_clear_off() { bg.overlay_clear = 0; }

void titler_background_forget() {
  // Goes first, because it clears the blend pointer when both are one image and so prevents a
  // second destroy on the next line.
  drop_view_copy();
  destroyImageObject(bg.interpolated);
  destroyImageObject(bg.image);
  bg = background_images{};
}

}  // namespace orvane
