// Writes to standard handles and files on Windows: bytes as they are to a
// pipe or a file, and UTF-8 text as characters to a console, which shows
// its own code page otherwise.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/base/signals.h"
#include "platform/base/signals_windows.h"
#include "platform/base/write_all.h"

namespace {

constexpr size_t Chunk = 4096;

HANDLE HandleOf(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE || h == nullptr) errno = EBADF;
  return h;
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

bool ToConsole(HANDLE h, std::string_view bytes) {
  int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
  for (size_t at = 0; at < text.size();) {
    DWORD moved = 0;
    if (!WriteConsoleW(h, text.data() + at, static_cast<DWORD>(std::min(text.size() - at, Chunk)), &moved, nullptr) ||
        moved == 0) {
      errno = EIO;
      return false;
    }
    at += moved;
  }
  return true;
}

bool WriteChunk(HANDLE h, std::string_view& bytes) {
  DWORD moved = 0;
  if (!WriteFile(h, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), Chunk)), &moved, nullptr) || moved == 0) {
    DWORD error = GetLastError();
    errno = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE          ? EPIPE
            : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                                                                          : EIO;
    return false;
  }
  bytes.remove_prefix(moved);
  return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  HANDLE h = HandleOf(fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  if (IsConsole(h)) return ToConsole(h, bytes);
  while (!bytes.empty())
    if (!WriteChunk(h, bytes)) return false;
  return true;
}

// No write here can tell a reader that stalls from one that is slow:
// stall_ms is not kept. An ending event cancels a write that waits.
bool WriteAllUnlessEnded(int fd, std::string_view bytes, int) {
  HANDLE h = HandleOf(fd);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  if (IsConsole(h)) return ToConsole(h, bytes);
  while (!bytes.empty()) {
    if (EndingSignalArrived() || SignalNoted(SIGINT)) return false;
    BeginCancellableWrite();
    bool written = WriteChunk(h, bytes);
    EndCancellableWrite();
    if (!written) return false;
  }
  return true;
}
