// What the Windows writes tell the console events: a write that may block
// on its reader is cancelled when an event that ends the program comes.
#pragma once

// Around a write to a pipe or file that may wait on its reader.
void BeginCancellableWrite();
void EndCancellableWrite();
