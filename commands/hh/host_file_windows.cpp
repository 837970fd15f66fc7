/*
 * Reads the start of a disk file through one handle, checking its kind after opening and before
 * reading; the outcome is carried by why, which callers pass in empty.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "commands/hh/host_file.h"
#include "platform/files/wide_text_windows.h"

bool ReadHostFile(const std::string& path, size_t count, std::vector<uint8_t>& bytes, std::string& why) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all, and the message would
  // be a bare error number instead of "it is a folder".
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = "it cannot be opened (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!regular) {
    // For a pipe or device info was never filled in; its zeroed attributes lead to the second
    // message.
    why = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "it is a folder" : "it is not a regular file";
    CloseHandle(file);
    return false;
  }
  bytes.resize(count);
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(count), &got, nullptr))
    why = "it cannot be read (error " + std::to_string(GetLastError()) + ")";
  CloseHandle(file);
  bytes.resize(got);
  return why.empty();
}

// Windows has no signal for a reader gone: the write fails and says so.
void IgnoreBrokenPipe() {}
