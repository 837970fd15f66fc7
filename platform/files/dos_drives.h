// Drive letters on host folders, the current drive and directory, and the
// walk from a DOS path to a host entry that never leaves a drive.
//
// HERO_DRIVE_A to HERO_DRIVE_Z map a letter to a host folder (a symlink
// there is resolved once); C: without a mapping is
// ${XDG_DATA_HOME:-$HOME/.local/share}/hopping-hero/C, made when first
// needed. A letter without a mapping is 15 invalid drive; a mapped folder
// that is missing is 21 not ready.
//
// The current drive: when the host's current directory lies inside a drive
// folder and every step below the folder is a DOS name, that drive, with
// that directory current on it. Otherwise a drive without a letter whose
// root is the starting directory: "X" is <start>/X and "\X" too, so the
// installer finds its sources wherever it was started. Only a path naming a
// letter leaves that drive. A path naming another drive than the current
// one starts at that drive's root (each drive keeps no directory of its own).
//
// Each drive's root is opened once, when first used (the starting
// directory at start), and every later step works from that descriptor.
// Each step is an openat() below it with O_NOFOLLOW, matched against a
// directory scan without regard to case. Symlinks and entries that are
// neither files nor directories are not seen; a name that the host holds
// but does not show (such as a symlink) cannot be created (5). Only a file
// opened for reading in the starting directory itself, where the kit lies,
// may be a symlink to a file: reading through the user's own link is safe,
// and no write follows one.
#pragma once
#include <string>
#include <string_view>

#include "platform/files/dos_path.h"

namespace dos {

enum class EntryKind { Missing, File, Directory };

// Whether the last name of a path may be a symlink, seen as the file it
// leads to; only ever in the starting directory.
enum class Links { Hidden, FollowedToFiles };

// Where a DOS path leads. folder_fd is an O_PATH descriptor of the folder
// holding the last name, or of the drive root when the path names the root
// itself (has_leaf false); ReleaseLocation closes it.
struct Location {
  int folder_fd = -1;
  bool has_leaf = false;
  Name leaf;
  EntryKind kind = EntryKind::Missing;
  char host_name[256] = {};   // the entry seen for leaf; empty when Missing
  bool leaf_is_link = false;  // host_name is a symlink to a file (Links::FollowedToFiles)
  int drive = 0;
  Names names;  // from the drive's root, '..' resolved
};

// Reads the mappings and takes the host's current directory as the start.
void StartDrives();

// 0 when every folder above the last name exists; the status otherwise,
// with nothing left open.
int Locate(std::string_view path, Location& out, Links leaf_links = Links::Hidden);
void ReleaseLocation(Location& location);

// Makes path the host's current directory and its drive the current one.
int ChangeCurrentDirectory(std::string_view path);

// The host folder the drive letter ('A' to 'Z') is mapped to, made
// absolute, C:'s default included; empty when it has none.
std::string DriveFolder(char letter);

// The current drive's letter ('A' to 'Z'), its resolved host folder and
// the current directory below its root as DOS text ("\HERO"); false when
// the current directory lies on no lettered drive.
bool CurrentPlace(char& letter, std::string& drive_folder, std::string& dos_directory);

}  // namespace dos
