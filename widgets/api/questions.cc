/*
 * Asks the user a three-way question before quitting or processing and turns the dialog's answer
 * into the numbering handed back to the caller. The sketch questions first fill a name into a
 * fixed text; the render questions pass theirs as it stands. Each question makes one call to
 * create_proceed_cancel_edit_dialog with an edit label, a proceed label and an editor, or null
 * where there is none. No state is kept between calls.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "widgets/api/editors.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

// The dialog shows at most this many characters of its text.
constexpr size_t kDialogTextLimit = 511;

// The text with the name in place of its one "%s", the name cut so that the
// whole stays within what the dialog shows.
std::string with_name(const char* format, const char* name) {
  // The format must hold a "%s", and the rest of it at most 511 characters, because room is
  // unsigned. If the rest takes 200 characters, 311 are left and a name of 400 is cut to its first
  // 311.
  const char* at = std::strstr(format, "%s");
  const std::string before(format, at), after(at + 2);
  std::string n = name ? name : "";
  const size_t room = kDialogTextLimit - before.size() - after.size();
  if (n.size() > room) n.resize(room);
  return before + n + after;
}

// Proceed 0, cancel 1, edit 2; anything else as the dialog gave it.
int go_on_cancel_edit(int answer) {
  // Run an answer through here once only: 3 becomes 2 (edit), and a second pass would turn that 2
  // into 1 (cancel).
  switch (answer) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return answer;
  }
}

const char kSketchPreview[] =
    "With the current Sketch and Preview settings, \"%s\" Sketch Preview and \nPREVIEW work identically.  To get "
    "a fast Sketch Preview, increase the Speed \nsetting in the Sketch Setup window.\n";
const char kSketchRender[] =
    "With the current Sketch settings, \"%s\" Sketch Render and \nRENDER work identically.  To get a fast Sketch "
    "Render, decrease the Quality \nsetting in the Sketch Setup window.\n";
const char kSingleFrame[] =
    "Depending on your system configuration, Marlingrove might have difficulty \nprocessing a single frame with a "
    "resolution larger than 1280 x 1024. Please \nreduce the resolution in the Render Setup window, or consult "
    "the Marlingrove \nUser's Guide for information on processing high resolution images. \n";
const char kMultipleFrame[] =
    "Depending on your system configuration, Marlingrove might have difficulty \nprocessing segments with frame "
    "resolutions larger than D1. Please \nreduce the resolution in the Render Setup window, or consult the "
    "Marlingrove \nUser's Guide for information on processing high resolution images. \n";

}  // namespace

int ask_cancel_save_quit(const char* text) {
  const int answer = create_proceed_cancel_edit_dialog(text, "Save...", "Quit", nullptr);
  // Quit stands in the proceed place and Save in the edit place, so 1 comes out as 3 and 3 as 1,
  // while cancel stays 2.
  switch (answer) {
    case 1: return 3;
    case 3: return 1;
    default: return answer;
  }
}

int ask_cancel_proceed_edit_sketch_preview_setup(const char* name) {
  // The string is a named local so that c_str() stays valid until the dialog has answered.
  const std::string text = with_name(kSketchPreview, name);
  return go_on_cancel_edit(
      create_proceed_cancel_edit_dialog(text.c_str(), "Sketch Setup...", "Continue", main_speed_editor()));
}

int ask_cancel_proceed_edit_sketch_render_setup(const char* name) {
  const std::string text = with_name(kSketchRender, name);
  return go_on_cancel_edit(
      create_proceed_cancel_edit_dialog(text.c_str(), "Sketch Setup...", "Continue", main_speed_editor()));
}

int ask_cancel_proceed_edit_single_frame_render_setup(void*) {
  return go_on_cancel_edit(
      create_proceed_cancel_edit_dialog(kSingleFrame, "Render Setup...", "Continue", main_render_editor()));
}

int ask_cancel_proceed_edit_multiple_frame_render_setup(void*) {
  return go_on_cancel_edit(
      create_proceed_cancel_edit_dialog(kMultipleFrame, "Render Setup...", "Continue", main_render_editor()));
}

}  // namespace orvane
