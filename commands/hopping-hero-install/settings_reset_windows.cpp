// The configured games noted before INSTALL runs, on Windows: folders told
// apart by their volume and file index, as Linux tells them by device and
// inode.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-install/saved_settings.h"
#include "commands/hopping-hero-install/settings_reset.h"
#include "commands/launch/launch.h"
#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives.h"
#include "platform/files/wide_text_windows.h"
#include "setup/settings_record.h"

namespace {

// The file index is 64 bits in two halves and tells folders apart only within one volume, so all
// three numbers must match.
struct Folder {
  DWORD volume, high, low;
};

std::vector<Folder> configured;

bool IdentityOf(const std::string& path, Folder* folder) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Reading attributes is all the
  // identity needs, and the full sharing lets others go on using the folder.
  HANDLE handle =
      CreateFileW(WideOf(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  // Folder is written only on success, so callers must look at the result before using it.
  if (known) *folder = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return known;
}

void NoteCurrent() {
  Folder folder;
  if (HoldsSavedSettings() && IdentityOf(".", &folder)) configured.push_back(folder);
}

}  // namespace

// C: is the machine's own drive here, or the folder HERO_DRIVE_C names.
bool NoteConfiguredGames(const launch::RememberedPlaces& places) {
  configured.clear();
  std::string here = launch::CurrentFolder();
  // True lets the command go on; with the list empty, SettingsWereReset later answers false.
  if (here.empty()) return true;  // nothing is noted, and nothing moves
  std::vector<std::string_view> paths = {"C:\\HERO"};
  for (const launch::RememberedGame& game : places.games) paths.push_back(game.dos_path);
  // A path that cannot be entered is skipped, as the game may never have been installed there.
  for (std::string_view path : paths) {
    if (ChangeDirectory(path)) NoteCurrent();
    TakeIoStatus();
  }
  std::string unused;
  for (const launch::RememberedGame& game : places.games) {
    if (!launch::EnterFolder(game.folder, &unused)) continue;
    dos::StartDrives();
    NoteCurrent();
  }
  // Relative paths used after this call depend on the return, so its failure is reported even when
  // folders were noted.
  bool back = launch::EnterFolder(here, &unused);
  if (back) dos::StartDrives();
  return back;
}

bool SettingsWereReset(const std::string& folder) {
  Folder now;
  if (!IdentityOf(folder, &now)) return false;
  bool noted = false;
  for (const Folder& f : configured)
    noted = noted || (f.volume == now.volume && f.high == now.high && f.low == now.low);
  std::string unused;
  // A folder not noted before had no settings to lose, so it is not even entered. For a noted one
  // the process stays there.
  if (!noted || !launch::EnterFolder(folder, &unused)) return false;
  dos::StartDrives();
  return !HoldsSavedSettings();
}
