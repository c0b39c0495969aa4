#pragma once
// 4:2:2 YUV of the disk recorders' frame stores: Rec. 601 studio range in
// 16.16 fixed point, chroma filtered 1/4, 1/2, 1/4 and sited on the left
// pixel of each pair. A 4:2:2 line is groups of Cb, Y0, Cr, Y1 bytes. Pixel
// buffers hold 4 bytes A, B, G, R.
#include <cstddef>
#include <cstdint>

namespace orvane {

inline constexpr int kRecorderWidth = 720;
inline constexpr int kRecorderLineBytes = 2 * kRecorderWidth;

// One line of 720 pixels to 1440 bytes; the filter starts afresh.
void rgba_to_yuv(const uint8_t* pixels, uint8_t* out);
// count pixels (even) to count x 2 bytes; the filter state runs across
// line ends.
void abgr_to_yuv422(const uint8_t* pixels, uint8_t* out, size_t count);
// 1440 bytes to 720 pixels with A = 255.
void yuv_to_rgba(const uint8_t* in, uint8_t* pixels);
// count x 2 bytes to count pixels with A = 0.
void yuv422_to_abgr(const uint8_t* in, uint8_t* pixels, size_t count);
// count x 2 bytes to count pixels of R, G, B.
void yuv422_to_rgb(const uint8_t* in, uint8_t* out, size_t count);
// Reverses the row order of a frame of 2 bytes a pixel, in place.
void flip_rows(uint8_t* buffer, int width, int height);

// The Abekas dump variants (formats/abekas), whole rows at a time: each row
// starts afresh (filter state and fractional carries reset), and the reverse
// keeps a negative luma term for a first Y below 16 instead of clamping it.
// width is even; a last odd pixel is ignored.

// RGBA to 4:2:2. The chroma of a pair is filtered 1/4, 1/2, 1/4 over the
// previous pair's second pixel, this pair's first and its second; the
// fractions of chroma and luma carry into the next value. Bytes are taken
// modulo 256, not clamped.
inline void rgbaRowToYuv422(const uint8_t* rgba, uint8_t* yuv, int width) {
  int32_t cbq_prev = 0, crq_prev = 0, ccb = 0, ccr = 0, cy = 0;
  for (int i = 0; i + 1 < width; i += 2) {
    const uint8_t* p0 = rgba + 4 * i;
    const uint8_t* p1 = p0 + 4;
    const int32_t r0 = p0[3], g0 = p0[2], b0 = p0[1];
    const int32_t r1 = p1[3], g1 = p1[2], b1 = p1[1];
    const int32_t cbq = 7191 * b1 - 2426 * r1 - 4765 * g1;
    const int32_t cb = 14383 * b0 - 4853 * r0 - 9530 * g0 + cbq + cbq_prev + ccb;
    const int32_t y0 = 16829 * r0 + 33039 * g0 + 6416 * b0 + (cy & 0xFFF);
    const int32_t crq = 7193 * r1 - 6023 * g1 - 1170 * b1;
    const int32_t cr = 14386 * r0 - 12046 * g0 - 2340 * b0 + crq + crq_prev + ccr;
    const int32_t y1 = 16829 * r1 + 33039 * g1 + 6416 * b1 + (y0 & 0xFFF);
    uint8_t* q = yuv + 2 * i;
    q[0] = static_cast<uint8_t>((cb >> 16) + 128);
    q[1] = static_cast<uint8_t>((y0 >> 16) + 16);
    q[2] = static_cast<uint8_t>((cr >> 16) + 128);
    q[3] = static_cast<uint8_t>((y1 >> 16) + 16);
    cbq_prev = cbq;
    crq_prev = crq;
    ccb = cb & 0xFFFF;
    ccr = cr & 0xFFFF;
    cy = y1 & 0xFFFF;
  }
}

// 4:2:2 to RGB; the alpha byte is left as it is. A first luma below 16 keeps
// its negative term, a second one below 16 counts as 16.
inline void yuv422RowToRgba(const uint8_t* yuv, uint8_t* rgba, int width) {
  auto clamp = [](int32_t v) -> uint8_t {
    if (v >= 0x1000000) v = 0xFFFFFF;
    if (v < 0xFFFF) v = 0;
    return static_cast<uint8_t>(v >> 16);
  };
  for (int i = 0; i + 1 < width; i += 2) {
    const uint8_t* q = yuv + 2 * i;
    const int32_t cb = q[0] - 128, cr = q[2] - 128;
    const int32_t luma[2] = {(q[1] - 16) * 76310, q[3] > 15 ? (q[3] - 16) * 76310 : 0};
    for (int k = 0; k < 2; ++k) {
      uint8_t* p = rgba + 4 * (i + k);
      const int32_t l = luma[k];
      p[3] = clamp(l + cr * 104635);
      p[2] = clamp(l - cb * 25690 - cr * 53294);
      p[1] = clamp(l + cb * 132278);
    }
  }
}

}  // namespace orvane
