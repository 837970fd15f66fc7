// hopping-hero-setup: runs the native setup tool HEROCFG in the game
// folder. In the game's own files HEROCFG.EXE is a DOS program, so the
// package's native one is run instead.
#include <string>
#include <string_view>

#include "commands/hopping-hero-play/dosbox_config.h"
#include "commands/hopping-hero-play/saved_settings.h"
#include "commands/launch/launch.h"
#include "commands/launch/options.h"
#include "commands/launch/places_file.h"
#include "commands/launch/program_end.h"
#include "commands/launch/shown_text.h"
#include "platform/base/host_environment.h"
#include "setup/setup_outcome.h"

namespace {

constexpr std::string_view Name = "hopping-hero-setup";

enum Option { Window = launch::FirstLongOption, Help, Version };

constexpr option Options[] = {
    {"window", no_argument, nullptr, Window},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {},
};

constexpr std::string_view Usage =
    "Usage: hopping-hero-setup [--window] [GAME-FOLDER]\n"
    "Runs the setup tool HEROCFG in the game folder: it probes for the FM chip,\n"
    "asks for the language and the sound effects' port, IRQ and DMA channel, and\n"
    "saves the choices into the game's SHAPES.BIN.\n"
    "GAME-FOLDER defaults to the current directory when it holds SHAPES.BIN,\n"
    "otherwise to C:\\HERO, where INSTALL puts the game by default.\n"
    "\n"
    "  --window   show HEROCFG in a window of its own, as a VGA showed it\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See hopping-hero-setup(6).\n";

// The folder the user named as a command's argument that pastes: one
// starting with "-" would be taken for an option.
std::string FolderArgument(const char* folder) {
  std::string word = folder;
  // Inserted rather than added: GCC 12's -Wrestrict misreads "./" + word at -O3.
  if (word[0] == '-') word.insert(0, "./");
  std::string argument = " ";
  argument += launch::ShellWord(word);
  return argument;
}

// After a save: how to start the game, or, when DOSBox cannot give the
// game what was chosen, what it can.
std::string SavedAdvice(const char* folder) {
  std::string named = folder ? FolderArgument(folder) : "";
  SettingsRecord record;
  std::string refusal;
  bool menu = launch::FromMenu();
  if (ReadSavedSettings(&record) != SavedSettings::Read || DosboxEmulates(record, &refusal)) {
    return menu ? "the settings are saved; start the game: open Hopping Hero from the menu"
                : "the settings are saved; start the game with: hopping-hero-play" + named;
  }
  return "the settings are saved, but hopping-hero-play cannot start the game with them:\n" + refusal +
         (menu ? "To play under DOSBox, choose again: open Hopping Hero Setup from the menu"
               : "To play under DOSBox, choose again with: hopping-hero-setup" + named);
}

// Below HEROCFG's last screen, where it is seen: what was saved and what
// comes next. folder is the one the user named, if any.
int TellSetupEnd(const launch::ProgramEnd& end, const char* folder) {
  if (end.outcome == SetupSaved) {
    launch::ComplainLines(Name, launch::LinesOfShownText(SavedAdvice(folder)));
  } else if (end.outcome == DataFileNotOpened || end.outcome == DataFileNotWritten) {
    launch::Complain(Name, end.outcome == DataFileNotOpened ? "nothing was saved (SHAPES.BIN could not be opened)"
                                                            : "nothing was saved (SHAPES.BIN could not be written)");
  }
  return end.status;
}

}  // namespace

int main(int argc, char** argv) {
  argv = launch::Utf8Arguments(argc, argv);
  LoadHostEnvironment();
  launch::TakeHomeFromPasswordDatabase();
  std::string refused;
  for (int option; (option = launch::NextOption(argc, argv, "h", Options, &refused)) != -1;) {
    switch (option) {
      case 'h':
      case Help:
        return launch::PrintText(Usage);
      case Version:
        return launch::PrintVersion(Name);
      case Window:
        launch::ShowInWindow();
        break;
      default:
        return launch::RefuseArgument(Name, "unexpected", refused);
    }
  }
  if (argc - optind > 1) return launch::RefuseArgument(Name, "unexpected", argv[optind + 1]);
  const char* folder = optind < argc ? argv[optind] : nullptr;
  launch::UseRememberedPlaces(Name);
  std::string note, err;
  if (!launch::EnterGameFolder(folder, &note, &err)) {
    launch::Complain(Name, err);
    return 1;
  }
  // A HERO_CWD_FILE given relative is HEROCFG's, in the game folder.
  launch::ProgramEnd end = launch::RunToEnd(Name, launch::KitProgram("HEROCFG.EXE"), HostEnv().cwd_file);
  if (!note.empty()) launch::Complain(Name, note);
  return TellSetupEnd(end, folder);
}
