// The geometry object file reader (and the spin file): read, walk every
// object, write, read back and compare.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/object_file.h"
#include "text_readers_fuzz_support.h"

// Puts an object file through a read, edit, write and read cycle and aborts unless the second list
// equals the first in type, count and data. Each object is also walked, cloned and joined before
// the list is written. An input the reader refuses ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzztxt::kMaxInput) return 0;
  const std::string path = fuzztxt::write_input(data, size, "input.obj");
  orvane::sgiobj* list = orvane::readsgiobj(path.c_str());
  if (!list) return 0;
  for (orvane::sgiobj* o = list; o; o = o->next) {
    if (orvane::objpolys(o) < 0) std::abort();  // the reader let through what cannot be walked
    orvane::applytotris(o, [](const float*, const float*, const float*) {});
    orvane::applytoverts(o, [](float v[9]) { v[0] += 1; });
    orvane::sgiobj* copy = orvane::clonesgiobj(o);
    orvane::sgiobj* joined = orvane::catsgiobj(o, copy);
    orvane::freesgiobj(joined);
    orvane::freesgiobj(copy);
  }
  const std::string out = fuzztxt::folder() + "/output.obj";
  if (orvane::writesgiobj(out.c_str(), list) != 0) std::abort();
  orvane::sgiobj* back = orvane::readsgiobj(out.c_str());
  const orvane::sgiobj* a = list;
  const orvane::sgiobj* b = back;
  // Compares data as bytes, four to an element, so NaNs with equal bits match. The loop stops at
  // the shorter list.
  for (; a && b; a = a->next, b = b->next)
    if (a->type != b->type || a->count != b->count || std::memcmp(a->data, b->data, size_t(a->count) * 4))
      std::abort();
  // A list with objects left over means that the lengths differ, or that the second read gave
  // nothing.
  if (a || b) std::abort();
  orvane::freesgiobjs(back);
  orvane::freesgiobjs(list);
  return 0;
}
