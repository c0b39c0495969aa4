#pragma once
// Video frames in OMF files (types 7 and 8, 8 writing JPEG frames), through
// the media container of platform/omf. The writer appends one frame a call
// to an output file kept open between calls; the reader reads any frame of
// an input file it keeps open between calls.
#include "image/image.h"

namespace orvane {

// Non-zero: files made from now on store two fields a frame.
void setOMFFields(int flag);
void setOMFntsc();
void setOMFpal();
// 1 when the PAL standard was set last, else 0.
int inqOMFpal();
// 1 when the file opens and its media objects can be counted, -1 when it
// opens but they cannot, 0 when it cannot be opened.
int queryIsOMFImage(const char* path);
// *frame -1 asks for the number of frames, stored there; n reads frame n
// from 0. With load 0 only the image's size is made.
ImageObject* readOMFImage(const char* path, int load, int* frame);
// 255 on success, 0 on failure; compress non-zero writes JPEG frames.
int writeOMFImage(ImageObject* image, const char* path, int compress);
// Finishes and closes the output file; nothing when none is open.
void close_OMF();

}  // namespace orvane
