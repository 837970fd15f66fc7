// hopping-hero-install: runs the kit's INSTALL on the game files of the
// current directory, of a folder, of an archive or disk image (unpacked
// into a private folder first), or on the demo kit, then tells on standard
// error the host folder the game went to.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/hopping-hero-install/archive_install.h"
#include "commands/hopping-hero-install/closing_words.h"
#include "commands/hopping-hero-install/game_set_finder.h"
#include "commands/hopping-hero-install/settings_reset.h"
#include "commands/hopping-hero-install/unpack_folder.h"
#include "commands/launch/launch.h"
#include "commands/launch/options.h"
#include "commands/launch/places_file.h"
#include "installer/install_outcome.h"
#include "platform/base/host_environment.h"
#include "platform/files/dos_drives.h"

namespace {

constexpr std::string_view Name = "hopping-hero-install";

enum Option { Demo = launch::FirstLongOption, Window, Help, Version };

constexpr option Options[] = {
    {"demo", no_argument, nullptr, Demo},
    {"window", no_argument, nullptr, Window},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {},
};

constexpr std::string_view Usage =
    "Usage: hopping-hero-install [--demo] [--window] [FILE|FOLDER]\n"
    "Installs HOPPING HERO with its DOS installer INSTALL, from the game's ten\n"
    "files in FOLDER (by default the current directory) or in FILE, onto a drive\n"
    "(C: is ~/.local/share/hopping-hero/C unless HERO_DRIVE_C names another\n"
    "folder). FILE is the game as it was passed around: a ZIP archive or a\n"
    "self-extracting one, an LZH or ARJ archive, a floppy disk image or a CD\n"
    "image, told by its content and unpacked into a private folder that is\n"
    "removed afterwards (with unzip, lhasa, arj, mtools or bsdtar).\n"
    "When INSTALL has ended, the host folder the game went to is told on\n"
    "standard error.\n"
    "\n"
    "  --demo     install the demo kit that comes with this package\n"
    "  --window   show INSTALL in a window of its own, as a VGA showed it\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Then configure the game with hopping-hero-setup and play it with\n"
    "hopping-hero-play, both run in the game folder. See hopping-hero-install(6).\n";

// A folder given relative to where the user stands, as seen from elsewhere.
std::string Anchored(const std::string& start, const std::string& folder) {
  return folder.empty() || launch::IsAbsolutePath(folder) ? folder : launch::JoinPath(start, folder);
}

// Drive folders, the HERO_CWD_FILE, TMPDIR and the HERO_WRITES_FILE given
// relative to where the user stands keep meaning that when INSTALL runs
// elsewhere. False, told,
// when that folder was removed: they would be anchored at /.
bool AnchorRelativeSettings(const std::string& start) {
  const HostEnvironment& settings = HostEnv();
  std::string names[DriveLetterCount + 3];
  std::string values[DriveLetterCount + 3];
  for (int i = 0; i < DriveLetterCount; ++i) {
    names[i] = std::string("HERO_DRIVE_") + static_cast<char>('A' + i);
    values[i] = settings.drive_folders[i];
  }
  names[DriveLetterCount] = "HERO_CWD_FILE";
  values[DriveLetterCount] = settings.cwd_file;
  names[DriveLetterCount + 1] = "TMPDIR";
  // As the user set it: Windows has no TMPDIR of its own to anchor.
  const char* tmpdir = std::getenv("TMPDIR");
  values[DriveLetterCount + 1] = tmpdir ? tmpdir : "";
  names[DriveLetterCount + 2] = "HERO_WRITES_FILE";
  values[DriveLetterCount + 2] = settings.writes_file;
  for (int i = 0; i <= DriveLetterCount + 2; ++i) {
    if (Anchored(start, values[i]) == values[i]) continue;
    if (start.empty()) {
      launch::Complain(Name, names[i] + " is the relative path " + values[i] +
                                 ", and the current directory was removed; give it as an absolute path");
      return false;
    }
    launch::SetEnvironment(names[i].c_str(), Anchored(start, values[i]));
  }
  LoadHostEnvironment();  // the closing words look at the drives as INSTALL saw them
  return true;
}

// Where the game went, with the drives INSTALL was given, kept for the
// next shell and the menu entries.
void RememberInstallation(const std::string& folder, const std::string& start) {
  std::string unused;
  if (launch::PlacesPath().empty() || !launch::EnterFolder(folder, &unused)) return;
  dos::StartDrives();
  char letter = 0;
  std::string drive_folder, directory;
  if (!dos::CurrentPlace(letter, drive_folder, directory)) return;
  launch::RememberedPlaces places = launch::RememberedPlacesOfRun();
  for (int i = 0; i < DriveLetterCount; ++i) {
    std::string mapped = Anchored(start, HostEnv().drive_folders[i]);
    if (launch::IsAbsolutePath(mapped)) places.drive_folders[i] = mapped;
  }
  launch::AddGame(places, {std::string(1, letter) + ":" + directory, folder});
  std::string err;
  if (!launch::WritePlaces(places, &err)) {
    launch::Complain(Name, err + "; setup and play will not find the game there by themselves");
  }
}

// After INSTALL copied the game over one HEROCFG had configured.
void TellSettingsReset(const std::string& folder) {
  if (!SettingsWereReset(folder)) return;
  launch::Complain(Name,
                   std::string("the settings saved there before were reset, as INSTALL copies the game's own "
                               "SHAPES.BIN; choose them again") +
                       (launch::FromMenu() ? ": open Hopping Hero Setup from the menu" : " with hopping-hero-setup"));
}

}  // namespace

int main(int argc, char** argv) {
  argv = launch::Utf8Arguments(argc, argv);
  LoadHostEnvironment();
  launch::TakeHomeFromPasswordDatabase();
  bool demo = false;
  std::string refused;
  for (int option; (option = launch::NextOption(argc, argv, "h", Options, &refused)) != -1;) {
    switch (option) {
      case 'h':
      case Help:
        return launch::PrintText(Usage);
      case Version:
        return launch::PrintVersion(Name);
      case Demo:
        demo = true;
        break;
      case Window:
        launch::ShowInWindow();
        break;
      default:
        return launch::RefuseArgument(Name, "unknown", refused);
    }
  }
  std::string place = optind < argc ? argv[optind++] : "";  // FILE or FOLDER
  if (optind < argc) return launch::RefuseArgument(Name, "unknown", argv[optind]);
  const launch::RememberedPlaces& remembered = launch::UseRememberedPlaces(Name);

  std::string kit = launch::DemoFolder();
  std::string start = launch::CurrentFolder();
  std::string source = start;
  if (!demo && !place.empty()) {
    std::string absolute = Anchored(start, place);
    if (launch::IsFolder(absolute)) {
      source = absolute;
    } else if (int status = unpack::UnpackGameArchive(Name, place, absolute, source)) {
      return status;
    }
  }
  if (demo) {
    // INSTALL reads its sources without writing them, so the package's
    // own demo kit serves as they lie.
    if (!AnchorRelativeSettings(start)) return 1;
    if (std::string err; !launch::EnterFolder(kit, &err)) {
      launch::Complain(Name, "cannot enter the demo kit in " + kit);
      return 1;
    }
  } else if (unpack::FolderGameFiles files = unpack::LookInFolder(source); !files.missing.empty()) {
    std::string list;
    for (std::string_view file : files.missing) list += (list.empty() ? "" : ", ") + std::string(file);
    launch::ComplainLines(Name,
                          {(place.empty() ? "this folder" : place) + " lacks game files INSTALL copies: " + list + ".",
                           "Run it in the folder that holds the game's ten files, "
                           "or install the demo: hopping-hero-install --demo"});
    return 1;
  } else if (!files.doubled.empty()) {
    launch::Complain(Name, (place.empty() ? "this folder" : place) + " holds " + files.doubled + " twice, as " +
                               files.spellings[0] + " and " + files.spellings[1] +
                               ", and INSTALL would copy one of them by chance; keep the one to install");
    return 1;
  } else if (source != start) {
    if (std::string err; !AnchorRelativeSettings(start) || !launch::EnterFolder(source, &err)) {
      unpack::RemoveUnpackFolder();
      if (!start.empty()) launch::Complain(Name, "cannot enter " + place);
      return 1;
    }
  }

  LoadHostEnvironment();  // the drives and HERO_CWD_FILE as INSTALL gets them, anchored
  if (!NoteConfiguredGames(remembered)) {
    unpack::RemoveUnpackFolder();
    launch::Complain(Name, "cannot come back to the folder of the game's files");
    return 1;
  }
  unpack::EndOnPendingSignal();  // one that came after the unpacking
  launch::ProgramEnd end = launch::RunToEnd(Name, launch::KitProgram("INSTALL"), Anchored(start, HostEnv().cwd_file));
  unpack::RemoveUnpackFolder();
  int status = TellInstallEnd(Name, end);
  if (end.outcome == InstallSucceeded) {
    TellSettingsReset(end.folder);
    RememberInstallation(end.folder, start);
  }
  return status;
}
