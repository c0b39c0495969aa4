#include "scene/render_state.h"

#include <array>
#include <bit>
#include <cstring>

namespace orvane {

constinit thread_local double R_State[kRStateSlots] = {};

namespace {

void store_field_mask(double* state, int32_t mask) {
  std::memcpy(&state[R_FIELD], &mask, sizeof mask);
}

struct state_template {
  double slots[kRStateSlots] = {};
  constexpr state_template() {
    slots[R_ALPHA] = 1.0;
    // The mask word first in memory, the other word 0.
    slots[R_FIELD] = std::bit_cast<double>(std::array<int32_t, 2>{3, 0});
    slots[R_NZ] = 1.0;
    for (int k = 0; k < 3; ++k) {
      slots[R_KR + k] = 1.0;
      slots[R_SPR + k] = 1.0;
      slots[R_GLR + k] = 8.0;
    }
  }
};

// Constant-initialised, so it is ready before any other start-up code runs.
constexpr state_template kTemplate;

}  // namespace

const double* r_state_template() { return kTemplate.slots; }

void r_state_reset() { std::memcpy(R_State, kTemplate.slots, sizeof R_State); }

int32_t r_state_field_mask() {
  int32_t mask;
  std::memcpy(&mask, &R_State[R_FIELD], sizeof mask);
  return mask;
}

void r_state_set_field_mask(int32_t mask) { store_field_mask(R_State, mask); }

}  // namespace orvane
