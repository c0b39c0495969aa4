#include "render_output/render_loop.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/demon.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "core/work_pool.h"
#include "core/widget_services.h"
#include "output_format/output_resolution.h"
#include "output_format/video_state.h"
#include "formats/omf.h"
#include "formats/reel.h"
#include "geometry/mesher.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "image/recorder_machine.h"
#include "image/window/window_machine.h"
#include "keyframer/driver.h"
#include "keyframer/keyframer.h"
#include "keyframer/warp_keys.h"
#include "letters/letter.h"
#include "letters/passes.h"
#include "platform/gfx/gfx.h"
#include "render_output/loaded_images.h"
#include "render_output/render_context.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "render_output/soft_shadow.h"
#include "render_output/warp_image.h"
#include "scene/attributes.h"
#include "scene/camera.h"
#include "scene/object3d.h"
#include "text/render_channels.h"
#include "text/text_block.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::rendering {

namespace {

void close_note(void* note) {
  if (note) send_message(static_cast<object*>(note), kMsgDestroy);
}

// Reads the queued events for an Escape. The mesher and the renderer ask
// after every face and scanline, far more often than anyone can press a
// key: between frames the queue is always read, inside one at most every
// few milliseconds.
int poll_cancel(bool always) {
  if (block_user_cancel) return 0;
  // The program thread's: only it reads the event queue.
  static std::chrono::steady_clock::time_point last{};
  const auto now = std::chrono::steady_clock::now();
  if (!always && now - last < std::chrono::milliseconds(20)) return 0;
  last = now;
  if (dispatch_check_event(2) == 27) {
    set_render_escape();
    return 1;
  }
  return 0;
}


// The program thread's, set between renders.
void (*frame_hook)(int) = nullptr;
render_stage_times* stage_times = nullptr;
std::thread::id stage_thread;  // the thread that set stage_times
render_stage_times* stage_runs = nullptr;
const work_pool_record* stage_pool = nullptr;

using stage_timer = render_stage_timer;

// The program thread's: the window's draw method runs on it.
ImageObject* render_blit_image = nullptr;
std::vector<uint8_t> render_blit_row;
camera* blit_camera = nullptr;
int16_t blit_origin[2] = {0, 0};

std::string expand_pattern(const char* pattern, int frame, std::string* error) {
  std::string name;
  if (!formatFramePattern(pattern, frame, &name, error)) return {};
  return name;
}

bool writable_directory(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, W_OK | X_OK) == 0;
}

int channel_kind(ImageObject* image) {
  ChannelObject* c = image ? getImageChannel(image, kSubtypeRGBA) : nullptr;
  return c ? c->type : -1;
}

int16_t s16(int v) { return static_cast<int16_t>(v); }

// The cells of a range count past what an int holds: 0 to 2147483647 is
// 2147483648 of them.
int64_t cell_count(int first, int last) { return last < first ? 0 : int64_t(last) - first + 1; }

struct flight;

// One render's working objects and flags.
// A frame written on a worker: whether it was, and errno when it was not.
struct write_result {
  int ok = 0;
  int cause = 0;
};

struct render_run {
  render_setup* setup = nullptr;
  titler* t = nullptr;
  camera* cam = nullptr;
  int expanded = 0;
  int first = 0, last = 0, step = 1;
  bool fields = false;
  bool blit = false;
  bool abort = false;
  bool window_gone = false;
  ImageBounds bounds{};
  int offset = 0;
  ImageObject* output = nullptr;
  // Disk frames written beside the render: the frames are drawn into
  // `output` (in memory); a finished one is handed to a job on the pool that
  // copies it into the disk image and writes the file, while the next frame
  // renders into `spare_output`, the two swapping each frame (on one worker
  // the job runs at once). Null when frames are written in the loop itself.
  ImageObject* disk_output = nullptr;
  ImageObject* spare_output = nullptr;
  work_ticket write_job;  // the flush under way, for write_job_frame
  std::shared_ptr<write_result> write_job_ok;  // its result, once it has ended
  int write_job_frame = 0;
  int output_frame = 0;   // the frame `output` holds
  int output_number = 0;  // and its file number
  ImageObject* matte = nullptr;
  ImageObject* field_temp = nullptr;
  ImageObject* feedback = nullptr;
  ImageObject* feedback_background = nullptr;
  ImageObject* clone = nullptr;
  ImageObject* background = nullptr;  // the pass's background
  iris_window_demon* window = nullptr;
  std::string first_path;
  VFstream* reel = nullptr;
  ReelChunk chunk{};
  std::vector<uint8_t> reel_pixels;  // downsampling buffer
  int reel_width = 0, reel_height = 0;
  void* error_note = nullptr;  // the write-error note, once shown
  bool write_error = false;
  method saved_b1 = nullptr, saved_b3 = nullptr, saved_locator = nullptr;
  bool root_saved = false;
  demon* event_demon = nullptr;
  method saved_draw = nullptr;
  int frame = 0;
  // Frames in flight (disk targets whose frames are written beside the
  // render): each frame's passes are prepared here, then rendered and
  // written on a worker while the next frames are prepared.
  int flight_limit = 0;  // 0: every frame in the loop itself
  std::thread::id program_thread;
  std::vector<std::unique_ptr<flight>> flights;
  std::vector<flight*> idle;
  std::deque<flight*> in_flight;  // handed out, in frame order
  int64_t handed = 0;                    // frames handed out so far
  // A frame's file is written once the frame before it has been taken back
  // (so in order, and none after an Escape): those numbered below
  // `writable` may write.
  std::mutex write_lock;
  std::condition_variable write_turn;
  int64_t writable = 1;
  bool writes_stopped = false;
};

// The program thread's: renders start and end there.
render_run* current_run = nullptr;

void set_time_label(render_run& r, const char* text) {
  time_state& ts = r.setup->time;
  if (ts.set_label) ts.set_label(ts.label, text);
}

// The log names the frame as the Time label counts it, the file that frame
// went to and the cause (errno as the write left it; 0 when none was given).
void note_write_error(render_run& r, int frame, int cause) {
  if (!r.write_error) {
    char text[256];
    std::snprintf(text, sizeof text, "Write error. Please check log file '%s'", kRenderErrorLog);
    int16_t x = 0, y = 0;
    gl_get_valuator(&x, &y);
    r.error_note = inform(text, 1, x, y);
  }
  r.write_error = true;
  const char* why = cause ? std::strerror(cause) : "the image could not be written";
  std::string path;
  if (!r.first_path.empty()) {
    const render_editor_value& d = r.setup->target.disk;
    std::string error;
    const std::string name = expand_pattern(d.pattern, int(int64_t(frame) + r.offset - r.first), &error);
    if (!name.empty()) path = std::string(d.directory) + "/" + name;
  }
  if (!path.empty()) log_render_error("Unable to save frame %d to '%s': %s\n", frame + 1, path.c_str(), why);
  else log_render_error("Unable to save frame %d: %s\n", frame + 1, why);
}

void destroy(ImageObject*& image) {
  destroyImageObject(image);
  image = nullptr;
}

void window_closed(void* argument) {
  auto* r = static_cast<render_run*>(argument);
  r->window = nullptr;
  r->window_gone = true;
}

int64_t frame_count(const render_run& r) { return cell_count(r.first, r.last); }

// The frame's size for each kind of target; false when no render can be made.
bool output_size(render_run& r, int* width, int* height) {
  target_state& tg = r.setup->target;
  switch (tg.kind) {
    case kTargetWindow:
      fit_window_target(tg.window_width, tg.window_height, width, height);
      return true;
    case kTargetDisk: {
      // Files are numbered from the start number; the last must still be a number.
      if (int64_t(tg.disk.start_number) + frame_count(r) - 1 > INT32_MAX) {
        message("The file numbers of this render would pass 2147483647.");
        return false;
      }
      if (!checkRenderOverwrite(&tg.disk, frame_count(r))) return false;
      if (tg.disk.same_as_input) {
        ImageBounds b{};
        getImageBounds(r.background, &b);
        *width = b.width;
        *height = b.height;
      } else {
        *width = tg.disk.width;
        *height = tg.disk.height;
      }
      r.offset = tg.disk.start_number;
      return true;
    }
    case kTargetRecorder:
      *width = 720;
      *height = get_video_state()->recorder_mode == 1 ? 576 : 486;
      return true;
    default:
      // Only title files bring other kinds (the video framer): nothing can
      // receive its frames.
      message("This target cannot be rendered to. Please choose a window, disk or recorder target.");
      return false;
  }
}

void make_background_clone(render_run& r) {
  ImageBounds b{};
  getImageBounds(r.background, &b);
  if (b.width == r.bounds.width && b.height == r.bounds.height && !render_feedback_on) return;
  const bool stored = titler_interpolating_background() || channel_kind(r.background) == kChannelStored;
  if (stored) {
    void* note = inform("resizing background image for output", 1, 500, 500);
    r.clone = createStoredImageObject("bg clone", &r.bounds);
    if (r.clone) copyImage(r.background, r.clone);
    close_note(note);
  } else {
    r.clone = clone_image(r.background, "bg clone", &r.bounds);
  }
}

// Whether a disk target's frames can be written on a thread of their own:
// formats whose writers keep no state between files, and frames small
// enough to stay in memory (larger ones go through a line cache file).
bool writes_beside_render(int type, const ImageBounds& bounds) {
  const bool format = type == 2 || type == 3 || type == 6 || type == 11 || type == 14;
  return format && uint64_t(bounds.width) * uint64_t(bounds.height) * 4 <= kDiskLineCacheBytes;
}

bool make_disk_outputs(render_run& r) {
  target_state& tg = r.setup->target;
  render_editor_value& d = tg.disk;
  if (!writable_directory(d.directory)) {
    char text[1200];
    std::snprintf(text, sizeof text, "Unable to write to %s ", d.directory);
    message(text);
    return false;
  }
  const char* temp = std::getenv("ORVANE_TEMP_DIR");
  const int type = convert_to_ait(tg.format_index);
  const frame_interval interval = {0, 0};
  const char* script = d.control_script[0] ? d.control_script : nullptr;
  std::string error;
  auto first_file = [&](const char* pattern) {
    std::string name = expand_pattern(pattern, r.offset, &error);
    return name.empty() ? std::string() : std::string(d.directory) + "/" + name;
  };
  if (tg.matte_file) {
    char pattern[300];
    matte_pattern(d.pattern, pattern, sizeof pattern);
    const std::string path = first_file(pattern);
    if (!path.empty())
      r.matte = CreateDiskImageObject(path.c_str(), &r.bounds, &interval, type, pattern, nullptr, script, temp, 0);
    if (!r.matte) {
      char text[1400];
      std::snprintf(text, sizeof text, "Unable to create output segment %s ", path.c_str());
      message(text);
      return false;
    }
  }
  r.first_path = first_file(d.pattern);
  if (!r.first_path.empty())
    r.output =
        CreateDiskImageObject(r.first_path.c_str(), &r.bounds, &interval, type, d.pattern, nullptr, script, temp, 0);
  if (!r.output) {
    char text[1400];
    std::snprintf(text, sizeof text, "Unable to create output segment %s ", r.first_path.c_str());
    message(text);
    return false;
  }
  if (writes_beside_render(type, r.bounds)) {
    ImageObject* frame = createStoredImageObject("render output frame", &r.bounds);
    ImageObject* spare = frame ? createStoredImageObject("render output frame", &r.bounds) : nullptr;
    if (spare) {
      r.disk_output = r.output;
      r.output = frame;
      r.spare_output = spare;
    } else {
      destroyImageObject(frame);
    }
  }
  return true;
}

std::atomic<int> writes_in_flight{0};

// Waits for the frame being written, if any, and notes its failure.
void collect_write(render_run& r) {
  if (!r.write_job) return;
  work_pool_finish(r.write_job);
  if (r.write_job_ok->ok) return;
  note_write_error(r, r.write_job_frame, r.write_job_ok->cause);
  // The frame that failed is not tried again with the next one.
  if (ChannelObject* c = getImageChannel(r.disk_output, kSubtypeRGBA)) c->flags &= ~kChannelCacheDirty;
}

// Hands the frame in `output` to the writer, once it has been drawn into,
// and makes the other buffer the one the next frame is drawn into.
void write_beside(render_run& r) {
  if (!r.disk_output) return;
  ImageObject* drawn = r.output;
  ChannelObject* c = getImageChannel(drawn, kSubtypeRGBA);
  if (!c || !(c->flags & kChannelCacheDirty)) return;
  // The job before used the spare buffer and the disk image.
  collect_write(r);
  // The job reads the frame's bytes alone: the buffer's channel stays this
  // thread's (the editor's window may show the frame while it is written).
  const uint8_t* pixels = c->methods->GetCache(c, 1);
  drawn->methods->Flush(drawn);
  if (!pixels) {
    note_write_error(r, r.output_frame, 0);
    return;
  }
  std::swap(r.output, r.spare_output);
  r.write_job_frame = r.output_frame;
  writes_in_flight.fetch_add(1);
  auto ok = std::make_shared<write_result>();
  r.write_job_ok = ok;
  ImageObject* disk = r.disk_output;
  const int number = r.output_number;
  r.write_job = work_pool_start([disk, number, pixels, ok] {
    ChannelObject* to = getImageChannel(disk, kSubtypeRGBA);
    errno = 0;
    if (to && disk->methods->SetTime(disk, number)) {
      to->methods->PutCache(to, pixels);
      ok->ok = disk->methods->Flush(disk);
    }
    if (!ok->ok) ok->cause = errno;
    writes_in_flight.fetch_sub(1);
  });
}

bool make_output(render_run& r) {
  target_state& tg = r.setup->target;
  switch (tg.kind) {
    case kTargetWindow: {
      r.window = create_iris_window_demon(nullptr, 0, 0, r.bounds.width, r.bounds.height, "Render",
                                          window_closed, &r);
      if (r.window) {
        r.window->flags |= kFlagNeverClose;
        name_demon("render target window", r.window);
        if (demon_god) {
          add_demon(r.window, demon_god);
          send_message(r.window, kMsgPop, demon_god);
          send_message(demon_god, kMsgDemonDraw);
        }
        // The demon's window is its entry in the window list; the image
        // writes to the GL window that entry holds.
        r.output = CreateIRISImageObject("iris", &r.bounds, gl_get_iris_wid_demon(r.window), nullptr);
      }
      if (!r.output) {
        message("Unable to create window image ");
        return false;
      }
      return true;
    }
    case kTargetDisk: return make_disk_outputs(r);
    case kTargetRecorder: {
      const frame_interval interval = {tg.recorder_offset, 0};
      r.output = CreateAbekasImageObject(tg.host, &r.bounds, &interval, tg.recorder_model);
      if (!r.output) {
        message("Unable to access Digital Disk Recorder ");
        return false;
      }
      return true;
    }
    default: return false;
  }
}

void open_reel(render_run& r) {
  target_state& tg = r.setup->target;
  int w = r.bounds.width, h = r.bounds.height;
  if (!tg.full_size) {
    w /= 2;
    h /= 2;
  }
  w -= w % 4;
  h -= h % 4;
  if (w * h >= 350945) {
    message("Cannot make reels at resolutions larger than 720 X 486.");
    return;
  }
  if (w < 4 || h < 4) {
    message("Cannot make a reel of an output this small.");
    return;
  }
  // Chunk offsets are 32-bit: every frame the reel could hold must lie within them.
  const int64_t frames = frame_count(r);
  const int64_t smallest_chunk = 18 + 4 + 6 * int64_t(w / 4) * (h / 4);
  if (frames < 1) return;
  if (28 + frames * (4 + smallest_chunk) > int64_t(UINT32_MAX)) {
    message("Cannot make a reel of so many frames.");
    return;
  }
  VFstream* stream = VFnewstream(int(frames), w, h);
  if (!stream) return;
  stream->compression = 0;
  stream->frames_per_second = 30;
  stream->threshold = 200;
  const std::string path = std::string(tg.disk.directory) + "/" + tg.reel_name;
  r.chunk = ReelChunk{};
  r.chunk.data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w) * h * 4 + 64, 1));
  if (!r.chunk.data || VFopenWrite(stream, path.c_str()) == -1) {
    std::free(r.chunk.data);
    r.chunk.data = nullptr;
    VFclose(stream);
    return;
  }
  r.reel = stream;
  r.reel_width = w;
  r.reel_height = h;
  if (w != r.bounds.width || h != r.bounds.height) r.reel_pixels.assign(static_cast<size_t>(w) * h * 4, 0);
}

void write_reel_frame(render_run& r, int frame) {
  const uint8_t* pixels = r.output->methods->GetCache(r.output, 255);
  if (!pixels) return;
  if (!r.reel_pixels.empty()) {
    const int sx = (r.bounds.width - r.bounds.width % 4) / r.reel_width;
    const int sy = (r.bounds.height - r.bounds.height % 4) / r.reel_height;
    for (int y = 0; y < r.reel_height; ++y)
      for (int x = 0; x < r.reel_width; ++x)
        std::memcpy(&r.reel_pixels[(static_cast<size_t>(y) * r.reel_width + x) * 4],
                    pixels + (static_cast<size_t>(y) * sy * r.bounds.width + static_cast<size_t>(x) * sx) * 4, 4);
    pixels = r.reel_pixels.data();
  }
  const int length = IR1_compress(pixels, r.reel_width, r.reel_height, r.chunk.data, 200);
  r.chunk.length = static_cast<uint32_t>(length);
  if (VFwritechunk(r.reel, &r.chunk, frame - r.first) == -1) {
    VFclose(r.reel);
    r.reel = nullptr;
    return;
  }
  r.chunk.previous_length = r.chunk.length;
  advance_reel_timecode(r.reel, &r.chunk, 1);
}

void run_window_script(render_run& r, int frame) {
  const char* script = r.setup->target.window_script;
  const std::vector<std::string> args = {script, "0", "0", std::to_string(r.bounds.width),
                                         std::to_string(r.bounds.height), std::to_string(frame)};
  const int status = runProgram(args);
  if (status == -1) log_render_error("Unable to start control script '%s'\n", script);
  else if (status != 0) log_render_error("Control script '%s' failed with status %d\n", script, status);
}

// The frame's letters walked into the bag that is bound, flattened for the
// size being rendered, and mapped onto its pixels through the camera's view.
void preprocess_letters(render_run& r, ImageObject* source) {
  init_render_preproc();
  rendering::set_bg_channel(getImageChannel(source, kSubtypeRGBA));
  set_letter_render_size(r.bounds.width, r.bounds.height);
  render_preproc(r.t);
  set_letter_render_size(0, 0);
  if (!inq_render_escape() && r.cam) {
    vector position{};
    float window[6] = {};
    send_message(&r.cam->base.header, kMsgGetPosition, nullptr, &position);
    send_message(&r.cam->base.header, kMsgCameraGetWindow, nullptr, window);
    const extent view = {position.x - window[3] / 2, position.y - window[4] / 2, 0,
                         position.x + window[3] / 2, position.y + window[4] / 2, 0};
    const pixel_rect rect = {0, 0, r.bounds.width, r.bounds.height};
    resize_render_preproc(&view, &rect, 0, 0);
  }
}

// One pass of a frame; false when the render is to stop.
bool render_pass(render_run& r, int frame, int f) {
  set_image_time(frame, 1);
  ImageObject* now = titler_get_renderer_background_image();
  if (r.clone) {
    if (now && now != r.clone && (!now->methods->IsStill(now) || titler_interpolating_background()))
      copyImage(now, r.clone);
    r.background = r.clone;
  } else {
    r.background = now;
  }
  if (r.expanded) {
    stage_timer timer(&render_stage_times::driver);
    keyframing::master_keyframe* key = keyframing::get_keyframe(frame, f, r.step);
    keyframing::position_camera(key, r.cam, nullptr);
    keyframing::interpolate_objects(frame, f, r.step);
  }
  const bool first_pass = frame == r.first && f == (r.fields ? 1 : 0);
  if (bitmap_rendering && first_pass) {
    render_making_bitmaps = 1;
    prerender_bitmaps(r.t, r.first, r.last);
    render_making_bitmaps = 0;
    if (inq_render_escape()) return false;
  }
  {
    stage_timer timer(&render_stage_times::warp);
    make_warp_image(&r.bounds, r.t);
  }
  if (!r.blit) {
    render_running = 0;
    titler_destroy_gl_objects(r.t);
    if (r.t->event_demon) send_message(r.t->event_demon, kMsgDemonDraw);
    render_running = 1;
  }
  ImageObject* out = r.feedback ? r.feedback : r.output;
  ImageObject* source = r.background;
  ImageObject* destination = out;
  if (r.fields && r.field_temp) {
    if (f == 1) destination = r.field_temp;
    else source = r.field_temp;
  } else if (r.fields && f == 0) {
    source = out;
  }
  {
    stage_timer timer(&render_stage_times::preprocessing);
    preprocess_letters(r, source);
  }
  if (r.clone && first_pass && now && now != r.clone) copyImage(now, r.clone);
  ImageObject* saved_alpha = nullptr;
  if (source == r.background && r.feedback && r.clone) {
    saved_alpha = createStoredImageObject("feedback save alpha", &r.bounds);
    if (saved_alpha) {
      copy_alpha_image(r.clone, saved_alpha, &r.bounds);
      zero_alpha_image(r.clone, &r.bounds);
    }
  }
  const int pass_code = r.fields ? 2 - f : 3;
  const int16_t blend = r.feedback ? 1 : (r.setup->target.matte_file ? 1 : 0);
  if (!inq_render_escape()) {
    stage_timer timer(&render_stage_times::shadows_and_scanline);
    render_with_soft_shadows(source, destination, &r.bounds, pass_code, blend, r.cam);
  }
  if (saved_alpha) {
    copy_alpha_image(saved_alpha, r.clone, &r.bounds);
    destroyImageObject(saved_alpha);
  }
  const bool escaped = inq_render_escape() != 0;
  stage_timer ending(&render_stage_times::preprocessing);
  titler_terminate_render_preproc(r.t);
  return !escaped;
}

void finish_frame(render_run& r, int frame) {
  stage_timer timer(&render_stage_times::finishing);
  if (r.feedback)
    post_multiply_image(r.feedback, r.output, r.feedback_background, r.background, r.setup->target.feedback,
                        r.setup->target.matte_file);
  if (r.reel) write_reel_frame(r, frame);
  if (r.matte) copy_matte(r.output, r.matte);
  if (r.blit && r.event_demon) {
    render_blit_image = r.output;
    send_message(r.event_demon, kMsgDemonDraw);
  }
  if (r.setup->target.kind == kTargetWindow && r.setup->target.window_script[0]) run_window_script(r, frame);
  char text[64];
  std::snprintf(text, sizeof text, "recording %lld of %lld\n", frame + 1LL, r.last + 1LL);
  set_time_label(r, text);
}

// ---- frames in flight ----

// Set on a worker while it renders a frame in flight.
constinit thread_local bool in_flight_here = false;

// Frames handed to workers since the program started (any thread reads it).
std::atomic<long> frames_handed_out{0};
// The images of the last render's frames in flight (the program thread's).
uint64_t flight_bytes = 0;

// A frame handed to a worker: its render context (the bag of its last
// pass), the bag of its first field, its output and field images, its own
// disk image, and a copy of the lights its shading reads.
struct flight {
  render_context context;
  r_bag first_field;
  ImageObject* output = nullptr;
  ImageObject* field_temp = nullptr;
  ImageObject* disk = nullptr;
  ImageObject* clone = nullptr;  // its copy of the background
  bool clone_filled = false;
  // Per pass: [1] the first field's, [0] the last pass's.
  letter_light_node nodes[2][kLetterLightCount] = {};
  light_parameters lights[2][kLetterLightCount] = {};
  ImageObject* background = nullptr;
  preproc_state passes[2];  // what each pass shares, as its preparation left it
  int frame = 0, number = 0;
  int64_t sequence = 0;
  bool whole = false;     // rendered to its end
  bool write_ok = false;  // and its file written
  bool write_pending = false;  // rendered on the program thread before its turn
  int cause = 0;          // errno when it was not
  std::atomic<bool> ended{false};  // its job has done all it will
  work_ticket job;
  ~flight() {
    destroyImageObject(output);
    destroyImageObject(field_temp);
    destroyImageObject(disk);
    destroyImageObject(clone);
  }
};

// Images a frame in flight holds: its output, field, background copy, disk
// and four shadow images, each 4 bytes a pixel.
constexpr uint64_t kFlightImages = 8;
// What the frames in flight may hold together.
constexpr uint64_t kFlightBytes = uint64_t(768) << 20;

// How many frames may be in flight: one a worker, the program thread
// included, within the memory bound; 0 when the frames must render in the
// loop itself (a frame that depends on the one before, state a worker may
// not read while the next frame is prepared, or a target written in the
// loop).
int flight_limit_for(const render_run& r) {
  const int workers = work_pool_workers();
  if (workers < 2 || !r.disk_output || r.feedback || bitmap_rendering || keyframing::inq_warp_mesh_on()) return 0;
  const uint64_t bytes = uint64_t(r.bounds.width) * uint64_t(r.bounds.height) * 4 * kFlightImages;
  const uint64_t by_memory = std::max<uint64_t>(1, kFlightBytes / std::max<uint64_t>(bytes, 1));
  // One more than the pool's threads: the program thread renders one too
  // while it waits for a frame to come back.
  return int(std::min<uint64_t>(uint64_t(workers), by_memory));
}

bool make_flight(render_run& r, flight& fl) {
  target_state& tg = r.setup->target;
  render_editor_value& d = tg.disk;
  fl.output = createStoredImageObject("render output frame", &r.bounds);
  if (r.fields) fl.field_temp = createStoredImageObject("Field-render temp image", &r.bounds);
  fl.clone = createStoredImageObject("bg clone", &r.bounds);
  const frame_interval interval = {0, 0};
  const char* script = d.control_script[0] ? d.control_script : nullptr;
  fl.disk = CreateDiskImageObject(r.first_path.c_str(), &r.bounds, &interval, convert_to_ait(tg.format_index),
                                  d.pattern, nullptr, script, std::getenv("ORVANE_TEMP_DIR"), 0);
  return fl.output && fl.disk && (!r.fields || fl.field_temp) && fl.clone;
}

// Whether the bag reads nothing but itself, the lights, which the frame
// copies, and the frame's own images (`own`, channels): the next frame's
// preparation may then change what it likes.
bool self_contained(r_object* objects, int count, const void* const own[2]) {
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < objects[i].attribute_count; ++k) {
      const r_attrib& a = objects[i].attributes[k];
      if (a.argument && !(a.function == phong && a.argument == letter_light_list) && a.argument != own[0] &&
          a.argument != own[1])
        return false;
    }
  return true;
}

// The lights as the pass reads them, copied for the pass's bag, which is
// pointed at the copy.
void copy_lights(flight& fl, int pass, r_object* objects, int count) {
  letter_light_node* nodes = fl.nodes[pass];
  int n = 0;
  for (const letter_light_node* node = letter_light_list; node && n < kLetterLightCount; node = node->next, ++n) {
    fl.lights[pass][n] = *node->parameters;
    nodes[n].parameters = &fl.lights[pass][n];
    nodes[n].next = nullptr;
    if (n > 0) nodes[n - 1].next = &nodes[n];
  }
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < objects[i].attribute_count; ++k) {
      r_attrib& a = objects[i].attributes[k];
      if (a.function == phong && a.argument == letter_light_list) a.argument = n > 0 ? &nodes[0] : nullptr;
    }
}

bool take_back(render_run& r);
bool land_all(render_run& r);

// One pass of the frame prepared on the program thread into the bag of the
// pass, as render_pass prepares it; false at an Escape. `contained` says
// whether the bag reads only itself and the lights. The caller ends the
// pass (titler_terminate_render_preproc), after rendering it when the bag
// reads the program's state.
bool prepare_pass(render_run& r, flight& fl, int frame, int f, bool* contained) {
  *contained = true;
  set_image_time(frame, 1);
  ImageObject* now = titler_get_renderer_background_image();
  // A background that moves is copied into the frame's own clone each pass;
  // one that stays, once.
  const bool moving = now && now != r.clone && (!now->methods->IsStill(now) || titler_interpolating_background());
  if (now && (moving || !fl.clone_filled)) {
    copyImage(now, fl.clone);
    fl.clone_filled = true;
  }
  r.background = now ? fl.clone : nullptr;
  if (r.expanded) {
    stage_timer timer(&render_stage_times::driver);
    keyframing::master_keyframe* key = keyframing::get_keyframe(frame, f, r.step);
    keyframing::position_camera(key, r.cam, nullptr);
    keyframing::interpolate_objects(frame, f, r.step);
  }
  {
    stage_timer timer(&render_stage_times::warp);
    make_warp_image(&r.bounds, r.t);
  }
  if (!r.blit) {
    render_running = 0;
    titler_destroy_gl_objects(r.t);
    if (r.t->event_demon) send_message(r.t->event_demon, kMsgDemonDraw);
    render_running = 1;
  }
  ImageObject* source = r.fields && f == 0 ? fl.field_temp : r.background;
  {
    stage_timer timer(&render_stage_times::preprocessing);
    const r_bag_scope bag(f == 1 ? fl.first_field : fl.context.bag);
    preprocess_letters(r, source);
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    const void* const own[2] = {getImageChannel(fl.clone, kSubtypeRGBA), getImageChannel(fl.field_temp, kSubtypeRGBA)};
    if (objects && !self_contained(objects, count, own)) *contained = false;
    if (objects) copy_lights(fl, f, objects, count);
  }
  fl.passes[f] = program_preproc_state();
  fl.background = r.background;
  return inq_render_escape() == 0;
}

// One pass of the frame rendered into its output (the first field into its
// field image), on whichever thread renders the frame.
void render_flight_pass(render_run& r, flight& fl, int f, bool here) {
  const render_context_scope scope(fl.context);
  const r_bag_scope bag(f == 1 ? fl.first_field : fl.context.bag);
  fl.context.preproc = fl.passes[f];
  open_shared_channel_frame();
  ImageObject* source = r.fields && f == 0 ? fl.field_temp : fl.background;
  ImageObject* destination = r.fields && f == 1 ? fl.field_temp : fl.output;
  const int16_t blend = r.setup->target.matte_file ? 1 : 0;
  if (here) {
    stage_timer timer(&render_stage_times::shadows_and_scanline);
    render_with_soft_shadows(source, destination, &r.bounds, r.fields ? 2 - f : 3, blend, r.cam);
  } else {
    // The stage times are the program thread's.
    render_with_soft_shadows(source, destination, &r.bounds, r.fields ? 2 - f : 3, blend, r.cam);
  }
  close_shared_channel_frame();
  r_destroy_object_bag();
  if (fl.context.scanline.stop || inq_render_escape()) fl.context.scanline.stop = 1;
}

// The frame's file written once its turn comes, unless the frame stopped or
// the render did.
void write_flight(render_run& r, flight& fl, bool may_wait = true) {
  fl.whole = !fl.context.scanline.stop;
  std::unique_lock<std::mutex> lock(r.write_lock);
  // The program thread, rendering a frame whose turn has not come, leaves
  // the file to be written when the frame is taken back.
  if (!may_wait && !r.writes_stopped && r.writable <= fl.sequence) {
    fl.write_pending = true;
    return;
  }
  r.write_turn.wait(lock, [&] { return r.writes_stopped || r.writable > fl.sequence; });
  if (r.writes_stopped || !fl.whole) return;
  lock.unlock();
  ChannelObject* from = getImageChannel(fl.output, kSubtypeRGBA);
  ChannelObject* to = getImageChannel(fl.disk, kSubtypeRGBA);
  const uint8_t* pixels = from ? from->methods->GetCache(from, 1) : nullptr;
  errno = 0;
  if (pixels && to && fl.disk->methods->SetTime(fl.disk, fl.number)) {
    to->methods->PutCache(to, pixels);
    fl.write_ok = fl.disk->methods->Flush(fl.disk) != 0;
  }
  if (!fl.write_ok) fl.cause = errno;
  // A file that failed is not tried again.
  if (!fl.write_ok && to) to->flags &= ~kChannelCacheDirty;
}

void hand_out(render_run& r, flight* fl) {
  fl->sequence = r.handed++;
  frames_handed_out++;
  r.in_flight.push_back(fl);
  fl->job = work_pool_start([&r, fl] {
    const bool was = in_flight_here;
    in_flight_here = true;
    for (int f = r.fields ? 1 : 0; f >= 0 && !fl->context.scanline.stop; --f) render_flight_pass(r, *fl, f, false);
    write_flight(r, *fl, std::this_thread::get_id() != r.program_thread);
    in_flight_here = was;
    fl->ended = true;
  });
}

// Takes the oldest frame back once it has ended: its count, reel, matte and
// window, the frame hook; false when the render is to stop.
bool take_back(render_run& r) {
  flight* fl = r.in_flight.front();
  r.in_flight.pop_front();
  {
    stage_timer timer(&render_stage_times::writing);
    // Rather than wait, this thread renders a frame no worker has taken yet.
    if (!fl->ended)
      for (flight* later : r.in_flight)
        if (work_pool_run_if_waiting(later->job)) break;
    work_pool_finish(fl->job);
  }
  if (fl->write_pending) {
    fl->write_pending = false;
    write_flight(r, *fl);
  }
  r.idle.push_back(fl);
  if (!fl->whole) return false;
  if (!fl->write_ok) note_write_error(r, fl->frame, fl->cause);
  r.output_frame = fl->frame;
  r.output_number = fl->number;
  char text[64];
  std::snprintf(text, sizeof text, "rendering %lld of %lld\n", fl->frame + 1LL, r.last + 1LL);
  set_time_label(r, text);
  gfx::gflush();
  if (r.matte) {
    stage_timer timer(&render_stage_times::writing);
    errno = 0;
    if (!r.matte->methods->SetTime(r.matte, fl->number)) note_write_error(r, fl->frame, errno);
  }
  if (r.blit || r.reel || r.matte) {
    copyImage(fl->output, r.output);
    // r.output only shows the frame: its file is written already.
    if (ChannelObject* c = getImageChannel(r.output, kSubtypeRGBA)) c->flags &= ~kChannelCacheDirty;
  }
  finish_frame(r, fl->frame);
  if (frame_hook) frame_hook(fl->frame);
  if (poll_cancel(true)) return false;
  {
    std::lock_guard<std::mutex> lock(r.write_lock);
    r.writable = fl->sequence + 2;
  }
  r.write_turn.notify_all();
  return true;
}

// Stops every frame still in flight (dropped whole: none writes its file)
// and waits for their jobs.
void ground_flights(render_run& r) {
  {
    std::lock_guard<std::mutex> lock(r.write_lock);
    r.writes_stopped = true;
  }
  r.write_turn.notify_all();
  for (flight* fl : r.in_flight) fl->context.scanline.stop = 1;
  for (flight* fl : r.in_flight) {
    work_pool_finish(fl->job);
    r.idle.push_back(fl);
  }
  r.in_flight.clear();
}

// Takes back every frame in flight; false when the render is to stop.
bool land_all(render_run& r) {
  while (!r.in_flight.empty())
    if (!take_back(r)) return false;
  return true;
}

// The frames of the range through frames in flight; false when the render
// stopped (Escape, or a frame that failed to render).
bool render_in_flight(render_run& r) {
  for (int k = 0; k < r.flight_limit; ++k) {
    auto fl = std::make_unique<flight>();
    if (!make_flight(r, *fl)) break;
    r.idle.push_back(fl.get());
    r.flights.push_back(std::move(fl));
  }
  if (r.idle.empty()) return false;
  const int images = 7 + (r.fields ? 1 : 0);
  flight_bytes = uint64_t(r.flights.size()) * uint64_t(images) * uint64_t(r.bounds.width) * uint64_t(r.bounds.height) * 4;
  for (int frame = r.first; frame <= r.last; frame += r.step) {
    r.frame = frame;
    // A free frame: the oldest taken back when none is.
    while (r.idle.empty())
      if (!take_back(r)) return false;
    flight* fl = r.idle.back();
    r.idle.pop_back();
    fl->frame = frame;
    fl->number = int(int64_t(frame) + r.offset - r.first);
    fl->whole = fl->write_ok = fl->ended = fl->write_pending = false;
    fl->cause = 0;
    fl->context.scanline.stop = 0;
    // A frame whose bag reads the program's state renders here, after the
    // frames before it, each pass before the next is prepared, with the
    // pool's bands; others go to a worker once prepared.
    bool here = false, stopped = false;
    for (int f = r.fields ? 1 : 0; f >= 0 && !stopped; --f) {
      bool contained = false;
      stopped = !prepare_pass(r, *fl, frame, f, &contained);
      if (!stopped && !contained && !here) {
        here = true;
        stopped = !land_all(r);
        fl->context.scanline.escape = current_scanline_context().escape;
        // A first field prepared already reads only itself.
        if (!stopped && f == 0 && r.fields) render_flight_pass(r, *fl, 1, true);
      }
      if (!stopped && here) {
        render_flight_pass(r, *fl, f, true);
        stopped = fl->context.scanline.stop != 0;
      }
      stage_timer ending(&render_stage_times::preprocessing);
      titler_terminate_render_preproc(r.t);
    }
    fl->context.scanline.escape = nullptr;
    if (stopped) {
      for (r_bag* bag : {&fl->first_field, &fl->context.bag}) {
        const r_bag_scope bound(*bag);
        r_destroy_object_bag();
      }
      r.idle.push_back(fl);
      return false;
    }
    if (here) {
      fl->sequence = r.handed++;
      r.in_flight.push_back(fl);
      write_flight(r, *fl);
      fl->ended = true;
      if (!take_back(r)) return false;
    } else {
      hand_out(r, fl);
    }
    if (poll_cancel(true)) return false;
    // Frames that have ended are taken back at once, so that the next may write.
    while (!r.in_flight.empty() && r.in_flight.front()->ended)
      if (!take_back(r)) return false;
    if (frame > r.last - r.step) {
      r.frame = frame + r.step;
      break;
    }
  }
  return land_all(r);
}

void release_working_images(render_run& r) {
  destroy(r.field_temp);
  destroy(r.feedback);
  destroy(r.feedback_background);
}

void restore_root(render_run& r) {
  if (!r.root_saved || !demon_god) return;
  auto* root = static_cast<generic_demon*>(demon_god);
  root->procedures[kGenB1Down] = r.saved_b1;
  root->procedures[kGenB3Down] = r.saved_b3;
  root->procedures[kGenLocMove] = r.saved_locator;
}

void end_render(render_run& r) {
  render_running = 0;
  destroy_static_images();
  if (r.t) letter_free_all_bitmaps(r.t->letter_set);
  if (r.blit && r.event_demon) {
    send_message(r.event_demon, kMsgDemonDraw);
    static_cast<generic_demon*>(r.event_demon)->procedures[kGenDraw] = r.saved_draw;
    render_blit_image = nullptr;
    render_blit_row.clear();
    render_blit_row.shrink_to_fit();
    blit_camera = nullptr;
  }
  text_block_compute_gradient_bounds(1);
  if (r.window) r.window->flags &= static_cast<uint16_t>(~kFlagNeverClose);
  release_working_images(r);
  if (r.disk_output) {
    stage_timer timer(&render_stage_times::writing);
    write_beside(r);
    collect_write(r);
    errno = 0;
    if (r.matte && !r.matte->methods->Flush(r.matte)) note_write_error(r, r.output_frame, errno);
  } else if (r.setup->target.kind != kTargetWindow || r.window) {
    stage_timer timer(&render_stage_times::writing);
    errno = 0;
    int ok = r.output ? r.output->methods->Flush(r.output) : 1;
    if (ok && r.matte) ok = r.matte->methods->Flush(r.matte);
    if (!ok) note_write_error(r, r.output_frame, errno);
  }
  if (r.write_error) {
    close_note(r.error_note);
    char text[256];
    std::snprintf(text, sizeof text, "Render error: Please check file '%s'  ", kRenderErrorLog);
    message(text);
  }
  letter_set_alpha(1.0);
  if (r.t && r.t->block_set)
    for (object* o = r.t->block_set->live; o; o = o->next)
      text_block_terminate_render_style_keyframe_channels(reinterpret_cast<text_block*>(o));
  if (r.reel) {
    write_reel_header(r.reel);
    VFclose(r.reel);
    r.reel = nullptr;
  }
  std::free(r.chunk.data);
  r.chunk.data = nullptr;
  if (r.window) {
    iris_window_demon* w = r.window;
    w->close_callback = nullptr;
    r.window = nullptr;
    send_message(w, kMsgDestroy);
  }
  destroy(r.output);
  destroy(r.spare_output);
  destroy(r.disk_output);
  destroy(r.matte);
  set_time_label(r, r.abort ? "Aborted" : "Done");
  destroy(r.clone);
  gl_wait_cursor_off();
  restore_root(r);
}

}  // namespace

bool render_size_in_range(double width, double height) {
  if (width >= 1 && width <= 32767 && height >= 1 && height <= 32767) return true;
  char text[160];
  // Whole numbers print as %d would; adding 0.0 turns -0 into 0.
  std::snprintf(text, sizeof text, "The render size %.0f x %.0f is outside 1 to 32767 pixels.", width + 0.0,
                height + 0.0);
  message(text);
  return false;
}

void set_render_frame_hook(void (*hook)(int frame)) { frame_hook = hook; }
int render_writes_in_flight() { return writes_in_flight.load(); }
long render_frames_in_flight() { return frames_handed_out.load(); }
uint64_t render_flight_image_bytes() { return flight_bytes; }
void set_render_stage_times(render_stage_times* times, render_stage_times* in_runs, const work_pool_record* pool) {
  stage_thread = std::this_thread::get_id();
  stage_times = times;
  stage_runs = times && pool ? in_runs : nullptr;
  stage_pool = stage_runs ? pool : nullptr;
}

render_stage_timer::render_stage_timer(double render_stage_times::*stage) : stage_(stage), times_(stage_times) {
  // Only the thread that set the record times: a frame in flight's stages on
  // a worker are not the program thread's.
  if (times_ && std::this_thread::get_id() != stage_thread) times_ = nullptr;
  if (!times_) return;
  start_ = std::chrono::steady_clock::now();
  if (stage_pool) runs_ = stage_pool->run_seconds;
}

render_stage_timer::~render_stage_timer() {
  if (!times_) return;
  times_->*stage_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (stage_runs && times_ == stage_times) stage_runs->*stage_ += stage_pool->run_seconds - runs_;
}
render_stage_times* current_render_stage_times() { return stage_times; }

void fit_render_window(int w, int h, int screen_right, int screen_top, int* out_width, int* out_height) {
  const float a = h ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
  const int X = screen_right, Y = screen_top;
  int ow = w, oh = h;
  if (w > X) {
    const int h1 = static_cast<int>(static_cast<float>(X) / a);
    if (h1 > Y) {
      ow = static_cast<int>(static_cast<float>(X) * static_cast<float>(Y) / static_cast<float>(h1));
      oh = Y;
    } else {
      ow = X;
      oh = h1;
    }
  } else if (h > Y) {
    const int w1 = static_cast<int>(static_cast<float>(Y) * a);
    if (w1 > X) {
      ow = X;
      oh = static_cast<int>(static_cast<float>(Y) * static_cast<float>(X) / static_cast<float>(w1));
    } else {
      ow = w1;
      oh = Y;
    }
  }
  *out_width = ow;
  *out_height = oh;
}

void fit_window_target(int width, int height, int* out_width, int* out_height) {
  int16_t screen[2] = {0, 0};
  gl_inq_screen_size(screen);
  // A window whose top lies within 30 rows of the screen's is moved down
  // (gl_check_demon_extent) to make room for its title bar: one that tall
  // would hang below the screen.
  fit_render_window(width, height, screen[0] - 1, screen[1] - 31, out_width, out_height);
}

void matte_pattern(const char* pattern, char* out, int size) {
  const char* dot = std::strrchr(pattern, '.');
  if (dot)
    std::snprintf(out, static_cast<size_t>(size), "%.*s_matte%s", static_cast<int>(dot - pattern), pattern, dot);
  else
    std::snprintf(out, static_cast<size_t>(size), "%s_matte", pattern);
}

void start_render(render_setup* setup) {
  if (!setup || current_run) return;
  render_run r;
  r.setup = setup;
  r.t = setup->t;
  if (!r.t) return;
  r.cam = r.t->edit_camera;
  set_bevelling(renderer_bevelling);
  r.expanded = keyframing::expand_keyframes();
  r.first = keyframing::clamp_cells(setup->time.start);
  r.last = keyframing::clamp_cells(setup->time.end);
  r.step = setup->time.step;
  set_image_time(r.first, 1);
  r.background = titler_get_renderer_background_image();
  r.fields = setup->render.renderer == 1 && setup->target.field_rendering;
  // A step below 1 would never reach the end of the range.
  if (r.step < 1) {
    message("The frame step must be 1 or more.");
    return;
  }
  if (keyframing::check_warp_mesh_animation(r.fields ? 1 : 0, r.step)) return;
  setOMFFields(r.fields ? 1 : 0);
  int width = 0, height = 0;
  if (!output_size(r, &width, &height)) return;
  if (!render_size_in_range(width, height)) return;
  r.bounds = {0, s16(width), 0, s16(height)};
  if (r.fields && setup->target.kind != kTargetWindow)
    r.field_temp = createStoredImageObject("Field-render temp image", &r.bounds);
  if (setup->target.feedback != 0.0f && r.last != r.first) {
    r.feedback = createStoredImageObject("Feedback Image", &r.bounds);
    r.feedback_background = createStoredImageObject("Feedback Background Image", &r.bounds);
    render_feedback_on = 1;
  } else {
    render_feedback_on = 0;
  }
  make_background_clone(r);
  if (!make_output(r)) {
    release_working_images(r);
    destroy(r.clone);
    destroy(r.matte);
    destroy(r.output);
    return;
  }
  current_run = &r;
  gl_wait_cursor_on();
  if (demon_god) {
    auto* root = static_cast<generic_demon*>(demon_god);
    r.saved_b1 = root->procedures[kGenB1Down];
    r.saved_b3 = root->procedures[kGenB3Down];
    r.saved_locator = root->procedures[kGenLocMove];
    root->procedures[kGenB1Down] = nullptr;
    root->procedures[kGenB3Down] = nullptr;
    r.root_saved = true;
  }
  if (setup->target.make_reel) open_reel(r);
  if (r.t->block_set) {
    for (object* o = r.t->block_set->live; o; o = o->next) {
      text_block* b = reinterpret_cast<text_block*>(o);
      text_block_initialize_render_style_keyframe_channels(b);
      text_block_initialize_gradient_bounds(b, r.cam);
    }
  }
  text_block_compute_gradient_bounds(0);
  r.blit = !r.t->sketch_mode && r.t->event_demon;
  if (r.blit) {
    r.event_demon = r.t->event_demon;
    auto* ed = static_cast<generic_demon*>(r.event_demon);
    r.saved_draw = ed->procedures[kGenDraw];
    ed->procedures[kGenDraw] = blit_cache_to_window;
    render_blit_image = nullptr;
    blit_camera = r.cam;
    const demon* grand = r.event_demon->parent ? r.event_demon->parent->parent : nullptr;
    blit_origin[0] = grand ? s16(r.event_demon->box[0] - grand->box[0]) : 0;
    blit_origin[1] = grand ? s16(r.event_demon->box[1] - grand->box[1]) : 0;
  }

  render_running = 1;
  flight_bytes = 0;
  r.flight_limit = flight_limit_for(r);
  r.program_thread = std::this_thread::get_id();
  if (r.flight_limit > 0) {
    if (!render_in_flight(r)) r.abort = true;
    ground_flights(r);
    r.flights.clear();
    r.idle.clear();
  }
  for (int frame = r.first; frame <= r.last && r.flight_limit == 0; frame += r.step) {
    r.frame = frame;
    int ok = 1;
    {
      stage_timer timer(&render_stage_times::writing);
      // Within an int: the disk target refused ranges whose numbers pass it.
      const int file_number = int(int64_t(frame) + r.offset - r.first);
      write_beside(r);
      errno = 0;
      if (r.matte) ok = r.matte->methods->SetTime(r.matte, file_number);
      if (ok) ok = r.output->methods->SetTime(r.output, file_number);
    }
    // Moving on writes the frame before, the one named when that fails.
    if (!ok) note_write_error(r, frame == r.first ? frame : r.output_frame, errno);
    r.output_frame = frame;
    r.output_number = int(int64_t(frame) + r.offset - r.first);
    char text[64];
    std::snprintf(text, sizeof text, "rendering %lld of %lld\n", frame + 1LL, r.last + 1LL);
    set_time_label(r, text);
    // The count shows while the render runs, not only when it is done.
    gfx::gflush();
    bool finished = true;
    for (int f = r.fields ? 1 : 0; f >= 0; --f) {
      if (!render_pass(r, frame, f)) {
        finished = false;
        r.abort = true;
        break;
      }
    }
    if (finished) finish_frame(r, frame);
    if (frame_hook) frame_hook(frame);
    if (r.abort || poll_cancel(true) || (setup->target.kind == kTargetWindow && r.window_gone)) {
      r.abort = true;
      break;
    }
    if (frame > r.last - r.step) {
      r.frame = frame + r.step;
      break;
    }
  }
  if (!r.abort && r.first > r.last) r.frame = r.first;
  end_render(r);
  current_run = nullptr;
}

namespace {

// The entries of a directory, "." and ".." left out.
std::vector<std::string> directory_names(const char* path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path)) {
    while (const dirent* e = readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(dir);
  }
  return names;
}

// The numbers from first (count of them) whose files are in the directory,
// in order. Past the directory's size it is cheaper to read each entry's
// runs of digits as the number the pattern may have made it from.
std::vector<int64_t> numbers_in_use(const render_editor_value* disk, int64_t count) {
  std::vector<int64_t> found;
  const int64_t first = disk->start_number, end = first + count;
  const std::vector<std::string> names = directory_names(disk->directory);
  std::string error;
  if (count <= int64_t(names.size()) || std::strchr(disk->pattern, '/')) {
    for (int64_t n = first; n < end && n <= INT32_MAX; ++n) {
      const std::string path = std::string(disk->directory) + "/" + expand_pattern(disk->pattern, int(n), &error);
      if (access(path.c_str(), F_OK) == 0) found.push_back(n);
    }
    return found;
  }
  for (const std::string& name : names) {
    for (size_t i = 0; i < name.size();) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
      if (j - i <= 10) {
        int64_t v = std::stoll(name.substr(i, j - i));
        if (i > 0 && name[i - 1] == '-') v = -v;
        if (v >= first && v < end && v >= INT32_MIN && v <= INT32_MAX &&
            expand_pattern(disk->pattern, int(v), &error) == name)
          found.push_back(v);
      }
      i = j;
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace

int checkRenderOverwrite(const render_editor_value* disk, int64_t count) {
  if (!disk) return 0;
  if (!writable_directory(disk->directory)) {
    message("The target directory for this render is not writeable.\nPlease choose a new directory using the\n"
         "render setup panel.");
    return 0;
  }
  std::string error;
  if (count > 0 && expand_pattern(disk->pattern, disk->start_number, &error).empty()) {
    char text[400];
    std::snprintf(text, sizeof text, "The file name pattern '%.200s' cannot be used: %.150s", disk->pattern,
                  error.c_str());
    message(text);
    return 0;
  }
  bool asked_locked = false, asked_exists = false;
  for (const int64_t n : numbers_in_use(disk, count)) {
    const std::string path = std::string(disk->directory) + "/" + expand_pattern(disk->pattern, int(n), &error);
    if (access(path.c_str(), W_OK) != 0) {
      if (asked_locked) continue;
      asked_locked = true;
      if (!ask_yes_no("Some of the image files are not writeable.\nIf you do with the render, these "
                                "files\nwill not be replaced with new images.\nDo the render anyway?"))
        return 0;
    } else {
      if (asked_exists) continue;
      asked_exists = true;
      if (!ask_yes_no("Some of the image files already exist.\nDoing the render will cause them to "
                                "be\noverwritten. Do the render anyway?"))
        return 0;
    }
  }
  return 1;
}

void post_multiply_image(ImageObject* F, ImageObject* O, ImageObject* B, ImageObject* G, float amount, int matte) {
  if (!F || !O || !B || !G) return;
  ImageBounds ob{};
  getImageBounds(O, &ob);
  const ImageBounds span = {0, ob.width, 0, ob.height};
  const size_t row = static_cast<size_t>(ob.width) * 4;
  std::vector<uint8_t> f(row), b(row), o(row), g(row);
  for (int y = 0; y < ob.height; ++y) {
    if (!getRgbaLine(F, y, f.data(), span) || !getRgbaLine(B, y, b.data(), span)) return;
    for (size_t i = 0; i < row; i += 4) {
      const int fa = f[i], ba = b[i];
      if (fa && ba) {
        const double a = fa / 255.0;
        for (int c = 1; c < 4; ++c) f[i + c] = static_cast<uint8_t>(b[i + c] * (1 - a) + f[i + c] * a);
      } else if (ba) {
        for (int c = 1; c < 4; ++c) f[i + c] = b[i + c];
      }
      const int alpha = static_cast<int>(ba * amount) + fa;
      f[i] = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    }
    putRgbaLine(F, y, f.data(), span);
    if (matte) {
      putRgbaLine(O, y, f.data(), span);
    } else {
      if (!getRgbaLine(G, y, g.data(), span)) return;
      for (size_t i = 0; i < row; i += 4) {
        const double a = f[i] / 255.0;
        for (int c = 1; c < 4; ++c) o[i + c] = static_cast<uint8_t>(f[i + c] * a + g[i + c] * (1 - a));
        o[i] = f[i];
      }
      putRgbaLine(O, y, o.data(), span);
    }
    putRgbaLine(B, y, f.data(), span);
  }
}

void copy_matte(ImageObject* S, ImageObject* M) {
  if (!S || !M) return;
  ImageBounds sb{};
  getImageBounds(S, &sb);
  const ImageBounds span = {0, sb.width, 0, sb.height};
  std::vector<uint8_t> row(static_cast<size_t>(sb.width) * 4);
  for (int y = 0; y < sb.height; ++y) {
    if (!getRgbaLine(S, y, row.data(), span)) return;
    for (size_t i = 0; i < row.size(); i += 4) std::memset(&row[i], row[i], 4);
    putRgbaLine(M, y, row.data(), span);
  }
}

void prerender_bitmaps(titler* t, int, int) {
  clear_render_escape();
  if (!t) return;
  letter_free_all_bitmaps(t->letter_set);
  if (keyframing::keyframer_camera_window_animated()) return;
  void* note = inform("Prerendering bitmaps...", 1, 500, 500);
  const int lights = titler_lights_animated();
  const int softness = titler_softness_animated();
  if (t->block_set) {
    for (object* o = t->block_set->live; o; o = o->next) {
      const uint16_t was = o->flags;
      o->flags |= kFlagVisible;
      text_block_make_render_style_keyframe_channels(reinterpret_cast<text_block*>(o), t->edit_camera);
      text_block_assign_uv_coords(reinterpret_cast<text_block*>(o));
      o->flags = static_cast<uint16_t>((o->flags & ~kFlagVisible) | (was & kFlagVisible));
    }
  }
  if (t->letter_set) {
    for (object* o = t->letter_set->live; o; o = o->next) {
      letter_make_bitmaps(t, t->edit_camera, reinterpret_cast<letter*>(o), lights, softness);
      if (user_cancel_action()) break;
    }
  }
  close_note(note);
}

int blit_cache_to_window(object* self, void* sender, void* record, void*) {
  auto* ed = static_cast<demon*>(self);
  demon_next_do(ed, sender, static_cast<event*>(record));
  ImageObject* image = render_blit_image;
  if (!image) return 0;
  // The frame's own size: a disk target may render at another size than the
  // output resolution, and its buffer holds only its own pixels.
  ImageBounds frame{};
  getImageBounds(image, &frame);
  const int w = frame.width, h = frame.height;
  int vw = 0, vh = 0;
  output_res_view_window(&vw, &vh);
  set_win_do(ed);
  if (blit_camera) gl_set_viewport(&blit_camera->view);
  const int x = blit_origin[0], y = blit_origin[1];
  if (vw == w && vh == h) {
    const uint8_t* pixels = image->methods->GetCache(image, 255);
    if (pixels) gl_rect_write(x + 1, y + 1, x + w, y + h, pixels);
    else gl_clear_viewport();
  } else if (!getImageChannel(image, kSubtypeRGBA) || w < 1 || h < 1 || vw < 1 || vh < 1) {
    gl_clear_viewport();
  } else {
    const ImageBounds span = {0, s16(w), 0, s16(h)};
    std::vector<uint8_t> source(static_cast<size_t>(w) * 4);
    if (render_blit_row.size() < static_cast<size_t>(vw) * 4) render_blit_row.assign(static_cast<size_t>(vw) * 4, 0);
    for (int r = y + 1; r <= y + vh; ++r) {
      const int sy = static_cast<int>(static_cast<long long>(r - y - 1) * h / vh);
      if (!getRgbaLine(image, sy, source.data(), span)) continue;
      for (int j = 0; j < vw; ++j)
        std::memcpy(&render_blit_row[static_cast<size_t>(j) * 4],
                    &source[static_cast<size_t>(static_cast<long long>(j) * w / vw) * 4], 4);
      gl_rect_write(x + 1, r, x + vw, r, render_blit_row.data());
    }
  }
  gl_unset_viewport();
  return 0;
}

char* make_image_name(char* out, const char* name, int type) {
  if (!out || !name) return out;
  if (name[0] == '/') {
    std::snprintf(out, 1024, "%s", name);
  } else {
    char here[129] = "";
    if (!getcwd(here, sizeof here)) here[0] = '\0';
    std::snprintf(out, 1024, "%s/%s", here, name);
  }
  static constexpr const char* kSuffixes[] = {".sgi", ".tga", ".rla", ".omf", "", ".tif", "", ".pic", ".yuv"};
  if (type >= 0 && type < 9) std::strncat(out, kSuffixes[type], 1023 - std::strlen(out));
  return out;
}

int user_cancel_action() {
  // A frame in flight asks its own stop flag: only the program thread reads
  // the event queue.
  if (in_flight_here) return current_scanline_context().stop != 0;
  return poll_cancel(false);
}

void set_block_user_cancel(int flag) { block_user_cancel = flag; }

void log_render_error(const char* format, ...) {
  std::FILE* log = std::fopen(kRenderErrorLog, "a");
  if (!log) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char date[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%b %d %T", &local);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::fprintf(log, "%s %s orvane[%d]: %s", date, host, static_cast<int>(getpid()), text);
  std::fclose(log);
}

std::string player_source() {
  const target_state& tg = patchbay.target;
  struct stat st {};
  auto exists = [&](const std::string& path) { return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); };
  if (tg.reel_name[0]) {
    const std::string reel = std::string(tg.disk.directory) + "/" + tg.reel_name;
    if (exists(reel)) return reel;
  }
  std::string error;
  const std::string name = tg.disk.pattern[0] ? expand_pattern(tg.disk.pattern, tg.disk.start_number, &error) : "";
  if (!name.empty() && exists(std::string(tg.disk.directory) + "/" + name))
    return std::string(tg.disk.directory) + "/" + name;
  return {};
}

}  // namespace orvane::rendering
