#pragma once
// The native image file (".im2", image type code 12): one frame as a header
// (the image record), an optional stamp, one header and jump table per
// channel, and the channels' lines, raw or coded with the line codec. Every
// line is found through its jump-table entry, so one line can be read or
// rewritten without the others.
//
// Writing a file (what the disk machine does):
//   1. open the file for writing;
//   2. image->methods->Write(image, file)              headers, stamp, tables;
//   3. for y = 0 .. height-1: image->methods->WriteLines(image, y, file);
//   4. close it.
// Reading: ReadImageHeader (image with channels and jump tables, no pixels),
// then image->methods->ReadLines(image, y, file) for each line wanted.
// The layout is in native_file.cc. Failures print one "ERROR: " line to
// standard error and return 0 or null.
#include <cstdio>
#include <string>

#include "image/image.h"

namespace orvane {

inline constexpr int kImageTypeNative = 12;
inline constexpr int kNativeImageHeaderSize = 420;
inline constexpr int kNativeChannelHeaderSize = 132;

// 1 a native image file, -1 readable but not native, 0 cannot be opened or
// shorter than the 420-byte header.
int queryIsVORNImage(const char* path);

// The image with its channels and jump tables but no pixels, or null. The
// name is the last component of path. The third argument is not used.
ImageObject* ReadImageHeader(std::FILE* file, const char* path, void* unused);

// One channel header and its jump table at the file position, or null.
ChannelObject* ReadChannelHeader(std::FILE* file);

// Before any line of a read image is handed out: 1 when the file can give
// every line of every channel of the image ReadImageHeader made of it (a
// channel at all, jump tables, each line's offset inside the file, and each
// line whole and, with decode, decodable); else 0 after one "ERROR: " line
// naming path and the line that broke.
int checkImageLines(ImageObject* image, std::FILE* file, const char* path, bool decode);

// Splits path: dir gets the part before the last "/" (at most 1023
// characters; empty without "/"), name the part after it (or the whole
// path). number is set to 0 and, when format is given, filled with name by
// scanning the whole path with format, which may hold one integer conversion
// (%d, %i, %u with an optional width) followed by one string conversion (%s
// or %[...]); other formats are not scanned. Any out-argument may be null;
// nothing happens for a null path.
void ParsePathName(const char* path, std::string* dir, int* number, std::string* name,
                   const char* format);

}  // namespace orvane
