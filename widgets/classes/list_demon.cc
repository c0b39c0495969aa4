// List demons: a page of text rows over a sorted set of names (directories,
// "/name", first), scrolled by a vertical interval slider.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "core/key_codes.h"
#include "core/plane_geometry.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Keeps names in a sorted set and shows row_count of them at a time, starting at index first.
// Names arrive by message and rows are created as the first page fills; ld_draw then limits first
// to the valid range and sends each row the name at its index. Keys and the slider both work out a
// new first and go through scroll_to, which sends a scroll message that ends in a redraw. A press
// on a row copies its full name to read_name and to the list's selected field, then fires the
// selection list. The slider counts in negative numbers, with 0 for the first name, so that its
// upper end is the top of the list.
object_class* List_Demon_Class = nullptr;
set* List_Demon_Set = nullptr;
// Shared by all lists: a press on a row in any of them overwrites it. The list's own selected
// field keeps the choice per list.
char read_name[kListNameSize];

// A balanced tree keeps a directory of tens of thousands of entries from
// costing a walk of the whole list per name.
struct list_names {
  // The set treats names that compare as 0 as one entry, which is how ld_add_name detects
  // duplicates.
  struct order {
    bool operator()(const std::string& a, const std::string& b) const {
      return list_demon_compare_names(a.c_str(), b.c_str()) < 0;
    }
  };
  std::set<std::string, order> names;
  // The place of the name read last: a scan by index then steps from it
  // instead of walking from the first name each time. Any change drops it.
  mutable int cached_index = -1;
  mutable std::set<std::string, order>::const_iterator cached;
};

namespace {

list_demon* as_list(object* o) { return static_cast<list_demon*>(o); }
event* rec(void* r) { return static_cast<event*>(r); }

// The bar is 25 wide and the rows start at 29, which leaves a gap of 4 between them.
constexpr int kRowsX = 29;
constexpr int kBarWidth = 25;

void set_bar(list_demon* l, void* sender, float low, float high, int code) {
  float pair[2] = {low, high};
  send_message(l->scrollbar, code, sender, pair);
}

// The name at index i, or null past the end.
const std::string* name_at(const list_demon* l, int i) {
  if (!l->names || i < 0 || i >= static_cast<int>(l->names->names.size())) return nullptr;
  const list_names& n = *l->names;
  const int from = n.cached_index;
  // Takes the shorter walk when going back. With 100 cached, index 40 is reached in 40 steps from
  // the start, index 60 in 40 steps back. ld_draw asks for falling indexes, so after its first
  // read each one costs a single step.
  if (from < 0 || i < from / 2) {
    n.cached = std::next(n.names.begin(), i);
  } else {
    n.cached = std::next(n.cached, i - from);
  }
  n.cached_index = i;
  return &*n.cached;
}

// The row (0 at the top) of a kid of the rows demon; the first kid is the
// lowest row.
int row_index(const list_demon* l, const demon* row) {
  // Kids are counted from the bottom, rows from the top, so the place is turned round: of 5 kids
  // the first is row 4 and the last row 0. A demon that is not among them gives -1.
  int n = 0, at = -1;
  for (demon* k = l->rows->first_kid; k; k = k->next_sibling, ++n)
    if (k == row) at = n;
  return at < 0 ? -1 : n - 1 - at;
}

int ld_add_name(object* o, void* sender, void* argument, void*) {
  list_demon* l = as_list(o);
  const char* name = static_cast<const char*>(argument);
  if (!name || !l->names) return 0;
  // A name of exactly kListNameSize characters is refused too, since the terminating zero needs a
  // place in read_name and selected.
  if (std::strlen(name) >= static_cast<size_t>(kListNameSize)) {
    std::fprintf(stderr, "ERROR: name too long for a list: %.40s...\n", name);
    return 0;
  }
  auto placed = l->names->names.insert(name);
  if (!placed.second) return 0;
  // The new name may have shifted the indexes after it, so the remembered place no longer matches
  // its number.
  l->names->cached_index = -1;
  // Only whether it lands on the first page matters: look no further.
  int before = 0;
  for (auto it = l->names->names.begin(); it != placed.first && before < l->row_count; ++it) ++before;
  if (before < l->row_count && l->rows) {
    int rows_made = 0;
    for (demon* k = l->rows->first_kid; k; k = k->next_sibling) ++rows_made;
    // While the page is not full, each new name adds one row at the next free place, wherever the
    // name itself sorts. The text given here is provisional: ld_draw hands out the names in order,
    // so a draw must follow the adding.
    if (rows_made < l->row_count) {
      text_demon* row = create_text_demon(Text_Demon_Set, l->font, name, l->rows->box[2],
                                          l->row_height, 1, 0);
      if (row) {
        row->box[0] = l->rows->box[0];
        // Rows are stacked down from the top edge: with row_height 20 in a box 200 high, the first
        // lies 180 above the bottom and the second 160.
        row->box[1] = static_cast<int16_t>(l->rows->box[1] + l->rows->box[3] -
                                           l->row_height * (rows_made + 1));
        add_demon(row, l->rows);
      }
    }
  }
  ++l->name_count;
  // Up to a full page the bar keeps its starting range. With 30 names and 10 rows it gets -29 to 0
  // for all the names, then -9 to 0 for the first page.
  if (l->name_count > l->row_count) {
    set_bar(l, sender, static_cast<float>(-(l->name_count - 1)), 0, 71);
    set_bar(l, sender, static_cast<float>(-(l->row_count - 1)), 0, 8);
  }
  return 0;
}

// Empties the list for refilling: rows and names both go, and ld_add_name makes the rows anew. The
// selection list and the selected name are kept.
int ld_init(object* o, void* sender, void*, void*) {
  list_demon* l = as_list(o);
  l->first = 0;
  if (l->rows) {
    for (demon* k = l->rows->first_kid; k;) {
      // The sibling is read before the destroy message, after which k may no longer be used.
      demon* next = k->next_sibling;
      send_message(k, kMsgDestroy);
      k = next;
    }
    l->rows->first_kid = l->rows->kid_under_cursor = nullptr;
  }
  if (l->names) {
    l->names->names.clear();
    l->names->cached_index = -1;
  }
  l->name_count = 0;
  set_bar(l, sender, static_cast<float>(-(l->row_count - 1)), 0, 71);
  set_bar(l, sender, static_cast<float>(-(l->row_count - 1)), 0, 8);
  return 0;
}

int ld_draw(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  if (widget_visible(l)) {
    set_win_do(l);
    if (l->rows) gl_draw_box(l->rows->box);
    // The order of the two limits matters: 3 names in 10 rows give -7 here, which the next line
    // lifts to 0.
    if (l->first > l->name_count - l->row_count) l->first = l->name_count - l->row_count;
    if (l->first < 0) l->first = 0;
    if (l->rows && l->rows->first_kid) {
      int rows = 0;
      for (demon* k = l->rows->first_kid; k; k = k->next_sibling) ++rows;
      // The first kid is the lowest row; with fewer names than rows the rows
      // still show the names from the top.
      int index = l->first + l->row_count - 1;
      // The lowest row gets the highest index. With first 5, 10 rows and 30 names that is 14,
      // counting down to 5 at the top; with 3 names and 3 rows it is 2, counting down to 0.
      if (index > l->name_count - 1) index = l->name_count - 1;
      for (demon* k = l->rows->first_kid; k; k = k->next_sibling, --index) {
        const std::string* n = name_at(l, index);
        send_message(k, kMsgSetValue, nullptr, const_cast<char*>(n ? n->c_str() : ""));
      }
    }
    if (l->first_kid) {
      event e{};
      e.code = kMsgDemonDraw;
      e.propagate = 255;
      send_message(l->first_kid, kMsgDemonDraw, l, &e);
    }
  }
  return demon_next_do(l, nullptr, rec(argument));
}

// Both messages carry a negative count, held in the pointer argument itself and not behind it.
// From 5 to 12, the up message gets -7 and its handler subtracts it; from 12 to 5, the down
// message gets -7 and its handler adds it. An unchanged position sends nothing, so nothing is
// redrawn.
void scroll_to(list_demon* l, int fresh) {
  if (fresh > l->first)
    send_message(l, kMsgListScrollUp, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(l->first - fresh)));
  else if (fresh < l->first)
    send_message(l, kMsgListScrollDown, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(fresh - l->first)));
}

// Moves first without checking the range, which is left to ld_draw. A hidden list ignores the
// message and keeps its position.
int ld_up_scroll(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  if (!widget_visible(l)) return 0;
  l->first -= static_cast<int>(reinterpret_cast<intptr_t>(argument));
  return draw_self(l), 0;
}

int ld_down_scroll(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  if (!widget_visible(l)) return 0;
  l->first += static_cast<int>(reinterpret_cast<intptr_t>(argument));
  return draw_self(l), 0;
}

bool pointer_on(const demon* button, const int16_t* at) { return button && in_box(button->box, at); }

constexpr int kWheelRows = 3;

// The wheel, Page Up and Page Down, Home and End scroll the names; the bar
// follows. Other keys go on to the row under the pointer.
int ld_keystroke(object* o, void* sender, void* argument, void* extra) {
  list_demon* l = as_list(o);
  const event* record = rec(argument);
  if (!l || !record || !is_scroll_key(record->keystroke)) return demon_generic(o, sender, argument, extra);
  if (!widget_input_on(l)) return 0;
  // The highest allowed first: 20 for 30 names in 10 rows. The floor of 0 for short lists also
  // keeps the clamp below valid, as its upper bound must not lie under its lower one.
  const int last_first = std::max(l->name_count - l->row_count, 0);
  int fresh = l->first;
  switch (record->keystroke) {
    case kKeyWheelUp: fresh -= kWheelRows; break;
    case kKeyWheelDown: fresh += kWheelRows; break;
    case kKeyPageUp: fresh -= l->row_count; break;
    case kKeyPageDown: fresh += l->row_count; break;
    case kKeyHome: fresh = 0; break;
    case kKeyEnd: fresh = last_first; break;
    default: break;
  }
  fresh = std::clamp(fresh, 0, last_first);
  // At either end of the list the key has no effect and costs no redraw.
  if (fresh == l->first) return 0;
  scroll_to(l, fresh);
  // The bar's interval is the page's rows counted down from 0 at the top.
  if (l->name_count > l->row_count)
    set_bar(l, nullptr, static_cast<float>(-(fresh + l->row_count - 1)), static_cast<float>(-fresh), 8);
  return 0;
}

// Called through the slider's listener list. With the pointer on a jog button it moves by a page,
// otherwise it turns the slider's interval into a first index. A list that fits on one page stays
// at 0.
int ld_scrollbar(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  if (!widget_input_on(l)) return 0;
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  auto* bar = static_cast<interval_slider*>(l->scrollbar);
  const bool more = l->name_count > l->row_count;
  const int last_first = l->name_count - l->row_count;
  int fresh;
  // The low end of the bar is the end of the list, so jog_min pages forward and jog_max back.
  // During a drag the buttons are not tested, so passing over one does not page.
  if (!bar->dragging && pointer_on(bar->jog_min, at)) {
    fresh = more ? std::min(l->first + l->row_count, last_first) : 0;
  } else if (!bar->dragging && pointer_on(bar->jog_max, at)) {
    fresh = more ? std::max(l->first - l->row_count, 0) : 0;
  } else {
    float domain[2] = {0, 0};
    send_message(bar, kMsgIntervalGetDomain, l, domain);
    const float* interval = argument ? static_cast<const float*>(argument) : bar->interval;
    if (!more) {
      // The two ends are compared after rounding, so small float errors do not keep the list from
      // reaching its first or last page. An interval that fills the whole domain is also caught
      // here, before the division below would get a zero divisor.
      fresh = 0;
    } else if (std::lround(interval[0]) == std::lround(domain[0])) {
      fresh = last_first;
    } else if (std::lround(interval[1]) == std::lround(domain[1])) {
      fresh = 0;
    } else {
      // Domain -29 to 0 with interval -14 to -5 gives s = 9 and c = -9.5, so (0 - 4.5 + 9.5) / (29
      // - 9) * 20 = 5. The cast drops any fraction.
      const double s = interval[1] - interval[0], c = (interval[0] + interval[1]) / 2.0;
      fresh = static_cast<int>((domain[1] - s / 2 - c) / ((domain[1] - domain[0]) - s) * last_first);
    }
  }
  scroll_to(l, fresh);
  return 0;
}

void fire_selection(list_demon* l) {
  for (ic* e = l->selection_list; e;) {
    // The next entry is taken first, so the walk does not touch e again after its receiver has
    // run.
    ic* next = e->next;
    send_message(e->receiver, e->code, e->sender, e->argument);
    e = next;
  }
}

// Also handles the double click, which therefore fires the selection list as well. Presses outside
// the rows go on to the kid under the pointer with their own code.
int ld_b1_down(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  event* record = rec(argument);
  if (!widget_input_on(l) || !l->kid_under_cursor) return 0;
  if (l->kid_under_cursor == l->rows) {
    demon* row = l->rows->kid_under_cursor;
    if (!row) return 0;
    // The row loses its highlight while pressed; ld_b1_up gives it back on release.
    send_message(row, kMsgDemonDehilite, l, record);
    send_message(row, kMsgGetValue, l, read_name);
    // The row's text field is shorter than the longest name; the name
    // itself is what was listed there.
    const std::string* n = name_at(l, l->first + row_index(l, row));
    if (n) copy_bounded(read_name, kListNameSize, n->c_str());
    // Both copies of the name must be in place before the selection list fires, since its
    // receivers may read either.
    copy_bounded(l->selected, kListNameSize, read_name);
    fire_selection(l);
    return 0;
  }
  return send_message(l->kid_under_cursor, record ? record->code : 38, l, record);
}

int ld_b1_up(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  event* record = rec(argument);
  if (!widget_input_on(l) || !l->kid_under_cursor) return 0;
  if (l->kid_under_cursor == l->rows) {
    if (l->rows->kid_under_cursor) send_message(l->rows->kid_under_cursor, kMsgDemonHilite, l, record);
    return 0;
  }
  return send_message(l->kid_under_cursor, record ? record->code : 37, l, record);
}

// On the rows this means no choice: it fires the same selection list with selected empty, so a
// receiver must check for an empty name. read_name is left as it was.
int ld_b2_down(object* o, void*, void* argument, void*) {
  list_demon* l = as_list(o);
  event* record = rec(argument);
  if (!widget_input_on(l) || !l->kid_under_cursor) return 0;
  if (l->kid_under_cursor == l->rows) {
    l->selected[0] = 0;
    fire_selection(l);
    return 0;
  }
  return send_message(l->kid_under_cursor, kMsgButton2Down, l, record);
}

int ld_destroy(object* o, void* sender, void* argument, void* extra) {
  list_demon* l = as_list(o);
  // The list owns its selection list and its names, and frees them while the deleted flag is
  // clear. Nulling names lets name_at and ld_add_name answer later calls as for an empty list.
  if (!(l->flags & kFlagDeleted)) {
    destroy_iclist(&l->selection_list);
    delete l->names;
    l->names = nullptr;
  }
  return demon_destroy(o, sender, argument, extra);
}

}  // namespace

// The text belongs to the set: the pointer holds while names are added but ends with ld_init or
// the list's destruction. An index outside the list gives null.
const char* list_demon_name(const list_demon* l, int index) {
  const std::string* n = name_at(l, index);
  return n ? n->c_str() : nullptr;
}

// This decides the order of the set, so it must stay consistent: changing the sign for one pair
// without its mirror would break lookup. "/tmp" comes before "bin", and "/" alone before "/tmp".
// Within each group the order is by bytes, so "Zeta" precedes "alpha".
int list_demon_compare_names(const char* a, const char* b) {
  const bool da = a[0] == '/', db = b[0] == '/';
  if (da && !db) return -1;
  if (db && !da) return 1;
  if (!da) return std::strcmp(a, b) < 0 ? -1 : (std::strcmp(a, b) > 0 ? 1 : 0);
  if (a[1] && b[1]) {
    const int c = std::strcmp(a + 1, b + 1);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (!a[1] && !b[1]) return 0;
  return a[1] ? 1 : -1;
}

object_class* create_list_demon_class() {
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "list_demon class ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = ld_destroy;
  cls->slots[kMsgInit] = ld_init;
  cls->slots[kMsgDemonDraw] = ld_draw;
  // Release of either button shares one handler, so the row gets its highlight back after a
  // second-button press too.
  cls->slots[kMsgButton1Up] = cls->slots[kMsgButton2Up] = ld_b1_up;
  cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = ld_b1_down;
  cls->slots[kMsgButton2Down] = ld_b2_down;
  cls->slots[kMsgKeystroke] = ld_keystroke;
  cls->slots[kMsgListAddName] = ld_add_name;
  cls->slots[kMsgListScrollUp] = ld_up_scroll;
  cls->slots[kMsgListScrollDown] = ld_down_scroll;
  cls->slots[kMsgListScrollbar] = ld_scrollbar;
  return cls;
}

// The null pointers matter: the handlers test rows and names before use, so they can tell a list
// that is not yet built.
void list_demon_init_first(list_demon* l) {
  init_demon(l);
  l->row_count = l->name_count = l->row_height = 0;
  l->box[0] = l->box[1] = l->box[2] = l->box[3] = 0;
  l->font = 1;
  l->first = 0;
  l->selected[0] = 0;
  l->selection_list = nullptr;
  l->rows = nullptr;
  l->names = nullptr;
  l->scrollbar = nullptr;
}

list_demon* create_list_demon(set* s, int rows, int width, int height, int font, ic* selection_list) {
  if (!List_Demon_Class) {
    register_class_globals(&List_Demon_Class, &List_Demon_Set);
    List_Demon_Class = create_list_demon_class();
  }
  if (!List_Demon_Set) List_Demon_Set = create_set(sizeof(list_demon), 10, 10, List_Demon_Class);
  // At least one row, as the height is divided by the count below.
  if (rows < 1) rows = 1;
  auto* l = static_cast<list_demon*>(create_display_object(s ? s : List_Demon_Set));
  if (!l) return nullptr;
  list_demon_init_first(l);
  l->row_count = rows;
  l->box[2] = static_cast<int16_t>(width);
  l->box[3] = static_cast<int16_t>(height);
  // The division drops the remainder: 205 over 10 rows gives 20 each and leaves 5 free under the
  // last row.
  l->row_height = height / rows;
  l->font = static_cast<int16_t>(font);
  // From here the list owns the selection list and ld_destroy frees it. If creation failed above,
  // it is still the caller's.
  l->selection_list = selection_list;
  l->scrollbar = create_interval_slider(nullptr, kBarWidth, height, 0, -(rows - 1), 0, -(rows - 1), 0, 0, 0,
                                        0, 3, rows, 1, nullptr);
  if (l->scrollbar) {
    set_demon(l->scrollbar, l, 0, 0);
    add_demon(l->scrollbar, l);
    // Joins the slider to ld_scrollbar; without this entry, moving the bar would not scroll the
    // names.
    add_ic(&l->scrollbar->listeners, l->scrollbar, l, kMsgListScrollbar, nullptr);
  }
  l->rows = create_demon(nullptr, width - kRowsX, height, nullptr);
  if (l->rows) {
    set_demon(l->rows, l, kRowsX, 0);
    add_demon(l->rows, l);
    l->rows->cursor_draw = l->rows->cursor_erase = x_cursor;
  }
  l->cursor_draw = l->cursor_erase = x_cursor;
  l->names = new list_names;
  for (int code : {27, 51}) {
    event off{};
    off.code = code;
    send_message(l, code, nullptr, &off);
  }
  return l;
}

}  // namespace orvane
