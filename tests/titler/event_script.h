#pragma once
// Event lines for the program's playback, in screen pixels (y up); the
// note goes after "##" where a reader of the file looks for it.
#include <stdexcept>
#include <string>

namespace e2e {

struct script {
  std::string out;
  int pointer[2] = {-1, -1};  // where the last move left it
  void line(int device, int x, int y, int value, const char* note = "") {
    out += std::to_string(device) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(value) +
           "\t\t//E2E\t\t ## " + note + "\n";
    if (device == 266) pointer[0] = x, pointer[1] = y;
  }
  // A stage line: the pointer moved to where it stands, which changes
  // nothing, so that a run snapshots the screen there.
  void stage(const std::string& name) {
    if (pointer[0] < 0) throw std::logic_error("a stage line needs a move before it");
    line(266, pointer[0], pointer[1], 0, ("stage " + name).c_str());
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
