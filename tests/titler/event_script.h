#pragma once
// Event lines for the program's playback, in screen pixels (y up); the
// note goes after "##" where a reader of the file looks for it.
#include <string>

namespace e2e {

struct script {
  std::string out;
  void line(int device, int x, int y, int value, const char* note = "") {
    out += std::to_string(device) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(value) +
           "\t\t//E2E\t\t ## " + note + "\n";
  }
  void move(int x, int y, const char* note = "") { line(266, x, y, 0, note); }
  void click(int x, int y, const char* note = "") {
    move(x, y, note);
    line(103, x, y, 1);
    line(103, x, y, 0);
  }
  void drag(int x0, int y0, int x1, int y1, const char* note = "") {
    move(x0, y0, note);
    line(103, x0, y0, 1);
    move((x0 + x1) / 2, (y0 + y1) / 2);
    move(x1, y1);
    line(103, x1, y1, 0);
  }
};

}  // namespace e2e
