/*
 * Exercises recorders through the image, channel and machine method tables instead of direct
 * control calls. Creating an image also gives its RGBA channel a machine, which maps image times
 * to recorder frames and moves whole frames over the network. Tests take the fake's connection
 * count before an action and compare it afterwards, which shows both the traffic that was sent and
 * the traffic that was avoided.
 */
#include "image/recorder_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/capture_stderr.h"
#include "image/channel.h"
#include "image/fake_recorder.h"

namespace orvane {
namespace {

using test::FakeRecorder;
using test::stderrOf;

const char* kHost = "127.0.0.1";

TEST(RecorderMachine, FrameBoundsAndInterval) {
  FakeRecorder fake("a60");
  struct row {
    // Requested width and height, then the expected line count. The width becomes 720 and the
    // height goes to the nearer standard: 500 is 14 from 486 and 76 from 576. At 531, 45 from
    // both, the taller one wins.
    int16_t width, height, lines;
  } table[] = {{720, 500, 486}, {720, 531, 576}, {720, 1000, 576}, {640, 486, 486}};
  for (const row& r : table) {
    const ImageBounds b{3, r.width, 4, r.height};
    // A negative start and a negative length are both raised to 0.
    const frame_interval span{-5, -1};
    ImageObject* image = CreateAbekasImageObject(kHost, &b, &span, kRecorderA60);
    ASSERT_NE(image, nullptr);
    ImageBounds got;
    image->methods->GetBounds(image, &got);
    EXPECT_EQ(got.width, 720);
    EXPECT_EQ(got.height, r.lines) << r.height;
    EXPECT_EQ(got.x0, 3);
    Machine* m = image->methods->GetChannel(image, kSubtypeRGBA)->machine;
    EXPECT_STREQ(m->name, "Abekas A60");
    EXPECT_EQ(m->start, 0);
    EXPECT_EQ(m->length, 0);
    // The recorder handles whole frames only, so line calls return 0 and the machine reports no
    // line access.
    EXPECT_EQ(m->methods->GetLine(m, nullptr, 0), 0);
    EXPECT_EQ(m->methods->PutLine(m, nullptr, 0), 0);
    EXPECT_EQ(m->methods->HasLineAccess(m), 0);
    destroyImageObject(image);
  }
  // Without bounds the image falls back to 486 lines; a null interval is accepted too.
  ImageObject* plain = CreateAbekasImageObject(kHost, nullptr, nullptr, kRecorderDiskus);
  ASSERT_NE(plain, nullptr);
  ImageBounds got;
  plain->methods->GetBounds(plain, &got);
  EXPECT_EQ(got.height, 486);
  destroyImageObject(plain);
}

TEST(RecorderMachine, SeekAndWhere) {
  FakeRecorder fake("a60");
  const frame_interval span{100, 0};
  Machine* m = Create_A60MACHINE(kHost, &span, kRecorderA66);
  ASSERT_NE(m, nullptr);
  // Creating the machine may already have used connections, so later checks count from here.
  const int before = fake.connections();
  EXPECT_EQ(machineSeek(m, 3), 1);
  // The command starts right after the 13-byte handshake. Start 100 plus time 3 gives frame 103,
  // and a length of 0 applies no wrapping.
  EXPECT_EQ(fake.connection(before + 1).find(std::string("goto 103\n\0", 10)), 13u);
  EXPECT_EQ(machineSeek(m, 3), 1);
  EXPECT_EQ(fake.connections(), before + 1) << "already there: no command";
  // The position is given relative to the interval start: 103 - 100 = 3.
  EXPECT_EQ(machineWhere(m), 3);
  const frame_interval looped{10, 4};
  m->methods->SetInterval(m, &looped);
  machineSeek(m, 9);
  // With start 10 and length 4, time 9 wraps to 9 mod 4 = 1, so the machine stands on recorder
  // frame 11.
  EXPECT_EQ(m->current, 11);

  // A recorder that stops answering leaves the machine on its frame.
  fake.command("silent where");
  stderrOf([&] { EXPECT_EQ(machineWhere(m), -1); });
  EXPECT_EQ(m->current, 11);
  fake.command("normal");
  destroyMachine(m);
}

TEST(RecorderMachine, NoRecorderNoMachine) {
  recorder_settings s = get_recorder_settings(), saved = s;
  s.shell_port = 1;  // nothing listens there
  // An empty sleep hook lets the retries run out without waiting.
  s.retry_sleep = [](unsigned) {};
  set_recorder_settings(s);
  testing::internal::CaptureStdout();
  stderrOf([] { EXPECT_EQ(CreateAbekasImageObject(kHost, nullptr, nullptr, kRecorderA60), nullptr); });
  testing::internal::GetCapturedStdout();
  set_recorder_settings(saved);
}

TEST(RecorderMachine, UnknownKindsTransferNothing) {
  // Kind 7 matches no recorder and no fake is running, yet the image is created. Transfers, stop
  // and play report 1, while a raw command returns 0.
  ImageObject* image = CreateAbekasImageObject(kHost, nullptr, nullptr, 7);
  ASSERT_NE(image, nullptr);
  ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
  Machine* m = c->machine;
  EXPECT_EQ(m->methods->GetFranca(m, c), 1);
  EXPECT_EQ(m->methods->PutFranca(m, c), 1);
  EXPECT_EQ(recorderCommand(m, "x", nullptr), 0);
  EXPECT_EQ(recorderStop(m), 1);
  EXPECT_EQ(recorderPlay(m, 1.0), 1);
  destroyImageObject(image);
}

TEST(RecorderMachine, FramesThroughTheImageWithoutAFetchDuringAPut) {
  FakeRecorder fake("a60");
  ImageObject* image = CreateAbekasImageObject(kHost, nullptr, nullptr, kRecorderA60);
  ASSERT_NE(image, nullptr);
  ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
  image->methods->SetTime(image, 5);
  const int before = fake.connections();
  // Straight to a put: gathering the pixels must not fetch the frame first.
  ASSERT_EQ(c->machine->methods->PutFranca(c->machine, c), 1);
  // Exactly one new connection, and the next check shows it is the upload.
  EXPECT_EQ(fake.connections(), before + 1);
  EXPECT_EQ(fake.connection(before + 1).find("rcp -t"), 13u);
  std::vector<uint8_t> px(720 * 4, 0);
  // Pixels are stored A B G R, so byte 3 is red; alpha stays 0.
  for (size_t i = 0; i < px.size(); i += 4) px[i + 3] = 255;  // red
  ImageBounds span = lineSpan(720);
  ASSERT_EQ(image->methods->PutLine(image, 0, px.data(), span), 1);
  ASSERT_EQ(image->methods->Flush(image), 1);
  char reply[255];
  testing::internal::CaptureStdout();
  // Success is 1 at this level, whereas a60command returns 0 for it.
  EXPECT_EQ(recorderCommand(c->machine, "stop\n", reply), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(recorderStop(c->machine), 1);
  EXPECT_EQ(recorderPlay(c->machine, 1.0), 1);
  destroyImageObject(image);
  // Destroying sends the closing connection.
  EXPECT_EQ(fake.connection(fake.connections()), std::string("\0guest\0guest\0enable\n\0", 21));
}

}  // namespace
}  // namespace orvane
