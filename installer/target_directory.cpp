// Makes sure the target directory is there before the copy: an existing
// one is used after a question, a missing one is created.
#include "installer/target_directory.h"

#include <string_view>

#include "installer/install_state.h"
#include "kit/console.h"
#include "kit/files.h"
#include "kit/keys.h"
#include "kit/window.h"

namespace {

void ShowCreatedNotice() {
  DrawInstallDialog(DialogBlue);
  PlaceCursor(12, 11);
  WriteText("Directory ");
  WriteText(TargetDrive);
  WriteText(TargetDirectory);
  WriteText(" created ...");
}

}  // namespace

// Also true for an ordinary file of that name, since FindEntry does not tell the two apart.
bool TargetExists() { return FindEntry(TargetPath()); }

// Fetching the status also clears it, so a failure here is not still pending when a later
// operation tests its own.
bool CreateTargetDirectory() {
  MakeDirectory(TargetPath());
  return TakeIoStatus() == 0;
}

// InstallError stays 0 when the copy may go ahead; Esc at the warning sets 3 and a failed creation
// sets 2.
void PrepareTargetDirectory() {
  if (TargetExists()) {
    DrawInstallDialog(WarningRed);
    PlaceCursor(12, 11);
    WriteText(TargetDrive);
    WriteText(TargetDirectory);
    WriteText(" allready exist.");
    WriteAt(12, 12, "Press ENTER to continue installation ,ESC to abort");
    uint8_t k;
    do {
      k = GetKey();
    } while (k != KeyEnter && k != KeyEsc);
    if (k == KeyEsc) {
      InstallError = InstallDeclinedExisting;
      return;
    }
    ShowCreatedNotice();
    return;
  }
  if (!CreateTargetDirectory()) {
    DrawInstallDialog(WarningRed);
    PlaceCursor(12, 11);
    WriteText("Error creating ");
    WriteText(TargetDrive);
    WriteText(TargetDirectory);
    WriteAt(12, 12, "Installation aborted. Press any key");
    // An extended key arrives as 0 and then its scan code. Waiting past the 0 consumes both
    // halves.
    while (GetKey() == 0) {
    }
    InstallError = InstallCreateDirFailed;
    return;
  }
  ShowCreatedNotice();
}
