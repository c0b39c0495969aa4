/*
 * Converts between 4-byte A, B, G, R pixels and 4:2:2 groups of two pixels in 16.16 fixed point.
 * The public encoders share one loop and start it with fresh filter state; the decoders share
 * another and differ only in the small function that stores each pixel. Both loops work on whole
 * pairs, so a last odd pixel is left unconverted.
 */
#include "image/yuv422.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

// Pixel bytes A, B, G, R.
int red(const uint8_t* p) { return p[3]; }
int green(const uint8_t* p) { return p[2]; }
int blue(const uint8_t* p) { return p[1]; }

// Carries of the forward filter from one pixel pair to the next.
struct forward_state {
  int32_t luma = 0;         // the previous right sample's sum
  int32_t cb = 0, cr = 0;   // the previous chroma sums
  int32_t cb_side = 0, cr_side = 0;  // neighbour weights of the previous right pixel
};

void encode(const uint8_t* pixels, uint8_t* out, size_t count, forward_state& s) {
  for (size_t i = 0; i + 1 < count; i += 2) {
    const uint8_t* p0 = pixels + 4 * i;
    const uint8_t* p1 = p0 + 4;
    const int32_t r0 = red(p0), g0 = green(p0), b0 = blue(p0);
    const int32_t r1 = red(p1), g1 = green(p1), b1 = blue(p1);
    // White sums to 56284 * 255 = 14352420, which is 219 after the shift and 235 with the offset.
    // The carry of at most 4095 cannot lift it further.
    const int32_t y0 = 16829 * r0 + 33039 * g0 + 6416 * b0 + (s.luma & 0xFFF);
    const int32_t y1 = 16829 * r1 + 33039 * g1 + 6416 * b1 + (y0 & 0xFFF);
    const int32_t cb_side = 7191 * b1 - 4765 * g1 - 2426 * r1;
    const int32_t cr_side = 7193 * r1 - 6023 * g1 - 1170 * b1;
    // The weights of each pixel sum to zero, so a grey line gives exactly 128. The mask leaves a
    // non-negative remainder even for a negative sum, matching the downward rounding of the shift.
    const int32_t cb = 14383 * b0 - 9530 * g0 - 4853 * r0 + cb_side + s.cb_side + (s.cb & 0xFFFF);
    const int32_t cr = 14386 * r0 - 12046 * g0 - 2340 * b0 + cr_side + s.cr_side + (s.cr & 0xFFFF);
    uint8_t* o = out + 2 * i;
    o[0] = static_cast<uint8_t>((cb >> 16) + 128);
    o[1] = static_cast<uint8_t>((y0 >> 16) + 16);
    o[2] = static_cast<uint8_t>((cr >> 16) + 128);
    o[3] = static_cast<uint8_t>((y1 >> 16) + 16);
    s.luma = y1;
    s.cb = cb;
    s.cr = cr;
    s.cb_side = cb_side;
    s.cr_side = cr_side;
  }
}

// The upper limit is the largest sum whose top byte is still 255.
uint8_t channel(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum, 0, 16777215) >> 16); }

template <typename Store>
void decode(const uint8_t* in, size_t count, Store store) {
  for (size_t i = 0; i + 1 < count; i += 2) {
    const uint8_t* g = in + 2 * i;
    const int32_t cb = g[0] - 128, cr = g[2] - 128;
    // Both pixels of a pair use the same chroma, without interpolation.
    for (int k = 0; k < 2; ++k) {
      const int32_t y = g[1 + 2 * k];
      // Y 235 gives 219 * 76310 = 16711890, or 255 after the shift.
      const int32_t l = y < 16 ? 0 : (y - 16) * 76310;
      store(i + k, channel(l + cr * 104635), channel(l - cb * 25690 - cr * 53294), channel(l + cb * 132278));
    }
  }
}

}  // namespace

void rgba_to_yuv(const uint8_t* pixels, uint8_t* out) {
  forward_state s;
  encode(pixels, out, kRecorderWidth, s);
}

void abgr_to_yuv422(const uint8_t* pixels, uint8_t* out, size_t count) {
  forward_state s;
  encode(pixels, out, count, s);
}

void yuv_to_rgba(const uint8_t* in, uint8_t* pixels) {
  decode(in, kRecorderWidth, [pixels](size_t i, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = pixels + 4 * i;
    p[0] = 255;
    p[1] = b;
    p[2] = g;
    p[3] = r;
  });
}

void yuv422_to_abgr(const uint8_t* in, uint8_t* pixels, size_t count) {
  decode(in, count, [pixels](size_t i, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = pixels + 4 * i;
    p[0] = 0;
    p[1] = b;
    p[2] = g;
    p[3] = r;
  });
}

void yuv422_to_rgb(const uint8_t* in, uint8_t* out, size_t count) {
  decode(in, count, [out](size_t i, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = out + 3 * i;
    p[0] = r;
    p[1] = g;
    p[2] = b;
  });
}

void flip_rows(uint8_t* buffer, int width, int height) {
  if (!buffer || width <= 0 || height <= 1) return;
  const size_t row = static_cast<size_t>(width) * 2;
  std::vector<uint8_t> swap(row);
  // The indices meet in the middle, so the centre row of an odd height stays in place.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = buffer + row * top;
    uint8_t* b = buffer + row * bottom;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

}  // namespace orvane
