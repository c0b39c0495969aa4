#pragma once
// The image tools' output format table and the probe that tells from a
// file's contents which of those formats it is in.
//
// Format codes are the table's rows: 0 SGI, 1 Targa, 2 Wavefront, 3 OMF,
// 4 OMF Compressed, 5 TIFF, 6 Alias, 7 Softimage, 8 YUV; 9 is unknown.
//
// The readers and the single tests work on the probe file, which is open
// only inside checkImageFileType or between probe_open and probe_close:
//   1. probe_open(path)        the file, its size, its directory and name
//   2. file_probe / tests / readers
//   3. probe_close()
// Without an open file every reader fails and every test answers 0.
namespace orvane::rendering {

inline constexpr int kProbeFormatCount = 9;
inline constexpr int kProbeUnknown = 9;
inline constexpr int kProbeMaxPath = 1023;

// The table's columns as parallel arrays of kProbeFormatCount rows; a digit
// count of -1 is a format of one file for all frames. *second is always
// null. Null outputs are skipped.
void getFileFormats(const char* const** names, void** second, const int** hooks, const char* const** prefixes,
                    const char* const** suffixes, const int** digits, int* count);

// The format code of the file at path, 9 when it is unknown or cannot be
// opened (with a message), or the path is longer than kProbeMaxPath.
int checkImageFileType(const char* path);
// The probe chain on the open probe file; the argument is not used.
int file_probe(const char* path);
// 1 when the open file is one PAL or NTSC frame of 4:2:2 bytes.
int isYUV();

// Steps 1-2 and 3 of checkImageFileType, for calling the readers and tests
// on a file of one's own. probe_open answers 0 (after the message) when the
// file cannot be opened; it closes a probe file that is still open.
int probe_open(const char* path);
void probe_close();

// Big-endian values at offset from origin (as for fseek). A value whose
// position is not below the file size minus its size gives -1 (-1.0).
int read_probe_byte(long offset, int origin);
int read_probe_short(long offset, int origin);
int read_probe_long(long offset, int origin);
float read_probe_float(long offset, int origin);
// The 64-bit value, narrowed to a float (beyond the float range: infinity).
float read_probe_double(long offset, int origin);
// 1 when the strlen(text) bytes at the position equal text; 0 otherwise or
// when they cannot be read.
int probe_string_at(long offset, int origin, const char* text);
// A new string (free with std::free) of length bytes read at the position,
// or with length 0 of the printable characters that start a read of up to
// 1024 bytes; a short read gives what was read; null when nothing was.
char* read_probe_text(long offset, int origin, int length);

// The chain's tests that take more than one line.
int probe_targa();
int probe_rla();
int probe_alias();
// Header tests beside the chain, which it does not use.
int probe_full_rla_header();
int probe_chunk_file();
int probe_native_image();

}  // namespace orvane::rendering
