// DOS path resolution under any path text of up to 300 bytes, through every
// operation of the file system, against drives that hold a symlink to the
// outside, a symlink loop, a FIFO and names of every awkward kind. Each call
// the file system makes to the host is watched (the linker wraps openat,
// open, mkdirat and fchdir): no name it hands over holds a control
// character or a slash, and nothing it opens, creates or enters lies
// outside the drive folders and the starting directory. The folder outside
// stays as it was.
//
// Input: a first byte whose low three bits choose the operation; with bit 3
// set, the text up to the first 0 byte is made the current directory first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/files.h"
#include "platform/files/dos_drives.h"
#include "platform/files/dos_files.h"

extern "C" {
int __real_openat(int dirfd, const char* name, int flags, ...);
int __real_open(const char* path, int flags, ...);
int __real_mkdirat(int dirfd, const char* name, mode_t mode);
int __real_fchdir(int fd);
}

namespace {

constexpr size_t MaxPathText = 300;

std::string root, outside, start;
std::vector<std::string> allowed;  // the drive folders and the start, resolved
std::set<std::string> fixture;     // every entry the fixture holds, by path
bool watching = false;

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "dos paths: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::string PathOfFd(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) Fault("cannot read back a descriptor", link);
  return std::string(target, static_cast<size_t>(n));
}

bool Inside(const std::string& path) {
  for (const std::string& a : allowed)
    if (path == a || path.rfind(a + "/", 0) == 0) return true;
  return false;
}

void CheckName(const char* name) {
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) Fault("a control character handed to the host", name);
  }
  if (std::strcmp(name, ".") != 0 && std::strchr(name, '/')) Fault("a path handed over as one name", name);
}

void CheckOpened(int fd, const char* how) {
  if (fd >= 0 && !Inside(PathOfFd(fd))) Fault(how, PathOfFd(fd));
}

// Every entry below a folder, depth first.
void Walk(const std::string& folder, std::vector<std::string>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = folder + "/" + e->d_name;
    out.push_back(path);
    if (e->d_type == DT_DIR) Walk(path, out);
  }
  closedir(dir);
}

// Removes what an input created and empties what it wrote, so every input
// meets the same drives.
void Restore() {
  std::vector<std::string> now;
  for (const char* folder : {"/c", "/d", "/start"}) Walk(root + folder, now);
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (fixture.count(*it)) continue;
    if (remove(it->c_str()) != 0) Fault("cannot remove what an input made", *it);
  }
  for (const std::string& path : fixture) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) Fault("a fixture entry vanished", path);
    if (S_ISREG(st.st_mode) && st.st_size != 0) truncate(path.c_str(), 0);
  }
  std::vector<std::string> out;
  Walk(outside, out);
  if (out.size() != 1 || out[0] != outside + "/SECRET.TXT") Fault("the folder outside changed", outside);
  struct stat st;
  if (stat((outside + "/SECRET.TXT").c_str(), &st) != 0 || st.st_size != 6) Fault("the secret changed", outside);
}

void Must(bool ok, const std::string& what) {
  if (!ok) Fault("cannot lay out the fixture", what);
}
void Folder(const std::string& path) { Must(mkdir(path.c_str(), 0755) == 0, path); }
void File(const std::string& path, const char* content = "") {
  FILE* f = std::fopen(path.c_str(), "wb");
  Must(f && std::fputs(content, f) >= 0 && std::fclose(f) == 0, path);
}
void Link(const char* target, const std::string& path) { Must(symlink(target, path.c_str()) == 0, path); }

void MakeFixture() {
  char pattern[] = "/tmp/dos-path-fuzz-XXXXXX";
  Must(mkdtemp(pattern) != nullptr, pattern);
  root = pattern;
  outside = root + "/outside";
  start = root + "/start";
  const std::string c = root + "/c";
  for (const std::string& f : {outside, start, c, root + "/d"}) Folder(f);
  File(outside + "/SECRET.TXT", "secret");
  Link("d", root + "/dlink");  // drive D's mapping is itself a symlink
  // Drive C: a way out of every kind, and names the DOS rules must sort out.
  Link("../outside", c + "/OUT");
  Link("../outside/SECRET.TXT", c + "/LINK.TXT");
  Link("..", c + "/UP");
  Link("LOOP", c + "/LOOP");
  Must(mkfifo((c + "/PIPE.FIF").c_str(), 0644) == 0, "PIPE.FIF");
  Folder(c + "/dir.ext");
  Folder(c + "/GAMES");
  for (const char* name : {"x\002dir", "AUX", "\303\204DIR", "sub dir", "TOOLONGDIRNAME"}) Folder(c + "/" + name);
  File(c + "/dir.ext/inner.bin");
  for (const char* name : {"Mixed.Txt", "twin.txt", "TWIN.TXT", "a b", "x\001y", "\033[2J", "toolongname.txt", "CON",
                           "con.txt", "\303\204RGER.TXT", "a\\b", "...", "x.", "\377\376"})
    File(c + "/" + name);
  Link("../outside", start + "/ESCAPE");
  Folder(start + "/SUB");
  File(start + "/GAME.DAT");
  File(start + "/lower.txt");

  std::vector<std::string> all;
  for (const char* folder : {"/c", "/d", "/start"}) Walk(root + folder, all);
  fixture.insert(all.begin(), all.end());
  for (const char* folder : {"/c", "/d", "/start"}) allowed.push_back(root + folder);
  for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("HERO_DRIVE_") + letter).c_str());
  setenv("HERO_DRIVE_C", c.c_str(), 1);
  setenv("HERO_DRIVE_D", (root + "/dlink").c_str(), 1);
  setenv("HERO_DRIVE_E", (root + "/missing").c_str(), 1);
  unsetenv("HERO_CWD_FILE");
}

void Operate(int op, std::string_view path) {
  char buffer[16] = {};
  switch (op) {
    case 0: {
      dos::Location location;
      if (dos::Locate(path, location) == 0) {
        if (location.folder_fd < 0 || !Inside(PathOfFd(location.folder_fd)))
          Fault("located outside", std::string(path));
        CheckName(location.host_name);
        struct stat st;
        if (location.kind != dos::EntryKind::Missing &&
            (fstatat(location.folder_fd, location.host_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)))
          Fault("located an entry that is no file or folder", location.host_name);
      }
      dos::ReleaseLocation(location);
      break;
    }
    case 1:
      CloseFile(OpenExisting(path));
      break;
    case 2: {
      FileHandle f = OpenForReading(path);
      ReadBlock(f, buffer, sizeof buffer);
      CloseFile(f);
      break;
    }
    case 3: {
      FileHandle f = CreateFile(path);
      WriteBlock(f, "x", 1);
      CloseFile(f);
      break;
    }
    case 4:
      MakeDirectory(path);
      break;
    case 5:
      FindEntry(path);
      break;
    case 6:
      ChangeDirectory(path);
      FindEntry(".");
      break;
    default:
      MakeDirectory(path);
      CloseFile(CreateFile(path));
      break;
  }
  TakeIoStatus();
}

}  // namespace

// The host calls of the file system, watched while an input runs.
extern "C" int __wrap_openat(int dirfd, const char* name, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  if (watching) CheckName(name);
  int fd = __real_openat(dirfd, name, flags, mode);
  if (watching) CheckOpened(fd, "opened outside the drives");
  return fd;
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
  va_end(args);
  int fd = __real_open(path, flags, mode);
  if (watching) CheckOpened(fd, "opened outside the drives");
  return fd;
}

extern "C" int __wrap_mkdirat(int dirfd, const char* name, mode_t mode) {
  if (watching) CheckName(name);
  int result = __real_mkdirat(dirfd, name, mode);
  if (watching && result == 0 && !Inside(PathOfFd(dirfd) + "/" + name)) Fault("made a folder outside", name);
  return result;
}

extern "C" int __wrap_fchdir(int fd) {
  if (watching && !Inside(PathOfFd(fd))) Fault("entered a folder outside", PathOfFd(fd));
  return __real_fchdir(fd);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeFixture();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (chdir(start.c_str()) != 0) Fault("cannot go back to the start", start);
  ResetFilesForTest();
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  int op = data[0] & 7;
  watching = true;
  if (data[0] & 8) {
    size_t end = text.find('\0');
    ChangeDirectory(text.substr(0, std::min(end, MaxPathText)));
    TakeIoStatus();
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  Operate(op, text.substr(0, MaxPathText));
  watching = false;
  Restore();
  return 0;
}
