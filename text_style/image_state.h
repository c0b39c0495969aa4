#pragma once
// One image source: image files on disk or frames on a digital disk
// recorder. Surface colours of image mode and the render background hold one
// each; image states are copied whole, the image handle included.
#include <cstdint>

namespace orvane {

struct ImageObject;

inline constexpr int kImageStateScripts = 4;
inline constexpr int kImageStateScriptSize = 128;
inline constexpr int kImageStatePathSize = 1024;
inline constexpr int kImageStatePatternSize = 256;
inline constexpr int kImageStateHostSize = 32;

struct image_state {
  int32_t machine;  // 0 disk, 1 digital disk recorder
  int32_t format;   // output format code
  ImageObject* image;  // the loaded image; null until loaded, not owned
  int32_t start;    // first frame of the sequence
  int32_t length;   // frames; 0 or 1 is a single image
  char scripts[kImageStateScripts][kImageStateScriptSize];  // per machine
  char path[kImageStatePathSize];        // full path of the first file
  char pattern[kImageStatePatternSize];  // printf format with one integer
  char host[kImageStateHostSize];        // recorder host
  int32_t recorder_kind;  // 0 A60, 1 Accom, 2 A66, 3 Diskus
  int32_t reserved;
};

// Disk machine, no image, the current directory followed by "/", host "a60".
void init_image_state(image_state* state);

}  // namespace orvane
