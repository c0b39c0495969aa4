#pragma once
// SMPTE timecode: conversions between frame counts ("cells") and hours,
// minutes, seconds and frames at one process-wide frame rate (no drop-frame
// counting; the rate may be fractional), and the process-wide choice of
// showing times as timecode or as cell counts.

#include <cstddef>
#include <cstdint>

namespace orvane {

struct smpte {
  int32_t hours, minutes, seconds, frames;
};

// Room for the text of any timecode, whatever its fields hold (four signed
// 32-bit fields, three colons, the terminator); an in-range code needs 12.
inline constexpr size_t kSmpteTextSize = 48;

// Display modes.
inline constexpr int kSmpteDisplaySmpte = 1;
inline constexpr int kSmpteDisplayCells = 2;

void set_smpte_frame_rate(double rate);
double get_smpte_frame_rate();
void set_smpte_display_smpte();
void set_smpte_display_cells();
// 1 when times show as timecode, else 0.
int inq_smpte_display();

void clear_smpte(smpte* t);
// Destination first.
void smpte_copy(smpte* dst, const smpte* src);
// 1 when all four fields are equal, else 0.
int smpte_compare(const smpte* a, const smpte* b);
// frames + rate x (seconds + 60 (minutes + 60 hours)), truncated toward zero;
// counts beyond the int range saturate.
int smpte_to_frame(const smpte* t);
void frame_to_smpte(smpte* out, int frames);
void smpte_add(smpte* out, const smpte* a, const smpte* b);
void smpte_sub(smpte* out, const smpte* a, const smpte* b);
void smpte_jog(smpte* out, const smpte* a, int frames);

// Writes "%02d:%02d:%02d:%02d" into buffer, of size bytes, always terminated
// when size > 0 and cut short when too small. Returns the length of the whole
// text, so a result >= size means it did not fit (kSmpteTextSize always does).
int smpte_sprintf(char* buffer, size_t size, const smpte* t);
// Prints "%2d:%02d:%02d:%02d" to standard output, no newline.
void smpte_prt(const smpte* t);
// Reads four integers from standard input (" %d %d %d %d"); returns the
// count read, as the formatted-input routine counts it.
int get_smpte(smpte* t);

// A frame value as text in the current display mode: rounded to the nearest
// frame, then "%d" for cells or the timecode text. Buffer and result as in
// smpte_sprintf.
int f_to_s(double value, char* buffer, size_t size);
// Parses a time text in the current display mode into *out (a frame count).
// Cells: one integer; 1 when read, 0 when the text does not start with a
// number, -1 for an empty text; *out unchanged on failure. Timecode: fields
// split at blanks and colons, aligned from the right (frames last); never
// fails and answers 1. The text is not changed and may be of any length.
int s_to_f(const char* text, float* out);

}  // namespace orvane
