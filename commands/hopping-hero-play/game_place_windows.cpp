// Where DOSBox finds the game on Windows: the drive folder itself, named
// by its short form where the file system keeps one, and the configuration
// files in a folder of this run's own below the user's temporary folder.
#include <windows.h>

#include <random>
#include <string>

#include "commands/hopping-hero-play/game_place.h"
#include "commands/launch/launch.h"
#include "commands/launch/shown_text.h"
#include "platform/files/wide_text_windows.h"

namespace {

// Capitals and digits only, as Windows would take two names differing in case for the same one.
std::string ScratchName() {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::random_device source;
  std::string name = "hopping-hero-play.";
  for (int i = 0; i < 6; ++i) name += Letters[source() % (sizeof Letters - 1)];
  return name;
}

// The path without blanks or long names where Windows gives one.
std::string ShortPath(const std::string& path) {
  std::wstring wide = WideOf(path);
  // Asked with no buffer, the call returns the size needed with the closing zero; the second call
  // returns the length without it. For an 8-character result that is 9, then 8, so a length not
  // below size means the path did not fit.
  DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
  std::wstring short_path(size, L'\0');
  DWORD length = size > 0 ? GetShortPathNameW(wide.c_str(), short_path.data(), size) : 0;
  // Without a short form the path is used as it came.
  if (length == 0 || length >= size) return path;
  short_path.resize(length);
  return Utf8Of(short_path);
}

}  // namespace

// Names match without regard to case here, as in DOSBox.
bool GameReachable(const GameMount& mount, std::string* refusal) {
  std::string path = mount.folder;
  std::string_view rest = mount.directory;
  while (!rest.empty()) {
    size_t slash = rest.find('\\');
    std::string name(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // The empty name before the first "\" is skipped.
    if (!name.empty()) path = launch::JoinPath(path, name);
  }
  // One query covers the whole path: a missing folder on the way fails it just as a missing file
  // does.
  DWORD attributes = GetFileAttributesW(WideOf(launch::JoinPath(path, "HH.EXE")).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
  *refusal = "DOSBox cannot reach the game in " + ShownText(std::string(1, mount.letter) + ":" + mount.directory) +
             ": HH.EXE is not there.";
  return false;
}

// No link is made here: link holds the drive folder's own path, and fd stays unset because the
// other functions work by path.
bool MakeScratch(const std::string& drive_folder, Scratch* scratch, std::string* err) {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW gives 0 on failure and more than MAX_PATH when the buffer is too small; both
  // leave parent empty, which skips the loop and ends in the error below.
  std::string parent = length > 0 && length <= MAX_PATH ? Utf8Of(std::wstring_view(temp, length)) : "";
  for (int attempt = 0; !parent.empty() && attempt < 100; ++attempt) {
    std::string folder = launch::JoinPath(parent, ScratchName());
    if (CreateDirectoryW(WideOf(folder).c_str(), nullptr)) {
      scratch->folder = folder;
      scratch->link = ShortPath(drive_folder);
      return true;
    }
    // Only a name already taken is tried again.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  *err = "cannot make a folder for DOSBox's configuration in the temporary folder (%TEMP%)";
  return false;
}

bool WriteScratchFile(const Scratch& scratch, const std::string& name, std::string_view text, std::string* err) {
  std::string path = launch::JoinPath(scratch.folder, name);
  // CREATE_NEW fails if the name exists, so nothing is overwritten.
  HANDLE file =
      CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD moved = 0;
  // A short write counts as a failure, as does a failed close below.
  bool written = file != INVALID_HANDLE_VALUE &&
                 WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &moved, nullptr) && moved == text.size();
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file)) written = false;
  if (!written) *err = "cannot write DOSBox's configuration " + ShownText(path);
  return written;
}

// An empty folder name means no scratch folder was made. The directory goes last, since
// RemoveDirectoryW takes only an empty one; the drive folder named by link is not touched.
void RemoveScratch(const Scratch& scratch, const std::string* names, int count) {
  if (scratch.folder.empty()) return;
  for (int i = 0; i < count; ++i) DeleteFileW(WideOf(launch::JoinPath(scratch.folder, names[i])).c_str());
  RemoveDirectoryW(WideOf(scratch.folder).c_str());
}
