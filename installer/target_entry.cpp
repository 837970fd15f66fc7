// The title screen and the three entry prompts: drive, directory, and the
// confirmation that starts, repeats or abandons the installation.
#include "installer/target_entry.h"

#include <string_view>

#include "installer/install_state.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/window.h"

namespace {

constexpr uint8_t LightShade = 176;
constexpr uint8_t ConfirmationGreen = 2;

// Must agree with the ShortString<52> that EditLine is declared to return. Starting at column 21,
// a full entry ends at column 72.
constexpr int EditLineCapacity = 52;

constexpr std::string_view BannerText = "     ******     COPPER BADGER SHAREWARE INSTALLATION PROGRAM     ******    ";
constexpr std::string_view StatusText =
    "     ******    COPPER BADGER SHAREWARE : HOPPING HERO (DEMOVERSION)      ******        ";

constexpr std::string_view DrivePrompt[] = {
    "Please enter the drive the game should be installed to.",
    "Press ENTER to accept the suggested drive,any other key",
    "to change it ...",
};
constexpr std::string_view DirectoryPrompt[] = {
    "Please enter the directory the game should be copied to.",
    "Press ENTER to accept the suggested directory,any other",
    "key to change it ...",
};
constexpr std::string_view ConfirmationPrompt[] = {
    "Press ENTER to start installation,R to re-enter",
    "an information or ESC to abort installation ...",
};

// Expects a letter already in upper case; the callers pass the key through UpperCase first.
bool IsDriveLetter(uint8_t k) { return k >= 'C' && k <= 'F'; }

// The text ends in a backslash, as in "D:\", because TargetPath appends the directory with no
// separator of its own.
void SetDrive(uint8_t letter) {
  TargetDrive.Assign("");
  TargetDrive.Append(letter);
  TargetDrive.Append(":\\");
}

// N is deduced from the array, so a prompt can gain or lose a line without a count to update;
// three lines fill rows 11 to 13.
template <size_t N>
void WritePromptLines(const std::string_view (&lines)[N]) {
  for (size_t i = 0; i < N; ++i) {
    PlaceCursor(12, 11 + static_cast<int>(i));
    WriteText(lines[i]);
  }
}

void PromptTone() {
  StartTone(150);
  Pause(100);
  StopTone();
}

}  // namespace

// Adding 16 sets the background half of the attribute to 1: foreground 14 gives 30, or 0x1E.
// PutCell is used because a character written normally at column 80 of row 25 would scroll the
// screen.
void WriteStatusLine(const ShortString<255>& text, int foreground) {
  uint8_t attribute = static_cast<uint8_t>(foreground + 16);
  int column = 1;
  for (char c : text.View()) {
    if (column > 80) break;
    PutCell(column++, 25, static_cast<uint8_t>(c), attribute);
  }
}

void ShowTitleScreen() {
  SetBackground(1);
  SetForeground(14);
  PlaceCursor(1, 1);
  WritePadded(' ', 80);
  PlaceCursor(1, 1);
  WriteText(BannerText);
  SetForeground(3);
  PlaceCursor(1, 2);
  // 1840 is 23 rows of 80, filling rows 2 to 24. The last character wraps the cursor onto row 25
  // without scrolling, so the banner in row 1 stays.
  for (int i = 0; i < 1840; ++i) WriteChar(LightShade);
  WriteStatusLine(StatusText, 14);
  DrawFramedWindow(5, 4, 75, 7, 3);
  SetForeground(15);
  PlaceCursor(7, 5);
  WriteText("Drive: ");
  WriteText(TargetDrive);
  PlaceCursor(7, 6);
  WriteText("Directory: ");
  WriteText(TargetDirectory);
}

void AskDrive() {
  DrawInstallDialog(DialogBlue);
  SetForeground(15);
  WritePromptLines(DrivePrompt);
  uint8_t k = UpperCase(GetKey());
  if (k == KeyEnter) {
    TargetDrive.Assign("C:\\");
  } else if (IsDriveLetter(k)) {
    SetDrive(k);
  } else {
    // The key only opens the echo loop, which runs until a drive letter.
    SetForeground(0);
    SetBackground(3);
    do {
      k = UpperCase(GetKey());
      ShortString<3> echo;
      echo.Append(k);
      echo.Append(":\\");
      // Column 14 is where the value starts: "Drive: " takes 7 columns from column 7.
      PlaceCursor(14, 5);
      WriteText(echo);
    } while (!IsDriveLetter(k));
    SetDrive(k);
  }
  PromptTone();
  SetForeground(0);
  SetBackground(3);
  PlaceCursor(7, 5);
  WriteText("Drive: ");
  WriteText(TargetDrive);
}

void AskDirectory() {
  DrawInstallDialog(DialogBlue);
  SetForeground(15);
  WritePromptLines(DirectoryPrompt);
  // A key other than Enter only opens the editor; it is consumed here and does not become the
  // first letter of the name.
  uint8_t k = GetKey();
  if (k == KeyEnter) {
    TargetDirectory.Assign("HERO");
  } else {
    PlaceCursor(18, 6);
    SetForeground(0);
    SetBackground(3);
    WritePadded(' ', 35);
    // "Directory: " fills columns 7 to 17, so the drive goes to 18 to 20 and EditLine's text
    // follows from 21. Moving one of these columns means moving the others.
    PlaceCursor(18, 6);
    WriteText(TargetDrive);
    TargetDirectory.Assign(EditLine());
  }
  PromptTone();
  SetForeground(0);
  SetBackground(3);
  PlaceCursor(7, 6);
  WriteText("Directory: ");
  WriteText(TargetDrive);
  WriteText(TargetDirectory);
}

// Only Enter ends the entry, and the text may then be empty. At 52 characters further ones are
// ignored, while Backspace still works.
ShortString<52> EditLine() {
  ShortString<EditLineCapacity> text;
  PlaceCursor(21, 6);
  SetForeground(0);
  SetBackground(3);
  uint8_t c;
  do {
    c = UpperCase(GetKey());
    if (c == KeyBackspace) {
      if (text.length > 0) {
        // Code 8 moves the cursor without erasing, so the sequence steps back, overwrites the
        // character with a blank and steps back again.
        WriteChar(8);
        WriteChar(32);
        WriteChar(8);
        text.RemoveLast();
      }
    } else if (c != KeyEnter) {
      if (text.length < EditLineCapacity) {
        text.Append(c);
        PlaceCursor(21, 6);
        WriteText(text);
      }
    }
  } while (c != KeyEnter);
  return text;
}

// Other keys are swallowed, so EnterTarget has just these three answers to tell apart.
uint8_t AskConfirmation() {
  DrawInstallDialog(ConfirmationGreen);
  WritePromptLines(ConfirmationPrompt);
  uint8_t k;
  do {
    k = UpperCase(GetKey());
  } while (k != KeyEnter && k != KeyEsc && k != KeyR);
  return k;
}
