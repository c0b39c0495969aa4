// Soft-shadow rendering: the bag drawn in runs of soft-shadow and plain
// objects, the soft-shadow runs blurred with a cone kernel, the pre-rendered
// letter bitmaps pasted, and the alpha helpers the runs share.
#include "render_output/soft_shadow.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/vector.h"
#include "core/work_pool.h"
#include "output_format/video_state.h"
#include "geometry/mesher.h"
#include "image/channel.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "letters/passes.h"
#include "render_output/render_loop.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"
#include "scene/attributes.h"
#include "scene/maps.h"
#include "scene/render_bag.h"
#include "scene/scanline_internal.h"
#include "scene/scanline_renderer.h"

namespace orvane::rendering {
namespace {

const char* const kSlotNames[kSoftShadowSlotCount] = {
    "Drop shadow temp image", "Drop shadow object image", "Save alpha image",
    "pre target image",       "bitmap temp",              "Save alpha bitmap image"};

// Added to by any thread that renders (tests read it).
std::atomic<int> images_created{0};

// The program thread's state, for renders that bind none.
soft_shadow_state program_state;
constinit thread_local soft_shadow_state* bound_state = nullptr;

soft_shadow_state& state() { return bound_state ? *bound_state : program_state; }

bool valid_size(const ImageBounds* size) { return size && size->width > 0 && size->height > 0; }

// Row y takes part when its parity bit is in the mask: even rows bit 1, odd
// rows bit 0.
bool row_in_mask(int y, int mask) { return ((mask >> ((y + 1) % 2)) & 1) != 0; }

ImageObject* reuse_cached_image(int slot, const ImageBounds* size) {
  ImageObject*& image = state().slots[slot];
  if (image && image->bounds.width == size->width && image->bounds.height == size->height) return image;
  if (image) destroyImageObject(image);
  image = createStoredImageObject(kSlotNames[slot], size);
  ++images_created;
  return image;
}

void destroy_slot(int slot) {
  ImageObject*& image = state().slots[slot];
  if (image) destroyImageObject(image);
  image = nullptr;
}

// Rows of an image through its channel 1, whole rows of the size's width.
class image_rows {
 public:
  image_rows(ImageObject* image, const ImageBounds* size)
      : channel_(getImageChannel(image, kSubtypeRGBA)), span_(lineSpan(size->width)) {}
  bool ok() const { return channel_ != nullptr; }
  // A row that cannot be read comes out zero.
  void get(int y, uint8_t* row) const {
    if (!channel_ || !channel_->methods->GetLine(channel_, y, row, span_))
      std::memset(row, 0, static_cast<size_t>(span_.width) * 4);
  }
  void put(int y, const uint8_t* row) const {
    if (channel_) channel_->methods->PutLine(channel_, y, row, span_);
  }

 private:
  ChannelObject* channel_;
  ImageBounds span_;
};

size_t row_bytes(const ImageBounds* size) { return static_cast<size_t>(size->width) * 4; }

// ---- rows in memory ----
// The working images are frames in memory: a pass over their rows then runs
// in bands on the workers, each row read and written in place, where going
// through the channel would copy every row on this thread. The channel is
// left as the row-by-row pass leaves it.

// Images whose rows a pass reaches in place, with their frames; empty when
// any of them keeps its rows elsewhere (a machine, slots of its own, another
// size) or two are one image: the pass then goes row by row.
struct rows_in_memory {
  std::vector<ChannelObject*> channels;
  std::vector<uint8_t*> frames;
  size_t bytes = 0;
  bool ok() const { return !frames.empty(); }
  uint8_t* row(int image, int y) const { return frames[static_cast<size_t>(image)] + static_cast<size_t>(y) * bytes; }
};

rows_in_memory memory_rows(std::initializer_list<ImageObject*> images, const ImageBounds* size) {
  rows_in_memory m;
  if (!valid_size(size)) return m;
  std::vector<ChannelObject*> channels;
  for (ImageObject* image : images) {
    ChannelObject* c = image ? getImageChannel(image, kSubtypeRGBA) : nullptr;
    if (!c || !c->methods || c->machine || c->depth != 4 || c->bounds.width != size->width ||
        c->bounds.height < size->height)
      return m;
    const ChannelMethods& t = *c->methods;
    if (t.AccessLine != genericChannelAccessLine || t.CommitLine != genericChannelCommitLine ||
        t.GetLine != genericChannelGetLine || t.PutLine != genericChannelPutLine || t.GetCache != genericChannelGetCache)
      return m;
    for (ChannelObject* other : channels)
      if (other == c) return m;
    channels.push_back(c);
  }
  std::vector<uint8_t*> frames;
  for (ChannelObject* c : channels) {
    uint8_t* frame = c->methods->GetCache(c, 1);
    if (!frame) return m;
    frames.push_back(frame);
  }
  m.channels = std::move(channels);
  m.frames = std::move(frames);
  m.bytes = row_bytes(size);
  return m;
}

// Leaves image i's channel as its last row read (or written) through the
// channel leaves it.
void last_row_read(const rows_in_memory& m, int image, int y) {
  ChannelObject* c = m.channels[static_cast<size_t>(image)];
  c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
}
void last_row_written(const rows_in_memory& m, int image, int y) {
  ChannelObject* c = m.channels[static_cast<size_t>(image)];
  const ImageBounds span = lineSpan(c->bounds.width);
  uint8_t* p = c->methods->AccessLine(c, y, span, 0);
  if (p) c->methods->CommitLine(c, y, span, p);
}

// The bytes of rows a piece of a pass over rows takes at least: the passes
// run at memory speed, and a piece of a few rows costs less than waking a
// worker for it (a frame makes dozens of such passes).
constexpr size_t kRowPieceBytes = 256 * 1024;

// row(y) for every y in [first, last], in bands on the workers; each row
// touches about `bytes` bytes of every image it passes over.
template <typename Row>
void rows_on_workers(int first, int last, size_t bytes, Row row) {
  const int rows = last - first + 1;
  if (rows <= 0) return;
  const size_t most = static_cast<size_t>(work_pool_workers()) * 4;
  const int pieces = static_cast<int>(std::clamp<size_t>(bytes * static_cast<size_t>(rows) / kRowPieceBytes, 1, most));
  const int band = (rows + pieces - 1) / pieces;
  work_pool_run((rows + band - 1) / band, [&](int b) {
    const int y0 = first + b * band, y1 = std::min(last, y0 + band - 1);
    for (int y = y0; y <= y1; ++y) row(y);
  });
}

void copy_image(ImageObject* from, ImageObject* to, const ImageBounds* size) {
  if (!from || !to || from == to) return;
  if (const rows_in_memory m = memory_rows({from, to}, size); m.ok()) {
    rows_on_workers(0, size->height - 1, m.bytes, [&](int y) { std::memcpy(m.row(1, y), m.row(0, y), m.bytes); });
    last_row_read(m, 0, size->height - 1);
    last_row_written(m, 1, size->height - 1);
    return;
  }
  image_rows src(from, size), dst(to, size);
  if (!src.ok() || !dst.ok()) return;
  std::vector<uint8_t> row(row_bytes(size));
  // A constant source (the usual black background) gives every row alike:
  // one row read through its channel is spread over the target's rows in
  // place, and the source read last as the row-by-row copy leaves it.
  const ChannelObject* c = getImageChannel(from, kSubtypeRGBA);
  if (c->type == kChannelConstant && c->bounds.height >= size->height) {
    if (const rows_in_memory m = memory_rows({to}, size); m.ok()) {
      src.get(0, row.data());
      rows_on_workers(0, size->height - 1, m.bytes, [&](int y) { std::memcpy(m.row(0, y), row.data(), m.bytes); });
      src.get(size->height - 1, row.data());
      last_row_written(m, 0, size->height - 1);
      return;
    }
  }
  for (int y = 0; y < size->height; ++y) {
    src.get(y, row.data());
    dst.put(y, row.data());
  }
}

// Applies op(first row, second row) to every row of two images and writes
// the second back.
template <typename Op>
void for_rows(ImageObject* first, ImageObject* second, const ImageBounds* size, Op op) {
  if (!valid_size(size) || !first || !second) return;
  if (const rows_in_memory m = memory_rows({first, second}, size); m.ok()) {
    rows_on_workers(0, size->height - 1, m.bytes, [&](int y) { op(m.row(0, y), m.row(1, y), size->width); });
    last_row_read(m, 0, size->height - 1);
    last_row_written(m, 1, size->height - 1);
    return;
  }
  image_rows a(first, size), b(second, size);
  if (!a.ok() || !b.ok()) return;
  std::vector<uint8_t> ra(row_bytes(size)), rb(row_bytes(size));
  for (int y = 0; y < size->height; ++y) {
    a.get(y, ra.data());
    b.get(y, rb.data());
    op(ra.data(), rb.data(), size->width);
    b.put(y, rb.data());
  }
}

bool has_attribute(const r_object* o, attribute_function f) {
  if (!o || !o->attributes) return false;
  for (int a = 0; a < o->attribute_count; ++a)
    if (o->attributes[a].function == f) return true;
  return false;
}

bool is_soft_shadow_object(const r_object* o) { return has_attribute(o, soft_shadow); }

// The entry of a bitmap object's letter, or null.
const r_attrib* bitmap_entry(const r_object* o) {
  if (!o || !o->attributes) return nullptr;
  for (int a = 0; a < o->attribute_count; ++a) {
    const r_attrib& e = o->attributes[a];
    if (e.function == fill_outline_bitmap || e.function == dropshadow_bitmap) return &e;
  }
  return nullptr;
}

// ---- the blur ----

// The soft-shadow intensity as the gain of the blur: negative and NaN are 0.
double blur_gain() {
  const float g = titler_get_soft_shadow_intensity();
  return g >= 0 ? static_cast<double>(g) : 0.0;
}

// The cone: a tap dx, dy away weighs (r - |dx|)(r - |dy|) for |dx|, |dy| < r,
// over the taps inside the region and the mask. Every pixel whose taps do
// not all hold one alpha becomes
//   alpha  min(255, trunc(sum w a * g / sum w)),
//   colour sum w c / sum w over the taps of non-zero alpha;
// the others are copied. Each 1-D cone r - |t| is two running box sums of r
// taps, so the sums are exact integers whatever the radius, taken once.

// A 1-D cone h - |k| (|k| < h) counted `times`.
struct cone_part {
  int h, times;
};

// The vertical kernel r - step |k| over the mask's rows (step 2 in a field)
// as 1-D cones: r even, twice the cone r / 2; r odd, the cones (r + 1) / 2
// and (r - 1) / 2.
std::vector<cone_part> vertical_cones(int r, int step) {
  if (step == 1) return {{r, 1}};
  if (r % 2 == 0) return {{r / 2, 2}};
  std::vector<cone_part> parts = {{(r + 1) / 2, 1}};
  if (r > 1) parts.push_back({(r - 1) / 2, 1});
  return parts;
}

// out[i] += times * sum over |k| < h of (h - |k|) in[i + k] for i in o0 .. o1,
// `lanes` values a row side by side (row j of in at in + j * in_stride, row i
// of out at out + (i - o0) * out_stride), in zero outside rows 0 .. n - 1. b1 holds
// (o1 - o0 + h) * lanes sums. The cone is a box of taps -l1 .. r1 and then
// one of -r1 .. l1, l1 + r1 = h - 1.
template <typename In, typename Acc>
void add_cone(const In* in, size_t in_stride, int n, int lanes, Acc* out, size_t out_stride, int o0, int o1, int h,
              int times, Acc* b1) {
  const int l1 = (h - 1) / 2, r1 = h - 1 - l1, l2 = r1, r2 = l1;
  const int j0 = o0 - l2, j1 = o1 + r2;
  auto row_in = [&](int j) { return in + static_cast<size_t>(j) * in_stride; };
  auto row_b1 = [&](int j) { return b1 + static_cast<size_t>(j - j0) * lanes; };
  // First box, by running sums down the rows.
  Acc* first = row_b1(j0);
  std::fill(first, first + lanes, Acc{0});
  for (int t = std::max(0, j0 - l1); t <= std::min(n - 1, j0 + r1); ++t) {
    const In* p = row_in(t);
    for (int c = 0; c < lanes; ++c) first[c] += p[c];
  }
  for (int j = j0 + 1; j <= j1; ++j) {
    Acc* b = row_b1(j);
    const Acc* before = row_b1(j - 1);
    const int enter = j + r1, leave = j - 1 - l1;
    if (enter < n && leave >= 0) {
      const In* e = row_in(enter);
      const In* l = row_in(leave);
      for (int c = 0; c < lanes; ++c) b[c] = before[c] + e[c] - l[c];
    } else if (enter < n && enter >= 0) {
      const In* e = row_in(enter);
      for (int c = 0; c < lanes; ++c) b[c] = before[c] + e[c];
    } else if (leave >= 0 && leave < n) {
      const In* l = row_in(leave);
      for (int c = 0; c < lanes; ++c) b[c] = before[c] - l[c];
    } else {
      std::copy(before, before + lanes, b);
    }
  }
  // Second box over the first, into out.
  std::vector<Acc> sum(static_cast<size_t>(lanes), Acc{0});
  for (int j = o0 - l2; j <= o0 + r2; ++j) {
    const Acc* b = row_b1(j);
    for (int c = 0; c < lanes; ++c) sum[c] += b[c];
  }
  for (int i = o0; i <= o1; ++i) {
    if (i > o0) {
      const Acc* e = row_b1(i + r2);
      const Acc* l = row_b1(i - 1 - l2);
      for (int c = 0; c < lanes; ++c) sum[c] += e[c] - l[c];
    }
    Acc* o = out + static_cast<size_t>(i - o0) * out_stride;
    for (int c = 0; c < lanes; ++c) o[c] += static_cast<Acc>(times) * sum[c];
  }
}

// sum over |k| < h of (h - |k|) in[i + k] for i in o0 .. o1 into out[i - o0],
// in zero outside 0 .. n - 1: the same two boxes along one line.
template <typename In, typename Acc>
void cone_line(const In* in, int n, Acc* out, int o0, int o1, int h, Acc* b1) {
  const int l1 = (h - 1) / 2, r1 = h - 1 - l1, l2 = r1, r2 = l1;
  const int j0 = o0 - l2, j1 = o1 + r2;
  auto at = [&](int j) -> Acc { return j >= 0 && j < n ? static_cast<Acc>(in[j]) : Acc{0}; };
  Acc s = 0;
  for (int t = std::max(0, j0 - l1); t <= std::min(n - 1, j0 + r1); ++t) s += static_cast<Acc>(in[t]);
  b1[0] = s;
  // Inside, both ends of the box are in the line: no test.
  const int inside0 = std::max(j0 + 1, l1 + 1), inside1 = std::min(j1, n - 1 - r1);
  int j = j0 + 1;
  for (; j <= j1 && j < inside0; ++j) b1[j - j0] = s += at(j + r1) - at(j - 1 - l1);
  for (; j <= inside1; ++j) b1[j - j0] = s += static_cast<Acc>(in[j + r1]) - static_cast<Acc>(in[j - 1 - l1]);
  for (; j <= j1; ++j) b1[j - j0] = s += at(j + r1) - at(j - 1 - l1);
  s = 0;
  for (int t = 0; t < h; ++t) s += b1[t];
  out[0] = s;
  for (int i = o0 + 1; i <= o1; ++i) out[i - o0] = s += b1[i + r2 - j0] - b1[i - 1 - l2 - j0];
}

uint32_t pixel_word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t eight_bytes(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The first and the last k < n where a[k] != b[k], eight bytes a compare;
// -1 when none.
int first_mismatch(const uint8_t* a, const uint8_t* b, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8)
    if (const uint64_t d = eight_bytes(a + k) ^ eight_bytes(b + k))
      return k + (std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d)) / 8;
  for (; k < n; ++k)
    if (a[k] != b[k]) return k;
  return -1;
}
int last_mismatch(const uint8_t* a, const uint8_t* b, int n) {
  int k = n;
  for (; k >= 8; k -= 8)
    if (const uint64_t d = eight_bytes(a + k - 8) ^ eight_bytes(b + k - 8))
      return k - 1 - (std::endian::native == std::endian::little ? std::countl_zero(d) : std::countr_zero(d)) / 8;
  for (; k > 0; --k)
    if (a[k - 1] != b[k - 1]) return k - 1;
  return -1;
}

// The rows of the mask among y0 .. y1: the first, the step, how many.
struct mask_rows {
  int first = 0, step = 1, count = 0;
  int y(int i) const { return first + i * step; }
};
mask_rows rows_of_mask(int y0, int y1, int mask) {
  mask_rows m;
  m.step = mask == 3 ? 1 : 2;
  if ((mask & 3) == 0) return m;
  m.first = y0;
  if (!row_in_mask(m.first, mask)) ++m.first;
  m.count = m.first > y1 ? 0 : (y1 - m.first) / m.step + 1;
  return m;
}

// Of one row of the alpha: the columns (from the region's first) of the
// first and last pixel of a pair of neighbours that differ along the row
// and with the next row of the mask (-1 when none), and its colours.
struct row_scan {
  int lo = INT_MAX, hi = -1;
  bool any_alpha = false, one_colour = true;
  uint32_t colour = 0;  // B, G, R of the first pixel with alpha, when any
};

// The blur over rows y0 .. y1 and columns x0 .. x1 (inclusive, inside rows
// `width` pixels wide), r >= 1: in_row(y) is a shadow row, out_row(y) where
// its blurred row goes, never one of the shadow rows; rows outside the mask
// are left alone. Runs on the workers; the cancel action is asked between
// pieces. False when it stopped the blur.
//
// Where the region's pixels of some alpha share one colour and the gain is
// 1, a pixel whose taps hold one alpha comes out as it was anyway: only the
// alpha is summed, inside the box of the pairs of differing neighbours grown
// by the reach. Otherwise alpha, its square (whether the taps hold one
// alpha: sum w a^2 * sum w = (sum w a)^2), the taps with alpha and their
// colours are summed over the whole region.
template <typename Acc, typename Wide, typename In, typename Out>
bool blur_with(int width, int x0, int x1, int y0, int y1, int r, int mask, double gain, In in_row, Out out_row);

template <typename In, typename Out>
bool blur_bands(int width, int x0, int x1, int y0, int y1, int r, int mask, double gain, In in_row, Out out_row) {
  // Vertical sums reach 65025 (r^2 + r) in the widest channel; the sums of
  // a pixel 65025 r^4.
  if (65025.0 * (static_cast<double>(r) * r + r) < 2147483647.0)
    return blur_with<int32_t, int64_t>(width, x0, x1, y0, y1, r, mask, gain, in_row, out_row);
  if (65025.0 * std::pow(static_cast<double>(r), 4) < 9.2e18)
    return blur_with<int64_t, int64_t>(width, x0, x1, y0, y1, r, mask, gain, in_row, out_row);
  return blur_with<int64_t, __int128>(width, x0, x1, y0, y1, r, mask, gain, in_row, out_row);
}

template <typename Acc, typename Wide, typename In, typename Out>
bool blur_with(int width, int x0, int x1, int y0, int y1, int r, int mask, double gain, In in_row, Out out_row) {
  const size_t bytes = static_cast<size_t>(width) * 4;
  const mask_rows rows = rows_of_mask(y0, y1, mask);
  const int n = x1 - x0 + 1, count = rows.count;
  if (count <= 0 || n <= 0) return true;
  auto cancelled = [] { return user_cancel_action() != 0; };
  const int workers = work_pool_workers();
  auto pieces_of = [&](int items, size_t item_bytes) {
    const size_t most = static_cast<size_t>(workers) * 4;
    return static_cast<int>(std::clamp<size_t>(item_bytes * static_cast<size_t>(items) / kRowPieceBytes, 1,
                                               std::min<size_t>(most, static_cast<size_t>(items))));
  };
  // Pieces of a range of items: piece p takes [p * items / pieces, ...).
  auto run = [&](int items, size_t item_bytes, const std::function<void(int, int)>& range) {
    const int pieces = pieces_of(items, item_bytes);
    return work_pool_run(
        pieces,
        [&](int p) {
          range(static_cast<int>(static_cast<int64_t>(items) * p / pieces),
                static_cast<int>(static_cast<int64_t>(items) * (p + 1) / pieces) - 1);
        },
        cancelled);
  };

  // The alpha of the mask's rows side by side, and where it changes.
  std::vector<uint8_t> alpha(static_cast<size_t>(count) * n);
  std::vector<row_scan> scans(static_cast<size_t>(count));
  auto alpha_row = [&](int i) { return alpha.data() + static_cast<size_t>(i) * n; };
  if (!run(count, 4 * static_cast<size_t>(n), [&](int i0, int i1) {
        for (int i = i0; i <= i1; ++i) {
          const uint8_t* p = in_row(rows.y(i)) + 4 * x0;
          uint8_t* a = alpha_row(i);
          row_scan& s = scans[static_cast<size_t>(i)];
          for (int c = 0; c < n; ++c) a[c] = p[4 * c];
          int c = 0;
          while (c < n && !a[c]) ++c;
          if (c < n) {
            s.any_alpha = true;
            s.colour = pixel_word(p + 4 * c) >> 8;
            uint32_t other = 0;
            for (; c < n; ++c) {
              const uint32_t v = pixel_word(p + 4 * c);
              other |= (v & 0xff) ? (v >> 8) ^ s.colour : 0;
            }
            s.one_colour = other == 0;
          }
          const int first = first_mismatch(a, a + 1, n - 1);
          if (first >= 0) {
            s.lo = first;
            s.hi = last_mismatch(a, a + 1, n - 1) + 1;
          }
        }
      }))
    return false;
  // Pairs down the columns, and the box of every pair.
  int lo = INT_MAX, hi = -1, top = INT_MAX, bottom = -1;
  bool any_alpha = false, one_colour = true;
  uint32_t colour = 0;
  for (int i = 0; i < count; ++i) {
    row_scan& s = scans[static_cast<size_t>(i)];
    if (i + 1 < count) {
      const int c = first_mismatch(alpha_row(i), alpha_row(i + 1), n);
      if (c >= 0) {
        const int d = last_mismatch(alpha_row(i), alpha_row(i + 1), n);
        s.lo = std::min(s.lo, c);
        s.hi = std::max(s.hi, d);
        row_scan& next = scans[static_cast<size_t>(i + 1)];
        next.lo = std::min(next.lo, c);
        next.hi = std::max(next.hi, d);
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    const row_scan& s = scans[static_cast<size_t>(i)];
    if (s.hi >= 0) {
      lo = std::min(lo, s.lo), hi = std::max(hi, s.hi);
      top = std::min(top, i), bottom = i;
    }
    if (s.any_alpha) {
      if (!s.one_colour || (any_alpha && s.colour != colour)) one_colour = false;
      if (!any_alpha) colour = s.colour, any_alpha = true;
    }
  }
  const bool alpha_only = one_colour && gain == 1.0;
  const int reach_x = r - 1, reach_y = (r - 1) / rows.step;
  // The pixels summed: wx0 .. wx1, rows wi0 .. wi1 of the mask's; the sums
  // read columns ca .. cb.
  int wx0 = 0, wx1 = n - 1, wi0 = 0, wi1 = count - 1;
  if (alpha_only) {
    if (hi < 0) wi1 = -1;
    else {
      wx0 = std::max(0, lo - reach_x), wx1 = std::min(n - 1, hi + reach_x);
      wi0 = std::max(0, top - reach_y), wi1 = std::min(count - 1, bottom + reach_y);
    }
  }
  const int ca = std::max(0, wx0 - reach_x), cb = std::min(n - 1, wx1 + reach_x), lanes = cb - ca + 1;
  const int summed_rows = wi1 - wi0 + 1;

  // Planes of what is summed, over the mask's rows and columns ca .. cb: the
  // alpha, and for the whole blur its square, whether a tap has alpha and
  // the colours of those that have.
  const int channels = alpha_only ? 1 : 6;
  std::vector<uint16_t> planes;
  const size_t plane = static_cast<size_t>(count) * lanes;
  if (summed_rows > 0 && !alpha_only) {
    planes.assign(plane * 5, 0);
    if (!run(count, 4 * static_cast<size_t>(lanes), [&](int i0, int i1) {
          for (int i = i0; i <= i1; ++i) {
            const uint8_t* p = in_row(rows.y(i)) + 4 * (x0 + ca);
            uint16_t* q[5];
            for (int k = 0; k < 5; ++k) q[k] = planes.data() + plane * k + static_cast<size_t>(i) * lanes;
            for (int c = 0; c < lanes; ++c) {
              const uint16_t a = p[4 * c];
              q[0][c] = static_cast<uint16_t>(a * a);
              if (!a) continue;
              q[1][c] = 1;
              for (int k = 0; k < 3; ++k) q[2 + k][c] = p[4 * c + 1 + k];
            }
          }
        }))
      return false;
  }

  // Vertical sums of the summed rows, channel after channel, in strips of
  // columns.
  const std::vector<cone_part> down = vertical_cones(r, rows.step);
  const size_t sums_plane = static_cast<size_t>(summed_rows > 0 ? summed_rows : 0) * lanes;
  std::vector<Acc> down_sums(sums_plane * channels, Acc{0});
  constexpr int kStrip = 64;
  if (summed_rows > 0) {
    const int strips = (lanes + kStrip - 1) / kStrip;
    if (!run(strips * channels, static_cast<size_t>(count) * kStrip * 4, [&](int s0, int s1) {
          std::vector<Acc> b1(static_cast<size_t>(summed_rows + r) * kStrip);
          for (int s = s0; s <= s1; ++s) {
            const int ch = s / strips, c0 = (s % strips) * kStrip, w = std::min(kStrip, lanes - c0);
            Acc* out = down_sums.data() + sums_plane * ch + c0;
            for (const cone_part& part : down) {
              if (ch == 0)
                add_cone(alpha.data() + ca + c0, static_cast<size_t>(n), count, w, out, static_cast<size_t>(lanes), wi0,
                         wi1, part.h, part.times, b1.data());
              else
                add_cone(planes.data() + plane * (ch - 1) + c0, static_cast<size_t>(lanes), count, w, out,
                         static_cast<size_t>(lanes), wi0, wi1, part.h, part.times, b1.data());
            }
          }
        }))
      return false;
  }

  // The weights of the taps inside the region: down the mask's rows and
  // along the columns.
  std::vector<int64_t> weight_down(static_cast<size_t>(count), 0), weight_across(static_cast<size_t>(n));
  {
    const std::vector<uint8_t> ones(static_cast<size_t>(std::max(count, n)), 1);
    std::vector<int64_t> b1(static_cast<size_t>(std::max(count, n) + r));
    for (const cone_part& part : down) {
      std::vector<int64_t> w(static_cast<size_t>(count));
      cone_line(ones.data(), count, w.data(), 0, count - 1, part.h, b1.data());
      for (int i = 0; i < count; ++i) weight_down[i] += part.times * w[i];
    }
    cone_line(ones.data(), n, weight_across.data(), 0, n - 1, r, b1.data());
  }
  std::vector<double> inverse_across(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) inverse_across[c] = 1.0 / static_cast<double>(weight_across[c]);

  // Along each row: every row of the mask starts as the shadow's, and its
  // summed pixels are made from the sums.
  return run(count, bytes, [&](int i0, int i1) {
    std::vector<Wide> across(static_cast<size_t>(wx1 - wx0 + 1) * channels);
    std::vector<Wide> b1(static_cast<size_t>(wx1 - wx0 + 1 + r));
    std::vector<Wide> line(static_cast<size_t>(lanes));
    for (int i = i0; i <= i1; ++i) {
      const int y = rows.y(i);
      uint8_t* out = out_row(y);
      std::memcpy(out, in_row(y), bytes);
      if (i < wi0 || i > wi1) continue;
      for (int ch = 0; ch < channels; ++ch) {
        const Acc* d = down_sums.data() + sums_plane * ch + static_cast<size_t>(i - wi0) * lanes;
        // The line's columns ca .. cb; the pixels wx0 .. wx1.
        cone_line(d, lanes, across.data() + static_cast<size_t>(wx1 - wx0 + 1) * ch, wx0 - ca, wx1 - ca, r,
                  b1.data());
      }
      const uint8_t* a = alpha_row(i);
      const size_t stride = static_cast<size_t>(wx1 - wx0 + 1);
      const double inverse_down = 1.0 / static_cast<double>(weight_down[i]);
      for (int c = wx0; c <= wx1; ++c) {
        const size_t k = static_cast<size_t>(c - wx0);
        const Wide sa = across[k];
        const Wide weight = static_cast<Wide>(weight_down[i]) * static_cast<Wide>(weight_across[c]);
        uint8_t* q = out + 4 * (x0 + c);
        if (!alpha_only) {
          const Wide ac = a[c];
          // One alpha over every tap: the pixel stays.
          if (sa == ac * weight && across[stride + k] == ac * ac * weight) continue;
        }
        if (alpha_only) {
          // The gain is 1: sa / weight, by a product with the reciprocal put
          // right by one where it rounded across a whole number.
          Wide a = static_cast<Wide>(static_cast<double>(sa) * inverse_down * inverse_across[c]);
          if (a * weight > sa) --a;
          else if ((a + 1) * weight <= sa) ++a;
          q[0] = static_cast<uint8_t>(a);
          if (sa > 0) q[1] = colour & 0xff, q[2] = (colour >> 8) & 0xff, q[3] = (colour >> 16) & 0xff;
          continue;
        }
        const double v = static_cast<double>(sa) * gain / static_cast<double>(weight);
        q[0] = static_cast<uint8_t>(v >= 255.0 ? 255 : v > 0 ? static_cast<int>(v) : 0);
        const Wide taps = across[2 * stride + k];
        for (int j = 0; j < 3; ++j) q[1 + j] = static_cast<uint8_t>(across[(3 + j) * stride + k] / taps);
      }
    }
  });
}

// One blur over rows y0 .. y1 and columns x0 .. x1 (inclusive, inside rows
// `width` pixels wide). load(y, row) reads a whole shadow row; emit(y, row)
// takes a whole finished row. Rows outside the mask are neither blurred nor
// emitted. Returns false when the cancel action stopped it.
//
// Every row is read before any is emitted, so shadow and out may be one
// image; the rows are then blurred in bands on the workers (a row depends
// only on the rows read), and emitted in order on the calling thread, or on
// the workers too when `io_anywhere` says load and emit may run on any
// thread.
template <typename Load, typename Emit>
bool blur_rows(int width, int x0, int x1, int y0, int y1, int r, int mask, double gain, Load load, Emit emit,
               bool io_anywhere = false) {
  const size_t bytes = static_cast<size_t>(width) * 4;
  if (r < 1) {  // nothing to blur: every row is the shadow's
    std::vector<uint8_t> out(bytes);
    for (int y = y0; y <= y1; ++y) {
      if (user_cancel_action()) return false;
      if (!row_in_mask(y, mask)) continue;
      load(y, out.data());
      emit(y, out.data());
    }
    return true;
  }
  const int rows = y1 - y0 + 1;
  std::vector<uint8_t> in(static_cast<size_t>(rows) * bytes), done(static_cast<size_t>(rows) * bytes);
  auto in_row = [&](int y) -> const uint8_t* { return &in[static_cast<size_t>(y - y0) * bytes]; };
  auto done_row = [&](int y) { return &done[static_cast<size_t>(y - y0) * bytes]; };
  if (io_anywhere) {
    if (user_cancel_action()) return false;
    rows_on_workers(y0, y1, bytes, [&](int y) { load(y, &in[static_cast<size_t>(y - y0) * bytes]); });
  } else {
    for (int y = y0; y <= y1; ++y) {
      if (user_cancel_action()) return false;
      load(y, &in[static_cast<size_t>(y - y0) * bytes]);
    }
  }
  if (!blur_bands(width, x0, x1, y0, y1, r, mask, gain, in_row, done_row)) return false;
  if (io_anywhere)
    rows_on_workers(y0, y1, bytes, [&](int y) {
      if (row_in_mask(y, mask)) emit(y, done_row(y));
    });
  else
    for (int y = y0; y <= y1; ++y)
      if (row_in_mask(y, mask)) emit(y, done_row(y));
  return true;
}

// A radius beyond the image reaches no further than the image: clamped to
// its larger side.
int clamp_radius(int r, int width, int height) { return std::min(r, std::max(width, height)); }

void blur_buffer_bytes(const uint8_t* source, uint8_t* target, const ImageBounds* rect, int radius) {
  if (!source || !target || !rect || rect->width <= 0 || rect->height <= 0) return;
  const int width = rect->width;
  const int x0 = std::max(0, static_cast<int>(rect->x0));
  const int x1 = std::min(rect->x0 + width - 1, width - 1);
  const int y0 = std::max(0, static_cast<int>(rect->y0));
  const int y1 = rect->y0 + rect->height - 1;
  if (x1 < x0 || y1 < y0) return;
  const size_t bytes = static_cast<size_t>(width) * 4;
  const int r = clamp_radius(radius, width, y1 + 1);
  blur_rows(
      width, x0, x1, y0, y1, r, 3, blur_gain(),
      [&](int y, uint8_t* row) { std::memcpy(row, source + static_cast<size_t>(y) * bytes, bytes); },
      [&](int y, const uint8_t* row) { std::memcpy(target + static_cast<size_t>(y) * bytes, row, bytes); });
}

// Draws a run through the composite-bitmap path during a render, else
// through the scanline renderer.
void draw_run(r_object* objects, int count, ImageObject* base, ImageObject* output, ImageBounds* size, int mask,
              int16_t resolve, camera* cam) {
  if (inq_rendering())
    render_triangle_bag_composite_bitmaps(objects, count, base, output, size, mask, resolve, cam);
  else
    render_triangle_bag(objects, count, base, output, size, mask, resolve);
}

}  // namespace

int soft_shadow_field_mask(int field) {
  const video_state* v = get_video_state();
  if (field == 3 || (v && v->field_dominance != 0)) return field;
  return 3 - field;
}

void render_with_soft_shadows(ImageObject* source, ImageObject* target, ImageBounds* size, int field,
                              int16_t blend, camera* cam) {
  if (!valid_size(size) || !source || !target) return;
  const int mask = soft_shadow_field_mask(field);
  const int16_t resolve = blend ? 0 : 1;
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  if (!objects) count = 0;
  int soft = 0;
  for (int i = 0; i < count; ++i) soft += is_soft_shadow_object(&objects[i]) ? 1 : 0;
  if (soft == 0) {
    draw_run(objects, count, source, target, size, mask, resolve, cam);
    return;
  }

  ImageObject* T = reuse_cached_image(kSoftShadowTemp, size);
  ImageObject* O = reuse_cached_image(kSoftShadowObject, size);
  ImageObject* S = reuse_cached_image(kSoftShadowSaveAlpha, size);
  ImageObject* P = reuse_cached_image(kSoftShadowPreTarget, size);
  ImageObject*& first_field_source = state().first_field_source;
  ImageObject*& first_field_result = state().first_field_result;
  if (field == 1) first_field_source = source;
  const int r = titler_get_soft_shadow_size();
  const bool second_field = field == 2;

  for (int i = 0; i < count;) {
    const bool run_soft = is_soft_shadow_object(&objects[i]);
    int k = 1;
    while (i + k < count && is_soft_shadow_object(&objects[i + k]) == run_soft) ++k;
    const bool last = i + k == count;
    r_object* run = objects + i;

    ImageObject* base;
    // The alpha of the runs before, added back at the end of a later run. A
    // plain run that neither blends nor takes first-field lines leaves T as
    // it is: T itself then holds it, without a copy of the frame.
    ImageObject* saved = S;
    if (i > 0) {
      if (!run_soft && resolve && !(second_field && first_field_result))
        saved = T;
      else
        copy_image(T, S, size);
      if (second_field && first_field_result) copy_first_field_lines(first_field_result, T, size);
      base = T;
    } else {
      base = second_field && first_field_source ? first_field_source : source;
      if (run_soft) {
        copy_image(base, T, size);
        base = T;
      }
    }

    if (run_soft) {
      zero_alpha_image(T, size);
      // The second pass takes the first field's lines from the first pass at
      // its end, and the blur and every step before that read this field's
      // lines alone: it renders only those.
      render_triangle_bag(run, k, T, O, size, second_field && first_field_result ? mask : 3, 0);
      if (inq_render_escape()) {
        destroy_static_images();
        return;
      }
      ImageBounds roi;
      get_roi_bag(run, k, &roi, size, r);
      // Composited over both fields, every row of P comes from the blur and
      // T: what O would have left there is overwritten.
      if (blend || mask != 3) copy_image(O, P, size);
      blur_image(T, O, P, size, &roi, r, mask, blend);
      if (i > 0) {
        if (blend)
          blend_saved_alpha(saved, T, P, size);
        else
          add_saved_alpha(saved, P, size);
      }
      if (!last) copy_image(P, T, size);
    } else {
      if (inq_render_escape()) {
        destroy_static_images();
        return;
      }
      ImageObject* output = last ? P : O;
      draw_run(run, k, base, output, size, mask, resolve, cam);
      if (inq_render_escape()) {
        destroy_static_images();
        return;
      }
      if (i > 0) {
        if (blend)
          blend_saved_alpha(saved, base, output, size);
        else
          add_saved_alpha(saved, output, size);
      }
      if (!last) copy_image(O, T, size);
    }

    if (inq_render_escape()) {
      destroy_static_images();
      return;
    }
    if (second_field && first_field_result && last) copy_first_field_lines(first_field_result, P, size);
    i += k;
  }

  copy_image(P, target, size);
  if (field == 1) first_field_result = target;
  if (!inq_rendering()) destroy_static_images();
}

void render_triangle_bag_composite_bitmaps(r_object* objects, int count, ImageObject* source, ImageObject* target,
                                           ImageBounds* size, int field_mask, int16_t resolve, camera* cam) {
  if (!valid_size(size) || !source || !target) return;
  if (!objects) count = 0;
  ImageObject* B = reuse_cached_image(kSoftShadowBitmapTemp, size);
  copy_image(source, target, size);
  for (int i = 0; i < count;) {
    if (const r_attrib* e = bitmap_entry(&objects[i])) {
      composite_letter(static_cast<letter*>(e->argument), e->function == dropshadow_bitmap ? 1 : 0, target, size,
                       field_mask, resolve, cam);
      ++i;
    } else {
      int k = 1;
      while (i + k < count && !bitmap_entry(&objects[i + k])) ++k;
      ImageObject* base = source;
      if (i > 0) {
        copy_image(target, B, size);
        base = B;
      }
      ImageObject* saved = nullptr;
      if (resolve == 0) {
        saved = reuse_cached_image(kSoftShadowBitmapSaveAlpha, size);
        copy_alpha_image(base, saved, size);
        zero_alpha_image(base, size);
        zero_alpha_image(target, size);
      }
      render_triangle_bag(objects + i, k, base, target, size, field_mask, resolve);
      if (resolve == 0) {
        multiply_zero_alpha(base, target, size);
        blend_saved_alpha(saved, base, target, size);
        copy_alpha_image(saved, base, size);
      }
      i += k;
    }
    if (inq_render_escape()) break;
  }
  if (!inq_rendering()) {
    destroy_slot(kSoftShadowBitmapTemp);
    destroy_slot(kSoftShadowBitmapSaveAlpha);
  }
}

void blur_image(ImageObject* under, ImageObject* shadow, ImageObject* out, ImageBounds* size, const ImageBounds* roi,
                int radius, int field_mask, int no_composite) {
  const render_stage_timer timer(&render_stage_times::blur);
  if (!valid_size(size) || !roi || !shadow || !out) return;
  const int width = size->width, height = size->height;
  const int x0 = std::max(0, static_cast<int>(roi->x0));
  const int x1 = std::min(roi->x0 + roi->width - 1, width - 1);
  const int y0 = std::max(0, static_cast<int>(roi->y0));
  const int y1 = std::min(roi->y0 + roi->height - 1, height - 1);
  const bool empty = roi->width <= 0 || roi->height <= 0 || x1 < x0 || y1 < y0;
  // The last row of the mask in [first, last], or -1.
  auto last_in_mask = [&](int first, int last) {
    for (int y = last; y >= first; --y)
      if (row_in_mask(y, field_mask)) return y;
    return -1;
  };
  image_rows from(shadow, size), to(out, size);
  if (!empty) {
    const int r = clamp_radius(radius, width, height);
    bool done;
    if (const rows_in_memory m = memory_rows({shadow, out}, size); m.ok()) {
      // Two images, both in memory: the blur reads the shadow's rows and
      // writes out's where they lie.
      if (r >= 1) {
        if (user_cancel_action()) return;
        done = blur_bands(
            width, x0, x1, y0, y1, r, field_mask, blur_gain(), [&](int y) -> const uint8_t* { return m.row(0, y); },
            [&](int y) { return m.row(1, y); });
      } else {
        done = blur_rows(
            width, x0, x1, y0, y1, r, field_mask, blur_gain(),
            [&](int y, uint8_t* row) { std::memcpy(row, m.row(0, y), m.bytes); },
            [&](int y, const uint8_t* row) { std::memcpy(m.row(1, y), row, m.bytes); }, true);
      }
      // The shadow's channel as its rows read one by one leave it (every
      // row for a blur, the rows of the mask without one), out's as the rows
      // of the mask written; none written leaves it as it was.
      const int last = last_in_mask(y0, y1);
      if (done && (r >= 1 || last >= 0)) last_row_read(m, 0, r >= 1 ? y1 : last);
      if (done && last >= 0) last_row_written(m, 1, last);
    } else {
      done = blur_rows(
          width, x0, x1, y0, y1, r, field_mask, blur_gain(), [&](int y, uint8_t* row) { from.get(y, row); },
          [&](int y, const uint8_t* row) { to.put(y, row); });
    }
    if (!done) return;
  }
  if (no_composite) return;
  auto composite = [&](const uint8_t* u, uint8_t* o) {
    for (int x = x0; x <= x1; ++x) {
      uint8_t* p = &o[4 * x];
      const uint8_t* q = &u[4 * x];
      const int a = p[0];
      for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>(((255 - a) * q[c] + a * p[c]) >> 8);
    }
  };
  if (const rows_in_memory m = memory_rows({under, out}, size); m.ok()) {
    rows_on_workers(0, height - 1, m.bytes, [&](int y) {
      if (!row_in_mask(y, field_mask)) return;
      if (empty || y < y0 || y > y1)
        std::memcpy(m.row(1, y), m.row(0, y), m.bytes);
      else
        composite(m.row(0, y), m.row(1, y));
    });
    const int last = last_in_mask(0, height - 1);
    if (last >= 0) {
      last_row_read(m, 0, last);
      last_row_written(m, 1, last);
    }
    return;
  }
  image_rows below(under, size);
  std::vector<uint8_t> o(row_bytes(size)), u(row_bytes(size));
  for (int y = 0; y < height; ++y) {
    if (!row_in_mask(y, field_mask)) continue;
    below.get(y, u.data());
    if (empty || y < y0 || y > y1) {
      to.put(y, u.data());
      continue;
    }
    to.get(y, o.data());
    composite(u.data(), o.data());
    to.put(y, o.data());
  }
}

void blur_image_buffer(const uint32_t* source, uint32_t* target, const ImageBounds* rect, int radius) {
  const render_stage_timer timer(&render_stage_times::blur);
  blur_buffer_bytes(reinterpret_cast<const uint8_t*>(source), reinterpret_cast<uint8_t*>(target), rect, radius);
}

void get_roi_bag(r_object* objects, int count, ImageBounds* out, const ImageBounds* size, int margin) {
  if (!out) return;
  *out = ImageBounds{0, 0, 0, 0};
  if (!objects || count <= 0 || !size) return;
  struct box {
    bool any = false;
    int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    void add(int64_t x, int64_t y) {
      if (!any) {
        min_x = max_x = x;
        min_y = max_y = y;
        any = true;
      } else {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
    }
  };
  auto whole = [](float v) {  // truncated toward zero, kept far inside int64
    return static_cast<int64_t>(std::clamp(static_cast<double>(v), -1e12, 1e12));
  };
  // Each object's box on the workers, then the boxes together here.
  std::vector<box> boxes(static_cast<size_t>(count));
  work_pool_run(count, [&](int i) {
    const r_object& o = objects[i];
    if (!o.vertices || o.floats_per_vertex < 2) return;
    box& b = boxes[static_cast<size_t>(i)];
    for (int v = 0; v < o.vertex_count; ++v) {
      const float* p = o.vertices + static_cast<size_t>(v) * o.floats_per_vertex;
      if (std::isfinite(p[0]) && std::isfinite(p[1])) b.add(whole(p[0]), whole(p[1]));
    }
  });
  box all;
  for (const box& b : boxes)
    if (b.any) {
      all.add(b.min_x, b.min_y);
      all.add(b.max_x, b.max_y);
    }
  if (!all.any) return;
  const int64_t min_x = all.min_x, max_x = all.max_x, min_y = all.min_y, max_y = all.max_y;
  const int64_t x_end = static_cast<int64_t>(size->x0) + size->width;
  const int64_t y_end = static_cast<int64_t>(size->y0) + size->height;
  const int64_t x0 = std::max<int64_t>(0, min_x - margin), y0 = std::max<int64_t>(0, min_y - margin);
  const int64_t x1 = max_x + margin < x_end ? max_x + margin : x_end - 1;
  const int64_t y1 = max_y + margin < y_end ? max_y + margin : y_end - 1;
  auto narrow = [](int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); };
  *out = ImageBounds{narrow(x0), narrow(x1 - x0 + 1), narrow(y0), narrow(y1 - y0 + 1)};
}

namespace {

// A pixel's alpha, its first byte, as bits of the pixel read as one word.
constexpr uint32_t kAlphaBits = std::endian::native == std::endian::little ? 0x000000ffu : 0xff000000u;

// Whole pixels at a time: the compiler makes wide stores of them.
void zero_alpha_row(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    v &= ~kAlphaBits;
    std::memcpy(row + 4 * x, &v, 4);
  }
}

}  // namespace

void zero_alpha_image(ImageObject* image, ImageBounds* size) {
  if (!valid_size(size) || !image) return;
  if (const rows_in_memory m = memory_rows({image}, size); m.ok()) {
    rows_on_workers(0, size->height - 1, m.bytes, [&](int y) {
      uint8_t* row = m.row(0, y);
      zero_alpha_row(row, size->width);
    });
    last_row_written(m, 0, size->height - 1);
    return;
  }
  image_rows rows(image, size);
  if (!rows.ok()) return;
  std::vector<uint8_t> row(row_bytes(size));
  for (int y = 0; y < size->height; ++y) {
    rows.get(y, row.data());
    zero_alpha_row(row.data(), size->width);
    rows.put(y, row.data());
  }
}

void copy_alpha_image(ImageObject* from, ImageObject* to, ImageBounds* size) {
  for_rows(from, to, size, [](const uint8_t* f, uint8_t* t, int width) {
    // Whole pixels at a time, alpha (the first byte) from f, colour from t.
    for (int x = 0; x < width; ++x) {
      uint32_t from, to;
      std::memcpy(&from, f + 4 * x, 4);
      std::memcpy(&to, t + 4 * x, 4);
      to = (to & ~kAlphaBits) | (from & kAlphaBits);
      std::memcpy(t + 4 * x, &to, 4);
    }
  });
}

void multiply_zero_alpha(ImageObject* from, ImageObject* to, ImageBounds* size) {
  for_rows(from, to, size, [](const uint8_t* f, uint8_t* t, int width) {
    for (int x = 0; x < width; ++x)
      if (t[4 * x] == 0) std::memcpy(&t[4 * x + 1], &f[4 * x + 1], 3);
  });
}

void add_saved_alpha(ImageObject* saved, ImageObject* image, ImageBounds* size) {
  for_rows(saved, image, size, [](const uint8_t* s, uint8_t* t, int width) {
    for (int x = 0; x < width; ++x) t[4 * x] = static_cast<uint8_t>(std::min(255, t[4 * x] + s[4 * x]));
  });
}

void blend_saved_alpha(ImageObject* saved, ImageObject* under, ImageObject* image, ImageBounds* size) {
  if (!valid_size(size) || !saved || !under || !image) return;
  auto blend = [&](const uint8_t* rs, const uint8_t* ru, uint8_t* rt) {
    for (int x = 0; x < size->width; ++x) {
      uint8_t* p = &rt[4 * x];
      const int a = p[0], sa = rs[4 * x];
      if (sa != 0)
        for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>((ru[4 * x + c] * (255 - a) + p[c] * a) / 255);
      p[0] = static_cast<uint8_t>(std::min(255, a + sa));
    }
  };
  if (const rows_in_memory m = memory_rows({saved, under, image}, size); m.ok()) {
    rows_on_workers(0, size->height - 1, m.bytes, [&](int y) { blend(m.row(0, y), m.row(1, y), m.row(2, y)); });
    last_row_read(m, 0, size->height - 1);
    last_row_read(m, 1, size->height - 1);
    last_row_written(m, 2, size->height - 1);
    return;
  }
  image_rows s(saved, size), u(under, size), t(image, size);
  if (!s.ok() || !u.ok() || !t.ok()) return;
  std::vector<uint8_t> rs(row_bytes(size)), ru(row_bytes(size)), rt(row_bytes(size));
  for (int y = 0; y < size->height; ++y) {
    s.get(y, rs.data());
    u.get(y, ru.data());
    t.get(y, rt.data());
    blend(rs.data(), ru.data(), rt.data());
    t.put(y, rt.data());
  }
}

void copy_first_field_lines(ImageObject* first_field, ImageObject* image, ImageBounds* size) {
  if (!valid_size(size) || !first_field || !image || first_field == image) return;
  const video_state* v = get_video_state();
  const int first = v && v->field_dominance == 1 ? 1 : 0;
  if (const rows_in_memory m = memory_rows({first_field, image}, size); m.ok()) {
    const int pairs = (size->height - first + 1) / 2;
    if (pairs <= 0) return;
    rows_on_workers(0, pairs - 1, m.bytes, [&](int i) {
      const int y = first + 2 * i;
      std::memcpy(m.row(1, y), m.row(0, y), m.bytes);
    });
    const int last = first + 2 * (pairs - 1);
    last_row_read(m, 0, last);
    last_row_written(m, 1, last);
    return;
  }
  image_rows from(first_field, size), to(image, size);
  if (!from.ok() || !to.ok()) return;
  std::vector<uint8_t> row(row_bytes(size));
  for (int y = first; y < size->height; y += 2) {
    from.get(y, row.data());
    to.put(y, row.data());
  }
}

void destroy_static_images() {
  for (int slot = 0; slot < kSoftShadowSlotCount; ++slot) destroy_slot(slot);
}

void do_render_bitmap(const extent* rect, int width, int height, unsigned char* pixels, int blur) {
  if (!rect || !pixels || width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return;
  int count = 0;
  r_get_object_bag(&count);
  if (count <= 0) return;
  const pixel_rect grid = {0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  resize_render_preproc(rect, &grid, 0, 0);
  r_object* objects = r_get_object_bag(&count);
  ImageBounds bounds = {0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
  render_triangle_bag_buffer(objects, count, pixels, &bounds, 3, 0);
  if (!blur) return;
  std::vector<uint8_t> blurred(static_cast<size_t>(width) * height * 4, 0);
  blur_buffer_bytes(pixels, blurred.data(), &bounds, titler_get_soft_shadow_size());
  std::memcpy(pixels, blurred.data(), blurred.size());
}

void resize_render_preproc_bitmap_2d(const extent* rect, int width, int height) {
  if (!rect || width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return;
  const double sx = width / (static_cast<double>(rect->max_x) - rect->min_x + 1);
  const double sy = height / (static_cast<double>(rect->max_y) - rect->min_y + 1);
  if (!std::isfinite(sx) || !std::isfinite(sy)) return;
  matrix m = {};
  m[0] = static_cast<float>(sx);
  m[5] = static_cast<float>(sy);
  m[10] = 1;
  m[15] = 1;
  m[12] = static_cast<float>(-rect->min_x * sx);
  m[13] = static_cast<float>(-rect->min_y * sy);
  r_xform_object_bag(m);
  r_clip_object_bag(0, 0, width - 1, height - 1);
}

ImageObject* soft_shadow_working_image(int slot) {
  return slot >= 0 && slot < kSoftShadowSlotCount ? state().slots[slot] : nullptr;
}
int soft_shadow_images_created() { return images_created; }
ImageObject* soft_shadow_first_field_source() { return state().first_field_source; }
ImageObject* soft_shadow_first_field_result() { return state().first_field_result; }
void soft_shadow_forget() {
  destroy_static_images();
  images_created = 0;
  state().first_field_source = state().first_field_result = nullptr;
}

soft_shadow_state::~soft_shadow_state() {
  for (ImageObject*& image : slots) {
    if (image) destroyImageObject(image);
    image = nullptr;
  }
}

soft_shadow_scope::soft_shadow_scope(soft_shadow_state* state) : saved_(bound_state) { bound_state = state; }
soft_shadow_scope::~soft_shadow_scope() { bound_state = static_cast<soft_shadow_state*>(saved_); }

}  // namespace orvane::rendering
