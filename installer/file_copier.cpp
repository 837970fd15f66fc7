// Copies the ten game files in blocks through one buffer, showing the
// progress as a share of a fixed total, and the two dialogs that close a
// run that reached the copy.
#include "installer/file_copier.h"

#include <cstdint>
#include <string_view>

#include "installer/game_files.h"
#include "installer/install_state.h"
#include "kit/console.h"
#include "kit/files.h"
#include "kit/window.h"

namespace {

constexpr int32_t BlockSize = 10000;

uint8_t CopyBuffer[BlockSize];
// Counted in 64 bits: sources of several gigabytes together must not wrap it.
int64_t BytesCopied = 0;

void ShowProgress() {
  // Formed in 64 bits, so a large copy cannot turn the figure negative.
  int64_t percentage = BytesCopied * 100 / TotalInstallSize;
  PlaceCursor(12, 14);
  WriteText("Done : ");
  WriteNumber(static_cast<int32_t>(percentage));
  WriteChar('%');
}

// A destination counts as written only once it is on the disk, closed and
// in place.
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
    BlockCopy copied = CopyBlock(source, destination, CopyBuffer, block);
    if (copied == BlockCopy::ReadFailed) return InstallReadFailed;
    if (copied == BlockCopy::WriteFailed) return InstallCreateFileFailed;
    remaining -= block;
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
    ShortString<255> destination_path = TargetPath();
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
    if (failure != 0) {
      DiscardFile(destination);  // a file already there stays as it was
    } else if (!FinishDestination(destination)) {
      failure = InstallCreateFileFailed;
    }
    if (failure != 0) {
      TakeIoStatus();  // the copy reports it; nothing is left pending
      InstallError = failure;
      return;
    }
    Pause(200);
  }
}

void ShowCompleted() {
  DrawInstallDialog(DialogBlue);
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
  DrawInstallDialog(DialogBlue);
  WriteAt(12, 11, "Critical File Error.Program stopped.");
  WriteAt(12, 12, "Press any key to continue ...");
  while (GetKey() == 0) {
  }
}
