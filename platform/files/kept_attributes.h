// What a replaced file keeps: its owner and group where the process may set
// them, its ACL and user attributes where the file system has them, and its
// mode, never wider than it was.
#pragma once
#include <sys/stat.h>

namespace dos {

// Gives the new file (new_fd) the owner, group, ACL and user attributes of
// the old one (old_fd, as old describes it). Returns the mode to set once
// the new file is complete: the old one, without setuid where the owner
// differs, without setgid where the group does, and without the group's
// and others' bits where an ACL could not be carried.
mode_t CarryAttributes(int old_fd, const struct stat& old, int new_fd);

}  // namespace dos
