// What hopping-hero-install tells once INSTALL has ended: where the game
// went and what comes next, or that it was not installed, and why.
#pragma once
#include <string_view>

#include "commands/launch/program_end.h"

// Tells it on standard error; returns the exit status for the user.
int TellInstallEnd(std::string_view name, const launch::ProgramEnd& end);
