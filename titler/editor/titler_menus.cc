/*
 * Builds the TEXT panel and the title name panel, connects their controls to the titler's setters
 * and commands, and leaves the control handles in the titler. create_titler_keyboard_mode_menu
 * makes the panel first and hands it to the builders of its parts, which place their controls on
 * it at fixed positions. A press reaches its command through a small void* adapter, with the
 * titler as the user argument. The file tools share one builder driven by a table entry. The
 * surface editors hang on a sub-panel that spreads a surface over them, while their changes are
 * collected in current_surface.
 */
#include "titler/editor/titler_menus.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/demon.h"
#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/event.h"
#include "core/gl.h"
#include "core/program_files.h"
#include "core/window_demon.h"
#include "letters/font_object.h"
#include "text_style/surface.h"
#include "titler/editor/copy_paste.h"
#include "titler/editor/current_block.h"
#include "titler/editor/title_commands.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/picking.h"
#include "titler/tools/setters.h"
#include "titler/tools/surface_editors.h"
#include "widgets/api/tools_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane {

namespace {

int small() { return gl_small_screen(); }
// Picks between the two hand-made layouts: positions and sizes below come in pairs, the normal
// screen's first. The small values are not a fixed fraction of the normal ones, so a control that
// is moved needs both changed.
int sz(int normal, int small_value) { return small() ? small_value : normal; }
// Height of one control and also the step between stacked rows, so neighbours touch without
// overlapping: the normal layout has rows at 135, 165, 195 and 225, the small one at 105, 129, 153
// and 177.
int row() { return sz(30, 24); }

// Widget callbacks carry a plain void*, so the adapters below turn it back into the titler. The
// cast is unchecked: a control wired to one of them must be given a titler as its user argument,
// not the panel or the widget.
titler* of(void* p) { return static_cast<titler*>(p); }
void set_leading(void* p) { titler_set_leading(of(p)); }
void set_tab_size(void* p) { titler_set_tab_size(of(p)); }
void set_justification(void* p) { titler_set_justification_style(of(p)); }
void set_point_size(void* p) { titler_set_point_size(of(p)); }
void toggle_word_wrap(void* p) { titler_toggle_word_wrap(of(p)); }
void set_verb(void* p) { titler_set_verb(of(p)); }
void set_db_level(void* p) { titler_set_db_level(of(p)); }
void put_font_name(void* p) { titler_put_font_name(of(p)); }
void ascii_load(void* p) { titler_ascii_load(of(p)); }
void ascii_save(void* p) { titler_ascii_save(of(p)); }
void load_titles(void* p) { titler_load(of(p)); }
void save_titles(void* p) { titler_save(of(p)); }
void clear_titles(void* p) { titler_clear(of(p)); }
void paste(void* p) { titler_paste(of(p)); }
void cut(void* p) { titler_cut(of(p)); }
void copy(void* p) { titler_copy(of(p)); }
void new_block(void* p) { titler_new_column(of(p)); }

// What differs between the file tools. The strings are held by pointer, so start may name a buffer
// such as Font_dir, which must be filled before the entry is used. A question marks a writing tool
// and also decides whether add_file_tool installs the special pop procedure.
struct file_tool_entry {
  const char* prompt;
  const char* start;
  const char* suffix;
  int close_when_done;
  const char* question;  // null: a reading tool
  widget_callback accept;
  const char* window_name;
  int wx, wy;  // relative to the TEXT panel
  const char* button;
  int bx, by, bw;
};

// A file tool in its hidden "File Tool" window and the button that shows it.
demon* add_file_tool(demon* panel, titler* t, const file_tool_entry& s, Widget* button) {
  // The tool's window is square, and this one number serves as both width and height.
  const int size = sz(300, 250);
  // The window's place is the panel's own corner plus the entry's offset, the offset going through
  // design_x and design_y first. The panel therefore has to be placed before its file tools are
  // added; moving it later would not change the numbers passed here.
  demon* tool = addFileToolButton(panel, s.bx, s.by, s.bw, row(), s.button, button, s.start, s.suffix,
                                  panel->box[0] + design_x(s.wx), panel->box[1] + design_y(s.wy), size, size,
                                  s.prompt, 5, s.accept, t, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                  s.close_when_done, s.question ? 0 : 1, s.question);
  if (!tool) return nullptr;
  auto* window = static_cast<generic_demon*>(tool->parent);
  if (window) {
    name_object(s.window_name, window);
    if (s.question) {
      // A writing tool lists its directory again whenever it is shown, since files may have been
      // written in between. The pop procedure gets only the window, so the window's user data must
      // lead back to the tool.
      window->procedures[kGenPop] = pop_writing_file_tool;
      window->user_data = tool;
    }
  }
  return tool;
}

// The font tool's file field takes a bare font name (the current font's)
// without moving the tool off Font_dir; a path goes the usual way.
int font_tool_update(object* o, void* sender, void* text, void* extra) {
  const char* name = static_cast<const char*>(text);
  directory_demon_record* r = directory_demon_of(static_cast<demon*>(o));
  // Three cases go to the ordinary update: no directory record, no text, and text with a slash,
  // which is a path that may change the directory.
  if (!r || !name || std::strchr(name, '/')) return widget_dd_update(o, sender, text, extra);
  // The size includes the closing zero, so a name must be shorter than the field. A longer one is
  // dropped whole and the old name stays, rather than being cut to a name of some other font.
  if (std::strlen(name) >= sizeof r->file_name) return 0;
  std::memcpy(r->file_name, name, std::strlen(name) + 1);
  // The record and the visible field are separate copies of the name; without this message the
  // field would go on showing the old one.
  if (r->file_field) send_message(r->file_field, kMsgUpdateValue, nullptr, const_cast<char*>(name));
  return 0;
}

// The surface-editors panel's record.
struct editors_record {
  demon* fill;
  demon* outline;
  demon* dropshadow;
};

// Null until the record is attached, and null for good if its allocation failed, so callers test
// the answer.
editors_record* editors_of(object* o) {
  return static_cast<editors_record*>(static_cast<demon*>(o)->user_data);
}

// Splits one surface among the three editors: each gets the address of its own part, not of the
// whole surface. An editor that could not be made is skipped, and the others still get theirs.
void send_parts(object* o, int code, void* value) {
  editors_record* r = editors_of(o);
  auto* s = static_cast<surface*>(value);
  if (!r || !s) return;
  if (r->fill) send_message(r->fill, code, nullptr, &s->fill);
  if (r->outline) send_message(r->outline, code, nullptr, &s->outline);
  if (r->dropshadow) send_message(r->dropshadow, code, nullptr, &s->dropshadow);
}

int editors_set(object* o, void*, void* value, void*) {
  send_parts(o, 8, value);
  return 0;
}

int editors_update(object* o, void*, void* value, void*) {
  send_parts(o, 14, value);
  return 0;
}

// Hides the editors that are open along with their panel, as they are popped separately and would
// otherwise stay on the screen. Those not visible get no message.
int editors_push(object* o, void*, void*, void*) {
  if (editors_record* r = editors_of(o))
    for (demon* e : {r->fill, r->outline, r->dropshadow})
      if (e && widget_visible(e)) send_message(e, kMsgPush);
  return 0;
}

// Runs when the fill editor reports a change. The editor writes straight into the titler's current
// surface, and edit_part names the part, both before titler_set_surface_attributes is called;
// calling it earlier would hand it the old fill or the wrong part. The outline and dropshadow
// versions below keep the same order.
void fill_apply(demon* editor, titler* t) {
  send_message(editor, kMsgGetValue, nullptr, &t->current_surface.fill);
  t->edit_part = kPartFill;
  titler_set_surface_attributes(t);
}

void outline_apply(demon* editor, titler* t) {
  send_message(editor, kMsgGetValue, nullptr, &t->current_surface.outline);
  t->edit_part = kPartOutline;
  titler_set_surface_attributes(t);
}

void dropshadow_apply(demon* editor, titler* t) {
  send_message(editor, kMsgGetValue, nullptr, &t->current_surface.dropshadow);
  t->edit_part = kPartDropshadow;
  titler_set_surface_attributes(t);
}

// Adds the button that pops an editor up and answers the editor itself, which is what the record
// keeps. A null editor gets no button and leaves a null entry, which send_parts and editors_push
// skip.
demon* add_editor(demon* panel, demon* editor, int y, const char* label, int part) {
  if (!editor) return nullptr;
  if (small()) {
    // The event serves only as a carrier for the distance to move, here 50 in y and nothing in x.
    event move{};
    move.x = 0;
    move.y = 50;
    send_message(editor, kMsgMoveBy, nullptr, &move);
  }
  toggleswitch* button = add_menu_popping_toggleswitch(editor, panel, inq_demon_god(), 0, y, sz(172, 153), row(),
                                                       label, 1, 0);
  // The part number has to agree with the label the caller gives: 0 fill, 1 outline, 2 dropshadow.
  set_keyframer_part_button(button, part);
  return editor;
}

}  // namespace

// The panel must exist before any part is built, as the builders place controls on it and the file
// tools read its box. A null titler is tolerated by the handle stores, so the controls are still
// made but no handle is kept.
demon* create_titler_keyboard_mode_menu(demon* control_window, titler* t) {
  generic_demon* panel = create_generic_demon(nullptr, sz(360, 315), sz(360, 252));
  if (!panel) return nullptr;
  panel->user_data = t;
  set_demon(panel, control_window, sz(10, 4), sz(10, 4));
  add_pop_demon(panel, control_window);

  // The answers are dropped on purpose: the builders leave what is needed later in the titler.
  create_titler_style_menu(panel, t);
  create_titler_font_menu(panel, t);
  create_titler_io_menu(panel, t);
  create_titler_editors_menu(panel, t, titler_set_surface_attributes, t);
  create_database_menu(panel, t);
  create_titler_noun_verb_menu(panel, t);

  toggleswitch* b = add_toggleswitch_menu(panel, sz(183, 159), sz(225, 177), sz(172, 153), row(), "new block", 1, 0,
                                          new_block, nullptr, t, nullptr);
  add_toggleswitch_menu(panel, sz(183, 159), sz(135, 105), sz(172, 153), row(), "paste", 1, 0, paste, nullptr, t,
                        nullptr);
  // Cut and copy share one row of the right column: 183 + 86 = 269 is where copy starts, and the
  // two widths make the 172 of a full control. On a small screen 159 + 76 = 235.
  add_toggleswitch_menu(panel, sz(183, 159), sz(165, 129), sz(86, 76), row(), "cut", 1, 0, cut, nullptr, t, nullptr);
  add_toggleswitch_menu(panel, sz(269, 235), sz(165, 129), sz(86, 76), row(), "copy", 1, 0, copy, nullptr, t,
                        nullptr);
  edit_value_demon* tabs = add_integer_edit_value_demon_menu(panel, sz(5, 3), sz(35, 27), sz(172, 153), row(), 0.001,
                                                             1.7e38, 150, "Tabs:", 1, set_tab_size, t, 0);
  if (t) {
    t->new_block_toggle = b;
    t->tabs_value = tabs;
  }
  return panel;
}

demon* create_titler_style_menu(demon* panel, titler* t) {
  // The same callback and argument are given twice, where a plain command such as paste gives null
  // for the second. The callback gets the titler and not the new state.
  toggleswitch* wrap = add_toggleswitch_menu(panel, sz(183, 159), sz(105, 81), sz(172, 153), row(), "word wrap", 1, 1,
                                             toggle_word_wrap, toggle_word_wrap, t, t);
  one_of* justify = create_one_of(nullptr, sz(172, 153), row(), "Justify:", 1);
  if (justify) {
    // The states share one callback that receives only the titler, so the choice made has to be
    // found from the control, whose handle is kept in justify_menu below.
    for (const char* state : {"left", "right", "center"}) add_one_of_state(justify, state, set_justification, t);
    place_widget(justify, panel, sz(5, 3), sz(75, 57));
  }
  edit_value_demon* size = add_integer_edit_value_demon_menu(panel, sz(5, 3), sz(105, 81), sz(172, 153), row(), 0,
                                                             1.7e38, 50, "Point Size:", 1, set_point_size, t, 0);
  // The small layout's narrower control needs more room for this label than its default width
  // gives.
  if (size && small()) size->label_width = static_cast<int16_t>(size->label_width + 10);
  edit_value_demon* leading = add_integer_edit_value_demon_menu(panel, sz(5, 3), sz(5, 3), sz(172, 153), row(),
                                                                -2.9e37, 1.7e38, 10, "Leading:", 1, set_leading, t, 0);
  if (t) {
    t->style_menu = panel;
    t->word_wrap_toggle = wrap;
    t->justify_menu = justify;
    t->point_size_value = size;
    t->leading_value = leading;
  }
  return panel;
}

demon* create_titler_font_menu(demon* panel, titler* t) {
  // Must come before the entry below, whose start is the Font_dir buffer itself: the tool would
  // otherwise open on whatever the buffer held. If the path is refused as too long, the tool is
  // still made, on the old directory.
  set_font_dir(default_font_dir());
  const file_tool_entry fonts = {"Fonts", Font_dir, "kfnt", 0, nullptr, put_font_name, "font load window",
                               sz(5, 3), sz(5, 3), "load font", sz(5, 3), sz(135, 105), sz(172, 153)};
  demon* tool = add_file_tool(panel, t, fonts, nullptr);
  // Replaces just the update procedure; the tool's other procedures stay as the file tool set
  // them.
  if (tool) static_cast<generic_demon*>(tool)->procedures[kGenUpdate] = font_tool_update;
  if (t) {
    t->font_menu = panel;
    t->font_tool = tool;
  }
  return panel;
}

demon* create_titler_io_menu(demon* panel, titler* t) {
  const file_tool_entry read = {"Read Text File", ".", nullptr, 1, nullptr, ascii_load, "ascii load window",
                               sz(55, 62), sz(35, 27), "read text file", sz(183, 159), sz(35, 27), sz(172, 153)};
  // The writing tool asks before overwriting and stays open when done, while the reading tool
  // closes itself.
  const file_tool_entry write = {"Write Text File", ".", nullptr, 0, "Overwrite ascii text file", ascii_save,
                                "ascii save window", sz(55, 62), sz(5, 3), "write text file", sz(183, 159),
                                sz(5, 3), sz(172, 153)};
  demon* writer = add_file_tool(panel, t, write, nullptr);
  demon* reader = add_file_tool(panel, t, read, nullptr);
  if (t) {
    t->io_menu = panel;
    t->read_text_tool = reader;
    t->write_text_tool = writer;
  }
  return panel;
}

demon* create_titler_editors_menu(demon* panel, titler* t, void (*)(titler*), titler*) {
  generic_demon* menu = create_generic_demon(nullptr, sz(172, 153), sz(120, 86));
  if (!menu) return nullptr;
  place_widget(menu, panel, sz(5, 3), sz(165, 129));
  if (t) t->editors_menu = menu;
  // Never freed: the panel lives as long as the program.
  auto* r = static_cast<editors_record*>(std::calloc(1, sizeof(editors_record)));
  // The record is attached even when null; the set, update and push procedures test for that and
  // then do nothing.
  menu->user_data = r;
  menu->draw = null_draw;
  menu->procedures[kGenSet] = editors_set;
  menu->procedures[kGenUpdate] = editors_update;
  menu->procedures[kGenPush] = editors_push;
  if (r) {
    // Built from the bottom row up, one row step apart: 10, 40 and 70, or 4, 28 and 52 on a small
    // screen. The top button ends at 70 + 30 = 100, within the panel's height of 120.
    r->dropshadow = add_editor(menu, create_dropshadow_editor(dropshadow_apply, t), sz(10, 4), "Dropshadow Editor", 2);
    r->outline = add_editor(menu, create_outline_editor(outline_apply, t), sz(40, 28), "Outline Editor", 1);
    r->fill = add_editor(menu, create_fill_editor(fill_apply, t), sz(70, 52), "Fill Editor", 0);
  }
  set_keyframer_style_menu(menu);
  return menu;
}

demon* create_database_menu(demon* panel, titler* t) {
  // Both database windows get the same place, so whichever is shown covers the other. The three
  // buttons fill one row: load ends at 5 + 113 = 118, save runs from 123 to 236 and clear from 241
  // to 355, inside the panel's 360.
  const file_tool_entry load = {"Load Titles", ".", "tle", 1, nullptr, load_titles, "database load window",
                               sz(5, 3), sz(50, -4), "load", sz(5, 3), sz(320, 222), sz(113, 101)};
  const file_tool_entry save = {"Save Titles", ".", "tle", 0, "Overwrite database file", save_titles,
                               "database save window", sz(5, 3), sz(50, -4), "save", sz(123, 107), sz(320, 222),
                               sz(113, 101)};
  // Start as null so that the titler gets null handles, not garbage, if a tool cannot be made.
  Widget load_button = nullptr, save_button = nullptr;
  demon* loader = add_file_tool(panel, t, load, &load_button);
  demon* saver = add_file_tool(panel, t, save, &save_button);
  toggleswitch* clear = add_toggleswitch_menu(panel, sz(241, 211), sz(320, 222), sz(114, 101), row(), "clear", 1, 0,
                                              clear_titles, nullptr, t, nullptr);
  if (t) {
    t->load_titles_tool = loader;
    t->save_titles_tool = saver;
    t->load_titles_toggle = load_button;
    t->save_titles_toggle = save_button;
    t->clear_toggle = clear;
  }
  return panel;
}

demon* create_titler_noun_verb_menu(demon* panel, titler* t) {
  toggleswitch* block = add_toggleswitch_menu(panel, sz(183, 159), sz(195, 153), sz(172, 153), row(), "select block",
                                              1, 1, set_db_level, set_db_level, t, t);
  toggleswitch* kern = add_toggleswitch_menu(panel, sz(183, 159), sz(75, 57), sz(172, 153), row(), "kern", 1, 1,
                                             set_verb, set_verb, t, t);
  if (t) {
    t->noun_verb_menu = panel;
    t->select_block_toggle = block;
    t->kern_toggle = kern;
  }
  return panel;
}

demon* create_titler_text_block_menu(demon* button_panel, titler* t) {
  demon* panel = create_demon(nullptr, sz(350, 309), sz(40, 30), nullptr);
  if (!panel) return nullptr;
  set_demon(panel, button_panel, sz(5, 3), sz(125, 107));
  // Added with add_demon, not add_pop_demon as the TEXT panel is, so this panel needs no toggle to
  // show it.
  add_demon(panel, button_panel);
  text_demon* name = create_text_demon(nullptr, 1, "Title Name: unnamed", sz(340, 303), sz(30, 24), 1, 0);
  if (name) {
    set_demon(name, panel, sz(5, 3), sz(5, 3));
    add_demon(name, panel);
  }
  if (t) t->title_name_demon = name;
  return panel;
}

int pop_writing_file_tool(object* window, void* sender, void* event, void*) {
  // The window is shown first; what follows only refreshes the tool inside it.
  popup_iris_window(window, sender, event);
  if (auto* tool = static_cast<demon*>(static_cast<demon*>(window)->user_data)) {
    // Without a name the answer ends in "/.suffix", which set back would
    // show ".suffix" as the name, typing then going on after it.
    if (directory_demon_record* r = directory_demon_of(tool); r && !r->file_name[0]) {
      set_directory_demon(tool, nullptr, nullptr, nullptr);
      return 0;
    }
    char state[kBrowserAnswerSize] = {};
    // Getting the value and setting the same value back changes nothing the user chose, but makes
    // the tool read its directory again.
    send_message(tool, kMsgGetValue, nullptr, state);
    send_message(tool, kMsgUpdateValue, nullptr, state);
  }
  return 0;
}

int set_font_dir(const char* path) {
  if (!path) return 0;
  // Equality is refused too, because the closing zero needs the last place: with room for 255
  // characters, a path of 255 is taken and one of 256 is not.
  if (std::strlen(path) >= static_cast<size_t>(kFontDirSize)) {
    // Quoting 60 characters keeps the dialog small and cannot run past the path's end, as a path
    // that gets here is far longer.
    const std::string text = "Font directory too long (at most " + std::to_string(kFontDirSize - 1) +
                             " characters):\n" + std::string(path, 60) + "...";
    message(text.c_str());
    return 0;
  }
  std::memcpy(Font_dir, path, std::strlen(path) + 1);
  return 1;
}

const char* default_font_dir() {
  // Static so that the returned pointer outlives the call. The next call replaces the text, so a
  // caller that keeps the path must copy it, as set_font_dir does.
  static std::string dir;
  dir = setting_or_program_directory("ORVANE_FONT_DIR", "fonts", "/usr/lib/orvane/fonts");
  return dir.c_str();
}

}  // namespace orvane
