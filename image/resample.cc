// Resampling: line resamplers, whole-buffer resampling, the streaming
// resampler that works through line callbacks, point sampling and boxes.
#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "image/channel.h"

namespace orvane {

namespace {

uint8_t clampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Returns null instead of throwing when memory runs out. The trailing parentheses zero the
// elements, which verticalShrink relies on for its accumulators.
template <typename T>
std::unique_ptr<T[]> tryAlloc(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]());
}

// --- line resamplers for any pixel size ---------------------------------

void downLine(const uint8_t* s, uint8_t* d, int n, int m, int depth) {
  if (n <= 0 || m <= 0) return;
  // Each output pixel covers step source pixels, from the rest of pixel p up to a fraction t of
  // pixel k. For 10, 20, 40 shrunk to two pixels, step is 1.5: the first is (10 + 0.5 * 20) / 1.5
  // = 13, the second (0.5 * 20 + 40) / 1.5 = 33.
  float step = static_cast<float>(n) / static_cast<float>(m);
  float end = step;
  int p = 0;
  float start_weight = 1.0f;
  for (int o = 0; o < m; ++o, end += step) {
    int k = static_cast<int>(end);
    float t = end - static_cast<float>(k);
    if (k >= n) {  // the end of the line: that pixel has no weight
      k = n;
      t = 0.0f;
    }
    int interior = k - p - 1 > 0 ? k - p - 1 : 0;
    for (int c = 0; c < depth; ++c) {
      int sum = 0;
      // The two fractional products are cut to whole numbers before they are added; rounding to
      // nearest happens only after the division.
      if (p < n) sum += static_cast<int>(s[p * depth + c] * start_weight);
      if (t > 0.0f) sum += static_cast<int>(s[k * depth + c] * t);
      for (int i = p + 1; i < k; ++i) sum += s[i * depth + c];
      // Dividing by the weights really used, not by step, keeps the average right when the end of
      // the line cut t to 0.
      float total = start_weight + t + static_cast<float>(interior);
      d[o * depth + c] = clampByte(static_cast<int>(static_cast<float>(sum) / total + 0.5f));
    }
    p = k;
    // What this output left of pixel k goes to the next one, so a split pixel still counts once in
    // total. With t at 0 the border fell exactly on pixel k, which then belongs wholly to the next
    // output.
    start_weight = 1.0f - t;
  }
}

void upLine(const uint8_t* s, uint8_t* d, int n, int m, int depth) {
  if (n <= 0 || m <= 0) return;
  // Here step is at most 1 and pos is the right edge of the output pixel in source units. Growing
  // 10, 40 to three pixels gives edges near 0.67, 1.33 and 2: the first copies 10, the second
  // straddles the border at 1 and becomes 25, the last copies 40.
  float step = static_cast<float>(n) / static_cast<float>(m);
  float pos = step;
  int j = 0;
  for (int o = 0; o < m; ++o, pos += step) {
    int k = static_cast<int>(pos);
    if (k == j || k >= n) {  // inside one source pixel, or a zero-weight pixel past the end
      std::memcpy(d + o * depth, s + j * depth, static_cast<size_t>(depth));
      continue;
    }
    // The part of the output pixel lying past the border at k, as a fraction of its width: 0.33 /
    // 0.67 = 0.5 in the example above. At 0 the next pixel is not used.
    double f = (static_cast<double>(pos) - k) / step;
    for (int c = 0; c < depth; ++c)
      d[o * depth + c] = clampByte(
          static_cast<int>(s[j * depth + c] * (1.0 - f) + (f > 0 ? s[k * depth + c] * f : 0.0) + 0.5));
    j = k;
  }
}

void resampleLine(const uint8_t* s, uint8_t* d, int n, int m, int depth) {
  // Equal lengths take the growing branch, where step is 1 and each border falls exactly on a
  // pixel edge, so the line is copied unchanged.
  if (m < n) {
    if (depth == 4) resample_down4(s, d, n, m);
    else if (depth == 1) resample_down1(s, d, n, m);
    else downLine(s, d, n, m, depth);
  } else {
    if (depth == 4) resample_up4(s, d, n, m);
    else if (depth == 1) resample_up1(s, d, n, m);
    else upLine(s, d, n, m, depth);
  }
}

// --- streaming resampler state -------------------------------------------

struct MixTable {
  // One entry per pixel on the longer side of the axis: source pixels when shrinking, output
  // pixels when growing. An entry of -1 means no border ends in that pixel; otherwise it is the
  // part of the pixel past the border, from 0 up to but not including 1.
  std::vector<float> weights;
  int count = 0;
  float ratio = 1.0f;
  int mode = 0;  // 0 equal, -1 shrink, 1 grow
};

struct ResamplerState {
  MixTable axis[2];
  int sw = 0, dw = 0, depth = 0;
  std::unique_ptr<uint8_t[]> line;   // the current horizontally resampled line
  std::unique_ptr<uint8_t[]> next;   // growing: the next line
  std::unique_ptr<int32_t[]> accum;  // shrinking: per-byte accumulators
};

// Shared by init_mixarray, the horizontal functions and the vertical drivers. A callback that
// starts another new_resample would replace the tables and working lines of the one still running.
ResamplerState gResampler;

// Also frees the weights that init_mixarray returned, so a pointer kept from an earlier call is no
// longer valid after new_resample has finished.
void freeResampler() {
  gResampler.axis[0] = MixTable{};
  gResampler.axis[1] = MixTable{};
  gResampler.line.reset();
  gResampler.next.reset();
  gResampler.accum.reset();
}

// Horizontal box average (x shrink) of sw pixels into dw.
void horizontalAverage(const uint8_t* s, uint8_t* d) {
  // Each byte plane is walked separately, with acc holding the sum for the output pixel in
  // progress. Since the table is indexed by source pixel here, count equals the source width.
  const MixTable& t = gResampler.axis[0];
  const int depth = gResampler.depth, dw = gResampler.dw;
  const float b = 1.0f / t.ratio;
  for (int c = 0; c < depth; ++c) {
    float acc = 0.0f;
    int o = 0;
    for (int i = 0; i < t.count - 1; ++i) {
      float v = s[i * depth + c];
      float w = t.weights[i];
      // The last output pixel is held back for the code after the loop, so a rounding difference
      // in the table cannot produce more than dw pixels.
      if (w >= 0.0f && o < dw - 1) {
        // Splits the pixel at the border: r completes this output and the remainder opens the
        // next. For 10, 20, 40 with weight 0.5 on the second, 10 + 10 is written as 13 and 10 is
        // carried over.
        float r = v * (1.0f - w);
        d[o++ * depth + c] = clampByte(static_cast<int>((acc + r) * b + 0.5f));
        acc = v - r;
      } else {
        acc += v;
      }
    }
    // The final source pixel counts in full whatever its table entry says, because the line ends
    // with it.
    acc += s[(t.count - 1) * depth + c];
    uint8_t last = clampByte(static_cast<int>(acc * b + 0.5f));
    // Normally writes one pixel. If rounding yielded fewer borders than expected, the remaining
    // outputs repeat it instead of staying unset.
    for (; o < dw; ++o) d[o * depth + c] = last;
  }
}

// Horizontal blend (x grow) of sw pixels into dw.
void horizontalBlend(const uint8_t* s, uint8_t* d) {
  // When growing, the table is indexed by output pixel, so count equals the destination width and
  // current tracks the source pixel.
  const MixTable& t = gResampler.axis[0];
  const int depth = gResampler.depth, sw = gResampler.sw;
  int current = 0;
  for (int i = 0; i < t.count - 1; ++i) {
    float w = t.weights[i];
    // A border inside this output pixel mixes the two neighbours, w being the share of the right
    // one, and then moves on to that neighbour. The second test keeps the read within the source
    // line.
    if (w >= 0.0f && current + 1 < sw) {
      for (int c = 0; c < depth; ++c) {
        int a = s[current * depth + c], bv = s[(current + 1) * depth + c];
        d[i * depth + c] = clampByte(static_cast<int>(a + (bv - a) * w + 0.5f));
      }
      ++current;
    } else {
      std::memcpy(d + i * depth, s + current * depth, static_cast<size_t>(depth));
    }
  }
  // The last output ends at the end of the line, so it has no further neighbour to mix with.
  std::memcpy(d + (t.count - 1) * depth, s + current * depth, static_cast<size_t>(depth));
}

void horizontalCopy(const uint8_t* s, uint8_t* d) {
  std::memcpy(d, s, static_cast<size_t>(gResampler.dw) * static_cast<size_t>(gResampler.depth));
}

using HorizontalFn = void (*)(const uint8_t*, uint8_t*);

// Carries the caller's functions and the frame geometry to the vertical drivers. The put and
// commit functions share put_arg, and the drivers count lines from 0 and add src_y or dst_y only
// when calling out.
struct Callbacks {
  ResampleGetFn get;
  ResamplePutFn put;
  ResampleCommitFn commit;
  void* get_arg;
  void* put_arg;
  ResampleStopFn stop;
  HorizontalFn horizontal;
  int src_y, dst_y, sh, dh;
};

bool stopped(const Callbacks& cb) { return cb.stop && cb.stop(); }

// Resamples the source line in x straight into a working buffer, so the drivers never hold on to
// the pointer that get returned. Since kResampleDone is 0, callers can test the result directly
// for failure.
int fetch(const Callbacks& cb, int i, uint8_t* into) {
  uint8_t* source = cb.get(cb.src_y + i, cb.get_arg);
  if (!source) return kResampleGetFailed;
  cb.horizontal(source, into);
  return kResampleDone;
}

// Any non-zero answer from commit becomes kResampleCommitFailed; the callback's own value is not
// passed on.
int commitLine(const Callbacks& cb, uint8_t* pixels, int j) {
  if (cb.commit(pixels, cb.dst_y + j, cb.put_arg) != 0) {
    std::printf("put error\n");
    return kResampleCommitFailed;
  }
  return kResampleDone;
}

// The vertical counterpart of horizontalAverage, with one accumulator per byte of a line. An
// output line is requested from put only once the source lines it needs have been read.
int verticalShrink(const Callbacks& cb) {
  const MixTable& t = gResampler.axis[1];
  const size_t bytes = static_cast<size_t>(gResampler.dw) * static_cast<size_t>(gResampler.depth);
  uint8_t* line = gResampler.line.get();
  int32_t* acc = gResampler.accum.get();
  int j = 0;
  for (int i = 0; i < cb.sh; ++i) {
    if (int r = fetch(cb, i, line)) return r;
    bool last = i == cb.sh - 1;
    // The last source line counts whole and always finishes an output line; the test below
    // reserves the final output line for it.
    float w = last ? 0.0f : t.weights[i];
    if (last || (w >= 0.0f && j < cb.dh - 1)) {
      uint8_t* out = cb.put(cb.dst_y + j, cb.put_arg);
      if (!out) return kResamplePutFailed;
      for (size_t b = 0; b < bytes; ++b) {
        float part = line[b] * (1.0f - w);
        out[b] = clampByte(static_cast<int>((acc[b] + part) / t.ratio + 0.5f));
        // The remainder is cut to a whole number before it opens the next output line. For rows
        // 10, 20, 40 shrunk to two, the carried 10 plus 40 gives 50 / 1.5 = 33.
        acc[b] = last ? 0 : static_cast<int32_t>(line[b] - part);
      }
      if (int r = commitLine(cb, out, j)) return r;
      ++j;
    } else {
      for (size_t b = 0; b < bytes; ++b) acc[b] += line[b];
    }
    // Asked after every source line but the last, including those that only add to the
    // accumulators. Stopping early returns the same code as finishing, so the caller cannot tell
    // them apart from the result.
    if (!last && stopped(cb)) return kResampleDone;
  }
  return kResampleDone;
}

// Used when the heights match, so source and destination lines pair one to one; the widths may
// still differ. The line is read before put is called, so a failed read asks for no storage.
int verticalEqual(const Callbacks& cb) {
  const size_t bytes = static_cast<size_t>(gResampler.dw) * static_cast<size_t>(gResampler.depth);
  uint8_t* line = gResampler.line.get();
  for (int i = 0; i < cb.sh; ++i) {
    if (int r = fetch(cb, i, line)) return r;
    uint8_t* out = cb.put(cb.dst_y + i, cb.put_arg);
    if (!out) return kResamplePutFailed;
    std::memcpy(out, line, bytes);
    if (int r = commitLine(cb, out, i)) return r;
    if (stopped(cb)) return kResampleDone;
  }
  return kResampleDone;
}

int verticalGrow(const Callbacks& cb) {
  const MixTable& t = gResampler.axis[1];
  const size_t bytes = static_cast<size_t>(gResampler.dw) * static_cast<size_t>(gResampler.depth);
  uint8_t* a = gResampler.line.get();
  uint8_t* b = gResampler.next.get();
  // One source line must be ready before the loop, since the first output lines usually copy it or
  // mix it with the next.
  if (int r = fetch(cb, 0, a)) return r;
  int next_source = 1;
  for (int i = 0; i < cb.dh - 1; ++i) {
    uint8_t* out = cb.put(cb.dst_y + i, cb.put_arg);
    if (!out) return kResamplePutFailed;
    float w = t.weights[i];
    // The same rule as horizontalBlend, applied to whole lines. A new source line is read only
    // when a border is crossed, which keeps reads in order and limited to one per line.
    if (w >= 0.0f && next_source < cb.sh) {
      if (int r = fetch(cb, next_source++, b)) return r;
      for (size_t k = 0; k < bytes; ++k)
        out[k] = clampByte(static_cast<int>(a[k] + (b[k] - a[k]) * w + 0.5f));
      if (int r = commitLine(cb, out, i)) return r;
      // Swaps only the local pointers: the line just read becomes the current one without a copy,
      // and the old buffer is reused for the next read. The state still owns both buffers.
      std::swap(a, b);
    } else {
      std::memcpy(out, a, bytes);
      if (int r = commitLine(cb, out, i)) return r;
    }
    if (stopped(cb)) return kResampleDone;
  }
  uint8_t* out = cb.put(cb.dst_y + cb.dh - 1, cb.put_arg);
  if (!out) return kResamplePutFailed;
  std::memcpy(out, a, bytes);
  return commitLine(cb, out, cb.dh - 1);
}

}  // namespace

// --- public line resamplers ----------------------------------------------

void resample_down1(const uint8_t* s, uint8_t* d, int n, int m) { downLine(s, d, n, m, 1); }
void resample_down4(const uint8_t* s, uint8_t* d, int n, int m) { downLine(s, d, n, m, 4); }
void resample_up1(const uint8_t* s, uint8_t* d, int n, int m) { upLine(s, d, n, m, 1); }
void resample_up4(const uint8_t* s, uint8_t* d, int n, int m) { upLine(s, d, n, m, 4); }

void resample_buffer(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int depth) {
  if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || depth <= 0) return;
  if (sw == dw && sh == dh) return;
  const size_t px = static_cast<size_t>(depth);
  const uint8_t* rows = src;
  std::unique_ptr<uint8_t[]> temporary;
  if (sw != dw) {
    uint8_t* target = dst;
    // Rows go directly into dst when only the width changes. When both change they go to a
    // temporary of sh rows by dw pixels: going from 4 x 2 to 2 x 3 at depth 4 takes 2 * 2 * 4 = 16
    // bytes.
    if (sh != dh) {
      temporary = tryAlloc<uint8_t>(static_cast<size_t>(sh) * dw * px);
      if (!temporary) return;
      target = temporary.get();
    }
    for (int y = 0; y < sh; ++y)
      resampleLine(src + static_cast<size_t>(y) * sw * px, target + static_cast<size_t>(y) * dw * px,
                   sw, dw, depth);
    rows = target;
  }
  // By now rows holds lines of dw pixels in every case, either resampled above or because the
  // source already had that width; the column offsets below depend on it.
  if (sh != dh) {
    // Each column is gathered into a contiguous line so that the line resamplers can be used for y
    // as well, then spread back out. If either buffer cannot be had, dst is untouched, because the
    // x pass wrote only to the temporary.
    auto column = tryAlloc<uint8_t>(static_cast<size_t>(sh) * px);
    auto resampled = tryAlloc<uint8_t>(static_cast<size_t>(dh) * px);
    if (!column || !resampled) return;
    for (int x = 0; x < dw; ++x) {
      for (int y = 0; y < sh; ++y)
        std::memcpy(&column[y * px], rows + (static_cast<size_t>(y) * dw + x) * px, px);
      resampleLine(column.get(), resampled.get(), sh, dh, depth);
      for (int y = 0; y < dh; ++y)
        std::memcpy(dst + (static_cast<size_t>(y) * dw + x) * px, &resampled[y * px], px);
    }
  }
}

// --- streaming resampler ---------------------------------------------------

const float* init_mixarray(int s, int d, int axis) {
  if (axis < 0 || axis > 1 || s <= 0 || d <= 0) return nullptr;
  MixTable& t = gResampler.axis[axis];
  int count = std::max(s, d), low = std::min(s, d);
  // The longer side sets the number of entries, so ratio is at least 1 and no entry can hold more
  // than one border.
  t.count = count;
  t.ratio = static_cast<float>(count) / static_cast<float>(low);
  t.mode = s == d ? 0 : d < s ? -1 : 1;
  t.weights.assign(static_cast<size_t>(count), -1.0f);
  float e = t.ratio, f = 1.0f;
  // Here e is the next border and f the right end of pixel i. For 3 to 2 the ratio is 1.5 and the
  // entries are -1, 2 - 1.5 = 0.5 and 3 - 3 = 0. Going from 2 to 3 gives the same table, read by
  // output pixel instead.
  for (int i = 0; i < count; ++i) {
    if (e <= f) {
      t.weights[i] = f - e;
      e += t.ratio;
    }
    f += 1.0f;
  }
  return t.weights.data();
}

int resample_callback(uint8_t*, int, void*) { return 0; }

int new_resample(int, int src_y, int sw, int sh, int, int dst_y, int dw, int dh, int depth,
                 ResampleGetFn get, ResamplePutFn put, ResampleCommitFn commit, void* get_arg,
                 void* put_arg, ResampleStopFn stop) {
  // Only get and put are required; a null commit is replaced further down and a null stop never
  // ends the work.
  if (!get || !put) {
    std::fprintf(stderr, "new_resample: you must provide a put and get function\n");
    return kResampleNoCallback;
  }
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return kResampleDone;  // nothing to move
  init_mixarray(sw, dw, 0);
  init_mixarray(sh, dh, 1);
  // The tables have already been built at this point, so this exit has to release them.
  if (depth != 1 && depth != 4) {
    std::fprintf(stderr, "new_resample: bytedepth must be 1 or 4\n");
    freeResampler();
    return kResampleBadDepth;
  }
  gResampler.sw = sw;
  gResampler.dw = dw;
  gResampler.depth = depth;
  // Sized for the wider of the two widths, which covers the dw pixels that the horizontal
  // functions write.
  const size_t line_bytes = static_cast<size_t>(std::max(sw, dw)) * static_cast<size_t>(depth);
  gResampler.line = tryAlloc<uint8_t>(line_bytes);
  int y_mode = gResampler.axis[1].mode;
  if (y_mode < 0) gResampler.accum = tryAlloc<int32_t>(line_bytes);
  if (y_mode > 0) gResampler.next = tryAlloc<uint8_t>(line_bytes);
  // A missing accumulator or second line is an error only in the mode that uses it.
  if (!gResampler.line || (y_mode < 0 && !gResampler.accum) || (y_mode > 0 && !gResampler.next)) {
    freeResampler();
    return kResamplePutFailed;  // no room for the working lines
  }
  int x_mode = gResampler.axis[0].mode;
  Callbacks cb{get,    put, commit ? commit : resample_callback, get_arg, put_arg, stop,
               x_mode < 0 ? horizontalAverage : x_mode > 0 ? horizontalBlend : horizontalCopy,
               src_y, dst_y, sh, dh};
  int result = y_mode < 0 ? verticalShrink(cb) : y_mode > 0 ? verticalGrow(cb) : verticalEqual(cb);
  // The drivers hand back a code for failures and early stops too, so the state is released on
  // those paths as well.
  freeResampler();
  return result;
}

namespace {

struct GlueArgs {
  ChannelObject* channel;
  ImageBounds span;
};

uint8_t* glueGet(int line, void* arg) {
  auto* a = static_cast<GlueArgs*>(arg);
  return a->channel->methods->AccessLine(a->channel, line, a->span, 1);
}

uint8_t* gluePut(int line, void* arg) {
  auto* a = static_cast<GlueArgs*>(arg);
  return a->channel->methods->AccessLine(a->channel, line, a->span, 0);
}

// CommitLine reports success as non-zero while the resampler expects 0 for a stored line, so the
// answer is inverted.
int glueCommit(uint8_t* pixels, int line, void* arg) {
  auto* a = static_cast<GlueArgs*>(arg);
  return a->channel->methods->CommitLine(a->channel, line, a->span, pixels) ? 0 : 1;
}

}  // namespace

int new_resample_glue(ChannelObject* source, ChannelObject* destination) {
  if (!source || !destination || source->depth != destination->depth) return 0;
  // Both argument blocks live on the stack, which is enough because new_resample makes all its
  // callbacks before it returns.
  GlueArgs from{source, lineSpan(source->bounds.width)};
  GlueArgs to{destination, lineSpan(destination->bounds.width)};
  return new_resample(0, 0, source->bounds.width, source->bounds.height, 0, 0,
                      destination->bounds.width, destination->bounds.height, source->depth, glueGet,
                      gluePut, glueCommit, &from, &to, nullptr);
}

// --- point sampling --------------------------------------------------------

namespace {
void pointSample(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int depth) {
  if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Positions are cut down to whole pixels, with no averaging. From 4 to 2 the step is 2 and
  // columns 0 and 2 are taken; from 2 to 4 it is 0.5 and the columns are 0, 0, 1, 1.
  float x_step = static_cast<float>(sw) / static_cast<float>(dw);
  float y_step = static_cast<float>(sh) / static_cast<float>(dh);
  const size_t px = static_cast<size_t>(depth);
  float row_pos = 0.0f;
  for (int i = 0; i < dh; ++i, row_pos += y_step) {
    // The repeated additions can drift upwards, so the index is held to the last row; the column
    // below is treated the same way.
    int row = std::min(static_cast<int>(row_pos), sh - 1);
    float col_pos = 0.0f;
    for (int j = 0; j < dw; ++j, col_pos += x_step) {
      int col = std::min(static_cast<int>(col_pos), sw - 1);
      std::memcpy(dst + (static_cast<size_t>(i) * dw + j) * px,
                  src + (static_cast<size_t>(row) * sw + col) * px, px);
    }
  }
}
}  // namespace

void point_samplei(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
  pointSample(src, sw, sh, dst, dw, dh, 4);
}

void point_samplec(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh) {
  pointSample(src, sw, sh, dst, dw, dh, 1);
}

void decimate_buffer(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, int type) {
  if (type == 4) point_samplei(src, sw, sh, dst, dw, dh);
  else if (type == 1) point_samplec(src, sw, sh, dst, dw, dh);
}

// --- boxes -----------------------------------------------------------------

int box_intersect(const Box* a, const Box* b, Box* out) {
  if (!a || !b) return 0;
  // x1 is the last column included, not one past it. Boxes at x 0 and x 5, both 10 wide, give
  // columns 5 to 9 and so a width of 9 - 5 + 1 = 5.
  int x0 = std::max(a->x, b->x), x1 = std::min(a->x + a->w - 1, b->x + b->w - 1);
  if (x0 >= x1) return 0;
  int y0 = std::max(a->y, b->y), y1 = std::min(a->y + a->h - 1, b->y + b->h - 1);
  if (y0 >= y1) return 0;
  // Written only when there is an overlap, after both inputs have been read, so out may be the
  // same box as a or b. A null out just asks the question, as box_intersect2 does.
  if (out) *out = Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return 1;
}

int box_intersect2(const Box* a, const Box* b) { return box_intersect(a, b, nullptr); }

void box_copy(const Box* src, Box* dst) {
  if (src && dst) *dst = *src;
}

void boxprint(const char* label, const Box* box) {
  if (!box) return;
  std::printf("box %s : %d %d %d %d \n", label ? label : "", box->x, box->y, box->w, box->h);
}

void dissolveImage() {}

}  // namespace orvane
