// Display lists: the calls made between makeobj and closeobj, with their
// arguments, replayed by callobj.

#include <cstdio>

#include "platform/gfx/gfx_internal.h"

namespace gfx {
namespace detail {

void record_call(std::function<void()> fn) {
  context& c = C();
  c.objects[c.open_object].push_back(std::move(fn));
}

}  // namespace detail

using namespace detail;

bool recording() { return C().open_object >= 0; }

void record(std::function<void()> call) {
  if (recording()) record_call(std::move(call));
}

Object genobj() {
  context& c = C();
  while (c.objects.count(c.next_object)) ++c.next_object;
  return c.next_object++;
}

void makeobj(Object id) {
  if (id < 0) return;
  context& c = C();
  c.objects[id].clear();
  c.open_object = id;
}

void closeobj() { C().open_object = -1; }

void callobj(Object id) {
  GFX_RECORD(callobj(id));
  context& c = C();
  auto it = c.objects.find(id);
  if (it == c.objects.end()) return;
  // An object that calls itself, directly or not, would never end.
  if (c.call_depth >= 32) {
    std::fprintf(stderr, "gfx: display lists nested too deep at object %d\n", id);
    return;
  }
  ++c.call_depth;
  const auto& calls = it->second;
  for (std::size_t i = 0; i < calls.size(); ++i) calls[i]();
  --c.call_depth;
}

bool isobj(Object id) { return C().objects.count(id) != 0; }

void delobj(Object id) {
  context& c = C();
  if (c.open_object == id) c.open_object = -1;
  c.objects.erase(id);
}

Object getopenobj() { return C().open_object; }

}  // namespace gfx
