// Whether the terminal host can run here: a terminal on standard input and
// output whose type says how to place the cursor.
#pragma once
#include <string>

// True when it can; otherwise false, with one line in *err saying what is missing.
bool TerminalUsable(std::string* err);
