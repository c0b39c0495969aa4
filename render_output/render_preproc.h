#pragma once
// Render preprocessing: every text block puts its letters' render geometry
// into the render bag before a frame, and the letters go back to their
// display state after it. Beside it the small state the render passes
// share: the escape flag, the soft-shadow size and intensity, the installed
// background channel and the page-mode reveal fraction.
namespace orvane {
struct titler;
struct ImageObject;
struct ChannelObject;
}

namespace orvane::rendering {

// What the render passes share of a frame: the escape flag, the soft
// shadow's size and intensity, the page-mode reveal and the installed
// background channel. A frame in flight has its own copy (in its render
// context), bound on the thread that renders it by a preproc_scope; other
// renders use the program thread's.
struct preproc_state {
  int escape = 0;
  int soft_shadow_size = 3;
  float soft_shadow_intensity = 1.0f;
  float reveal = 1.0f;
  ChannelObject* bg_channel = nullptr;
};

class preproc_scope {
 public:
  explicit preproc_scope(preproc_state* state);
  ~preproc_scope();
  preproc_scope(const preproc_scope&) = delete;
  preproc_scope& operator=(const preproc_scope&) = delete;

 private:
  preproc_state* saved_;
};
// The program thread's, which a frame handed to a worker copies.
const preproc_state& program_preproc_state();

void render_preproc(titler* t);
void titler_terminate_render_preproc(titler* t);
// Recorded only.
void render_preproc_reveal(double fraction);
float inq_render_reveal();

void clear_render_escape();
void set_render_escape();
int inq_render_escape();
int get_render_escape();

void titler_set_soft_shadow(int size, const float* intensity);
int titler_get_soft_shadow_size();
void titler_set_soft_shadow_size(int size);
float titler_get_soft_shadow_intensity();

void set_bg_channel(ChannelObject* channel);
ChannelObject* get_bg_channel();
// The resized background copy when its channel 1 is the installed one,
// else the background image.
ImageObject* get_bg_image();

// Back to program start (tests).
void render_preproc_forget();

}  // namespace orvane::rendering
