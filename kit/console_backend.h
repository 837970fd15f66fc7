// What the console needs beneath it. The screen semantics live in
// kit/console.cpp; the backend presents the screen model, delivers keys,
// sounds tones, keeps time and ends the program. The platform realises
// it; tests and benchmarks link stand-ins of their own.
#pragma once
#include <cstdint>

// What BackendNextKeyCode gives beside a key code 0..255: Ctrl-Break, or
// the end of the keys, which counts as one.
constexpr int BackendKeyBreak = -1;

// How a program ends; the trace tells a Ctrl-Break apart.
enum class ProgramEnd { Finished, ByBreak, BySignal };

// Lays the start-up screen and cursor into Screen.
void BackendStart();
// Brings what the user sees up to date with Screen.
void BackendFlush();
// A cell of Screen was stored (column and row from 1): written, cleared,
// or in the row a scroll brings in.
void BackendCellStored(int column, int row);
// Every row of Screen moved up one; the top row is gone.
void BackendScrolledUp();
// Blocks until a key code is there: 0..255, an extended key as 0 and then
// its scan code on the next call; BackendKeyBreak for Ctrl-Break.
int BackendNextKeyCode();
// True once Ctrl-Break was pressed and not yet acted on; clears the note.
bool BackendTakeBreak();
// Drops every key that is waiting.
void BackendDiscardKeys();
// The bell of code 7: whatever the backend has for a beep.
void BackendBell();
void BackendTone(int hz);
void BackendSilence();
void BackendPause(int ms);
// The exit code that a run ending with outcome (0: nothing failed) returns:
// 0, unless whoever started the program asked for outcome codes.
int BackendOutcomeExitCode(int outcome);
// The last screen presented, everything given back, exit_code returned to
// whoever started the program.
[[noreturn]] void BackendEnd(int exit_code, ProgramEnd how);
