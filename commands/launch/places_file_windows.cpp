// The remembered places on Windows: %APPDATA%\hopping-hero\places, the
// user's own roaming settings, read and replaced as on Linux; a link in
// the place of the folder or the file is not followed.
#include <windows.h>

#include <string>

#include "commands/launch/launch.h"
#include "commands/launch/places_file.h"
#include "commands/launch/places_text.h"
#include "platform/base/host_environment.h"
#include "platform/files/wide_text_windows.h"

namespace launch {

namespace {

constexpr const char* FolderName = "hopping-hero";
constexpr const char* FileName = "places";
// A file of a few lines; anything larger is not one of ours.
constexpr LONGLONG LargestFile = 64 * 1024;

// Empty when %APPDATA% is unset or does not fit, and PlacesPath passes the empty text on. The call
// returns the length without the terminator on success, but the size needed with it when the
// buffer is too small: of 520 characters, a value of 519 returns 519 and is taken, one of 520
// returns 521 and is refused.
std::string FolderPath() {
  wchar_t app_data[MAX_PATH * 2];
  DWORD length = GetEnvironmentVariableW(L"APPDATA", app_data, static_cast<DWORD>(std::size(app_data)));
  if (length == 0 || length >= std::size(app_data)) return "";
  return JoinPath(Utf8Of(std::wstring_view(app_data, length)), FolderName);
}

// The attributes are those of the link itself, not of its target. INVALID_FILE_ATTRIBUTES has
// every bit set, so without the first test a path that does not exist yet would count as a link.
bool IsLink(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// The file's text; false, told, when it is there but cannot be used.
bool ReadPlacesText(std::string_view name, std::string* text) {
  std::string path = PlacesPath();
  if (path.empty()) return false;
  if (IsLink(FolderPath()) || IsLink(path)) {
    Complain(name, "ignored " + path + ": it is a link");
    return false;
  }
  // The flag opens a link itself rather than what it points to. Sharing for reading only keeps
  // writers out while the handle is open, so the size checked below still holds during the
  // reading.
  HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // No file or no folder is the usual state before anything was remembered, so it gives false
    // without a word.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      Complain(name, "ignored " + path + ": error " + std::to_string(error));
    return false;
  }
  LARGE_INTEGER size = {};
  std::string why;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) why = "it is no ordinary file";
  // Exactly 65536 bytes still pass; 65537 are refused before anything is read.
  if (why.empty() && size.QuadPart > LargestFile) why = "it is larger than such a file can be";
  char block[4096];
  DWORD got = 0;
  while (why.empty() && ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text->append(block, got);
  CloseHandle(file);
  if (!why.empty()) Complain(name, "ignored " + path + ": " + why);
  return why.empty();
}

std::string PlacesPath() {
  std::string folder = FolderPath();
  return folder.empty() ? "" : JoinPath(folder, FileName);
}

// Written beside its name and put in place once complete, as the kit's files are.
bool WritePlaces(const RememberedPlaces& places, std::string* err) {
  std::string folder = FolderPath(), path = PlacesPath();
  if (folder.empty()) {
    *err = "cannot write the remembered places: %APPDATA% is not set";
    return false;
  }
  // Makes the last folder only; %APPDATA% itself must exist. A folder left by an earlier run is no
  // failure.
  if (!CreateDirectoryW(WideOf(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *err = "cannot make " + folder + ": error " + std::to_string(GetLastError());
    return false;
  }
  // Asked after the creation, because a link already in the folder's place also ends in
  // ERROR_ALREADY_EXISTS above.
  if (IsLink(folder)) {
    *err = "cannot write into " + folder + ": it is a link";
    return false;
  }
  // In the same folder as the final file, so the move below is a rename within one volume; the
  // process id keeps two commands running at once from sharing a pending file.
  std::string pending =
      JoinPath(folder, std::string(".") + FileName + "-" + std::to_string(GetCurrentProcessId()) + ".new");
  // CREATE_ALWAYS empties a pending file left by an earlier process of the same id.
  HANDLE file =
      CreateFileW(WideOf(pending).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string text = FormatPlaces(places);
  DWORD moved = 0;
  // Flushed before the move, so that the final name is not given to text still waiting in the
  // cache.
  bool written = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &moved, nullptr) &&
                 moved == text.size() && FlushFileBuffers(file);
  // Kept at once, since the calls that follow may replace the last error.
  DWORD error = GetLastError();
  // The handle shares nothing, so it must be closed before the file can be moved. A failed close
  // counts as a failed write.
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && written) {
    written = false;
    error = GetLastError();
  }
  // Until this succeeds the earlier places file stays as it was; every failure ends in removing
  // the pending file.
  if (written &&
      !MoveFileExW(WideOf(pending).c_str(), WideOf(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = false;
    error = GetLastError();
  }
  if (!written) {
    DeleteFileW(WideOf(pending).c_str());
    *err = "cannot write " + path + ": error " + std::to_string(error);
  }
  return written;
}

}  // namespace launch
