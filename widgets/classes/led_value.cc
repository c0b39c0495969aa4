// The LED font, seven-segment digits built from segment rows as raster font
// 18, and the value demon that shows its value in it.

#include <cstdio>
#include <cstring>

#include "core/demon_draw.h"
#include "platform/gfx/gfx.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Composes a fixed-width raster font by adding up segment rows for each character, registers it in
// the font table with its own select, print and size functions, and derives a value demon class
// that draws with it. led_create_value_demon ties these together: it makes the class and set on
// first use, loads the font, settles the label width and hands over to create_value_demon. From
// then on led_draw answers the draw message, while the other slots stay those of the value demon
// class.
object_class* Led_Value_Demon_Class = nullptr;
set* Led_Value_Demon_Set = nullptr;

namespace {

constexpr int kLedFont = 18;
constexpr int kGlyphs = 13;
constexpr int kRows = 16;

// Rows bottom first; bit 15 is the leftmost pixel.
enum segment { kE, kC, kF, kB, kA, kG, kD, kColon, kSegments };
// Indexed by the segment enum, so the order of these rows and of the enum names must change
// together.
constexpr uint16_t kSegmentRows[kSegments][kRows] = {
    {0, 0x2000, 0x3000, 0x3000, 0x3000, 0x3000, 0x3000, 0x1000, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0x0010, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018, 0x0008, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0x1000, 0x1800, 0x1800, 0x1800, 0x1800, 0x1800, 0x0800, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0x0008, 0x000c, 0x000c, 0x000c, 0x000c, 0x000c, 0x0004, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07f8, 0x07f8},
    {0, 0, 0, 0, 0, 0, 0, 0x0ff0, 0x0ff0, 0, 0, 0, 0, 0, 0, 0},
    {0x1fe0, 0x1fe0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0x0180, 0x0180, 0x0180, 0, 0, 0, 0, 0x0180, 0x0180, 0x0180, 0, 0, 0},
};

// A glyph's segments are a mask over the enum: '1' is bit(kB) | bit(kC) = 8 + 2 = 10, which
// load_led_font tests bit by bit.
constexpr unsigned bit(segment s) { return 1u << s; }
struct glyph {
  char character;
  unsigned segments;
};
constexpr glyph kGlyphTable[kGlyphs] = {
    {'0', bit(kA) | bit(kB) | bit(kC) | bit(kD) | bit(kE) | bit(kF)},
    {'1', bit(kB) | bit(kC)},
    {'2', bit(kA) | bit(kB) | bit(kG) | bit(kE) | bit(kD)},
    {'3', bit(kA) | bit(kB) | bit(kG) | bit(kC) | bit(kD)},
    {'4', bit(kF) | bit(kG) | bit(kB) | bit(kC)},
    {'5', bit(kA) | bit(kF) | bit(kG) | bit(kC) | bit(kD)},
    {'6', bit(kA) | bit(kF) | bit(kG) | bit(kC) | bit(kD) | bit(kE)},
    {'7', bit(kA) | bit(kB) | bit(kC)},
    {'8', bit(kA) | bit(kB) | bit(kC) | bit(kD) | bit(kE) | bit(kF) | bit(kG)},
    {'9', bit(kA) | bit(kB) | bit(kC) | bit(kD) | bit(kF) | bit(kG)},
    {':', bit(kColon)},
    {' ', 0},
    {'_', bit(kD)},
};

void select_led(int) { gfx::font(kLedFont); }

void print_led(const char* text) {
  gl_set_draw_value(155);
  gfx::charstr(text ? text : "");
}

int size_led(const char* text, int16_t out[2], int) { return inquire_led_font_size(text, out); }

int led_draw(object* o, void*, void* argument, void*) {
  auto* d = static_cast<value_demon*>(o);
  auto* record = static_cast<event*>(argument);
  if (widget_visible(d)) {
    set_win_do(d);
    gl_bevelled_box(nullptr, d->box, d->color_block, d->hilited ? 255 : 0);
    set_color_d_o(d, d->hilited ? 7 : 1);
    const int16_t y = static_cast<int16_t>(d->box[1] + d->baseline);
    const int16_t label_box[4] = {static_cast<int16_t>(d->box[0] + 8), y, d->label_width, d->box[3]};
    draw_text_left_box(1, d->label, label_box);
    // The value starts where the label's width ends and stops 8 short of the right edge: a box 200
    // wide with label_width 60 leaves 200 - 60 - 8 = 132.
    const int16_t text_box[4] = {static_cast<int16_t>(d->box[0] + d->label_width), y,
                                 static_cast<int16_t>(d->box[2] - d->label_width - 8), d->box[3]};
    // The string demon's typing look: 2 appends (underscore), 3 replaces
    // (marked text).
    const int mode = d->entry & 0xff;
    char shown[kStringDemonSize + 2];
    // The underscore is one of the font's own glyphs, so the typing mark can be shown in LED
    // style. It goes into the local copy and d->text stays as it was.
    std::snprintf(shown, sizeof shown, d->hilited && mode == 2 ? "%s_" : "%s", d->text);
    draw_text_with_hilite(d, d->font, shown, text_box, d->hilited && mode == 3 ? 1 : 0, 0);
    // Kids are drawn after the demon's own box and texts, so these do not cover them. A draw
    // without an event record is not passed to the kids.
    if (record && d->first_kid) send_message(d->first_kid, record->code, d, record);
  }
  return demon_next_do(d, nullptr, record);
}

}  // namespace

void load_led_font() {
  font_entry* slot = gl_inquire_font(kLedFont);
  // The loaded mark set at the end makes later calls return here, so the font is built once
  // however many demons are created.
  if (!slot || slot->loaded) return;
  static uint16_t raster[kGlyphs * kRows];
  // Static storage starts zeroed, so a character code with no entry in kGlyphTable keeps an
  // all-zero record.
  static gfx::Fontchar table[127];
  for (int g = 0; g < kGlyphs; ++g) {
    for (int r = 0; r < kRows; ++r) {
      uint16_t row = 0;
      // Adding works like OR because no two segments share a bit in the same row. Row 7 of '8' is
      // 0x1000 + 0x0008 + 0x0ff0 = 0x1ff8; an overlapping bit would carry into its neighbour.
      for (int s = 0; s < kSegments; ++s)
        if (kGlyphTable[g].segments & (1u << s)) row = static_cast<uint16_t>(row + kSegmentRows[s][r]);
      raster[g * kRows + r] = row;
    }
    gfx::Fontchar& c = table[static_cast<unsigned char>(kGlyphTable[g].character)];
    // Glyphs lie one after another, 16 rows each, so '2', the third entry, starts at 32.
    c.offset = static_cast<uint16_t>(kRows * g);
    c.w = c.h = kRows;
    c.width = kRows;
  }
  gfx::defrasterfont(kLedFont, kRows, 127, table, kGlyphs * kRows, raster);
  copy_bounded(slot->name, kFontNameSize, "led font");
  slot->loaded = 255;
  slot->select = select_led;
  slot->print = print_led;
  slot->size = size_led;
}

int inquire_led_font_size(const char* text, int16_t extent[2]) {
  const int n = text ? static_cast<int>(std::strlen(text)) : 0;
  // The pitch is fixed: "12:30" measures 5 * 16 = 80 by 16 and returns 5. Null counts as empty, 0
  // wide but still 16 high.
  extent[0] = static_cast<int16_t>(16 * n);
  extent[1] = 16;
  return n;
}

value_demon* led_create_value_demon(set*, ic* list, value_format format, value_parse parse, double minimum,
                                    double maximum, double value, const char* label, int font, int label_width,
                                    int field_width, int height) {
  if (!Led_Value_Demon_Class) {
    ensure_value_demon_class();
    register_class_globals(&Led_Value_Demon_Class, &Led_Value_Demon_Set);
    Led_Value_Demon_Class = create_value_demon_class();
    if (!Led_Value_Demon_Class) return nullptr;
    Led_Value_Demon_Class->slots[kMsgDemonDraw] = led_draw;
  }
  if (!Led_Value_Demon_Set) Led_Value_Demon_Set = create_set(sizeof(value_demon), 5, 5, Led_Value_Demon_Class);
  load_led_font();
  // led_draw prints the label in font 1, so a width given with another font is replaced by one
  // measured in font 1. A label 40 wide gives 48: it starts 8 in and ends where the value begins.
  if (font != 1 && label && label[0]) {
    int16_t extent[2] = {0, 0};
    gl_inq_text_extent(label, extent, 1);
    label_width = extent[0] + 8;
  }
  // The font argument served the label test above; the value itself is always given the LED font.
  return create_value_demon(Led_Value_Demon_Set, list, format, parse, minimum, maximum, value, label, kLedFont,
                            label_width, field_width, height);
}

}  // namespace orvane
