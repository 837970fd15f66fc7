/*
 * Turns the end of an INSTALL run into sentences for the user and hands its exit status on
 * unchanged. The lines INSTALL wrote are read into findings first; then the outcome picks the
 * branch: cut short, succeeded, no directory, a file not created, or another code with a sentence
 * of its own. WhyNotMade is asked for a cause only for the two failures to create something. An
 * outcome without a sentence is passed on in silence.
 */
#include "commands/hopping-hero-install/closing_words.h"

#include <string>

#include "commands/hopping-hero-install/install_findings.h"
#include "commands/launch/launch.h"
#include "commands/launch/shown_text.h"
#include "installer/game_files.h"
#include "installer/install_outcome.h"

namespace {

// INSTALL's outcome codes, as its error report names them.
const char* WhyNotInstalled(int outcome) {
  // A null result means that the code has no sentence, and TellInstallEnd then says nothing.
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

namespace {

constexpr int GameFileCount = sizeof GameFileList / sizeof GameFileList[0];

// Puts a cause after a sentence, as in ": the disk is full"; with no cause found the sentence
// stands as it is.
std::string Clause(const std::string& why) { return why.empty() ? "" : ": " + why; }

// A run cut short (Ctrl-Break, a closed window, a signal) in the middle of
// the copy: what it left, where, and that another run finishes it.
void TellWhatIsLeft(std::string_view name, const InstallFindings& left) {
  // Silent when the folder is unknown, when the files are all there, or when no file was copied
  // and this run did not make the folder. With 3 files written it tells that 3 of the game's 10
  // files were copied.
  if (left.folder.empty() || left.files_written >= GameFileCount || (left.files_written == 0 && !left.folder_made))
    return;
  std::string what = left.files_written == 0
                         ? left.folder + " was made and holds none of the game's files yet"
                         : std::to_string(left.files_written) + " of the game's " + std::to_string(GameFileCount) +
                               " files were copied to " + left.folder;
  launch::ComplainLines(name, {"the installation was stopped: " + what,
                               launch::FromMenu() ? "Open Hopping Hero Installer from the menu again to finish it."
                                                  : "Run hopping-hero-install again to finish it."});
}

}  // namespace

int TellInstallEnd(std::string_view name, const launch::ProgramEnd& end) {
  InstallFindings found = ReadFindings(end.writes);
  // Ctrl-Break (255), a closed window or a signal: whoever ended it knows
  // why, but not what it left.
  if (end.outcome < 0 || end.outcome >= 128) {
    TellWhatIsLeft(name, found);
    return end.status;
  }
  if (end.outcome == InstallSucceeded) {
    std::string next = launch::FromMenu()
                           ? "Configure it: open Hopping Hero Setup from the menu, then Hopping Hero to play it"
                           : "Configure it there: " + launch::EnterFolderCommand(end.folder) + " && hopping-hero-setup";
    launch::ComplainLines(name, {"the game is in " + end.folder, next});
  } else if (end.outcome == InstallCreateDirFailed) {
    // A drive that cannot take the game is told as such, not as a directory not made.
    WhyNot why = WhyNotMade(found);
    // A drive's text says by itself what is wrong and replaces the sentence about the directory;
    // another cause is added to that sentence.
    launch::Complain(name, why.kind == WhyNot::Kind::Drive ? "nothing was installed: " + why.text
                                                           : WhyNotInstalled(end.outcome) + Clause(why.text));
  } else if (end.outcome == InstallCreateFileFailed && !found.failed.empty() && !found.folder.empty()) {
    WhyNot why = WhyNotMade(found);
    std::string left = found.files_written == 0 ? "None of the game's files is there"
                                                : std::to_string(found.files_written) + " of the game's " +
                                                      std::to_string(GameFileCount) + " files are there";
    // The failed path is a DOS path, so just its last name is given, beside the host folder. Only
    // a full disk adds the advice to make room before the next run.
    launch::ComplainLines(name, {std::string(WhyNotInstalled(end.outcome)) + ": " + LastName(found.failed) +
                                     " could not be written in " + found.folder + Clause(why.text),
                                 left + "; " + (why.kind == WhyNot::Kind::DiskFull ? "make room, then run" : "run") +
                                     " hopping-hero-install again to finish it."});
  } else if (const char* why = WhyNotInstalled(end.outcome)) {
    launch::Complain(name, why);
  }
  return end.status;
}
