#pragma once
// The draw fixture with the pointer put on a world point of the title
// plane, as the view demon stores it, and a motion event there.
#include "titler/draw_fixture.h"

namespace orvane::drawtest {

class PointerFixture : public DrawFixture {
 protected:
  void point_at(float wx, float wy) {
    const vector p = {wx, wy, 0};
    vector s;
    camera_world_to_screen(&p, cam, &s);
    vd->cursor_pos[0] = static_cast<int16_t>(std::lround(s.x));
    vd->cursor_pos[1] = static_cast<int16_t>(std::lround(s.y));
    gl_set_valuator(vd->cursor_pos[0], vd->cursor_pos[1]);
  }
  event here() {
    event e{};
    e.x = vd->cursor_pos[0];
    e.y = vd->cursor_pos[1];
    return e;
  }
};

}  // namespace orvane::drawtest
