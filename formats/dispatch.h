#pragma once
// Foreign image file formats behind one dispatch by type code: probing,
// reading, writing and the size of a file, plus the small routines the
// formats share.
//
// Code  suffixes                     format                  read  write
// 1     .img                         SGI image               yes   yes
// 2     .sgi                         SGI image               yes   yes
// 3/4   .rla/.rlb                    RLA/RLB                 yes   yes
// 5     .tga                         Targa type 2            yes   yes
// 6     .pix                         Targa type 2            yes   yes
// 7/8   .omf (8: JPEG frames)        OMF video               yes   yes
// 9/10  .rgb/.yuv                    Abekas dumps            yes   yes
// 11    .tif .TIF .tiff .TIFF        TIFF                    yes   yes
// 12    .im2                         native image file       yes   yes
// 13    .image                       Tessik (read only)      yes   no
// 14    .alias                       Alias pix               yes   yes
// 15    .pic                         Softimage picture       yes   yes
// 16    .ct                          Scitex CT2T             yes   yes
// 17    .cmyk                        raw CMYK (size given)   yes   yes
// 18    .xstrm                       suffix only             no    no
// 200   .vfrfoo                      VFR transfer text       yes   no
// Probe order: 12, 13, 1, 15, 3, 11, 5, 14, 16, 10, 9, 200, 7.
#include <cstdio>

#include "image/bounds.h"

namespace orvane {

struct ImageObject;

enum ImageType : int {
  kImageUnknown = 0,
  kImageSgi = 1,
  kImageSgiAlt = 2,
  kImageRla = 3,
  kImageRlb = 4,
  kImageTga = 5,
  kImageTgaPix = 6,
  kImageOmf = 7,
  kImageOmfJpeg = 8,
  kImageA60Rgb = 9,
  kImageA60Yuv = 10,
  kImageTiff = 11,
  kImageNative = 12,
  kImageTessik = 13,
  kImageAlias = 14,
  kImageSoft = 15,
  kImageCt2t = 16,
  kImageRawCmyk = 17,
  kImageXstrm = 18,
  kImageVfr = 200,
};

// The ImageType code of the file by its content, 0 when unreadable or unknown.
int queryImageType(const char* path);
// A new image read from the file, or null. type 0: probe, then the suffix.
// reference bounds serve raw CMYK only; frame serves OMF only.
ImageObject* readAlienImage(const char* path, int type, const ImageBounds* reference, int load,
                            int* frame);
// Writes the image's RGBA data in that format: the writer's result, 0 on failure.
int writeAlienImage(const char* path, int type, ImageObject* image);
// The file's bounds: 255, or 0 on failure.
int getAlienImageBounds(const char* path, int type, ImageBounds* bounds, int* frame_count);
// Finishes the OMF output file kept open between frames; nothing when none.
void close_OMF();

// Suffix (with its dot) to code, 0 when unknown; code to suffix (buffer of at
// least 8 bytes): 255, or 0 and "" for an unknown code.
int fileSuffix2ImageType(const char* suffix);
int imageType2FileSuffix(int code, char* buffer);

// The suffix/description table for whatever lists the formats.
inline constexpr int alien_image_support_string_count = 22;
extern const char alien_image_support_strings[alien_image_support_string_count][64];

// The part of path after its last "/" (a pointer into path).
const char* StripPath(const char* path);
// 16/32-bit values; order 'I' is least significant byte first, anything else
// most significant first. Reads are sign-extended.
int inshort(FILE* stream, int order);
void outshort(int value, FILE* stream, int order);
int inint(FILE* stream, int order);
void outint(int value, FILE* stream, int order);

// Points the disk machine of the image library at this dispatch.
void installAlienImageFormats();

}  // namespace orvane
