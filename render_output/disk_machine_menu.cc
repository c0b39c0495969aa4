// The Image Tool's disk machine menu: an image file tool embedded in the
// tool, whose value becomes the disk half of an image state.
#include "render_output/disk_machine_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/demon.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "image/disk_machine.h"
#include "render_output/file_probe.h"
#include "render_output/image_file_tool.h"
#include "text_style/image_state.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::rendering {

namespace {

std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The text before the last '/'; "/" for a path in the root, "." without one.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void refuse(const char* format, const std::string& what) {
  const int n = std::snprintf(nullptr, 0, format, what.c_str());
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, what.c_str());
  text.resize(static_cast<size_t>(n));
  message(text.c_str());
}

}  // namespace

int disk_machine_menu_set(object* menu, void* sender, void* state, void*) {
  if (!state || !image_file_tool_state_of(static_cast<demon*>(menu))) return 0;
  const auto* s = static_cast<const image_state*>(state);
  image_file_load_argument v{};
  image_file_tool_get(menu, sender, &v);
  // Each part fits: the tool's arrays are at least as long as the state's.
  std::snprintf(v.pattern, sizeof v.pattern, "%s", bounded(s->pattern, sizeof s->pattern).c_str());
  const std::string path = bounded(s->path, sizeof s->path);
  std::snprintf(v.directory, sizeof v.directory, "%s", directory_of(path).c_str());
  std::snprintf(v.control_script, sizeof v.control_script, "%s",
                bounded(s->scripts[0], sizeof s->scripts[0]).c_str());
  v.first_number = s->start;
  v.length = s->length;
  v.file_name[0] = 0;
  return orvane_image_file_tool_set(menu, sender, &v);
}

int disk_machine_menu_get(object* menu, void* sender, void* out, void*) {
  if (!out || !image_file_tool_state_of(static_cast<demon*>(menu))) return 0;
  image_file_load_argument v{};
  image_file_tool_get(menu, sender, &v);
  const std::string pattern = bounded(v.pattern, sizeof v.pattern);
  const std::string script = bounded(v.control_script, sizeof v.control_script);
  std::string first, error;
  if (!formatFramePattern(pattern.c_str(), v.first_number, &first, &error)) {
    refuse("The file name pattern %s cannot name an image file.", pattern);
    return 0;
  }
  const std::string directory = bounded(v.directory, sizeof v.directory);
  const std::string path = directory.empty() ? first : directory + "/" + first;
  // The state's arrays are shorter than the tool's: a name that does not
  // fit is refused whole, and the state keeps what it had.
  if (pattern.size() >= static_cast<size_t>(kImageStatePatternSize)) {
    refuse("The file name pattern %s is too long for an image.", pattern);
    return 0;
  }
  if (path.size() >= static_cast<size_t>(kImageStatePathSize)) {
    refuse("The image path %s is too long.", path);
    return 0;
  }
  if (script.size() >= static_cast<size_t>(kImageStateScriptSize)) {
    refuse("The control script %s is too long for an image.", script);
    return 0;
  }
  auto* s = static_cast<image_state*>(out);
  s->machine = 0;
  std::memcpy(s->pattern, pattern.c_str(), pattern.size() + 1);
  std::memcpy(s->path, path.c_str(), path.size() + 1);
  s->format = checkImageFileType(s->path);
  std::memcpy(s->scripts[0], script.c_str(), script.size() + 1);
  s->start = v.first_number;
  s->length = v.length;
  return 1;
}

int create_disk_machine_menu(demon** out, demon* tool, image_state* state) {
  const bool small = gl_small_screen() != 0;
  const int margin = small ? 4 : 10, row = small ? 24 : 30;
  const std::string path = state ? bounded(state->path, sizeof state->path) : std::string();
  const std::string directory = directory_of(path);
  const int width = tool ? tool->box[2] - 2 * margin : 300;
  const int height = tool ? tool->box[3] - 2 * margin - row - 60 : 400;
  demon* menu = add_orvane_image_file_tool(directory.c_str(), margin, margin, width, height, tool, 5, nullptr, nullptr,
                                           0, 0, nullptr, nullptr, 1, 0, 1);
  if (!menu) return 0;
  if (tool) add_pop_demon(menu, tool);
  auto* g = static_cast<generic_demon*>(menu);
  g->procedures[kGenGet] = disk_machine_menu_get;
  g->procedures[kGenSet] = disk_machine_menu_set;
  // The tool starts on the state's files, so a get before any pick gives
  // them back (a fresh state: the current directory).
  if (state) disk_machine_menu_set(menu, nullptr, state, nullptr);
  if (out) *out = menu;
  return 1;
}

}  // namespace orvane::rendering
