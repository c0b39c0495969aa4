// The IR1 cell coder of reel files (layout in formats/reel.h).

#include <cstdlib>
#include <cstring>

#include "formats/reel.h"

namespace orvane {

namespace {

constexpr int kQuadrant[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};

void put16(uint8_t*& out, unsigned v) {
  *out++ = static_cast<uint8_t>(v >> 8);
  *out++ = static_cast<uint8_t>(v);
}

unsigned get16(const uint8_t* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// The pixels of one cell in cell order, split by channel.
struct cell {
  int r[16], g[16], b[16], y[16];
};

unsigned colour_word(int r, int g, int b) { return static_cast<unsigned>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

// Colour words of the set and clear pixels among `members` (n of them).
void group_words(const cell& c, const int* members, int n, unsigned mask, unsigned* high, unsigned* low) {
  int sum[2][3] = {}, count[2] = {};
  for (int k = 0; k < n; ++k) {
    const int i = members[k];
    const int side = (mask >> i) & 1;
    sum[side][0] += c.r[i];
    sum[side][1] += c.g[i];
    sum[side][2] += c.b[i];
    ++count[side];
  }
  auto word_of = [&](int side) {
    return count[side] ? colour_word(sum[side][0] / count[side], sum[side][1] / count[side], sum[side][2] / count[side])
                       : 0u;
  };
  *high = word_of(1);
  *low = word_of(0);
}

}  // namespace

int IR1_compress(const uint8_t* pixels, int width, int height, uint8_t* out, int threshold) {
  const int w4 = width / 4, h4 = height / 4;
  uint8_t* o = out;
  put16(o, static_cast<unsigned>(w4 * 4));
  put16(o, static_cast<unsigned>(h4 * 4));
  static constexpr int kAll[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const size_t stride = static_cast<size_t>(width) * 4;
  cell c;
  for (int cy = h4 - 1; cy >= 0; --cy) {
    for (int cx = 0; cx < w4; ++cx) {
      int lo = 1 << 30, hi = -1, total = 0;
      for (int row = 0; row < 4; ++row) {
        const uint8_t* p = pixels + static_cast<size_t>(cy * 4 + 3 - row) * stride + static_cast<size_t>(cx) * 16;
        for (int col = 0; col < 4; ++col, p += 4) {
          const int i = row * 4 + col;
          c.r[i] = p[3];
          c.g[i] = p[2];
          c.b[i] = p[1];
          const int y = (79 * c.r[i] + 156 * c.g[i] + 21 * c.b[i]) >> 8;
          c.y[i] = y;
          total += y;
          lo = y < lo ? y : lo;
          hi = y > hi ? y : hi;
        }
      }
      unsigned mask = 0;
      if (hi - lo > threshold) {
        for (const auto& q : kQuadrant) {
          const int m = (c.y[q[0]] + c.y[q[1]] + c.y[q[2]] + c.y[q[3]]) >> 2;
          for (int i : q)
            if (c.y[i] >= m) mask |= 1u << i;
        }
        put16(o, mask);
        for (int k = 0; k < 4; ++k) {
          unsigned high, low;
          group_words(c, kQuadrant[k], 4, mask, &high, &low);
          put16(o, high | (k == 0 ? 0x8000u : 0u));
          put16(o, low);
        }
      } else {
        const int m = total >> 4;
        for (int i = 0; i < 16; ++i)
          if (c.y[i] >= m) mask |= 1u << i;
        unsigned high, low;
        group_words(c, kAll, 16, mask, &high, &low);
        put16(o, mask);
        put16(o, high);
        put16(o, low);
      }
    }
  }
  return static_cast<int>(o - out);
}

uint8_t* IR1_init_tables() {
  auto* table = static_cast<uint8_t*>(std::malloc(32768 * 4));
  if (!table) return nullptr;
  for (unsigned c = 0; c < 32768; ++c) {
    uint8_t* e = table + 4 * c;
    e[0] = 0;
    e[1] = static_cast<uint8_t>((c & 31) * 8);
    e[2] = static_cast<uint8_t>(((c >> 5) & 31) * 8);
    e[3] = static_cast<uint8_t>(((c >> 10) & 31) * 8);
  }
  return table;
}

int IR1_decompress(const uint8_t* table, const uint8_t* data, size_t data_length, uint8_t* pixels, int width,
                   int height) {
  if (!table || !data || !pixels || data_length < 4) return 0;
  const int w = static_cast<int>(get16(data)), h = static_cast<int>(get16(data + 2));
  // A frame of another size would write outside the caller's buffer.
  if (w != width || h != height || w % 4 || h % 4) return 0;
  const uint8_t* p = data + 4;
  const uint8_t* end = data + data_length;
  const int w4 = w / 4, h4 = h / 4;
  for (int cy = h4 - 1; cy >= 0; --cy) {
    for (int cx = 0; cx < w4; ++cx) {
      if (end - p < 6) return 0;
      const unsigned mask = get16(p);
      const bool quadrants = get16(p + 2) & 0x8000u;
      if (quadrants && end - p < 18) return 0;
      unsigned colour[16];
      if (quadrants) {
        for (int k = 0; k < 4; ++k) {
          const unsigned high = get16(p + 2 + 4 * k) & 0x7FFFu, low = get16(p + 4 + 4 * k) & 0x7FFFu;
          for (int i : kQuadrant[k]) colour[i] = (mask >> i) & 1 ? high : low;
        }
        p += 18;
      } else {
        const unsigned high = get16(p + 2) & 0x7FFFu, low = get16(p + 4) & 0x7FFFu;
        for (int i = 0; i < 16; ++i) colour[i] = (mask >> i) & 1 ? high : low;
        p += 6;
      }
      for (int i = 0; i < 16; ++i) {
        const int row = cy * 4 + 3 - i / 4, col = cx * 4 + i % 4;
        std::memcpy(pixels + (static_cast<size_t>(row) * w + col) * 4, table + 4 * colour[i], 4);
      }
    }
  }
  return 1;
}

}  // namespace orvane
