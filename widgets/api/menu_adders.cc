// Menu bars, pull-downs and their choices as the application builds and
// edits them: rows stay numbered 1.. from the top and the pull-down 30 high
// per choice.

#include <cstring>
#include <deque>

#include "core/generic_demon.h"
#include "core/plane_geometry.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"

namespace orvane {

namespace {

// Builds menu bars, hangs pull-downs on their switches and edits the choices inside. A bar holds
// switches, a switch points to its pull-down, and a choice may point to a submenu, so deletion has
// to follow those pointers as well as the kid lists. Editing calls adjust the pull-down's count
// and height along with the rows. Accelerators are handed to aliasKeystroke, which keeps pointers
// to records stored here.
constexpr int kRow = 30;

#define MENU_WRAPPER(name, handler, hook)                   \
  int name(object* o, void* sender, void* record, void*) {  \
    return run_wrapped(handler, false, hook, o, sender, record); \
  }

MENU_WRAPPER(pullDownSwitchBoxIn, pulldown_switch_box_in, kHookBoxIn)
MENU_WRAPPER(pullDownSwitchBoxOut, pulldown_switch_box_out, kHookBoxOut)
MENU_WRAPPER(pullDownChoiceBoxIn, pulldown_choice_box_in, kHookBoxIn)
MENU_WRAPPER(pullDownChoiceBoxOut, pulldown_choice_box_out, kHookBoxOut)

// A command's accelerator calls the function with the argument it was
// registered with; the table keeps it for the whole run.
struct alias_call {
  pulldown_function function;
  void* argument;
};
// The alias table keeps pointers to these records. A deque leaves existing elements in place when
// emplace_back adds one; a vector could move them and leave those pointers dangling.
std::deque<alias_call>& alias_calls() {
  static std::deque<alias_call> calls;
  return calls;
}
void run_alias_call(void* call) {
  auto* c = static_cast<alias_call*>(call);
  c->function(c->argument, nullptr, nullptr);
}

bool is_choice(const demon* d) { return d && d->cls == Pulldown_Choice_Class; }
pulldown_choice* as_choice(demon* d) { return static_cast<pulldown_choice*>(d); }
int16_t s16(int v) { return static_cast<int16_t>(v); }

// The slots can be set only once the class exists, so the adders call this after adding a switch.
void wrap_switch_class() {
  if (!Pulldown_Switch_Class) return;
  Pulldown_Switch_Class->slots[kMsgBoxIn] = pullDownSwitchBoxIn;
  Pulldown_Switch_Class->slots[kMsgBoxOut] = pullDownSwitchBoxOut;
}

int draw_menu_bar(object* o, void*, void* argument, void*) {
  demon* bar = static_cast<demon*>(o);
  if (!widget_visible(bar)) return 0;
  set_win_do(bar);
  set_color_d_o(bar, 0);
  gl_fill_box_curr(bar->box);
  if (bar->first_kid) {
    // The kids get a fresh event with propagate set, while the caller's own event goes on to
    // demon_next_do.
    event e{};
    e.code = kMsgDemonDraw;
    e.propagate = 255;
    send_message(bar->first_kid, kMsgDemonDraw, bar, &e);
  }
  return demon_next_do(bar, nullptr, static_cast<event*>(argument));
}

// The bar's erase procedure: its box in the first colour of its block, as
// drawn.
int erase_menu_bar(display_object* o) {
  demon* bar = static_cast<demon*>(o);
  set_win_do(bar);
  set_color_d_o(bar, 0);
  gl_fill_box_curr(bar->box);
  return 0;
}

void drop_submenu(pulldown_choice* c);

// Forms a recursion with drop_submenu and deletePullDown, so submenus nested at greater depth go
// as well.
void delete_submenus(pulldown* p) {
  for (demon* k = p->first_kid; k; k = k->next_sibling)
    if (is_choice(k)) drop_submenu(as_choice(k));
}

int menu_bar_b1_up(object* o, void*, void*, void*) {
  demon* bar = static_cast<demon*>(o);
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  for (demon* k = bar->first_kid; k;) {
    // Read before the switch is handled, because relink_demon may change its place in the list.
    demon* next = k->next_sibling;
    if (k->cls == Pulldown_Switch_Class) {
      auto* sw = static_cast<pulldown_switch*>(k);
      // A dropped switch gets the button-up first; after that the cursor position decides between
      // relinking it and telling it that the cursor has left.
      if (sw->dropped) send_message(sw, kMsgButton1Up);
      if (in_box(sw->box, at)) {
        relink_demon(sw);
      } else {
        event e{};
        e.code = kMsgBoxOut;
        send_message(sw, kMsgBoxOut, nullptr, &e);
      }
    }
    k = next;
  }
  return 0;
}

// Pull-downs hang on the switches by pointer, so they are destroyed here before the bar itself. A
// bar already flagged as deleted skips this step.
int menu_bar_destroy(object* o, void* sender, void* argument, void* extra) {
  demon* bar = static_cast<demon*>(o);
  if (!(bar->flags & kFlagDeleted))
    for (demon* k = bar->first_kid; k; k = k->next_sibling)
      if (k->cls == Pulldown_Switch_Class && static_cast<pulldown_switch*>(k)->menu) {
        pulldown* p = static_cast<pulldown_switch*>(k)->menu;
        delete_submenus(p);
        // A popped pull-down is pushed before it is destroyed, as in deletePullDown.
        if (p->popped) send_message(p, kMsgPush);
        send_message(p, kMsgDestroy);
        static_cast<pulldown_switch*>(k)->menu = nullptr;
      }
  return demon_destroy(o, sender, argument, extra);
}

// Closes or opens a gap in the numbering: with row 3 and by -1, rows 4 and 5 become 3 and 4.
void shift_rows_after(pulldown* p, int row, int by, const demon* except) {
  for (demon* k = p->first_kid; k; k = k->next_sibling)
    if (k != except && is_choice(k) && as_choice(k)->row > row) as_choice(k)->row += by;
}

demon* bar_out(demon* bar, Widget* out) {
  if (out) *out = bar;
  return bar;
}

}  // namespace

Widget addMenuBar(Widget parent, int x, int y, int w, int h) {
  widget_get_graphics();
  generic_demon* bar = create_generic_demon(nullptr, w, h);
  if (bar) {
    // The generic demon gets its menu bar behaviour from these procedures, set before the bar is
    // placed.
    method* p = bar->procedures;
    p[kGenDraw] = draw_menu_bar;
    p[kGenB1Up] = menu_bar_b1_up;
    p[kGenB1Down] = p[kGenB1Double] = demon_generic;
    p[kGenDestroy] = menu_bar_destroy;
    bar->erase = erase_menu_bar;
    place_widget(bar, parent, x, y);
  }
  widget_put_graphics();
  return bar;
}

// Returns the pull-down, not the switch. Without a bar, no switch is made and the pull-down gets a
// null owner argument.
Widget addPullDown(Widget bar, const char* label, void* help_data) {
  pulldown_switch* sw = nullptr;
  if (bar) {
    sw = add_pulldown_switch(nullptr, label, bar);
    if (sw) sw->help_id = help_data;
    wrap_switch_class();
  }
  return add_pulldown(nullptr, sw);
}

Widget addArrowPullDown(Widget parent, int x, int y, int w, int h, void* help_data, Widget* bar) {
  demon* b = bar_out(addMenuBar(parent, x, y, w, h), bar);
  pulldown_switch* sw = add_arrow_pulldown_switch(nullptr, b);
  if (sw) sw->help_id = help_data;
  wrap_switch_class();
  return add_pulldown(nullptr, sw);
}

Widget addBevelledPullDown(Widget parent, int x, int y, int w, int h, const char* label, void* help_data,
                           Widget* switch_out, Widget* bar) {
  demon* b = bar_out(addMenuBar(parent, x, y, w, h), bar);
  pulldown_switch* sw = add_bevelled_pulldown_switch(nullptr, b, label);
  if (sw) sw->help_id = help_data;
  // Written even when no switch could be made, so the caller then reads null.
  if (switch_out) *switch_out = sw;
  wrap_switch_class();
  return add_pulldown(nullptr, sw);
}

void deletePullDown(Widget menu) {
  auto* p = static_cast<pulldown*>(menu);
  if (!p) return;
  delete_submenus(p);
  // The owner must point back to this pull-down. A submenu may carry the owner of the menu above
  // it, and without this test deleting the submenu would take the bar's switch away. It is read
  // before p is destroyed.
  pulldown_switch* sw = p->owner && p->owner->menu == p ? p->owner : nullptr;
  if (p->popped) send_message(p, kMsgPush);
  send_message(p, kMsgDestroy);
  if (!sw) return;
  demon* bar = sw->parent;
  // Saved now, because the switch is destroyed before its neighbours close the gap.
  const int x = sw->box[0], width = sw->box[2];
  sw->menu = nullptr;
  delete_demon(sw);
  send_message(sw, kMsgDestroy);
  if (!bar) return;
  // Kids to the right move left by the freed width: after removing a switch at 0, 80 wide, those
  // at 80 and 140 land at 0 and 60.
  for (demon* k = bar->first_kid; k; k = k->next_sibling)
    if (k->box[0] > x) {
      move_demon(k, s16(-width), 0);
      recursive_move_demon(k->first_kid, s16(-width), 0);
    }
}

void setPullDownSwitchLabel(Widget sw, const char* label) {
  copy_bounded(static_cast<pulldown_switch*>(sw)->label, kPulldownLabelSize, label);
}

// The text goes to the owning switch, and the pull-down then takes over the same help id. Nothing
// happens without a help id hook or an owner.
void setHelpPullDownSwitch(Widget menu, const char* text) {
  auto* p = static_cast<pulldown*>(menu);
  if (!widget_has_help_id_hook() || !p || !p->owner) return;
  reuseHelpWidget(p->owner, text);
  p->help_id = p->owner->help_id;
}

// Expects a choice, in spite of its name.
void setUpdatePullDownSwitch(Widget choice) { as_choice(choice)->copy_label = 255; }

Widget addPullDownChoice(Widget menu, Widget after, const char* label, int separator, int kind, int alias_key,
                         int alias_modifiers, const char* key_label, pulldown_function fn, void* arg,
                         Widget submenu, int state, int active) {
  auto* p = static_cast<pulldown*>(menu);
  pulldown_choice* c = add_pulldown_choice(nullptr, p, static_cast<pulldown_choice*>(after), label, separator, kind,
                                           key_label, fn, arg, static_cast<pulldown*>(submenu), state, active);
  if (!c) return nullptr;
  c->help_id = help_word_for(arg);
  pulldown_bitmap_destroy(p);
  // A choice without a function, or with a key whose low byte is 0, gets no accelerator.
  if (fn && (alias_key & 0xff)) {
    // A choice of kind 1 is toggled through the choice itself; other kinds call fn with arg from a
    // record in alias_calls, which does not depend on the choice.
    if (kind == 1)
      aliasKeystroke(alias_key, alias_modifiers, pulldown_choice_toggle, c);
    else
      aliasKeystroke(alias_key, alias_modifiers, run_alias_call, &alias_calls().emplace_back(alias_call{fn, arg}));
  }
  Pulldown_Choice_Class->slots[kMsgBoxIn] = pullDownChoiceBoxIn;
  Pulldown_Choice_Class->slots[kMsgBoxOut] = pullDownChoiceBoxOut;
  return c;
}

namespace {

void drop_submenu(pulldown_choice* c) {
  if (!c->submenu) return;
  pulldown* sub = c->submenu;
  // The link is cleared first, so the choice never points to a deleted submenu.
  c->submenu = nullptr;
  deletePullDown(sub);
}

// Takes a choice's row out of its pull-down's count and height; its submenu goes.
void take_out(pulldown_choice* c, pulldown* p) {
  // With a null pull-down only the submenu is dropped. Otherwise the count falls before the height
  // is worked out: 4 choices at 120 become 3 at 90.
  if (p) {
    pulldown_bitmap_destroy(p);
    --p->count;
    p->box[3] = s16(kRow * p->count);
  }
  drop_submenu(c);
}

}  // namespace

void deletePullDownChoice(Widget choice) {
  pulldown_choice* c = as_choice(choice);
  // Row and parent are read before the choice is destroyed; the rows below close up afterwards.
  const int row = c->row;
  auto* p = static_cast<pulldown*>(c->parent);
  take_out(c, p);
  delete_demon(c);
  send_message(c, kMsgDestroy);
  if (p) shift_rows_after(p, row, -1, nullptr);
}

// Unlinks the choice without destroying it, so it can be appended again, though its submenu is
// deleted. Count and rows change only if it really is a kid of its parent.
void removePullDownChoice(Widget choice) {
  pulldown_choice* c = as_choice(choice);
  auto* p = static_cast<pulldown*>(c->parent);
  bool kid = false;
  for (demon* k = p ? p->first_kid : nullptr; k; k = k->next_sibling) kid = kid || k == c;
  take_out(c, kid ? p : nullptr);
  if (kid) {
    delete_demon(c);
    shift_rows_after(p, c->row, -1, nullptr);
  }
}

void appendPullDownChoice(Widget choice, Widget menu) {
  pulldown_choice* c = as_choice(choice);
  auto* p = static_cast<pulldown*>(menu);
  // The pull-down grows to fit the new choice but is never narrowed or shortened here.
  if (p->box[2] < c->box[2]) p->box[2] = c->box[2];
  ++p->count;
  if (p->box[3] < kRow * p->count) p->box[3] = s16(kRow * p->count);
  add_demon(c, p);
  // A submenu follows the choice to the switch that owns its new pull-down.
  if (c->submenu) c->submenu->owner = p->owner;
  for (demon* k = p->first_kid; k; k = k->next_sibling)
    if (k != c && is_choice(k) && as_choice(k)->row >= p->count) ++as_choice(k)->row;
}

void deletePullDownChoiceWhilstMovinItsSeparator(Widget choice) {
  pulldown_choice* c = as_choice(choice);
  // A choice in row 0 or without a separator has nothing to pass on. Otherwise the row above
  // inherits it: deleting row 3 marks row 2, whose number the deletion leaves unchanged.
  if (c->row == 0 || !c->separator) return deletePullDownChoice(c);
  const int row = c->row;
  demon* p = c->parent;
  deletePullDownChoice(c);
  for (demon* k = p ? p->first_kid : nullptr; k; k = k->next_sibling)
    if (is_choice(k) && as_choice(k)->row == row - 1) as_choice(k)->separator = 1;
}

void activatePullDownChoice(Widget choice) {
  as_choice(choice)->active = 255;
  pulldown_bitmap_destroy(static_cast<pulldown*>(choice->parent));
}

void deactivatePullDownChoice(Widget choice) {
  as_choice(choice)->active = 0;
  if (choice->parent) pulldown_bitmap_destroy(static_cast<pulldown*>(choice->parent));
}

void setPullDownChoiceLabel(Widget choice, const char* label) {
  copy_bounded(as_choice(choice)->label, kPulldownLabelSize, label);
}

// A command's accelerator keeps the argument it was registered with; this changes only the
// choice's own.
void setPullDownChoiceArgs(Widget choice, void* arg) { as_choice(choice)->argument = arg; }

// Moves one choice and shifts those in between: 5 to 2 turns rows 2, 3, 4 into 3, 4, 5, and 2 to 5
// turns 3, 4, 5 into 2, 3, 4. The caller must keep row within 1 to the count, or the numbering
// gets a gap.
void setPullDownChoiceRow(Widget choice, int row) {
  pulldown_choice* c = as_choice(choice);
  const int r = c->row;
  if (row == r || !c->parent) return;
  for (demon* k = c->parent->first_kid; k; k = k->next_sibling) {
    if (k == c || !is_choice(k)) continue;
    int& other = as_choice(k)->row;
    if (row < r && other >= row && other < r) ++other;
    if (row > r && other > r && other <= row) --other;
  }
  c->row = row;
}

// Aliases of commands point into these records, so they must not run after this;
// forget_keystroke_aliases removes them.
void menu_adders_forget() { alias_calls().clear(); }

void pressButton(Widget w) {
  if (!w) return;
  widget_get_graphics();
  gl_set_win(w->window);
  // A toggle switch is sent the on message, and a choice has its button-up handler called directly
  // with no event. Other widgets are left as they are.
  if (w->cls == Toggleswitch_Class)
    send_message(w, kMsgToggleOn);
  else if (is_choice(w))
    pulldown_choice_b1_up(w, nullptr, nullptr);
  widget_put_graphics();
}

}  // namespace orvane
