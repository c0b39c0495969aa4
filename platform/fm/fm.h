#pragma once
// Fonts for the user interface: the font manager's operations over FreeType
// and fontconfig. PostScript font names (Helvetica, Helvetica-Bold,
// Times-BoldItalic, Palatino-BoldItalic ...) resolve to the metric-compatible
// URW base-35 faces; a name that resolves to nothing is not found.
//
//   1. `fminit()` once (it also gives the window manager its title font);
//   2. `fmfindfont(name)`, then `fmscalefont(font, pixels)`;
//   3. `fmsetfont(scaled)`, `gfx::cmov2(...)`, `fmprstr(text)` draws in the
//      current window at the character position in the current colour;
//   4. `fmgetstrwidth` and `fmgetfontinfo` measure.
// Handles stay valid until `fmfreefont` or `fmreset`.

#include <cstdint>

namespace fm {

struct font_rec;
using fmfonthandle = font_rec*;

struct fmfontinfo {
  int printermatched = 0;
  int fixed_width = 0;   // 1 for a fixed-pitch face
  int xorig = 0;
  int yorig = 0;         // distance from the bottom of the text box up to the baseline
  int xsize = 0;         // widest advance
  int ysize = 0;         // tallest glyph box
  int height = 0;        // text height for layout: ascent plus descent
  int nglyphs = 0;
  float size = 0;        // em size in pixels
};

void fminit();
// Null when the name resolves to no installed face.
fmfonthandle fmfindfont(const char* name);
// A new handle of the same face at `size` pixels per em (null on failure).
fmfonthandle fmscalefont(fmfonthandle font, double size);
void fmsetfont(fmfonthandle font);
fmfonthandle fmgetcurrentfont();
// Draws in the current graphics window and advances the character position.
void fmprstr(const char* text);
int fmgetstrwidth(fmfonthandle font, const char* text);
int fmgetchrwidth(fmfonthandle font, unsigned char c);
// 0 on success, -1 for a null handle.
int fmgetfontinfo(fmfonthandle font, fmfontinfo* info);
void fmfreefont(fmfonthandle font);
// The file the name resolves to ("" when none); for diagnostics and tests.
const char* fmfontfile(fmfonthandle font);
// Frees every font; `fminit` may be called again.
void fmreset();

}  // namespace fm
