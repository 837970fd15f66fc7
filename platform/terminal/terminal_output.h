// Standard input and output opened once more, each as a description of
// its own, where the system can (terminal_output_linux.cpp).
#pragma once

// The file on standard output opened afresh, write-only, non-blocking and
// close-on-exec, never as the controlling terminal; -1 where it cannot be.
int ReopenStandardOutput();

// The file on standard input opened afresh, read-only, non-blocking and
// close-on-exec, never as the controlling terminal; -1 where it cannot be.
int ReopenStandardInput();
