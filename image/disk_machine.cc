// The disk machine and the stored-image constructors built on it.
//
// Sections: programs (scripts and the converter) | names and paths |
// the cache file | machine slots | constructors | native file read/write.
#include "image/disk_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <random>
#include <vector>

#include "image/native_file.h"

// Connects channels to frames stored in files named by a pattern. Transfers by line go through
// d->file, which CreateDiskCache opens on demand: for a native frame it is the frame file itself,
// for other formats a scratch file that the converter fills before reading and diskFlush converts
// back after writing. Frames within the line-cache limit are moved whole by diskGetFranca and
// diskPutFranca. Lines written set the dirty flag, and diskSeek and diskDestroy flush on it before
// they let the file go. The constructors at the end choose between these ways by the size of the
// frame.
extern char** environ;

namespace orvane {

MachineMethods gDiskMachineMethods;

namespace {

// While this is null, probing knows the native format only and whole-frame transfers of other
// formats fail; the converter does not need it. The table is used in place, so it must stay alive.
const AlienImageFormats* g_formats = nullptr;
// Empty until it is set or first asked for. Each machine copies the path when it is created, so a
// later change does not reach existing machines.
std::string g_converter;

DiskMachineData* diskData(Machine* machine) {
  return machine ? static_cast<DiskMachineData*>(machine->private_data) : nullptr;
}

bool isTemporary(const DiskMachineData* d) { return d->flags & kDiskTemporary; }
// The put slots set this flag when they write into d->file; diskFlush clears it once the frame
// file holds the lines.
bool isDirty(const DiskMachineData* d) { return d->flags & kDiskDirty; }

// Copies value into a field of that width; false (after a message) when it
// does not fit, since a cut path names another file.
bool setField(char* field, size_t width, const char* value, const char* what) {
  // Null counts as empty, so an absent script leaves an empty field; the later tests look at its
  // first character.
  if (!value) value = "";
  size_t n = std::strlen(value);
  // The terminator needs a place too: a field of 1024 takes at most 1023 characters.
  if (n >= width) {
    std::fprintf(stderr, "ERROR: %s '%s' is too long (at most %zu characters) in machine_disk.Create\n",
                 what, value, width - 1);
    return false;
  }
  std::memcpy(field, value, n + 1);
  return true;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// --- programs --------------------------------------------------------------

// An executable file: the name itself when it holds a "/", else on PATH.
bool isExecutable(const char* name) {
  if (std::strchr(name, '/')) return access(name, X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The bound includes dirs.size() so that a trailing ":" still yields its empty entry: "/bin:"
  // tries "/bin/name" and then "./name". After the last entry start is one past the size, and the
  // loop ends.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry is the current directory. Built by appending: GCC 12
    // warns falsely about assigning and adding short strings here.
    std::string dir(1, '.');
    if (end > start) dir = dirs.substr(start, end - start);
    dir += '/';
    dir += name;
    if (access(dir.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

enum ScriptResult { kScriptOk, kScriptFailed, kScriptNotStarted };

// A script that could not be started is told apart from one that ran and failed, because
// diskPutFranca turns only the first into a failure.
ScriptResult runScript(const char* script, const std::string& frame_path, int frame) {
  int status = runProgram({script, frame_path, std::to_string(frame)});
  if (status == -1) return kScriptNotStarted;
  return status == 0 ? kScriptOk : kScriptFailed;
}

// Not started, killed and a nonzero exit all count as failure here.
bool runConverter(const DiskMachineData* d, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {d->converter};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv) == 0;
}

// --- names and paths -------------------------------------------------------

std::string defaultTempDir() {
  const char* env = std::getenv("ORVANE_TEMP_DIR");
  return env && *env ? env : "/tmp";
}

// The program's private temporary directory, <ORVANE_TEMP_DIR>/orvane-<uid>,
// where the clear database lives too.
std::string programTempPath() { return defaultTempDir() + "/orvane-" + std::to_string(geteuid()); }

// That directory, made when missing: ours, mode 0700, writable by nobody
// else; the base itself when it cannot be had.
std::string programTempDir() {
  const std::string dir = programTempPath();
  struct stat st;
  // mkdir reports EEXIST for anything of that name, so what stands there is examined. lstat does
  // not follow a symbolic link, which then fails S_ISDIR. The order of the tests matters: errno is
  // read only after mkdir has failed.
  const bool usable = (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) && lstat(dir.c_str(), &st) == 0 &&
                      S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return usable ? dir : defaultTempDir();
}

std::string lastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// "brel<number>.im2", the form of the cache names.
bool isCacheName(const std::string& name) {
  // The shortest name has 9 characters: "brel7.im2" is 4 + 1 + 4, and the number is the size less
  // 8 characters from position 4, here "7".
  if (name.size() < 9 || name.compare(0, 4, "brel") != 0 || name.compare(name.size() - 4, 4, ".im2") != 0)
    return false;
  std::string number = name.substr(4, name.size() - 8);
  size_t start = number[0] == '-' ? 1 : 0;
  // A lone "-" has no digits: start is 1 and so is the size.
  if (start == number.size()) return false;
  for (size_t i = start; i < number.size(); ++i)
    if (number[i] < '0' || number[i] > '9') return false;
  return true;
}

// Cache directories are named "orvane-cache.<pid>.XXXXXX" after the process
// that made them, so that those of a process that is gone can be found; a
// "kept" file in one holds a frame that a failed conversion left there.
constexpr char kCacheDirPrefix[] = "orvane-cache.";
constexpr char kKeptMark[] = "kept";

// The owner's pid of a cache directory's name, or 0 when it is none.
long cacheDirOwner(const char* name) {
  const size_t prefix = sizeof kCacheDirPrefix - 1;
  if (std::strncmp(name, kCacheDirPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(name + prefix, &end, 10);
  // For "orvane-cache.4711.Ab3dE9" strtol stops at the "." with six characters after it, and the
  // answer is 4711. Refusing a pid below 1 lets 0 stand for none, and it keeps kill() in
  // removeCacheDirs from addressing a process group.
  if (errno || end == name + prefix || *end != '.' || std::strlen(end + 1) != 6 || pid < 1) return 0;
  return pid;
}

// Removes the cache files of a cache directory and then the directory, unless
// a frame is kept in it.
void removeCacheDir(const std::string& path) {
  struct stat st;
  // lstat sees a symbolic link as a link, so one with a fitting name is not followed into another
  // directory.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
  if (fileExists(path + "/" + kKeptMark)) return;
  if (DIR* dir = opendir(path.c_str())) {
    // Only files named like caches are removed. If something else lies in the directory, the rmdir
    // below fails and leaves it in place.
    while (const dirent* e = readdir(dir))
      if (isCacheName(e->d_name)) unlink((path + "/" + e->d_name).c_str());
    closedir(dir);
  }
  rmdir(path.c_str());
}

// The cache directories under base of processes that are gone (killed before
// they could clean up), or with every_own also this process's own.
void removeCacheDirs(const std::string& base, bool every_own) {
  DIR* dir = opendir(base.c_str());
  if (!dir) return;
  // The names are collected first and removed after closedir, so that the listing does not change
  // while it is being read.
  std::vector<std::string> gone;
  while (const dirent* e = readdir(dir)) {
    const long pid = cacheDirOwner(e->d_name);
    if (!pid) continue;
    const bool own = pid == long(getpid());
    // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH counts as gone:
    // EPERM means that it runs under another user. This process's own pid does not reach kill();
    // every_own alone decides there.
    if (own ? every_own : kill(pid_t(pid), 0) != 0 && errno == ESRCH) gone.push_back(base + "/" + e->d_name);
  }
  closedir(dir);
  for (const std::string& path : gone) removeCacheDir(path);
}

// The bases this process made cache directories under; at exit the caches of
// images still alive go with the process.
std::vector<std::string>& cacheBases() {
  // Allocated and never freed, so that the list still exists when the exit handler walks it.
  static auto* bases = new std::vector<std::string>;
  return *bases;
}

// Each base is handled once; later calls return at the find. The first base registers a single
// exit handler, which also covers bases added afterwards because it reads the list when it runs.
// The sweep that follows spares this process's own directories.
void noteCacheBase(const std::string& base) {
  std::vector<std::string>& bases = cacheBases();
  if (std::find(bases.begin(), bases.end(), base) != bases.end()) return;
  if (bases.empty()) std::atexit([] {
      for (const std::string& b : cacheBases()) removeCacheDirs(b, true);
    });
  bases.push_back(base);
  removeCacheDirs(base, false);
}

// The machine's own cache directory, made on first use.
bool ensurePrivateDir(DiskMachineData* d) {
  if (d->private_dir[0]) return true;
  noteCacheBase(d->temp_dir);
  std::string tmpl = std::string(d->temp_dir) + "/" + kCacheDirPrefix + std::to_string(getpid()) + ".XXXXXX";
  // buf holds one byte more than tmpl, the terminator, and the memcpy below copies all of it into
  // private_dir.
  if (tmpl.size() >= sizeof d->private_dir) return false;
  // mkdtemp writes the final six characters over the XXXXXX in place, hence a writable copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return false;
  std::memcpy(d->private_dir, buf.data(), buf.size());
  return true;
}

// Removes the open cache when this machine made it and no frame is kept in it.
void removeOwnCache(DiskMachineData* d) {
  // cache_ours keeps this from unlinking a native frame file, whose path CreateDiskCache records
  // in the same fields. A kept cache retains its recorded name as well as its file.
  if (d->cache_name[0] && d->cache_ours && !d->cache_kept) unlink(d->cache_path);
  if (!d->cache_kept) {
    d->cache_name[0] = 0;
    d->cache_path[0] = 0;
    d->cache_ours = false;
  }
}

// May be called again on a closed file. The null pointer is what makes the next transfer open a
// file anew.
void closeFile(DiskMachineData* d) {
  if (d->file) std::fclose(d->file);
  d->file = nullptr;
}

bool writeHeaders(ImageObject* root, std::FILE* file) {
  // The headers must begin at byte 0. The file stays open, and the caller goes on to use it for
  // the lines.
  std::rewind(file);
  if (!root->methods->Write(root, file)) {
    std::fprintf(stderr, "ERROR: Couldn't write image file headers to disk in machine_disk:CreateDiskCache\n");
    return false;
  }
  return true;
}

// A fresh cache file in the private directory, created exclusively, 0600.
std::FILE* makeCacheFile(DiskMachineData* d, const std::string& frame_path) {
  if (!ensurePrivateDir(d)) {
    std::fprintf(stderr, "ERROR: Unable to locate directory for image buffer file.\n");
    return nullptr;
  }
  static std::minstd_rand rng(unsigned(getpid()) ^ unsigned(std::time(nullptr)));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // A draw from 0 to 32767 is multiplied by 1000/12 and cut to a whole number: 12 gives
    // "brel1000.im2" and 32767 gives "brel2730583.im2".
    long n = long(double(rng() % 32768) * 1000.0 / 12.0);
    char name[64];
    std::snprintf(name, sizeof name, "brel%ld.im2", n);
    std::string path = std::string(d->private_dir) + "/" + name;
    // A frame may itself be named like a cache; the frame and its cache must be two files.
    if (path == frame_path) continue;
    // O_EXCL makes the check and the creation one step. A name in use, also that of a frame kept
    // earlier, gives EEXIST and the loop draws another number; any other error ends the search at
    // once.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      std::fprintf(stderr, "ERROR: Unable to open image file '%s'\n", path.c_str());
      return nullptr;
    }
    std::FILE* f = fdopen(fd, "r+");
    // Once fdopen succeeds the stream owns fd and fclose closes it. Only here does fd have to be
    // closed by hand, and the new file removed with it.
    if (!f) {
      close(fd);
      unlink(path.c_str());
      std::fprintf(stderr, "ERROR: Unable to open image file '%s'\n", path.c_str());
      return nullptr;
    }
    std::snprintf(d->cache_name, sizeof d->cache_name, "%s", name);
    std::snprintf(d->cache_path, sizeof d->cache_path, "%s", path.c_str());
    d->cache_ours = true;
    // The record now describes the new file. A frame kept before stays on disk together with its
    // mark.
    d->cache_kept = false;
    return f;
  }
  std::fprintf(stderr, "ERROR: Unable to open image file '%s/brel*.im2'\n", d->private_dir);
  return nullptr;
}

}  // namespace

// Runs args[0] with the whole list as its arguments and waits for it to end. The result is the
// exit status, 128 when a signal ended it, or -1 when it could not be started or waited for. args
// must not be empty. No shell takes part, so blanks in file names need no quoting.
int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // A name with a "/" is run as given and any other is looked up on PATH, the same rule that
  // isExecutable follows.
  int rc = std::strchr(argv[0], '/') ? posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                                     : posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // An interrupted wait is repeated; giving up there would lose the exit status and leave the
    // child unreaped.
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return 128;  // killed: ran, but failed
  return WEXITSTATUS(status);
}


// --- file-name patterns ----------------------------------------------------

int formatFramePattern(const char* pattern, int frame, std::string* out, std::string* error) {
  // The name is built in result and handed to *out at the end, so a refused pattern leaves *out
  // alone. "shot.%04d.im2" with frame 7 gives "shot.0007.im2"; a pattern without a conversion
  // gives the same name for every frame.
  if (!pattern || !out) return 0;
  std::string result;
  bool converted = false;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') {
      result += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      result += '%';
      continue;
    }
    // %[0][width][.precision][l](d|i|u)
    std::string spec = "%";
    // The specification is put together again from the characters accepted here instead of being
    // passed on, so snprintf sees nothing but an optional 0, a width and a precision. For "%04d"
    // spec grows from "%" to "%0" and "%04".
    if (*p == '0') spec += *p++;
    while (*p >= '0' && *p <= '9') spec += *p++;
    if (*p == '.') {
      spec += *p++;
      while (*p >= '0' && *p <= '9') spec += *p++;
    }
    // The l is dropped because frame is passed as an int: "%ld" must reach snprintf as "%d".
    if (*p == 'l') ++p;
    // This also catches a pattern that ends in "%": *p is then the terminator, and returning here
    // keeps the loop from stepping past it.
    if (*p != 'd' && *p != 'i' && *p != 'u') {
      if (error) *error = "only literal text, \"%%\" and one integer conversion are allowed";
      return 0;
    }
    if (converted) {
      if (error) *error = "more than one conversion";
      return 0;
    }
    // Counts the characters collected, not the value of the width: "%" and seven more pass.
    // snprintf holds the text to the size of buf in any case.
    if (spec.size() > 8) {
      if (error) *error = "field width too large";
      return 0;
    }
    spec += *p == 'u' ? 'u' : 'd';
    char buf[160];
    if (*p == 'u') std::snprintf(buf, sizeof buf, spec.c_str(), unsigned(frame));
    else std::snprintf(buf, sizeof buf, spec.c_str(), frame);
    result += buf;
    converted = true;
  }
  *out = result;
  return 1;
}

int BuildFramePath(Machine* machine, std::string* out) {
  DiskMachineData* d = diskData(machine);
  if (!d || !out) return 0;
  std::string name, error;
  // The path names the frame at which the machine stands now, so it has to be built anew after
  // each diskSeek.
  if (!formatFramePattern(d->pattern, machine->methods->Where(machine), &name, &error)) {
    std::fprintf(stderr, "ERROR: Bad file name pattern '%s': %s\n", d->pattern, error.c_str());
    return 0;
  }
  *out = d->directory[0] ? std::string(d->directory) + "/" + name : name;
  // Room for the terminator is reckoned in: 1023 characters pass. *out is already filled when this
  // fails, so callers must go by the result.
  if (out->size() >= 1024) {
    std::fprintf(stderr, "ERROR: Frame file path '%s' is too long\n", out->c_str());
    return 0;
  }
  return 1;
}

void SetChannelsRaw(ImageObject* image, int raw) {
  if (!image) return;
  for (int i = 0; i < kImageChannelSlots && i < image->channelCount; ++i) {
    ChannelObject* c = image->channels[i];
    if (!c) continue;
    // Only the one bit changes. CreateDiskCache sets it before the headers and lines of a cache
    // are written.
    if (raw) c->raw_lines |= kChannelRawLines;
    else c->raw_lines &= ~kChannelRawLines;
  }
}

void setAlienImageFormats(const AlienImageFormats* formats) { g_formats = formats; }

int setDiskConverter(const char* path) {
  // The limit is the converter field of DiskMachineData, into which Create_DiskMACHINE copies the
  // path. A longer one is refused here rather than at each creation.
  if (!path || std::strlen(path) >= sizeof(DiskMachineData{}.converter)) return 0;
  g_converter = path;
  return 1;
}

const char* diskConverter() {
  if (g_converter.empty()) {
    // Installed beside the running program.
    char self[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it. A program "/opt/app/bin/run"
    // gives "/opt/app/bin/oxu"; when the link cannot be read the answer is "./oxu". Either is
    // remembered for later calls.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = ".";
    if (n > 0) {
      self[n] = 0;
      std::string s = self;
      dir = s.substr(0, s.rfind('/'));
    }
    g_converter = dir + "/oxu";
  }
  return g_converter.c_str();
}

// --- the cache file --------------------------------------------------------

int AdoptImageFile(std::FILE* file, const char* path, ImageObject* image) {
  // Prepares image to read its lines from file. The headers are parsed into a second image,
  // compared and checked, and then the jump tables and raw flags are copied over. image itself is
  // not changed before the checks have passed, so after a failure it is as it was. The file
  // remains the caller's to close.
  if (!file || !image) return 0;
  ImageObject* header = ReadImageHeader(file, path, nullptr);
  if (!header) return 0;
  if (header->bounds.width != image->bounds.width || header->bounds.height != image->bounds.height) {
    std::fprintf(stderr, "Bounds mismatch in AdoptImageFile.  (%d,%d) != (%d,%d)\n", image->bounds.width,
                 image->bounds.height, header->bounds.width, header->bounds.height);
    destroyImageObject(header);
    return 0;
  }
  // Lines are read from the file on demand, long after this: a channel the
  // file cannot give whole fails here, once, rather than line by line.
  for (int i = 0; i < kImageChannelSlots && i < image->channelCount; ++i) {
    ChannelObject* to = image->channels[i];
    ChannelObject* from = to ? header->methods->GetChannel(header, to->subtype) : nullptr;
    if (to && (!from || from->bounds.width != to->bounds.width || from->bounds.height != to->bounds.height)) {
      std::fprintf(stderr, "ERROR: Image file '%s' holds no %s channel of %d x %d.\n", path,
                   channelSubTypes[to->subtype].name, to->bounds.width, to->bounds.height);
      destroyImageObject(header);
      return 0;
    }
  }
  if (!checkImageLines(header, file, path, true)) {
    destroyImageObject(header);
    return 0;
  }
  for (int i = 0; i < kImageChannelSlots && i < header->channelCount; ++i) {
    ChannelObject* from = header->channels[i];
    if (!from) continue;
    // Channels are matched by subtype, not by position; those that image does not have are
    // skipped.
    ChannelObject* to = image->methods->GetChannel(image, from->subtype);
    if (!to) continue;
    to->jump_table_offset = from->jump_table_offset;
    size_t lines = size_t(to->bounds.height > 0 ? to->bounds.height : 0);
    // One 4-byte entry for each line: 1080 lines take 4320 bytes. A table that is already there is
    // reused.
    if (!to->jump_table && lines) to->jump_table = static_cast<int32_t*>(std::calloc(lines, 4));
    if (to->jump_table && from->jump_table) {
      size_t from_lines = size_t(from->bounds.height > 0 ? from->bounds.height : 0);
      std::memcpy(to->jump_table, from->jump_table, 4 * std::min(lines, from_lines));
    }
    to->raw_lines = from->raw_lines;
  }
  destroyImageObject(header);
  return 1;
}

int CreateDiskCache(Machine* machine, ChannelObject* channel, const char* mode) {
  DiskMachineData* d = diskData(machine);
  // Opens d->file and leaves it open for the line slots. A native frame is opened directly. A
  // temporary machine gets a fresh scratch file in either mode. Other formats get a new cache,
  // with just the headers for "w" and filled by the converter for "r". On failure d->file is null.
  if (!d || !channel || !mode) return 0;
  const bool reading = std::strcmp(mode, "r") == 0;
  if (!reading && std::strcmp(mode, "w") != 0) return 0;
  // An open file serves reading and writing alike, which is why the files are opened with "r+".
  // The mode matters only for the opening.
  if (d->file) return 1;
  ImageObject* root = channel->image;
  if (!root) {
    std::fprintf(stderr, "ERROR: Couldn't find root image in machine_disk:CreateDiskCache.\n");
    return 0;
  }
  std::string path;
  if (!isTemporary(d) && !BuildFramePath(machine, &path)) return 0;
  // Runs before the frame is looked for, so that the script can produce it. A failing script is
  // only a warning, and the tests below decide whether there is a frame to read.
  if (reading && d->pre_read_script[0] && runScript(d->pre_read_script, path, machine->current) != kScriptOk)
    std::fprintf(stderr, "WARNING:  Pre-read script %s failed.\n", d->pre_read_script);
  const bool existed = !isTemporary(d) && fileExists(path);

  if (d->format == kImageTypeNative && !isTemporary(d)) {
    // The frame file itself is the cache. A missing frame is not created for
    // reading: an empty file would stand where no frame was.
    if (reading && !existed) {
      std::fprintf(stderr, "ERROR: Unable to open image file '%s'\n", path.c_str());
      return 0;
    }
    if (!reading) {
      // The old file is unlinked rather than overwritten, so a reader that has it open, or another
      // link to it, keeps the old frame.
      if (existed) unlink(path.c_str());
      // fopen with "r+" does not create a file, so it is made here first, with the permissions
      // that the umask leaves.
      int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
      if (fd >= 0) close(fd);
    }
    d->file = std::fopen(path.c_str(), "r+");
    if (!d->file) {
      std::fprintf(stderr, "ERROR: Unable to open image file '%s'\n", path.c_str());
      return 0;
    }
    if (!reading) {
      // A frame file that is itself named like a cache gets raw lines, as the caches do; any other
      // gets the flag cleared.
      SetChannelsRaw(root, isCacheName(lastComponent(path.c_str())) ? 1 : 0);
      if (!writeHeaders(root, d->file)) {
        closeFile(d);
        return 0;
      }
    } else if (!AdoptImageFile(d->file, path.c_str(), root)) {
      closeFile(d);
      return 0;
    }
    std::snprintf(d->cache_name, sizeof d->cache_name, "%s", lastComponent(path.c_str()).c_str());
    std::snprintf(d->cache_path, sizeof d->cache_path, "%s", path.c_str());
    // The path just recorded is the frame itself, and false keeps removeOwnCache from deleting it.
    d->cache_ours = false;
    return 1;
  }

  if (isTemporary(d) || !reading) {
    if (isTemporary(d)) removeOwnCache(d);  // always a fresh one
    // When another format is written, this file holds the lines until diskFlush converts them. On
    // a temporary machine it is their only store, and path is empty.
    d->file = makeCacheFile(d, path);
    if (!d->file) return 0;
    SetChannelsRaw(root, 1);
    if (!writeHeaders(root, d->file)) {
      closeFile(d);
      removeOwnCache(d);
      return 0;
    }
    return 1;
  }
  if (!existed) {
    std::fprintf(stderr, "ERROR: Tried to read from non-existent image file '%s'\n", path.c_str());
    return 0;
  }
  std::FILE* made = makeCacheFile(d, path);
  if (!made) return 0;
  // Only the reserved name is needed here: the converter gets the path, and the file is opened
  // again once it is filled.
  std::fclose(made);
  if (!runConverter(d, {"-i", std::to_string(d->format), path, d->cache_path})) {
    std::fprintf(stderr, "ERROR: Conversion of disk buffer failed in machine_disk:CreateDiskCache\n");
    removeOwnCache(d);
    return 0;
  }
  d->file = std::fopen(d->cache_path, "r+");
  if (!d->file) {
    std::fprintf(stderr, "ERROR: Unable to open image file '%s'\n", d->cache_path);
    removeOwnCache(d);
    return 0;
  }
  std::rewind(d->file);
  if (!AdoptImageFile(d->file, d->cache_path, root)) {
    std::fprintf(stderr, "ERROR: Unable to sync to image file '%s' for reading.\n", d->cache_path);
    closeFile(d);
    removeOwnCache(d);
    return 0;
  }
  return 1;
}

// --- machine slots ---------------------------------------------------------

namespace {

int diskFlush(Machine* machine);

void diskDestroy(Machine* machine) {
  if (!machine) return;
  DiskMachineData* d = diskData(machine);
  if (d) {
    // The order matters: the flush needs the open file and the cache, then the cache can go, and
    // the directory after it.
    if (d->file && isDirty(d)) diskFlush(machine);
    closeFile(d);
    // A frame whose conversion failed in the flush above is marked as kept, so this leaves it
    // alone. Its directory is then not empty, and the rmdir below fails and leaves it too.
    if (d->format != kImageTypeNative || isTemporary(d)) removeOwnCache(d);
    if ((d->format == 7 || d->format == 8) && g_formats && g_formats->close_OMF) g_formats->close_OMF();
    if (d->private_dir[0]) rmdir(d->private_dir);  // only succeeds when empty
    delete d;
  }
  std::free(machine);
}

// Brings written lines to the frame file and closes d->file; the next line transfer opens it
// again. With nothing open there is nothing to do, which counts as success. A temporary machine
// has no frame file, so its scratch file stays open.
int diskFlush(Machine* machine) {
  DiskMachineData* d = diskData(machine);
  if (!d) return 0;
  if (!d->file || isTemporary(d)) return 1;
  // Closing first writes out the buffered lines. The converter and the script open the file by its
  // path and would otherwise miss them.
  closeFile(d);
  if (isDirty(d)) {
    std::string path;
    if (!BuildFramePath(machine, &path)) return 0;
    if (d->format != kImageTypeNative) {
      // The cache goes only once the frame file holds the frame.
      if (!runConverter(d, {"-i", "12", "-o", std::to_string(d->format), d->cache_path, path})) {
        std::fprintf(stderr, "ERROR: Conversion of disk buffer failed in machine_disk:Flush\n");
        std::fprintf(stderr, "ERROR: The unconverted frame is kept in '%s'\n", d->cache_path);
        // The dirty flag stays set on this return. The mark file makes removeCacheDir spare the
        // directory, both at exit and when a later process sweeps the same base.
        d->cache_kept = true;
        const int mark = open((std::string(d->private_dir) + "/" + kKeptMark).c_str(), O_WRONLY | O_CREAT, 0600);
        if (mark >= 0) close(mark);
        return 0;
      }
      removeOwnCache(d);
    }
    if (d->post_write_script[0] && runScript(d->post_write_script, path, machine->current) != kScriptOk)
      std::fprintf(stderr, "WARNING:  Post_write script %s failed in machine_disk:Flush.\n", d->post_write_script);
  }
  d->flags &= uint8_t(~kDiskDirty);
  if (!d->cache_kept) {
    d->cache_name[0] = 0;
    d->cache_path[0] = 0;
  }
  return 1;
}

int diskGetFranca(Machine* machine, ChannelObject* channel) {
  DiskMachineData* d = diskData(machine);
  if (!d || !channel) return 0;
  // While a put is under way the channel's own pixels are the ones that count. A request to fetch
  // then succeeds without reading, so that it does not replace them with what is on disk.
  if (machineIsWriting(machine)) return 1;
  // With the line cache the frame always passes through the file. Without it a file is used only
  // when a line transfer has opened one before.
  if ((d->flags & kDiskLineCache) && !d->file && !CreateDiskCache(machine, channel, "r")) {
    std::fprintf(stderr, "ERROR: Couldn't create disk cache in machine_disk:GetFranca\n");
    return 0;
  }
  if (d->file) {
    // A frame with unreadable lines is not a frame: the first ends the read.
    for (int y = 0; y < channel->bounds.height; ++y)
      if (!channel->methods->ReadLine(channel, y, d->file)) return 0;
    return 1;
  }
  std::string path;
  if (!BuildFramePath(machine, &path)) return 0;
  if (d->pre_read_script[0] && runScript(d->pre_read_script, path, machine->current) != kScriptOk)
    std::fprintf(stderr, "WARNING:  Pre-read script '%s' failed in machine_disk.GetFranca\n", d->pre_read_script);
  ImageBounds bounds;
  channel->methods->GetBounds(channel, &bounds);
  int frame = machine->current;
  // The whole picture is read into an image of its own, from which the channel of the same subtype
  // is copied; that image is destroyed whether or not the copy succeeds.
  ImageObject* read = nullptr;
  if (d->format == kImageTypeNative) read = readImageObject(path.c_str(), 1);
  else if (g_formats) read = g_formats->readAlienImage(path.c_str(), d->format, &bounds, 1, &frame);
  else std::fprintf(stderr, "ERROR: '%s' in unsupported format.\n", path.c_str());
  if (!read) {
    std::fprintf(stderr, "ERROR: Unable to read image file'%s' in machine_disk.GetFranca\n", path.c_str());
    return 0;
  }
  ChannelObject* from = read->methods->GetChannel(read, channel->subtype);
  if (!from) {
    std::fprintf(stderr, "ERROR: Unable to get needed channel from '%s' in machine_disk.GetFranca\n", path.c_str());
    destroyImageObject(read);
    return 0;
  }
  int ok = channel->methods->Copy(channel, from, 0);
  destroyImageObject(read);
  return ok ? 1 : 0;
}

int diskPutFranca(Machine* machine, ChannelObject* channel) {
  DiskMachineData* d = diskData(machine);
  if (!d || !channel) return 0;
  // Held until the function returns, so it covers the opening of the cache as well as the lines:
  // fetches asked for on the way return at once.
  MachineWritingGuard writing(machine);
  if ((d->flags & kDiskLineCache) && !d->file && !CreateDiskCache(machine, channel, "w")) {
    std::fprintf(stderr, "ERROR: Couldn't create disk cache in machine_disk:PutFranca\n");
    return 0;
  }
  if (d->file) {
    int failures = 0;
    // A bad line is passed over, and the loop gives up at the 32nd failure. A single failure is
    // enough for the result 0. The dirty flag is set in either case, because other lines may have
    // reached the file.
    for (int y = 0; y < channel->bounds.height && failures < 32; ++y)
      if (!channel->methods->WriteLine(channel, y, d->file)) ++failures;
    d->flags |= kDiskDirty;
    if (failures >= 32) std::fprintf(stderr, "WARNING: Gave up in machine_disk:PutFranca: Too many errors.\n");
    return failures == 0 ? 1 : 0;
  }
  // Without an open file the root image is written as a whole, not just the channel passed in.
  ImageObject* root = channel->image;
  if (!root) return 0;
  std::string path;
  if (!BuildFramePath(machine, &path)) return 0;
  int ok;
  if (d->format == kImageTypeNative) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::fprintf(stderr, "ERROR: Unable to open '%s' for output.\n", path.c_str());
      return 0;
    }
    ok = root->methods->Write(root, f);
    for (int y = 0; ok && y < root->bounds.height; ++y) ok = root->methods->WriteLines(root, y, f);
    // Buffered bytes may fail to be written only at fclose, on a full disk for example, so its
    // answer counts as well.
    if (std::fclose(f) != 0) ok = 0;
    if (!ok) std::fprintf(stderr, "ERROR: Unable to write image file '%s'.\n", path.c_str());
  } else if (g_formats) {
    ok = g_formats->writeAlienImage(path.c_str(), d->format, root);
  } else {
    std::fprintf(stderr, "ERROR: Unknown format specified while trying to write '%s'\n", path.c_str());
    ok = 0;
  }
  if (ok && d->post_write_script[0]) {
    ScriptResult r = runScript(d->post_write_script, path, machine->current);
    if (r != kScriptOk)
      std::fprintf(stderr, "WARNING: Post_write script %s failed in machine_disk:PutFranca.\n", d->post_write_script);
    // A script that ran and failed leaves the put successful; one that could not be started does
    // not.
    if (r == kScriptNotStarted) ok = 0;
  }
  return ok ? 1 : 0;
}

int diskGetLine(Machine* machine, ChannelObject* channel, int y) {
  DiskMachineData* d = diskData(machine);
  if (!d || !channel) return 0;
  if (machineIsWriting(machine)) return 1;
  // The first line asked for opens the file and, in other formats, converts the entire frame. The
  // lines after it are just read.
  if (!d->file && !CreateDiskCache(machine, channel, "r")) {
    std::fprintf(stderr, "ERROR: Couldn't create disk cache in machine_disk:GetLine\n");
    return 0;
  }
  return channel->methods->ReadLine(channel, y, d->file);
}

int diskPutLine(Machine* machine, ChannelObject* channel, int y) {
  DiskMachineData* d = diskData(machine);
  if (!d || !channel) return 0;
  MachineWritingGuard writing(machine);
  // The first line written creates the file, which for a native frame replaces the one on disk. If
  // a read has opened the file already, the lines go into that one.
  if (!d->file && !CreateDiskCache(machine, channel, "w")) {
    std::fprintf(stderr, "ERROR: Couldn't create disk cache in machine_disk:PutLine\n");
    return 0;
  }
  int ok = channel->methods->WriteLine(channel, y, d->file);
  // Without this flag diskFlush would close the file and skip the conversion and the script.
  if (ok) d->flags |= kDiskDirty;
  return ok;
}

int diskSeek(Machine* machine, int n) {
  DiskMachineData* d = diskData(machine);
  if (!d) return 0;
  // A temporary machine has one scratch file whatever the frame, so only the number changes and
  // the file stays open.
  if (isTemporary(d)) {
    machine->current = n;
    return 1;
  }
  // n counts from the start of the interval and wraps at its length: start 10 and length 5 turn n
  // = 7 into 12. With length 0 there is no wrapping, and n = 7 gives 17.
  int target = machine->length != 0 ? machine->start + n % machine->length : machine->start + n;
  if (target == machine->current) return 1;
  if (d->file) {
    // The flush has to come before current changes, since the path and the script's argument come
    // from the frame at which the machine stands.
    if (isDirty(d)) diskFlush(machine);
    closeFile(d);
    // A converted cache holds one frame and is of no use for the next. One kept after a failed
    // conversion survives this.
    if (d->format != kImageTypeNative) removeOwnCache(d);
  }
  machine->current = target;
  return 1;
}

int diskSetInterval(Machine* machine, const frame_interval* interval) {
  if (!machine || !interval) return 0;
  machine->start = interval->start;
  machine->length = interval->length;
  // A length of 0 or less is stored as 1 and reported with 0, though the new start has been taken.
  // current does not move here; the next diskSeek works with the new interval.
  if (machine->length <= 0) {
    machine->length = 1;
    return 0;
  }
  return 1;
}

int diskIsStill(Machine* machine) {
  DiskMachineData* d = diskData(machine);
  // A pre-read script may change the file between two reads, so even a single frame is not still
  // when there is one.
  return d && machine->length == 1 && !d->pre_read_script[0] ? 1 : 0;
}

int diskIsFlagged(Machine*) { return 0; }
// Tells channels that GetLine and PutLine work. CreateDiskImageObject asks for a frame cache
// itself where frames are to move whole.
int diskHasLineAccess(Machine*) { return 1; }

void buildDiskTable() {
  static bool built = false;
  if (built) return;
  built = true;
  // The generic slots are copied first and those set below replace some of them. Both constructors
  // of disk objects call this before they use the table; later calls return at once.
  gDiskMachineMethods = gGenericMachineMethods;
  gDiskMachineMethods.Destroy = diskDestroy;
  gDiskMachineMethods.Flush = diskFlush;
  gDiskMachineMethods.GetFranca = diskGetFranca;
  gDiskMachineMethods.PutFranca = diskPutFranca;
  gDiskMachineMethods.GetLine = diskGetLine;
  gDiskMachineMethods.PutLine = diskPutLine;
  gDiskMachineMethods.Seek = diskSeek;
  gDiskMachineMethods.SetInterval = diskSetInterval;
  gDiskMachineMethods.IsFlagged = diskIsFlagged;
  gDiskMachineMethods.IsStill = diskIsStill;
  gDiskMachineMethods.HasLineAccess = diskHasLineAccess;
}

int probeFormat(const char* path) {
  // 0 means that the format is unknown. An installed format table decides alone, about native
  // files too.
  if (g_formats) return g_formats->queryImageType(path);
  return queryIsVORNImage(path) == 1 ? kImageTypeNative : 0;
}

bool fileBounds(const char* path, ImageBounds* bounds, int* frames) {
  if (g_formats) return g_formats->getAlienImageBounds(path, 0, bounds, frames) != 0;
  if (probeFormat(path) != kImageTypeNative) {
    std::fprintf(stderr, "ERROR: Unable to determine format of image file '%s'\n", path);
    return false;
  }
  // load 0 asks for no lines, as only the bounds are needed. frames is not written on this way, so
  // the caller's -1 stays.
  ImageObject* image = readImageObject(path, 0);
  if (!image) return false;
  *bounds = image->bounds;
  destroyImageObject(image);
  return true;
}

bool overLineCacheLimit(const ImageBounds& b) {
  // Reckons 4 bytes a pixel in 64 bits: 50000 x 50000 gives 10,000,000,000, more than a 32-bit
  // number holds. Negative sizes count as 0, and a frame exactly at the limit is still within it.
  return uint64_t(b.width > 0 ? b.width : 0) * uint64_t(b.height > 0 ? b.height : 0) * 4 > kDiskLineCacheBytes;
}

}  // namespace

// --- constructors ----------------------------------------------------------

Machine* Create_DiskMACHINE(const char* path, const frame_interval* interval, int format,
                            const char* pattern, const char* pre_read, const char* post_write,
                            const char* temp_dir, uint8_t flag, uint8_t temporary, uint8_t line_cache) {
  buildDiskTable();
  if (!path) return nullptr;
  // Scripts, directories, format and pattern are checked now, so that bad arguments fail here and
  // not at the first transfer.
  if (pre_read && *pre_read && !isExecutable(pre_read)) {
    std::fprintf(stderr, "ERROR: Can't access pre-read script '%s'\n", pre_read);
    return nullptr;
  }
  if (post_write && *post_write && !isExecutable(post_write)) {
    std::fprintf(stderr, "ERROR: Can't access post_write script '%s'\n", post_write);
    return nullptr;
  }
  const char* cache_base = nullptr;
  // A temp_dir that is no directory is passed over without a message, in favour of /tmp and then
  // the current directory.
  if (temp_dir && *temp_dir && isDirectory(temp_dir)) cache_base = temp_dir;
  else if (isDirectory("/tmp")) cache_base = "/tmp";
  else if (isDirectory(".")) cache_base = ".";
  if (!cache_base) {
    std::fprintf(stderr, "ERROR: Unable to locate directory for image buffer file.\n");
    return nullptr;
  }
  std::string dir, name;
  ParsePathName(path, &dir, nullptr, &name, nullptr);
  // The path of a temporary machine serves as a label: no frame file is built from it, so neither
  // its directory nor its pattern is checked.
  if (temporary) {
    format = 1;
  } else if (!dir.empty() && !isDirectory(dir)) {
    std::fprintf(stderr, "ERROR: Invalid path '%s' in machine_disk.Create\n", path);
    return nullptr;
  }
  if (format == 0) {
    format = probeFormat(path);
    if (format == 0) {
      std::fprintf(stderr, "ERROR: Cannot determine format of image file '%s'\n", path);
      return nullptr;
    }
  }
  // Without a pattern every frame is the file the path names.
  std::string file_pattern = pattern && *pattern ? pattern : name;
  std::string probe, error;
  // A trial with frame 0 is enough, since what formatFramePattern refuses does not depend on the
  // frame number. A name taken from the path obeys the same rules.
  if (!temporary && !formatFramePattern(file_pattern.c_str(), 0, &probe, &error)) {
    std::fprintf(stderr, "ERROR: Bad file name pattern '%s': %s\n", file_pattern.c_str(), error.c_str());
    return nullptr;
  }
  auto* d = new (std::nothrow) DiskMachineData{};
  if (!d) return nullptr;
  // The chain stops at the first value that does not fit, so one message is printed.
  bool fits = setField(d->pattern, sizeof d->pattern, file_pattern.c_str(), "file name pattern") &&
              setField(d->directory, sizeof d->directory, dir.c_str(), "directory") &&
              setField(d->pre_read_script, sizeof d->pre_read_script, pre_read, "pre-read script") &&
              setField(d->post_write_script, sizeof d->post_write_script, post_write, "post_write script") &&
              setField(d->converter, sizeof d->converter, diskConverter(), "converter") &&
              setField(d->temp_dir, sizeof d->temp_dir, cache_base, "cache directory");
  if (!fits) {
    delete d;
    return nullptr;
  }
  Machine* machine = Create_GenericMachine(kMachineDisk, &gDiskMachineMethods, "disk");
  if (!machine) {
    delete d;
    return nullptr;
  }
  // From here on d belongs to the machine, and diskDestroy deletes it.
  machine->private_data = d;
  machine->private_size = int32_t(sizeof *d);
  machine->start = interval ? interval->start : 0;
  // Without an interval the length is 0, which lets diskSeek count on without wrapping.
  machine->length = interval ? interval->length : 0;
  machine->current = 0;
  d->flags = uint8_t((flag ? kDiskCallerFlag : 0) | (temporary ? kDiskTemporary : 0) |
                     (line_cache ? kDiskLineCache : 0));
  d->file = nullptr;
  d->format = format;
  return machine;
}

ImageObject* CreateDiskImageObject(const char* path, const ImageBounds* bounds,
                                   const frame_interval* interval, int format, const char* pattern,
                                   const char* pre_read, const char* post_write, const char* temp_dir,
                                   uint8_t flag) {
  buildDiskTable();
  if (!path) return nullptr;
  ImageBounds b;
  // A copy, so that the frame count found below can replace the length without touching the
  // caller's interval.
  frame_interval span = interval ? *interval : frame_interval{0, 0};
  if (bounds) {
    b = *bounds;
  } else {
    int frames = -1;
    if (!fileBounds(path, &b, &frames)) return nullptr;
    // Only a file of many frames (OMF) gives a count, also when probed.
    if (frames >= 0) span.length = frames;
  }
  // Large frames go line by line through the file. The others move whole, through the frame cache
  // asked for below.
  const bool line_cache = overLineCacheLimit(b);
  Machine* machine = Create_DiskMACHINE(path, &span, format, pattern, pre_read, post_write, temp_dir, flag, 0,
                                        line_cache ? 1 : 0);
  if (!machine) return nullptr;
  ImageObject* image = CreateImageObject(lastComponent(path).c_str(), &b);
  if (!image) {
    machine->methods->Destroy(machine);
    return nullptr;
  }
  ChannelObject* channel = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  if (!channel) {
    machine->methods->Destroy(machine);
    destroyImageObject(image);
    return nullptr;
  }
  // From here the channel answers for the machine, and after AddChannel the image answers for the
  // channel. Each failure path destroys only what has no owner yet.
  channel->methods->SetMachine(channel, machine);
  if (!image->methods->AddChannel(image, channel)) {
    destroyChannelObject(channel);
    destroyImageObject(image);
    return nullptr;
  }
  // diskHasLineAccess answers 1, so without a frame cache even a small frame could be moved line
  // by line. It is asked for before SetTime picks the frame.
  if (!line_cache) channel->methods->GetCache(channel, 0);
  image->methods->SetTime(image, interval ? interval->start : 0);
  return image;
}

void removeDeadImageCaches() {
  const std::string dir = programTempPath();
  // The directory is looked for and not made. Besides the sweep, this enters it in the list that
  // the exit handler walks.
  if (isDirectory(dir)) noteCacheBase(dir);
}

ImageObject* createStoredImageObject(const char* name, const ImageBounds* bounds) {
  if (!bounds) return nullptr;
  ImageObject* image = CreateImageObject(name, bounds);
  if (!image) return nullptr;
  ChannelObject* channel = CreateGenericChannelObject(kSubtypeRGBA, bounds, nullptr);
  if (!channel) {
    destroyImageObject(image);
    return nullptr;
  }
  Machine* machine = nullptr;
  // An image within the limit gets no machine and lives in memory alone. A larger one gets a
  // temporary machine of one frame, whose scratch file holds its lines.
  if (overLineCacheLimit(*bounds)) {
    // No file gets this name: makeCacheFile chooses the one for the scratch file.
    std::string path = std::string(image->name) + "_temp_disk_buffer";
    frame_interval one{0, 1};
    machine = Create_DiskMACHINE(path.c_str(), &one, kImageTypeNative, "", nullptr, nullptr,
                                 programTempDir().c_str(), 1, 1, 1);
    if (!machine) {
      destroyChannelObject(channel);
      destroyImageObject(image);
      return nullptr;
    }
  }
  channel->methods->SetMachine(channel, machine);
  // The machine is not destroyed separately on this path: it was handed to the channel by
  // SetMachine.
  if (!image->methods->AddChannel(image, channel)) {
    destroyChannelObject(channel);
    destroyImageObject(image);
    return nullptr;
  }
  image->methods->SetTime(image, 0);
  return image;
}

// --- native file read/write ------------------------------------------------

ImageObject* readImageObject(const char* path, int load) {
  if (!path) return nullptr;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "ERROR: Couldn't open file '%s'\n", path);
    return nullptr;
  }
  ImageObject* image = ReadImageHeader(file, path, nullptr);
  if (!image) {
    std::fclose(file);
    return nullptr;
  }
  ImageBounds b = image->bounds;
  // An oxu_flag other than 0 makes even a frame over the limit load into memory.
  const bool on_disk = oxu_flag == 0 && overLineCacheLimit(b);
  // Every line is checked before the first is handed out: a frame on disk is
  // read a line at a time long after this call, and a picture partly made of
  // lines that failed is no picture.
  if ((load || on_disk) && !checkImageLines(image, file, path, true)) {
    destroyImageObject(image);
    std::fclose(file);
    return nullptr;
  }
  // The picture is the RGBA channel, read and written at the frame's size:
  // one of another size would be read past its lines or cut.
  ChannelObject* rgba = image->methods->GetChannel(image, kSubtypeRGBA);
  if (rgba && (rgba->bounds.width != b.width || rgba->bounds.height != b.height)) {
    std::fprintf(stderr, "ERROR: The RGBA channel of image file '%s' is %d x %d, its frame %d x %d.\n", path,
                 rgba->bounds.width, rgba->bounds.height, b.width, b.height);
    destroyImageObject(image);
    std::fclose(file);
    return nullptr;
  }
  if (on_disk) {
    // Its lines come from the file's RGBA channel, which the channel header
    // checked against the file.
    const bool backed = rgba != nullptr;
    // The parsed image and the open file served only for the checks; the disk image opens the path
    // itself when lines are wanted.
    destroyImageObject(image);
    std::fclose(file);
    if (!backed) {
      std::fprintf(stderr, "ERROR: Image file '%s' holds no RGBA channel of its %d x %d frame.\n", path, b.width,
                   b.height);
      return nullptr;
    }
    // Bounds and format are both given, so CreateDiskImageObject neither probes the file nor calls
    // fileBounds, which could lead back into this function.
    frame_interval one{0, 1};
    return CreateDiskImageObject(path, &b, &one, kImageTypeNative, lastComponent(path).c_str(), nullptr, nullptr,
                                 defaultTempDir().c_str(), 0);
  }
  bool read = true;
  // With load 0 the loop does not run, and the image comes back with its headers but without
  // lines. The first failing line ends it.
  for (int y = 0; load && read && y < b.height; ++y) read = image->methods->ReadLines(image, y, file) != 0;
  std::fclose(file);
  if (!read) {
    // Unreadable lines make the read fail rather than hand out holes.
    std::fprintf(stderr, "ERROR: Couldn't read the lines of image file '%s'\n", path);
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

int writeImageObject(ImageObject* image, const char* path, void*) {
  if (!image || !path) return 0;
  ImageBounds b;
  image->methods->GetBounds(image, &b);
  frame_interval one{0, 1};
  // The empty pattern makes the file name in path the pattern, so the one frame is the file that
  // path names.
  ImageObject* disk = CreateDiskImageObject(path, &b, &one, kImageTypeNative, "", nullptr, nullptr,
                                            defaultTempDir().c_str(), 0);
  if (!disk) {
    std::fprintf(stderr, "ERROR: Unable to create disk image object in writeImageObject\n");
    return 0;
  }
  int ok = disk->methods->Copy(disk, image, 0);
  // Write the frame now, so that the result tells whether it reached the file.
  if (ok) ok = disk->methods->Flush(disk);
  ChannelObject* channel = disk->primary_channel;
  // The image is flushed before its machine, so that whatever it still passes down is in the file
  // when diskFlush closes it. The machine's answer becomes the result.
  if (ok && channel && channel->machine) ok = channel->machine->methods->Flush(channel->machine);
  // The result is settled before this point, since destroying the image reports nothing.
  destroyImageObject(disk);
  return ok ? 1 : 0;
}

}  // namespace orvane
