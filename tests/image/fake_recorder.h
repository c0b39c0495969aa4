/*
 * Starts the fake as a child process and talks to it over two pipes, one line out and one line
 * back. The constructor blocks until the child prints its port, then replaces the shared recorder
 * settings; the destructor puts the saved ones back before it stops the child. What the child
 * received is read from numbered files in its log folder, not from the pipes.
 */
#pragma once
// Runs tools/fake_recorder on 127.0.0.1 for a test, points the recorder
// control at it with short time-outs, and reads back what it received.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "formats/outside_tools.h"
#include "image/recorder_control.h"

extern char** environ;

namespace orvane::test {

class FakeRecorder {
 public:
  FakeRecorder(const std::string& family, int lines = 486, bool wait = false) {
    log_ = dir_ / "log";
    frames_ = dir_ / "frames";
    mkdir(log_.c_str(), 0700);
    mkdir(frames_.c_str(), 0700);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    std::vector<std::string> args = {ORVANE_PYTHON, std::string(ORVANE_SOURCE_DIR) + "/tools/fake_recorder/fake_recorder.py",
                                     "--family", family, "--log", log_, "--frames", frames_,
                                     "--lines", std::to_string(lines)};
    if (wait) args.push_back("--wait");
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must be complete, with any --wait
    // added, before this loop.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child drops the parent's ends; holding the write end of its own input would keep it from
    // seeing end of file there.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the child's ends closed here, a child that fails to start gives end of file instead of
    // blocking read_line.
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    port_ = std::stoi(read_line());
    saved_ = get_recorder_settings();
    recorder_settings s;
    s.shell_port = s.login_port = port_;
    s.connect_timeout_ms = 2000;
    s.io_timeout_ms = 1500;
    // Retries follow at once, without a wait.
    s.retry_sleep = [](unsigned) {};
    set_recorder_settings(s);
  }
  ~FakeRecorder() {
    set_recorder_settings(saved_);
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  FakeRecorder(const FakeRecorder&) = delete;
  FakeRecorder& operator=(const FakeRecorder&) = delete;

  int port() const { return port_; }
  const std::string& frames() const { return frames_; }
  void command(const std::string& line) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    read_line();
  }
  // The bytes of connection n (from 1), once the fake is done with it.
  std::string connection(int n) const {
    const std::string done = log_ + "/conn-" + std::to_string(n) + ".done";
    // Waits at most 500 x 10 ms, about 5 s, then reads whatever is there.
    for (int i = 0; i < 500 && access(done.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto bytes = testtools::ReadBytes(log_ + "/conn-" + std::to_string(n) + ".bin");
    return std::string(bytes.begin(), bytes.end());
  }
  // Counts conn-1.bin, conn-2.bin and so on up to the first gap.
  int connections() const {
    int n = 0;
    while (access((log_ + "/conn-" + std::to_string(n + 1) + ".bin").c_str(), F_OK) == 0) ++n;
    return n;
  }

 private:
  std::string read_line() {
    char line[256] = "";
    // "0" keeps std::stoi in the constructor from throwing; the port is then 0.
    if (!from_ || !std::fgets(line, sizeof line, from_)) return "0";
    return line;
  }
  testtools::ScratchDir dir_;
  std::string log_, frames_;
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  int port_ = 0;
  recorder_settings saved_;
};

}  // namespace orvane::test
