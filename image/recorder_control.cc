// The two recorder families' exchanges.
//
// A60 (remote shell, then the remote copy protocol for frames), bytes on the
// wire:
//   handshake  NUL, account, NUL, account, NUL        -> status reply
//   command    text NUL ("where\n", "goto %d\n", ...)  [reply]
//   to store   "rcp -t %d\n" -> status; "C0666 %d %d.rgb\n" -> status;
//              lines top first, 1440 bytes each; NUL -> status
//   to fetch   "rcp -f %d\n" NUL -> "C0666 <bytes> <name>\n"; NUL;
//              lines top first; status <- ; NUL
//   close      "enable\n" NUL
// A status reply is one byte: 0 ready; 1 or 2 followed by an error line.
// Accom (remote login): handshake NUL, account, NUL, account, NUL, "vt100",
// NUL; commands end in a newline; "send %d\n" / "recv %d\n" exchange one
// acknowledgement byte before and after a whole frame of width x height x 2
// bytes, top row first; close "logout\n" NUL.

#include "image/recorder_control.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/channel.h"
#include "image/image.h"
#include "image/yuv422.h"

namespace orvane {

namespace {

// Looks up a recorder, connects, sends its handshake, runs one exchange and closes the socket
// again, in one set of functions for each of two protocols. Control commands pass through
// a60_exchange or accom_session, which own the socket and hand it to a callback; frame transfers
// open and close it themselves. All socket input goes through read_once and all output through
// write_fully, so the time-outs in the shared settings apply to each wait. Settings and the last
// look-up error are the only state kept between calls. Frame transfers return 1 or 0, while most
// commands return 0 or -1.
constexpr int kNtscLines = 486;
constexpr int kPalLines = 576;
constexpr int kA60Attempts = 5;

// Built on first use, so it is ready even for a caller that runs during static initialisation.
recorder_settings& settings() {
  static recorder_settings s;
  return s;
}

// Written by look_up when it fails and read by gethosterror. A later success does not reset it, so
// gethosterror is meaningful only straight after a failed look-up.
int last_host_error = 0;

void retry_sleep(unsigned seconds) {
  if (settings().retry_sleep)
    settings().retry_sleep(seconds);
  else
    sleep(seconds);
}

// Host look-up failures in the four classes the messages tell apart.
int host_error_code(int eai) {
  // The results match the cases in gethosterror. Other codes are shifted by 100 and end in its
  // default message with their number.
  switch (eai) {
    case EAI_NONAME: return 1;
    case EAI_AGAIN: return 2;
#ifdef EAI_NODATA
    case EAI_NODATA: return 4;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 4;
#endif
    default: return 100 + eai;
  }
}

// A configured port above 0 wins; otherwise the system's service table decides. The port is left
// unset when false is returned.
bool service_port(int configured, const char* service, int* port) {
  if (configured > 0) {
    *port = configured;
    return true;
  }
  // The table holds the port in network byte order, hence the ntohs below.
  const servent* s = getservbyname(service, "tcp");
  if (!s) return false;
  *port = ntohs(static_cast<uint16_t>(s->s_port));
  return true;
}

// Owns the getaddrinfo list and frees it on every return path. Pointers into the list must not
// outlive this object, and it must not be copied, since both copies would free the same list.
struct resolved {
  addrinfo* list = nullptr;
  ~resolved() {
    if (list) freeaddrinfo(list);
  }
};

bool look_up(const char* host, int port, resolved* out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host, service.c_str(), &hints, &out->list);
  if (rc != 0) {
    last_host_error = host_error_code(rc);
    return false;
  }
  return true;
}

// Waits for the events against a fixed deadline. A signal interrupts poll with EINTR, and the loop
// then waits only for the time left: with a 10000 ms limit and a signal after 4000 ms, the next
// poll gets about 6000 ms. False covers both time-out and error.
bool wait_for(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // A deadline already passed gives 0, not a negative number, which poll would take as "wait for
    // ever".
    const int rc = poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

// One connection attempt with the connect time-out; the socket stays
// blocking for the exchange.
bool connect_once(int fd, const addrinfo* a) {
  const int flags = fcntl(fd, F_GETFL, 0);
  // Non-blocking mode makes connect return at once with EINPROGRESS, so that wait_for can apply
  // the configured limit instead of the system's own.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc;
  do rc = connect(fd, a->ai_addr, a->ai_addrlen);
  while (rc < 0 && errno == EINTR);
  bool ok = rc == 0;
  if (rc < 0 && errno == EINPROGRESS && wait_for(fd, POLLOUT, settings().connect_timeout_ms)) {
    int error = 0;
    socklen_t size = sizeof error;
    // A socket also turns writable when the connection failed, so only SO_ERROR tells success from
    // refusal.
    ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    if (!ok) errno = error ? error : ETIMEDOUT;
  } else if (rc < 0 && errno == EINPROGRESS) {
    errno = ETIMEDOUT;
  }
  fcntl(fd, F_SETFL, flags);
  return ok;
}

// One read of up to n bytes within the time-out: the count, 0 at the end of
// the stream, negative on an error or a time-out.
long read_once(int fd, uint8_t* buffer, size_t n) {
  // The limit restarts with each read, so a long frame may take longer than io_timeout_ms in all
  // as long as bytes keep coming.
  if (!wait_for(fd, POLLIN, settings().io_timeout_ms)) return -1;
  long got;
  do got = recv(fd, buffer, n, 0);
  while (got < 0 && errno == EINTR);
  return got;
}

// The size is taken from the string, so NULs inside the text are sent too. With with_nul, one byte
// more is sent, which is the terminator c_str() guarantees; an empty text with with_nul therefore
// sends a single NUL.
long write_text(int fd, const std::string& text, bool with_nul) {
  return write_fully(fd, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + (with_nul ? 1 : 0));
}

bool write_complete(int fd, const std::string& text, bool with_nul) {
  return write_text(fd, text, with_nul) == static_cast<long>(text.size() + (with_nul ? 1 : 0));
}

// Account names are separated by real NUL bytes, so the string must be sent by its size and not as
// a C string. With the account "guest" it is 1+5+1+5+1 = 13 bytes, and 19 with the terminal name.
std::string handshake(bool login) {
  const std::string& account = settings().account;
  std::string h(1, '\0');
  h += account;
  h += '\0';
  h += account;
  h += '\0';
  if (login) {
    h += "vt100";
    h += '\0';
  }
  return h;
}

// Up to 120 characters of a recorder's error line, without control bytes.
std::string printable(const uint8_t* text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && out.size() < 120; ++i) {
    if (text[i] == '\n') break;
    if (text[i] >= 0x20 && text[i] < 0x7f) out += static_cast<char>(text[i]);
  }
  return out;
}

// One status reply of the remote shell or copy protocol: refusals (1 or 2
// and a line) and lost connections fail, anything else is taken as ready.
bool status_ok(int fd, const char* host) {
  // One read takes whatever has arrived, up to 256 bytes, so this may be called only where the
  // recorder sends nothing but a status. Data following it would be swallowed here.
  uint8_t reply[256];
  const long got = read_once(fd, reply, sizeof reply);
  if (got <= 0) {
    std::fprintf(stderr, "ERROR: No answer from recorder '%s'\n", host);
    return false;
  }
  if (reply[0] == 1 || reply[0] == 2) {
    std::fprintf(stderr, "ERROR: Recorder '%s' refused: %s\n", host,
                 printable(reply + 1, static_cast<size_t>(got - 1)).c_str());
    return false;
  }
  return true;
}

// The transfers rely on this check before they send or convert anything: the A60 line buffer has a
// fixed 1440 bytes, which is 720 pixels of 2 bytes.
bool frame_size_ok(const ImageBounds* b) {
  if (b->width != kRecorderWidth) {
    std::fprintf(stderr, "ERROR: Image is %d pixels wide. (Should be %d)\n", b->width, kRecorderWidth);
    return false;
  }
  if (b->height != kNtscLines && b->height != kPalLines) {
    std::fprintf(stderr, "ERROR: Abekas images must be %d (NTSC) or %d (PAL) lines high\n", kNtscLines,
                 kPalLines);
    return false;
  }
  return true;
}

// The leading decimal number of a text, within int range.
bool leading_number(const char* text, int* out) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  char* end = nullptr;
  // strtol sets errno only on overflow and never clears it, so an old ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // Text after the number is accepted, so "12 stop" gives 12. Text without digits fails, as does
  // 2147483648, and out then keeps its old value.
  if (end == text || errno == ERANGE || v < -2147483647L || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

// A reply of at most 254 bytes into a terminated buffer.
long read_reply(int fd, char* reply) {
  // 254 bytes plus the terminator make the 255 bytes that callers must provide. Only one read is
  // made, so the reply is what had arrived by then; on failure the buffer becomes an empty string.
  const long got = read_once(fd, reinterpret_cast<uint8_t*>(reply), 254);
  reply[got > 0 ? got : 0] = '\0';
  return got;
}

// An A60 command on its own connection; the reading is the caller's.
template <typename Read>
int a60_exchange(const char* host, const std::string& text, Read read) {
  // The callback gets the open socket, must not close it and returns a negative value to fail. The
  // socket is closed on each path, and a failure of the callback takes precedence over the result
  // of closing.
  const int fd = open_A60(host);
  if (fd < 0) return -1;
  if (!write_complete(fd, text, true)) {
    close_A60(fd);
    return -1;
  }
  const int result = read(fd);
  const int closed = close_A60(fd);
  return result < 0 ? result : closed;
}

// Same contract as a60_exchange, except that the callback also sends the command, without a
// trailing NUL.
template <typename Body>
int accom_session(const char* host, Body body) {
  const int fd = open_accom_connection(host);
  if (fd < 0) return -1;
  const int result = body(fd);
  const int closed = close_accom_connection(fd);
  return result < 0 ? result : closed;
}

// The format must hold one conversion for a long, which is why the callers write %ld for an int
// frame. Results beyond 63 characters are cut.
std::string formatted(const char* format, long value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string formatted_speed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// The reference is to the live object, so it shows later calls of set_recorder_settings. Time-outs
// are read anew at each wait, so a change made during an exchange affects the rest of it.
const recorder_settings& get_recorder_settings() { return settings(); }
void set_recorder_settings(const recorder_settings& s) { settings() = s; }

// Goes to standard output, unlike the other messages here; null prints an empty line.
void printError(const char* text) { std::printf("%s\n", text ? text : ""); }

void gethosterror() {
  std::fputs("gethostbyname: ", stderr);
  switch (last_host_error) {
    case 1: std::fputs("host not found\n", stderr); break;
    case 2: std::fputs("server failure\n", stderr); break;
    case 4: std::fputs("no data of requested type or bad address?\n", stderr); break;
    default: std::fprintf(stderr, "guru meditation number %d unknown!\n", last_host_error); break;
  }
}

// Loops because a stream may deliver any part of the data per read. If 1000 of 1440 bytes came
// before a time-out the result is 1000, not -1, so callers must compare the count with n.
long read_fully(int fd, uint8_t* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const long got = read_once(fd, buffer + done, n - done);
    if (got <= 0) return done ? static_cast<long>(done) : got;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

bool read_abekas_line(int fd, uint8_t* line) {
  return read_fully(fd, line, kRecorderLineBytes) == static_cast<long>(kRecorderLineBytes);
}

// Unlike read_fully, a failure after some bytes returns the failing result and not the partial
// count, so only n means success.
long write_fully(int fd, const uint8_t* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (!wait_for(fd, POLLOUT, settings().io_timeout_ms)) return -1;
    long put;
    // MSG_NOSIGNAL turns a connection closed by the peer into an error result; otherwise SIGPIPE
    // could end the program.
    do put = send(fd, buffer + done, n - done, MSG_NOSIGNAL);
    while (put < 0 && errno == EINTR);
    if (put <= 0) return put;
    done += static_cast<size_t>(put);
  }
  return static_cast<long>(n);
}

// ---- A60 family ----

int open_A60(const char* host) {
  // Returns a socket whose handshake has been accepted, or -1 with nothing left open. Only the
  // first address found is tried.
  if (!host) {
    std::fputs("Abekas connect error: no hostname.\n", stderr);
    return -1;
  }
  int port = 0;
  if (!service_port(settings().shell_port, "shell", &port)) {
    std::fputs("Connect error: service tcp not found in /etc/services\n", stderr);
    printError("getservbyname");
    return -1;
  }
  resolved address;
  if (!look_up(host, port, &address)) {
    std::fprintf(stderr, "Abekas connect error: '%s' unknown host\n", host);
    gethosterror();
    return -1;
  }
  const addrinfo* a = address.list;
  // Only connecting is repeated; a refused handshake returns at once. Each attempt needs a new
  // socket, as one whose connect failed cannot be reused portably. With the default settings a
  // silent host costs up to 5 x (10 + 1) = 55 seconds.
  for (int attempt = 1; attempt <= kA60Attempts; ++attempt) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      std::fputs("Abekas connect error: no sockets\n", stderr);
      printError("socket");
      return -1;
    }
    if (connect_once(fd, a)) {
      if (attempt > 1) std::fputs("Connection established...\n", stderr);
      if (!write_complete(fd, handshake(false), false) || !status_ok(fd, host)) {
        close(fd);
        return -1;
      }
      return fd;
    }
    close(fd);
    std::fputs("Connect error: connection not", stderr);
    std::fputs(" established.  Retrying...\n", stderr);
    printError("connect");
    retry_sleep(1);
  }
  std::fputs("Connect error: giving up.\n", stderr);
  return -1;
}

// The farewell is sent on a best-effort basis: its result is ignored so that the descriptor is
// closed even when the connection is already broken.
int close_A60(int fd) {
  write_text(fd, "enable\n", true);
  return close(fd);
}

// Needs no command of its own, because close_A60 sends "enable" on every connection it ends.
// Returns 1 or 0.
int enable_A60(const char* host) {
  const int fd = open_A60(host);
  if (fd < 0) return 0;
  close_A60(fd);
  return 1;
}

// Success means that the command was sent and the socket closed. A reply that never came still
// returns 0 and leaves an empty string. With a null reply nothing is waited for.
int a60command(const char* host, const char* command, char* reply) {
  printError("A60command-1\n");
  if (!command) return -1;
  if (reply) reply[0] = '\0';
  const int rc = a60_exchange(host, command, [reply](int fd) {
    if (reply) read_reply(fd, reply);
    return 0;
  });
  return rc < 0 ? -1 : 0;
}

int a60play(const char* host, double speed) {
  const int rc = a60_exchange(host, formatted_speed("play %g\n", speed), [](int) { return 0; });
  return rc < 0 ? -1 : 0;
}

int a60stop(const char* host) {
  const int rc = a60_exchange(host, "stop\n", [](int) { return 0; });
  return rc < 0 ? -1 : 0;
}

// Frame 0 is a valid answer, so failure has to be negative.
int a60where(const char* host) {
  int frame = -1;
  const int rc = a60_exchange(host, "where\n", [&frame](int fd) {
    char reply[256];
    if (read_reply(fd, reply) <= 0 || !leading_number(reply, &frame)) {
      frame = -1;
      return -1;
    }
    return 0;
  });
  return rc < 0 ? -1 : frame;
}

int a60seek(const char* host, int frame) {
  // Frames outside 0 to 749 are moved to the nearer end: 800 sends "goto 749", and -3 sends "goto
  // 0".
  const int target = std::clamp(frame, 0, 749);
  return a60_exchange(host, formatted("goto %ld\n", target), [](int) { return 0; });
}

// Each step runs only while ok holds, so the first failure skips the rest and control still
// reaches close_A60. The recorder answers the request, the header and the final NUL, and each
// answer must be read before the next step, or the two sides lose step.
int cpixelBuffer2Abekas(const uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host) {
  if (!buffer || !bounds || !host) return 0;
  const int fd = open_A60(host);
  if (fd < 0) return 0;
  bool ok = frame_size_ok(bounds);
  const int w = bounds->width, h = bounds->height;
  ok = ok && write_complete(fd, formatted("rcp -t %ld\n", frame), false) && status_ok(fd, host);
  if (ok) {
    char header[96];
    // The size must equal the bytes sent below. An NTSC frame has 720 x 486 x 2 = 699840, so frame
    // 12 is announced as "C0666 699840 12.rgb".
    std::snprintf(header, sizeof header, "C0666 %d %d.rgb\n", w * h * 2, frame);
    ok = write_complete(fd, header, false) && status_ok(fd, host);
  }
  std::vector<uint8_t> line(kRecorderLineBytes);
  // Row 0 of the buffer is the bottom one, so counting down sends the top line first.
  for (int y = h - 1; ok && y >= 0; --y) {
    rgba_to_yuv(buffer + static_cast<size_t>(y) * w * 4, line.data());
    ok = write_fully(fd, line.data(), line.size()) == static_cast<long>(line.size());
  }
  ok = ok && write_complete(fd, "", true) && status_ok(fd, host);
  close_A60(fd);
  return ok ? 1 : 0;
}

// The NULs written here are this side's go-ahead to the sender: one after the request, one after
// the header and one after the final status. When a transfer breaks midway, rows already received
// stay in the buffer.
int Abekas2cpixelBuffer(uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host) {
  if (!buffer || !bounds || !host) return 0;
  const int fd = open_A60(host);
  if (fd < 0) return 0;
  bool ok = frame_size_ok(bounds);
  const int w = bounds->width, h = bounds->height;
  ok = ok && write_complete(fd, formatted("rcp -f %ld\n", frame), false) && write_complete(fd, "", true);
  if (ok) {
    // The copy header, read to its newline: a split or long header must not
    // shift the pixels after it.
    std::string header;
    uint8_t c = 0;
    while (header.size() < 128) {
      // Reading single bytes stops exactly at the newline, so no pixel data is taken with the
      // header. The limit of 128 bytes ends the loop if no newline comes.
      if (read_once(fd, &c, 1) != 1) break;
      // 1 or 2 means a refusal only as the very first byte. The header then stays empty, which
      // fails the check below without a second message.
      if (header.empty() && (c == 1 || c == 2)) {
        uint8_t rest[256];
        const long got = read_once(fd, rest, sizeof rest);
        std::fprintf(stderr, "ERROR: Recorder '%s' refused: %s\n", host,
                     printable(rest, got > 0 ? static_cast<size_t>(got) : 0).c_str());
        header.clear();
        break;
      }
      header += static_cast<char>(c);
      if (c == '\n') break;
    }
    long size = -1;
    // Room for the four octal digits of the mode and the terminator.
    char name[8];
    ok = !header.empty() && header.back() == '\n' &&
         std::sscanf(header.c_str(), "C%4[0-7] %ld", name, &size) == 2 && size == static_cast<long>(w) * h * 2;
    if (!ok && !header.empty()) std::fprintf(stderr, "ERROR: Bad frame header from recorder '%s'\n", host);
  }
  ok = ok && write_complete(fd, "", true);
  std::vector<uint8_t> line(kRecorderLineBytes);
  for (int y = h - 1; ok && y >= 0; --y) {
    ok = read_abekas_line(fd, line.data());
    if (ok) yuv_to_rgba(line.data(), buffer + static_cast<size_t>(y) * w * 4);
  }
  ok = ok && status_ok(fd, host) && write_complete(fd, "", true);
  close_A60(fd);
  return ok ? 1 : 0;
}

// The size is not checked here; cpixelBuffer2Abekas does that and returns 0 for bounds that do not
// fit.
int a60put(ImageObject* image, int frame, const char* host) {
  if (!image) {
    printError("a60put: NULL image");
    return 0;
  }
  ImageBounds b;
  image->methods->GetBounds(image, &b);
  ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
  uint8_t* pixels = c ? c->methods->GetCache(c, 1) : nullptr;
  return pixels ? cpixelBuffer2Abekas(pixels, &b, frame, host) : 0;
}

int a60get(ImageObject* image, int frame, const char* host) {
  if (!image) {
    printError("ERROR:a60get: image is NULL");
    return 0;
  }
  ImageBounds b;
  image->methods->GetBounds(image, &b);
  ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
  uint8_t* pixels = c ? c->methods->GetCache(c, 0) : nullptr;
  if (!pixels || !Abekas2cpixelBuffer(pixels, &b, frame, host)) return 0;
  // Reached only after a complete frame; a failed transfer returns before PutCache.
  c->methods->PutCache(c, pixels);
  return 1;
}

// ---- Accom family ----

void dtrace(const char*) {}

// Makes a single attempt, without the retries of open_A60, and returns a socket ready for commands
// or -1 with nothing left open.
int open_accom_connection(const char* host) {
  int port = 0;
  if (!service_port(settings().login_port, "login", &port)) {
    std::fputs("open_accom_connection: unknown TCP service.\n", stderr);
    return -1;
  }
  resolved address;
  if (!host || !look_up(host, port, &address)) {
    std::fprintf(stderr, "open_accom_connection: Unknown host '%s'.\n", host ? host : "");
    return -1;
  }
  const addrinfo* a = address.list;
  const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) {
    std::fputs("open_accom_connection: Can't create socket.\n", stderr);
    return -1;
  }
  if (!connect_once(fd, a)) {
    std::fputs("open_connection: unable to connect to socket\n", stderr);
    close(fd);
    return -1;
  }
  std::string h = handshake(true);
  const auto& extra = settings().accom_extra_nul_hosts;
  // The name is compared exactly as the caller passed it, so an alias or address of a listed host
  // does not match.
  if (std::find(extra.begin(), extra.end(), host) != extra.end()) h += '\0';
  uint8_t reply[80];
  // The recorder's greeting is read and dropped, so that it is not mistaken for the answer to the
  // first command.
  if (!write_complete(fd, h, false) || read_once(fd, reply, sizeof reply) < 0) {
    std::fprintf(stderr, "open_accom_connection: No answer from '%s'.\n", host);
    close(fd);
    return -1;
  }
  return fd;
}

int close_accom_connection(int fd) {
  if (fd < 0) {
    std::fprintf(stderr, "close_accom_connection : Invalid socket ID (%d)\n", fd);
    return -1;
  }
  write_text(fd, "logout\n", true);
  if (close(fd) != 0) {
    std::fputs("close_accom_connection : Can't close socket\n", stderr);
    return -1;
  }
  return 0;
}

int accwhere(const char* host) {
  dtrace("accwhere");
  int frame = -1;
  const int rc = accom_session(host, [host, &frame](int fd) {
    if (!write_complete(fd, "where\n", false)) {
      std::fprintf(stderr, "Error writing to '%s'.\n", host);
      return -1;
    }
    char reply[256] = {};
    // Waits until 40 bytes have come, the peer closes or the time-out passes; a shorter answer is
    // still parsed. The buffer is larger and zeroed, so the text is always terminated for strchr.
    const long got = read_fully(fd, reinterpret_cast<uint8_t*>(reply), 40);
    const char* open = std::strchr(reply, '[');
    if (!open) {
      std::fprintf(stderr, "Error reading 'where' response from %s\n", host);
      std::fprintf(stderr, "got %d bytes\n", static_cast<int>(std::max(0L, got)));
      return -1;
    }
    // leading_number would skip blanks and accept a sign, so the first character is checked here:
    // "[123]" gives 123, while "[-5]" and "[ 7]" are errors.
    if (!(open[1] >= '0' && open[1] <= '9') || !leading_number(open + 1, &frame)) {
      std::fprintf(stderr, "Error reading 'where' response from %s\n", host);
      frame = -1;
      return -1;
    }
    return 0;
  });
  return rc < 0 ? -1 : frame;
}

namespace {

// Accom commands that answer with up to three bytes.
int accom_short_command(const char* host, const std::string& text, bool fail_on_short, const char* complaint) {
  return accom_session(host, [&](int fd) {
    if (!write_complete(fd, text, false)) {
      // The flag must match the complaint's format: with true it takes the command and then the
      // host, with false only the host. A surplus printf argument is ignored.
      std::fprintf(stderr, complaint, fail_on_short ? text.c_str() : host, host);
      if (fail_on_short) return -1;
    }
    uint8_t reply[3];
    read_once(fd, reply, sizeof reply);
    return 0;
  });
}

}  // namespace

int accomseek(const char* host, int frame) {
  dtrace("accseek");
  return accom_short_command(host, formatted("goto %ld\n", frame), false, "Couldn't send goto command to %s\n");
}

int accomplay(const char* host, double speed) {
  dtrace("accom_play");
  return accom_short_command(host, formatted_speed("play %g\n", speed), false, "Couldn't send play command to %s\n");
}

int accomstop(const char* host) {
  dtrace("accom_stop");
  return accom_short_command(host, "stop\n", true, "Can't send %s command to %s\n");
}

// The text is sent unchanged, so the caller must supply the closing newline. A missing reply is
// not a failure and leaves an empty string.
int accom_command(const char* host, const char* command, char* reply) {
  dtrace("accom_command");
  if (!command) return -1;
  if (reply) reply[0] = '\0';
  return accom_session(host, [&](int fd) {
    if (!write_complete(fd, command, false)) {
      std::fprintf(stderr, "Can't send %s command to %s\n", command, host);
      return -1;
    }
    if (reply) read_reply(fd, reply);
    return 0;
  });
}

int enable_acc(const char*) {
  dtrace("enable_acc");
  return 1;
}

namespace {

// first is a printf format with one %s for the host. A wrong value is reported like a missing
// byte, so "got 1" in the message means that the byte came but was not 0.
bool one_byte_ack(int fd, const char* first, const char* host, bool must_be_zero) {
  uint8_t ack = 0xff;
  const long got = read_fully(fd, &ack, 1);
  if (got != 1 || (must_be_zero && ack != 0)) {
    std::fprintf(stderr, first, host);
    std::fprintf(stderr, "\texpected %d bytes, got %d.\n", 1, static_cast<int>(std::max(0L, got)));
    return false;
  }
  return true;
}

}  // namespace

// The caller owns the socket and must have checked the size. Returns 0 or -1, unlike the wrapper's
// 1 or 0. Before the frame the acknowledgement must be 0; after it, any byte will do.
int ABGR_to_YUV422_on_accom(const char* host, int fd, int width, int height, const uint8_t* buffer, int frame) {
  if (!write_complete(fd, formatted("send %ld\n", frame), false)) {
    std::fprintf(stderr, "Error writing to '%s'.\n", host);
    return -1;
  }
  if (!one_byte_ack(fd, "Error getting send acknowlegement from '%s'.\n", host, true)) return -1;
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> yuv(pixels * 2);
  abgr_to_yuv422(buffer, yuv.data(), pixels);
  // Conversion keeps the buffer's order, bottom row first, so the rows are flipped before sending.
  flip_rows(yuv.data(), width, height);
  if (write_fully(fd, yuv.data(), yuv.size()) != static_cast<long>(yuv.size())) {
    std::fputs("could not send full frame to accom.\n", stderr);
    return -1;
  }
  if (!one_byte_ack(fd, "Didn't get ACK from '%s' at end of transfer\n", host, false)) return -1;
  return 0;
}

// Here the first acknowledgement may have any value. The frame is collected apart, so buffer is
// untouched unless all of it came; if only the closing acknowledgement fails, the result is -1
// although buffer is already filled.
int YUV422_on_accom_to_ABGR(const char* host, int fd, int width, int height, uint8_t* buffer, int frame) {
  if (!write_complete(fd, formatted("recv %ld\n", frame), false)) {
    std::fprintf(stderr, "Error writing to '%s'.\n", host);
    return -1;
  }
  uint8_t ack = 0;
  const long first = read_once(fd, &ack, 1);
  if (first != 1) {
    std::fprintf(stderr, "Error getting recv acknowlegement from '%s'.\n", host);
    std::fprintf(stderr, "\texpected %d bytes, got %d.\n", 1, static_cast<int>(std::max(0L, first)));
    return -1;
  }
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<uint8_t> yuv(pixels * 2);
  const long got = read_fully(fd, yuv.data(), yuv.size());
  if (got != static_cast<long>(yuv.size())) {
    std::fprintf(stderr, "net read err: %d bytes read, %d bytes expected.\n", static_cast<int>(std::max(0L, got)),
                 static_cast<int>(yuv.size()));
    return -1;
  }
  flip_rows(yuv.data(), width, height);
  yuv422_to_abgr(yuv.data(), buffer, pixels);
  if (!one_byte_ack(fd, "Didn't get ACK from '%s' at end of transfer\n", host, false)) return -1;
  return 0;
}

int cpixelBuffer2Accom(const uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host) {
  dtrace("cpixelBuffer2Accom");
  if (!buffer || !bounds || !host) return 0;
  const int fd = open_accom_connection(host);
  if (fd < 0) return 0;
  // The size check stands first so that a bad size sends no transfer command. The comparison turns
  // the transfer's 0 for success into true.
  const bool ok = frame_size_ok(bounds) &&
                  ABGR_to_YUV422_on_accom(host, fd, bounds->width, bounds->height, buffer, frame) == 0;
  close_accom_connection(fd);
  return ok ? 1 : 0;
}

int Accom2cpixelBuffer(uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host) {
  dtrace("Accom2cpixelBuffer");
  if (!buffer || !bounds || !host) return 0;
  const int fd = open_accom_connection(host);
  if (fd < 0) return 0;
  const bool ok = frame_size_ok(bounds) &&
                  YUV422_on_accom_to_ABGR(host, fd, bounds->width, bounds->height, buffer, frame) == 0;
  close_accom_connection(fd);
  return ok ? 1 : 0;
}

}  // namespace orvane
