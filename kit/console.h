// The text console: the PC's 80x25 colour text screen, keyboard, speaker
// and timer, as both programs use them. Columns 1..80, rows 1..25.
#pragma once
#include <cstdint>
#include <string_view>

// Starts the console (the screen model and whatever host presents it).
void StartConsole();
// Ends the program: last screen presented, the terminal given back, the
// exit code returned to the caller of the program.
[[noreturn]] void EndProgram(int exit_code);
// The exit code for a run that ended with this outcome (0 when nothing
// failed): 0 whatever the outcome, unless the user asked for outcome codes.
int OutcomeExitCode(int outcome);

// The exit code of every run that Ctrl-Break ends.
constexpr int ExitCodeBreak = 255;

void PlaceCursor(int column, int row);
void SetForeground(int colour);
void SetBackground(int colour);
void ClearScreen();
void WriteChar(uint8_t ch);
void WriteText(std::string_view text);
void WritePadded(uint8_t ch, int width);
void WriteNumber(int32_t value);
void NewLine();
void PutCell(int column, int row, uint8_t ch, uint8_t attribute);
uint8_t GetKey();
uint8_t UpperCase(uint8_t ch);
void StartTone(int hz);
void StopTone();
void Pause(int ms);
