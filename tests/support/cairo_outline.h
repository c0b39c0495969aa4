#pragma once
// A character's outline curves as a Cairo path, each font point mapped to
// device space by the caller.
#include <cairo.h>

#include "geometry/font.h"

namespace orvane::testing_fixtures {

template <typename ToDevice>
void cairo_character_path(cairo_t* cr, const character& c, ToDevice to) {
  int cursor = 0;
  double x, y, x1, y1, x2, y2;
  for (int i = 0; i < c.op_count; ++i) {
    switch (c.ops[i]) {
      case op_move_to:
        to(c.points[cursor++], &x, &y);
        cairo_move_to(cr, x, y);
        break;
      case op_line_to:
        to(c.points[cursor++], &x, &y);
        cairo_line_to(cr, x, y);
        break;
      case op_curve_to:
        to(c.points[cursor], &x, &y);
        to(c.points[cursor + 1], &x1, &y1);
        to(c.points[cursor + 2], &x2, &y2);
        cairo_curve_to(cr, x, y, x1, y1, x2, y2);
        cursor += 3;
        break;
      case op_close_path:
      case op_close_path_and_character:
        cairo_close_path(cr);
        break;
      default:
        break;
    }
  }
}

}  // namespace orvane::testing_fixtures
