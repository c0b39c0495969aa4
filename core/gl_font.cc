// The UI font table: font numbers 0-19 with their print, select and size
// routines, filled from the font library at start-up.

#include <cstdio>
#include <cstring>

#include "core/gl.h"
#include "core/gl_internal.h"
#include "core/truth.h"
#include "platform/fm/fm.h"

namespace orvane {

// Keeps numbered font slots, each with a scaled fm handle, its metrics and the functions that
// print, select and measure with it. gl_init_font_table empties the slots and loads five through
// gl_load_font, using the names from gl_set_font_names_table if they were set before it runs and
// built-in ones otherwise. Selection and measuring go through the slot's function pointers, which
// are null in an emptied slot.
font_entry fonts_info[kFontCount];

namespace {

int16_t current_font = 0;

struct names_table {
  char names[5][kFontNameSize];
  float sizes[5];
  bool set;
};
names_table font_names = {};

// The slots for name0 to name4 in order, so the third name becomes font 7.
constexpr int kTableNumbers[5] = {0, 1, 7, 9, 11};

void copy_name(char* out, const char* name) {
  // Longer names are cut to fit and still end in a zero; a null name is stored as an empty string.
  std::snprintf(out, kFontNameSize, "%s", name ? name : "");
}

bool valid_number(int number) { return number >= 0 && number < kFontCount; }

}  // namespace

// Clearing the set flag too sends the next gl_init_font_table back to the built-in fonts.
void gl_detail::forget_font_names() { font_names = {}; }

int gl_init_font_table() {
  // A device start-up begins with no raster fonts: slots that named one of
  // an earlier device's (the LED font) must be defined again.
  for (font_entry& e : fonts_info) e = font_entry{};
  // Failures are counted rather than ending the loop, so the remaining fonts still load; a single
  // failure makes the result -1.
  int failures = 0;
  if (font_names.set) {
    for (int i = 0; i < 5; ++i)
      if (!gl_load_font(font_names.names[i], kTableNumbers[i], font_names.sizes[i])) ++failures;
  } else {
    // Depends on the display size read by gl_initialize, which therefore has to run first.
    const bool small = gl_small_screen() != 0;
    struct builtin {
      int number;
      const char* name;
      double size;
    };
    const builtin fonts[5] = {{0, "Helvetica", 8},
                              {1, "Helvetica", 10},
                              {7, "Helvetica", 10},
                              {9, "Helvetica-Bold", 10},
                              {11, small ? "Palatino-BoldItalic" : "Times-BoldItalic",
                               small ? 10.0 : 12.0}};
    for (const builtin& f : fonts)
      if (!gl_load_font(f.name, f.number, f.size)) ++failures;
  }
  return failures ? -1 : 0;
}

void gl_set_font_names_table(const char* name0, double size0, const char* name1, double size1,
                             const char* name2, double size2, const char* name3, double size3,
                             const char* name4, double size4) {
  const char* names[5] = {name0, name1, name2, name3, name4};
  const double sizes[5] = {size0, size1, size2, size3, size4};
  for (int i = 0; i < 5; ++i) {
    copy_name(font_names.names[i], names[i]);
    font_names.sizes[i] = static_cast<float>(sizes[i]);
  }
  font_names.set = true;
}

// A missing UI font used to end the program with status 0 from here; now the
// failure is reported and returned, and start-up ends with a non-zero status.
int gl_load_font(const char* name, int number, double size) {
  if (!valid_number(number)) return 0;
  font_entry& e = fonts_info[number];
  fm::fmfonthandle found = name ? fm::fmfindfont(name) : nullptr;
  fm::fmfonthandle scaled = found ? fm::fmscalefont(found, static_cast<float>(size)) : nullptr;
  if (!scaled) {
    // The slot's earlier handle, metrics and function pointers are left as they were.
    e.loaded = 0;
    std::fprintf(stderr, "Exit: unable to load fmfont %s\n", name ? name : "(null)");
    return 0;
  }
  e.loaded = 255;
  copy_name(e.name, name);
  e.handle = scaled;
  fm::fmfontinfo info;
  // Asked of the scaled handle, because baseline and height depend on the size.
  fm::fmgetfontinfo(scaled, &info);
  e.baseline = info.yorig;
  e.height = info.height;
  e.print = gl_fmprstr;
  e.select = gl_select_fm_font;
  e.size = gl_inquire_fm_font_size;
  return kTrue;
}

void gl_select_font(int number) {
  if (!valid_number(number)) return;
  if (fonts_info[number].select) fonts_info[number].select(number);
  current_font = static_cast<int16_t>(number);
}

int gl_inq_current_font() { return current_font; }

font_entry* gl_inquire_font(int number) { return valid_number(number) ? &fonts_info[number] : nullptr; }

int gl_inq_text_extent(const char* text, int16_t out[2], int number) {
  // gl_inq_font_y_extent ignores the result and passes an uninitialised array, so a bad number or
  // empty slot must still yield 0 here.
  out[0] = out[1] = 0;
  if (!valid_number(number) || !fonts_info[number].size) return 0;
  return fonts_info[number].size(text ? text : "", out, number);
}

int gl_inq_font_y_extent(int number) {
  int16_t extent[2];
  gl_inq_text_extent("A", extent, number);
  return extent[1];
}

void gl_inq_text_offset() {}

void gl_fmprstr(const char* text) { fm::fmprstr(text ? text : ""); }

void gl_select_fm_font(int number) {
  if (valid_number(number)) fm::fmsetfont(static_cast<fm::fmfonthandle>(fonts_info[number].handle));
}

int gl_inquire_fm_font_size(const char* text, int16_t out[2], int number) {
  if (!valid_number(number)) return 0;
  const font_entry& e = fonts_info[number];
  // Measuring changes the fm font but not current_font, so code that measures one font and prints
  // in another must select again before printing.
  gl_select_fm_font(number);
  out[0] = static_cast<int16_t>(fm::fmgetstrwidth(static_cast<fm::fmfonthandle>(e.handle),
                                                  text ? text : ""));
  // The height is the font's own, whatever the text.
  out[1] = static_cast<int16_t>(e.height);
  return out[0];
}

}  // namespace orvane
