// Pull-down menus: switches in a menu bar that drop columns of choices in
// the overlay planes. While the button is held the bar and the shown
// pull-downs live under the pulldown god, a screen-sized demon holding a
// modal event filter, and go back when the button is released.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/demon_draw.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/plane_geometry.h"
#include "platform/gfx/gfx.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Runs press-and-hold menus. A press on a switch moves its bar under a screen-sized god demon,
// pops the switch's pull-down and installs an event filter; while the button stays down, entering
// switches and choices opens and closes further pull-downs. Release notes the choice under the
// pointer, takes the menus down, puts the bar back and then runs the choice. The popped flag, the
// owner link and the open_submenu chain tie the pull-downs together, and the static bar pointers
// carry a press through to its release.
object_class* Pulldown_Switch_Class = nullptr;
set* Pulldown_Switch_Set = nullptr;
object_class* Pulldown_Class = nullptr;
set* Pulldown_Set = nullptr;
object_class* Pulldown_Choice_Class = nullptr;
set* Pulldown_Choice_Set = nullptr;

namespace {

int pulldown_text_color[3] = {0, 0, 0};
int pulldown_fill_color[3] = {120, 120, 120};
int pulldown_bevel_color[3] = {240, 240, 240};

generic_demon* pulldown_god = nullptr;
// The held bar and the parent it goes back to. switch_b1_down sets both; pulldown_god_b1_up and
// pulldown_forget clear them.
demon* pulled_bar = nullptr;
demon* pulled_bar_parent = nullptr;
// Set while a pull-down draws its rows, so the rows do not enter the
// overlay again.
bool drawing_rows = false;

// The height of one choice. add_pulldown_choice sizes pull-downs in these units and layout_row
// places rows by them, so both must use the same constant.
constexpr int kRow = 30;
constexpr int kFont = 9;

int16_t s16(int v) { return static_cast<int16_t>(v); }
event* rec(void* r) { return static_cast<event*>(r); }
pulldown_switch* as_switch(object* o) { return static_cast<pulldown_switch*>(o); }
pulldown* as_pd(object* o) { return static_cast<pulldown*>(o); }
pulldown_choice* as_choice(object* o) { return static_cast<pulldown_choice*>(o); }
bool is_choice(const demon* d) { return d && Pulldown_Choice_Class && d->cls == Pulldown_Choice_Class; }

// Null or empty text measures zero without a call to the graphics layer. The measure is made in
// kFont, so it holds only for text drawn in that font.
int text_width(const char* text, int16_t* height = nullptr) {
  int16_t extent[2] = {0, 0};
  if (text && text[0]) gl_inq_text_extent(text, extent, kFont);
  if (height) *height = extent[1];
  return extent[0];
}

void screen_size(int16_t size[2]) {
  size[0] = inq_demon_god() ? inq_demon_god()->box[2] : 1280;
  size[1] = inq_demon_god() ? inq_demon_god()->box[3] : 1024;
}

// Each call needs a matching end_overlay; until then drawing uses full-screen coordinates and the
// overlay draw mode.
void begin_overlay() {
  gl_fullscrn();
  gl_fullscreenspace();
  gl_set_draw_mode(0, 1);
}

void end_overlay() {
  gl_set_draw_mode(0, 0);
  gl_endfullscrn();
  gl_screenspace();
}

void value(int v) { gl_set_overlay_draw_value(v); }

void poly(std::initializer_list<std::pair<int, int>> points) {
  // There is room for eight points and no check; the callers here pass three or four.
  int p[8][2];
  int n = 0;
  for (auto& q : points) {
    p[n][0] = q.first;
    p[n][1] = q.second;
    ++n;
  }
  gfx::polf2i(n, p);
}

void line(int x1, int y1, int x2, int y2) {
  gfx::move2i(x1, y1);
  gfx::draw2i(x2, y2);
}

void send_plain(demon* d, int code, void* sender = nullptr) {
  event e{};
  e.code = code;
  send_message(d, code, sender, &e);
}

bool popped(const pulldown* p) { return p && p->popped; }

// Push (47) to a pull-down and its chain of open submenus.
void push_chain(pulldown* p) {
  for (pulldown* q = p; q;) {
    // The link is read first because pd_push clears it. pd_push closes a popped submenu itself, so
    // the next send may find it already closed and return at once.
    pulldown* next = q->open_submenu;
    send_message(q, kMsgPush);
    q = next;
  }
}

bool overlaps(const int16_t* a, const int16_t* b) {
  // The tests are strict, so boxes that merely touch do not overlap: one from 0 to 10 and one
  // starting at 10 give false.
  return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

// ---- switch ----

int pulldown_switch_draw(display_object* o) {
  pulldown_switch* s = static_cast<pulldown_switch*>(o);
  set_win_do(s);
  pulldown_switch_box(nullptr, s->box, s->color_block, 0, s->dropped ? 255 : 0);
  set_color_d_o(s, s->hilited ? 7 : 1);
  draw_text_box(s->font, s->label, s->box);
  return 0;
}

int bevelled_pulldown_switch_draw(display_object* o) {
  pulldown_switch* s = static_cast<pulldown_switch*>(o);
  int16_t h = 0;
  text_width(s->label, &h);
  const int16_t box[4] = {s16(s->box[0] + 10), s16(s->box[1] + s->box[3] / 2 - h / 2), s16(s->box[2] - 20), h};
  set_win_do(s);
  gl_bevelled_box(nullptr, s->box, s->color_block, s->hilited ? 255 : 0);
  set_color_d_o(s, 1);
  draw_text_left_box(s->font, s->label, box);
  return 0;
}

int arrow_pulldown_switch_draw(display_object* o) {
  pulldown_switch* s = static_cast<pulldown_switch*>(o);
  set_win_do(s);
  arrow_pulldown_switch_box(nullptr, s->box, s->color_block, s->hilited ? 255 : 0, 0);
  return 0;
}

void place_below(pulldown_switch* s, bool raise) {
  pulldown* p = s->menu;
  p->box[0] = s->box[0];
  // The menu hangs with its top edge on the switch's bottom edge: a switch at y 980 and a menu 90
  // high give 890. Without raise the result may be negative, and pulldown_bevelled_box lifts it
  // when drawing.
  int y = s->box[1] - p->box[3];
  if (raise && y < 0) y = 0;
  p->box[1] = s16(y);
}

int switch_b1_down(object* o, void*, void*, void*) {
  pulldown_switch* s = as_switch(o);
  demon* bar = s->parent;
  if (!bar) return 0;
  pulled_bar = bar;
  s->dropped = 255;
  if (!pulldown_god) create_pulldown_god();
  // The parent is noted before the bar is unlinked, as release needs it to put the bar back.
  pulled_bar_parent = bar->parent;
  delete_demon(bar);
  add_demon(pulldown_god, inq_demon_god());
  add_demon(bar, pulldown_god);
  relink_demon(bar);
  if (s->menu) {
    // The box must be settled before the pop, because pd_pop draws the menu at once.
    place_below(s, false);
    send_message(s->menu, kMsgPop);
  }
  // Paired with pop_event_filter in pulldown_god_b1_up; each press that gets here needs one
  // release there.
  push_event_filter(pulldown_god, 7);
  if (s->draw) s->draw(s);
  return 0;
}

}  // namespace

int pulldown_switch_box_in(object* o, void*, void*, void*) {
  pulldown_switch* s = as_switch(o);
  demon* bar = s->parent;
  if (bar) {
    for (demon* k = bar->first_kid; k; k = k->next_sibling) {
      // A bar may hold kids of other classes; the class test keeps the cast to a switch valid.
      if (k == s || k->cls != Pulldown_Switch_Class) continue;
      pulldown_switch* other = as_switch(k);
      if (other->dropped || other->hilited) {
        other->dropped = 0;
        other->hilited = 0;
        send_plain(other, 19);
      }
      push_chain(other->menu);
    }
  }
  // Menus open on entry only in the middle of a press, with the button down and the god linked
  // under the root. Otherwise the pointer just highlights the switch.
  if (gl_inq_b1_down() && pulldown_god_setup() && s->menu) {
    if (!popped(s->menu)) {
      place_below(s, true);
      send_message(s->menu, kMsgPop);
    }
    s->dropped = 255;
  }
  if (s->hilite) s->hilite(s);
  return 0;
}

int pulldown_switch_box_out(object* o, void*, void*, void*) {
  pulldown_switch* s = as_switch(o);
  if (!s->dropped) {
    if (s->dehilite) s->dehilite(s);
    return 0;
  }
  int switches = 0;
  for (demon* k = s->parent ? s->parent->first_kid : nullptr; k; k = k->next_sibling) ++switches;
  if (switches > 1) {
    int16_t at[2];
    gl_get_valuator(&at[0], &at[1]);
    // The pointer has gone from the switch into its own open menu, so the menu must stay up.
    if (s->menu && popped(s->menu) && in_box(s->menu->box, at)) return 0;
    s->dropped = 0;
    if (s->menu) send_message(s->menu, kMsgPush);
    if (s->dehilite) s->dehilite(s);
    return 0;
  }
  // The only switch of its bar keeps its pull-down while the pointer goes there.
  return 0;
}

namespace {

int switch_b1_up(object* o, void*, void*, void*) {
  pulldown_switch* s = as_switch(o);
  s->dropped = 0;
  // A pull-down that is already closed ignores this, so it does not matter if the menu got its own
  // push first.
  if (s->menu) send_message(s->menu, kMsgPush);
  if (s->draw) s->draw(s);
  return 0;
}

int switch_set(object* o, void*, void* argument, void*) {
  pulldown_switch* s = as_switch(o);
  // A longer label is cut to kPulldownLabelSize, and the switch keeps the width it was created
  // with.
  copy_bounded(s->label, kPulldownLabelSize, static_cast<const char*>(argument));
  drawWidget(s);
  return 0;
}

int switch_get(object* o, void*, void* argument, void*) {
  // The caller's buffer must have room for kPulldownLabelSize characters, the most a label can
  // take up.
  if (argument) std::strcpy(static_cast<char*>(argument), as_switch(o)->label);
  return 0;
}

// ---- pull-down ----

void draw_arrow(int x, int y) {
  value(2);
  poly({{x, y - 3}, {x + 6, y + 3}, {x, y + 9}});
  value(3);
  poly({{x, y - 3}, {x + 12, y + 3}, {x + 6, y + 3}});
  value(1);
  poly({{x + 6, y + 3}, {x + 12, y + 3}, {x, y + 9}});
}

void draw_check(int x, int y, bool on) {
  value(on ? 3 : 1);
  gfx::rectfi(x, y, x + 5, y + 5);
  value(2);
  gfx::recti(x, y, x + 5, y + 5);
}

void layout_row(pulldown_choice* c, const pulldown* p) {
  c->box[0] = p->box[0];
  // Rows count from 1 at the top while y grows upwards: a menu at y 100 with three rows is 90
  // high, so row 1 lands at 160 and row 3 at 100.
  c->box[1] = s16(p->box[1] + p->box[3] - c->row * kRow);
  c->box[2] = p->box[2];
}

void draw_row(pulldown_choice* c, const pulldown* p, bool own) {
  const int x = c->box[0], y = c->box[1], h = c->box[3], w = p->box[2];
  int16_t th = 0;
  text_width(c->label, &th);
  const int ty = y + (h - th) / 2;
  // The highlight shows only when a row draws itself. draw_rows passes false, so repainting the
  // whole menu shows every row plain.
  value(own && c->hilited ? 3 : 2);
  gl_draw_text(x + 20, ty, c->font, c->label);
  if (!c->active) {
    // The veil is thatched in the fill colour over the finished label, which breaks up the text;
    // drawn before the label it would not dim it.
    value(1);
    const int16_t veil[4] = {s16(x + 3), s16(y + 3), s16(w - 6), s16(h - 6)};
    thatch_box(veil);
    value(2);
  }
  if (c->kind == 3) {
    draw_arrow(x + w - 20, y + (h - 5) / 2);
  } else if (c->key_label[0]) {
    value(2);
    // Key labels share one left edge, set by the widest of them: in a menu 200 wide with key_width
    // 40 they start at 149.
    gl_draw_text(x + w - p->key_width - 11, ty, c->font, c->key_label);
  }
  if (c->separator) {
    value(2);
    line(x + 3, y + 1, x + c->box[2] - 4, y + 1);
    value(3);
    line(x + 3, y, x + c->box[2] - 4, y);
  }
  if (c->kind == 1 || c->kind == 2) draw_check(x + 10, y + (h - 2) / 2, c->state != 0);
}

// Submenus carry the same owner as the menu they hang from, but the owner's menu field names the
// top one, and that tells them apart.
bool is_top(const pulldown* p) { return p->owner && p->owner->menu == p; }

int pulldown_bevelled_box(display_object* o) {
  pulldown* p = static_cast<pulldown*>(o);
  const bool top = is_top(p);
  int16_t screen[2];
  screen_size(screen);
  if (top) {
    pulldown_switch* s = p->owner;
    p->box[0] = s->box[0];
    // A menu that would run off the right edge is lined up with the switch's right side instead.
    // On a 1280 screen, a switch at 1200, 60 wide, with a menu of 150 moves the menu to 1110.
    if (p->box[0] + p->box[2] - 1 > screen[0] - 1) p->box[0] = s16(s->box[0] + s->box[2] - p->box[2]);
  }
  if (p->box[1] < 0) p->box[1] = 0;
  const int x = p->box[0], y = p->box[1], w = p->box[2], h = p->box[3];
  begin_overlay();
  set_pulldown_colors();
  gl_set_draw_mode(0, 1);
  value(1);
  gfx::rectfi(x + 3, y + 3, x + 3 + w - 6 - 1, y + 3 + (top ? h - 3 + 1 : h - 6 + 1) - 1);
  value(3);
  poly({{x, y}, {x + 3, y + 3}, {x + 3, y + h}, {x, y + h}});
  poly({{x, y + h}, {x + 3, y + h - 3}, {x + w - 4, y + h - 3}, {x + w, y + h}});
  value(2);
  poly({{x, y}, {x + w - 1, y}, {x + w - 4, y + 3}, {x + 3, y + 3}});
  poly({{x + w, y + h}, {x + w - 3, y + h - 3}, {x + w - 3, y + 3}});
  poly({{x + w - 3, y + 3}, {x + w, y}, {x + w, y + h}});
  if (!top) {
    value(3);
    poly({{x, y + h}, {x + 3, y + h - 3}, {x + w - 3, y + h - 3}, {x + w - 3, y + h}});
  }
  end_overlay();
  return 0;
}

void draw_rows(pulldown* p) {
  begin_overlay();
  drawing_rows = true;
  for (demon* k = p->first_kid; k; k = k->next_sibling) {
    if (!is_choice(k)) continue;
    layout_row(as_choice(k), p);
    draw_row(as_choice(k), p, false);
  }
  drawing_rows = false;
  end_overlay();
}

int pd_draw(object* o, void*, void* argument, void*) {
  pulldown* p = as_pd(o);
  event* record = rec(argument);
  // Menus exist on screen only while the button is held, so a draw at other times does nothing,
  // and neither does one for a pull-down without choices.
  if (!gl_inq_b1_down() || !widget_visible(p) || p->count <= 0) return 0;
  // A saved image is written back as it is, marks included, so code that sets a choice's state has
  // to discard it through drop_bitmap.
  if (p->saved_image) {
    begin_overlay();
    gfx::rectwrite(p->box[0], p->box[1], p->box[0] + p->box[2] - 1, p->box[1] + p->box[3] - 1,
                   static_cast<const uint16_t*>(p->saved_image));
    end_overlay();
    return demon_next_do(p, nullptr, record);
  }
  const bool shown = p->popped != 0;
  if (shown) demon_next_do(p, nullptr, record);
  if (p->erase) p->erase(p);
  if (p->draw) p->draw(p);
  // The rows come after the frame: pulldown_bevelled_box fills the inside and may move the box,
  // and draw_rows lays the choices out from the box it leaves.
  draw_rows(p);
  if (!shown) demon_next_do(p, nullptr, record);
  return 0;
}

int pd_erase(object* o, void*, void*, void*) {
  pulldown* p = as_pd(o);
  if (!widget_visible(p) || p->count <= 0) return 0;
  begin_overlay();
  value(0);
  gfx::rectfi(p->box[0], p->box[1], p->box[0] + p->box[2] - 1, p->box[1] + p->box[3]);
  end_overlay();
  return 0;
}

int pd_pop(object* o, void*, void*, void*) {
  pulldown* p = as_pd(o);
  // Popping twice would save the overlay colours twice, while pd_push restores them once; the test
  // keeps the two in balance.
  if (p->popped) return 0;
  // Set before the drawing below, because pulldown_choice_draw refuses to paint in a pull-down
  // that is not popped.
  p->popped = 255;
  push_overlay_colors();
  set_pulldown_colors();
  if (!pulldown_god) create_pulldown_god();
  add_demon(p, pulldown_god);
  draw_self(p);
  return 0;
}

int pd_push(object* o, void*, void*, void*) {
  pulldown* p = as_pd(o);
  if (!p->popped) return 0;
  p->popped = 0;
  send_plain(p, 20);
  if (p->owner) {
    for (pulldown* q = p->owner->menu; q; q = q->open_submenu) {
      // Menus of the chain that are still open and share ground with this one are repainted, to
      // mend what it covered.
      if (q != p && q->popped && overlaps(q->box, p->box)) draw_self(q);
      if (q->open_submenu == q) break;
    }
  }
  delete_demon(p);
  // Highlights are cleared so that the menu does not come up next time with an old row lit.
  for (demon* k = p->first_kid; k; k = k->next_sibling) k->hilited = 0;
  if (p->open_submenu && p->open_submenu->popped) send_message(p->open_submenu, kMsgPush);
  p->open_submenu = nullptr;
  pop_overlay_colors();
  return 0;
}

int pd_b1_up(object* o, void*, void* argument, void*) {
  pulldown* p = as_pd(o);
  if (p->owner) {
    push_chain(p->owner->menu);
    p->owner->dropped = 0;
    send_message(p->owner, kMsgDemonDehilite);
  }
  // For a choice picked under the god, pulldown_god_b1_up has already cleared this pointer, so the
  // choice is not run from here as well.
  if (p->kid_under_cursor && argument)
    send_message(p->kid_under_cursor, rec(argument)->code, p, argument);
  return 0;
}

int pd_destroy(object* o, void* sender, void* argument, void* extra) {
  pulldown_bitmap_destroy(as_pd(o));
  return demon_destroy(o, sender, argument, extra);
}

// ---- god ----

int pulldown_god_b1_down(object* o, void* sender, void* argument, void* extra) {
  return demon_generic(o, sender, argument, extra);
}

int pulldown_god_b1_up(object* o, void* sender, void* argument, void* extra) {
  demon* god = static_cast<demon*>(o);
  pulldown_choice* chosen = nullptr;
  // The links are followed from the god down through the pull-down until a choice turns up. The
  // choice is kept in a local because the dispatch below closes the menus.
  for (demon* d = god->kid_under_cursor; d; d = d->kid_under_cursor) {
    if (is_choice(d)) {
      chosen = as_choice(d);
      // With the link cut, the dispatch below cannot reach the choice through pd_b1_up; it is run
      // once, at the end.
      if (d->parent) d->parent->kid_under_cursor = nullptr;
      break;
    }
  }
  demon_generic(o, sender, argument, extra);
  demon* bar = pulled_bar;
  if (bar) send_plain(bar, 37);
  if (bar) delete_demon(bar);
  // The bar and god are unlinked and the filter popped before the bar rejoins its old parent,
  // undoing the steps of switch_b1_down.
  delete_demon(god);
  pop_event_filter();
  if (bar && pulled_bar_parent) {
    add_demon(bar, pulled_bar_parent);
    relink_demon(bar);
  }
  pulled_bar = pulled_bar_parent = nullptr;
  // The choice runs last, with the bar back in place and the static pointers cleared, so its
  // function works on the normal demon tree and may even start another menu.
  if (chosen) send_plain(chosen, 37);
  return 0;
}

// ---- choices ----

int pulldown_choice_draw(display_object* o) {
  pulldown_choice* c = static_cast<pulldown_choice*>(o);
  pulldown* p = as_pd(c->parent);
  if (!gl_inq_b1_down() || !p || !p->popped || p->cls != Pulldown_Class) return 0;
  const bool enter = !drawing_rows;
  if (enter) begin_overlay();
  layout_row(c, p);
  draw_row(c, p, true);
  if (enter) end_overlay();
  // The row may just have been painted over part of its own open submenu, so the submenu is drawn
  // again on top.
  if (c->submenu && c->submenu->popped && overlaps(c->submenu->box, c->box)) draw_self(c->submenu);
  return 0;
}

void fire(pulldown_choice* c, void* sender, void* record) {
  if (c->function) c->function(c->argument, sender, record);
}

void copy_label_to_switch(pulldown_choice* c) {
  pulldown* p = as_pd(c->parent);
  // A choice in a submenu changes the same switch as one in the top menu, since submenus inherit
  // the owner.
  if (!c->copy_label || !p || !p->owner) return;
  copy_bounded(p->owner->label, kPulldownLabelSize, c->label);
  send_plain(p->owner, 19);
}

void others_off(pulldown_choice* c) {
  // Acts only for a kind 2 choice that is on. The siblings get an update to 0, which comes back
  // here with state 0 and returns, so the recursion ends after one step and their functions are
  // not called.
  if (!c->parent || c->kind != 2 || !c->state) return;
  int16_t off = 0;
  for (demon* k = c->parent->first_kid; k; k = k->next_sibling)
    if (k != c && is_choice(k) && as_choice(k)->kind == 2) send_message(k, kMsgUpdateValue, nullptr, &off);
}

void drop_bitmap(pulldown_choice* c) {
  if (c->parent && c->parent->cls == Pulldown_Class) pulldown_bitmap_destroy(as_pd(c->parent));
}

void change_state(pulldown_choice* c, int16_t v, bool report) {
  if (c->kind != 1 && c->kind != 2) return;
  // Old and new values are compared as on or off, so going from 1 to 5 is no change and does not
  // call the function.
  const bool was = c->state != 0;
  c->state = v;
  others_off(c);
  if (report && c->function && was != (v != 0)) c->function(c->argument, nullptr, nullptr);
  drop_bitmap(c);
  if (report && v) copy_label_to_switch(c);
}

int choice_set(object* o, void*, void* argument, void*) {
  if (argument) change_state(as_choice(o), *static_cast<const int16_t*>(argument), true);
  return 0;
}

int choice_update(object* o, void*, void* argument, void*) {
  if (argument) change_state(as_choice(o), *static_cast<const int16_t*>(argument), false);
  return 0;
}

int choice_get(object* o, void*, void* argument, void*) {
  pulldown_choice* c = as_choice(o);
  // Reads and writes of a choice's value go through an int16_t, not an int; kinds without a state
  // report 0.
  if (argument) *static_cast<int16_t*>(argument) = (c->kind == 1 || c->kind == 2) ? c->state : 0;
  return 0;
}

}  // namespace

int pulldown_choice_box_in(object* o, void*, void* argument, void*) {
  pulldown_choice* c = as_choice(o);
  pulldown* p = as_pd(c->parent);
  if (p) {
    // Entering a row closes the submenus of its sibling rows but leaves its own open, so that one
    // branch at most stays out.
    for (demon* k = p->first_kid; k; k = k->next_sibling) {
      if (k == c || !is_choice(k)) continue;
      pulldown* sub = as_choice(k)->submenu;
      if (sub && sub->popped) {
        send_message(sub, kMsgPush);
        if (p->open_submenu == sub) p->open_submenu = nullptr;
      }
    }
  }
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  c->entry_offset = at[0] - c->box[0];
  // Entry in the last 30 pixels opens a submenu at once: for a row at x 100, 200 wide, that means
  // from x 270 on.
  if (c->box[0] + c->box[2] - 31 < at[0]) pulldown_launch(c, rec(argument));
  if (c->active && c->hilite) c->hilite(c);
  return 0;
}

int pulldown_choice_box_out(object* o, void*, void*, void*) {
  pulldown_choice* c = as_choice(o);
  return do_dehilite_bn(c);
}

namespace {

int choice_loc_move(object* o, void* sender, void* argument, void*) {
  pulldown_choice* c = as_choice(o);
  demon_loc_move(o, sender, argument);
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  const int offset = at[0] - c->box[0];
  // A submenu also opens after a drag of 16 pixels to the right of the entry point, or on reaching
  // the right end by any rightward move. Entering at offset 50, it opens at 66.
  if (offset - c->entry_offset >= 16 || (c->box[0] + c->box[2] - 31 < at[0] && offset > c->entry_offset))
    pulldown_launch(c, rec(argument));
  return 0;
}

}  // namespace

int pulldown_choice_b1_up(object* o, void* sender, void* argument, void*) {
  pulldown_choice* c = as_choice(o);
  if (!c->active) {
    send_plain(c, 44);
    return 0;
  }
  // Plain and submenu choices pass the sender and event to their function; kinds 1 and 2 go
  // through the toggle, which passes nulls.
  if (c->kind == 0 || c->kind == 3)
    fire(c, sender, argument);
  else
    pulldown_choice_toggle(c);
  // The function may have deleted the choice with its pull-down.
  if (c->flags & kFlagDeleted) return 0;
  send_plain(c, 44);
  copy_label_to_switch(c);
  return 0;
}

void pulldown_choice_toggle(void* choice) {
  pulldown_choice* c = static_cast<pulldown_choice*>(choice);
  if (c->kind != 1 && c->kind != 2) return;
  // Kind 1 flips, while kind 2 turns on and stays on when picked again. The function is called in
  // either case, unlike in change_state, which reports real changes only.
  c->state = c->kind == 1 ? (c->state ? 0 : 1) : 1;
  others_off(c);
  if (c->function) c->function(c->argument, nullptr, nullptr);
  drop_bitmap(c);
}

void pulldown_launch(pulldown_choice* c, event* record) {
  if (!c->active || c->kind != 3 || !c->submenu) return;
  pulldown* p = as_pd(c->parent);
  if (!p) return;
  pulldown* sub = c->submenu;
  sub->owner = p->owner;
  sub->box[0] = s16(c->box[0] + c->box[2]);
  // The submenu's top is level with the row's top: a row at y 300, 30 high, and a submenu of 90
  // give y 240, and both end at 330.
  sub->box[1] = s16(c->box[1] + c->box[3] - sub->box[3]);
  // A menu that was shifted left of its switch has no room at its right, so the submenu lies over
  // it, its right edge 10 pixels inside the row's.
  if (p->owner && p->box[0] < p->owner->box[0]) sub->box[0] = s16(c->box[0] + c->box[2] - sub->box[2] - 10);
  if (sub->box[1] < 0) sub->box[1] = 0;
  if (!sub->popped) {
    if (record) {
      const int16_t at[2] = {record->x, record->y};
      if (in_box(sub->box, at)) {
        // The submenu is about to open under the pointer, so the pull-down and its parent must
        // stop naming the old row, which also loses its highlight.
        p->kid_under_cursor = nullptr;
        if (p->parent) p->parent->kid_under_cursor = nullptr;
        send_message(c, kMsgDemonDehilite);
      }
    }
    send_message(sub, kMsgPop);
  }
  // This link is what push_chain and pd_push follow to close the submenu along with its parent.
  p->open_submenu = sub;
}

void widget_pulldown_set_text_color(int r, int g, int b) {
  pulldown_text_color[0] = r, pulldown_text_color[1] = g, pulldown_text_color[2] = b;
}
void widget_pulldown_set_fill_color(int r, int g, int b) {
  pulldown_fill_color[0] = r, pulldown_fill_color[1] = g, pulldown_fill_color[2] = b;
}
void widget_pulldown_set_bevel_color(int r, int g, int b) {
  pulldown_bevel_color[0] = r, pulldown_bevel_color[1] = g, pulldown_bevel_color[2] = b;
}

// Loads overlay slot 1 with the fill, 2 with the text and 3 with the bevel colour, the numbers
// passed to value() above. The draw mode is put back afterwards, so it can be called inside or
// outside overlay drawing. Colours changed by the setters show up from the next call on.
void set_pulldown_colors() {
  const int mode = gl_get_draw_mode();
  gl_set_draw_mode(0, 1);
  gl_overlay_map_color(2, pulldown_text_color[0], pulldown_text_color[1], pulldown_text_color[2]);
  gl_overlay_map_color(1, pulldown_fill_color[0], pulldown_fill_color[1], pulldown_fill_color[2]);
  gl_overlay_map_color(3, pulldown_bevel_color[0], pulldown_bevel_color[1], pulldown_bevel_color[2]);
  gl_set_draw_mode(0, mode);
}

void thatch_box(const int16_t* box) {
  // Lines stand 4 apart, starting 1 inside the box: a box at x 0, 20 wide, gets them at 1, 5, 9,
  // 13 and 17.
  for (int x = box[0] + 1; x < box[0] + box[2]; x += 4) line(x, box[1], x, box[1] + box[3] - 1);
  for (int y = box[1] + 1; y < box[1] + box[3]; y += 4) line(box[0], y, box[0] + box[2] - 1, y);
}

void pulldown_bitmap_destroy(pulldown* p) {
  if (!p) return;
  std::free(p->saved_image);
  p->saved_image = nullptr;
}

generic_demon* create_pulldown_god() {
  if (pulldown_god) return pulldown_god;
  demon* root = inq_demon_god();
  // One god is built and reused for each press. It takes the root's size at this moment and does
  // not follow a later change.
  pulldown_god = create_generic_demon(nullptr, root ? root->box[2] : 1280, root ? root->box[3] : 1024);
  if (!pulldown_god) return nullptr;
  pulldown_god->box[0] = pulldown_god->box[1] = 0;
  pulldown_god->procedures[kGenB1Up] = pulldown_god_b1_up;
  pulldown_god->procedures[kGenB1Down] = pulldown_god_b1_down;
  pulldown_god->procedures[kGenB1Double] = pulldown_god_b1_down;
  pulldown_god->procedures[kGenDraw] = no_draw;
  return pulldown_god;
}

int pulldown_god_setup() {
  // The god outlives a press, so its existence proves nothing; being linked directly under the
  // root is what marks a menu as held.
  return pulldown_god && pulldown_god->parent && pulldown_god->parent == inq_demon_god() ? 255 : 0;
}

void pulldown_forget() {
  // Only the pointers are dropped and nothing is destroyed; the next press or pop builds a new
  // god.
  pulldown_god = nullptr;
  pulled_bar = pulled_bar_parent = nullptr;
}

object_class* create_pulldown_switch_class() {
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "pulldown switch class ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgSetValue] = cls->slots[kMsgUpdateValue] = switch_set;
  cls->slots[kMsgGetValue] = switch_get;
  cls->slots[kMsgButton1Up] = switch_b1_up;
  cls->slots[kMsgButton1Down] = cls->slots[kMsgButton1DoubleClick] = switch_b1_down;
  cls->slots[kMsgBoxIn] = pulldown_switch_box_in;
  cls->slots[kMsgBoxOut] = pulldown_switch_box_out;
  return cls;
}

object_class* create_pulldown_class() {
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "pulldown class ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = pd_destroy;
  cls->slots[kMsgDemonDraw] = pd_draw;
  cls->slots[kMsgDemonErase] = pd_erase;
  cls->slots[kMsgButton1Up] = pd_b1_up;
  cls->slots[kMsgBoxOut] = demon_box_out;
  cls->slots[kMsgPop] = pd_pop;
  cls->slots[kMsgPush] = pd_push;
  return cls;
}

object_class* create_pulldown_choice_class() {
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "pulldown choice class ");
  cls->superclass = Demon_Class;
  cls->slots[kMsgSetValue] = choice_set;
  cls->slots[kMsgGetValue] = choice_get;
  cls->slots[kMsgUpdateValue] = choice_update;
  cls->slots[kMsgButton1Up] = pulldown_choice_b1_up;
  cls->slots[kMsgBoxIn] = pulldown_choice_box_in;
  cls->slots[kMsgBoxOut] = pulldown_choice_box_out;
  cls->slots[kMsgLocatorMoved] = choice_loc_move;
  return cls;
}

namespace {

void ensure_switch_class() {
  if (!Pulldown_Switch_Class) {
    register_class_globals(&Pulldown_Switch_Class, &Pulldown_Switch_Set);
    Pulldown_Switch_Class = create_pulldown_switch_class();
  }
  // The set is created from the class, so the class has to exist by now.
  if (!Pulldown_Switch_Set)
    Pulldown_Switch_Set = create_set(sizeof(pulldown_switch), 10, 10, Pulldown_Switch_Class);
}

pulldown_switch* make_switch(set* s, demon* bar, int w, int h, const char* label) {
  if (!bar) {
    std::printf("Must create menu bar before adding pulldowns\n");
    return nullptr;
  }
  ensure_switch_class();
  auto* sw = reinterpret_cast<pulldown_switch*>(create_demon(s ? s : Pulldown_Switch_Set, w, h, nullptr));
  if (!sw) return nullptr;
  sw->reserved = 0;
  sw->dropped = 0;
  sw->font = kFont;
  sw->menu = nullptr;
  copy_bounded(sw->label, kPulldownLabelSize, label);
  sw->hilite = do_hilite_bn;
  sw->dehilite = do_dehilite_bn;
  sw->erase = null_draw;
  return sw;
}

}  // namespace

pulldown_switch* add_pulldown_switch(set* s, const char* label, demon* bar) {
  // A missing bar is passed on for make_switch to report, before the line below would read the
  // bar's height.
  if (!bar) return make_switch(s, bar, 0, 0, label);
  pulldown_switch* sw = make_switch(s, bar, text_width(label) + 20, bar->box[3], label);
  if (!sw) return nullptr;
  // create_demon scaled the design height; the switch is exactly as high as the bar.
  sw->box[3] = bar->box[3];
  // The new switch starts where the bar's first kid ends: with the bar at 0 and that kid at 80, 60
  // wide, it goes to 140.
  const demon* last = bar->first_kid;
  const int offset = last ? last->box[0] + last->box[2] - bar->box[0] : 0;
  set_demon(sw, bar, 0, 0);
  sw->box[0] = s16(bar->box[0] + offset);
  add_demon(sw, bar);
  sw->draw = pulldown_switch_draw;
  return sw;
}

pulldown_switch* add_bevelled_pulldown_switch(set* s, demon* bar, const char* label) {
  pulldown_switch* sw = make_switch(s, bar, 0, 0, label);
  if (!sw) return nullptr;
  // The switch covers the whole bar, so this kind of bar is meant to hold just one.
  std::memcpy(sw->box, bar->box, sizeof sw->box);
  add_demon(sw, bar);
  sw->draw = bevelled_pulldown_switch_draw;
  return sw;
}

pulldown_switch* add_arrow_pulldown_switch(set* s, demon* bar) {
  pulldown_switch* sw = make_switch(s, bar, 0, 0, " ");
  if (!sw) return nullptr;
  std::memcpy(sw->box, bar->box, sizeof sw->box);
  add_demon(sw, bar);
  sw->draw = arrow_pulldown_switch_draw;
  return sw;
}

pulldown* add_pulldown(set* s, pulldown_switch* sw) {
  if (!Pulldown_Class) {
    register_class_globals(&Pulldown_Class, &Pulldown_Set);
    Pulldown_Class = create_pulldown_class();
  }
  if (!Pulldown_Set) Pulldown_Set = create_set(sizeof(pulldown), 10, 10, Pulldown_Class);
  auto* p = reinterpret_cast<pulldown*>(create_demon(s ? s : Pulldown_Set, 0, 0, nullptr));
  if (!p) return nullptr;
  p->reserved = 0;
  p->count = 0;
  p->owner = sw;
  p->open_submenu = nullptr;
  p->saved_image = nullptr;
  p->key_width = 0;
  p->draw = pulldown_bevelled_box;
  p->erase = null_draw;
  // A second pull-down for the same switch takes the first one's place as its menu. With no switch
  // given, the owner is filled in when the pull-down is attached to a choice or launched.
  if (sw) sw->menu = p;
  return p;
}

pulldown_choice* add_pulldown_choice(set* s, pulldown* p, pulldown_choice* after, const char* label, int separator,
                                     int kind, const char* key_label, pulldown_function function, void* argument,
                                     pulldown* submenu, int state, int active) {
  if (!p) return nullptr;
  const int key_w = text_width(key_label);
  // The extra 50 pixels leave room for the check mark, the gaps and the arrow: a label of 80 and a
  // key label of 30 ask for 160.
  const int w = text_width(label) + key_w + 50;
  if (p->box[2] < w) p->box[2] = s16(w);
  ++p->count;
  // The count has already been raised, so without a predecessor the new choice takes the last row.
  const int row = after ? after->row + 1 : p->count;
  if (p->box[3] < kRow * p->count) p->box[3] = s16(kRow * p->count);
  if (p->key_width < key_w) p->key_width = key_w;
  if (!Pulldown_Choice_Class) {
    register_class_globals(&Pulldown_Choice_Class, &Pulldown_Choice_Set);
    Pulldown_Choice_Class = create_pulldown_choice_class();
  }
  if (!Pulldown_Choice_Set)
    Pulldown_Choice_Set = create_set(sizeof(pulldown_choice), 40, 10, Pulldown_Choice_Class);
  auto* c = reinterpret_cast<pulldown_choice*>(create_demon(s ? s : Pulldown_Choice_Set, w, kRow, nullptr));
  if (!c) return nullptr;
  c->box[2] = s16(w);
  c->box[3] = kRow;
  // Rows from the new one's place on move down by one, before the new choice joins the kids and
  // could be shifted too. Inserting after row 2 of 4 makes it row 3, and the old 3 and 4 become 4
  // and 5.
  for (demon* k = p->first_kid; k; k = k->next_sibling)
    if (is_choice(k) && as_choice(k)->row >= row) ++as_choice(k)->row;
  add_demon(c, p);
  copy_bounded(c->label, kPulldownLabelSize, label);
  copy_bounded(c->key_label, kPulldownLabelSize, key_label);
  c->separator = s16(separator);
  c->kind = kind;
  c->font = kFont;
  c->function = function;
  c->argument = argument;
  c->state = s16(state);
  c->active = s16(active);
  c->row = row;
  c->entry_offset = 0;
  c->submenu = submenu;
  if (submenu) submenu->owner = p->owner;
  c->draw = pulldown_choice_draw;
  c->hilite = do_hilite_bn;
  c->dehilite = do_dehilite_bn;
  c->erase = null_draw;
  c->copy_label = 0;
  c->mark = 0;
  return c;
}

}  // namespace orvane
