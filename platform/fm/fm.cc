// The font manager over FreeType, with fontconfig finding the faces.

#include "platform/fm/fm.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/screen/screen.h"

namespace fm {

// One character's cached bitmap. An empty coverage with a non-zero advance is normal, as for a
// space.
struct glyph {
  std::vector<std::uint8_t> coverage;  // rows bottom-up
  int w = 0, h = 0;
  int left = 0, bottom = 0;  // lower-left corner relative to the pen
  int advance = 0;           // pixels
  // Set even when loading failed, so a missing character is not tried again at each use.
  bool loaded = false;
};

// One opened face at one size, and what a font handle points to. It has no destructor for the
// face, so whoever drops a record must call FT_Done_Face first.
struct font_rec {
  std::string file;
  // The name the caller asked for, not the substitute it was found under.
  std::string name;
  FT_Face face = nullptr;
  float size = 0;  // 0: unscaled
  // By byte code, loaded on first use: a tree lookup per letter was most of
  // what measuring a label cost.
  std::vector<glyph> glyphs;
};

namespace {

// fonts owns the records; current and title_font only point into it. Holding them by unique_ptr
// keeps their addresses, and so the callers' handles, steady while the vector grows.
struct fm_state {
  bool ready = false;
  FT_Library lib = nullptr;
  std::vector<std::unique_ptr<font_rec>> fonts;
  font_rec* current = nullptr;
  font_rec* title_font = nullptr;
};

fm_state& S() {
  static fm_state s;
  return s;
}

// PostScript names of the standard 35 fonts and the URW faces that match
// their metrics.
const struct {
  // ps is the name a caller asks for, urw the one looked up instead.
  const char* ps;
  const char* urw;
} aliases[] = {
    {"Helvetica", "NimbusSans-Regular"}, {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"}, {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Helvetica-Narrow", "NimbusSansNarrow-Regular"}, {"Helvetica-Narrow-Bold", "NimbusSansNarrow-Bold"},
    {"Helvetica-Narrow-Oblique", "NimbusSansNarrow-Oblique"},
    {"Helvetica-Narrow-BoldOblique", "NimbusSansNarrow-BoldOblique"},
    {"Times-Roman", "NimbusRoman-Regular"}, {"Times", "NimbusRoman-Regular"}, {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"}, {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Courier", "NimbusMonoPS-Regular"}, {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"}, {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Palatino-Roman", "P052-Roman"}, {"Palatino", "P052-Roman"}, {"Palatino-Bold", "P052-Bold"},
    {"Palatino-Italic", "P052-Italic"}, {"Palatino-BoldItalic", "P052-BoldItalic"},
    {"NewCenturySchlbk-Roman", "C059-Roman"}, {"NewCenturySchlbk-Bold", "C059-Bold"},
    {"NewCenturySchlbk-Italic", "C059-Italic"}, {"NewCenturySchlbk-BoldItalic", "C059-BdIta"},
    {"Bookman-Light", "URWBookman-Light"}, {"Bookman-LightItalic", "URWBookman-LightItalic"},
    {"Bookman-Demi", "URWBookman-Demi"}, {"Bookman-DemiItalic", "URWBookman-DemiItalic"},
    {"AvantGarde-Book", "URWGothic-Book"}, {"AvantGarde-BookOblique", "URWGothic-BookOblique"},
    {"AvantGarde-Demi", "URWGothic-Demi"}, {"AvantGarde-DemiOblique", "URWGothic-DemiOblique"},
    {"ZapfChancery-MediumItalic", "Z003-MediumItalic"}, {"Symbol", "StandardSymbolsPS"},
    {"ZapfDingbats", "D050000L"},
};

// The installed file whose PostScript name is `ps`, preferring OpenType.
std::string file_for(const std::string& ps) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(ps.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  std::string best;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* name = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch) continue;
      // Only an exact match counts, upper and lower case included.
      if (ps != reinterpret_cast<const char*>(name)) continue;
      // Copied because the strings belong to the font set, which is destroyed below.
      std::string f = reinterpret_cast<const char*>(file);
      bool otf = f.size() > 4 && f.compare(f.size() - 4, 4, ".otf") == 0;
      // The first match is kept as a fallback; the first .otf file replaces it and ends the
      // search.
      if (best.empty() || otf) best = f;
      if (otf) break;
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return best;
}

font_rec* open_face(const std::string& file, const std::string& name, float size) {
  fm_state& s = S();
  FT_Face face = nullptr;
  if (FT_New_Face(s.lib, file.c_str(), 0, &face) != 0) return nullptr;
  auto rec = std::make_unique<font_rec>();
  rec->file = file;
  rec->name = name;
  rec->face = face;
  rec->size = size;
  // Size 0 leaves the face unscaled. Other sizes go to whole pixels, 11.5 becoming 12, while
  // rec->size keeps the fraction.
  if (size > 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(size))) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  s.fonts.push_back(std::move(rec));
  return s.fonts.back().get();
}

glyph load_glyph(font_rec* f, unsigned char c) {
  glyph g;
  // An unscaled font loads nothing, so its glyphs have no bitmap and an advance of 0.
  if (f->size > 0 && FT_Load_Char(f->face, c, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot slot = f->face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    g.w = static_cast<int>(b.width);
    g.h = static_cast<int>(b.rows);
    g.left = slot->bitmap_left;
    // bitmap_top counts from the baseline up to the top row: a top of 9 with 12 rows gives -3, a
    // glyph reaching 3 pixels below the baseline.
    g.bottom = slot->bitmap_top - g.h;
    // Advances come in 64ths of a pixel and are rounded: 480 is 7.5 and gives 8, 460 gives 7.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (b.pixel_mode == FT_PIXEL_MODE_GRAY && g.w > 0 && g.h > 0) {
      g.coverage.resize(static_cast<std::size_t>(g.w) * g.h);
      for (int r = 0; r < g.h; ++r)  // FreeType rows run top-down
        std::memcpy(&g.coverage[static_cast<std::size_t>(g.h - 1 - r) * g.w], b.buffer + r * b.pitch, g.w);
    } else {
      // Zero sizes keep w and h in step with the empty coverage, which paint_title indexes by
      // them; the advance stays.
      g.w = g.h = 0;
    }
  }
  g.loaded = true;
  return g;
}

const glyph* get_glyph(font_rec* f, unsigned char c) {
  // Sized once for every byte value and not resized again, so returned pointers hold until the
  // font is freed.
  if (f->glyphs.empty()) f->glyphs.resize(256);
  glyph& g = f->glyphs[c];
  if (!g.loaded) g = load_glyph(f, c);
  return &g;
}

void draw_string(font_rec* f, const std::string& text) {
  if (!f) return;
  // Text is read byte by byte, so a multi-byte UTF-8 character comes out as several glyphs.
  for (unsigned char c : text) {
    const glyph* g = get_glyph(f, c);
    // Glyphs without pixels are passed on too, because their advance still has to reach gfx.
    gfx::glyph_coverage(g->coverage.empty() ? nullptr : g->coverage.data(), g->w, g->h, g->left, g->bottom,
                        static_cast<float>(g->advance));
  }
}

void select(font_rec* f) {
  S().current = f;
  // The callback holds the bare pointer, so a font must be deselected before it is freed.
  if (f) gfx::select_external_font([f](const char* t) { draw_string(f, t); });
  else gfx::select_external_font(nullptr);
}

// Title bars: light text centred vertically in the bar.
void paint_title(std::uint8_t* surface, int sw, int sh, int x, int y, int w, int h, const std::string& text) {
  font_rec* f = S().title_font;
  if (!f) return;
  fmfontinfo info;
  fmgetfontinfo(f, &info);
  int pen = x;
  // The baseline sits yorig above the bottom of the centred line: a bar 20 high with a font height
  // of 15 and yorig 3 puts it at y + 5.
  int base = y + (h - info.height) / 2 + info.yorig;
  for (unsigned char c : text) {
    const glyph* g = get_glyph(f, c);
    // A letter that would cross the right edge ends the title instead of being cut.
    if (pen + g->advance > x + w) break;
    for (int r = 0; r < g->h; ++r)
      for (int k = 0; k < g->w; ++k) {
        int px = pen + g->left + k, py = base + g->bottom + r;
        unsigned cov = g->coverage[static_cast<std::size_t>(r) * g->w + k];
        if (!cov || px < 0 || py < 0 || px >= sw || py >= sh) continue;
        std::uint8_t* d = surface + (static_cast<std::size_t>(py) * sw + px) * 4;
        // Blends towards 240 by coverage and leaves byte 0 of the pixel alone: full coverage gives
        // 240, coverage 128 over 0 gives 120.
        for (int ch = 1; ch < 4; ++ch) d[ch] = static_cast<std::uint8_t>((240 * cov + d[ch] * (255 - cov)) / 255);
      }
    pen += g->advance;
  }
}

}  // namespace

void fminit() {
  fm_state& s = S();
  if (s.ready) return;
  if (FT_Init_FreeType(&s.lib) != 0) return;
  FcInit();
  // Must be set before fmfindfont, which calls fminit itself and would otherwise recurse without
  // end.
  s.ready = true;
  if (fmfonthandle h = fmfindfont("Helvetica-Bold")) s.title_font = fmscalefont(h, 12);
  screen::set_title_painter(paint_title);
}

// Each call opens a new face, even for a name found before. The result is unscaled and needs
// fmscalefont before it can draw or measure.
fmfonthandle fmfindfont(const char* name) {
  if (!name || !*name) return nullptr;
  fminit();
  if (!S().ready) return nullptr;
  std::string ps = name;
  for (const auto& a : aliases)
    if (ps == a.ps) {
      // "Helvetica" becomes "NimbusSans-Regular"; a name not in the table is looked up as it
      // stands.
      ps = a.urw;
      break;
    }
  std::string file = file_for(ps);
  if (file.empty()) return nullptr;
  return open_face(file, name, 0);
}

fmfonthandle fmscalefont(fmfonthandle font, double size) {
  // Written as a negation so that a NaN size is refused as well.
  if (!font || !(size > 0) || size > 2000) return nullptr;
  // Opens the file again rather than sharing the face, so the two fonts can be freed in either
  // order.
  return open_face(font->file, font->name, static_cast<float>(size));
}

void fmsetfont(fmfonthandle font) {
  if (gfx::recording()) {
    // The closure keeps only the handle, so the font has to live for as long as the recording can
    // be played.
    gfx::record([font] { select(font); });
    return;
  }
  select(font);
}

fmfonthandle fmgetcurrentfont() { return S().current; }

void fmprstr(const char* text) {
  if (!text) return;
  // Copied so that a recorded call does not depend on the caller's buffer.
  std::string t = text;
  font_rec* f = S().current;
  if (gfx::recording()) {
    gfx::record([f, t] { draw_string(f, t); });
    return;
  }
  draw_string(f, t);
}

// Adds the same whole-pixel advances that draw_string passes on, without kerning, so measured and
// drawn widths agree.
int fmgetstrwidth(fmfonthandle font, const char* text) {
  if (!font || !text) return 0;
  int w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) w += get_glyph(font, *p)->advance;
  return w;
}

int fmgetchrwidth(fmfonthandle font, unsigned char c) { return font ? get_glyph(font, c)->advance : 0; }

int fmgetfontinfo(fmfonthandle font, fmfontinfo* info) {
  if (!font || !info) return -1;
  *info = fmfontinfo{};
  FT_Face f = font->face;
  info->fixed_width = FT_IS_FIXED_WIDTH(f) ? 1 : 0;
  info->nglyphs = static_cast<int>(f->num_glyphs);
  info->size = font->size;
  // An unscaled font has no pixel metrics; those fields keep their defaults.
  if (font->size > 0 && f->size) {
    const FT_Size_Metrics& m = f->size->metrics;
    // Both parts round up to whole pixels, and the descender is negative below the baseline: 700
    // and -150 in 64ths give 11 and 3, a height of 14 with the baseline 3 above the bottom.
    int asc = static_cast<int>((m.ascender + 63) >> 6);
    int desc = static_cast<int>((-m.descender + 63) >> 6);
    info->yorig = desc;
    info->height = asc + desc;
    info->xsize = static_cast<int>((m.max_advance + 63) >> 6);
    info->ysize = info->height;
  }
  return 0;
}

void fmfreefont(fmfonthandle font) {
  fm_state& s = S();
  // Looked up by address before anything is read through it, so a null or already freed handle
  // does nothing. The title font is refused because paint_title goes on using it.
  auto it = std::find_if(s.fonts.begin(), s.fonts.end(), [font](const auto& p) { return p.get() == font; });
  if (it == s.fonts.end() || font == s.title_font) return;
  if (s.current == font) select(nullptr);
  FT_Done_Face(font->face);
  s.fonts.erase(it);
}

const char* fmfontfile(fmfonthandle font) { return font ? font->file.c_str() : ""; }

void fmreset() {
  fm_state& s = S();
  // Deselects first, since the gfx callback points at a record about to go, then closes the faces
  // before the library they belong to. All handles are dead afterwards; the next fmfindfont starts
  // the manager again.
  if (s.current) select(nullptr);
  for (auto& f : s.fonts) FT_Done_Face(f->face);
  s.fonts.clear();
  s.title_font = nullptr;
  s.current = nullptr;
  if (s.lib) FT_Done_FreeType(s.lib);
  s.lib = nullptr;
  s.ready = false;
  screen::set_title_painter(nullptr);
}

}  // namespace fm

// Clang before 15 names the address sanitizer only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define FM_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FM_LEAK_CHECKED 1
#endif
#endif
#if defined(FM_LEAK_CHECKED)
// fontconfig's configuration parser loses a few small blocks on every start;
// they are not ours to free, so leak checks of sanitizer builds skip them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Keeps the leak checker from listing the suppressions it matched.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
