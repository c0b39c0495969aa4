#pragma once
// Running built programs from tests: finding tools on PATH, starting them
// with an argument vector, a virtual X server, and reading PNG files.
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace outside {

inline std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Standard output goes to out (or nowhere), standard error nowhere; the
// child starts in cwd when one is given.
inline pid_t spawn(const std::vector<std::string>& args, const char* out, const char* cwd = nullptr) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out ? out : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (cwd) posix_spawn_file_actions_addchdir_np(&fa, cwd);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The exit status, or -1.
inline int run(const std::vector<std::string>& args) {
  pid_t pid = spawn(args, nullptr);
  if (pid <= 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test's environment with these settings ("NAME=value") in place of its
// own values of the same names; a setting of a name alone ("NAME") leaves
// that name out. The test's own environment stays as it is, so that what
// one case gives its programs never reaches the next case's.
inline std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (const std::string& s : settings)
    if (s.find('=') != std::string::npos) env.push_back(s);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& s : settings) replaced = replaced || s.compare(0, s.find('='), name) == 0;
    if (!replaced) env.push_back(entry);
  }
  return env;
}

// Starts args[0] with these settings (as environment_with takes them), in
// the folder cwd when one is given, its standard output into the file out
// and its standard error into the file err when they are given (absolute
// paths); its pid, or -1.
inline pid_t start_with(const std::vector<std::string>& args, const std::vector<std::string>& settings,
                        const char* cwd, const char* out, const char* err) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = environment_with(settings);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out) posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err) posix_spawn_file_actions_addopen(&fa, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (cwd) posix_spawn_file_actions_addchdir_np(&fa, cwd);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// As spawn, with these settings: its standard output into the file out (or
// nowhere), its standard error nowhere.
inline pid_t spawn_with(const std::vector<std::string>& args, const std::vector<std::string>& settings, const char* out,
                        const char* cwd = nullptr) {
  return start_with(args, settings, cwd, out ? out : "/dev/null", "/dev/null");
}

// Runs the program with these settings in place of the test's own values of
// the same names, in the folder cwd when one is given, its standard error
// into the file err and its standard output into the file out when they are
// given; the exit status, or -1.
inline int run_with(const std::vector<std::string>& words, const std::vector<std::string>& settings,
                    const char* cwd = nullptr, const char* err = nullptr, const char* out = nullptr) {
  const pid_t pid = start_with(words, settings, cwd, out, err);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline bool read_rgb(const std::string& path, int* w, int* h, std::vector<std::uint8_t>* rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(img), 0);
  *w = static_cast<int>(img.width);
  *h = static_cast<int>(img.height);
  const bool ok = png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

// The size of a program's event record (its -r file) now, or 0.
inline std::size_t record_size(const std::string& record) {
  struct stat st;
  return stat(record.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// Whether the program's event record names, past its first from bytes, a
// read of an event whose line starts with line ("266 x y " for a move to x
// y), polled for up to ms. The program reads its input in order and acts on
// one event before it reads the next, so once it recorded an event all that
// came before it is done: a window a click opened is there.
inline bool record_reads(const std::string& record, std::size_t from, const std::string& line, int ms = 120000) {
  const std::string wanted = "\n" + line;
  for (int waited = 0;; waited += 50) {
    std::string text = "\n";
    if (FILE* f = std::fopen(record.c_str(), "rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    // The leading newline stands for the one that ended the line before from.
    if (text.find(wanted, from) != std::string::npos) return true;
    if (waited >= ms) {
      // Said, so that a run's log shows the time that went to waiting.
      std::fprintf(stderr, "outside: no record of '%s' after %d ms\n", line.c_str(), ms);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A child process ended with the owner: asked first, then killed (a window
// program may answer the request with a question nobody sees).
struct child {
  pid_t pid = -1;
  ~child() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// A virtual X server of a 1280 x 1024 screen on a display number the server
// picks itself (it names it on a pipe once it accepts clients), so that
// concurrent runs never meet; display is empty when none could start.
struct x_server {
  std::string display;
  child process;
  x_server() {
    const std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::vector<std::string> args = {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                           "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    process.pid = pid;
    std::string number;
    if (pid > 0) {
      pollfd wait_for = {fds[0], POLLIN, 0};
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      char c = 0;
      while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        if (poll(&wait_for, 1, 100) <= 0) continue;
        if (read(fds[0], &c, 1) != 1) break;
        number += c;
      }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) display = ":" + number;
  }
};

}  // namespace outside
