// The private folder an archive is unpacked into, and its removal on every
// way out: the end of the run, a refusal, and every signal that would end
// the command (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE, the
// real-time ones, ...).
#pragma once
#include <sys/types.h>

#include <string>

namespace unpack {

// Makes a fresh folder of mode 0700 under $TMPDIR (or /tmp), locked while
// this run lives, and catches the ending signals until RemoveUnpackFolder.
// First removes the folders there that killed runs of the user left. False,
// errno set, when it cannot.
bool MakeUnpackFolder(std::string& folder);

// Removes the folder and all below it, read-only folders too, and gives
// the signals back their dispositions. Does nothing without a folder.
void RemoveUnpackFolder();

// The signal that arrived since the folder was made, 0 for none.
int PendingSignal();

// A signal came: the folder goes, and the command ends by that signal, as
// it would have without the folder. Returns when none came.
void EndOnPendingSignal();

// The unpacker running now (0: none); an ending signal is passed on to it.
void SetToolChild(pid_t pid);

// Removes a tree below a folder descriptor; read-only folders are opened
// up first. False when something stayed.
bool RemoveTree(const std::string& path);

}  // namespace unpack
