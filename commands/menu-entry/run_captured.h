// A command run with its standard error passed through and kept, so that
// what it said can be shown again where the user will see it.
#pragma once
#include <string>
#include <vector>

// Runs program with argv (argv[0] included) and waits for it; what it
// writes on standard error goes on to ours and into said (its last 16 KiB).
// SIGTERM and SIGHUP are passed on. Returns its exit code, 128 + the signal
// that ended it, or 127 when it could not be started.
int RunCaptured(const std::string& program, const std::vector<std::string>& argv, std::string& said);
