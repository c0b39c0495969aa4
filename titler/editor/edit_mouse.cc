#include "titler/editor/edit_mouse.h"

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "scene/agent.h"
#include "scene/generic_agent.h"
#include "scene/view_demon.h"
#include "titler/editor/titler.h"
#include "titler/editor/current_block.h"
#include "titler/editor/line_layout.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/snap.h"
#include "titler/tools/picking.h"
#include "titler/tools/title_safe.h"
#include "core/event_loop.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "letters/letter.h"
#include "text/line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace orvane {

using namespace layout;

namespace {

int16_t marking_start_point[2];
bool cull_lines = true;


object* header(generic_object3d* g) { return g ? &g->base.header : nullptr; }

int is_selected(text_block* b) {
  int s = 0;
  send_message(obj(b), kMsgGetSelected, nullptr, &s);
  return s;
}

vector pointer_world(titler* t) {
  vector p = {};
  send_message(t->edit_view_demon, kMsgViewGetCursorPosition, nullptr, &p);
  return p;
}

void overlay_redraw(titler* t) {
  camera* c = t->edit_camera;
  gl_clear_over();
  begin_camera_view(c, false);
  send_message(header(t->baseline), kMsgDraw, nullptr, c);
  send_message(header(t->marker), kMsgDraw, nullptr, c);
  end_camera_view(c);
  titler_draw_title_safe(t->edit_view_demon);
}

// The cursor in front of a picked letter, its block selected alone.
void cursor_before(titler* t, letter* l) {
  t->current_line = line_of(l);
  titler_select_block(block_of(t->current_line), t, 0, 1);
  t->prev_letter = block_prev(block_of(t->current_line), l);
  t->insertion_point = position(obj(l));
  send_message(header(t->baseline), kMsgDraw, nullptr, t->edit_camera);
}

void end_pick(titler* t) {
  end_camera_view(t->edit_camera);
  titler_draw_title_safe(t->edit_view_demon);
  titler_update_block_attributes(t);
  titler_update_letter_attributes(t, 255);
}

// The letter of the block nearest to p: on the line around p (or nearest to
// it), the letter under p or the nearer of its neighbours.
letter* nearest_letter(text_block* b, const vector& p) {
  text_line* line_a = nullptr;  // nearest baseline below the pointer
  text_line* line_b = nullptr;  // nearest baseline above it
  float best_a = 1.7e38f, best_b = 1.7e38f;
  for (text_line* line = first_line(b); line; line = next_line(b, line)) {
    const float d = p.y - position(obj(line)).y;
    if (d > 0 && d < best_a) {
      best_a = d;
      line_a = line;
    } else if (d < 0 && -d < best_b) {
      best_b = -d;
      line_b = line;
    }
  }
  text_line* candidates[2] = {line_b, line_a};
  text_line* chosen = nullptr;
  bool contained = false;
  int count = 0;
  float best = 1.7e38f;
  for (text_line* c : candidates) {
    if (!c) continue;
    ++count;
    const extent e = bounds(obj(c));
    if (e.min_y < p.y && p.y < e.max_y) {
      chosen = c;
      contained = true;
      break;
    }
    const float d = std::fabs((e.min_y + e.max_y) / 2 - p.y);
    if (d < best) {
      best = d;
      chosen = c;
    }
  }
  if (!chosen) return nullptr;
  if (!contained && count == 1) return chosen == line_b ? last(chosen) : first(chosen);
  letter* before = nullptr;
  letter* after = nullptr;
  for (letter* l = first(chosen); l; l = next_in_line(chosen, l)) {
    const extent e = bounds(obj(l));
    if (e.min_x < p.x && p.x < e.max_x) return l;
    if (e.max_x < p.x) before = l;
    if (p.x < e.min_x && !after) after = l;
  }
  if (before && after) return (bounds(obj(after)).min_x - p.x) < (p.x - bounds(obj(before)).max_x) ? after : before;
  return before ? before : after;
}

bool drag_running(titler* t) {
  auto* ed = static_cast<generic_demon*>(t->event_demon);
  return ed && ed->procedures[kGenLocMove];
}

void set_box(demon* d) {
  event e{};
  e.code = kMsgAgentSetBox;
  send_message(d, kMsgAgentSetBox, nullptr, &e);
}

// The letter an agent stands for when its line can speak for it: a plain
// letter agent of an orthographic view whose letter sits at its index in a
// text line. Null for every other agent, whose own box test always runs.
letter* line_judged_letter(demon* k) {
  if (k->cls->slots[kMsgAgentSetBox] != agent_set_box) return nullptr;
  auto* a = static_cast<agent*>(k);
  camera* c = a->view ? a->view->cam : nullptr;
  if (a->box_hook || a->type != 1 || !c || c->type != 0 || !a->target) return nullptr;
  if (a->target->cls->slots[kMsgGetExtent] != letter_get_extent) return nullptr;
  auto* l = reinterpret_cast<letter*>(a->target);
  text_line* line = line_of(l);
  if (!line || obj(line)->cls != Text_Line_Class || l->line_index < 0 || l->line_index >= line->letter_count ||
      line->letters[l->line_index] != l)
    return nullptr;
  return l;
}

camera* agent_camera(demon* k) {
  auto* a = static_cast<agent*>(k);
  return a->view ? a->view->cam : nullptr;
}

// A line counts as out only when each of its letters' extents, as the
// letter itself reports it, lies beyond the top or the bottom of the window
// by a margin, so that no letter the agents' own test would show is hidden;
// a line this cannot judge (a letter of another class, a box that is not
// finite) is never out.
bool out_of_view(text_line* line, const camera* c) {
  float low_y = 0, high_y = 0;
  if (!text_line_extent_heights(line, &low_y, &high_y)) return false;
  const double low = low_y, high = high_y;
  const double py = c->base.position.y, h = c->window[kWindowHeight];
  if (!std::isfinite(py) || !std::isfinite(h)) return false;
  const double margin = std::fabs(h) / 64 + 1;
  return py + h / 2 + margin < low || high < py - h / 2 - margin;
}

// Whole lines out of view, so that a walk over a long title does not ask
// every letter for its box.
class line_culler {
 public:
  // The agent's letter, when its line is wholly out of the window.
  bool hides(demon* k) {
    letter* l = line_judged_letter(k);
    if (!l) return false;
    text_line* line = line_of(l);
    camera* c = agent_camera(k);
    if (line != last_line_ || c != last_camera_) {
      auto [at, fresh] = judged_.try_emplace(key{line, c}, false);
      if (fresh) at->second = out_of_view(line, c);
      last_line_ = line;
      last_camera_ = c;
      last_out_ = at->second;
    }
    return last_out_;
  }

 private:
  struct key {
    text_line* line;
    camera* cam;
    bool operator==(const key&) const = default;
  };
  struct key_hash {
    size_t operator()(const key& k) const {
      return std::hash<const void*>()(k.line) ^ (std::hash<const void*>()(k.cam) << 1);
    }
  };

  std::unordered_map<key, bool, key_hash> judged_;
  text_line* last_line_ = nullptr;
  camera* last_camera_ = nullptr;
  bool last_out_ = false;
};

// What the last walk over the edit window's letter agents learned, so that
// a full redraw can visit only the agents of the lines in view, those it
// showed last time and those made since, and leave the rest hidden as the
// walk left them. It holds while no kid list or visibility changed in the
// demon tree but through the titler's own making of letter agents, and
// while the title's letters lie on the lines of its blocks. Agents are
// ordered by their place in the kid list: the walk numbers them from the
// front, and a fresh letter agent goes in before every other.
struct agent_ledger {
  titler* owner = nullptr;
  demon* area = nullptr;
  camera* cam = nullptr;
  uint64_t changes = 0;
  bool valid = false;
  long newest = 0;  // the lowest number given
  struct placed {
    demon* agent;
    long order;
  };
  std::unordered_map<const letter*, placed> by_letter;
  std::vector<std::pair<long, demon*>> always;   // agents no line speaks for
  std::vector<std::pair<long, demon*>> shown;    // left visible last time
  std::vector<std::pair<long, demon*>> touched;  // made since

  void forget() {
    valid = false;
    owner = nullptr;
    area = nullptr;
    cam = nullptr;
    by_letter.clear();
    always.clear();
    shown.clear();
    touched.clear();
  }
};

agent_ledger ledger;
long ledger_disagreements = 0;
long ledger_visits = 0;

bool ledger_in_use() { return cull_lines && text_line_keeping_heights(); }

void hide_agent(demon* k) { k->flags &= static_cast<uint16_t>(~kFlagVisible); }

// Every letter agent of the edit window, in its kid order, boxed or hidden
// with its line; the ledger is written afresh on the way.
void walk_every_agent(titler* t, std::vector<demon*>* shown) {
  agent_ledger& L = ledger;
  L.forget();
  const bool keep = ledger_in_use() && t->block_set;
  std::unordered_set<const object*> blocks;
  if (keep)
    for (object* o = t->block_set->live; o; o = o->next) blocks.insert(o);
  bool valid = keep;
  line_culler lines;
  long order = 0;
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
    if (inq_agent_type(k) != 1) continue;
    ++order;
    if (keep) {
      if (letter* l = line_judged_letter(k)) {
        camera* c = agent_camera(k);
        if (!L.cam) L.cam = c;
        text_block* b = block_of(line_of(l));
        const bool foreign = c != L.cam || !b || !blocks.count(obj(b));
        if (foreign || !L.by_letter.try_emplace(l, agent_ledger::placed{k, order}).second) valid = false;
      } else {
        L.always.emplace_back(order, k);
      }
    }
    if (cull_lines && lines.hides(k)) {
      // As the agent's own test leaves a letter out of view: not picked,
      // its box set again when its line comes back.
      hide_agent(k);
      continue;
    }
    set_box(k);
    if (k->flags & kFlagVisible) {
      if (shown) shown->push_back(k);
      if (keep) L.shown.emplace_back(order, k);
    }
  }
  if (!valid) {
    L.forget();
    return;
  }
  L.owner = t;
  L.area = t->event_demon;
  L.changes = t->event_demon->kid_changes;
  L.newest = 0;
  L.valid = true;
}

// The same from the ledger: false, having changed nothing, when it does not
// hold.
bool visit_agents_in_view(titler* t, std::vector<demon*>* shown) {
  agent_ledger& L = ledger;
  if (!ledger_in_use() || !L.valid || L.owner != t || L.area != t->event_demon ||
      L.changes != t->event_demon->kid_changes || !L.cam || L.cam->type != 0 || !t->block_set)
    return false;
  std::vector<std::pair<long, demon*>> visit = L.always;
  visit.insert(visit.end(), L.shown.begin(), L.shown.end());
  visit.insert(visit.end(), L.touched.begin(), L.touched.end());
  for (object* o = t->block_set->live; o; o = o->next) {
    auto* b = reinterpret_cast<text_block*>(o);
    for (text_line* line = first_line(b); line; line = next_line(b, line)) {
      if (obj(line)->cls != Text_Line_Class) return false;
      if (out_of_view(line, L.cam)) continue;
      for (int i = 0; i < line->letter_count; ++i) {
        auto at = L.by_letter.find(static_cast<letter*>(line->letters[i]));
        if (at != L.by_letter.end()) visit.emplace_back(at->second.order, at->second.agent);
      }
    }
  }
  ++ledger_visits;
  std::sort(visit.begin(), visit.end());
  visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
  L.shown.clear();
  L.touched.clear();
  line_culler lines;
  for (const auto& [order, k] : visit) {
    if (!line_judged_letter(k) &&
        std::find(L.always.begin(), L.always.end(), std::pair<long, demon*>{order, k}) == L.always.end())
      L.always.emplace_back(order, k);
    if (lines.hides(k)) {
      hide_agent(k);
      continue;
    }
    set_box(k);
    if (k->flags & kFlagVisible) {
      if (shown) shown->push_back(k);
      L.shown.emplace_back(order, k);
    }
  }
  return true;
}

#ifndef NDEBUG
// Builds with assertions walk every agent after a visit by the ledger and
// count each time the two left the agents differently. The ledger goes on
// from the visit, so that what visits leave over many redraws is checked.
void check_visit(titler* t, std::vector<demon*>* shown) {
  agent_ledger visited = ledger;
  struct state {
    bool visible;
    int16_t box[4];
    bool operator==(const state&) const = default;
  };
  auto states = [t] {
    std::vector<state> out;
    for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling)
      if (inq_agent_type(k) == 1)
        out.push_back({(k->flags & kFlagVisible) != 0, {k->box[0], k->box[1], k->box[2], k->box[3]}});
    return out;
  };
  const std::vector<state> after_visit = states();
  std::vector<demon*> walked;
  walk_every_agent(t, &walked);
  const std::vector<state> after_walk = states();
  if (after_visit != after_walk || (shown && *shown != walked)) {
    if (ledger_disagreements++ == 0)
      std::fprintf(stderr, "orvane: the edit window's agents as visited by lines differ from a walk over all\n");
    if (shown) *shown = walked;
    return;
  }
  ledger = std::move(visited);
}
#endif

}  // namespace

titler* titler_of_event_demon(object* o) {
  demon* d = static_cast<demon*>(o);
  return d && d->parent && d->parent->parent ? static_cast<titler*>(d->parent->parent->user_data) : nullptr;
}

int titler_b1_dn(object* window, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(window);
  auto* t = w ? static_cast<titler*>(w->user_data) : nullptr;
  auto* e = static_cast<event*>(record);
  if (!t || !e) return 0;
  t->dragged = 0;
  if (!drag_running(t)) t->margin_object = nullptr;
  w->cursor_pos[0] = e->x;
  w->cursor_pos[1] = e->y;
  demon_generic(window, sender, record, extra);
  const int16_t at[2] = {e->x, e->y};
  if (!t->keyboard_mode || t->dragged || !inside_edit_window(t, at)) return 0;
  if (t->select_level == 0 || !t->marker_object) {
    titler_outside_pick(t);
    return 0;
  }
  titler_get_in_letter(t);
  auto* pointed = reinterpret_cast<letter*>(t->marker_object);
  text_block* b = pointed ? block_of(line_of(pointed)) : nullptr;
  if (b && is_shift_key_down() && is_selected(b)) titler_select_block(b, t, 255, 1);
  else titler_select_letters(t);
  return 0;
}

int titler_locmove(object* window, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(window);
  auto* t = w ? static_cast<titler*>(w->user_data) : nullptr;
  auto* e = static_cast<event*>(record);
  if (!t || !e || !t->edit_view_demon) return demon_loc_move(window, sender, record, extra);
  if (t->event_demon) titler_check_alt_key_boxin(t->event_demon, w, e);
  t->edit_view_demon->cursor_pos[0] = e->x;
  t->edit_view_demon->cursor_pos[1] = e->y;
  const int16_t at[2] = {e->x, e->y};
  if (t->select_level == 0 || drag_running(t) || !inside_edit_window(t, at))
    return demon_loc_move(window, sender, record, extra);
  // Only the leading margin agents may be hovered at block level: the list
  // is cut behind them for one pick and then restored.
  demon* ed = t->event_demon;
  demon* before_cut = nullptr;
  for (demon* k = ed->first_kid; k && inq_agent_type(k) == 0; k = k->next_sibling) before_cut = k;
  demon* rest = before_cut ? before_cut->next_sibling : ed->first_kid;
  if (before_cut) before_cut->next_sibling = nullptr;
  else ed->first_kid = nullptr;
  demon_loc_move(window, sender, record, extra);
  if (before_cut) before_cut->next_sibling = rest;
  else ed->first_kid = rest;
  if (!ed->kid_under_cursor) titler_get_in_letter(t);
  return 0;
}

void titler_outside_pick(titler* t) {
  if (!t || !t->edit_view_demon) return;
  const vector p = pointer_world(t);
  text_block* b = nullptr;
  if (t->margin_object) {
    b = reinterpret_cast<text_block*>(t->margin_object->base.parent);
  } else if (t->block_set) {
    for (object* o = t->block_set->live; o; o = o->next) {
      auto* candidate = reinterpret_cast<text_block*>(o);
      const extent e = bounds(obj(candidate));
      if (e.min_x < p.x && p.x < e.max_x && e.min_y < p.y && p.y < e.max_y) b = candidate;
    }
  }
  text_line* nearest = nullptr;
  float best = 1.7e38f;
  auto consider = [&](text_line* line) {
    const extent e = bounds(obj(line));
    const float d = std::min(std::fabs(p.y - e.max_y), std::fabs(p.y - e.min_y));
    if (d < best) {
      best = d;
      nearest = line;
    }
  };
  if (b) {
    for (text_line* line = first_line(b); line; line = next_line(b, line)) consider(line);
  } else if (t->line_set) {
    for (object* o = t->line_set->live; o; o = o->next) consider(reinterpret_cast<text_line*>(o));
  }
  text_line* L = nearest;
  bool right = false, left = false;
  if (L) {
    const extent e = bounds(obj(L));
    right = e.max_x < p.x;
    left = p.x < e.min_x;
  }
  camera* c = t->edit_camera;
  begin_camera_view(c, false);
  if (!b || first_line(b)) {
    end_camera_view(c);
    if (!L) return;
    text_block* lb = block_of(L);
    if (is_shift_key_down() && is_selected(lb) && lb != t->current_block) return;
    gl_clear_over();
    t->mark_first = t->mark_last = nullptr;
    t->current_line = L;
    titler_select_block(lb, t, 255, 1);
    bool after_last = false;
    if (!first(L)) {
      t->prev_letter = nullptr;
      t->next_letter = nullptr;
      for (text_line* up = prev_line(lb, L); up && !t->prev_letter; up = prev_line(lb, up)) t->prev_letter = last(up);
      for (text_line* down = next_line(lb, L); down && !t->next_letter; down = next_line(lb, down))
        t->next_letter = first(down);
      t->insertion_point = position(obj(L));
    } else {
      letter* to_right = nullptr;
      if (!right && !left)
        for (letter* l = first(L); l && !to_right; l = next_in_line(L, l))
          if (bounds(obj(l)).min_x > p.x) to_right = l;
      if (left) {
        t->next_letter = first(L);
        t->prev_letter = block_prev(lb, t->next_letter);
      } else if (right || !to_right) {
        after_last = true;
        t->prev_letter = last(L);
        t->next_letter = block_next(lb, t->prev_letter);
      } else {
        t->next_letter = to_right;
        t->prev_letter = block_prev(lb, to_right);
      }
      if (after_last)
        t->insertion_point = t->prev_letter ? next_position(t->prev_letter) : position(obj(t->next_letter));
      else
        t->insertion_point = t->next_letter ? position(obj(t->next_letter)) : next_position(t->prev_letter);
    }
    titler_draw_title_safe(t->edit_view_demon);
    titler_update_block_attributes(t);
    titler_update_letter_attributes(t, 255);
    return;
  }
  gl_clear_over();
  if (!is_selected(b) || !is_shift_key_down() || b == t->current_block) {
    t->current_line = nullptr;
    t->prev_letter = t->next_letter = nullptr;
    vector at = position(obj(b));
    float lm = 0, rm = 0;
    send_message(obj(b), kMsgBlockGetLeftMargin, nullptr, &lm);
    send_message(obj(b), kMsgBlockGetRightMargin, nullptr, &rm);
    if (at.x < lm) at.x = lm;
    else if (at.x > rm) at.x = rm;
    t->insertion_point = at;
    t->mark_first = t->mark_last = nullptr;
    titler_select_block(b, t, 0, 1);
    titler_update_letter_attributes(t, 255);
    titler_update_block_attributes(t);
  } else {
    titler_select_block(b, t, 0, 1);
  }
  titler_draw_title_safe(t->edit_view_demon);
  send_message(header(t->baseline), kMsgDraw, nullptr, c);
  send_message(header(t->marker), kMsgDraw, nullptr, c);
  end_camera_view(c);
}

void titler_select_letter(titler* t) {
  if (!t || !t->keyboard_mode) return;
  t->dragged = 255;
  camera* c = t->edit_camera;
  titler_erase_title_safe(t->edit_view_demon);
  begin_camera_view(c, false);
  titler_erase_grids(t);
  send_message(header(t->baseline), kMsgErase, nullptr, c);
  send_message(header(t->marker), kMsgErase, nullptr, c);
  if (letter* l = t->next_letter) {
    if (t->select_level == 0) {
      t->mark_first = t->mark_last = nullptr;
      gl_get_valuator(&marking_start_point[0], &marking_start_point[1]);
      auto* ed = static_cast<generic_demon*>(t->event_demon);
      ed->procedures[kGenLocMove] = titler_marking_locmove;
      ed->procedures[kGenB1Up] = titler_marking_b1_up;
      push_event_filter(t->event_demon, 7);
    }
    cursor_before(t, l);
  }
  end_pick(t);
}

void titler_select_letters(titler* t) {
  if (!t || !t->keyboard_mode || t->select_level != 1) return;
  t->dragged = 255;
  t->next_letter = reinterpret_cast<letter*>(t->marker_object);
  camera* c = t->edit_camera;
  begin_camera_view(c, false);
  gl_clear_over();
  if (letter* l = t->next_letter) {
    cursor_before(t, l);
  }
  end_pick(t);
}

int titler_marking_locmove(object* event_demon, void* sender, void* record, void* extra) {
  titler* t = titler_of_event_demon(event_demon);
  if (!t) return 0;
  if (!t->mark_first) {
    t->mark_first = t->next_letter;
    if (!t->mark_last) {
      titler_update_block_attributes(t);
      titler_update_letter_attributes(t, 0);
    }
  }
  auto* ed = static_cast<demon*>(event_demon);
  // The filter sends the motion here, past the view window that would
  // store the pointer for the world position.
  if (auto* e = static_cast<event*>(record); e && t->edit_view_demon) {
    t->edit_view_demon->cursor_pos[0] = e->x;
    t->edit_view_demon->cursor_pos[1] = e->y;
  }
  demon_loc_move(event_demon, sender, record, extra);
  text_block* b = block_of(line_of(t->mark_first));
  if (!b) return 0;
  demon* k = ed->kid_under_cursor;
  if (k && inq_agent_type(k) == 1) {
    auto* l = reinterpret_cast<letter*>(static_cast<agent*>(k)->target);
    if (l && block_of(line_of(l)) == b) {
      if (l != t->mark_last) {
        t->mark_last = l;
        overlay_redraw(t);
      }
      return 0;
    }
  }
  letter* found = nearest_letter(b, pointer_world(t));
  if (found && found != t->mark_last) {
    t->mark_last = found;
    overlay_redraw(t);
  }
  return 0;
}

int titler_marking_b1_up(object* event_demon, void*, void*, void*) {
  titler* t = titler_of_event_demon(event_demon);
  auto* ed = static_cast<generic_demon*>(event_demon);
  if (ed) {
    ed->procedures[kGenLocMove] = nullptr;
    ed->procedures[kGenB1Up] = nullptr;
  }
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  if (t && at[0] == marking_start_point[0] && at[1] == marking_start_point[1]) t->mark_first = t->mark_last = nullptr;
  pop_event_filter();
  return 0;
}

int titler_set_agents_boxin(object* event_demon, void* sender, void* record, void* extra) {
  titler_set_agents(titler_of_event_demon(event_demon));
  return demon_box_in(event_demon, sender, record, extra);
}

int titler_box_out(object* event_demon, void* sender, void* record, void* extra) {
  titler* t = titler_of_event_demon(event_demon);
  if (t && drag_running(t)) return 0;
  if (t) t->marker_object = nullptr;
  return demon_box_out(event_demon, sender, record, extra);
}

int inside_edit_window(titler* t, const int16_t point[2]) {
  demon* ed = t ? t->event_demon : nullptr;
  if (!ed || !ed->parent || ed->parent->kid_under_cursor != ed) return 0;
  return in_box(ed->box, point) ? 1 : 0;
}

int titler_inside_edit_window(titler* t) {
  int16_t at[2];
  gl_get_valuator(&at[0], &at[1]);
  return inside_edit_window(t, at);
}

void titler_set_line_culling(bool on) { cull_lines = on; }

void titler_set_agents(titler* t) { titler_set_agents(t, nullptr); }

void titler_set_agents(titler* t, std::vector<demon*>* shown) {
  if (!t) return;
  if (t->event_demon) {
    if (shown && visit_agents_in_view(t, shown)) {
#ifndef NDEBUG
      check_visit(t, shown);
#endif
    } else {
      walk_every_agent(t, shown);
    }
  }
  if (t->marker_agent) set_box(t->marker_agent);
}

void titler_note_letter_agent(titler* t, letter* l, demon* a, uint64_t changes_before) {
  agent_ledger& L = ledger;
  const bool in_step = L.valid && L.owner == t && t->event_demon && L.changes == changes_before && a &&
                       a->parent == t->event_demon &&
                       inq_agent_type(a) == 1 && !L.by_letter.count(l);
  if (!in_step) {
    L.forget();
    return;
  }
  L.changes = t->event_demon->kid_changes;
  L.by_letter[l] = {a, --L.newest};
  L.touched.emplace_back(L.newest, a);
}

void titler_note_marker_agent_moved(titler* t, uint64_t changes_before) {
  agent_ledger& L = ledger;
  demon* a = t ? t->marker_agent : nullptr;
  if (!a || inq_agent_type(a) == 1 || !t->event_demon || a->parent != t->event_demon) {
    if (L.owner == t) L.forget();
    return;
  }
  if (L.valid && L.owner == t && L.changes == changes_before) L.changes = t->event_demon->kid_changes;
}

long titler_agent_visits_differed() { return ledger_disagreements; }
long titler_agent_visits_by_lines() { return ledger_visits; }

void titler_set_agents_line(titler* t, text_line* line) {
  if (!t || !t->event_demon || !line) return;
  // Agents boxed here are not in the ledger's lists.
  ledger.forget();
  for (demon* k = t->event_demon->first_kid; k; k = k->next_sibling) {
    object* target = nullptr;
    send_message(k, kMsgAgentGetObject, nullptr, &target);
    auto* o = reinterpret_cast<object3d*>(target);
    if (o && o->parent == reinterpret_cast<object3d*>(line)) set_box(k);
  }
}

}  // namespace orvane
