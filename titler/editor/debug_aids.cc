/*
 * Prints, checks and exercises the titler's data for debugging, mostly to standard output. Small
 * walkers over sets and blocks feed the printing functions, and Debug_level selects which test
 * titler_test_function runs. The consistency check compares the insertion neighbours and the block
 * tree with the live sets, and dumps the whole title when they disagree. Other functions change
 * state: they repair outlines, type characters through the normal keystroke path, draw helper
 * shapes, write a file or start a program.
 */
#include "titler/editor/debug_aids.h"

#include <spawn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/event.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "core/truth.h"
#include "core/vector.h"
#include "core/widget_services.h"
#include "geometry/font.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "letters/letter_stream.h"
#include "scene/camera.h"
#include "text/line.h"
#include "text/motion_keyframe.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"

// POSIX leaves it to the program to declare environ; it is passed on so that the started process
// inherits this environment.
extern char** environ;

namespace orvane {

using namespace layout;

namespace {

int16_t do_bevelling = 0;

// Visits the live objects of a set, and none when the set is null. The next link is read after the
// callback returns, so the callback must not free the object it is given.
template <typename T, typename F>
void each(set* s, F f) {
  if (!s) return;
  for (object* o = s->live; o; o = o->next) f(reinterpret_cast<T*>(o));
}

template <typename F>
void each_letter(text_block* b, F f) {
  for (text_line* line = first_line(b); line; line = next_line(b, line))
    for (letter* l = first(line); l; l = next_in_line(line, l)) f(l);
}

int count(set* s) {
  int n = 0;
  each<object>(s, [&](object*) { ++n; });
  return n;
}

// Any missing link in the chain from titler to attribute to font gives null, which callers test
// before use.
qel_font* current_outline_font(titler* t) {
  text_attribute* a = t ? t->current_attribute : nullptr;
  return a && a->font ? a->font->outline_font : nullptr;
}

// The index is not checked here, so callers keep it from 0 to char_count - 1. A font without a
// name table gives an empty name.
const char* char_name(const qel_font* f, int index) {
  return f->names ? f->names->entries[index] : "";
}

void print_char_header(const qel_font* f, int index) {
  const character& c = f->chars[index];
  std::printf("====================== %s (%d) =============\n", char_name(f, index), f->first_code + index);
  std::printf("extent %f %f  %f %f\n", c.extent.min_x, c.extent.min_y, c.extent.max_x, c.extent.max_y);
}

// The loops as vertex lists, then their structure, as the loop list has it.
void print_char_loops(const character& c) {
  // v is the index of the current loop's first vertex, as the loop list holds counts but no
  // offsets. For begin 3 end, begin 4 end, the first loop prints vertices 0 to 2 and the second 3
  // to 6.
  int v = 0;
  for (int i = 0; i < c.loop_length;) {
    // Any other code ends the vertex listing, including the closing loops_done, and so does a
    // begin with no count after it.
    if (c.loops[i] != loop_begin || i + 1 >= c.loop_length) break;
    const int n = c.loops[i + 1];
    // A negative count, or one reaching beyond the character's vertices, stops the listing before
    // anything is read out of range.
    if (n < 0 || v + n > c.vertex_count) break;
    for (int k = 0; k < n; ++k)
      std::printf(k == 0 ? "\n%f %f\n" : "%f %f\n", c.vertices[v + k].x, c.vertices[v + k].y);
    i += 2;
    if (i < c.loop_length && c.loops[i] == loop_end) {
      // The first vertex is printed again to close the outline; a loop without an end code stays
      // open.
      if (n > 0) std::printf("%f %f\n", c.vertices[v].x, c.vertices[v].y);
      ++i;
    }
    v += n;
  }
  for (int i = 0; i < c.loop_length; ++i) {
    const int16_t op = c.loops[i];
    if (op == loop_begin && i + 1 < c.loop_length) {
      // The increment steps over the count, so it is not taken for a code on the next round.
      // Unknown codes are reported and the walk goes on.
      std::printf("LOOP %d points\n", c.loops[++i]);
    } else if (op == loop_end) {
      std::printf("ENDLOOP\n");
    } else if (op == loops_done) {
      break;
    } else {
      std::printf("Wrong Op %d\n", op);
    }
  }
  std::printf("ENDCHAR\n");
}

void print_char_points(const character& c) {
  // Points are numbered as a flat array of coordinates: point 3 prints as pts[6] and pts[7].
  for (int i = 0; i < c.point_count; ++i)
    std::printf("pts[%d], pts[%d] = %d, %d\n", 2 * i, 2 * i + 1, c.points[i].x, c.points[i].y);
  for (int i = 0; i < c.op_count; ++i) std::printf("op[%d] = %d\n", i, c.ops[i]);
}

void walk_current_block(titler* t) {
  text_block* b = t->current_block;
  for (letter* l = block_first(b); l; l = block_next(b, l)) {
    send_message(obj(l), kMsgHilite, nullptr, t->edit_camera);
    text_attribute* a = attribute_of(l);
    const qel_font* f = a && a->font ? a->font->outline_font : nullptr;
    // Turns a character code into a font index: with first_code 32, code 65 is index 33. A letter
    // without a font gets -1, and an index outside the font shows the code with no name.
    const int index = f ? l->character_code - f->first_code : -1;
    char text[128];
    std::snprintf(text, sizeof text, "%s %d\n", f && index >= 0 && index < f->char_count ? char_name(f, index) : "",
                  l->character_code);
    int16_t at[2] = {0, 0};
    gl_get_valuator(&at[0], &at[1]);
    if (auto* shown = static_cast<object*>(inform(text, 0, at[0], at[1]))) send_message(shown, kMsgDestroy);
    send_message(obj(l), kMsgDraw, nullptr, t->edit_camera);
  }
}

void self_intersect_fonts(titler* t) {
  gl_wait_cursor_on();
  each<font>(t->font_set, [&](font* f) {
    if (!f->outline_font) return;
    const std::time_t start = std::time(nullptr);
    self_intersect_font(f->outline_font, 1);
    std::printf("%d seconds\n", static_cast<int>(std::time(nullptr) - start));
    // The mesh is rebuilt from the repaired outline, except in sketch mode.
    if (!t->sketch_mode) retmesh_font(f->outline_font);
  });
  // Comes after the loop, once every font has its new outline, and before the redraw, so drawing
  // does not reuse objects built from the old shapes.
  titler_destroy_gl_objects(t);
  if (t->event_demon) send_message(t->event_demon, kMsgDemonDraw);
  gl_wait_cursor_off();
}

void type_repaired_characters(titler* t, const qel_font* f) {
  for (int i = 0; i < f->char_count; ++i) {
    if (!f->chars[i].self_intersecting) continue;
    // Each repaired character is sent as a made-up keystroke, so it enters the title as typed text
    // would, at the insertion point and in the current attribute.
    event e = {};
    e.code = kMsgKeystroke;
    e.keystroke = static_cast<int16_t>(f->first_code + i);
    titler_process_keystroke(t, &e);
  }
}

int dump(titler* t, object* window, void* sender, event* e, void* extra) {
  if (!t) return 0;
  std::printf("wrap is %d\n", t->word_wrap);
  // With an event, the dump happens only if the pointer was inside the event demon's box;
  // otherwise the event goes on to demon_generic and its answer is returned. Direct calls pass no
  // event and skip this test.
  if (e) {
    const int16_t at[2] = {e->x, e->y};
    if (!t->event_demon || !in_box(t->event_demon->box, at)) return demon_generic(window, sender, e, extra);
  }
  each<text_block>(t->block_set, [](text_block* b) {
    std::printf("-----------------------\n");
    print_block(b);
  });
  return 0;
}

}  // namespace

void titler_test_value(titler* t) {
  float value = 0;
  if (t && t->test_value_demon) send_message(t->test_value_demon, kMsgGetValue, nullptr, &value);
}

void titler_test_function(titler* t) {
  if (!t) return;
  qel_font* f = current_outline_font(t);
  // Levels 5 and 6 share one loop over the font's characters: 5 prints outlines where both
  // vertices and loops exist, 6 prints raw points and codes. A missing font makes the font cases
  // do nothing, and unlisted levels are ignored.
  switch (Debug_level) {
    case 2:
      if (f) print_qel_font(f);
      break;
    case 3:
      walk_current_block(t);
      break;
    case 4:
      self_intersect_fonts(t);
      break;
    case 5:
    case 6:
      for (int i = 0; f && i < f->char_count; ++i) {
        print_char_header(f, i);
        if (Debug_level == 6) {
          print_char_points(f->chars[i]);
        } else if (f->chars[i].vertices && f->chars[i].loops) {
          print_char_loops(f->chars[i]);
        }
      }
      break;
    case 7:
      if (f) type_repaired_characters(t, f);
      break;
    default:
      break;
  }
}

void titler_test_function2() {}

int print_dbase(object* window, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(window);
  // The window's user data names the titler to dump; the_titler stands in when there is no window
  // or it carries none.
  return dump(w && w->user_data ? static_cast<titler*>(w->user_data) : the_titler, window, sender,
              static_cast<event*>(record), extra);
}

void titler_print_dbase(titler* t) { dump(t, nullptr, nullptr, nullptr, nullptr); }

int16_t titler_check_dbase(titler* t) {
  if (!t) return 0;
  bool failed = false;
  // Records the failure without returning, so one run reports every inconsistency it finds.
  auto fail = [&](const char* message) {
    std::printf("%s", message);
    failed = true;
  };
  letter* prev = t->prev_letter;
  letter* next = t->next_letter;
  const bool no_letters = count(t->letter_set) == 0;
  if (block_first(t->current_block) && !prev && !next) fail("prev and next got bollaxed\n");
  if (prev && no_letters) fail("prev without any letters\n");
  // A previous letter with no next one is right only at the end of its block. The test for next
  // without prev mirrors this at the block's start.
  if (prev && !next && block_next(block_of(line_of(prev)), prev)) fail("next not found\n");
  if (next && no_letters) fail("next without any letters\n");
  if (next && !prev && block_prev(block_of(line_of(next)), next)) fail("prev not found\n");
  each<text_line>(t->line_set, [&](text_line* line) {
    int returns = 0;
    // is_cr adds one for each return; a line may hold a single one, since a return ends its line.
    for (letter* l = first(line); l; l = next_in_line(line, l)) returns += is_cr(l);
    if (returns > 1) fail("too many carriage returns\n");
  });
  if (t->current_block) {
    // Counts what can be reached through the blocks and compares it with the live sets. If the
    // sets hold 5 lines but the blocks reach 4, one line belongs to no block and is reported as
    // orphaned.
    int lines = 0, letters = 0;
    each<text_block>(t->block_set, [&](text_block* b) {
      for (text_line* line = first_line(b); line; line = next_line(b, line)) ++lines;
      each_letter(b, [&](letter*) { ++letters; });
    });
    if (lines < count(t->line_set)) fail("orphaned lines\n");
    if (letters < count(t->letter_set)) fail("orphaned letters\n");
  }
  if (!failed) return 0;
  // The \a rings the terminal bell, so a failure is noticed before the dump scrolls by.
  std::printf("***************\a\n");
  titler_print_dbase(t);
  return kTrue;
}

void print_block(text_block* b) {
  if (!b) return;
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    const vector& at = line->base.base.position;
    std::printf("\nline at %f %f\n", at.x, at.y);
    for (letter* l = first(line); l; l = next_in_line(line, l)) std::printf("%c ", l->character_code);
  }
  std::printf("\n");
  std::printf("block has drag history %f %f\n", b->drag_offset.x, b->drag_offset.y);
  matrix m = {};
  send_message(obj(b), kMsgGetTransform, nullptr, m);
  print_matrix(m);
  // Prints the masked bit itself, so a set flag shows as the value of kFlagOriented, not
  // necessarily 1.
  std::printf("flag %d\n", b->base.base.header.flags & kFlagOriented);
  for (auto* k = static_cast<object_keyframe*>(b->base.base.keyframes); k; k = k->next) print_key(k);
}

void print_key(object_keyframe* key) {
  if (!key) return;
  const transform_state& s = key->state;
  std::printf("------------- time %d ---------\n", key->time);
  std::printf("interps %f %f\n", key->start_rate, key->end_rate);
  std::printf("position %f %f %f\n", s.position.x, s.position.y, s.position.z);
  std::printf("orientation up %f %f %f\n", s.up.x, s.up.y, s.up.z);
  std::printf("scale %f %f %f\n", s.scale.x, s.scale.y, s.scale.z);
  std::printf("local origin %f %f %f\n", key->local_origin.x, key->local_origin.y, key->local_origin.z);
}

void print_fills() {
  titler* t = the_titler;
  if (!t) return;
  each<text_block>(t->block_set, [](text_block* b) {
    auto* a = static_cast<text_attribute*>(b->base.base.attributes);
    letter* l = block_first(b);
    if (!a) return;
    const float* c = a->surface.fill.color.constant;
    std::printf("block with first letter %c has color %f %f %f\n", l ? l->character_code : ' ', c[0], c[1], c[2]);
    // Addresses serve as identities: the same ta value on blocks, letters and the closing list
    // shows which of them share an attribute.
    std::printf("\tthats ta %lx, surface sw %d\n", reinterpret_cast<unsigned long>(a), b->surface_switch);
  });
  each<letter>(t->letter_set, [](letter* l) {
    auto* a = attribute_of(l);
    if (!a) return;
    const float* c = a->surface.fill.color.constant;
    std::printf("letter %c has color %f %f %f, ta %lx\n", l->character_code, c[0], c[1], c[2],
                reinterpret_cast<unsigned long>(a));
  });
  std::printf("have following text attribs:\n");
  each<text_attribute>(t->attribute_set, [](text_attribute* a) {
    const float* c = a->surface.fill.color.constant;
    std::printf("ta %lx has %f %f %f\n", reinterpret_cast<unsigned long>(a), c[0], c[1], c[2]);
  });
}

void print_flagged_letters(titler* t) {
  if (!t) return;
  std::printf("[");
  each<text_block>(t->block_set, [](text_block* b) {
    each_letter(b, [](letter* l) {
      // Letters are visited block by block in reading order, so the marked ones print as a run of
      // text; returns appear as CR to keep the output on one line.
      if (!(l->base.header.flags & kFlagMarked)) return;
      if (is_cr(l)) std::printf("CR");
      else std::printf("%c", l->character_code);
    });
  });
  std::printf("]\n");
}

void print_flagged_text_attributes(titler* t) {
  if (!t) return;
  each<text_attribute>(t->attribute_set, [](text_attribute* a) {
    if (a->header.flags & kFlagMarked) std::printf("ta %lx\n", reinterpret_cast<unsigned long>(a));
  });
}

void extent_draw(object* o, camera* c, virtual_device* device) {
  if (!o || !device) return;
  extent e = {};
  send_message(o, kMsgGetExtent, nullptr, &e);
  // Without a camera the caller must already have a view open, because the rectangle is then drawn
  // straight to the device.
  if (c) begin_camera_view(c, false);
  device->set_draw_value(132);
  // The first corner is repeated as the fifth so that four strokes close the rectangle.
  const float corners[5][3] = {
      {e.min_x, e.min_y, 0}, {e.max_x, e.min_y, 0}, {e.max_x, e.max_y, 0}, {e.min_x, e.max_y, 0}, {e.min_x, e.min_y, 0}};
  device->move_3d(corners[0]);
  for (int i = 1; i < 5; ++i) device->draw_3d(corners[i]);
  if (c) end_camera_view(c);
}

void titler_draw_cross(titler* t, const vector* point, int viewport) {
  camera* c = t ? t->edit_camera : nullptr;
  if (!c || !c->view.device || !point) return;
  virtual_device* d = c->view.device;
  if (viewport) begin_camera_view(c, false);
  // Sizing by the camera's window keeps the cross at a tenth of the view's width at any zoom: a
  // width of 40 gives arms of 2 and a cross 4 wide.
  const float arm = c->window[kWindowWidth] / 20;
  const float h[2][3] = {{point->x - arm, point->y, point->z}, {point->x + arm, point->y, point->z}};
  const float v[2][3] = {{point->x, point->y - arm, point->z}, {point->x, point->y + arm, point->z}};
  d->set_draw_value(133);
  d->move_3d(h[0]);
  d->draw_3d(h[1]);
  d->move_3d(v[0]);
  d->draw_3d(v[1]);
  if (viewport) end_camera_view(c);
}

void titler_show_font(titler* t) {
  qel_font* f = t ? t->current_font ? t->current_font->outline_font : nullptr : nullptr;
  demon* panel = t ? t->keyboard_mode_menu : nullptr;
  if (!f || !panel || !panel->parent || !t->event_demon) return;
  const int16_t* box = t->event_demon->box;
  for (int code = f->first_code; code <= f->last_code; ++code) {
    event e = {};
    e.code = kMsgKeystroke;
    // The keystroke is placed at the middle of the event demon's box, so it counts as typed over
    // that area: a box of 10, 20, 400, 300 gives 210, 170. The loop includes last_code.
    e.x = static_cast<int16_t>(box[0] + box[2] / 2);
    e.y = static_cast<int16_t>(box[1] + box[3] / 2);
    e.keystroke = static_cast<int16_t>(code);
    send_message(panel->parent, kMsgKeystroke, nullptr, &e);
  }
}

void titler_export_font(titler* t) {
  if (!t || !t->current_block) return;
  // The dialog fills a buffer; the name itself is kept whole.
  std::vector<char> typed(4096, '\0');
  if (!ask_string("Export File Name: ", typed.data(), static_cast<int>(typed.size()))) return;
  const std::string name(typed.data());
  const std::string path = name + ".asc";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    ask_yes_no(name.c_str());
    return;
  }
  // The same variable is handed by address to each letter_print call, so whatever one letter
  // leaves in it the next one sees. An empty block still creates the file, with nothing in it.
  int base = 1;
  text_block* b = t->current_block;
  for (letter* l = block_first(b); l; l = block_next(b, l)) letter_print(out, l, 255, 255, 0, 10.0, &base);
  std::fclose(out);
}

// Started in the background by its argument vector; answers posix_spawn's.
int call_mirt() {
  // A local array, not a literal, because argv wants writable char pointers; the null after it
  // ends the list. The result is 0 on a successful start, else an error number, and the function
  // does not wait for the program to finish.
  char program[] = "/usr/IRIS/qel/mt/movie/mirt";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
}

int16_t inq_do_bevelling() { return do_bevelling; }

}  // namespace orvane
