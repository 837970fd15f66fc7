// Copies the ten game files in blocks through one buffer, showing the
// progress as a share of a fixed total, and the two dialogs that close a
// run that reached the copy.
#include <cstdint>
#include <string_view>

#include "installer/game_files.h"
#include "installer/installer.h"
#include "kit/console.h"
#include "kit/files.h"
#include "kit/window.h"

namespace {

constexpr int32_t TotalInstallSize = 483177;
constexpr int32_t BlockSize = 10000;

uint8_t CopyBuffer[BlockSize];
// Counted in 64 bits: sources of several gigabytes together must not wrap it.
int64_t BytesCopied = 0;

void WriteAt(int column, int row, std::string_view text) {
  PlaceCursor(column, row);
  WriteText(text);
}

void ShowProgress() {
  // Formed in 64 bits, so a large copy cannot turn the figure negative.
  int64_t percentage = BytesCopied * 100 / TotalInstallSize;
  PlaceCursor(12, 14);
  WriteText("Done : ");
  WriteNumber(static_cast<int32_t>(percentage));
  WriteChar('%');
}

// A destination counts as written only once it is on the disk and closed.
bool FinishDestination(FileHandle destination) {
  bool flushed = FlushFile(destination);
  bool closed = CloseFile(destination);
  return flushed && closed;
}

// Copies one open source to one open destination; on failure the code.
uint8_t CopyBlocks(FileHandle source, FileHandle destination) {
  int32_t remaining = FileLength(source);
  do {
    int32_t block = remaining > BlockSize ? BlockSize : remaining;
    if (!ReadBlock(source, CopyBuffer, block)) return InstallReadFailed;
    remaining -= block;
    if (!WriteBlock(destination, CopyBuffer, block)) return InstallCreateFileFailed;
    BytesCopied += block;
    ShowProgress();
    Pause(50);
  } while (remaining != 0);
  return 0;
}

}  // namespace

void CopyGameFiles() {
  BytesCopied = 0;
  WriteAt(12, 12, "Start installation ...");
  for (std::string_view name : GameFileList) {
    FileHandle source = OpenForReading(name);
    if (TakeIoStatus() > 0) {
      InstallError = InstallReadFailed;
      return;
    }
    ShortString<255> destination_path = TargetDrive;
    destination_path.Append(TargetDirectory);
    destination_path.Append("\\");
    destination_path.Append(name);
    FileHandle destination = CreateFile(destination_path);
    if (TakeIoStatus() > 0) {
      CloseFile(source);
      InstallError = InstallCreateFileFailed;
      return;
    }
    uint8_t failure = CopyBlocks(source, destination);
    CloseFile(source);
    if (!FinishDestination(destination) && failure == 0) failure = InstallCreateFileFailed;
    if (failure != 0) {
      TakeIoStatus();  // the copy reports it; nothing is left pending
      InstallError = failure;
      return;
    }
    Pause(200);
  }
}

void ShowCompleted() {
  DrawFramedWindow(10, 10, 70, 16, 1);
  StartTone(100);
  Pause(100);
  StartTone(200);
  Pause(100);
  StopTone();
  WriteAt(12, 11, "Installation completed.Go *.DOC or *.TXT files for");
  WriteAt(12, 12, "further informations ...");
  WriteAt(12, 14, "        Good luck and much fun !");
  while (GetKey() == 0) {
  }
}

void ShowCriticalError() {
  DrawFramedWindow(10, 10, 70, 16, 1);
  WriteAt(12, 11, "Critical File Error.Program stopped.");
  WriteAt(12, 12, "Press any key to continue ...");
  while (GetKey() == 0) {
  }
}
