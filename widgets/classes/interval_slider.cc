// Interval sliders: a bar standing for [min, max] inside a domain, moved,
// resized and jumped on a track, zoomed and jogged by optional buttons; in
// the scrolling and recentring modes the domain moves around the bar.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/demon_draw.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "widgets/classes/widgets.h"

namespace orvane {

// Keeps a pair of numbers and a bar in pixels in step with each other. Messages and buttons change
// the numbers through set_interval, which calls update_indicator_position to place the bar; mouse
// drags go the other way, through update_indicator_position2. The mouse events arrive at a child
// demon, the track, whose user_data leads back to the slider. Bits in options select the
// behaviour: 1 recentres, 2 scrolls the domain, 4 resizes about the centre, 8 resizes at one end
// and 16 makes the jog step a fraction of the domain. Listeners are told after a change.
object_class* Interval_Slider_Class = nullptr;
set* Interval_Slider_Set = nullptr;

namespace {

// Smallest width that set_interval accepts for an interval and widen_domain for a domain.
constexpr float kNarrowest = 0.01f;

interval_slider* as_is(object* o) { return static_cast<interval_slider*>(o); }
// Relies on create_interval_slider having stored the slider in the track's user_data.
interval_slider* of_track(object* track) {
  return static_cast<interval_slider*>(static_cast<demon*>(track)->user_data);
}
event* rec(void* r) { return static_cast<event*>(r); }
int16_t s16(int v) { return static_cast<int16_t>(v); }
bool vertical(const interval_slider* s) { return s->orientation == 1; }
int track_length(const interval_slider* s) {
  return s->track ? (vertical(s) ? s->track->box[3] : s->track->box[2]) : 0;
}
int track_start(const interval_slider* s) {
  return s->track ? (vertical(s) ? s->track->box[1] : s->track->box[0]) : 0;
}
// Index of the bar's start and length along the axis.
int along(const interval_slider* s) { return vertical(s) ? 1 : 0; }
// bar holds x, y, width and height relative to the track, so the axis index picks x or y here and
// width or height in bar_length.
int16_t& bar_start(interval_slider* s) { return s->bar[along(s)]; }
int16_t& bar_length(interval_slider* s) { return s->bar[2 + along(s)]; }

// Pixels from a double, kept inside what a box field holds.
int pixels(double v) {
  // Written as a negated test so that a NaN, for which comparisons are false, also ends up at
  // -30000 and never reaches the cast.
  if (!(v > -30000.0)) return -30000;
  if (v > 30000.0) return 30000;
  return static_cast<int>(v);
}

bool options(const interval_slider* s, int bits) { return (s->options & bits) != 0; }

// A domain narrower than the narrowest interval would divide by zero and
// keep the drag's widening loop from ending: widen it about its centre.
void widen_domain(interval_slider* s) {
  if (!std::isfinite(s->domain[0]) || !std::isfinite(s->domain[1])) {
    s->domain[0] = 0;
    s->domain[1] = 1;
  }
  // A reversed domain has a negative width and is caught here too: 10 to 0 becomes a narrow domain
  // around 5.
  if (s->domain[1] - s->domain[0] >= kNarrowest) return;
  const float centre = (s->domain[0] + s->domain[1]) / 2;
  s->domain[0] = centre - kNarrowest / 2;
  s->domain[1] = centre + kNarrowest / 2;
  // Rounding can leave the new width just under the limit, so the upper end is then set once more
  // with room to spare.
  if (s->domain[1] - s->domain[0] < kNarrowest) s->domain[1] = s->domain[0] + 2 * kNarrowest;
}

// Sends the interval pair to each listener, or the entry's own argument if it has one. The link is
// read before sending in case the receiver removes its entry.
void report(interval_slider* s) {
  for (ic* e = s->listeners; e;) {
    ic* next = e->next;
    send_message(e->receiver, e->code, s, e->argument ? e->argument : s->interval);
    e = next;
  }
}

void draw_track(interval_slider* s) {
  if (!s->track) return;
  event e{};
  e.code = kMsgDemonDraw;
  send_message(s->track, kMsgDemonDraw, nullptr, &e);
}

// Records the home position for the recentring mode. It is called once, at creation, so the bar
// keeps returning to the place and length it had then.
void save_bar(interval_slider* s) {
  for (int i = 0; i < 4; ++i) s->saved_bar[i] = s->bar[i];
  s->saved_interval[0] = s->interval[0];
  s->saved_interval[1] = s->interval[1];
}

void restore_bar(interval_slider* s) {
  for (int i = 0; i < 4; ++i) s->bar[i] = s->saved_bar[i];
}

// Domain around the interval so that the saved bar shows it.
void domain_around_interval(interval_slider* s) {
  const int saved = s->saved_bar[2 + along(s)];
  if (saved <= 0) return;
  const float width = s->interval[1] - s->interval[0];
  const float span = width * static_cast<float>(track_length(s)) / static_cast<float>(saved);
  const float half = (span - width) / 2;
  s->domain[0] = s->interval[0] - half;
  s->domain[1] = s->interval[1] + half;
  widen_domain(s);
}

// Adds the track's position to the bar, so the track must exist.
void bar_rectangle(const interval_slider* s, int16_t* r) {
  r[0] = s16(s->track->box[0] + s->bar[0]);
  r[1] = s16(s->track->box[1] + s->bar[1]);
  r[2] = s->bar[2];
  r[3] = s->bar[3];
}

// A bar that can be resized is drawn in three parts, a quarter, a half and a quarter, which
// roughly match the grips that which_pick recognises. The last part takes the rounding remainder:
// a length of 43 splits into 10, 22 and 11.
void draw_bar(interval_slider* s) {
  int16_t r[4];
  bar_rectangle(s, r);
  if (!options(s, 4 | 8)) {
    gl_bevelled_box(nullptr, r, s->color_block, s->hilited);
    return;
  }
  const int a = along(s), l = r[2 + a];
  const int first = l / 4, middle = static_cast<int>(l / 2.0 + 0.5), last = l - first - middle;
  int16_t part[4] = {r[0], r[1], r[2], r[3]};
  const int lengths[3] = {first, middle, last};
  for (int k = 0; k < 3; ++k) {
    part[2 + a] = s16(lengths[k]);
    if (lengths[k] > 0) gl_bevelled_box(nullptr, part, s->color_block, s->hilited);
    part[a] = s16(part[a] + lengths[k]);
  }
}

// ---- methods ----

int is_destroy(object* o, void* sender, void* argument, void* extra) {
  interval_slider* s = as_is(o);
  if (!s || (s->flags & kFlagDeleted)) return 0;
  destroy_iclist(&s->listeners);
  for (void*& block : s->owned) {
    std::free(block);
    block = nullptr;
  }
  return demon_destroy(o, sender, argument, extra);
}

int is_init(object* o, void*, void*, void*) {
  init_interval_slider(as_is(o));
  return 0;
}

// The common way for messages, zoom and jog to change the interval. Non-finite ends and widths
// under kNarrowest are refused without a report. Otherwise the pair is fitted to the domain, or
// the domain to the pair, and then bar, drawing and listeners follow in that order.
void set_interval(interval_slider* s, float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b) || b - a < kNarrowest || b <= a) return;
  widen_domain(s);
  const float dmin = s->domain[0], dmax = s->domain[1];
  if (!options(s, 1 | 2)) {
    // A changed width means a resize, so an end outside is replaced by the domain's: -10 to 50 in
    // 0 to 100 becomes 0 to 50. An unchanged width means a move, so the pair slides back inside
    // whole: -10 to 10 becomes 0 to 20.
    if (std::fabs((b - a) - (s->interval[1] - s->interval[0])) > kNarrowest) {
      if (a < dmin || a > dmax) a = dmin;
      if (b < dmin || b > dmax) b = dmax;
    } else if (a < dmin || b < dmin) {
      // b has to be computed first, since it needs the old a for the width.
      b = dmin + (b - a);
      a = dmin;
    } else if (a > dmax || b > dmax) {
      a = dmax - (b - a);
      b = dmax;
    }
  } else {
    // In the recentring and scrolling modes the domain grows to take in the interval.
    if (a < s->domain[0]) s->domain[0] = a;
    if (b > s->domain[1]) s->domain[1] = b;
  }
  const float pair[2] = {a, b};
  update_indicator_position(s, pair);
  if (options(s, 1)) {
    // The bar goes back to its home place, and the domain is rebuilt around the new interval
    // instead.
    restore_bar(s);
    domain_around_interval(s);
    s->saved_interval[0] = s->interval[0];
    s->saved_interval[1] = s->interval[1];
  }
  draw_track(s);
  report(s);
}

int is_set_interval(object* o, void*, void* argument, void*) {
  if (!o || !argument) return 0;
  const auto* pair = static_cast<const float*>(argument);
  set_interval(as_is(o), pair[0], pair[1]);
  return 0;
}

int is_get_interval(object* o, void*, void* argument, void*) {
  if (!o || !argument) return 0;
  auto* out = static_cast<float*>(argument);
  out[0] = as_is(o)->interval[0];
  out[1] = as_is(o)->interval[1];
  return 0;
}

// Sets the domain and keeps those interval ends that lie inside it; an end outside moves to the
// new domain's own. With an interval of 40 to 60, a new domain of 50 to 200 leaves 50 to 60.
int is_set_domain(object* o, void*, void* argument, void*) {
  if (!o || !argument) return 0;
  interval_slider* s = as_is(o);
  const auto* given = static_cast<const float*>(argument);
  const float c = given[0], d = given[1];
  s->domain[0] = c;
  s->domain[1] = d;
  widen_domain(s);
  float pair[2] = {c, d};
  if (s->interval[0] > c && s->interval[0] < d) pair[0] = s->interval[0];
  if (s->interval[1] > c && s->interval[1] < d) pair[1] = s->interval[1];
  const int kept = s->options;
  // The modes are switched off for this call, because recentring or scrolling would alter the
  // domain that was just set.
  s->options = 0;
  set_interval(s, pair[0], pair[1]);
  s->options = kept;
  return 0;
}

int is_get_domain(object* o, void*, void* argument, void*) {
  if (!o || !argument) return 0;
  auto* out = static_cast<float*>(argument);
  out[0] = as_is(o)->domain[0];
  out[1] = as_is(o)->domain[1];
  return 0;
}

int erase_interval_indicator(demon* track);

// Draws when the indicator was off; repeated calls do nothing.
int is_indicator_on(object* o, void*, void*, void*) {
  interval_slider* s = as_is(o);
  if (!s->shown && s->track) {
    s->shown = 255;
    set_win_do(s->track);
    draw_bar(s);
  }
  return 0;
}

int is_indicator_off(object* o, void*, void*, void*) {
  interval_slider* s = as_is(o);
  if (s->shown && s->track) {
    erase_interval_indicator(s->track);
    s->shown = 0;
  }
  return 0;
}

// Zoom and jog messages may carry a double of their own; a null argument selects the slider's
// stored setting.
double factor_of(void* argument, double fallback) {
  return argument ? *static_cast<const double*>(argument) : fallback;
}

// Divides the distance from the midpoint to both ends by the factor, so 40 to 60 with factor 2
// becomes 45 to 55. A zero, negative or NaN factor is refused before the division.
int is_zoom_in(object* o, void*, void* argument, void*) {
  interval_slider* s = as_is(o);
  const double f = factor_of(argument, s->zoom_factor);
  if (!(f > 0)) return 0;
  const double m = (s->interval[0] + s->interval[1]) / 2.0;
  set_interval(s, static_cast<float>(m - (m - s->interval[0]) / f),
               static_cast<float>(m + (s->interval[1] - m) / f));
  return 0;
}

// Multiplies instead, so 40 to 60 with factor 2 becomes 30 to 70. A factor of zero or less leaves
// no positive width, and set_interval refuses it.
int is_zoom_out(object* o, void*, void* argument, void*) {
  interval_slider* s = as_is(o);
  const double f = factor_of(argument, s->zoom_factor);
  const double m = (s->interval[0] + s->interval[1]) / 2.0;
  set_interval(s, static_cast<float>(m - (m - s->interval[0]) * f),
               static_cast<float>(m + (s->interval[1] - m) * f));
  return 0;
}

double jog_distance(interval_slider* s, void* argument) {
  const double step = factor_of(argument, s->jog_step);
  // With option 16 a step of 0.1 in a domain 100 wide moves by 10.
  return options(s, 16) ? step * (s->domain[1] - s->domain[0]) : step;
}

int is_jog_min(object* o, void*, void* argument, void*) {
  interval_slider* s = as_is(o);
  const double d = jog_distance(s, argument);
  const float lo = static_cast<float>(s->interval[0] - d), hi = static_cast<float>(s->interval[1] - d);
  // When scrolling, the domain slides along and keeps its width; otherwise set_interval would
  // stretch it. With domain 0 to 100, interval 5 to 25 and a step of 10, the domain becomes -5 to
  // 95. The upper end is moved first because the shift is measured from the old lower end.
  if (options(s, 2) && lo < s->domain[0]) {
    s->domain[1] -= s->domain[0] - lo;
    s->domain[0] = lo;
  }
  set_interval(s, lo, hi);
  return 0;
}

int is_jog_max(object* o, void*, void* argument, void*) {
  interval_slider* s = as_is(o);
  const double d = jog_distance(s, argument);
  const float lo = static_cast<float>(s->interval[0] + d), hi = static_cast<float>(s->interval[1] + d);
  // The same slide upwards: interval 75 to 95 with a step of 10 takes the domain from 0 to 100 to
  // 5 to 105.
  if (options(s, 2) && hi > s->domain[1]) {
    s->domain[0] += hi - s->domain[1];
    s->domain[1] = hi;
  }
  set_interval(s, lo, hi);
  return 0;
}

int is_enable(object* o, void*, void*, void*) {
  if (o) as_is(o)->disabled = 0;
  return 0;
}
// The flag stops mouse presses and the hilite on the track. Messages that set, zoom or jog the
// interval still work.
int is_disable(object* o, void*, void*, void*) {
  if (o) as_is(o)->disabled = 255;
  return 0;
}

// The four button callbacks send messages, so a button and an outside sender run through the same
// methods with the slider's own factor or step.
void zoom_in_interval_slider(void* s) { send_message(static_cast<object*>(s), kMsgIntervalZoomIn, nullptr, &as_is(static_cast<object*>(s))->zoom_factor); }
void zoom_out_interval_slider(void* s) { send_message(static_cast<object*>(s), kMsgIntervalZoomOut, nullptr, &as_is(static_cast<object*>(s))->zoom_factor); }
void jog_min_interval_slider(void* s) { send_message(static_cast<object*>(s), kMsgIntervalJogMin, nullptr, &as_is(static_cast<object*>(s))->jog_step); }
void jog_max_interval_slider(void* s) { send_message(static_cast<object*>(s), kMsgIntervalJogMax, nullptr, &as_is(static_cast<object*>(s))->jog_step); }

// ---- the track ----

int draw_interval_indicator(demon* track) {
  interval_slider* s = of_track(track);
  if (s->draw_indicator_proc) return s->draw_indicator_proc(s, nullptr, nullptr);
  set_win_do(track);
  draw_bar(s);
  return 0;
}

// Repaints the whole track, so the bar's old position need not be known.
int erase_interval_indicator(demon* track) {
  interval_slider* s = of_track(track);
  set_win_do(track);
  if (s->erase_indicator_proc) return s->erase_indicator_proc(s, nullptr, nullptr);
  draw_box_dark_gray(track);
  return 0;
}

void draw_interval_slider(demon* track) {
  interval_slider* s = of_track(track);
  set_win_do(track);
  draw_box_dark_gray(track);
  draw_bar(s);
}

void hilite_interval_slider(demon* track) {
  of_track(track)->hilited = 255;
  draw_interval_slider(track);
}

void dehilite_interval_slider(demon* track) {
  of_track(track)->hilited = 0;
  draw_interval_slider(track);
}

// The next-demon call is made even for an invisible track, so drawing goes on to what follows it.
int track_draw(object* o, void*, void* argument, void*) {
  auto* track = static_cast<demon*>(o);
  if (widget_visible(track)) draw_interval_slider(track);
  return demon_next_do(track, nullptr, rec(argument));
}

// Without an event record the track's last cursor position stands in.
void point_of(demon* track, const event* r, int16_t* p) {
  p[0] = r ? r->x : track->cursor_pos[0];
  p[1] = r ? r->y : track->cursor_pos[1];
}

// Starts a drag when the press is on the bar, or makes a single jump when it is beside it. Hidden,
// disabled or input-less tracks ignore the press, and so does one already being dragged.
int track_b1_down(object* o, void*, void* argument, void*) {
  auto* track = static_cast<demon*>(o);
  interval_slider* s = of_track(track);
  event* r = rec(argument);
  if (!r || !widget_visible(track) || !widget_input_on(track) || s->disabled || s->dragging) return 0;
  int16_t bar[4];
  bar_rectangle(s, bar);
  int code = which_pick(bar, r);
  s->drag_offset[0] = s->drag_offset[1] = 0;
  const bool v = vertical(s);
  if (code != 15) {
    if (!v) {
      // For a grip at an end, the distance from pointer to edge is kept, so a resize moves the
      // edge from where it is and does not pull it to the pointer.
      if (code & 1)
        s->drag_offset[0] = bar[0] - r->x;
      else if (code & 4)
        s->drag_offset[0] = bar[0] + bar[2] - r->x;
    } else {
      if (code & 2)
        s->drag_offset[1] = bar[1] - r->y;
      else if (code & 8)
        s->drag_offset[1] = bar[1] + bar[3] - r->y;
    }
  }
  // Bit 256 marks a press outside the bar. Recentring sliders do not jump, and a press that is
  // outside only across the axis is ignored too.
  if (code & 256) {
    if (options(s, 1)) return 0;
    const int before = v ? 32 : 16, after = v ? 128 : 64;
    if (!(code & (before | after))) return 0;
    code = (code & before) ? before : after;
    s->pick = code;
    update_indicator_position2(s, r->x, r->y);
    draw_track(s);
    report(s);
    return 0;
  }
  s->pick = code;
  // Distance from the bar's start to the pointer. For a grip in the middle the drag offset is
  // zero, and this keeps the same point of the bar under the pointer.
  s->grab = v ? r->y - bar[1] : r->x - bar[0];
  s->dragging = 255;
  int16_t p[2];
  point_of(track, r, p);
  // The cursor call with 0 comes before the procedures are exchanged and the one with 1 after it,
  // so each works with the matching pair.
  demon_cursor(track, p, 0);
  // Balanced by the pop in track_b1_up, which runs whenever dragging was set.
  push_event_filter(track, 7);
  track->cursor_draw = draw_interval_indicator;
  track->cursor_erase = erase_interval_indicator;
  demon_cursor(track, p, 1);
  return 0;
}

// Ends the drag. In the recentring mode this is where the bar returns home and the domain takes
// over the change; otherwise the moves have already stored the result.
int track_b1_up(object* o, void*, void* argument, void*) {
  auto* track = static_cast<demon*>(o);
  interval_slider* s = of_track(track);
  if (!s->dragging) return 0;
  event* r = rec(argument);
  int16_t p[2];
  point_of(track, r, p);
  s->dragging = 0;
  const int16_t* tb = track->box;
  if (!options(s, 1)) {
    // Keeps the pointer on the track: a track starting at 30 and 160 long allows 30 to 189.
    const int x = std::min(std::max(static_cast<int>(p[0]), static_cast<int>(tb[0])), tb[0] + tb[2] - 1);
    const int y = std::min(std::max(static_cast<int>(p[1]), static_cast<int>(tb[1])), tb[1] + tb[3] - 1);
    gl_set_valuator(x, y);
  } else {
    restore_bar(s);
    if (s->pick == 15 || !options(s, 4 | 8)) {
      // After a plain move the domain shifts as far as the interval did. If 40 to 60 was dragged
      // to 45 to 65, domain 0 to 100 becomes 5 to 105 and the home bar shows the new interval.
      const float d = s->interval[0] - s->saved_interval[0];
      s->domain[0] += d;
      s->domain[1] += d;
    } else {
      // After a resize a shift is not enough, since the share of the domain has changed.
      domain_around_interval(s);
    }
    s->saved_interval[0] = s->interval[0];
    s->saved_interval[1] = s->interval[1];
    draw_track(s);
    report(s);
    // The pointer follows the bar back to its middle, ready for the next drag.
    gl_set_valuator(tb[0] + s->bar[0] + s->bar[2] / 2, tb[1] + s->bar[1] + s->bar[3] / 2);
  }
  pop_event_filter();
  track->cursor_draw = track->cursor_erase = x_cursor;
  demon_cursor(track, p, 1);
  return 0;
}

int track_b2(object*, void*, void*, void*) { return 0; }

int track_loc_move(object* o, void*, void* argument, void*) {
  auto* track = static_cast<demon*>(o);
  interval_slider* s = of_track(track);
  int16_t p[2];
  point_of(track, rec(argument), p);
  if (s->dragging) {
    // The position changes before the cursor call, because during a drag that call draws the bar
    // from these fields. Listeners hear of each move.
    update_indicator_position2(s, p[0], p[1]);
    demon_cursor(track, p, 2);
    report(s);
  } else {
    demon_cursor(track, p, 2);
  }
  return 0;
}

int track_box_in(object* o, void*, void* argument, void*) {
  auto* track = static_cast<demon*>(o);
  interval_slider* s = of_track(track);
  if (s->disabled || !widget_visible(track)) return 0;
  // The hilite repaints the track, so it comes before the cursor is put on top.
  hilite_interval_slider(track);
  int16_t p[2];
  point_of(track, rec(argument), p);
  demon_cursor(track, p, 1);
  return 0;
}

int track_box_out(object* o, void*, void* argument, void*) {
  auto* track = static_cast<demon*>(o);
  interval_slider* s = of_track(track);
  int16_t p[2];
  point_of(track, rec(argument), p);
  // The cursor is taken off before the track is repainted. A track that is not visible just has
  // its flag cleared.
  demon_cursor(track, p, 0);
  if (widget_visible(track))
    dehilite_interval_slider(track);
  else
    s->hilited = 0;
  return 0;
}

}  // namespace

// Leaves an empty but usable slider. The domain starts with zero width, which the functions that
// divide by it repair through widen_domain.
void init_interval_slider(interval_slider* s) {
  init_demon(s);
  s->interval[0] = s->interval[1] = 0;
  s->domain[0] = s->domain[1] = 0;
  s->saved_interval[0] = s->saved_interval[1] = 0;
  s->drag_offset[0] = s->drag_offset[1] = 0;
  s->options = 0;
  s->zoom_factor = s->jog_step = 0;
  s->dragging = s->orientation = 0;
  s->shown = 255;
  s->listeners = nullptr;
  s->draw_indicator_proc = s->erase_indicator_proc = nullptr;
  s->pairs[0] = s->pairs[1] = 0;
  s->pairs[2] = s->pairs[3] = 10;
  s->disabled = s->pick = s->grab = 0;
  for (int i = 0; i < 4; ++i) s->bar[i] = s->saved_bar[i] = 0;
  s->bar_at_creation[0] = s->bar_at_creation[1] = 0;
  for (void*& block : s->owned) block = nullptr;
  s->track = nullptr;
  s->zoom_in = s->zoom_out = s->jog_min = s->jog_max = nullptr;
  s->cursor_draw = s->cursor_erase = x_cursor;
}

object_class* create_interval_slider_class() {
  // Demon_Class is stored as the superclass below and has to exist by then.
  ensure_demon_class();
  object_class* cls = create_demon_class();
  if (!cls) return nullptr;
  set_class_name(cls, "interval_slider_class");
  cls->superclass = Demon_Class;
  cls->slots[kMsgDestroy] = is_destroy;
  cls->slots[kMsgInit] = is_init;
  cls->slots[kMsgSetValue] = is_set_interval;
  cls->slots[kMsgGetValue] = is_get_interval;
  cls->slots[kMsgIntervalSetDomain] = is_set_domain;
  cls->slots[kMsgIntervalGetDomain] = is_get_domain;
  cls->slots[kMsgIntervalIndicatorOn] = is_indicator_on;
  cls->slots[kMsgIntervalIndicatorOff] = is_indicator_off;
  cls->slots[kMsgIntervalZoomIn] = is_zoom_in;
  cls->slots[kMsgIntervalZoomOut] = is_zoom_out;
  cls->slots[kMsgIntervalEnable] = is_enable;
  cls->slots[kMsgIntervalDisable] = is_disable;
  cls->slots[kMsgIntervalJogMin] = is_jog_min;
  cls->slots[kMsgIntervalJogMax] = is_jog_max;
  return cls;
}

// Lays out optional buttons around a track and places the bar. Bit 1 of zoom or jog means the
// start of the axis and bit 2 the far end; jog 3 puts one button at each end. The slider takes
// over listeners, which is_destroy frees. Creating it sends no reports.
interval_slider* create_interval_slider(set* st, int w, int h, int, double domain_min,
                                        double domain_max, double interval_min,
                                        double interval_max, int opts, int zoom, double zoom_factor,
                                        int jog, double jog_step, int orientation,
                                        ic* listeners) {
  if (!Interval_Slider_Class) {
    register_class_globals(&Interval_Slider_Class, &Interval_Slider_Set);
    Interval_Slider_Class = create_interval_slider_class();
  }
  if (!Interval_Slider_Set)
    Interval_Slider_Set = create_set(sizeof(interval_slider), 10, 10, Interval_Slider_Class);
  auto* s = static_cast<interval_slider*>(create_display_object(st ? st : Interval_Slider_Set));
  if (!s) return nullptr;
  init_interval_slider(s);
  s->box[2] = s16(w);
  s->box[3] = s16(h);
  s->orientation = orientation;
  s->options = opts;
  s->zoom_factor = zoom_factor;
  s->jog_step = jog_step;
  s->domain[0] = static_cast<float>(domain_min);
  s->domain[1] = static_cast<float>(domain_max);
  widen_domain(s);
  const bool v = orientation == 1;
  // Along the axis: T is the thickness across, A the whole length.
  const int T = v ? w : h, A = v ? h : w;
  int track = A;
  // Takes a position and size along the axis and swaps them into x and y for a vertical slider.
  auto place = [&](int at, int size_along, int size_across, callback_function fn) {
    const int bw = v ? size_across : size_along, bh = v ? size_along : size_across;
    return add_toggleswitch_menu(s, v ? 0 : at, v ? at : 0, bw, bh, "", 1, 0, fn, nullptr, s, nullptr);
  };
  if (zoom) {
    const int at = (zoom & 2) ? A - T : 0;
    if (!v) {
      s->zoom_in = add_toggleswitch_menu(s, at, T / 2, T, T / 2, "", 1, 0, zoom_in_interval_slider, nullptr, s, nullptr);
      s->zoom_out = add_toggleswitch_menu(s, at, 0, T, T / 2, "", 1, 0, zoom_out_interval_slider, nullptr, s, nullptr);
    } else {
      s->zoom_out = add_toggleswitch_menu(s, 0, at, T, T / 2, "", 1, 0, zoom_out_interval_slider, nullptr, s, nullptr);
      s->zoom_in = add_toggleswitch_menu(s, 0, at + T / 2, T, T / 2, "", 1, 0, zoom_in_interval_slider, nullptr, s, nullptr);
    }
    track -= T;
  }
  if (jog & 3) {
    // With a thickness of 20, a length of 200, zoom 1 and jog 3, the zoom pair covers 0 to 20, jog
    // min 20 to 30 and jog max 190 to 200. That leaves a track of 160 starting at 30.
    const int min_at = (jog & 1) ? ((zoom & 1) ? T : 0) : A - T - ((zoom & 2) ? T : 0);
    const int max_at = (jog & 2) ? A - T / 2 - ((zoom & 2) ? T : 0) : T / 2 + ((zoom & 1) ? T : 0);
    s->jog_min = place(min_at, T / 2, T, jog_min_interval_slider);
    s->jog_max = place(max_at, T / 2, T, jog_max_interval_slider);
    track -= T;
  }
  int offset = zoom == 1 ? T : 0;
  if (jog & 1) offset += T / 2;
  if (jog == 1) offset += T / 2;
  s->track = create_generic_demon(nullptr, v ? w : track, v ? track : h);
  if (s->track) {
    set_demon(s->track, s, v ? 0 : offset, v ? offset : 0);
    add_demon(s->track, s);
    method* p = s->track->procedures;
    p[kGenB1Down] = p[kGenB1Double] = track_b1_down;
    p[kGenB1Up] = track_b1_up;
    p[kGenB2Down] = p[kGenB2Up] = p[kGenB2Double] = track_b2;
    p[kGenBoxIn] = track_box_in;
    p[kGenBoxOut] = track_box_out;
    p[kGenLocMove] = track_loc_move;
    p[kGenDraw] = track_draw;
    // The track's procedures find the slider through this pointer, so it must be set before events
    // arrive.
    s->track->user_data = s;
    s->track->cursor_draw = s->track->cursor_erase = x_cursor;
    if (v)
      s->bar[2] = s16(s->track->box[2] - 4);
    else
      s->bar[3] = s16(s->track->box[3] - 4);
  }
  const float pair[2] = {static_cast<float>(interval_min), static_cast<float>(interval_max)};
  update_indicator_position(s, pair);
  s->bar_at_creation[0] = s->bar[2];
  s->bar_at_creation[1] = s->bar[3];
  // Has to follow the first placement, as the bar has no length before it.
  if (options(s, 1)) save_bar(s);
  s->listeners = listeners;
  s->cursor_draw = s->cursor_erase = x_cursor;
  return s;
}

// Works out the bar from an interval and stores both, without drawing or reporting. In a domain of
// 0 to 100 on 200 pixels, 40 to 60 gives a bar starting at 80 and 40 long. An orientation other
// than 0 or 1 changes nothing.
void update_indicator_position(interval_slider* s, const float* interval) {
  if (s->orientation != 0 && s->orientation != 1) return;
  widen_domain(s);
  float a = interval[0], b = interval[1];
  const int L = track_length(s);
  const double dspan = static_cast<double>(s->domain[1]) - s->domain[0];
  int len = pixels(L * (static_cast<double>(b) - a) / dspan);
  int start = pixels(L * (static_cast<double>(a) - s->domain[0]) / dspan);
  // A bar shorter than 10 pixels is too small to grab, so it is widened about its middle and
  // pushed back inside the track.
  if (len < 10) {
    start += len / 2 - 5;
    len = 10;
    if (start + 10 > L)
      start = L - 10;
    else if (start < 0)
      start = 0;
    if (L > 0) {
      if (!options(s, 1 | 2)) {
        // In the fixed mode the interval grows to match the bar. On 200 pixels for 0 to 100, 50 to
        // 52 would be 4 pixels at 100; it becomes 10 pixels at 97 and the interval 48.5 to 53.5.
        a = static_cast<float>(s->domain[0] + dspan * start / L);
        b = static_cast<float>(s->domain[0] + dspan * (start + 10) / L);
      } else {
        // In the other modes the interval stays and the domain shrinks until 10 pixels are right.
        // The same 50 to 52 gets a span of 40 and a domain of 30.6 to 70.6.
        const double span = (static_cast<double>(b) - a) * L / 10;
        s->domain[0] = static_cast<float>(a - span * start / L);
        s->domain[1] = static_cast<float>(s->domain[0] + span);
        widen_domain(s);
      }
    }
  }
  s->interval[0] = a;
  s->interval[1] = b;
  bar_start(s) = s16(start);
  bar_length(s) = s16(len);
  s->bar[1 - along(s)] = 2;
}

// Moves or resizes the bar for a pointer position and derives the interval from it. The pick code
// decides which: a grip at an end resizes if options allow it, the outside codes jump, and the
// rest move the bar. Drawing and reporting are left to the caller.
void update_indicator_position2(interval_slider* s, int px, int py) {
  if (!s->track) return;
  widen_domain(s);
  const bool v = vertical(s);
  const int a = along(s);
  const int L = track_length(s), t0 = track_start(s);
  int16_t& bx = s->bar[a];
  int16_t& bw = s->bar[2 + a];
  const float dmin = s->domain[0];
  double g = (s->domain[1] - dmin) / static_cast<double>(L > 0 ? L : 1);
  // Value per pixel, taken from the current start where possible, so that pixel rounding does not
  // shift the interval. A start of 40.1 drawn at pixel 80 gives 0.50125, and an unmoved bar yields
  // 40.1 again, where 0.5 would give 40.
  if (!(bx < 1 || s->interval[0] <= dmin)) g = (s->interval[0] - dmin) / static_cast<double>(bx);
  const int x = (v ? py : px) + s->drag_offset[a];
  bool start_hit = false, end_hit = false, min_hit = false;
  const int code = s->pick;
  const int near_bit = v ? 2 : 1, far_bit = v ? 8 : 4, before = v ? 32 : 16, after = v ? 128 : 64;
  const bool resize_code = code < 15 && (code & (near_bit | far_bit)) && options(s, 4 | 8);
  if (resize_code) {
    const bool far = (code & far_bit) != 0;
    const bool sym = options(s, 4);
    int margin = 0;
    int nx = bx, nw = bw;
    if (far) {
      const int d = x + 1 - (t0 + nx + nw);
      // Resizing about the centre moves both ends. Pulling the far end of a bar at 80, 40 long, by
      // 5 gives 75 and 50; with one end it gives 80 and 45.
      if (sym) {
        nx -= d;
        nw += 2 * d;
      } else {
        nw += d;
      }
    } else {
      const int d = x - (t0 + nx);
      nx += d;
      nw -= sym ? 2 * d : d;
    }
    if (nx <= 0) {
      // Cuts off what sticks out at the start, while the far end stays: -3 with length 50 becomes
      // 2 with length 45, both ending at 47.
      nw += nx - 2;
      nx = 2;
      start_hit = true;
      margin = 2;
    }
    if (nw <= 9) {
      if (sym)
        nx += nw / 2 - 5;
      else if (!far)
        nx += nw - 5;
      nw = 10;
      min_hit = true;
    }
    if (nx + nw + margin >= L) {
      // Leaves 2 pixels free at the far end, like the margin at the start.
      nw = L - nx - 2;
      end_hit = true;
    }
    bx = s16(nx);
    bw = s16(nw);
  } else if (code == before) {
    // A jump towards the start brings the bar's start to the pointer; one towards the far end
    // brings its end there.
    bx = s16(x - t0);
  } else if (code == after) {
    bx = s16(x - bw - t0);
  } else {
    int nx = x - s->grab - t0;
    // A moved bar stops at the track's ends. The hit flags record this, and the scrolling mode
    // below acts on them.
    if (nx <= 0) {
      nx = 0;
      start_hit = true;
    } else if (nx + bw >= L) {
      nx = L - bw;
      end_hit = true;
    }
    bx = s16(nx);
  }
  s->bar[1 - a] = 2;
  const float w0 = s->interval[1] - s->interval[0];
  float& lo = s->interval[0];
  float& hi = s->interval[1];
  lo = static_cast<float>(dmin + bx * g);
  // A slider that cannot be resized adds the old width to the new start, so the width does not
  // pick up rounding from the pixels.
  hi = options(s, 4 | 8) ? static_cast<float>(dmin + (bx + bw) * g) : lo + w0;
  if (options(s, 2)) {
    // Scrolling goes in steps of 3.5 percent of the domain, one for each call made while the bar
    // is held at an end.
    const float o = 0.035f * (s->domain[1] - s->domain[0]);
    if (start_hit && end_hit) {
      // saved_interval moves along in these branches. track_b1_up measures the drag against it,
      // and would otherwise add to the domain the scrolling already done here.
      lo -= o, s->saved_interval[0] -= o;
      hi += o, s->saved_interval[1] += o;
      s->domain[0] = lo;
      s->domain[1] = hi;
    } else if (start_hit) {
      // At the start, interval and domain go down together: 0 to 20 in 0 to 100 becomes -3.5 to
      // 16.5 in -3.5 to 96.5.
      lo -= o, hi -= o, s->saved_interval[0] -= o, s->saved_interval[1] -= o;
      s->domain[1] -= o;
      s->domain[0] = lo;
    } else if (end_hit) {
      lo += o, hi += o, s->saved_interval[0] += o, s->saved_interval[1] += o;
      s->domain[0] += o;
      s->domain[1] = hi;
    }
    // A bar at its smallest size zooms in by narrowing interval and domain alike, provided more
    // than kNarrowest is left. An interval of 50 to 60 in 0 to 100 becomes 53.5 to 56.5 in 3.5 to
    // 96.5.
    if (min_hit && (hi - o) - (lo + o) > kNarrowest) {
      lo += o, s->saved_interval[0] += o, s->domain[0] += o;
      hi -= o, s->saved_interval[1] -= o, s->domain[1] -= o;
    }
  }
  // Far from zero a float step may not widen the pair: give up in time.
  for (int guard = 0; hi - lo < kNarrowest && guard < 100; ++guard) {
    widen_domain(s);
    const float o = 0.035f * (s->domain[1] - s->domain[0]);
    lo -= o, s->saved_interval[0] -= o;
    hi += o, s->saved_interval[1] += o;
  }
}

// Tells where a point lies relative to a rectangle. Bits 1 and 4 mean near the low and high x
// edge, 2 and 8 the same for y, within a quarter of the size; 15 is the middle. Bits 16 and 64
// mean outside in x, 32 and 128 outside in y. For a rectangle at 100, 20 sized 40 by 16, the point
// 105, 28 gives 1 and 120, 28 gives 15.
int which_pick(const int16_t* R, const event* r) {
  const int px = r->x, py = r->y, w = R[2], h = R[3];
  const int qx = w / 4, qy = h / 4;
  int code = 0;
  if (std::abs(px - R[0]) <= qx)
    code |= 1;
  else if (std::abs(px - (R[0] + w)) <= qx)
    code |= 4;
  if (std::abs(py - R[1]) <= qy)
    code |= 2;
  else if (std::abs(py - (R[1] + h)) <= qy)
    code |= 8;
  if (px > R[0] + w)
    code |= 64;
  else if (px < R[0])
    code |= 16;
  if (py > R[1] + h)
    code |= 128;
  else if (py < R[1])
    code |= 32;
  if (code == 0 && std::abs(px - (R[0] + w / 2)) <= qx && std::abs(py - (R[1] + h / 2)) <= qy)
    code = 15;
  // Adds one common mark for outside, so callers can test a single bit. The point 150, 28 of the
  // same rectangle is near the high edge and beyond it: 4 + 64 + 256 = 324.
  if (code >= 16) code += 256;
  return code;
}

}  // namespace orvane
