#pragma once
// Files for the image probe: a private folder, byte images laid out field by
// field, and a small picture for the program's own writers.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "render_output/file_probe.h"
#include "support/temp_folder.h"

namespace probe_files {

struct folder {
  std::string path;
  folder() {
    path = orvane::support::make_temp_folder("orvane_probe");
  }
  ~folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = *this / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
};

inline std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

struct poke {
  size_t at;
  std::vector<uint8_t> bytes;
};

// size zero bytes with the pokes laid over them (the file grows to hold them).
inline std::vector<uint8_t> file_of(size_t size, std::initializer_list<poke> pokes = {}) {
  std::vector<uint8_t> f(size, 0);
  for (const poke& p : pokes) {
    if (f.size() < p.at + p.bytes.size()) f.resize(p.at + p.bytes.size(), 0);
    for (size_t k = 0; k < p.bytes.size(); ++k) f[p.at + k] = p.bytes[k];
  }
  return f;
}

inline std::vector<uint8_t> be16(int v) { return {uint8_t(v >> 8), uint8_t(v)}; }

// An 18-byte Targa header (sizes low byte first) and some pixels.
inline std::vector<uint8_t> targa(int map_type, int type, int entry, int width, int height, int depth,
                                  size_t size = 64) {
  return file_of(size, {{1, {uint8_t(map_type), uint8_t(type)}},
                        {7, {uint8_t(entry)}},
                        {12, {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)}},
                        {16, {uint8_t(depth)}}});
}

// The TGA 2.0 footer: extension and developer offsets, then the signature.
inline std::vector<uint8_t> with_targa_footer(std::vector<uint8_t> f) {
  const std::vector<uint8_t> footer = file_of(8, {{8, text("TRUEVISION-XFILE.")}, {25, {0}}});
  f.insert(f.end(), footer.begin(), footer.end());
  return f;
}

// A Wavefront RLA header: window, active window, channels, mattes, "rgb".
inline std::vector<uint8_t> rla(std::initializer_list<int> window, std::initializer_list<int> active,
                                int channels, int mattes, size_t size = 800) {
  std::vector<uint8_t> f = file_of(size, {{20, be16(channels)}, {22, be16(mattes)}, {580, text("rgb")}});
  size_t at = 0;
  for (int v : window) f[at] = uint8_t(v >> 8), f[at + 1] = uint8_t(v), at += 2;
  for (int v : active) f[at] = uint8_t(v >> 8), f[at + 1] = uint8_t(v), at += 2;
  return f;
}

inline std::vector<uint8_t> alias(int width, int height, int bits, size_t size) {
  return file_of(size, {{0, be16(width)}, {2, be16(height)}, {8, be16(bits)}});
}

// Blue rising left to right, green top to bottom (pixels are A, B, G, R).
inline orvane::ImageObject* picture(int w, int h) {
  const orvane::ImageBounds b{0, int16_t(w), 0, int16_t(h)};
  orvane::ImageObject* image = orvane::createStoredImageObject("probe", &b);
  std::vector<uint8_t> line(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      line[4 * x] = 255;
      line[4 * x + 1] = uint8_t(x * 15);
      line[4 * x + 2] = uint8_t(y * 30);
      line[4 * x + 3] = 40;
    }
    orvane::putRgbaLine(image, y, line.data(), orvane::lineSpan(w));
  }
  return image;
}

// The probe file open for the life of the record.
struct opened {
  explicit opened(const std::string& path) { ok = orvane::rendering::probe_open(path.c_str()) != 0; }
  ~opened() { orvane::rendering::probe_close(); }
  bool ok;
};

}  // namespace probe_files
