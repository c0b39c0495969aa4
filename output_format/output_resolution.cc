/*
 * Keeps the frame size, tells listeners when it is set, and works out a reduced size for the edit
 * window. The text layer reads the same values through the two getters installed here.
 */
#include "output_format/output_resolution.h"

#include "core/gl.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {
namespace {

int32_t output_width = 0;
int32_t output_height = 0;
ic* listeners = nullptr;
int16_t defer = 0;

}  // namespace

void init_upref_output_res(int width, int height) {
  output_width = width;
  output_height = height;
}

void upref_set_output_res(int width, int height) {
  if (width <= 0 || height <= 0) {
    message("Illegal aspect ratios");
    return;
  }
  output_width = width;
  output_height = height;
  // Both values are stored by now, so listeners read the new size. A change made while deferred is
  // not announced later: clearing the flag calls nobody.
  if (listeners && !defer) changes(&listeners);
}

void set_defer_res_change(int16_t flag) { defer = flag; }

ic** get_output_res_ic_handle() { return &listeners; }

void output_res_get(int* width, int* height) {
  if (width) *width = output_width;
  if (height) *height = output_height;
}

// Only shrinks; a size within the limits comes back unchanged. On a normal screen 1000 x 2000
// first becomes 750 x 1500, then, still too tall, 460 x 920.
void output_res_fit(int w, int h, int small_screen, int* out_width, int* out_height) {
  const int max_w = small_screen ? 600 : 750;
  const int max_h = small_screen ? 750 : 920;
  int fw = w, fh = h;
  if (w > max_w || h > max_h) {
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    if (w > max_w) {
      fw = max_w;
      fh = static_cast<int>(static_cast<float>(fw) / aspect);
      if (fh > max_h) {
        fw = static_cast<int>(static_cast<float>(fw) * static_cast<float>(max_h) / static_cast<float>(fh));
        fh = max_h;
      }
    } else {
      fh = max_h;
      fw = static_cast<int>(static_cast<float>(fh) * aspect);
      if (fw > max_w) {
        fh = static_cast<int>(static_cast<float>(fh) * static_cast<float>(max_w) / static_cast<float>(fw));
        fw = max_w;
      }
    }
  }
  if (out_width) *out_width = fw;
  if (out_height) *out_height = fh;
}

void output_res_view_window(int* width, int* height) {
  output_res_fit(output_width, output_height, gl_small_screen(), width, height);
}

void output_res_forget() {
  output_width = output_height = 0;
  // Frees the entries, so listeners must register again afterwards.
  destroy_iclist(&listeners);
  defer = 0;
}

preference_services install_output_resolution() {
  return install_preference_services({
      .upref_get_output_res = output_res_get,
      .upref_get_view_window_res = output_res_view_window,
  });
}

}  // namespace orvane
