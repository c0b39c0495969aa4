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

}  // namespace orvane
