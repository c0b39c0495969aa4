/*
 * Draws a titler's text blocks into a GL window of its own, over an optional background image, and
 * reads that window back into a new image. The class starts from the window demon class's slots
 * and replaces five of them; draw, destroy and get are set on the demon itself once its window
 * exists. Drawing borrows the titler's edit camera, so the camera's view and its device's window
 * are put back before returning. The preview functions share one pointer: making a preview stores
 * it, and destroying or closing the window clears it.
 */
#include "render_output/iris_renderer.h"

#include <algorithm>
#include <cstdint>

#include "core/event.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "formats/sgi.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "text/text_block.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"
#include "widgets/classes/widgets.h"

namespace orvane::rendering {

object_class* Titler_Iris_Renderer_Class = nullptr;
set* Titler_Iris_Renderer_Set = nullptr;

namespace {

// The window of the preview pair.
titler_iris_renderer* preview = nullptr;

titler_iris_renderer* as_renderer(object* o) { return static_cast<titler_iris_renderer*>(o); }

void ensure_window_class() {
  if (Iris_Window_Demon_Class) return;
  register_class_globals(&Iris_Window_Demon_Class, &Iris_Window_Demon_Set);
  Iris_Window_Demon_Class = create_iris_window_demon_class();
}

// Class and set are tested apart, so a set missing beside an existing class is still made; the set
// needs the class and comes second.
void ensure_class_and_set() {
  if (!Titler_Iris_Renderer_Class) {
    register_class_globals(&Titler_Iris_Renderer_Class, &Titler_Iris_Renderer_Set);
    Titler_Iris_Renderer_Class = create_titler_iris_renderer_class();
  }
  if (!Titler_Iris_Renderer_Set && Titler_Iris_Renderer_Class)
    Titler_Iris_Renderer_Set =
        create_set(sizeof(titler_iris_renderer), 4, 4, Titler_Iris_Renderer_Class);
}

// Channel 1's frame from the lower left, as far as the channel reaches:
// its frame buffer holds the channel's bounds, whatever the image says.
void draw_background(ImageObject* image) {
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  if (!c || !c->methods || !c->methods->GetCache) return;
  const uint8_t* pixels = c->methods->GetCache(c, 1);
  if (!pixels) return;
  ImageBounds b{};
  getImageBounds(image, &b);
  // The smaller size on each axis: an image of 720x486 whose channel holds 360x243 draws 360x243
  // pixels.
  const int w = std::min<int>(b.width, c->bounds.width), h = std::min<int>(b.height, c->bounds.height);
  if (w <= 0 || h <= 0) return;
  if (w == c->bounds.width) {
    gl_rect_write(0, 0, w - 1, h - 1, pixels);
    return;
  }
  // Rows lie a full channel width apart at 4 bytes a pixel, so a narrower picture cannot go out in
  // one write: with a channel 400 wide, row 2 starts at byte 3200.
  for (int y = 0; y < h; ++y)
    gl_rect_write(0, y, w - 1, y, pixels + static_cast<size_t>(y) * c->bounds.width * 4);
}

}  // namespace

object_class* create_titler_iris_renderer_class() {
  ensure_window_class();
  object_class* cls = create_iris_window_demon_class();
  if (!cls) return nullptr;
  // The shared window class's slots are taken over first; the assignments below must follow, or
  // this copy would undo them.
  if (Iris_Window_Demon_Class) std::copy(std::begin(Iris_Window_Demon_Class->slots),
                                         std::end(Iris_Window_Demon_Class->slots), std::begin(cls->slots));
  set_class_name(cls, "titler iris renderer class");
  cls->superclass = Iris_Window_Demon_Class;
  cls->slots[kMsgGetValue] = titler_iris_renderer_get;
  cls->slots[kMsgIrisRendererGetTitler] = titler_iris_renderer_get_titler;
  cls->slots[kMsgIrisRendererSetTitler] = titler_iris_renderer_set_titler;
  cls->slots[kMsgIrisRendererGetBackground] = titler_iris_renderer_get_background;
  cls->slots[kMsgIrisRendererSetBackground] = titler_iris_renderer_set_background;
  return cls;
}

// Returns null when no set can be had or the window fails. The titler and background are stored as
// bare pointers and must outlive their use here.
titler_iris_renderer* create_titler_iris_renderer(set* s, int x, int y, int width, int height,
                                                  const char* title, titler* t, ImageObject* background,
                                                  callback_function close, void* close_argument) {
  ensure_class_and_set();
  if (!s) s = Titler_Iris_Renderer_Set;
  if (!s) return nullptr;
  auto* r = static_cast<titler_iris_renderer*>(
      create_iris_window_demon(s, x, y, width, height, title, close, close_argument));
  if (!r) return nullptr;
  r->procedures[kGenDraw] = titler_iris_renderer_draw;
  r->procedures[kGenDestroy] = titler_iris_renderer_destroy;
  r->procedures[kGenGet] = titler_iris_renderer_composite;
  r->draw = nullptr;
  r->erase = nullptr;
  r->t = t;
  r->background = background;
  return r;
}

int titler_iris_renderer_draw(object* o, void* sender, void* record, void* extra) {
  titler_iris_renderer* r = as_renderer(o);
  if (!r) return 0;
  // Runs before the camera test, so a renderer without a titler still draws its window.
  iris_demon_draw(o, sender, record, extra);
  titler* t = r->t;
  camera* cam = t ? t->edit_camera : nullptr;
  if (!cam) return 0;
  object* c = &cam->base.header;

  // The edit camera is borrowed: its view is kept here and sent back at the end, or the titler
  // would go on with this window's size.
  camera_view kept{};
  send_message(c, kMsgCameraGetView, nullptr, &kept);
  virtual_device* device = kept.device;
  const int32_t kept_window = device ? device->window : -1;
  // Points the camera's device at this window while the blocks draw.
  if (device) device->window = r->window;
  camera_view here{{0, 0, r->box[2], r->box[3]}, device};
  send_message(c, kMsgCameraSetView, nullptr, &here);

  // Goes before the blocks, which then cover it.
  if (r->background) draw_background(r->background);

  if (device) {
    // The flag is true only without a background; with one, the picture is already in the window.
    begin_camera_view(cam, !r->background);
    for (object* b = t->block_set ? t->block_set->live : nullptr; b; b = b->next)
      send_message(b, kMsgDraw, nullptr, cam);
    end_camera_view(cam);
    device->window = kept_window;
  }
  send_message(c, kMsgCameraSetView, nullptr, &kept);
  return 0;
}

// The image has the view window's size, not this window's box. The output is null until an image
// is made, and an image that could not be filled is still handed over.
int titler_iris_renderer_get(object* o, void*, void* argument, void*) {
  titler_iris_renderer* r = as_renderer(o);
  auto* out = static_cast<ImageObject**>(argument);
  if (!r || !out) return 0;
  *out = nullptr;
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  if (w <= 0 || h <= 0) return 0;
  const ImageBounds bounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)};
  ImageObject* image = createStoredImageObject("", &bounds);
  if (!image) return 0;
  *out = image;
  ChannelObject* c = getImageChannel(image, kSubtypeRGBA);
  uint8_t* pixels = c && c->methods->GetCache ? c->methods->GetCache(c, 0) : nullptr;
  // Drawn afresh, so the read below finds the present blocks and background.
  event e{};
  e.code = kMsgDraw;
  send_message(r, kMsgDraw, r, &e);
  // Without a window of its own the read would take whichever window is
  // current: the image stays as made.
  if (!pixels || r->window < 0) return 0;
  gl_set_win(r->window);
  // The corners are inclusive: 720x486 reads from (0, 0) to (719, 485).
  gl_rect_read(0, 0, w - 1, h - 1, pixels);
  c->methods->PutCache(c, pixels);
  return 0;
}

int titler_iris_renderer_composite(object*, void*, void*, void*) { return 0; }

int titler_iris_renderer_destroy(object* o, void* sender, void* argument, void* extra) {
  return iris_demon_destroy(o, sender, argument, extra);
}

int titler_iris_renderer_get_titler(object* o, void*, void* argument, void*) {
  if (o && argument) *static_cast<titler**>(argument) = as_renderer(o)->t;
  return 0;
}

// A null argument is accepted and leaves a renderer that draws only its window.
int titler_iris_renderer_set_titler(object* o, void*, void* argument, void*) {
  if (o) as_renderer(o)->t = static_cast<titler*>(argument);
  return 0;
}

int titler_iris_renderer_get_background(object* o, void*, void* argument, void*) {
  if (o && argument) *static_cast<ImageObject**>(argument) = as_renderer(o)->background;
  return 0;
}

// The earlier background is not destroyed, as the renderer does not own it.
int titler_iris_renderer_set_background(object* o, void*, void* argument, void*) {
  if (o) as_renderer(o)->background = static_cast<ImageObject*>(argument);
  return 0;
}

// ---- the preview pair ----

void pop_iris_renderer(titler* t) {
  // One window at a time: the close callback forgets whichever window the
  // pair holds, so a second one would be lost to push_iris_renderer.
  push_iris_renderer();
  int w = 0, h = 0;
  upref_get_view_window_res(&w, &h);
  // The render panel has no renderer switch: the window closes on its own.
  titler_iris_renderer* r = create_titler_iris_renderer(nullptr, 200, 200, w, h, "", t, titler_background_image(),
                                                        turn_off_tir_switch_dum_ulvo, nullptr);
  if (!r) return;
  preview = r;
  if (demon* god = inq_demon_god()) add_demon(r, god);
  ImageObject* image = nullptr;
  // This one message both draws the title and reads it back.
  send_message(r, kMsgGetValue, nullptr, &image);
  if (!image) return;
  writeSgiImage(image, "test.img");
  destroyImageObject(image);
}

void push_iris_renderer() {
  titler_iris_renderer* r = preview;
  if (!r) return;
  // Cleared before the destroy message, which runs the close function, so a nested call finds
  // nothing left to destroy.
  preview = nullptr;
  send_message(r, kMsgDestroy);
}

titler_iris_renderer* inq_iris_renderer() { return preview; }

void turn_off_tir_switch_dum_ulvo(void* toggle) {
  preview = nullptr;
  auto* sw = static_cast<toggleswitch*>(toggle);
  if (!sw) return;
  // The listeners are detached while the message runs and put back afterwards, so the switch turns
  // off without calling them.
  ic* listeners = sw->off_list;
  sw->off_list = nullptr;
  send_message(sw, kMsgToggleOff);
  sw->off_list = listeners;
}

}  // namespace orvane::rendering
