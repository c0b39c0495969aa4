#include "program/player/frames.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "formats/dispatch.h"
#include "formats/reel.h"
#include "image/image.h"

namespace orvane::player {
namespace {

bool is_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool starts_as_reel(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char b[4] = {};
  const bool got = std::fread(b, 1, 4, f) == 4;
  std::fclose(f);
  const uint32_t magic = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  return got && magic == kReelMagic;
}

class reel_frames : public frames {
 public:
  explicit reel_frames(VFstream* s) : s_(s) {}
  ~reel_frames() override {
    std::free(chunk_.data);
    VFclose(s_);
  }
  int count() const override { return s_->frame_count; }
  int width() const override { return s_->width; }
  int height() const override { return s_->height; }
  int rate() const override { return s_->frames_per_second; }
  bool read(int n, frame* out) override {
    if (n < 0 || n >= s_->frame_count || s_->offsets[n] == 0) return false;
    if (failed_.count(n)) return false;
    bool ok = std::fseek(s_->file, static_cast<long>(s_->offsets[n]), SEEK_SET) == 0 &&
              VFreadchunk(s_, &chunk_) == 0 && chunk_.length != 0;
    if (ok) {
      out->width = s_->width;
      out->height = s_->height;
      out->pixels.assign(static_cast<std::size_t>(s_->width) * s_->height * 4, 0);
      ok = VFdecompress(s_, &chunk_, out->pixels.data()) != 0;
    }
    // Said once; the frame is not tried again on the next pass of the loop.
    if (!ok) {
      failed_.insert(n);
      std::fprintf(stderr, "orvane_player: frame %d of the reel cannot be read\n", n);
    }
    return ok;
  }

 private:
  VFstream* s_;
  ReelChunk chunk_{};
  std::set<int> failed_;
};

bool read_image(const std::string& path, frame* out) {
  ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  if (!image) return false;
  ImageBounds b{};
  getImageBounds(image, &b);
  bool ok = b.width > 0 && b.height > 0;
  if (ok) {
    out->width = b.width;
    out->height = b.height;
    out->pixels.assign(static_cast<std::size_t>(b.width) * b.height * 4, 0);
    // A frame held on disk reads its lines here: one that fails is no frame.
    for (int y = 0; ok && y < b.height; ++y)
      ok = getRgbaLine(image, b.y0 + y, out->pixels.data() + static_cast<std::size_t>(y) * b.width * 4,
                       ImageBounds{b.x0, b.width, 0, 1}) != 0;
  }
  destroyImageObject(image);
  return ok;
}

class file_frames : public frames {
 public:
  file_frames(std::vector<std::string> files, frame first) : files_(std::move(files)), first_(std::move(first)) {}
  int count() const override { return static_cast<int>(files_.size()); }
  int width() const override { return first_.width; }
  int height() const override { return first_.height; }
  int rate() const override { return 0; }
  bool read(int n, frame* out) override {
    if (n < 0 || n >= count()) return false;
    if (n == 0) {
      *out = first_;
      return true;
    }
    // The reader names the file that failed, once: it is not read again on
    // the next pass of the loop.
    if (failed_.count(n)) return false;
    if (read_image(files_[static_cast<std::size_t>(n)], out)) return true;
    failed_.insert(n);
    return false;
  }

 private:
  std::vector<std::string> files_;
  frame first_;
  std::set<int> failed_;
};

}  // namespace

std::vector<std::string> numbered_files(const std::string& first) {
  std::vector<std::string> files = {first};
  const std::size_t slash = first.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::size_t end = first.size();
  while (end > name && !std::isdigit(static_cast<unsigned char>(first[end - 1]))) --end;
  std::size_t start = end;
  while (start > name && std::isdigit(static_cast<unsigned char>(first[start - 1]))) --start;
  if (start == end || end - start > 9) return files;
  const int digits = static_cast<int>(end - start);
  long number = std::strtol(first.substr(start, end - start).c_str(), nullptr, 10);
  // A set longer than a day of frames at 30 a second is no preview.
  for (int i = 0; i < 2592000; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*ld", digits, ++number);
    if (static_cast<int>(std::strlen(text)) != digits) break;
    const std::string next = first.substr(0, start) + text + first.substr(end);
    if (!is_file(next)) break;
    files.push_back(next);
  }
  return files;
}

std::unique_ptr<frames> open_frames(const std::string& path, std::string* error) {
  if (!is_file(path)) {
    *error = "No file " + path;
    return nullptr;
  }
  if (starts_as_reel(path)) {
    VFstream* s = VFopen(path.c_str(), "rb");
    if (!s) {
      *error = "Damaged reel " + path;
      return nullptr;
    }
    return std::make_unique<reel_frames>(s);
  }
  frame first;
  if (!read_image(path, &first)) {
    *error = "Neither a reel nor an image file that can be read: " + path;
    return nullptr;
  }
  return std::make_unique<file_frames>(numbered_files(path), std::move(first));
}

}  // namespace orvane::player
