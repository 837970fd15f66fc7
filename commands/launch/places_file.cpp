#include "commands/launch/places_file.h"
#include "commands/launch/places_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/launch/launch.h"
#include "platform/base/write_all.h"

namespace launch {

namespace {

constexpr const char* FolderName = "hopping-hero";
constexpr const char* FileName = "places";
// A file of a few lines; anything larger is not one of ours.
constexpr off_t LargestFile = 64 * 1024;

std::string FolderPath() { return HostEnv().config_home + "/" + FolderName; }

// The folder of the file, opened without following a link in its place;
// -1 with errno set when it cannot be.
int OpenFolder(bool make) {
  const std::string& home = HostEnv().config_home;
  if (home.empty()) {
    errno = ENOENT;
    return -1;
  }
  // The XDG base directories are made private when they are made.
  if (make && mkdir(home.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int base = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return -1;
  if (make && mkdirat(base, FolderName, 0700) != 0 && errno != EEXIST) {
    int error = errno;
    close(base);
    errno = error;
    return -1;
  }
  int fd = openat(base, FolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int error = errno;
  close(base);
  errno = error;
  return fd;
}

// Why the folder or the file is not the user's own to use; empty when it is.
std::string NotOwn(int fd, bool folder) {
  struct stat st;
  if (fstat(fd, &st) != 0) return strerror(errno);
  if (st.st_uid != geteuid()) return "it belongs to another user";
  if (!folder && !S_ISREG(st.st_mode)) return "it is no ordinary file";
  if (!folder && st.st_size > LargestFile) return "it is larger than such a file can be";
  return "";
}

// Opened with O_NOFOLLOW, a link in the place of either fails so.
std::string Reason(int error, bool folder) {
  if (error == ELOOP || (folder && error == ENOTDIR))
    return folder ? "it is a symbolic link or no folder" : "it is a symbolic link";
  return strerror(error);
}

}  // namespace

// The file's text; false, told, when it is there but cannot be used.
bool ReadPlacesText(std::string_view name, std::string* text) {
  int folder = OpenFolder(false);
  if (folder < 0) {
    if (errno != ENOENT) Complain(name, "ignored " + FolderPath() + ": " + Reason(errno, true));
    return false;
  }
  std::string why = NotOwn(folder, true);
  int fd = why.empty() ? openat(folder, FileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
  int error = errno;
  close(folder);
  std::string path = PlacesPath();
  if (!why.empty()) {
    Complain(name, "ignored " + FolderPath() + ": " + why);
    return false;
  }
  if (fd < 0) {
    if (error != ENOENT) Complain(name, "ignored " + path + ": " + Reason(error, false));
    return false;
  }
  why = NotOwn(fd, false);
  char block[4096];
  ssize_t n = 0;
  while (why.empty() && (n = read(fd, block, sizeof block)) > 0) {
    text->append(block, static_cast<size_t>(n));
    if (static_cast<off_t>(text->size()) > LargestFile) why = "it is larger than such a file can be";
  }
  if (why.empty() && n < 0) why = strerror(errno);
  close(fd);
  if (!why.empty()) Complain(name, "ignored " + path + ": " + why);
  return why.empty();
}

std::string PlacesPath() {
  if (HostEnv().config_home.empty()) return "";
  return FolderPath() + "/" + FileName;
}

bool WritePlaces(const RememberedPlaces& places, std::string* err) {
  std::string path = PlacesPath();
  int folder = OpenFolder(true);
  if (folder < 0) {
    *err = "cannot make " + FolderPath() + ": " + Reason(errno, true);
    return false;
  }
  std::string why = NotOwn(folder, true);
  // Made private, as it was meant to be made.
  if (why.empty() && fchmod(folder, 0700) != 0) why = strerror(errno);
  if (!why.empty()) {
    close(folder);
    *err = "cannot write into " + FolderPath() + ": " + why;
    return false;
  }
  std::string pending = std::string(".") + FileName + "-" + std::to_string(getpid()) + ".new";
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(folder, pending.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by a run of this pid that was killed while writing.
    unlinkat(folder, pending.c_str(), 0);
    fd = openat(folder, pending.c_str(), flags, 0600);
  }
  bool written = fd >= 0 && WriteAll(fd, FormatPlaces(places)) && fsync(fd) == 0;
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && renameat(folder, pending.c_str(), folder, FileName) != 0) {
    written = false;
    error = errno;
  }
  if (!written && fd >= 0) unlinkat(folder, pending.c_str(), 0);
  close(folder);
  if (!written) *err = "cannot write " + path + ": " + strerror(error);
  return written;
}

}  // namespace launch
