#pragma once
// SGI image files (types 1 and 2): the program's own open routine over the
// row access of platform/sgi_image, the probe, the reader and the writer.
#include <memory>

#include "formats/rows.h"
#include "platform/sgi_image/sgi_image.h"

namespace orvane {

struct ImageObject;

// Closes (writing the tables of a written file) and frees a record.
struct SgiRecordCloser {
  void operator()(sgi_image::Image* image) const;
};
using SgiRecord = std::unique_ptr<sgi_image::Image, SgiRecordCloser>;

// Opens for "r" or "w"; every failure is reported on standard error and gives
// null. type, dimension and sizes count only when writing.
sgi_image::Image* vorn_iopen(const char* path, const char* mode, unsigned type, unsigned dimension,
                             unsigned xsize, unsigned ysize, unsigned zsize);
sgi_image::Image* vorn_fiopen(int fd, const char* mode, unsigned type, unsigned dimension,
                              unsigned xsize, unsigned ysize, unsigned zsize);
bool vorn_ibufalloc(sgi_image::Image* image);
uint32_t vorn_reverse(uint32_t word);
void vorn_cvtshorts(uint16_t* buffer, long bytes);
void vorn_cvtlongs(uint32_t* buffer, long bytes);
void vorn_cvtimage(sgi_image::Image* image);

// 1 SGI, -1 not, 0 cannot be opened or shorter than the header record.
int queryIsSGIImage(const char* path);
ImageObject* readSgiImage(const char* path, int load);
// 1 on success, 0 on failure.
int writeSgiImage(ImageObject* image, const char* path);

// Pixel level. Reads every row of an open file into the sink (the colour map
// file "<path>.M" for one or two channels): 1, or 0 after a message.
int sgi_read_rows(sgi_image::Image& file, const char* path, RowSink& sink);
// Writes a run-length RGBA file from the source: 1, or 0 after a message.
int sgi_write_rows(const char* path, int width, int height, RowSource& source);

}  // namespace orvane
