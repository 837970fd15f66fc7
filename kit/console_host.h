// What the console needs from whatever stands in for the PC beneath it.
// The screen semantics live in kit/console.cpp; a host only presents the
// screen model, delivers keys, sounds tones and keeps time.
#pragma once
#include <cstdint>

// Marks a Ctrl-Break (or the end of scripted input) from HostNextKeyCode.
constexpr int HostKeyBreak = -1;

// Picks the host and lays the start-up screen and cursor into Screen.
void HostStart();
// Brings what the user sees up to date with Screen.
void HostFlush();
// Blocks until a key code is there: 0..255, an extended key as 0 and then
// its scan code on the next call; HostKeyBreak for Ctrl-Break.
int HostNextKeyCode();
// Reports the code GetKey hands back (for the trace).
void HostKeyTaken(uint8_t code);
// True once Ctrl-Break was pressed and not yet acted on; clears the note.
bool HostTakeBreak();
// Drops every key that is waiting.
void HostDiscardKeys();
// The bell of code 7: whatever the host has for a beep.
void HostBell();
void HostTone(int hz);
void HostSilence();
void HostPause(int ms);
// Records that Ctrl-Break is ending the program (for the trace).
void HostBreakEnding();
