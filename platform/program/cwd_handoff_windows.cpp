// The final directory on Windows: its full path in UTF-8 and a line end,
// for a batch file or PowerShell function to follow the program into.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/base/host_environment.h"
#include "platform/base/tell_user.h"
#include "platform/base/write_all.h"
#include "platform/program/cwd_handoff.h"
#include "platform/program/open_output.h"

namespace {

// Gives the directory in UTF-8, or an empty string when it cannot be read.
std::string CurrentDirectory() {
  // This size counts the closing null, while the length returned by the second call does not:
  // C:\DOS gives 7, then 6.
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring wide(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, wide.data());
  // A length of size or more means the directory changed to a longer one between the calls, and
  // the buffer was not filled.
  if (length == 0 || length >= size) return "";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

void HandOffDirectory() {
  const std::string& target = HostEnv().cwd_file;
  if (target.empty()) return;
  std::string cwd = CurrentDirectory();
  if (cwd.empty()) {
    TellUser("the current directory cannot be read: nothing written to " + target + " (HERO_CWD_FILE)");
    return;
  }
  // Cleared so that a failure that sets no errno is told as EIO, not as some older error.
  errno = 0;
  int error = 0;
  int fd = OpenWithoutWaiting(target.c_str());
  if (fd < 0 || !WriteAllUnlessEnded(fd, cwd + "\n")) error = errno ? errno : EIO;
  // Closing can fail too, but an earlier error is kept because it came first.
  if (fd >= 0 && _close(fd) != 0 && error == 0) error = errno;
  if (error != 0)
    TellUser("cannot write the current directory to " + target + " (HERO_CWD_FILE): " + OpenProblem(error));
}
