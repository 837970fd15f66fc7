// The terminal's line settings: raw for the program, given back as they
// were on every way out, from a fatal signal's handler too.
#pragma once
#include <termios.h>

// Saves the settings of the terminal on fd and makes it raw: no echo, no
// line editing, no flow control; Ctrl-C, Ctrl-Z and Ctrl-\ stay signals.
// False when fd is no terminal.
bool EnterRawMode(int fd);
// Gives the saved settings back (TCSAFLUSH, TCSADRAIN, ...); nothing when
// the terminal is not raw. TCSANOW works from the background too, as
// when the shell took the terminal back from a killed command.
void LeaveRawMode(int when);
// Drops the keys typed ahead and never read, while this program has the
// terminal; in the background they are the shell's.
void DropTypedAhead(int fd);
bool InRawMode();
// From a fatal signal's handler: only async-signal-safe calls. Default
// colours, the cursor shown, a line end, and the settings given back.
void RestoreTerminalFromSignal();
