/*
 * Notes the folders that hold saved settings, then tells later whether a given one has lost them.
 * Both steps work by changing the process's current directory: NoteConfiguredGames goes back
 * afterwards, but SettingsWereReset stays in a folder it had noted.
 */
#include "commands/hopping-hero-install/settings_reset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-install/saved_settings.h"
#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives.h"
#include "setup/settings_record.h"

namespace {

// Device and inode together name a folder, so one reached by DOS path and by host path still
// matches.
struct Folder {
  dev_t device;
  ino_t inode;
};

std::vector<Folder> configured;

void NoteCurrent() {
  struct stat st;
  if (HoldsSavedSettings() && stat(".", &st) == 0) configured.push_back({st.st_dev, st.st_ino});
}

// Drive C's folder is made when first needed; looking is no need.
bool DriveCIsThere() {
  const std::string& mapped = HostEnv().drive_folders['C' - 'A'];
  std::string folder = !mapped.empty() ? mapped : HostEnv().data_home + "/hopping-hero/C";
  struct stat st;
  return (!mapped.empty() || !HostEnv().data_home.empty()) && stat(folder.c_str(), &st) == 0;
}

}  // namespace

bool NoteConfiguredGames(const launch::RememberedPlaces& places) {
  configured.clear();
  // Held open so that fchdir can return even if the folder is renamed meanwhile.
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return true;  // nothing is noted, and nothing moves
  std::vector<std::string_view> paths;
  if (DriveCIsThere()) paths.push_back("C:\\HERO");
  for (const launch::RememberedGame& game : places.games) {
    // Another drive's folder is never made by looking.
    if (game.dos_path[0] != 'C' || DriveCIsThere()) paths.push_back(game.dos_path);
  }
  for (std::string_view path : paths) {
    if (ChangeDirectory(path)) NoteCurrent();
    TakeIoStatus();
  }
  // Visited by host folder too, as a DOS path may lead elsewhere under today's drive mapping. A
  // folder noted twice does no harm, since the lookup asks only for a match.
  for (const launch::RememberedGame& game : places.games) {
    if (chdir(game.folder.c_str()) != 0) continue;
    dos::StartDrives();
    NoteCurrent();
  }
  bool back = fchdir(here) == 0;
  if (back) dos::StartDrives();
  close(here);
  return back;
}

bool SettingsWereReset(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  bool noted = false;
  for (const Folder& f : configured) noted = noted || (f.device == st.st_dev && f.inode == st.st_ino);
  if (!noted || chdir(folder.c_str()) != 0) return false;
  dos::StartDrives();
  return !HoldsSavedSettings();
}
