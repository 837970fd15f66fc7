// hopping-hero-setup: runs the native setup tool HEROCFG in the game
// folder. In the game's own files HEROCFG.EXE is a DOS program, so the
// package's native one is run instead.
#include <string>
#include <string_view>

#include "tools/launch/launch.h"
#include "tools/launch/program_end.h"

namespace {

constexpr std::string_view Name = "hopping-hero-setup";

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

// Below HEROCFG's last screen, where it is seen: what was saved and what
// comes next. folder is the one the user named, if any.
int TellSetupEnd(const launch::ProgramEnd& end, const char* folder) {
  if (end.outcome == 0) {
    std::string play = folder ? "hopping-hero-play " + launch::ShellWord(folder) : "hopping-hero-play";
    launch::Complain(Name, "the settings are saved; start the game with: " + play);
  } else if (end.outcome == 1 || end.outcome == 2) {
    launch::Complain(Name, end.outcome == 1 ? "nothing was saved (SHAPES.BIN could not be opened)"
                                            : "nothing was saved (SHAPES.BIN could not be written)");
  } else if (end.outcome == 255) {
    launch::Complain(Name, "HEROCFG was stopped by Ctrl-C: nothing was saved");
  }
  return end.status;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return launch::PrintText(Usage);
    if (arg == "--version") return launch::PrintVersion(Name);
    if (arg == "--window") {
      launch::ShowInWindow();
      continue;
    }
    if ((arg.size() > 1 && arg[0] == '-') || folder) {
      launch::Complain(Name, "unexpected argument '" + std::string(arg) + "'; try 'hopping-hero-setup --help'");
      return 2;
    }
    folder = argv[i];
  }
  std::string note;
  if (!launch::EnterGameFolder(Name, folder, note)) return 1;
  launch::ProgramEnd end = launch::RunToEnd(Name, launch::DemoFolder() + "/HEROCFG.EXE");
  if (!note.empty()) launch::Complain(Name, note);
  return TellSetupEnd(end, folder);
}
