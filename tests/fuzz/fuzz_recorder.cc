// Replies of a disk recorder: a peer on 127.0.0.1 answers one call of the
// recorder control with the input bytes (after the first, which picks the
// call) and then takes whatever the call sends until it closes.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "image/recorder_control.h"

namespace {

// Plays a recorder's side of one control call over loopback TCP. The first input byte selects the
// call, while a second thread accepts its connection, sends the remaining bytes and drains what
// the call writes. The listening socket and port are set up once and kept for later inputs. The
// thread starts before the call and is joined after it.
int listener = -1;
int port = 0;

void start_listener() {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0)
    std::abort();
  // The bind asked for port 0, so the kernel picked a free one, which must be read back before the
  // settings can name it.
  socklen_t size = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  orvane::recorder_settings s;
  s.shell_port = s.login_port = port;
  s.connect_timeout_ms = 200;
  s.io_timeout_ms = 30;
  s.retry_sleep = [](unsigned) {};
  orvane::set_recorder_settings(s);
}

void answer(const uint8_t* data, size_t size) {
  // The wait is bounded because a call may return without connecting, and peer.join() would then
  // block for good.
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 500) <= 0) return;
  const int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  size_t sent = 0;
  while (sent < size) {
    const long n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    pollfd q{fd, POLLOUT, 0};
    if (poll(&q, 1, 100) <= 0) break;
  }
  uint8_t sink[65536];
  // Closing with unread bytes can reset the connection and lose the reply, so read until end of
  // stream or 200 ms of silence.
  for (;;) {
    pollfd q{fd, POLLIN, 0};
    if (poll(&q, 1, 200) <= 0 || recv(fd, sink, sizeof sink, 0) <= 0) break;
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 21)) return 0;
  if (listener < 0) start_listener();
  std::thread peer(answer, data + 1, size - 1);
  static std::vector<uint8_t> frame(size_t(720) * 576 * 4);
  const orvane::ImageBounds ntsc{0, 720, 0, 486}, pal{0, 720, 0, 576};
  char reply[255];
  const char* host = "127.0.0.1";
  switch (data[0] % 8) {
    case 0: orvane::a60where(host); break;
    case 1: orvane::a60command(host, "status\n", reply); break;
    // Bit 3 leaves the remainder by 8 alone: byte 2 gives the 486-line bounds, byte 10 the
    // 576-line ones.
    case 2: orvane::Abekas2cpixelBuffer(frame.data(), data[0] & 8 ? &pal : &ntsc, 1, host); break;
    case 3: orvane::cpixelBuffer2Abekas(frame.data(), &ntsc, 1, host); break;
    case 4: orvane::accwhere(host); break;
    case 5: orvane::Accom2cpixelBuffer(frame.data(), data[0] & 8 ? &pal : &ntsc, 1, host); break;
    case 6: orvane::cpixelBuffer2Accom(frame.data(), &ntsc, 1, host); break;
    case 7: orvane::accom_command(host, "status\n", reply); break;
  }
  peer.join();
  return 0;
}
