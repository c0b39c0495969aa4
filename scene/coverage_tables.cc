// The coverage tables, built at compile time by one rule, and the other fixed
// data of the pixel stage.
//
// The rule, in eighth units (a pixel is 8 x 8): a Top or Bottom point at
// eighth i lies at x = i + 0.5 on y = 0 or y = 8, a Left or Right point at
// eighth i at y = i on x = 0 or x = 8. For a Left_ table with entry point P
// and exit point Q, q is on the covered side when
//   s(q) = (Q.y - P.y)(q.x - P.x) - (Q.x - P.x)(q.y - P.y) > 0.
// Subpixel (c, r) is covered when s is positive at its centre moved 7/16 of a
// subpixel along x and along y in the directions in which s grows, so a
// subpixel the edge passes through counts as covered. Test points within
// 1/64 of a subpixel of the line are left uncovered. Right_ tables are the
// mirror images of Left_ tables.
#include "scene/coverage_tables.h"

#include <array>

namespace orvane {

namespace {

enum class side { top, bottom, left, right };

struct point {
  double x, y;
};

// Example: eighth 3 gives (3.5, 0) on the top side but (8, 3) on the right side. The half step
// applies only to top and bottom, and mirror_eighth depends on that.
constexpr point side_point(side s, int i) {
  switch (s) {
    case side::top:
      return {i + 0.5, 0.0};
    case side::bottom:
      return {i + 0.5, 8.0};
    case side::left:
      return {0.0, static_cast<double>(i)};
    case side::right:
      return {8.0, static_cast<double>(i)};
  }
  // Reached only for a value outside the enum; each of the four sides returns inside the switch.
  return {0, 0};
}

// Mask layout: word 0 holds rows 0 to 3 and word 1 rows 4 to 7, one byte per row with column 0 in
// the lowest bit. Column 2 of row 5 is word 1, bit 8 * 1 + 2 = 10. set_bit and make_sample use the
// same layout, so the three have to change together.
constexpr bool bit_set(const uint32_t mask[2], int c, int r) {
  return (mask[r >> 2] >> (8 * (r & 3) + c)) & 1u;
}

// Only adds bits, so the mask must start zeroed, as the value-initialised entries below do.
constexpr void set_bit(uint32_t mask[2], int c, int r) { mask[r >> 2] |= 1u << (8 * (r & 3) + c); }

// Area and centroid from the mask.
constexpr void finish_entry(coverage_entry& e) {
  int n = 0;
  double sx = 0, sy = 0;
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      if (!bit_set(e.mask, c, r)) continue;
      n++;
      // Offsets are measured from the pixel's centre in pixel widths: column 0 gives -0.4375 and
      // column 7 gives 0.4375.
      sx += (c + 0.5) / 8 - 0.5;
      sy += (r + 0.5) / 8 - 0.5;
    }
  }
  // Each subpixel is 1/64 of the pixel, so a full mask gives exactly 1.
  e.area = static_cast<float>(n / 64.0);
  // An empty mask has no centroid and gets 0. Dividing by zero here would also stop the tables
  // from being compile-time constants.
  e.cx = n ? static_cast<float>(sx / n) : 0.0f;
  e.cy = n ? static_cast<float>(sy / n) : 0.0f;
}

constexpr coverage_entry left_entry(side from, side to, int i, int j) {
  point p = side_point(from, i), q = side_point(to, j);
  double gx = q.y - p.y;     // ds/dx
  double gy = -(q.x - p.x);  // ds/dy
  // Moves the test point towards the corner where s is largest, stopping 1/16 of a subpixel short
  // of the sides. A subpixel the line only grazes near that corner therefore stays out. An edge
  // parallel to an axis has one zero component and needs no move along it.
  double mx = gx > 0 ? 7.0 / 16 : gx < 0 ? -7.0 / 16 : 0.0;
  double my = gy > 0 ? 7.0 / 16 : gy < 0 ? -7.0 / 16 : 0.0;
  // Distance above 1/64 of a subpixel: s^2 * 64^2 > |grad|^2.
  double g2 = gx * gx + gy * gy;
  coverage_entry e{};
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      double tx = c + 0.5 + mx, ty = r + 0.5 + my;
      double s = gx * (tx - p.x) + gy * (ty - p.y);
      // Comparing squares avoids a square root, which the standard library does not generally
      // offer at compile time. Squaring loses the sign, so s > 0 has to be tested as well.
      if (s > 0 && s * s * 4096.0 > g2) set_bit(e.mask, c, r);
    }
  }
  finish_entry(e);
  return e;
}

using table = std::array<coverage_entry, kCoverageEntries>;

// The entry eighth is the low part of the index and the exit eighth the high part: entry 2 and
// exit 5 are at 2 + 8 * 5 = 42. Lookups must use the same order.
constexpr table left_table(side from, side to) {
  table t{};
  for (int j = 0; j < 8; j++)
    for (int i = 0; i < 8; i++) t[i + 8 * j] = left_entry(from, to, i, j);
  return t;
}

// Top and bottom map to themselves, since the mirror only reverses x.
constexpr side swap_left_right(side s) {
  return s == side::left ? side::right : s == side::right ? side::left : s;
}

// A top or bottom point at x = i + 0.5 mirrors to 8 - x = (7 - i) + 0.5, which is eighth 7 - i;
// eighth 2 at x = 2.5 becomes eighth 5 at x = 5.5. Left and right points are placed by y, which
// the mirror keeps, so their eighth is unchanged.
constexpr int mirror_eighth(side s, int i) {
  return (s == side::top || s == side::bottom) ? 7 - i : i;
}

// The Right_ table for entry side `from` and exit side `to`.
constexpr table right_table(side from, side to) {
  // The sides are mirrored as well as the eighths, so the right table for top to right is built
  // from the left table for top to left.
  table left = left_table(swap_left_right(from), swap_left_right(to));
  table t{};
  for (int j = 0; j < 8; j++) {
    for (int i = 0; i < 8; i++) {
      // Example: top to bottom with i = j = 4 reads the left entry for 3 and 3, which covers
      // columns 3 to 7. Mirrored, that is columns 0 to 4, with the same area of 0.625 and cx =
      // -0.1875.
      const coverage_entry& m = left[mirror_eighth(from, i) + 8 * mirror_eighth(to, j)];
      coverage_entry e{};
      for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
          if (bit_set(m.mask, c, r)) set_bit(e.mask, 7 - c, r);
      // Area and centroid are computed afresh from the mirrored mask, so they agree with it by
      // construction.
      finish_entry(e);
      t[i + 8 * j] = e;
    }
  }
  return t;
}

// Names give the entry side, then the exit side. No pair enters through the bottom or leaves
// through the top, so an edge crossing either side must be given with its ends in that order. Left
// and right occur in both orders because either may be the entry.
constexpr table kLeftTopBottom = left_table(side::top, side::bottom);
constexpr table kLeftTopRight = left_table(side::top, side::right);
constexpr table kLeftTopLeft = left_table(side::top, side::left);
constexpr table kLeftLeftRight = left_table(side::left, side::right);
constexpr table kLeftRightLeft = left_table(side::right, side::left);
constexpr table kLeftRightBottom = left_table(side::right, side::bottom);
constexpr table kLeftLeftBottom = left_table(side::left, side::bottom);
constexpr table kRightTopBottom = right_table(side::top, side::bottom);
constexpr table kRightTopRight = right_table(side::top, side::right);
constexpr table kRightTopLeft = right_table(side::top, side::left);
constexpr table kRightLeftRight = right_table(side::left, side::right);
constexpr table kRightRightLeft = right_table(side::right, side::left);
constexpr table kRightRightBottom = right_table(side::right, side::bottom);
constexpr table kRightLeftBottom = right_table(side::left, side::bottom);

// The share of the whole pixel covered by one mask row, indexed by the row's byte. 0xf8 has five
// bits and gives 5/64 = 0.078125; adding up the eight rows of a mask gives its area.
constexpr std::array<float, 256> make_byte_area() {
  std::array<float, 256> t{};
  for (int b = 0; b < 256; b++) {
    int n = 0;
    for (int c = 0; c < 8; c++) n += (b >> c) & 1;
    t[b] = static_cast<float>(n / 64.0);
  }
  return t;
}

// Rounds to six decimals, halves away from zero. The cast cuts towards zero, so the half is added
// with the sign of the value: -0.2708333 becomes -270833.33, then -270833.83, is cut to -270833
// and returned as -0.270833.
constexpr double round6(double v) {
  double s = v * 1e6;
  long long k = static_cast<long long>(s < 0 ? s - 0.5 : s + 0.5);
  return static_cast<double>(k) / 1e6;
}

constexpr std::array<float, 256> make_cm_x() {
  std::array<float, 256> t{};
  for (int b = 0; b < 256; b++) {
    int n = 0;
    double sum = 0;
    for (int c = 0; c < 8; c++) {
      if ((b >> c) & 1) {
        n++;
        sum += (c + 0.5) / 8 - 0.5;
      }
    }
    t[b] = n ? static_cast<float>(round6(sum / n)) : 0.0f;
  }
  return t;
}

// Indexed by the number of covered subpixels, 0 to 64, hence 65 entries. Entry k is the reciprocal
// of the area k/64: 40 subpixels have area 0.625 and give 1.6.
constexpr std::array<float, 65> make_inverse_area() {
  std::array<float, 65> t{};
  // Zero area has no reciprocal, so a fixed finite value is used, larger than the 64 of a single
  // subpixel.
  t[0] = 200.0f;
  for (int k = 1; k <= 64; k++) t[k] = static_cast<float>(64.0 / k);
  return t;
}

constexpr std::array<float, 256> kByteArea = make_byte_area();
constexpr std::array<float, 256> kCmX = make_cm_x();
constexpr std::array<float, 65> kInverseArea = make_inverse_area();

// A position inside the pixel as fractions of its width and height; make_sample turns it into a
// mask bit.
struct jitter_position {
  float x, y;
};

// Generated once: per set, sample n lies in grid cell (n mod 4, n / 4).
// clang-format off
constexpr jitter_position kJitterPositions[kJitterSets][kJitterSamples] = {
    {{0.074219f, 0.140625f}, {0.378906f, 0.070312f}, {0.562500f, 0.015625f}, {0.875000f, 0.027344f},
     {0.023438f, 0.480469f}, {0.402344f, 0.453125f}, {0.656250f, 0.265625f}, {0.964844f, 0.464844f},
     {0.066406f, 0.671875f}, {0.312500f, 0.570312f}, {0.718750f, 0.742188f}, {0.843750f, 0.707031f},
     {0.023438f, 0.804688f}, {0.300781f, 0.980469f}, {0.613281f, 0.855469f}, {0.941406f, 0.800781f}},
    {{0.179688f, 0.019531f}, {0.269531f, 0.023438f}, {0.718750f, 0.082031f}, {0.894531f, 0.183594f},
     {0.066406f, 0.257812f}, {0.425781f, 0.328125f}, {0.574219f, 0.460938f}, {0.968750f, 0.335938f},
     {0.218750f, 0.734375f}, {0.472656f, 0.691406f}, {0.605469f, 0.500000f}, {0.781250f, 0.695312f},
     {0.078125f, 0.839844f}, {0.359375f, 0.894531f}, {0.718750f, 0.820312f}, {0.929688f, 0.847656f}},
    {{0.195312f, 0.132812f}, {0.253906f, 0.054688f}, {0.589844f, 0.085938f}, {0.750000f, 0.148438f},
     {0.109375f, 0.492188f}, {0.484375f, 0.281250f}, {0.625000f, 0.316406f}, {0.847656f, 0.480469f},
     {0.246094f, 0.730469f}, {0.308594f, 0.511719f}, {0.613281f, 0.558594f}, {0.804688f, 0.589844f},
     {0.128906f, 0.816406f}, {0.476562f, 0.851562f}, {0.703125f, 0.945312f}, {0.792969f, 0.785156f}},
    {{0.207031f, 0.117188f}, {0.335938f, 0.234375f}, {0.597656f, 0.105469f}, {0.992188f, 0.097656f},
     {0.175781f, 0.332031f}, {0.281250f, 0.375000f}, {0.644531f, 0.335938f}, {0.820312f, 0.472656f},
     {0.082031f, 0.605469f}, {0.378906f, 0.726562f}, {0.703125f, 0.519531f}, {0.925781f, 0.734375f},
     {0.148438f, 0.753906f}, {0.425781f, 0.886719f}, {0.742188f, 0.851562f}, {0.902344f, 0.847656f}},
    {{0.156250f, 0.089844f}, {0.332031f, 0.214844f}, {0.734375f, 0.066406f}, {0.945312f, 0.226562f},
     {0.164062f, 0.394531f}, {0.402344f, 0.496094f}, {0.574219f, 0.300781f}, {0.769531f, 0.445312f},
     {0.050781f, 0.531250f}, {0.410156f, 0.511719f}, {0.523438f, 0.503906f}, {0.906250f, 0.562500f},
     {0.062500f, 0.914062f}, {0.457031f, 0.882812f}, {0.746094f, 0.937500f}, {0.847656f, 0.886719f}},
    {{0.078125f, 0.085938f}, {0.445312f, 0.226562f}, {0.589844f, 0.160156f}, {0.753906f, 0.117188f},
     {0.207031f, 0.253906f}, {0.406250f, 0.312500f}, {0.523438f, 0.355469f}, {0.785156f, 0.375000f},
     {0.156250f, 0.714844f}, {0.269531f, 0.695312f}, {0.707031f, 0.640625f}, {0.945312f, 0.718750f},
     {0.035156f, 0.882812f}, {0.488281f, 0.785156f}, {0.546875f, 0.988281f}, {0.773438f, 0.832031f}},
    {{0.085938f, 0.164062f}, {0.363281f, 0.070312f}, {0.593750f, 0.164062f}, {0.925781f, 0.210938f},
     {0.078125f, 0.257812f}, {0.398438f, 0.339844f}, {0.507812f, 0.277344f}, {0.753906f, 0.375000f},
     {0.058594f, 0.667969f}, {0.265625f, 0.625000f}, {0.730469f, 0.644531f}, {0.769531f, 0.726562f},
     {0.027344f, 0.847656f}, {0.292969f, 0.902344f}, {0.507812f, 0.781250f}, {0.867188f, 0.757812f}},
    {{0.132812f, 0.105469f}, {0.398438f, 0.109375f}, {0.500000f, 0.125000f}, {0.980469f, 0.093750f},
     {0.031250f, 0.285156f}, {0.289062f, 0.285156f}, {0.738281f, 0.351562f}, {0.933594f, 0.371094f},
     {0.011719f, 0.691406f}, {0.421875f, 0.515625f}, {0.527344f, 0.625000f}, {0.980469f, 0.539062f},
     {0.136719f, 0.824219f}, {0.378906f, 0.855469f}, {0.609375f, 0.921875f}, {0.847656f, 0.914062f}},
    {{0.152344f, 0.203125f}, {0.269531f, 0.125000f}, {0.609375f, 0.085938f}, {0.886719f, 0.113281f},
     {0.109375f, 0.269531f}, {0.277344f, 0.375000f}, {0.574219f, 0.414062f}, {0.781250f, 0.320312f},
     {0.003906f, 0.511719f}, {0.472656f, 0.683594f}, {0.628906f, 0.683594f}, {0.812500f, 0.707031f},
     {0.070312f, 0.882812f}, {0.496094f, 0.921875f}, {0.679688f, 0.925781f}, {0.855469f, 0.925781f}},
    {{0.011719f, 0.242188f}, {0.484375f, 0.128906f}, {0.628906f, 0.203125f}, {0.816406f, 0.031250f},
     {0.101562f, 0.281250f}, {0.468750f, 0.261719f}, {0.550781f, 0.457031f}, {0.929688f, 0.386719f},
     {0.246094f, 0.507812f}, {0.410156f, 0.640625f}, {0.582031f, 0.707031f}, {0.765625f, 0.710938f},
     {0.167969f, 0.863281f}, {0.355469f, 0.968750f}, {0.597656f, 0.816406f}, {0.863281f, 0.894531f}},
    {{0.222656f, 0.070312f}, {0.445312f, 0.167969f}, {0.718750f, 0.167969f}, {0.859375f, 0.070312f},
     {0.144531f, 0.320312f}, {0.332031f, 0.496094f}, {0.699219f, 0.273438f}, {0.894531f, 0.457031f},
     {0.093750f, 0.718750f}, {0.410156f, 0.593750f}, {0.710938f, 0.542969f}, {0.957031f, 0.671875f},
     {0.140625f, 0.867188f}, {0.273438f, 0.804688f}, {0.671875f, 0.773438f}, {0.867188f, 0.835938f}},
    {{0.183594f, 0.128906f}, {0.304688f, 0.199219f}, {0.507812f, 0.062500f}, {0.804688f, 0.214844f},
     {0.121094f, 0.468750f}, {0.386719f, 0.257812f}, {0.500000f, 0.449219f}, {0.890625f, 0.250000f},
     {0.015625f, 0.652344f}, {0.445312f, 0.519531f}, {0.578125f, 0.546875f}, {0.828125f, 0.710938f},
     {0.093750f, 0.945312f}, {0.375000f, 0.925781f}, {0.730469f, 0.753906f}, {0.992188f, 0.945312f}},
    {{0.148438f, 0.140625f}, {0.253906f, 0.031250f}, {0.660156f, 0.238281f}, {0.976562f, 0.175781f},
     {0.097656f, 0.425781f}, {0.488281f, 0.265625f}, {0.613281f, 0.429688f}, {0.980469f, 0.351562f},
     {0.101562f, 0.535156f}, {0.343750f, 0.515625f}, {0.667969f, 0.519531f}, {0.914062f, 0.578125f},
     {0.160156f, 0.832031f}, {0.250000f, 0.917969f}, {0.699219f, 0.976562f}, {0.960938f, 0.808594f}},
    {{0.105469f, 0.058594f}, {0.414062f, 0.000000f}, {0.667969f, 0.089844f}, {0.898438f, 0.062500f},
     {0.039062f, 0.335938f}, {0.335938f, 0.324219f}, {0.582031f, 0.417969f}, {0.945312f, 0.261719f},
     {0.039062f, 0.531250f}, {0.480469f, 0.656250f}, {0.519531f, 0.679688f}, {0.851562f, 0.652344f},
     {0.066406f, 0.828125f}, {0.425781f, 0.871094f}, {0.523438f, 0.804688f}, {0.898438f, 0.949219f}},
    {{0.011719f, 0.234375f}, {0.339844f, 0.093750f}, {0.574219f, 0.210938f}, {0.867188f, 0.207031f},
     {0.156250f, 0.300781f}, {0.378906f, 0.476562f}, {0.554688f, 0.402344f}, {0.953125f, 0.273438f},
     {0.191406f, 0.648438f}, {0.460938f, 0.699219f}, {0.613281f, 0.621094f}, {0.863281f, 0.679688f},
     {0.140625f, 0.886719f}, {0.472656f, 0.753906f}, {0.695312f, 0.800781f}, {0.761719f, 0.992188f}},
    {{0.089844f, 0.144531f}, {0.386719f, 0.207031f}, {0.738281f, 0.203125f}, {0.796875f, 0.085938f},
     {0.046875f, 0.261719f}, {0.433594f, 0.457031f}, {0.570312f, 0.398438f}, {0.789062f, 0.261719f},
     {0.023438f, 0.519531f}, {0.265625f, 0.722656f}, {0.613281f, 0.605469f}, {0.828125f, 0.652344f},
     {0.011719f, 0.777344f}, {0.359375f, 0.792969f}, {0.621094f, 0.890625f}, {0.929688f, 0.750000f}},
};
// clang-format on

constexpr jitter_sample make_sample(jitter_position p) {
  // Finds the subpixel the sample falls in. The first sample, (0.074219, 0.140625), scales to
  // (0.59, 1.125), which is column 0 of row 1.
  int c = static_cast<int>(p.x * 8), r = static_cast<int>(p.y * 8);
  // A coordinate of exactly 1 would give 8, outside the mask. The positions in the table are all
  // below 1, so the clamp matters only if such a value is added.
  if (c > 7) c = 7;
  if (r > 7) r = 7;
  // Stores the mask word index and the single bit in it, laid out as in bit_set, so testing a
  // sample against a coverage mask takes one AND. Column 0 of row 1 becomes word 0 with bit 8, or
  // 0x100.
  return {p.x, p.y, r >> 2, 1u << (8 * (r & 3) + c)};
}

}  // namespace

// Tables as plain arrays, initialised element by element from the
// compile-time builds above.
#define ORVANE_E8(t, n) t[n], t[n + 1], t[n + 2], t[n + 3], t[n + 4], t[n + 5], t[n + 6], t[n + 7]
// Lists 64 elements because a plain array cannot be initialised from a std::array. Elements left
// out of such a list would be zeroed without an error, so the count here has to follow
// kCoverageEntries.
#define ORVANE_E64(t)                                                                     \
  ORVANE_E8(t, 0), ORVANE_E8(t, 8), ORVANE_E8(t, 16), ORVANE_E8(t, 24), ORVANE_E8(t, 32), \
      ORVANE_E8(t, 40), ORVANE_E8(t, 48), ORVANE_E8(t, 56)

// constinit makes the compiler reject the table unless it is initialised at compile time, so code
// that runs before main can already read it.
constinit const coverage_entry Left_Top_Bottom[kCoverageEntries] = {ORVANE_E64(kLeftTopBottom)};
constinit const coverage_entry Left_Top_Right[kCoverageEntries] = {ORVANE_E64(kLeftTopRight)};
constinit const coverage_entry Left_Top_Left[kCoverageEntries] = {ORVANE_E64(kLeftTopLeft)};
constinit const coverage_entry Left_Left_Right[kCoverageEntries] = {ORVANE_E64(kLeftLeftRight)};
constinit const coverage_entry Left_Right_Left[kCoverageEntries] = {ORVANE_E64(kLeftRightLeft)};
constinit const coverage_entry Left_Right_Bottom[kCoverageEntries] = {ORVANE_E64(kLeftRightBottom)};
constinit const coverage_entry Left_Left_Bottom[kCoverageEntries] = {ORVANE_E64(kLeftLeftBottom)};
constinit const coverage_entry Right_Top_Bottom[kCoverageEntries] = {ORVANE_E64(kRightTopBottom)};
constinit const coverage_entry Right_Top_Right[kCoverageEntries] = {ORVANE_E64(kRightTopRight)};
constinit const coverage_entry Right_Top_Left[kCoverageEntries] = {ORVANE_E64(kRightTopLeft)};
constinit const coverage_entry Right_Left_Right[kCoverageEntries] = {ORVANE_E64(kRightLeftRight)};
constinit const coverage_entry Right_Right_Left[kCoverageEntries] = {ORVANE_E64(kRightRightLeft)};
constinit const coverage_entry Right_Right_Bottom[kCoverageEntries] = {
    ORVANE_E64(kRightRightBottom)};
constinit const coverage_entry Right_Left_Bottom[kCoverageEntries] = {ORVANE_E64(kRightLeftBottom)};

// Equals what finish_entry would give for a mask with all 64 bits set: area 1 and, by symmetry, a
// centroid at the pixel's centre.
constinit const coverage_entry Full_Coverage = {{0xffffffffu, 0xffffffffu}, 1.0f, 0.0f, 0.0f};

#define ORVANE_F8(t, n) t[n], t[n + 1], t[n + 2], t[n + 3], t[n + 4], t[n + 5], t[n + 6], t[n + 7]
// Unlike ORVANE_E64 this takes a starting index, so that ORVANE_F256 can join four blocks of 64.
#define ORVANE_F64(t, n)                                                            \
  ORVANE_F8(t, n), ORVANE_F8(t, n + 8), ORVANE_F8(t, n + 16), ORVANE_F8(t, n + 24), \
      ORVANE_F8(t, n + 32), ORVANE_F8(t, n + 40), ORVANE_F8(t, n + 48), ORVANE_F8(t, n + 56)
#define ORVANE_F256(t) ORVANE_F64(t, 0), ORVANE_F64(t, 64), ORVANE_F64(t, 128), ORVANE_F64(t, 192)

constinit const float Byte_Area[256] = {ORVANE_F256(kByteArea)};
constinit const float cm_x[256] = {ORVANE_F256(kCmX)};
// The macro lists entries 0 to 63; the last one, for a fully covered pixel, is added by hand and
// is 1.
constinit const float Inverse_Area[65] = {ORVANE_F64(kInverseArea, 0), kInverseArea[64]};

#define ORVANE_S4(s, n)                                                         \
  make_sample(kJitterPositions[s][n]), make_sample(kJitterPositions[s][n + 1]), \
      make_sample(kJitterPositions[s][n + 2]), make_sample(kJitterPositions[s][n + 3])
// Expands to one braced row of 16 samples, so kJitterSamples has to stay 16 to match.
#define ORVANE_SET(s) \
  { ORVANE_S4(s, 0), ORVANE_S4(s, 4), ORVANE_S4(s, 8), ORVANE_S4(s, 12) }

// The sets are listed one by one. If kJitterSets grows, its new rows must be added here too, or
// they are silently filled with zeros, and a sample with a zero bit matches no mask.
constinit const jitter_sample Jitters[kJitterSets][kJitterSamples] = {
    ORVANE_SET(0),  ORVANE_SET(1),  ORVANE_SET(2),  ORVANE_SET(3), ORVANE_SET(4),  ORVANE_SET(5),
    ORVANE_SET(6),  ORVANE_SET(7),  ORVANE_SET(8),  ORVANE_SET(9), ORVANE_SET(10), ORVANE_SET(11),
    ORVANE_SET(12), ORVANE_SET(13), ORVANE_SET(14), ORVANE_SET(15)};

#undef ORVANE_E8
#undef ORVANE_E64
#undef ORVANE_F8
#undef ORVANE_F64
#undef ORVANE_F256
#undef ORVANE_S4
#undef ORVANE_SET

}  // namespace orvane
