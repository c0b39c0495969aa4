/*
 * Renders a title outside an animation: a pass over the warp mesh that records texture
 * coordinates, and a single snapshot in a window of its own. One static state holds the images and
 * the window between calls, so the window's draw and close callbacks find them without arguments.
 * test_render_preproc drives the full path: warp image first, then the title's geometry, then the
 * window, then an image bound to it. The warp pass writes to an image in the shared state, so
 * make_warp_image must create it before warp_uv_image runs.
 */
#include "render_output/warp_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "geometry/mesher.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/window/window_machine.h"
#include "keyframer/warp_keys.h"
#include "letters/letter.h"
#include "letters/passes.h"
#include "letters/services.h"
#include "render_output/render_preproc.h"
#include "render_output/soft_shadow.h"
#include "scene/attributes.h"
#include "scene/camera.h"
#include "scene/maps.h"
#include "scene/object3d.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"
#include "text/render_channels.h"
#include "text/style_keyframe.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "warp/warp.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"

namespace orvane::rendering {

namespace {

constexpr const char* kWarpUvName = "warp uv image";
constexpr const char* kWarpBackName = "warp back uv image";
constexpr const char* kWarpTargetName = "warp target uv image";

// What outlives a call. The uv images are reused while the size stays the same; image is created
// on window's id, so the two are dropped together or image first.
struct warp_state {
  ImageObject* uv = nullptr;
  ImageObject* back = nullptr;
  ImageObject* target = nullptr;
  iris_window_demon* window = nullptr;
  ImageObject* image = nullptr;
  // Non-zero while test_render_preproc works, so that a nested call returns at once.
  int running = 0;
  int16_t bevelling = 255;
};

warp_state& state() {
  static warp_state s;
  return s;
}

// The camera's view rectangle x0, y0, x1, y1 around its position.
void view_rectangle(camera* cam, float rect[4]) {
  // Without a camera the rectangle stays zero: defined values, but no area.
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (!cam) return;
  vector p{};
  send_message(&cam->base.header, kMsgGetPosition, nullptr, &p);
  float window[6] = {};
  send_message(&cam->base.header, kMsgCameraGetWindow, nullptr, window);
  const float w = window[kWindowWidth], h = window[kWindowHeight];
  // Half the size to each side: position x 10 and width 4 give 8 to 12.
  rect[0] = p.x - w / 2;
  rect[1] = p.y - h / 2;
  rect[2] = p.x + w / 2;
  rect[3] = p.y + h / 2;
}

extent view_extent(camera* cam) {
  float r[4];
  view_rectangle(cam, r);
  return extent{r[0], r[1], 0, r[2], r[3], 0};
}

// The letter's parent is its line, the line's parent its block; a null letter, line or block gives
// null.
text_block* block_of(letter* l) {
  object3d* line = l ? l->base.parent : nullptr;
  return line ? reinterpret_cast<text_block*>(line->parent) : nullptr;
}

bool mapped(const surface_color& c) { return c.mode == kSurfaceGradient || c.mode == kSurfaceImage; }

// The letter's surface needs texture coordinates: its block follows style
// keys, or a part of the surface in effect is a gradient or an image.
bool needs_uv(letter* l) {
  text_block* b = block_of(l);
  int32_t mode = 0;
  if (b) send_message(&b->base.base.header, kMsgBlockGetGlobalSurface, nullptr, &mode);
  if (mode == 1 && text_block_has_style_keyframe_list(b)) return true;
  // A positive mode takes the block's attributes; otherwise, or without a block, the letter's own
  // decide. mode starts at 0, so a block that does not answer also falls back to the letter. l
  // must not be null here.
  object* from = mode <= 0 || !b ? &l->base.header : &b->base.base.header;
  text_attribute* a = nullptr;
  send_message(from, kMsgGetAttributes, nullptr, &a);
  if (!a) return false;
  return mapped(a->surface.fill.color) || mapped(a->surface.outline.color) || mapped(a->surface.dropshadow.color);
}

bool any_letter_needs_uv(titler* t) {
  if (!t || !t->letter_set) return false;
  for (object* o = t->letter_set->live; o; o = o->next)
    if (needs_uv(reinterpret_cast<letter*>(o))) return true;
  return false;
}

// Takes the pointer by reference: an image of another size is destroyed and the caller's pointer
// nulled, which is what makes make_warp_image create a new one.
void keep_if_size(ImageObject*& image, const ImageBounds* size) {
  if (!image) return;
  ImageBounds b{};
  getImageBounds(image, &b);
  if (b.width != size->width || b.height != size->height) {
    destroyImageObject(image);
    image = nullptr;
  }
}

void fill_255(ImageObject* image, const ImageBounds* size) {
  // Tested before the vector is built, because a negative width cast to size_t would ask for a
  // huge buffer.
  if (!image || size->width <= 0) return;
  std::vector<uint8_t> line(static_cast<size_t>(size->width) * 4, 255);
  for (int y = 0; y < size->height; ++y) putRgbaLine(image, y, line.data(), lineSpan(size->width));
}

// f must leave the block alive and in the set, since the walk reads o->next after f returns.
template <typename F>
void each_block(titler* t, F f) {
  if (!t || !t->block_set) return;
  for (object* o = t->block_set->live; o; o = o->next) f(reinterpret_cast<text_block*>(o));
}

ImageObject* render_background() {
  ImageObject* copy = titler_view_background_image();
  return copy ? copy : titler_background_image();
}

// The old window popped again when it still fits, else a new one.
void show_snapshot_window(int w, int h) {
  warp_state& s = state();
  demon* god = inq_demon_god();
  iris_window_demon* old = s.window;
  // An iconized window is not reused, even at the right size.
  if (old && !gl_window_demon_iconized(old) && old->box[2] == w && old->box[3] == h) {
    send_message(old, kMsgPop, god);
    return;
  }
  if (old) {
    // The close callback also destroys s.image. test_render_preproc has destroyed and nulled it
    // before coming here, so it is not freed twice.
    send_message(old, kMsgDestroy);
    s.window = nullptr;  // the close callback forgets it too
  }
  s.window = create_iris_window_demon(nullptr, 50, 50, w, h, "Snapshot", destroy_iris_image_demon, nullptr);
  if (!s.window) return;
  name_object("Snapshot Window", s.window);
  if (god) add_demon(s.window, god);
}

}  // namespace

void make_warp_image(ImageBounds* size, titler* t) {
  if (!size || !keyframing::inq_warp_mesh_on()) return;
  if (!any_letter_needs_uv(t)) return;
  warp_state& s = state();
  keep_if_size(s.uv, size);
  keep_if_size(s.back, size);
  keep_if_size(s.target, size);
  if (!s.uv) s.uv = createStoredImageObject(kWarpUvName, size);
  if (!s.back) s.back = createStoredImageObject(kWarpBackName, size);
  if (!s.target) s.target = createStoredImageObject(kWarpTargetName, size);
  // Refilled on each run, also when the image was kept, so the pass starts from the same source.
  fill_255(s.back, size);
  warp_uv_image(s.back, s.target, size, t, t ? t->edit_camera : nullptr);
}

void warp_uv_image(ImageObject* back, ImageObject* target, ImageBounds* size, titler* t, camera* cam) {
  if (!size) return;
  float rect[4];
  view_rectangle(cam, rect);
  vector2d* points = nullptr;
  int columns = 0, rows = 0;
  get_warp_mesh(&points, &columns, &rows);
  init_render_preproc();
  if (r_object* o = r_open_object(1, 6, 4)) {
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, const_Z, nullptr, 1.0, 0);
    r_object_set_attrib(o, linear_UV, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    // The coordinates go to state().uv and not to a parameter; back and target are only handed to
    // the renderer further down.
    r_object_set_attrib(o, uv_map, getImageChannel(state().uv, kSubtypeRGBA), 0, 0);
    accumulate_warp_mesh(reinterpret_cast<const float*>(points), columns, rows, rect);
    r_close_object(r_get_curr_object());
    int count = 0;
    r_object* bag = r_get_object_bag(&count);
    // Pairs the camera's rectangle with the full image: a view 4 units wide on 400 columns makes
    // 100 pixels per unit.
    const extent view{rect[0], rect[1], 0, rect[2], rect[3], 0};
    const pixel_rect pixels{0, 0, size->width, size->height};
    resize_render_preproc(&view, &pixels, 0, 0);
    render_triangle_bag(bag, count, back, target, size, 3, 0);
  }
  // Runs even when no object could be opened, to match init_render_preproc above.
  titler_terminate_render_preproc(t);
}

ImageObject* get_warp_image() { return state().uv; }

void test_render_preproc(titler* t, int, int) {
  warp_state& s = state();
  if (s.running) return;
  s.running = 1;
  set_bevelling(s.bevelling);
  letter_free_all_bitmaps(t ? t->letter_set : nullptr);
  if (t && t->event_demon) send_message(t->event_demon, kMsgDraw);

  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  // The initializer order differs from pixel_rect below: here the width is second and the height
  // fourth, there both sizes come last.
  ImageBounds size{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  const demon* edit = t ? t->event_demon : nullptr;
  const pixel_rect viewport{edit ? edit->box[0] : int16_t(0), edit ? edit->box[1] : int16_t(0),
                            static_cast<int16_t>(w), static_cast<int16_t>(h)};
  camera* cam = t ? t->edit_camera : nullptr;

  gl_wait_cursor_on();
  make_warp_image(&size, t);

  auto* god = static_cast<generic_demon*>(inq_demon_god());
  method b1_down = nullptr, b3_down = nullptr, loc_move = nullptr;
  if (god) {
    b1_down = god->procedures[kGenB1Down];
    b3_down = god->procedures[kGenB3Down];
    loc_move = god->procedures[kGenLocMove];
    // The god's button 1 and button 3 procedures are removed during the render and put back at the
    // end. Nothing in between returns early; a new return would leave them null and running set.
    god->procedures[kGenB1Down] = nullptr;
    god->procedures[kGenB3Down] = nullptr;
  }

  render_preproc_reveal(1);
  init_render_preproc();
  ImageObject* background = render_background();
  set_bg_channel(getImageChannel(background, kSubtypeRGBA));
  each_block(t, text_block_initialize_render_style_keyframe_channels);
  // Set for this render only; 0, 0 afterwards takes the size back.
  set_letter_render_size(w, h);
  render_preproc(t);
  set_letter_render_size(0, 0);

  if (inq_render_escape()) {
    // An escaped render leaves the previous snapshot window and image as they were. This second
    // wait cursor call is repeated on the other paths too, so the two calls at the end match.
    gl_wait_cursor_on();
  } else {
    const extent view = view_extent(cam);
    resize_render_preproc(&view, &viewport, 0, 0);
    // Must go before the window is replaced, because the image was created on that window's id.
    if (s.image) {
      destroyImageObject(s.image);
      s.image = nullptr;
    }
    show_snapshot_window(w, h);
    if (s.window) {
      s.window->popped = 255;
      // Held while the render draws into the window, and cleared again once the image is flushed.
      s.window->flags |= kFlagNeverClose;
      s.image = CreateIRISImageObject("Snapshot", &size, gl_get_iris_wid_demon(s.window), nullptr);
      gl_wait_cursor_on();
      s.window->procedures[kGenDraw] = draw_iris_image_demon;
      if (s.image) render_with_soft_shadows(background, s.image, &size, 3, 0, cam);
    } else {
      gl_wait_cursor_on();
    }
  }

  titler_terminate_render_preproc(t);
  each_block(t, text_block_terminate_render_style_keyframe_channels);

  // Escape is asked again because it can also come during the soft shadow pass; a broken-off image
  // is not flushed. The window is made current first.
  if (s.image && !inq_render_escape() && s.window) {
    set_win_do(s.window);
    s.image->methods->Flush(s.image);
  }
  gl_wait_cursor_off();
  gl_wait_cursor_off();
  if (s.window) s.window->flags &= static_cast<uint16_t>(~kFlagNeverClose);
  if (god) {
    god->procedures[kGenB1Down] = b1_down;
    god->procedures[kGenB3Down] = b3_down;
    god->procedures[kGenLocMove] = loc_move;
  }
  s.running = 0;
}

// From the start value 255 the first toggle gives 0, the next 1, then 0 again; 255 comes back only
// through the two forget functions.
void toggle_snapshot_bevelling() { state().bevelling = state().bevelling ? 0 : 1; }
int16_t inq_snapshot_bevelling() { return state().bevelling; }
void snapshot_bevelling_forget() { state().bevelling = warp_state{}.bevelling; }

int draw_iris_image_demon(object* o, void* sender, void* record, void* extra) {
  ImageObject* image = state().image;
  if (!o || !image) return 0;
  // Comes before the pixels are written, since it clears the window and would wipe them later.
  iris_demon_draw(o, sender, record, extra);
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  if (!c) return 0;
  // The frame as the render left it: reading it afresh would read the
  // window just cleared.
  const uint8_t* pixels = c->methods->GetCache(c, 0);
  if (!pixels) return 0;
  const auto* d = static_cast<demon*>(o);
  const int w = d->box[2], h = d->box[3];
  ImageBounds b{};
  getImageBounds(image, &b);
  if (w == b.width && h == b.height) {
    gl_rect_write(0, 0, w - 1, h - 1, pixels);
    return 0;
  }
  // A window of another size than the image: what both cover, line by line.
  const int columns = std::min<int>(w, b.width), lines = std::min<int>(h, b.height);
  for (int y = 0; columns > 0 && y < lines; ++y)
    gl_rect_write(0, y, columns - 1, y, pixels + static_cast<size_t>(y) * b.width * 4);
  return 0;
}

// Only forgets the window, which is already closing; the image goes with it, and the draw
// procedure then finds null and returns.
void destroy_iris_image_demon(void*) {
  warp_state& s = state();
  s.window = nullptr;
  if (s.image) destroyImageObject(s.image);
  s.image = nullptr;
}

demon* snapshot_window() { return state().window; }
ImageObject* snapshot_image() { return state().image; }

void warp_image_forget() {
  warp_state& s = state();
  destroyImageObject(s.uv);
  destroyImageObject(s.back);
  destroyImageObject(s.target);
  s.uv = s.back = s.target = nullptr;
  if (s.image) destroyImageObject(s.image);
  s.image = nullptr;
  if (iris_window_demon* w = s.window) {
    // Window and image are both null by now, so the close callback run by the destroy message has
    // nothing left to free.
    s.window = nullptr;
    w->flags &= static_cast<uint16_t>(~kFlagNeverClose);
    send_message(w, kMsgDestroy);
  }
  s = warp_state{};
}

}  // namespace orvane::rendering
