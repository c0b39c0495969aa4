#include "text_style/image_state.h"

#include <unistd.h>

#include <cstring>

namespace orvane {

void init_image_state(image_state* state) {
  if (!state) return;
  std::memset(state, 0, sizeof(*state));
  // At most 1022 characters of directory, so the slash and NUL still fit.
  char directory[kImageStatePathSize - 1] = {};
  if (!getcwd(directory, sizeof(directory))) directory[0] = '\0';
  size_t n = std::strlen(directory);
  std::memcpy(state->path, directory, n);
  state->path[n] = '/';
  std::strcpy(state->host, "a60");
}

}  // namespace orvane
