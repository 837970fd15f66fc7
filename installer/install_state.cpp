#include "installer/install_state.h"

#include <string_view>

#include "kit/window.h"

uint8_t InstallError = 0;
ShortString<255> TargetDrive = std::string_view("C:\\");
// Holds a drive of its own because only the title screen shows this value:
// the directory prompt replaces it before a target path is ever composed.
ShortString<255> TargetDirectory = std::string_view("C:\\HERO");

ShortString<255> TargetPath() {
  ShortString<255> path = TargetDrive;
  path.Append(TargetDirectory);
  return path;
}

void DrawInstallDialog(uint8_t background) { DrawFramedWindow(10, 10, 70, 16, background); }
