// Colour numbers: local colour maps with their blocks, the default map, draw
// values, the overlay colours and their stack, drawing modes, and the
// optional per-window hardware colour maps.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/dynamic_array.h"
#include "core/gl.h"
#include "core/gl_internal.h"
#include "core/widget_services.h"
#include "platform/gfx/gfx.h"

namespace orvane {

// gl_init_colors does nothing while this is set, so whoever frees the map must also null this
// pointer, as gl_destroy_local_color_map does when given its address.
local_color_map* default_color_map = nullptr;
// One row per overlay colour, in the order red, green, blue. Filled only while
// overlay_uses_popup() holds; gl_set_draw_mode then loads it again each time the overlay is
// selected.
int16_t overlay_colors[4][3] = {};

namespace {

// Block number within the default map, -1 until gl_init_colors has defined the block.
int bevel_button_block = -1;

// One saved set of the four overlay colours, linked to the set saved before it.
struct overlay_node {
  int16_t colors[4][3];
  overlay_node* next;
};
overlay_node* overlay_stack = nullptr;

// The platform keeps an overlay colour map per window where the workstation
// had one for the screen; the last colours set are loaded into each window
// that opens, so overlay graphics look the same in every window.
int16_t shared_overlay[4][3] = {};

// The default map is made by the first window and freed when the layer ends;
// a colour asked for before a window (again) opens makes it then, so that a
// demon filled first still gets a block of its own.
local_color_map* map_or_default(local_color_map* map) {
  // The result can still be null when the default map cannot be allocated, so callers must cope
  // with that.
  if (map) return map;
  if (!default_color_map) gl_init_colors();
  return default_color_map;
}

// Slots given back, with size 0, still count as valid here, since block_count does not shrink.
bool valid_block(const local_color_map* map, int block) {
  return map && block >= 0 && block < map->block_count;
}

void put_color(local_color_map* map, int number, uint32_t word) {
  if (!map || number < 0) return;
  // The array holds pointers, so the packed word itself is stored in the pointer's bits and
  // color_of casts it back. It is not an address and must not be followed or freed.
  if (write_dynamic_array(&map->colors, number, reinterpret_cast<void*>(uintptr_t{word})) != 0)
    return;
  // color_limit is one past the highest number in use and bounds the reads in color_of. It rises
  // only after the write has succeeded.
  if (number + 1 > map->color_limit) map->color_limit = number + 1;
}

// An unknown number gives 0, the same word as packed black, so callers cannot tell the two apart.
uint32_t color_of(const local_color_map* map, int number) {
  if (!map || number < 0 || number >= map->color_limit) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(read_dynamic_array(map->colors, number)));
}

window_entry* current_entry() {
  return (curr_wid >= 0 && curr_wid < num_wids) ? gl_window_entry(curr_wid) : nullptr;
}

}  // namespace

namespace gl_detail {
void load_shared_overlay_colors() {
  // mapcolor acts on the map of the current drawing mode, so the overlay mode is selected first
  // and the caller's mode put back afterwards.
  const int previous = gfx::getdrawmode();
  gfx::drawmode(gl_overlay_draw_mode());
  for (int i = 0; i < 4; ++i)
    gfx::mapcolor(static_cast<gfx::Colorindex>(i), shared_overlay[i][0], shared_overlay[i][1],
                  shared_overlay[i][2]);
  gfx::drawmode(previous);
}

// Drops the saved sets without restoring their colours, unlike pop_overlay_colors. The head moves
// on before the node is deleted, so no link is read from freed memory.
void free_overlay_stack() {
  while (overlay_stack) {
    overlay_node* n = overlay_stack;
    overlay_stack = n->next;
    delete n;
  }
}
}  // namespace gl_detail

// ---- packed colours and maps ----

uint32_t* gl_pack_color(uint32_t* out, int r, int g, int b) {
  *out = (static_cast<uint32_t>(r & 0xFF) << 24) | (static_cast<uint32_t>(g & 0xFF) << 16) |
         (static_cast<uint32_t>(b & 0xFF) << 8);
  // Red sits in the top byte and the low byte is zero: 255, 128, 0 gives 0xFF800000. Each part is
  // cut to 8 bits, so 256 becomes 0. Returning out lets gl_map_color pack and store in one
  // expression.
  return out;
}

// Reverses gl_pack_color and ignores the low byte. All three pointers must be valid.
void gl_unpack_color(uint32_t word, int16_t* r, int16_t* g, int16_t* b) {
  *r = static_cast<int16_t>((word >> 24) & 0xFF);
  *g = static_cast<int16_t>((word >> 16) & 0xFF);
  *b = static_cast<int16_t>((word >> 8) & 0xFF);
}

int gl_inq_color_mode() { return gl_inq_app_display_mode()->color_mode; }

local_color_map* gl_create_local_color_map(int colors, int blocks) {
  if (colors < 0) colors = 0;
  if (blocks < 0) blocks = 0;
  // The zeroed struct starts with no blocks in use and null pointers, so a map that is only half
  // built can be handed to gl_destroy_local_color_map.
  auto* map = static_cast<local_color_map*>(std::calloc(1, sizeof(local_color_map)));
  if (!map) return nullptr;
  map->display = gl_inq_app_display_mode();
  map->colors = create_dynamic_array(colors);
  map->word = 0;
  map->capacity = colors;
  // Numbers below the requested size are readable at once, before any colour has been put there.
  map->color_limit = map->colors ? colors : 0;
  map->block_capacity = blocks;
  // The first size is also the growth step: a map made with 256 blocks gets room for 256 more each
  // time it fills up.
  map->block_growth = blocks;
  map->blocks = blocks > 0 ? static_cast<color_block*>(std::calloc(blocks, sizeof(color_block)))
                           : nullptr;
  if (!map->colors || (blocks > 0 && !map->blocks)) {
    gl_destroy_local_color_map(&map);
    return nullptr;
  }
  return map;
}

// Takes the address of the caller's pointer so that it can be nulled. Other copies of the pointer
// are left dangling.
void gl_destroy_local_color_map(local_color_map** map) {
  if (!map || !*map) return;
  if ((*map)->colors) free_dynamic_array((*map)->colors);
  std::free((*map)->blocks);
  std::free(*map);
  *map = nullptr;
}

// Appends a block and returns its number, or -1. Overlap with existing blocks is not checked;
// gl_create_color_block is the call that looks for unused numbers.
int gl_define_color_block(local_color_map* map, int base, int first, int size) {
  map = map_or_default(map);
  if (!map) return -1;
  if (map->block_count >= map->block_capacity) {
    // A map made with no block room still grows.
    const int step = map->block_growth > 0 ? map->block_growth : 1;
    const int capacity = map->block_capacity + step;
    // The array may move here, so references to blocks taken before this call are no longer good.
    // If realloc fails, the old array and the map stay as they were.
    auto* grown = static_cast<color_block*>(std::realloc(map->blocks, capacity * sizeof(color_block)));
    if (!grown) return -1;
    map->blocks = grown;
    map->block_capacity = capacity;
  }
  color_block& b = map->blocks[map->block_count];
  b.base = static_cast<uint16_t>(base);
  b.first = first;
  b.size = size;
  // The count goes up once the slot is filled, and its old value is the new block's number.
  return map->block_count++;
}

int gl_create_color_block(local_color_map* map, int size) {
  map = map_or_default(map);
  if (map && size >= 1) {
    // First fit: takes the lowest start from 128 whose range misses every live block. The built-in
    // colours cover 127 to 167, so on a fresh default map a block of 4 gets 168 to 171. The
    // highest number ever handed out is 1021.
    for (int start = 128; start <= 1022 - size; ++start) {
      const int end = start + size - 1;
      bool fits = true;
      // A slot of size 0 was given back and is used again.
      int given_back = -1;
      for (int k = 0; k < map->block_count && fits; ++k) {
        const color_block& b = map->blocks[k];
        if (b.size <= 0) {
          if (given_back == -1) given_back = k;
          continue;
        }
        const int last = b.first + b.size - 1;
        // Both ranges include their ends, so they are apart only if one ends before the other
        // starts. 168-171 and 171-175 share 171 and clash.
        if (!(end < b.first || last < start)) fits = false;
      }
      if (!fits) continue;
      // given_back can be relied on here because the scan reached the end of the blocks. Refilling
      // an old slot keeps the other blocks' numbers unchanged.
      if (given_back == -1) return gl_define_color_block(map, start, start, size);
      color_block& b = map->blocks[given_back];
      b.base = static_cast<uint16_t>(start);
      b.first = start;
      b.size = size;
      return given_back;
    }
  }
  // Also reached when there is no map or size is below 1, not just when the range is full.
  std::printf("ran out of unused color blocks of size %d between %d and %d\n", size, 128, 1024);
  return -1;
}

int gl_copy_color_block(local_color_map* map, int block) {
  map = map_or_default(map);
  if (!valid_block(map, block)) return -1;
  // A copy, not a reference, because gl_create_color_block may move the block array. A slot that
  // was given back has size 0, which that call refuses, so the result is -1.
  const color_block old = map->blocks[block];
  const int copy = gl_create_color_block(map, old.size);
  if (copy < 0) return -1;
  const int first = map->blocks[copy].first;
  // The new range overlaps no live block, so no source colour is overwritten during the copy.
  for (int i = 0; i < old.size; ++i) put_color(map, first + i, color_of(map, old.first + i));
  return copy;
}

int gl_get_color_map_index(local_color_map* map, int block) {
  map = map_or_default(map);
  return valid_block(map, block) ? map->blocks[block].first : 0;
}

uint32_t gl_get_color_map_entry(local_color_map* map, int number, uint32_t* out) {
  const uint32_t word = color_of(map_or_default(map), number);
  if (out) *out = word;
  return word;
}

// Claims no block, unlike gl_map_color, so gl_create_color_block may still hand out this number.
void gl_set_color_map_entry(local_color_map* map, int number, uint32_t word) {
  put_color(map_or_default(map), number, word);
}

// Stores the colour and claims the number with a block of size 1, whose block number is returned.
// Each call adds a block, even for a number mapped before.
int gl_map_color(local_color_map* map, int number, int r, int g, int b) {
  map = map_or_default(map);
  const int block = gl_define_color_block(map, number, number, 1);
  uint32_t word;
  put_color(map, number, *gl_pack_color(&word, r, g, b));
  return block;
}

void gl_init_colors() {
  if (default_color_map) return;
  default_color_map = gl_create_local_color_map(256, 256);
  local_color_map* m = default_color_map;
  if (!m) return;
  static const int16_t first[][4] = {
      {127, 189, 186, 65}, {136, 112, 112, 112}, {137, 0, 0, 2},     {138, 31, 38, 51},
      {139, 31, 38, 51},   {140, 153, 153, 153}, {141, 153, 153, 153}, {142, 73, 74, 74},
      {143, 189, 186, 65}, {144, 89, 89, 89},    {145, 89, 89, 89},   {146, 31, 38, 51},
      {147, 31, 38, 51},   {154, 81, 81, 81},    {155, 61, 255, 225}, {156, 200, 200, 200},
      {157, 255, 0, 0},    {164, 0, 255, 0},     {165, 255, 255, 0},  {166, 0, 0, 255},
      {167, 255, 0, 255},  {158, 255, 0, 0},     {159, 255, 0, 0},    {160, 0, 0, 53},
      {161, 0, 0, 153},    {162, 0, 0, 53},      {163, 0, 0, 153}};
  // Order fixes the block numbers. On an empty map these 27 colours take blocks 0 to 26, the bevel
  // block gets 27 and the second list follows from 28.
  for (const auto& c : first) gl_map_color(m, c[0], c[1], c[2], c[3]);
  // Groups the numbers 136 to 147, which already have their colours from the list above, into one
  // block of 12.
  bevel_button_block = gl_define_color_block(m, 136, 136, 12);
  static const int16_t second[][4] = {
      {128, 63, 63, 63},   {129, 112, 112, 112}, {130, 0, 0, 0},     {131, 32, 32, 32},
      {132, 255, 255, 255}, {133, 255, 255, 255}, {134, 127, 0, 0},   {135, 255, 0, 0},
      {148, 127, 127, 0},  {149, 255, 255, 0},   {152, 0, 0, 127},   {153, 0, 0, 255},
      {150, 0, 127, 0},    {151, 0, 255, 0}};
  for (const auto& c : second) gl_map_color(m, c[0], c[1], c[2], c[3]);
  // The overlay colours must be loaded in overlay mode. The saved value has the same 0 or 1 coding
  // that gl_set_draw_mode takes, so it can be passed straight back.
  const int previous = gl_get_draw_mode();
  gl_set_draw_mode(0, 1);
  gl_overlay_map_color(1, 120, 120, 120);
  gl_overlay_map_color(2, 0, 0, 0);
  gl_overlay_map_color(3, 240, 240, 240);
  gl_set_draw_mode(0, previous);
}

// Does not create the default map, so it gives -1 before gl_init_colors has run. The number is
// meant for that map, where gl_get_color_map_index turns it into 136.
int gl_inquire_bevel_button_block() { return bevel_button_block; }

// ---- drawing colour ----

void gl_set_draw_value_map(local_color_map* map, int number) {
  map = map_or_default(map);
  window_entry* e = current_entry();
  // A window without its own colour map takes RGB in normal mode, so the number is looked up in
  // the map first. In overlay mode, with a window map, or with no current window, the number
  // itself goes to the platform.
  if (e && !e->cmap && !gl_get_draw_mode()) {
    int16_t r, g, b;
    gl_unpack_color(color_of(map, number), &r, &g, &b);
    gfx::RGBcolor(r, g, b);
    return;
  }
  gfx::color(static_cast<gfx::Colorindex>(number));
}

void gl_set_draw_value(int number) { gl_set_draw_value_map(nullptr, number); }
// Filling and drawing share one current colour, so either call replaces what the other set.
void gl_set_fill_value(int number) { gl_set_draw_value_map(nullptr, number); }

// Ignored outside overlay mode, so the normal drawing colour is not disturbed.
void gl_set_overlay_draw_value(int number) {
  if (gl_get_draw_mode()) gfx::color(static_cast<gfx::Colorindex>(number));
}

void gl_set_rgb_value(uint16_t r, uint16_t g, uint16_t b) { gfx::RGBcolor(r, g, b); }
void gl_set_rgb_mask(uint16_t r, uint16_t g, uint16_t b) { gfx::RGBwritemask(r, g, b); }

void gl_use_draw_value(const int16_t point[2]) {
  uint8_t abgr[4] = {0, 0, 0, 0};
  const int x = point[0] + 1, y = point[1] + 1;
  gfx::lrectread(x, y, x, y, abgr);
  // The pixel arrives as alpha, blue, green, red, so red is the last byte. Alpha is dropped.
  gfx::RGBcolor(abgr[3], abgr[2], abgr[1]);
}

void gl_blink(int rate, int number, int r, int g, int b) {
  gfx::blink(rate, static_cast<gfx::Colorindex>(number), r, g, b);
}

void gl_set_linestyle(int style) { gfx::setlinestyle(style); }
void gl_set_linewidth(int width) { gfx::linewidth(width); }

// ---- overlay drawing ----

void gl_set_draw_mode(int, int mode) {
  if (getQuibBatchMode()) return;
  const int overlay = gl_overlay_draw_mode();
  // Any mode other than 1 means normal drawing.
  if (mode != 1) {
    if (gfx::getdrawmode() != gfx::NORMALDRAW) gfx::drawmode(gfx::NORMALDRAW);
    return;
  }
  if (gfx::getdrawmode() != overlay) gfx::drawmode(overlay);
  // Runs even if the overlay was already selected, so each such call puts the kept colours back in
  // the map.
  if (gl_detail::overlay_uses_popup())
    for (int i = 0; i < 4; ++i)
      gfx::mapcolor(static_cast<gfx::Colorindex>(i), overlay_colors[i][0], overlay_colors[i][1],
                    overlay_colors[i][2]);
}

int gl_get_draw_mode() { return gfx::getdrawmode() == gl_overlay_draw_mode() ? 1 : 0; }

// Call this in overlay mode, as gl_init_colors and pop_overlay_colors do, since mapcolor changes
// the map of the current mode. An index outside 0-3 is not remembered but is still passed on.
void gl_overlay_map_color(int index, int r, int g, int b) {
  if (getQuibBatchMode()) return;
  if (index >= 0 && index < 4) {
    shared_overlay[index][0] = static_cast<int16_t>(r);
    shared_overlay[index][1] = static_cast<int16_t>(g);
    shared_overlay[index][2] = static_cast<int16_t>(b);
    if (gl_detail::overlay_uses_popup()) {
      overlay_colors[index][0] = static_cast<int16_t>(r);
      overlay_colors[index][1] = static_cast<int16_t>(g);
      overlay_colors[index][2] = static_cast<int16_t>(b);
    }
  }
  gfx::mapcolor(static_cast<gfx::Colorindex>(index), r, g, b);
}

void push_overlay_colors() {
  auto* node = new overlay_node{};
  // Without the popup planes no kept table is filled, so the colours are read back from the
  // platform, which needs the overlay mode for the moment. Otherwise overlay_colors already has
  // them.
  if (!gl_detail::overlay_uses_popup()) {
    const int previous = gfx::getdrawmode();
    gfx::drawmode(gl_overlay_draw_mode());
    for (int i = 0; i < 4; ++i)
      gfx::getmcolor(static_cast<gfx::Colorindex>(i), &node->colors[i][0], &node->colors[i][1],
                     &node->colors[i][2]);
    gfx::drawmode(previous);
  } else {
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) node->colors[i][k] = overlay_colors[i][k];
  }
  node->next = overlay_stack;
  overlay_stack = node;
}

// Restores the last pushed set and does nothing on an empty stack. Going through
// gl_overlay_map_color also updates shared_overlay, so windows opened later get the restored
// colours too.
void pop_overlay_colors() {
  overlay_node* node = overlay_stack;
  if (!node) return;
  overlay_stack = node->next;
  const int previous = gl_get_draw_mode();
  gl_set_draw_mode(0, 1);
  for (int i = 0; i < 4; ++i)
    gl_overlay_map_color(i, node->colors[i][0], node->colors[i][1], node->colors[i][2]);
  delete node;
  gl_set_draw_mode(0, previous);
}

// ---- window local colour maps ----

namespace {

// Shared gate for the entry calls below: gives null unless the window has its own map and k is
// below the count last set, which may be less than the allocated room.
window_entry* mapped_entry(int window, int k) {
  window_entry* e = gl_window_entry(window);
  if (!e || !e->colors || !e->indices || !e->cmap || k < 0 || k >= e->count) return nullptr;
  return e;
}

// Parts run from 0 to 1 and are cut, not rounded: 0.5 gives 127. The colour goes to the number in
// indices[k], not to k, and the right window must already be current.
void load_entry(const window_entry* e, int k) {
  const float* c = e->colors + 3 * k;
  gfx::mapcolor(e->indices[k], static_cast<int>(c[0] * 255.0f), static_cast<int>(c[1] * 255.0f),
                static_cast<int>(c[2] * 255.0f));
}

}  // namespace

void gl_set_window_color_map(int window, const float* colors, const uint16_t* indices, int count) {
  window_entry* e = gl_window_entry(window);
  if (!e || count < 1) return;
  const int planes = gl_detail::gdesc(gfx::GD_BITS_NORM_SNG_CMODE);
  // The count must fit the bit planes: 8 planes allow 256 entries. The test against 31 keeps the
  // shift within an int, and a negative plane count is treated as 0, which allows one entry.
  if (planes < 31 && count > (1 << (planes < 0 ? 0 : planes))) return;
  // The tables grow when a later call asks for more entries than before.
  if (!e->colors || !e->indices || count > e->allocated) {
    // Old contents need no copying, because the loop below refills each entry up to count.
    delete[] e->colors;
    delete[] e->indices;
    e->colors = new float[3 * count]();
    e->indices = new uint16_t[count]();
    e->allocated = count;
  }
  e->count = count;
  gl_win_set(window);
  if (e->id != -1) gfx::winset(e->id);
  // The first call switches the window to colour-map mode. Setting cmap makes mapped_entry accept
  // the window and gl_set_draw_value_map pass its numbers through unchanged.
  if (!e->cmap) {
    gfx::cmode();
    gfx::gconfig();
    e->cmap = 255;
  }
  for (int k = 0; k < count; ++k) {
    // Without an index list, entry k uses colour number k.
    e->indices[k] = indices ? indices[k] : static_cast<uint16_t>(k);
    if (colors) {
      for (int c = 0; c < 3; ++c) e->colors[3 * k + c] = colors[3 * k + c];
      load_entry(e, k);
    } else {
      // With no colours given, nothing is loaded. The table is filled from the platform's present
      // colours, divided by 255 to match the 0 to 1 range load_entry expects.
      int16_t r, g, b;
      gfx::getmcolor(static_cast<gfx::Colorindex>(k), &r, &g, &b);
      e->colors[3 * k] = r / 255.0f;
      e->colors[3 * k + 1] = g / 255.0f;
      e->colors[3 * k + 2] = b / 255.0f;
    }
  }
}

void gl_set_window_color_map_entry(int window, int k, const float colour[3]) {
  window_entry* e = mapped_entry(window, k);
  if (!e) return;
  // The window is made current before load_entry, whose mapcolor names no window.
  gl_win_set(window);
  for (int c = 0; c < 3; ++c) e->colors[3 * k + c] = colour[c];
  load_entry(e, k);
}

// out is left untouched when the window has no map or k is out of range, so callers should preset
// it.
void gl_get_window_color_map_entry(int window, int k, float out[3]) {
  const window_entry* e = mapped_entry(window, k);
  if (!e) return;
  for (int c = 0; c < 3; ++c) out[c] = e->colors[3 * k + c];
}

// Takes an entry position and translates it through indices. The window argument only picks the
// table; the colour is set for whichever window is current.
void gl_window_map_color(int window, int k) {
  const window_entry* e = mapped_entry(window, k);
  if (!e) return;
  gfx::color(e->indices[k]);
}

void gl_set_menu() {}
void gl_set_rect() {}
void gl_acquire_display() {}
void gl_release_display() {}

}  // namespace orvane
