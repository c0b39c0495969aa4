#pragma once
// Immediate-mode graphics with the meaning of the workstation graphics library
// the program was written for: windows on the virtual screen, software
// rendering into per-window frame buffers, an overlay plane, display lists, the
// device queue, valuators and cursors.
//
// Using it:
//   1. Optionally adjust `settings()` (screen size, idle time-out, clock) and
//      call `init()`; the first `winopen` does it otherwise. ORVANE_DISPLAY=
//      headless forces the memory-only backend; without a display it is used
//      anyway.
//   2. `prefposition`/`noborder` then `winopen(title)`; configure with
//      `RGBmode`, `doublebuffer`, `overlay(2)` and `gconfig`.
//   3. Draw with the primitives; `swapbuffers` or `gflush` present.
//   4. `qdevice` what you want, `qread` entries. A headless program gets its
//      input from `qenter` and from `inject_*` (tests, playback); install
//      `set_input_closed_handler` so that a run without input ends.
//   5. In tests: ORVANE_DISPLAY=headless (ctest sets it), `reset()` between
//      cases, `settings().clock_us`/`sleep_us` for simulated time; read pixels
//      back with `lrectread` (colour) and `rectread` after
//      `readsource(SRC_OVER)` (overlay indices), the screen with
//      `screen_snapshot` or platform/screen's `compose`/`pixels`.
//
// Conventions:
// - Window coordinates are pixels, origin bottom-left, pixel centres on
//   integers; `ortho2(-0.5, w - 0.5, -0.5, h - 0.5)` with the full viewport
//   maps one unit to one pixel.
// - Matrices are 16 floats, row-major, points as row vectors (translation in
//   elements 12-14); the current matrix is the top of one stack.
// - A pixel in memory is 4 bytes A, B, G, R; rows bottom-up. `cpack` takes the
//   number 0xAABBGGRR. Convert between the two forms only with `abgr_word` and
//   `abgr_bytes`.
// - Bitmaps (patterns, cursors, raster fonts) are 16-bit rows, bottom row
//   first, bit 15 the leftmost pixel. Line styles are read from bit 0 on.
// - Filled polygons: a pixel is inside when its centre is; centres exactly on
//   an edge belong to the polygon on the right (or above), so polygons that
//   share an edge neither gap nor overlap. `rect`/`rectf` cover both corners.

#include <cstdint>
#include <functional>
#include <string>

namespace gfx {

using Device = std::int32_t;
using Colorindex = std::uint16_t;
using Object = std::int32_t;
using Angle = std::int32_t;  // tenths of a degree

// ---- settings and set-up -------------------------------------------------

struct config {
  int screen_width = 1280;
  int screen_height = 1024;
  // Headless qread: once only timer entries can still arrive, the input is
  // closed after this long without other input.
  int idle_timeout_ms = 3000;
  int queue_capacity = 1000;
  // Bits of RGB colour of the normal planes (8 a component). Below 24 the
  // display lacks full colour, as small workstations did.
  int color_bits = 24;
  // Real-time clock in microseconds and the matching sleep; tests may replace
  // both with a simulated clock.
  std::function<std::int64_t()> clock_us;
  std::function<void(std::int64_t)> sleep_us;
  // Off: primitives and clears change no pixel (windows, state, queue and
  // read-back work as before). For headless runs whose pixels nobody looks
  // at, such as fuzzing the editor, where drawing is most of the work.
  bool draw_pixels = true;
};
// Read by `init`. ORVANE_SCREEN_SIZE ("WxH"), ORVANE_IDLE_TIMEOUT_MS and
// ORVANE_COLOR_BITS (12 or 24) override the defaults.
config& settings();
void init();
bool headless();
// Closes every window and forgets all state (windows, objects, fonts, queue);
// the next call starts afresh with the current settings.
void reset();

// Called once when headless input is closed (see `qread`). The program ends
// itself there with a non-zero status; library code never exits.
void set_input_closed_handler(std::function<void()> handler);
bool input_closed();
// Takes headless input again after it was closed (a test that goes on after
// a played file ran out).
void reopen_input();

// Writes the composed screen to a PNG file. 255 on success, 0 on failure.
int screen_snapshot(const char* path);

// Test and playback input: go through the window manager as real input does.
void inject_pointer(int x, int y);
void inject_button(Device button, bool down);
void inject_key(Device key, bool down);

// ---- pixels --------------------------------------------------------------

// 0xAABBGGRR from bytes A, B, G, R, and back.
std::uint32_t abgr_word(const std::uint8_t bytes[4]);
void abgr_bytes(std::uint32_t word, std::uint8_t bytes[4]);

// ---- windows -------------------------------------------------------------

void foreground();
void prefposition(int x1, int x2, int y1, int y2);
void prefsize(int w, int h);
void noborder();
// Opens a window (it becomes current); returns its id, or -1.
int winopen(const char* title);
void winclose(int id);
void winset(int id);
int winget();  // the current window, 0 when none
void winpop();
void winpush();
void winmove(int x, int y);
void winposition(int x1, int x2, int y1, int y2);
void wintitle(const char* title);
int windepth(int id);
void getorigin(int* x, int* y);
void getsize(int* w, int* h);
void reshapeviewport();
void fullscrn();
void endfullscrn();
void gexit();

// Display configuration, applied by gconfig.
void RGBmode();
void cmode();
void doublebuffer();
void singlebuffer();
void overlay(int planes);
void gconfig();
enum : int { DMSINGLE = 0, DMDOUBLE = 1, DMRGB = 2, DMRGBDOUBLE = 5 };
int getdisplaymode();

enum : int {
  GD_XPMAX = 1,
  GD_YPMAX = 2,
  GD_ZMIN = 3,
  GD_ZMAX = 4,
  GD_BITS_NORM_SNG_RED = 5,
  GD_BITS_NORM_SNG_GREEN = 6,
  GD_BITS_NORM_SNG_BLUE = 7,
  GD_BITS_NORM_DBL_RED = 8,
  GD_BITS_NORM_DBL_GREEN = 9,
  GD_BITS_NORM_DBL_BLUE = 10,
  GD_BITS_NORM_SNG_CMODE = 11,
  GD_BITS_NORM_DBL_CMODE = 12,
  GD_BITS_NORM_ZBUFFER = 13,
  GD_BITS_OVER_SNG_CMODE = 14,
  GD_BITS_PUP_SNG_CMODE = 15,
  GD_BITS_NORM_SNG_ALPHA = 16,
  GD_BLEND = 25,
};
int getgdesc(int inquiry);

// ---- buffers, modes and masks --------------------------------------------

void frontbuffer(bool on);
void backbuffer(bool on);
enum : int { BCKBUFFER = 1, FRTBUFFER = 2 };
int getbuffer();
void swapbuffers();
void gflush();
void finish();

enum : int { NORMALDRAW = 16, PUPDRAW = 32, OVERDRAW = 64 };
void drawmode(int mode);
int getdrawmode();

enum : int { SRC_AUTO = 0, SRC_FRONT = 1, SRC_BACK = 2, SRC_ZBUFFER = 3, SRC_PUP = 4, SRC_OVER = 5 };
void readsource(int source);

// Logic operations by truth table: bit (2 * src + dst) of the code is the result.
enum : int {
  LO_ZERO = 0x0, LO_AND = 0x8, LO_ANDR = 0x4, LO_SRC = 0xc, LO_ANDI = 0x2, LO_DST = 0xa,
  LO_XOR = 0x6, LO_OR = 0xe, LO_NOR = 0x1, LO_XNOR = 0x9, LO_NDST = 0x5, LO_ORR = 0xd,
  LO_NSRC = 0x3, LO_ORI = 0xb, LO_NAND = 0x7, LO_ONE = 0xf,
};
void logicop(int op);

enum : int { FLAT = 0, GOURAUD = 1 };
void shademodel(int model);

void zbuffer(bool on);
bool getzbuffer();
void lsetdepth(std::int32_t near_depth, std::int32_t far_depth);
void zclear();
void czclear(std::uint32_t cpack_colour, std::int32_t depth);
void clear();

// ---- colour --------------------------------------------------------------

void cpack(std::uint32_t abgr);
void RGBcolor(int r, int g, int b);
void gRGBcolor(int* r, int* g, int* b);
void c3f(const float rgb[3]);
void c4f(const float rgba[4]);
void c3i(const int rgb[3]);
void c3s(const std::int16_t rgb[3]);
// Colour index: the overlay index while drawing the overlay, else an entry
// of the normal colour map.
void color(Colorindex index);
int getcolor();
// Overlay mode: entry 0-3 of the window's overlay map; normal mode: the
// normal colour map used by `color`.
void mapcolor(Colorindex index, int r, int g, int b);
void getmcolor(Colorindex index, std::int16_t* r, std::int16_t* g, std::int16_t* b);
void RGBwritemask(int r, int g, int b);
void writemask(Colorindex mask);  // overlay index bits
void blink(int rate, Colorindex index, int r, int g, int b);

// ---- patterns and lines --------------------------------------------------

void defpattern(int n, int size, const std::uint16_t rows[16]);  // size 16
void setpattern(int n);  // 0: solid
int getpattern();
void deflinestyle(int n, std::uint16_t style);
void setlinestyle(int n);  // 0: solid
int getlstyle();
void linewidth(int width);
int getlwidth();

// ---- matrices and viewport -----------------------------------------------

void ortho2(float left, float right, float bottom, float top);
void ortho(float left, float right, float bottom, float top, float near_z, float far_z);
void window(float left, float right, float bottom, float top, float near_z, float far_z);
void perspective(Angle fovy, float aspect, float near_z, float far_z);
void loadmatrix(const float m[16]);
void multmatrix(const float m[16]);
void getmatrix(float m[16]);
void pushmatrix();
void popmatrix();
void translate(float x, float y, float z);
void scale(float x, float y, float z);
void rotate(Angle a, char axis);
void rot(float degrees, char axis);
void viewport(int left, int right, int bottom, int top);
void getviewport(int* left, int* right, int* bottom, int* top);

// ---- primitives ----------------------------------------------------------

void bgnpoint();
void endpoint();
void bgnline();
void endline();
void bgnclosedline();
void endclosedline();
void bgnpolygon();  // up to 256 vertices, convex unless `concave(true)`
void endpolygon();
// Triangle strips: each vertex after the second makes a triangle with the two
// kept vertices and replaces one of them, alternately; `swaptmesh` makes the
// next vertex replace the other one.
void bgntmesh();
void swaptmesh();
void endtmesh();
void concave(bool on);
void v2f(const float v[2]);
void v3f(const float v[3]);
void v4f(const float v[4]);
void v2i(const int v[2]);
void v3i(const int v[3]);
void v2s(const std::int16_t v[2]);
void v3s(const std::int16_t v[3]);
void n3f(const float normal[3]);

void move2(float x, float y);
void draw2(float x, float y);
void move(float x, float y, float z);
void draw(float x, float y, float z);
void move2i(int x, int y);
void draw2i(int x, int y);
void move2s(std::int16_t x, std::int16_t y);
void draw2s(std::int16_t x, std::int16_t y);
void pnt2(float x, float y);
void pnt(float x, float y, float z);
void pnt2i(int x, int y);

void rect(float x1, float y1, float x2, float y2);
void rectf(float x1, float y1, float x2, float y2);
void recti(int x1, int y1, int x2, int y2);
void rectfi(int x1, int y1, int x2, int y2);
void rects(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void rectfs(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

void circ(float x, float y, float radius);
void circf(float x, float y, float radius);
void circi(int x, int y, int radius);
void circfi(int x, int y, int radius);
void arc(float x, float y, float radius, Angle start, Angle end);
void arcf(float x, float y, float radius, Angle start, Angle end);

void poly2(int n, const float points[][2]);
void polf2(int n, const float points[][2]);
void poly(int n, const float points[][3]);
void polf(int n, const float points[][3]);
void poly2s(int n, const std::int16_t points[][2]);
void polf2s(int n, const std::int16_t points[][2]);
void poly2i(int n, const int points[][2]);
void polf2i(int n, const int points[][2]);

// ---- pixel rectangles (window pixels, both corners inclusive) ------------

// A, B, G, R bytes per pixel, rows bottom-up. Parts of the rectangle outside
// the window read the composed screen (0 beyond it).
int lrectread(int x1, int y1, int x2, int y2, std::uint8_t* abgr);
void lrectwrite(int x1, int y1, int x2, int y2, const std::uint8_t* abgr);
// Colour indices: the overlay plane when reading from or drawing into it.
int rectread(int x1, int y1, int x2, int y2, std::uint16_t* indices);
void rectwrite(int x1, int y1, int x2, int y2, const std::uint16_t* indices);

// ---- text ----------------------------------------------------------------

// One glyph of a raster font: its bitmap's lower-left corner sits at the
// character position plus (xoff, yoff); the position then moves on by width.
struct Fontchar {
  std::uint16_t offset = 0;  // first raster word of the glyph
  std::uint8_t w = 0, h = 0;
  std::int8_t xoff = 0, yoff = 0;
  std::int16_t width = 0;    // advance
};
void cmov2(float x, float y);
void cmov(float x, float y, float z);
void cmov2i(int x, int y);
void cmov2s(std::int16_t x, std::int16_t y);
void getcpos(std::int16_t* x, std::int16_t* y);  // window pixels
// Glyph rows are ceil(w / 16) words each, bottom row first.
void defrasterfont(int n, int height, int count, const Fontchar chars[], int raster_words,
                   const std::uint16_t raster[]);
void font(int n);
int getfont();
void charstr(const char* text);
int strwidth(const char* text);
int getheight();

// For font libraries on this layer: draws a glyph's coverage (w x h bytes,
// rows bottom-up, 255 full) with its lower-left corner at the character
// position plus (xoff, yoff), then advances the position.
void glyph_coverage(const std::uint8_t* coverage, int w, int h, int xoff, int yoff, float advance);
// Makes `charstr` call `draw` (an outline font selected by a font library).
void select_external_font(std::function<void(const char*)> draw);
// While a display list is open, font libraries record their drawing here.
bool recording();
void record(std::function<void()> call);

// ---- cursors -------------------------------------------------------------

void defcursor(int n, const std::uint16_t rows[16]);
void curorigin(int n, int x, int y);
void setcursor(int n, Colorindex colour, Colorindex writemask);
int getcursor();

// ---- display lists -------------------------------------------------------

Object genobj();
void makeobj(Object id);  // recording replaces what the object held
void closeobj();
void callobj(Object id);
bool isobj(Object id);
void delobj(Object id);
Object getopenobj();  // -1 when none

// ---- lighting (one material, two lights, per-vertex diffuse) -------------

enum : int { DEFMATERIAL = 0, DEFLIGHT = 100, DEFLMODEL = 200 };
enum : int { MATERIAL = 1000, LIGHT0 = 1100, LIGHT1 = 1101, LMODEL = 1200 };
enum : int {
  LMNULL = 0, AMBIENT = 1, DIFFUSE = 2, SPECULAR = 3, SHININESS = 5, LCOLOR = 101,
  POSITION = 102,
};
void lmdef(int kind, int index, int count, const float properties[]);
void lmbind(int target, int index);

// ---- device queue and input ----------------------------------------------

enum : Device {
  NULLDEV = 0,
  BREAKKEY = 1, SETUPKEY = 2, LEFTCTRLKEY = 3, CAPSLOCKKEY = 4, RIGHTSHIFTKEY = 5,
  LEFTSHIFTKEY = 6, ESCKEY = 7, ONEKEY = 8, TABKEY = 9, QKEY = 10, AKEY = 11, SKEY = 12,
  WKEY = 16, EKEY = 17, DKEY = 18, FKEY = 19, ZKEY = 20, XKEY = 21, RKEY = 24, TKEY = 25,
  GKEY = 26, HKEY = 27, CKEY = 28, VKEY = 29, YKEY = 32, UKEY = 33, JKEY = 34, KKEY = 35,
  BKEY = 36, NKEY = 37, IKEY = 40, OKEY = 41, LKEY = 42, MKEY = 44, PKEY = 48,
  RETKEY = 51, LINEFEEDKEY = 60, BACKSPACEKEY = 61, DELKEY = 62, SPACEKEY = 83,
  LEFTARROWKEY = 73, DOWNARROWKEY = 74, RIGHTARROWKEY = 80, UPARROWKEY = 81,
  PADENTER = 82, LEFTALTKEY = 143, RIGHTALTKEY = 144, RIGHTCTRLKEY = 145,
  F1KEY = 146, F10KEY = 155, F11KEY = 156, F12KEY = 157,
  RIGHTMOUSE = 101, MIDDLEMOUSE = 102, LEFTMOUSE = 103,
  MOUSEX = 266, MOUSEY = 267, KEYBD = 513,
  TIMER0 = 515, TIMER1 = 516, TIMER2 = 517, TIMER3 = 518,
  REDRAW = 528, INPUTCHANGE = 534, QFULL = 535, WINFREEZE = 539, WINTHAW = 540,
  WINQUIT = 542, WINSHUT = 546,
};
constexpr int MAXDEVICE = 1024;

void qdevice(Device dev);
void unqdevice(Device dev);
bool isqueued(Device dev);
// Timer devices queue one entry every `ticks` ticks of 1/60 s.
void noise(Device dev, int ticks);
// Blocks until an entry arrives; returns its device and stores its value.
// Headless, once nothing but timer entries can arrive, the input is closed
// after the idle time-out: one line on standard error, the closed handler
// runs, and from then on qread returns NULLDEV at once.
Device qread(std::int16_t* value);
Device qtest();  // the device of the first entry, 0 when empty or closed
// Where the pointer was when the first entry, a mouse button, came, once
// (a second call answers false); false for other entries and for ones
// entered by qenter.
bool qtake_position(int* x, int* y);
void qenter(Device dev, std::int16_t value);
void qreset();
int getbutton(Device dev);
int getvaluator(Device dev);
void setvaluator(Device dev, int init, int min, int max);
void getdev(int n, const Device devices[], std::int16_t values[]);

}  // namespace gfx
