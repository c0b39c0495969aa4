#pragma once
// What the movie player shows: the frames of a preview reel or of a
// numbered set of image files, read one at a time.
//
// Use:
//   1. open_frames(path, &error): a reel by its magic number, otherwise the
//      image file and the numbered files after it;
//   2. read(n, &frame) for n in 0 .. count() - 1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::player {

// Pixels are 4 bytes A, B, G, R, row 0 at the bottom, as the screen has them.
struct frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

class frames {
 public:
  virtual ~frames() = default;
  virtual int count() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Frames per second the file keeps, or 0 when it keeps none.
  virtual int rate() const = 0;
  // False when frame n cannot be read; a frame the reel never recorded reads
  // as false too, and the player keeps the last one shown.
  virtual bool read(int n, frame* out) = 0;
};

// Null, with the reason in error, when the path is neither a reel nor an
// image file this program reads.
std::unique_ptr<frames> open_frames(const std::string& path, std::string* error);

// The numbered files of a set, the given one first: the last run of digits
// in its name counts up, with its width, while the files exist.
std::vector<std::string> numbered_files(const std::string& first);

}  // namespace orvane::player
