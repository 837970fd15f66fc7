// The JSON Lines trace that HERO_TRACE asks for: one object per line, in
// the order the events happen, each screen in full.
#pragma once
#include <cstdint>
#include <string>

// Opens the trace file; on failure says so on standard error and traces nothing.
void TraceOpen(const char* path);
void TraceRead();
void TraceKey(uint8_t code);
void TraceTone(int hz);
void TraceSilence();
void TracePause(int ms);
void TraceBreak();
void TraceExit(int exit_code);
void TraceClose();

// The screen object of the trace, for the current Screen.
std::string ScreenJson();
