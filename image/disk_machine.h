#pragma once
// The disk machine: a sequence of frames kept as image files in one
// directory, one file per frame, named by a file-name pattern applied to the
// frame number. Native frames are read and written directly; foreign formats
// go through the image file formats service (installed by the formats
// library, see setAlienImageFormats). Frames over 16 MiB go line by line
// through a native cache file, which the converter `oxu` turns into the
// foreign file and back.
//
// Using it:
//   1. ImageObject* frames = CreateDiskImageObject("out/f.0000.tga", &bounds,
//          &interval, 5, "f.%04d.tga", nullptr, nullptr, nullptr, 0);
//   2. frames->methods->SetTime(frames, n), then write or read its lines;
//   3. destroyImageObject(frames) writes the last frame and removes caches.
//
// File names: literal text, "%%" and at most one integer conversion
// (%d, %i, %u, optionally with a zero flag, a width and a precision, such
// as "%04d" or "%0.3d"); anything else is refused.
// Cache files live in a private directory (mode 0700, named after the
// process) made under the cache directory, are created exclusively with mode
// 0600, and only those the machine made are removed; at exit, and when a later
// process finds the owner gone, the directory goes unless it keeps a frame.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/machine.h"

namespace orvane {

// DiskMachineData::flags bits.
enum : uint8_t {
  kDiskCallerFlag = 0x80,  // stored, never read
  kDiskTemporary = 0x40,   // the machine only buffers one frame in a cache file
  kDiskLineCache = 0x20,   // whole-frame transfers go line by line through a cache
  kDiskDirty = 0x18,       // lines were written to the open cache file
};

inline constexpr uint32_t kDiskLineCacheBytes = 0x1000000;  // 16 MiB

struct DiskMachineData {
  uint8_t flags;
  std::FILE* file;  // the open cache file, or null
  int32_t format;   // ImageType code of the frame files; 12 native
  char pattern[1024];
  char directory[1024];  // empty: the current directory
  char pre_read_script[256];
  char post_write_script[256];
  char converter[256];  // the converter program, an absolute path
  char temp_dir[1024];  // where the private cache directory is made
  char cache_name[256];  // current cache file within the cache directory; empty: none
  // Bookkeeping of the cache files this machine made.
  char private_dir[1024];  // the machine's own cache directory, once made
  char cache_path[2048];   // full path of the open cache
  bool cache_ours;         // the machine created cache_path and may remove it
  bool cache_kept;         // a failed conversion left a frame in it: never removed
};

// The image file formats service (the dispatch of the formats library).
struct AlienImageFormats {
  int (*queryImageType)(const char* path);
  int (*getAlienImageBounds)(const char* path, int type, ImageBounds* bounds, int* frame_count);
  ImageObject* (*readAlienImage)(const char* path, int type, const ImageBounds* reference, int load,
                                 int* frame);
  int (*writeAlienImage)(const char* path, int type, ImageObject* image);
  void (*close_OMF)();
};
// Installs the service (null: native files only).
void setAlienImageFormats(const AlienImageFormats* formats);

// The converter the machines run: an absolute path; by default "oxu" beside
// the running program. A path of 255 characters or more is refused (0).
int setDiskConverter(const char* path);
const char* diskConverter();

ImageObject* CreateDiskImageObject(const char* path, const ImageBounds* bounds,
                                   const frame_interval* interval, int format, const char* pattern,
                                   const char* pre_read, const char* post_write,
                                   const char* temp_dir, uint8_t flag);
Machine* Create_DiskMACHINE(const char* path, const frame_interval* interval, int format,
                            const char* pattern, const char* pre_read, const char* post_write,
                            const char* temp_dir, uint8_t flag, uint8_t temporary,
                            uint8_t line_cache);

// The cache directories that processes now gone left in the program's private
// temporary directory are removed (the program's start calls it; the caches a
// process makes itself go at its exit).
void removeDeadImageCaches();

// An image with one RGBA channel, in memory, or backed by a temporary cache
// file when over 16 MiB, in a cache directory of the process under the
// program's private temporary directory. Bounds must be given.
ImageObject* createStoredImageObject(const char* name, const ImageBounds* bounds);
// A native image file read into a new image (line by line on demand when
// over 16 MiB), or null; also null when lines could not be read.
ImageObject* readImageObject(const char* path, int load);
// Writes a native image file: 1, or 0 when any part of the write failed.
int writeImageObject(ImageObject* image, const char* path, void* unused = nullptr);

// Makes the image's channels read their lines from an open native file.
int AdoptImageFile(std::FILE* file, const char* path, ImageObject* image);

// Internal steps, exposed for tests.
int CreateDiskCache(Machine* machine, ChannelObject* channel, const char* mode);
int BuildFramePath(Machine* machine, std::string* out);
void SetChannelsRaw(ImageObject* image, int raw);
// Expands a file-name pattern for a frame: 1, or 0 with the reason in error.
int formatFramePattern(const char* pattern, int frame, std::string* out, std::string* error);

// Starts the program with separate arguments (no shell) and waits for it:
// its exit status (128 when it was killed), or -1 when it could not be
// started.
int runProgram(const std::vector<std::string>& args);

extern MachineMethods gDiskMachineMethods;

}  // namespace orvane
