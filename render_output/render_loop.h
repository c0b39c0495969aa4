#pragma once
// The render: every frame (and field) of the time range rendered with the
// keyframer's driver, the mesher and the soft-shadow renderer into the
// chosen target, with matte files, feedback and a preview reel. One call
// keeps control until the range is done or Escape is pressed.
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <string>

namespace orvane {
struct work_pool_record;
struct ImageObject;
struct titler;
struct object;
}

namespace orvane::rendering {

struct render_setup;
struct render_editor_value;

inline constexpr const char* kRenderErrorLog = "ORVANE_ERROR_LOG";

void start_render(render_setup* setup);
// 1 go on, 0 do not render; count is the number of frames, from the start
// number on.
int checkRenderOverwrite(const render_editor_value* disk, int64_t count);
void post_multiply_image(ImageObject* feedback, ImageObject* output, ImageObject* feedback_background,
                         ImageObject* background, float amount, int matte);
void copy_matte(ImageObject* source, ImageObject* matte);
void prerender_bitmaps(titler* t, int first, int last);
int blit_cache_to_window(object* self, void* sender, void* record, void* extra);
int user_cancel_action();
void set_block_user_cancel(int flag);
void log_render_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* make_image_name(char* out, const char* name, int type);

// 1..32767 in both; otherwise false after the message "The render size
// W x H is outside 1 to 32767 pixels." (doubles: a size computed from
// floats is checked before it becomes an int).
bool render_size_in_range(double width, double height);

// The matte pattern of a file name pattern: "_matte" before the last '.',
// or appended.
void matte_pattern(const char* pattern, char* out, int size);
// The window target's size fitted into the screen's right and bottom edge
// (X, Y), keeping the aspect.
void fit_render_window(int width, int height, int screen_right, int screen_top, int* out_width, int* out_height);
// The size a window target's window opens at for a frame of width x height:
// fitted into this screen with room above it for its title bar.
void fit_window_target(int width, int height, int* out_width, int* out_height);

// Seconds spent in each stage of the renders made while a record is set
// (the benchmark); blur is part of shadows_and_scanline.
struct render_stage_times {
  double driver, warp, preprocessing, shadows_and_scanline, blur, finishing, writing;
};
// With in_runs and pool also given, the part of each stage the render
// thread spent in the pool's runs (the work shared out: pool's run_seconds,
// which must be recording meanwhile) goes to the same stage of in_runs.
void set_render_stage_times(render_stage_times* times, render_stage_times* in_runs = nullptr,
                            const work_pool_record* pool = nullptr);
render_stage_times* current_render_stage_times();

// Adds its lifetime to one stage of the record set, if any; without one it
// costs a load.
class render_stage_timer {
 public:
  explicit render_stage_timer(double render_stage_times::*stage);
  ~render_stage_timer();
  render_stage_timer(const render_stage_timer&) = delete;
  render_stage_timer& operator=(const render_stage_timer&) = delete;

 private:
  double render_stage_times::*stage_;
  render_stage_times* times_;
  std::chrono::steady_clock::time_point start_{};
  double runs_ = 0;  // the pool's run seconds at the start
};

// Called after each finished frame with its number (tests queue Escape from
// it); null removes it.
void set_render_frame_hook(void (*hook)(int frame));
// Frames handed to workers to render and write while the program thread
// prepares the next ones, since the program started.
long render_frames_in_flight();
// Bytes of the images the last render's frames in flight held (output, disk
// image, field image, background copy, the soft shadow's four), 0 when its
// frames rendered in the loop.
uint64_t render_flight_image_bytes();
// Disk frames being written beside the render right now (0 once a render
// has returned).
int render_writes_in_flight();

// What the movie player plays (see render_panel_services::player_source).
std::string player_source();

}  // namespace orvane::rendering
