#include "commands/hopping-hero-install/closing_words.h"

#include <string>

#include "commands/launch/launch.h"
#include "commands/launch/shown_text.h"
#include "installer/install_outcome.h"

namespace {

// INSTALL's outcome codes, as its error report names them.
const char* WhyNotInstalled(int outcome) {
  switch (outcome) {
    case InstallAborted:
      return "nothing was installed (the installation was abandoned)";
    case InstallCreateDirFailed:
      return "nothing was installed (the game's directory could not be created)";
    case InstallDeclinedExisting:
      return "nothing was installed (the existing directory was left as it was)";
    case InstallReadFailed:
      return "the game was not installed completely (a game file could not be read)";
    case InstallCreateFileFailed:
      return "the game was not installed completely (a file could not be created)";
    default:
      return nullptr;
  }
}

}  // namespace

int TellInstallEnd(std::string_view name, const launch::ProgramEnd& end) {
  // Never reached its end: INSTALL has said why.
  if (end.outcome < 0) return end.status;
  if (end.outcome == InstallSucceeded) {
    std::string next = launch::FromMenu()
                           ? "Configure it: open Hopping Hero Setup from the menu, then Hopping Hero to play it"
                           : "Configure it there: " + launch::EnterFolderCommand(end.folder) + " && hopping-hero-setup";
    launch::Complain(name, "the game is in " + end.folder + "\n" + next);
  } else if (const char* why = WhyNotInstalled(end.outcome)) {
    launch::Complain(name, why);
  }
  // Ctrl-Break (255), a closed window or a signal: whoever ended it knows.
  return end.status;
}
