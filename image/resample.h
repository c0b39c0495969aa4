#pragma once
// Resampling of pixel data: area averaging when shrinking, area coverage
// (linear blending at pixel borders) when growing, separately in x and y.
// Pixels are 1 byte or 4 bytes (A, B, G, R); every byte of a pixel is
// resampled independently. Positions and weights are single precision.
#include <cstdint>

namespace orvane {

struct ChannelObject;

// --- streaming resampler --------------------------------------------------
// Pulls source lines and pushes destination lines through callbacks, so it
// holds at most two lines (plus one line of accumulators) whatever the frame
// size, and fetches every source line exactly once. Not re-entrant.
using ResampleGetFn = uint8_t* (*)(int line, void* get_arg);   // sw pixels, or null
using ResamplePutFn = uint8_t* (*)(int line, void* put_arg);   // dw pixels of storage, or null
using ResampleCommitFn = int (*)(uint8_t* pixels, int line, void* put_arg);  // 0 = stored
using ResampleStopFn = int (*)();  // non-zero ends the work early

// Result codes of new_resample.
enum : int {
  kResampleDone = 0,  // done, or stopped
  kResampleBadDepth = 1,
  kResampleNoCallback = 2,
  kResampleGetFailed = 3,
  kResamplePutFailed = 4,
  kResampleCommitFailed = 5,
};

// Source lines are numbered from src_y, destination lines from dst_y; the x
// origins are not used. A null commit always succeeds (resample_callback).
int new_resample(int src_x, int src_y, int sw, int sh, int dst_x, int dst_y, int dw, int dh,
                 int depth, ResampleGetFn get, ResamplePutFn put, ResampleCommitFn commit,
                 void* get_arg, void* put_arg, ResampleStopFn stop);

// The default commit: always succeeds.
int resample_callback(uint8_t* pixels, int line, void* put_arg);

// Resamples one channel into another of the same depth through their line
// operations; 0 at once when the depths differ, else new_resample's result.
int new_resample_glue(ChannelObject* source, ChannelObject* destination);

// Builds the mix table for one axis (0 x, 1 y) into the resampler state and
// returns its max(s, d) weights (valid until the next call for that axis).
const float* init_mixarray(int s, int d, int axis);

// --- whole buffers and lines ----------------------------------------------
// Depth 4 uses the 4-byte line resamplers and depth 1 the 1-byte ones; other
// depths are resampled byte plane by byte plane the same way. Equal sizes
// write nothing.
void resample_buffer(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int depth);

// Line resamplers, n source pixels to m (down: m < n; up: m >= n).
void resample_down1(const uint8_t* source, uint8_t* destination, int n, int m);
void resample_down4(const uint8_t* source, uint8_t* destination, int n, int m);
void resample_up1(const uint8_t* source, uint8_t* destination, int n, int m);
void resample_up4(const uint8_t* source, uint8_t* destination, int n, int m);

// Point sampling: type 4 for 4-byte pixels, 1 for 1-byte; other types do nothing.
void decimate_buffer(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int type);
void point_samplei(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh);
void point_samplec(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh);

// --- boxes ----------------------------------------------------------------
struct Box {
  int32_t x, y, w, h;
};

// 1 with the intersection in out, or 0; an overlap of a single column or row
// counts as none.
int box_intersect(const Box* a, const Box* b, Box* out);
int box_intersect2(const Box* a, const Box* b);
void box_copy(const Box* src, Box* dst);
void boxprint(const char* label, const Box* box);

// Frame mixing: takes nothing and does nothing.
void dissolveImage();

}  // namespace orvane
