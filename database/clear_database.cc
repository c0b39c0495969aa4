#include "database/clear_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace orvane {

namespace {

int owner_for_test = -1;

uid_t our_uid() { return owner_for_test < 0 ? geteuid() : static_cast<uid_t>(owner_for_test); }

std::string open_failure(const std::string& path) {
  return "Could not open temporary file " + path + ", exit.\n";
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// O_EXCL never opens what is already there, a link included; a name left by
// an earlier run only moves us on to the next one.
int open_fresh_beside(const std::string& path, std::string* temporary) {
  static unsigned counter = 0;
  const size_t slash = path.rfind('/');
  const std::string stem = slash == std::string::npos
                               ? "." + path
                               : path.substr(0, slash + 1) + "." + path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = stem + "." + std::to_string(getpid()) + "." + std::to_string(counter++);
    const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void set_clear_database_owner_for_test(int uid) { owner_for_test = uid; }

int clear_database_path(std::string* path, std::string* message) {
  const char* temp = std::getenv("ORVANE_TEMP_DIR");
  if (!temp || !*temp) {
    *message = "environment variable ORVANE_TEMP_DIR not set, exit.";
    return -1;
  }
  const std::string dir = std::string(temp) + "/orvane-" + std::to_string(our_uid());
  const std::string file = dir + "/clear_db.tle";
  // Make first, then look at what the name holds: whoever made it, only a
  // directory of ours that nobody else can write into is used.
  struct stat st;
  const bool usable = (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && lstat(dir.c_str(), &st) == 0 &&
                      S_ISDIR(st.st_mode) && st.st_uid == our_uid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  if (!usable) {
    *message = open_failure(file);
    return -1;
  }
  *path = file;
  return 0;
}

bool clear_database_reusable(const std::string& path) {
  struct stat named;
  if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != our_uid()) return false;
  // The name may have changed since the lstat: the open follows no link,
  // never waits on a pipe, and must reach the very file that was looked at.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened;
  const bool same = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev &&
                    opened.st_ino == named.st_ino;
  close(fd);
  return same;
}

bool create_clear_database(const std::string& path, std::string_view bytes, std::string* message) {
  std::string temporary;
  const int fd = open_fresh_beside(path, &temporary);
  if (fd < 0) {
    *message = open_failure(path);
    return false;
  }
  bool ok = write_all(fd, bytes.data(), bytes.size());
  // The data must be on disk before the name points at it.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // rename replaces a link or pipe by name and refuses a directory.
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    *message = open_failure(path);
  }
  return ok;
}

}  // namespace orvane
