// A fuzzed plain-text file imported into a block of the editor, written out
// again, and the title emptied for the next input. The editor is the bare
// record the layout tests use: its sets, the built default font (from
// ORVANE_FONT_DIR), a headless edit window and view, and a browser on the
// file for its read and write tools.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_temp.h"
#include "core/demon.h"
#include "core/gl.h"
#include "core/system.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text_style/surface.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "widgets/api/widget_api.h"
#include "widgets/tools/tools.h"

namespace {

using namespace orvane;

constexpr int kW = 720, kH = 486;
constexpr size_t kMaxInput = 1 << 16;

// Set when editor() first runs, so the editor has to be built before a path is made from it.
std::string dir;

// Builds the editor on the first call and returns the same one from then on. State therefore
// carries over from input to input, and empty_title has to undo what an import leaves behind.
titler* editor() {
  static titler* t = [] {
    // The last argument of 0 keeps a display already chosen in the environment.
    setenv("ORVANE_DISPLAY", "headless", 0);
    gfx::reset();
    gfx::settings().screen_width = kW;
    gfx::settings().screen_height = kH;
    install_widget_library();
    if (system_init() == -1) std::abort();
    setQuibBatchMode();
    // Static, so that the demon handed to the window outlives this initializer.
    static iris_window_demon d = {};
    d.cls = create_object_class();
    d.box[2] = kW;
    d.box[3] = kH;
    d.window = gl_win_open(nullptr, &d, nullptr);
    const float window[2] = {kW, kH};
    camera_view view = {{0, 0, kW, kH}, gl_virtual_device(d.window)};
    camera* c = create_camera(nullptr, 0, window, 1000, &view);
    vector at = {kW / 2.0f, kH / 2.0f, 1000};
    send_message(&c->base.header, kMsgSetPosition, nullptr, &at);

    const char* fonts = std::getenv("ORVANE_FONT_DIR");
    const std::string face = std::string(fonts ? fonts : ".") + "/NimbusRoman-Regular";
    font* f = create_font_object(nullptr, face.c_str(), nullptr);
    if (!f) {
      std::fprintf(stderr, "no font at %s (set ORVANE_FONT_DIR)\n", face.c_str());
      std::abort();
    }
    // Zeroed memory makes each field that is not assigned below start as null or 0.
    auto* e = static_cast<titler*>(std::calloc(1, sizeof(titler)));
    // The classes come with their first objects.
    surface look = {};
    text_attribute* a = create_text_attribute(nullptr, nullptr, 50, f, &look);
    const vector origin = {0, 0, 0};
    text_block* b = create_text_block(nullptr, nullptr, f, nullptr, &origin, 0, 100, 0, a);
    text_line* line = create_text_line(nullptr, nullptr, nullptr, &origin, a);
    letter* l = create_letter(nullptr, 'a', nullptr, &origin, a);
    // The sets are given the class variables, so they are created after the sample letter, line
    // and block above; those samples are then destroyed and do not belong to the title.
    e->letter_set = create_set(sizeof(letter), 100, 1, Letter_Class);
    e->line_set = create_set(sizeof(text_line), 100, 1, Text_Line_Class);
    e->block_set = create_set(sizeof(text_block), 10, 1, Text_Block_Class);
    e->attribute_set = create_set(sizeof(text_attribute), 10, 1, Text_Attribute_Class);
    send_message(&l->base.header, kMsgDestroy);
    send_message(&line->base.base.header, kMsgDestroy);
    send_message(&b->base.base.header, kMsgDestroy);
    e->keyboard_mode = 1;
    e->point_size = 50;
    e->tab_size = 150;
    e->leading = 10;
    e->block_gap = 50;
    e->word_wrap = 255;
    e->left_margin = 50;
    e->right_margin = 670;
    e->current_font = f;
    e->current_surface = look;
    e->edit_camera = c;
    e->edit_view_demon = create_view_demon(nullptr, c, kW, kH);
    e->event_demon = e->edit_view_demon->drawing_area;

    dir = fuzz_temp::make_folder("orvane-import-fuzz");
    // Both tools get the same arguments except for the flag near the end, which is true for the
    // read tool and false for the write tool.
    for (demon** tool : {&e->read_text_tool, &e->write_text_tool})
      *tool = create_directory_demon(dir.c_str(), nullptr, "fuzz", 300, 300, 5, nullptr, nullptr, 0, 1, 0, "fuzz", 0,
                                     0, 0, 1, 0, 1, tool == &e->read_text_tool, nullptr);
    // The same name the fuzz entry writes its input to; the output has a name of its own, so
    // saving does not overwrite the input.
    set_directory_demon(e->read_text_tool, dir.c_str(), "in.txt", nullptr);
    set_directory_demon(e->write_text_tool, dir.c_str(), "out.txt", nullptr);
    return e;
  }();
  return t;
}

// Copies the live list into a vector first, because destroying an object while following its next
// pointer would lose the way to the rest. The cast relies on the object header lying at the start
// of T.
template <typename T>
std::vector<T*> live(set* s) {
  std::vector<T*> all;
  for (object* o = s->live; o; o = o->next) all.push_back(reinterpret_cast<T*>(o));
  return all;
}

// Takes the title apart from the contents outwards: agents, letters, lines, blocks, then the
// attributes. The editor's own pointers are reset along the way, so that none is left on a
// destroyed object when the next import begins.
void empty_title(titler* t) {
  for (demon* k = t->event_demon->first_kid; k;) {
    // Read before the message, since k may be gone after it.
    demon* next = k->next_sibling;
    if (k->cls == Agent_Class) send_message(k, kMsgDestroy);
    k = next;
  }
  for (letter* l : live<letter>(t->letter_set)) send_message(&l->base.header, kMsgDestroy);
  for (text_line* l : live<text_line>(t->line_set)) send_message(&l->base.base.header, kMsgDestroy);
  t->current_block = nullptr;
  for (text_block* b : live<text_block>(t->block_set)) send_message(&b->base.base.header, kMsgDestroy);
  for (text_attribute* a : live<text_attribute>(t->attribute_set)) send_message(&a->header, kMsgDestroy);
  t->prev_letter = t->next_letter = t->mark_first = t->mark_last = nullptr;
  t->current_line = nullptr;
  t->left_margin = 50;
  t->right_margin = 670;
  // With a point size of 50 and a leading of 10 the height is 486 - 50 - 20 = 416. The size is the
  // one the previous input left, as the new one is chosen after this call: after a size of 0 the
  // height is 466.
  t->insertion_point = {t->left_margin, kH - t->point_size - 2 * t->leading, 0};
}

}  // namespace

// The input must be on disk before the load, and the title must be emptied before a new block is
// made, or that block would be destroyed with the old ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  titler* t = editor();
  if (std::FILE* f = std::fopen((dir + "/in.txt").c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  empty_title(t);
  t->current_block = titler_new_text_block(t);
  // The first byte picks a point size, so that tab widths of 0 come up.
  t->point_size = size && data[0] == 0 ? 0 : 50;
  titler_ascii_load(t);
  // The second load imports the same file into a title that already holds text, with the insertion
  // point and current line where the first load left them.
  titler_ascii_load(t);
  titler_ascii_save(t);
  return 0;
}
