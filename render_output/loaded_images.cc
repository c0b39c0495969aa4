/*
 * Turns an image state into an image from disk or from a digital disk recorder, and reuses one
 * already loaded where the state and size agree. Two records are kept: the list owns the images
 * and carries them along with the animation time, while the cache remembers which states led to
 * which image. A new image is set to frame 0, cached, resized if asked and then listed; a reused
 * one skips all of that. Destroying an image also clears its cache pointers, so a freed image is
 * not handed out again.
 */
#include "render_output/loaded_images.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/widget_services.h"
#include "output_format/video_state.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/recorder_machine.h"
#include "render_output/image_tool.h"
#include "text_style/image_state.h"
#include "titler/tools/background.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::rendering {

namespace {

std::vector<ImageObject*>& loaded() {
  static std::vector<ImageObject*> list;
  return list;
}

// The state as it was used (its image the loaded one) and as the caller
// first asked for it; they differ after a pick in "Select Image".
struct cache_entry {
  image_state used;
  image_state requested;
};
constexpr size_t kCacheStep = 20;
std::vector<cache_entry>& cache() {
  static std::vector<cache_entry> entries = [] {
    std::vector<cache_entry> v;
    v.reserve(kCacheStep);
    return v;
  }();
  return entries;
}

int segment_reuse = 1;
// Carries the close of the "Select Image" window to pick_another, which clears it before running
// the event loop.
int select_image_cancelled = 0;

bool same_disk_source(const image_state& a, const image_state& b) {
  return a.machine == 0 && b.machine == 0 && !std::strcmp(a.path, b.path) && !std::strcmp(a.pattern, b.pattern) &&
         a.start == b.start && a.length == b.length && !std::strcmp(a.scripts[0], b.scripts[0]);
}

ImageObject* reuse_disk_image(image_state* state, int width, int height) {
  // With reuse off, single frames are still shared; only states of two or more frames load anew.
  if (!segment_reuse && state->length >= 2) return nullptr;
  const bool any_size = width == -1 && height == -1;
  for (cache_entry& e : cache()) {
    // Entries outlive their images: a null pointer marks one whose image was deleted.
    if (!e.used.image) continue;
    ImageBounds b{};
    getImageBounds(e.used.image, &b);
    if (!any_size && (b.width != width || b.height != height)) continue;
    if (same_disk_source(e.used, *state)) return e.used.image;
    // The state matches what was asked before the operator picked another file, so it is rewritten
    // to that pick and the question is not put again.
    if (same_disk_source(e.requested, *state)) {
      *state = e.used;
      return e.used.image;
    }
  }
  return nullptr;
}

// The frame the image shows first, read now: a file that names a picture
// but cannot give it is refused at the load, once, rather than failing
// every line of every redraw after it.
bool first_frame_reads(ImageObject* image) {
  ChannelObject* c = image ? image->primary_channel : nullptr;
  if (!c) return false;
  image->methods->SetTime(image, 0);  // where load_vorn_image puts it
  if (channelInCacheMode(c)) return c->methods->GetCache(c, 1) != nullptr;
  return c->methods->AccessLine(c, 0, lineSpan(c->bounds.width), 1) != nullptr;
}

ImageObject* make_disk_image(const image_state& s) {
  const int type = convert_to_ait(s.format);
  if (!type) return nullptr;
  const frame_interval interval{s.start, s.length};
  ImageObject* image = CreateDiskImageObject(s.path, nullptr, &interval, type, s.pattern,
                                             s.scripts[0][0] ? s.scripts[0] : nullptr, nullptr,
                                             std::getenv("ORVANE_TEMP_DIR"), 0);
  // An image that cannot give its first frame is destroyed here, as no list holds it yet.
  if (image && !first_frame_reads(image)) {
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

void bump_special(void*, void*, const char*) { bump(); }

event_filter* filter_top() {
  demon* god = inq_demon_god();
  return god ? static_cast<event_filter*>(god->user_data) : nullptr;
}

// The operator picks another file in an Image Tool of its own; false when
// the window was closed instead.
bool pick_another(image_state* state) {
  select_image_cancelled = 0;
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  demon* tool = rendering::create_image_tool(x, y, gl_small_screen() ? 320 : 380, 480, "Select Image", select_image_closed,
                                  nullptr, bump_special, nullptr, nullptr, nullptr);
  if (!tool) return false;
  name_object("Select Image", tool);
  add_demon(tool, inq_demon_god());
  // Hidden while it takes the state, then shown with the value in place.
  setVisibilityWidget(tool, 0);
  send_message(tool, kMsgSetValue, nullptr, state);
  setVisibilityWidget(tool, 255);
  setEnabledWidget(tool, 255);
  widget_draw(tool);
  tool->popped = 255;
  // Only filters pushed while the dialog ran are taken off afterwards.
  event_filter* before = filter_top();
  turn_off_keystroke_aliases();
  main_event_loop();
  turn_on_keystroke_aliases();
  while (filter_top() && filter_top() != before) pop_event_filter();
  // On a cancel the state is untouched, and the caller asks its question again.
  if (select_image_cancelled) return false;
  send_message(tool, kMsgGetValue, nullptr, state);
  send_message(tool, kMsgDestroy);
  unbump();
  gl_refresh(-1);
  return true;
}

// A failed load with ask set loops: question, pick, new try. Only a readable file or a "no" ends
// it. The request keeps the state from before the pick, for the cache.
ImageObject* load_disk_image(image_state* state, int width, int height, int ask, image_state* request, bool* reused) {
  if (ImageObject* image = reuse_disk_image(state, width, height)) {
    *reused = true;
    return image;
  }
  *request = *state;
  ImageObject* image = make_disk_image(*state);
  if (image) return image;
  char text[1200];
  if (!ask) {
    std::snprintf(text, sizeof text, "Error reading image %s. ", state->path);
    message(text);
    return nullptr;
  }
  gl_suspend_wait_cursor();
  for (;;) {
    std::snprintf(text, sizeof text, "Could not find %s, would you like to try another name?", state->path);
    if (!ask_yes_no(text)) break;
    // Closing the dialog leads back to the question with the same path.
    if (!pick_another(state)) continue;
    gl_resume_wait_cursor();
    image = make_disk_image(*state);
    if (image) return image;
    // The cursor was resumed for the load; it is suspended again before the next question, so each
    // way out leaves it resumed.
    gl_suspend_wait_cursor();
  }
  gl_resume_wait_cursor();
  return nullptr;
}

ImageObject* load_recorder_image(image_state* state, bool* reused) {
  const int16_t height = get_video_state()->recorder_mode == 1 ? 576 : 486;
  for (cache_entry& e : cache()) {
    const image_state& u = e.used;
    if (!u.image || u.machine != 1 || u.start != state->start || u.length != state->length ||
        std::strcmp(u.host, state->host) || u.recorder_kind != state->recorder_kind)
      continue;
    ImageBounds b{};
    getImageBounds(u.image, &b);
    // The height follows the recorder mode, so an image of 720x486 is not reused once the mode
    // calls for 576.
    if (b.width == 720 && b.height == height) {
      *reused = true;
      return u.image;
    }
  }
  const ImageBounds bounds{0, 720, 0, height};
  const frame_interval interval{state->start, state->length};
  ImageObject* image = CreateAbekasImageObject(state->host, &bounds, &interval, state->recorder_kind);
  if (!image) message("Error reading from Digital Disk Recorder. ");
  return image;
}

}  // namespace

// Formats 0 to 8 index the table, so 0 gives 2 and 5 gives 11; others give 0, which
// make_disk_image refuses.
int convert_to_ait(int format) {
  static constexpr int kTypes[] = {2, 6, 3, 7, 8, 11, 14, 15, 10};
  return format >= 0 && format < 9 ? kTypes[format] : 0;
}

void set_image_time(int frame, int flag) {
  gl_wait_cursor_on();
  for (ImageObject* image : loaded())
    if (image && image->methods) image->methods->SetTime(image, frame);
  titler_update_background_image_time(frame, flag);
  gl_wait_cursor_off();
}

// An empty list still yields an array of one element, so the caller can free the copy in the same
// way.
int get_image_list(ImageObject*** copy) {
  const int count = static_cast<int>(loaded().size());
  if (copy) {
    *copy = new ImageObject*[count > 0 ? count : 1];
    std::copy(loaded().begin(), loaded().end(), *copy);
  }
  return count;
}

bool is_loaded_image(const ImageObject* image) {
  return image && std::find(loaded().begin(), loaded().end(), image) != loaded().end();
}

void delete_image(ImageObject* image) {
  if (!image) return;
  auto& list = loaded();
  auto it = std::find(list.begin(), list.end(), image);
  if (it != list.end()) {
    // Only a listed image is destroyed; for an unlisted one the cache pointers are cleared and
    // nothing more.
    list.erase(it);
    destroyImageObject(image);
  }
  for (cache_entry& e : cache())
    if (e.used.image == image) e.used.image = nullptr;
}

void destroy_all_images() {
  // The list keeps its count: what stays are dangling entries nobody reads
  // after exit, so null them instead.
  for (ImageObject*& image : loaded()) {
    destroyImageObject(image);
    image = nullptr;
  }
  for (cache_entry& e : cache()) e.used.image = nullptr;
}

void add_loaded_image(ImageObject* image) {
  if (image) loaded().push_back(image);
}

ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* text) {
  if (text) text[0] = '\0';
  if (!state) return nullptr;
  image_state request = *state;
  ImageObject* image = nullptr;
  bool reused = false;
  switch (state->machine) {
    case 0:
      image = load_disk_image(state, width, height, static_cast<int16_t>(ask), &request, &reused);
      break;
    case 1:
      image = load_recorder_image(state, &reused);
      break;
    default:
      return nullptr;
  }
  // A reused image is already cached and listed; going on would enter it twice, and the list would
  // destroy it twice.
  if (!image || reused) return image;

  image->methods->SetTime(image, 0);
  // Must precede the push: the cached copy of the state carries this pointer, which the reuse
  // search returns.
  state->image = image;
  // Room grows by at least 20 entries, one entry early: with a capacity of 20 and 19 entries it
  // goes to 40.
  if (cache().size() + 1 >= cache().capacity()) cache().reserve(cache().capacity() + kCacheStep);
  cache().push_back({*state, request});
  // Sizes an image cannot have are left alone.
  if (width != -1 && height != -1 && width > 0 && height > 0 && width <= INT16_MAX && height <= INT16_MAX) {
    ImageBounds b{};
    getImageBounds(image, &b);
    if (b.width != width || b.height != height) {
      int16_t x = 0, y = 0;
      gl_get_valuator(&x, &y);
      void* note = inform("Resizing image...", 1, x, y);
      const ImageBounds wanted{0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
      // The cache needs no update for the new size, since the reuse search asks the image itself
      // for its bounds.
      image->methods->SetBounds(image, &wanted);
      if (note) send_message(static_cast<object*>(note), kMsgDestroy);
    }
  }
  add_loaded_image(image);
  return image;
}

void set_vorn_segment_reuse(int flag) { segment_reuse = flag; }

void select_image_closed(void*) {
  select_image_cancelled = 1;
  bump();
}

}  // namespace orvane::rendering
