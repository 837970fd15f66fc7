// Whether the terminal host can run here: a terminal on standard input and
// output whose type says how to place the cursor.
#pragma once
#include <string>

// Empty when it can; otherwise one line saying what is missing.
std::string TerminalProblem();
