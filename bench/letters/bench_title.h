/*
 * Builds the same 66-letter title for several benchmarks, so that their figures describe the same
 * work. The caller makes a text attribute from title_surface and passes it with the font to
 * make_title_blocks, which appends to the caller's two vectors: blocks for messages to a whole
 * line, letters for work on single ones.
 */
#pragma once
// The letter benchmarks' title: three blocks of 22 letters of a font at 48
// points, with a constant fill, an outward band of 3 and a drop shadow.
#include <vector>

#include "letters/font_object.h"
#include "letters/letter.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane::bench_fixtures {

// Each string is 22 characters long, spaces included; the 66 letters the benchmarks speak of
// depend on that.
inline const char* const kTitleLines[3] = {"Letters on the screen,", "three lines of a title",
                                           "in NimbusSans Regular."};

inline surface title_surface() {
  surface s = {};
  for (surface_color* c : {&s.fill.color, &s.outline.color, &s.dropshadow.color}) init_image_state(&c->image_source);
  s.fill.color.mode = kSurfaceConstant;
  s.fill.color.constant[0] = 1, s.fill.color.constant[1] = 0.85f, s.fill.color.constant[2] = 0.2f;
  s.outline.color.mode = kSurfaceConstant;
  // The negative sign puts the band outside the outline.
  s.outline.thickness = -3;
  s.dropshadow.color.mode = kSurfaceConstant;
  s.dropshadow.color.constant[0] = s.dropshadow.color.constant[1] = s.dropshadow.color.constant[2] = 0.1f;
  s.dropshadow.offset[0] = 5, s.dropshadow.offset[1] = -5;
  return s;
}

// One block a line, 120 units apart from y = 360 down.
inline void make_title_blocks(font* face, text_attribute* attribute, std::vector<text_block*>* blocks,
                              std::vector<letter*>* letters) {
  for (int i = 0; i < 3; ++i) {
    vector anchor = {40, 360.0f - 120.0f * i, 0};
    text_block* b = create_text_block(nullptr, nullptr, face, nullptr, &anchor, 40, 700, 0, attribute);
    text_line* line = create_text_line(nullptr, nullptr, &b->base.base, &anchor, nullptr);
    send_message(&b->base.base.header, kMsgInsert, nullptr, line);
    vector pos = anchor;
    letter* previous = nullptr;
    for (const char* c = kTitleLines[i]; *c; ++c) {
      letter* l = create_letter(nullptr, static_cast<uint8_t>(*c), &line->base.base, &pos, nullptr);
      // previous is null for the first letter and then the one just inserted, which keeps the line
      // in string order.
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      // Overwrites pos with the place for the next letter, so letters have to be made in reading
      // order.
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &pos);
      letters->push_back(l);
      previous = l;
    }
    blocks->push_back(b);
  }
}

}  // namespace orvane::bench_fixtures
