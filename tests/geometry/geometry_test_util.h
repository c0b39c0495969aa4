#pragma once
// Small measures shared by the geometry tests.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/vector.h"

namespace orvane {

// Sum of the absolute areas of index triples.
inline double triangle_area(const std::vector<vector>& v, const std::vector<int16_t>& triples) {
  double sum = 0;
  for (size_t t = 0; t + 2 < triples.size(); t += 3) {
    const vector& a = v[triples[t]];
    const vector& b = v[triples[t + 1]];
    const vector& c = v[triples[t + 2]];
    sum += std::abs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2;
  }
  return sum;
}

// Signed area of one closed loop (positive counter-clockwise).
inline double loop_area(const std::vector<vector>& v, size_t begin = 0, size_t end = size_t(-1)) {
  if (end == size_t(-1)) end = v.size();
  double sum = 0;
  for (size_t i = begin; i < end; ++i) {
    const vector& a = v[i];
    const vector& b = v[i + 1 == end ? begin : i + 1];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum / 2;
}

}  // namespace orvane
