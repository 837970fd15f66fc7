// A created file is written under a hidden name of its own beside its final
// one (no DOS name can be it) and takes the final name only once it is
// complete; the routines here make that name, put the file in place and
// make the renaming last.
#pragma once

namespace dos {

// ".hero-PID-N.new": the pid tells a later program whose file it was.
constexpr int PendingNameSize = 64;
void MakePendingName(char (&name)[PendingNameSize]);

// Marks the pending file open on fd as being written, for as long as fd
// stays open: RemoveLeftovers never takes a file so held.
void HoldPending(int fd);

// Removes the hidden files that programs which ended without tidying up
// (SIGKILL, a power cut) left in the folder: only the user's own, named as
// MakePendingName names them after a pid that is gone, and held by no
// writer.
void RemoveLeftovers(int folder_fd);

// Renames pending to final_name in the folder, over an existing file when
// replaces is true, and otherwise only while nothing holds the name. 0, or
// the errno.
int PutInPlace(int folder_fd, const char* pending, const char* final_name, bool replaces);

// Forces the folder's entries onto the disk, so a renamed file survives a
// power cut. 0, or the errno; a folder the file system cannot sync, or one
// that may be written but not read, counts as synced.
int SyncFolder(int folder_fd);

}  // namespace dos
