// Multi-value demons: one to four numeric fields after a label, reporting
// the whole row of values to one listener list; TAB walks the fields and
// takes the pointer along.

#include <cstdlib>
#include <cstring>

#include "core/generic_demon.h"
#include "widgets/classes/widgets.h"

namespace orvane {

namespace {

// Builds a row of one to four numeric fields inside a generic demon and reports them together. A
// field that changes sends the special message to the row, which reads that field back into the
// record's value array and then walks the listener list. A set message runs the other way, from
// the array out to the fields. The flag below picks the kind of field; it is read during creation,
// so it must be set before the row is made.
int16_t uses_edit_strings = 0;

multi_value_record* record_of(object* o) {
  return static_cast<multi_value_record*>(static_cast<demon*>(o)->user_data);
}

int mv_special(object* o, void* sender, void*, void*) {
  multi_value_record* r = record_of(o);
  if (!r) return 0;
  for (int i = 0; i < r->count; ++i)
    if (r->fields[i] == sender) send_message(r->fields[i], kMsgGetValue, o, &r->values[i]);
  for (ic* e = r->listeners; e;) {
    // The link is read before the send, because the listener may remove its own entry while it
    // runs.
    ic* next = e->next;
    // An entry with no argument of its own gets the record's live value array, not a copy.
    send_message(e->receiver, e->code, e->sender, e->argument ? e->argument : r->values);
    e = next;
  }
  return 0;
}

int mv_set(object* o, void*, void* argument, void*) {
  multi_value_record* r = record_of(o);
  if (!r || !argument) return 0;
  // The caller must supply count floats, so a row of three needs an array of three. The listener
  // list is not walked here.
  std::memcpy(r->values, argument, sizeof(float) * static_cast<size_t>(r->count));
  for (int i = 0; i < r->count; ++i) send_message(r->fields[i], kMsgUpdateValue, o, &r->values[i]);
  return 0;
}

int mv_get(object* o, void*, void* argument, void*) {
  multi_value_record* r = record_of(o);
  if (r && argument) std::memcpy(argument, r->values, sizeof(float) * static_cast<size_t>(r->count));
  return 0;
}

event fresh(int code, int key = 0) {
  event e{};
  e.code = code;
  e.keystroke = static_cast<int16_t>(key);
  return e;
}

int mv_keystroke(object* o, void* sender, void* argument, void* extra) {
  auto* d = static_cast<demon*>(o);
  multi_value_record* r = record_of(o);
  auto* record = static_cast<event*>(argument);
  if (!r || !record || record->keystroke != 9 || !d->kid_under_cursor)
    return demon_generic(o, sender, argument, extra);
  int at = -1;
  for (int i = 0; i < r->count; ++i)
    if (r->fields[i] == d->kid_under_cursor) at = i;
  if (at < 0) return 0;
  demon* field = r->fields[at];
  // The old field gets its Enter and box-out before the cursor moves on, so it finishes while
  // kid_under_cursor still names it.
  event enter = fresh(48, 13);
  send_message(field, kMsgKeystroke, d, &enter);
  event out = fresh(44);
  send_message(field, kMsgBoxOut, d, &out);
  // The step wraps: with three fields, index 2 goes to 3 % 3 = 0.
  demon* next = r->fields[(at + 1) % r->count];
  d->kid_under_cursor = next;
  // Pointer and kid_under_cursor must agree, so both move to the same field; a box at x 100, 60
  // wide, puts the pointer at 130.
  gl_set_valuator(next->box[0] + next->box[2] / 2, next->box[1] + next->box[3] / 2);
  event in = fresh(43);
  in.x = static_cast<int16_t>(next->box[0] + next->box[2] / 2);
  in.y = static_cast<int16_t>(next->box[1] + next->box[3] / 2);
  send_message(next, kMsgBoxIn, d, &in);
  return 0;
}

// The record, fields and label belong to the demon; the fields and label go
// with its kids.
int mv_destroy(object* o, void* sender, void* argument, void* extra) {
  auto* d = static_cast<demon*>(o);
  if (!(d->flags & kFlagDeleted)) {
    // The listeners go before the record that holds their list head; the cleared pointer then
    // makes the handlers above see no record.
    if (multi_value_record* r = record_of(o)) destroy_iclist(&r->listeners);
    std::free(d->user_data);
    d->user_data = nullptr;
  }
  return demon_destroy(o, sender, argument, extra);
}

}  // namespace

void set_td_uses_edit_strings(int flag) { uses_edit_strings = static_cast<int16_t>(flag); }

demon* add_scalar_value_demon(demon* parent, int x, int y, int width, int height, double minimum, double maximum,
                              double value, const char* label, int font, callback_function fn, void* arg) {
  demon* field = nullptr;
  if (uses_edit_strings) {
    edit_value_demon* f = create_edit_value_demon(Edit_Value_Demon_Set, nullptr, nullptr, nullptr, minimum, maximum,
                                                  value, label, font, 0, width, height);
    if (!f) return nullptr;
    destroy_iclist(&f->value_list);
    if (fn) add_callback_entry(&f->value_list, f, fn, arg);
    field = f;
  } else {
    value_demon* f = create_value_demon(Value_Demon_Set, nullptr, nullptr, nullptr, minimum, maximum, value, label,
                                        font, 0, width, height);
    if (!f) return nullptr;
    if (fn) add_callback_entry(&f->change_list, f, fn, arg);
    field = f;
  }
  place_widget(field, parent, x, y);
  return field;
}

generic_demon* create_multi_value_demon(const char* label, int, double minimum, double maximum, int width,
                                        int height, int label_width, int count, ic* listeners) {
  if (count < 1) count = 1;
  if (count > 4) count = 4;
  auto* r = static_cast<multi_value_record*>(std::calloc(1, sizeof(multi_value_record)));
  if (!r) return nullptr;
  generic_demon* d = create_generic_demon(nullptr, width, height);
  if (!d) {
    std::free(r);
    return nullptr;
  }
  method* p = d->procedures;
  p[kGenSet] = mv_set;
  p[kGenGet] = mv_get;
  p[kGenDestroy] = mv_destroy;
  p[kGenSpecial] = mv_special;
  p[kGenKeystroke] = mv_keystroke;
  d->user_data = r;
  // From here the row owns the list and mv_destroy frees it. On the two failed returns above it
  // still belongs to the caller.
  r->listeners = listeners;
  r->count = count;
  r->label = create_text_demon(nullptr, 1, label, label_width, height, 0, 1);
  if (r->label) place_widget(r->label, d, 0, 0);
  // Integer division can leave a few pixels unused at the right: width 200 with a label of 50 and
  // four fields gives 37 each, 2 left over.
  const int field_width = (width - label_width) / count;
  for (int i = 0; i < count; ++i) {
    r->fields[i] = add_scalar_value_demon(d, label_width + i * field_width, 0, field_width, height, minimum, maximum,
                                          0, nullptr, 1, nullptr, nullptr);
    if (!r->fields[i]) continue;
    // The cast must match the type add_scalar_value_demon just built, so the flag may not change
    // between that call and this test.
    if (uses_edit_strings)
      add_ic(&static_cast<edit_value_demon*>(r->fields[i])->value_list, r->fields[i], d, kMsgSpecial, nullptr);
    else
      add_ic(&static_cast<value_demon*>(r->fields[i])->change_list, r->fields[i], d, kMsgSpecial, nullptr);
  }
  if (uses_edit_strings)
    for (int i = 0; i < count; ++i)
      if (r->fields[i] && r->fields[(i + 1) % count])
        edit_string_demon_tab_key_direct(static_cast<edit_string_demon*>(r->fields[i]),
                                         static_cast<edit_string_demon*>(r->fields[(i + 1) % count]));
  return d;
}

ic* get_iclist_multi_value_demon(demon* d) {
  auto* r = static_cast<multi_value_record*>(d->user_data);
  return r ? r->listeners : nullptr;
}

}  // namespace orvane
