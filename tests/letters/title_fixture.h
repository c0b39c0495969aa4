#pragma once
// A typed title for the render pass tests: one block of one line in a
// 720 x 486 camera whose view units are output pixels.
#include <string>
#include <vector>

#include "letters/letter.h"
#include "letters/letter_fixtures.h"
#include "scene/camera.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane::testing_fixtures {

// Window 720 x 486 centred on (360, 243): world x and y are pixels.
inline camera* make_render_camera(int width = 720, int height = 486) {
  const float window[2] = {static_cast<float>(width), static_cast<float>(height)};
  camera_view view = {{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)}, nullptr};
  camera* cam = create_camera(nullptr, 0, window, 1000, &view);
  vector at = {width / 2.0f, height / 2.0f, 1000};
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
  return cam;
}

struct title {
  text_attribute* attribute = nullptr;
  text_block* block = nullptr;
  text_line* line = nullptr;
  std::vector<letter*> letters;

  object* block_object() const { return &block->base.base.header; }
  surface& look() const { return attribute->surface; }
  void destroy() {
    if (block) send_message(&block->base.base.header, kMsgDestroy);
    if (attribute) send_message(&attribute->header, kMsgDestroy);
    block = nullptr;
    attribute = nullptr;
  }
};

// Letters take the block's attribute (none of their own).
inline title make_title(font* f, const std::string& text, float point_size, vector anchor,
                        const surface& look = default_surface()) {
  title t;
  t.attribute = create_text_attribute(nullptr, nullptr, point_size, f, &look);
  t.block = create_text_block(nullptr, nullptr, f, nullptr, &anchor, anchor.x, anchor.x + 700, 0, t.attribute);
  t.line = create_text_line(nullptr, nullptr, &t.block->base.base, &anchor, nullptr);
  send_message(t.block_object(), kMsgInsert, nullptr, t.line);
  vector at = anchor;
  letter* previous = nullptr;
  for (char c : text) {
    letter* l = create_letter(nullptr, static_cast<uint8_t>(c), &t.line->base.base, &at, nullptr);
    send_message(&t.line->base.base.header, kMsgInsert, previous, l);
    send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &at);
    t.letters.push_back(l);
    previous = l;
  }
  return t;
}

}  // namespace orvane::testing_fixtures
