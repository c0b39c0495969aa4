#include "render_output/render_loop.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "core/event_loop.h"
#include "render_output/render_preproc.h"
#include "render_output/render_setup.h"

namespace orvane::rendering {

int user_cancel_action() {
  if (block_user_cancel) return 0;
  if (dispatch_check_event(2) == 27) {
    set_render_escape();
    return 1;
  }
  return 0;
}

void set_block_user_cancel(int flag) { block_user_cancel = flag; }

void log_render_error(const char* format, ...) {
  std::FILE* log = std::fopen(kRenderErrorLog, "a");
  if (!log) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char date[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%b %d %T", &local);
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::fprintf(log, "%s %s orvane[%d]: %s", date, host, static_cast<int>(getpid()), text);
  std::fclose(log);
}

}  // namespace orvane::rendering
