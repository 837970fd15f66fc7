// hopping-hero-setup: runs the native setup tool HEROCFG in the game
// folder. In the game's own files HEROCFG.EXE is a DOS program, so the
// package's native one is run instead.
#include <string>
#include <string_view>

#include "tools/launch/launch.h"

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
  int status = launch::RunChild(Name, launch::DemoFolder() + "/HEROCFG.EXE", {});
  // Below HEROCFG's last screen, where it is seen.
  if (!note.empty()) launch::Complain(Name, note);
  return status;
}
