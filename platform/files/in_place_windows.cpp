#include "platform/files/in_place_windows.h"

#include <windows.h>

#include <string>

#include "platform/files/pending_name.h"
#include "platform/files/wide_text_windows.h"

namespace dos {

namespace {

unsigned pending_counter = 0;

bool HasEnded(DWORD pid) {
  if (pid == GetCurrentProcessId()) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

}  // namespace

std::wstring MakePendingName() {
  return WideOf(PendingName(static_cast<long>(GetCurrentProcessId()), pending_counter++));
}

void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE scan =
      FindFirstFileExW((folder + L".hero-*.new").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (scan == INVALID_HANDLE_VALUE) return;
  do {
    long pid = PidOfPendingName(Utf8Of(data.cFileName));
    bool plain_file = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    // A file its program still writes is also refused by the sharing it was opened with.
    if (pid > 0 && plain_file && HasEnded(static_cast<DWORD>(pid))) DeleteFileW((folder + data.cFileName).c_str());
  } while (FindNextFileW(scan, &data));
  FindClose(scan);
}

unsigned long PutInPlace(const std::wstring& folder, const std::wstring& pending, const std::wstring& final_name,
                         bool replaces) {
  std::wstring from = folder + pending, to = folder + final_name;
  if (!replaces) return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : GetLastError();
  // The old file goes aside under a name of its own first, so that no
  // failure half-way leaves the name without either file.
  std::wstring backup = folder + MakePendingName();
  backup.replace(backup.size() - 4, 4, L".old");
  if (ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    DeleteFileW(backup.c_str());
    return 0;
  }
  DWORD error = GetLastError();
  // The old file is under the backup name and the new one under its own:
  // the old one goes back. Should that fail too, it stays where it is, a
  // name no program removes.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
  return error;
}

}  // namespace dos
