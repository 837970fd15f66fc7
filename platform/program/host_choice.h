// Which host presents the console on this system, and what it must give
// back when the program dies of a fault.
#pragma once
#include "platform/base/host.h"

// HERO_CONSOLE's choice, or the system's own: the terminal (on Windows the
// console) when the program has one on both ends, else the script console.
// A choice that cannot run here ends the program before anything is drawn.
Host& ChooseHost();
// From a fault's handler: the terminal's or console's settings given back.
void RestoreHostFromSignal();
