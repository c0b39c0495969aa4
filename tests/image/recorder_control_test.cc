/*
 * Runs the A60 and Accom control calls against a fake recorder on the loopback address and
 * compares the bytes it received, the return codes and the printed messages. A call that reaches
 * the recorder makes its own connection, and the tests read that traffic back by connection
 * number, starting at 1, so the order of calls matters. Text passed to the fake's command method
 * sets how it answers later calls. The recorder settings are shared by the whole process, so tests
 * change a copy and store it back.
 */
#include "image/recorder_control.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image/fake_recorder.h"
#include "image/capture_stderr.h"
#include "image/yuv422.h"

namespace orvane {
namespace {

using test::FakeRecorder;
using test::stderrOf;

const char* kHost = "127.0.0.1";
// The length is explicit because the text holds NULs, and building from a plain literal would stop
// at the first one: 1 + 5 + 1 + 5 + 1 = 13 bytes.
const std::string kShell = std::string("\0guest\0guest\0", 13);
const std::string kEnable = std::string("enable\n\0", 8);
// Same start as the shell handshake, plus a NUL-terminated terminal type: 13 + 5 + 1 = 19 bytes.
const std::string kLogin = std::string("\0guest\0guest\0vt100\0", 19);
const std::string kLogout = std::string("logout\n\0", 8);

// The count-and-character constructor is needed here, since appending the literal "\0" would add
// nothing.
std::string nul(const std::string& text) { return text + std::string(1, '\0'); }

// A frame of random pixels, rows bottom first, A B G R.
std::vector<uint8_t> random_frame(int lines, unsigned seed) {
  // The generator is seeded by the caller, so a failing comparison can be repeated with the same
  // pixels.
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(720) * lines * 4);
  for (auto& b : px) b = uint8_t(rng());
  return px;
}

// What the recorder must hold for a frame: lines top first in 4:2:2.
std::string a60_store(const std::vector<uint8_t>& px, int lines) {
  std::string out;
  std::vector<uint8_t> line(kRecorderLineBytes);
  // Runs from the last buffer row to the first, which turns bottom-first rows into top-first
  // lines. For 486 lines, row 485 is written first.
  for (int y = lines - 1; y >= 0; --y) {
    rgba_to_yuv(&px[size_t(y) * 720 * 4], line.data());
    out.append(line.begin(), line.end());
  }
  return out;
}

// Built from iterators, so NUL bytes inside the frame survive and the result can be compared with
// the captured traffic.
std::string file_text(const std::string& path) {
  const auto bytes = testtools::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(A60, CommandBytes) {
  FakeRecorder fake("a60");
  // Row order matters: the where row expects 749 because the seek before it left the fake there.
  // That seek asked for 800 and was held to 749, while -5 is raised to 0.
  struct row {
    int (*call)();
    std::string sent;
    int result;
  } table[] = {
      {[] { return a60seek(kHost, 800); }, nul("goto 749\n"), 0},
      {[] { return a60where(kHost); }, nul("where\n"), 749},
      {[] { return a60seek(kHost, -5); }, nul("goto 0\n"), 0},
      {[] { return a60play(kHost, 0.5); }, nul("play 0.5\n"), 0},
      {[] { return a60stop(kHost); }, nul("stop\n"), 0},
      {[] { return enable_A60(kHost); }, "", 1},
  };
  int n = 0;
  for (const row& r : table) {
    EXPECT_EQ(r.call(), r.result) << r.sent;
    // One call makes one connection, so the counter moves in step with the table. The enable row
    // adds no command, leaving just the handshake and the enable line.
    EXPECT_EQ(fake.connection(++n), kShell + r.sent + kEnable) << r.sent;
  }
  char reply[255];
  // The doubled backslash sends a backslash and an n, which the fake turns into a line feed in its
  // reply.
  fake.command("where 123 frames\\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(a60command(kHost, "where\n", reply), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "A60command-1\n\n");
  EXPECT_STREQ(reply, "123 frames\n");
  // The account is a setting, sent twice.
  recorder_settings s = get_recorder_settings();
  s.account = "studio";
  set_recorder_settings(s);
  a60stop(kHost);
  // After six table rows, a60command made connection 7 and a60stop connection 8, hence n + 2. The
  // prefix is 1 + 6 + 1 + 6 + 1 = 15 bytes.
  EXPECT_EQ(fake.connection(n + 2).substr(0, 15), std::string("\0studio\0studio\0", 15));
}

TEST(A60, PositionRepliesWithoutANumberOrTooLong) {
  FakeRecorder fake("a60");
  fake.command("where no frame here\\n");
  EXPECT_EQ(a60where(kHost), -1);
  fake.command("where " + std::string(300, '7'));
  EXPECT_EQ(a60where(kHost), -1) << "out of range";
  // A reply longer than the 255-byte buffer is cut to 254 characters so that the terminating NUL
  // still fits.
  fake.command("where " + std::string(300, 'x'));
  char reply[255];
  testing::internal::CaptureStdout();
  a60command(kHost, "where\n", reply);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(reply), std::string(254, 'x'));
}

TEST(A60, FramesGoAndComeBackInBothStandards) {
  for (int lines : {486, 576}) {
    // A new fake for each standard restarts the connection numbers at 1 and sets its frame height.
    FakeRecorder fake("a60", lines);
    const std::vector<uint8_t> px = random_frame(lines, unsigned(lines));
    const ImageBounds b{0, 720, 0, int16_t(lines)};
    ASSERT_EQ(cpixelBuffer2Abekas(px.data(), &b, 7, kHost), 1);
    // Two bytes per pixel: 699840 bytes for 486 lines and 829440 for 576.
    const std::string bytes = std::to_string(720 * lines * 2);
    const std::string store = a60_store(px, lines);
    // An upload is a single stream: handshake, remote copy command, a header with mode, byte count
    // and name, the raw frame, a NUL that ends the data, then the enable line.
    EXPECT_EQ(fake.connection(1), kShell + "rcp -t 7\n" + "C0666 " + bytes + " 7.rgb\n" + store + std::string(1, '\0') + kEnable);
    EXPECT_EQ(file_text(fake.frames() + "/7.yuv"), store);

    std::vector<uint8_t> back(px.size());
    ASSERT_EQ(Abekas2cpixelBuffer(back.data(), &b, 7, kHost), 1);
    // When fetching, the caller sends only acknowledgements in the rcp manner: one NUL to start,
    // one for the header and one for the data.
    EXPECT_EQ(fake.connection(2), kShell + "rcp -f 7\n" + std::string(1, '\0') + std::string(1, '\0') + std::string(1, '\0') + kEnable);
    // The expected pixels are decoded from the stored lines, not taken from px, because 4:2:2
    // shares colour between neighbouring pixels and random pixels do not survive the round trip.
    std::vector<uint8_t> expected(px.size());
    for (int y = 0; y < lines; ++y)
      yuv_to_rgba(reinterpret_cast<const uint8_t*>(store.data()) + size_t(lines - 1 - y) * kRecorderLineBytes,
                  &expected[size_t(y) * 720 * 4]);
    EXPECT_TRUE(back == expected);
  }
}

TEST(A60, WrongSizesAreRefusedWithoutATransfer) {
  FakeRecorder fake("a60");
  std::vector<uint8_t> px(size_t(720) * 500 * 4);
  const ImageBounds narrow{0, 640, 0, 486}, tall{0, 720, 0, 500};
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(cpixelBuffer2Abekas(px.data(), &narrow, 1, kHost), 0); }),
            "ERROR: Image is 640 pixels wide. (Should be 720)\n");
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(Abekas2cpixelBuffer(px.data(), &tall, 1, kHost), 0); }),
            "ERROR: Abekas images must be 486 (NTSC) or 576 (PAL) lines high\n");
  // The size is checked after connecting, so the refused call still leaves a handshake and an
  // enable line, with no copy command between them.
  EXPECT_EQ(fake.connection(1), kShell + kEnable);
  EXPECT_EQ(cpixelBuffer2Abekas(nullptr, &narrow, 1, kHost), 0);
}

// A recorder's refusal, silence or a cut frame fails the transfer.
TEST(A60, RefusalsSilenceAndCutFramesFail) {
  FakeRecorder fake("a60");
  const std::vector<uint8_t> px = random_frame(486, 1);
  std::vector<uint8_t> back(px.size());
  const ImageBounds b{0, 720, 0, 486};
  // An upload can be turned down at three points: the remote command, the file header and the
  // frame data.
  for (const char* step : {"rcp", "header", "data"}) {
    fake.command(std::string("refuse ") + step);
    const std::string said = stderrOf([&] { EXPECT_EQ(cpixelBuffer2Abekas(px.data(), &b, 3, kHost), 0) << step; });
    EXPECT_NE(said.find("refused: "), std::string::npos) << said;
    // The final newline is dropped and the rest must hold no control characters, so bytes from the
    // recorder's answer cannot upset the terminal.
    for (char c : said.substr(0, said.size() - 1)) EXPECT_GE(c, ' ');
  }
  fake.command("refuse fetch");
  EXPECT_NE(stderrOf([&] { EXPECT_EQ(Abekas2cpixelBuffer(back.data(), &b, 3, kHost), 0); }).find("no such frame"),
            std::string::npos);
  fake.command("refuse handshake");
  EXPECT_NE(stderrOf([] { EXPECT_EQ(a60where(kHost), -1); }).find("permission denied"), std::string::npos);
  fake.command("normal");
  fake.command("cut");
  stderrOf([&] { EXPECT_EQ(Abekas2cpixelBuffer(back.data(), &b, 3, kHost), 0); });
  fake.command("normal");
  fake.command("silent where");
  // The steady clock is not moved by changes to the system time, so the ten-second limit measures
  // real waiting.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(a60where(kHost), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the time-out ends the wait";
}

// These live outside the test because the sleep hook receives only a number and has no other way
// to reach the fake.
FakeRecorder* late = nullptr;
int sleeps = 0;
void count_and_listen(unsigned) {
  // Three attempts fail, and the third sleep opens the listener, so the fourth attempt connects.
  // This gives the three retry messages expected below.
  if (++sleeps == 3) late->command("listen");
}

TEST(A60, RetriesUntilTheRecorderListens) {
  FakeRecorder fake("a60", 486, true);
  late = &fake;
  sleeps = 0;
  recorder_settings s = get_recorder_settings();
  s.retry_sleep = count_and_listen;
  set_recorder_settings(s);
  testing::internal::CaptureStdout();
  const std::string said = stderrOf([] { EXPECT_EQ(a60seek(kHost, 4), 0); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "connect\nconnect\nconnect\n");
  std::string retry = "Connect error: connection not established.  Retrying...\n";
  EXPECT_EQ(said, retry + retry + retry + "Connection established...\n");
  // Nobody listening at all: five attempts, then it gives up.
  FakeRecorder deaf("a60", 486, true);
  testing::internal::CaptureStdout();
  // The sleep counter has already reached 3 and late still points at the first fake, so the hook
  // cannot wake this one.
  const std::string gave_up = stderrOf([] { EXPECT_EQ(a60where(kHost), -1); });
  testing::internal::GetCapturedStdout();
  EXPECT_NE(gave_up.find("Connect error: giving up.\n"), std::string::npos);
  late = nullptr;
}

TEST(A60, UnknownHostsAndMissingNames) {
  EXPECT_EQ(stderrOf([] { EXPECT_EQ(open_A60(nullptr), -1); }), "Abekas connect error: no hostname.\n");
  recorder_settings s = get_recorder_settings();
  const recorder_settings saved = s;
  s.shell_port = 514;
  set_recorder_settings(s);
  // The .invalid domain is reserved and does not resolve, so the call fails at the name lookup,
  // before the port matters.
  const std::string said = stderrOf([] { EXPECT_EQ(open_A60("no-such-host.invalid"), -1); });
  // Searching backwards from position 0 tests for a prefix; the resolver's own text after it
  // differs between systems.
  EXPECT_EQ(said.rfind("Abekas connect error: 'no-such-host.invalid' unknown host\ngethostbyname: ", 0), 0u) << said;
  set_recorder_settings(saved);
}

TEST(Accom, CommandBytesAndPositions) {
  FakeRecorder fake("accom");
  // Unlike the A60 seek, which stops at 749, this one sends 1234 unchanged.
  EXPECT_EQ(accomseek(kHost, 1234), 0);
  EXPECT_EQ(fake.connection(1), kLogin + "goto 1234\n" + kLogout);
  EXPECT_EQ(accwhere(kHost), 1234);
  EXPECT_EQ(fake.connection(2), kLogin + "where\n" + kLogout);
  // The padding brings these replies to 40 bytes, here 7 + 33. The position is the number between
  // the brackets, and missing brackets or a non-number give -1.
  fake.command("where xx[123]" + std::string(33, '.'));
  EXPECT_EQ(accwhere(kHost), 123);
  fake.command("where no bracket" + std::string(30, '.'));
  const std::string said = stderrOf([] { EXPECT_EQ(accwhere(kHost), -1); });
  EXPECT_EQ(said, "Error reading 'where' response from 127.0.0.1\ngot 40 bytes\n");
  fake.command("where [x]" + std::string(37, '.'));
  EXPECT_EQ(accwhere(kHost), -1);
  // A short reply ends at the time-out with what came.
  fake.command("where [77]");
  EXPECT_EQ(accwhere(kHost), 77);
  fake.command("normal");
  EXPECT_EQ(accomstop(kHost), 0);
  EXPECT_EQ(accomplay(kHost, 2), 0);
  char reply[255];
  EXPECT_EQ(accom_command(kHost, "status\n", reply), 0);
  EXPECT_STREQ(reply, "OK\n");
  // Taking the total here lets the last three calls be found as n - 2, n - 1 and n, whatever came
  // before.
  const int n = fake.connections();
  EXPECT_EQ(fake.connection(n - 2), kLogin + "stop\n" + kLogout);
  EXPECT_EQ(fake.connection(n - 1), kLogin + "play 2\n" + kLogout);
  EXPECT_EQ(fake.connection(n), kLogin + "status\n" + kLogout);

  // Hosts on the list get one more NUL after the handshake.
  recorder_settings s = get_recorder_settings();
  s.accom_extra_nul_hosts = {kHost};
  set_recorder_settings(s);
  accomstop(kHost);
  EXPECT_EQ(fake.connection(n + 1), kLogin + std::string(1, '\0') + "stop\n" + kLogout);
}

TEST(Accom, FramesGoAndComeBack) {
  FakeRecorder fake("accom", 576);
  const std::vector<uint8_t> px = random_frame(576, 8);
  const ImageBounds b{0, 720, 0, 576};
  ASSERT_EQ(cpixelBuffer2Accom(px.data(), &b, 12, kHost), 1);
  std::vector<uint8_t> yuv(size_t(720) * 576 * 2);
  abgr_to_yuv422(px.data(), yuv.data(), size_t(720) * 576);
  // The conversion keeps the bottom-first row order, so the rows are flipped to match the
  // recorder's top-first lines.
  flip_rows(yuv.data(), 720, 576);
  const std::string store(yuv.begin(), yuv.end());
  // The raw frame follows the command directly, without the header or closing NUL of an A60
  // upload.
  EXPECT_EQ(fake.connection(1), kLogin + "send 12\n" + store + kLogout);
  EXPECT_EQ(file_text(fake.frames() + "/12.yuv"), store);

  std::vector<uint8_t> back(px.size()), expected(px.size());
  ASSERT_EQ(Accom2cpixelBuffer(back.data(), &b, 12, kHost), 1);
  EXPECT_EQ(fake.connection(2), kLogin + "recv 12\n" + kLogout);
  // Flipping a second time restores bottom-first rows before decoding, to match what the fetch
  // returns.
  flip_rows(yuv.data(), 720, 576);
  yuv422_to_abgr(yuv.data(), expected.data(), size_t(720) * 576);
  EXPECT_TRUE(back == expected);

  fake.command("cut");
  const std::string said = stderrOf([&] { EXPECT_EQ(Accom2cpixelBuffer(back.data(), &b, 12, kHost), 0); });
  // The fake stops halfway: 414720 is half of the 720 x 576 x 2 = 829440 bytes.
  EXPECT_NE(said.find("net read err: 414720 bytes read, 829440 bytes expected.\n"), std::string::npos) << said;
}

}  // namespace
}  // namespace orvane
