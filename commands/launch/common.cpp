// What the commands share on every system: their words to the user, where
// the kit lies, and which folder is the game's.
#include <string>
#include <vector>

#include "commands/launch/launch.h"
#include "commands/launch/places_file.h"
#include "commands/launch/shown_text.h"
#include "kit/files.h"
#include "platform/base/host_environment.h"
#include "platform/base/write_all.h"
#include "platform/files/dos_drives.h"

namespace launch {

int PrintVersion(std::string_view name) {
  std::string line(name);
  line += " " HERO_VERSION "\n";
  return PrintText(line);
}

void Complain(std::string_view name, std::string_view text) { ComplainLines(name, {std::string(text)}); }

void ComplainLines(std::string_view name, const std::vector<std::string>& lines) {
  // Names in messages come from folders, archives and unpackers: a
  // terminal must never act on a control character of theirs.
  std::string text(name);
  text += ": ";
  for (const std::string& line : lines) {
    text += ShownText(line);
    text += '\n';
  }
  if (lines.empty()) text += '\n';
  WriteAll(2, text);
}

std::vector<std::string> LinesOfShownText(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string DemoFolder() {
  if (!HostEnv().demo_folder.empty()) return HostEnv().demo_folder;
  std::string here;
  FolderOfThisProgram(&here);  // without it the kit is looked for from the root, and not found there
  return JoinPath(here, HERO_DEMO_FROM_COMMANDS);
}

bool FromMenu() { return !HostEnv().menu_entry.empty(); }

bool EnterGameFolder(const char* folder, std::string* note, std::string* err) {
  note->clear();
  if (folder) return EnterFolder(folder, err);
  if (FindEntry("SHAPES.BIN")) return true;
  // The newest installation the install command remembers, on its drive as
  // mapped now, else in the folder it went to then; then INSTALL's default.
  for (const RememberedGame& game : RememberedPlacesOfRun().games) {
    if (ChangeDirectory(game.dos_path) && FindEntry("SHAPES.BIN")) {
      *note = "no SHAPES.BIN here; used the game installed in " + game.dos_path + " (" + CurrentFolder() + ")";
      return true;
    }
    TakeIoStatus();
    if (std::string unused; !EnterFolder(game.folder, &unused)) continue;
    dos::StartDrives();  // the drives see where the game lies from here
    if (FindEntry("SHAPES.BIN")) {
      *note = "no SHAPES.BIN here; used the game installed in " + game.folder;
      return true;
    }
  }
  if (ChangeDirectory("C:\\HERO")) {
    *note = "no SHAPES.BIN here; used the game in C:\\HERO (" + CurrentFolder() + ")";
    return true;
  }
  *err = FromMenu() ? "no SHAPES.BIN here and no game in C:\\HERO; install the game first: open Hopping Hero "
                      "Installer from the menu for the demo, or run hopping-hero-install in a terminal on the "
                      "game's archive"
                    : "no SHAPES.BIN here and no game in C:\\HERO; give the game folder, or install the game "
                      "first (hopping-hero-install)";
  return false;
}

}  // namespace launch
