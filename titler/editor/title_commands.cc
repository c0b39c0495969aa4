/*
 * Carries out the title commands: load, save, text import, text export, clear and naming, along
 * with the teardown of the titler. File names come from the browser tools by message, and results
 * go back to the widgets as value, draw and push messages. The commands share the titler's current
 * block, cursor letters and object sets, so their order matters: an import builds its lines before
 * it chooses a block, and a clear destroys the old objects before it builds a fresh block, fonts
 * and attribute. Text is exported through a temporary file, so a failed write leaves the old one
 * whole.
 */
#include "titler/editor/title_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/demon.h"
#include "core/gl.h"
#include "core/widget_services.h"
#include "letters/display_lists.h"
#include "letters/font_object.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/style_keyframe.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/current_block.h"
#include "titler/editor/keystrokes.h"
#include "titler/editor/lifecycle.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/startup.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/light_keys.h"
#include "titler/tools/margins.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/tools.h"

namespace orvane {

using namespace layout;

namespace {

// A longer line is split: 300 characters arrive as reads of 255 and 45, and the import makes a
// separate text line of each.
constexpr int kReadSize = 255;
constexpr float kTabStops = 8;

// The buffer starts zeroed, so a null tool, or one that writes nothing, gives an empty path.
std::string selection_of(demon* tool) {
  char path[kBrowserAnswerSize] = {};
  if (tool) send_message(tool, kMsgGetValue, nullptr, path);
  return path;
}

void show_title_name(titler* t, const char* label, const char* name) {
  if (!t->title_name_demon) return;
  std::string text = std::string(label) + " " + name;
  send_message(t->title_name_demon, kMsgSetValue, nullptr, text.data());
}

// One read: the bytes up to and including the next line feed, at most 255.
// False at the end of the file.
bool read_text_line(std::FILE* f, std::string* line) {
  line->clear();
  int c = 0;
  // The size is tested before a byte is fetched, so at the limit the next byte stays in the stream
  // for the following read.
  while (line->size() < kReadSize && (c = std::getc(f)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // A blank line still holds its line feed, so an empty result means that no byte was left to
  // read.
  return !line->empty();
}

// 8 "m" widths at the current point size; 0 when the font's "m" or its
// height is empty.
float tab_width(titler* t) {
  font_char_request m = {};
  m.code = 'm';
  qel_font whole = {};
  object* f = &t->current_font->base.header;
  if (!send_message(f, kMsgFontGetChar, nullptr, &m) || !send_message(f, kMsgFontGetFont, nullptr, &whole)) return 0;
  const float height = whole.extent.max_y - whole.extent.min_y;
  // Scales from font units to the point size. With an "m" 600 wide, a height of 1000 and point
  // size 50, the result is 8 * 600 * 50 / 1000 = 240. A zero height gives infinity or NaN, which
  // the next line turns into 0.
  const float w = kTabStops * (m.record.extent.max_x - m.record.extent.min_x) * t->point_size / height;
  return std::isfinite(w) && w > 0 ? w : 0;
}

// The letter belongs to no line yet; the caller inserts it. Null when it could not be created.
letter* new_line_letter(titler* t, uint8_t code, const vector& at) {
  letter* l = create_letter(t->letter_set, code, nullptr, &at, t->current_attribute);
  if (l) titler_letter_agent(t, l);
  return l;
}

// Leading tabs make no letters, only a left offset, so the offset is added to count the indent
// when the import widens the right margin.
float line_width(text_line* line) {
  const extent e = bounds(obj(line));
  return e.max_x - e.min_x + left_offset(line);
}

// Takes a snapshot of the live list, so that a caller can destroy the objects in turn without
// reading the next pointer of one already gone. The cast needs T to begin with its object header.
// A null set gives an empty vector.
template <typename T>
std::vector<T*> live_objects(set* s) {
  std::vector<T*> all;
  if (s)
    for (object* o = s->live; o; o = o->next) all.push_back(reinterpret_cast<T*>(o));
  return all;
}

// Climbs the superclass chain, so a demon of a class derived from Agent_Class counts too; null for
// others and for a null demon.
agent* as_agent(demon* d) {
  for (object_class* c = d ? d->cls : nullptr; c; c = c->superclass)
    if (c == Agent_Class) return static_cast<agent*>(d);
  return nullptr;
}

// The export of one line: letter codes, a line feed for a carriage return
// and after a line that does not end in one.
std::string export_line(text_line* line) {
  std::string out;
  letter* last_letter = nullptr;
  for (letter* l = first(line); l; l = next_in_line(line, l)) {
    // Just letters are written. A run of tabs inside an imported line therefore comes out as one
    // space, and leading tabs, kept as an offset, leave nothing.
    out.push_back(is_cr(l) ? '\n' : static_cast<char>(l->character_code));
    last_letter = l;
  }
  if (!is_cr(last_letter)) out.push_back('\n');
  return out;
}

// Writes beside the target and renames, so that a failed write leaves the
// old file as it was. 0 when the file could not be made, -1 when writing
// failed (the error in *error), 1 when written.
int write_whole_file(const std::string& path, const std::string& text, int* error) {
  // The temporary file lies in the target's directory, because rename cannot cross file systems.
  // mkstemp fills in the X's in place, so temp holds the real name from here on.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return 0;
  struct stat st = {};
  // mkstemp creates a file only its owner can use. The mode is therefore copied from the old file
  // or, for a new one, made as an ordinary creation would: 0666 with mask 022 gives 0644.
  mode_t mode = 0;
  if (stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // umask can be read only by setting it, so the old mask is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  std::FILE* f = fdopen(fd, "w");
  bool ok = f != nullptr;
  *error = 0;
  // Keeps the error of the first failed step. The argument is evaluated before the call, so the
  // later steps, fclose among them, still run after a failure.
  auto note = [&](bool step) {
    if (!step && ok) *error = errno;
    ok = ok && step;
  };
  if (f) {
    note(std::fwrite(text.data(), 1, text.size(), f) == text.size());
    // Buffered bytes may reach the disk only here or in fclose, so a full disk can show up after
    // fwrite has succeeded.
    note(std::fflush(f) == 0);
    note(std::fclose(f) == 0);
  } else {
    *error = errno;
    // Without a stream there is no fclose to release the descriptor. The error is saved first,
    // since close may change errno.
    close(fd);
  }
  if (ok) note(std::rename(temp.c_str(), path.c_str()) == 0);
  if (ok) return 1;
  unlink(temp.c_str());
  return -1;
}

}  // namespace

void titler_load(titler* t) {
  std::string path = selection_of(t->load_titles_tool);
  const std::string name = dd_extract_filename(path.data());
  // The call above was given the raw buffer, so the length is taken again from the terminator in
  // case the text was shortened in place.
  path.resize(std::strlen(path.c_str()));
  text_block* was = t->current_block;
  // Hidden while the title is being replaced. The flag is set again whatever the load returns.
  if (t->event_demon) t->event_demon->flags &= static_cast<uint16_t>(~kFlagVisible);
  const bool loaded = titler_load_dbase(t, path.c_str()) == 1;
  if (t->event_demon) t->event_demon->flags |= kFlagVisible;
  if (t->current_block != was) titler_update_block_attributes(t);
  // The load's own redraws found the edit window hidden.
  if (t->event_demon) send_message(t->event_demon, kMsgDraw);
  // A refused file names nothing on screen: the title is still the old one.
  if (loaded) show_title_name(t, "Title Name:", name.c_str());
}

void titler_save(titler* t) {
  std::string path = selection_of(t->save_titles_tool);
  std::string name = dd_extract_filename(path.data());
  path.resize(std::strlen(path.c_str()));
  titler_save_dbase(t, path.c_str());
  show_title_name(t, "Title Name:", name.c_str());
  directory_demon_record* load = directory_demon_of(t->load_titles_tool);
  if (!load) return;
  // Copied out of the record, because set_directory_demon is about to be called on the same tool.
  const std::string directory = load->directory, suffix = load->suffix;
  const std::string ending = "." + suffix;
  // The suffix is passed separately, so it is cut from the name: "intro.abc" with suffix "abc"
  // becomes "intro". The size test keeps the subtraction from wrapping.
  if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  set_directory_demon(t->load_titles_tool, directory.c_str(), "", suffix.c_str());
  if (t->save_titles_tool) set_directory_demon(t->save_titles_tool, directory.c_str(), name.c_str(), suffix.c_str());
}

// Works in two passes: the first places the letters and keeps each tab gap as a stretched advance
// of the letter before it, the second turns those gaps into blanks. Without a current font *out is
// left untouched, so the caller must set it beforehand; it is null when the line cannot be
// created.
void titler_ascii_to_text_line(titler* t, std::string_view text, text_line** out) {
  if (!t->current_font) return;
  const float w = tab_width(t);
  const vector origin = {0, 0, 0};
  text_line* line = create_text_line(t->line_set, nullptr, nullptr, &origin, t->current_attribute);
  if (out) *out = line;
  if (!line) return;
  letter* prev = nullptr;
  int run = 0;
  float run_x = 0;
  std::vector<letter*> before_tabs;
  for (const char byte : text) {
    uint8_t code = static_cast<uint8_t>(byte);
    // A line indented by tabs starts its letters at its left offset, where
    // packing puts them too.
    vector p = {left_offset(line), 0, 0};
    if (prev) {
      p = next_position(prev);
      if (code == kCarriageReturn) p.x = bounds(obj(prev)).max_x;
    }
    // Without a tab width there are no stops to reach: a plain blank.
    if (code == '\t' && w == 0) code = ' ';
    if (code == '\t') {
      ++run;
      if (prev) {
        // The start of the run is remembered because each tab moves the next position of prev.
        // With w = 40 and a run starting at 90, the stops are (2 + 1) * 40 = 120 and (2 + 2) * 40
        // = 160; measured from 120, the second tab would land on 200.
        if (run == 1) run_x = p.x;
        const float stop = std::trunc((std::trunc(run_x / w) + run) * w);
        if (run == 1) before_tabs.push_back(prev);
        vector to = {stop, p.y, p.z};
        send_message(obj(prev), kMsgLetterSetNextPosition, nullptr, &to);
      } else {
        // Tabs before the first letter have nothing to stretch, so they indent the line: two tabs
        // of 40 give an offset of 80.
        double offset = run * w;
        send_message(obj(line), kMsgLineSetLeftOffset, nullptr, &offset);
      }
      continue;
    }
    run = 0;
    letter* l = new_line_letter(t, code, p);
    // A letter that cannot be made is skipped; prev stays, and the next one takes its place.
    if (!l) continue;
    send_message(obj(line), kMsgInsert, prev, l);
    prev = l;
  }
  // Each run of tabs after a letter becomes one blank stretched to the stop.
  for (letter* l : before_tabs) {
    // The stop exists only as the stretched advance, so it must be read before the scale is reset.
    // With a natural next position of 90 and a stop of 120, the blank then spans 90 to 120.
    vector stop = next_position(l);
    l->advance_scale = 1.0f;
    const vector at = next_position(l);
    letter* blank = new_line_letter(t, ' ', at);
    if (!blank) continue;
    send_message(obj(blank), kMsgLetterSetNextPosition, nullptr, &stop);
    send_message(obj(line), kMsgInsert, l, blank);
  }
}

void titler_ascii_load(titler* t) {
  const std::string path = selection_of(t->read_text_tool);
  gl_wait_cursor_on();
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    gl_wait_cursor_off();
    return;
  }
  // Lines are built before any block is touched, so an empty file or a missing font leaves the
  // title and cursor as they were.
  std::vector<text_line*> lines;
  lines.reserve(100);
  float widest = 0;
  std::string read;
  while (read_text_line(f, &read)) {
    // The line feed that ends a read would make a letter (a placeholder
    // square) in fonts that cover every code.
    if (read.back() == '\n') read.pop_back();
    read.push_back(static_cast<char>(kCarriageReturn));
    text_line* line = nullptr;
    titler_ascii_to_text_line(t, read, &line);
    if (!line) continue;
    lines.push_back(line);
    widest = std::max(widest, line_width(line));
  }
  std::fclose(f);
  if (lines.empty()) {
    gl_wait_cursor_off();
    return;
  }
  const float lm = titler_left_margin(t);
  float rm = titler_right_margin(t);
  // The margin only grows: with lm 100 and a widest line of 700, 640 becomes 800 while 900 stays.
  if (rm < lm + widest) rm = lm + widest;
  const bool filled = t->current_block && first_line(t->current_block);
  float top = t->insertion_point.y;
  // A filled block is not added to; the text goes below it. With its bottom at 400, point size 50,
  // leading 10 and a gap of 20, the first line stands at 320.
  if (t->block_set && t->block_set->live && filled)
    top = bounds(obj(t->current_block)).min_y - t->point_size - t->leading - t->block_gap;
  t->insertion_point = {lm, top, t->insertion_point.z};
  t->prev_letter = t->next_letter = nullptr;
  t->current_line = nullptr;
  // With no block at all the import makes one, as a filled block does.
  if (filled || !t->current_block) {
    t->left_margin = lm;
    t->right_margin = rm;
    text_block* old = t->current_block;
    // The new block is made with no block current, then the old one is put back, so that
    // titler_select_block does the switch from old to new.
    t->current_block = nullptr;
    text_block* fresh = titler_new_text_block(t);
    t->current_block = old;
    titler_select_block(fresh, t, 255, 0);
  } else {
    double left = lm, right = rm;
    send_message(obj(t->current_block), kMsgBlockSetLeftMargin, nullptr, &left);
    send_message(obj(t->current_block), kMsgBlockSetRightMargin, nullptr, &right);
  }
  text_block* target = t->current_block;
  if (!target) {
    // No block has taken the lines yet, so they must be destroyed here.
    for (text_line* line : lines) send_message(obj(line), kMsgDestroy);
    gl_wait_cursor_off();
    return;
  }
  text_block_destroy_display_list(target);
  const float pitch = t->point_size + t->leading;
  text_line* before = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Lines step down by point size plus leading: from a top of 320 with 50 and 10, they stand at
    // 320, 260, 200.
    vector at = {lm, top - static_cast<float>(i) * pitch, 0};
    set_position(obj(lines[i]), at);
    send_message(obj(target), kMsgInsert, before, lines[i]);
    // Puts the cursor before the first imported letter; prev_letter is already null.
    if (i == 0) {
      t->next_letter = first(lines[i]);
      t->current_line = lines[i];
    }
    before = lines[i];
  }
  titler_scroll_marker(t);
  titler_update_block_attributes(t);
  titler_apply_justification(t);
  if (t->event_demon) send_message(t->event_demon, kMsgDraw, nullptr, nullptr);
  gl_wait_cursor_off();
}

void titler_ascii_save(titler* t) {
  const std::string path = selection_of(t->write_text_tool);
  text_block* b = t->current_block;
  if (!b || path.empty()) return;
  std::string text;
  for (text_line* line = first_line(b); line; line = next_line(b, line)) text += export_line(line);
  int error = 0;
  const int written = write_whole_file(path, text, &error);
  if (written == 0) return;
  if (written < 0) {
    const std::string says = "Could not write " + path + ": " + std::strerror(error ? error : EIO);
    // A failed step may leave errno at 0; EIO then stands in, so the message does not report
    // success.
    message(says.c_str());
    return;
  }
  if (t->write_text_tool && t->write_text_tool->parent) send_message(t->write_text_tool->parent, kMsgPush, inq_demon_god());
}

// Asks first, then deletes from the keyframes and letters up through lines, blocks, fonts and
// attributes, and finally rebuilds what a fresh start has. Deletion goes through snapshots of the
// sets, and the titler's own pointers are nulled along the way so that none is left to a destroyed
// object.
void titler_clear(titler* t) {
  if (!t->keyboard_mode) {
    message("Must be in TEXT mode to load");
    return;
  }
  if (!ask_yes_no("Delete the database? ")) return;
  erase_all_keyframes();
  clear_light_keyframes();
  if (text_block* bg = t->background_block)
    while (style_keyframe* k = bg->style_keys) {
      // The time itself travels in the pointer argument, not an address. If the head of the list
      // has not changed afterwards, nothing was deleted, and the loop stops rather than run
      // forever.
      send_message(obj(bg), kMsgBlockDelStyleKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(k->time)));
      if (bg->style_keys == k) break;
    }
  for (object* o : live_objects<object>(t->moves_positions)) send_message(o, kMsgDestroy);
  for (letter* l : live_objects<letter>(t->letter_set)) send_message(obj(l), kMsgDestroy);
  begin_camera_view(t->edit_camera, true);
  end_camera_view(t->edit_camera);
  t->prev_letter = t->next_letter = t->mark_first = t->mark_last = nullptr;
  if (t->event_demon)
    for (demon* k = t->event_demon->first_kid; k;) {
      // Read before the message, since the demon may be destroyed by it.
      demon* next = k->next_sibling;
      if (agent* a = as_agent(k); a && a->type == 1) send_message(a, kMsgDestroy);
      k = next;
    }
  // The new block starts where a fresh start puts the first one, not on
  // the line the cursor last stood on.
  camera* kept_camera = t->saved_camera;
  // The sizes (set again below) and the view of a fresh start: with those of
  // the title just deleted, its view scrolled along, the cursor and the
  // baseline would stand apart from the reloaded block until the first key.
  t->point_size = 50;
  t->tab_size = 150;
  t->leading = 10;
  if (t->edit_view_demon) view_demon_home_camera(t->edit_view_demon, nullptr, nullptr);
  init_titler_geometric_state(t);
  // The geometric reset must not replace the saved camera, so the earlier one is put back.
  t->saved_camera = kept_camera;
  t->current_line = nullptr;
  for (text_line* l : live_objects<text_line>(t->line_set)) send_message(obj(l), kMsgDestroy);
  t->current_block = nullptr;
  for (text_block* b : live_objects<text_block>(t->block_set)) titler_destroy_block(t, b);
  // Copied letters share attributes (and their fonts) with the title: they
  // stay, so that what was copied before a clear can still be pasted.
  std::vector<letter*> pasted;
  paste_buffer_letters(&pasted);
  // The current attribute and font are spared as well, because the new block is made before their
  // replacements exist.
  std::vector<text_attribute*> kept_attributes = {t->current_attribute};
  std::vector<font*> kept_fonts = {t->current_font};
  for (letter* l : pasted)
    if (text_attribute* a = attribute_of(l)) {
      kept_attributes.push_back(a);
      kept_fonts.push_back(a->font);
    }
  auto kept = [](const auto& all, const auto* o) { return std::find(all.begin(), all.end(), o) != all.end(); };
  for (font* f : live_objects<font>(t->font_set))
    if (!kept(kept_fonts, f)) send_message(&f->base.header, kMsgDestroy);
  for (text_attribute* a : live_objects<text_attribute>(t->attribute_set))
    if (!kept(kept_attributes, a)) send_message(&a->header, kMsgDestroy);

  t->current_block = titler_new_text_block(t);
  if (t->current_block) send_message(obj(t->current_block), kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  if (t->event_demon && t->event_demon->first_kid) {
    event all = {};
    all.code = kMsgAgentEnable;
    all.propagate = 255;
    send_message(t->event_demon->first_kid, kMsgAgentEnable, nullptr, &all);
  }
  if (t->current_block) t->current_block->base.base.header.flags &= static_cast<uint16_t>(~kFlagMarginsHidden);
  titler_load_clear_dbase(t);

  init_titler_surface_attribute(t);
  if (directory_demon_record* r = directory_demon_of(t->font_tool)) r->file_name[0] = 0;
  init_titler_fonts(t);
  // Set again after the load and font steps, because the new attribute and the value fields below
  // take these numbers.
  t->point_size = 50;
  t->tab_size = 150;
  t->leading = 10;
  t->current_attribute =
      create_text_attribute(t->attribute_set, nullptr, t->point_size, t->current_font, &t->current_surface);
  for (auto [field, value] : {std::pair{t->point_size_value, t->point_size}, std::pair{t->tabs_value, t->tab_size},
                              std::pair{t->leading_value, t->leading}})
    if (field) send_message(field, kMsgUpdateValue, nullptr, &value);
  if (t->justify_menu) {
    int left = 0;
    send_message(t->justify_menu, kMsgUpdateValue, nullptr, &left);
    send_message(t->justify_menu, kMsgDraw);
  }
  keyframer_update();
}

void titler_set_title_name(titler* t) {
  if (!t->current_block || !t->title_name_demon) return;
  char name[kBrowserAnswerSize] = {};
  send_message(t->title_name_demon, kMsgGetValue, nullptr, name);
  // Every live block gets the name, not just the current one, which serves here only as a
  // precondition.
  for (text_block* b : live_objects<text_block>(t->block_set)) send_message(obj(b), kMsgSetName, nullptr, name);
}

void destroy_titler(titler* t) {
  if (!t) return;
  for (ic** list : {&t->letter_select_ics, &t->marker_select_ics, &t->margin_select_ics, &t->baseline_select_ics})
    destroy_iclist(list);
  // The global is cleared only when it points at this titler, so another one stays reachable.
  if (the_titler == t) the_titler = nullptr;
  // Released with free, so the titler must come from malloc or calloc, and no C++ destructor runs
  // for its members.
  std::free(t);
}

void titler_push_render_style_menu(demon* d) {
  // user_data must hold the demon to push; when it is null, nothing happens.
  if (d && d->user_data) send_message(static_cast<demon*>(d->user_data), kMsgPush, inq_demon_god());
}

}  // namespace orvane
