// Drive letters on Windows, the current drive and directory, and the walk
// from a DOS path to a host entry that never leaves a drive.
//
// A letter is the machine's own drive, so C:\HERO is C:\HERO, unless
// HERO_DRIVE_A to HERO_DRIVE_Z map it to a folder (a link there is
// resolved once). A letter the machine lacks and nothing maps is 15 invalid
// drive; a drive without its medium, or a mapped folder that is missing, is
// 21 not ready.
//
// The current drive, as on Linux: when the starting directory lies inside
// a drive and every step below the drive's root is a DOS name, that drive
// with that directory current; otherwise a drive without a letter whose
// root is the starting directory.
//
// Each drive's root is opened once, when first used, and held for the
// program's life. A walk opens every folder on the way without following
// reparse points and holds it, sharing no deletion, until the location is
// released: no folder on the way can be renamed or swapped for a junction
// meanwhile, so the path built from the names the scans found stays where
// the scans went. Symbolic links, junctions and mount points (the reparse
// points that stand for another name) are not seen, as symlinks are not on
// Linux; other reparse points (cloud and deduplicated files) are the files
// they are. Only a file opened for reading in the starting directory itself
// may be a link to a file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_drives.h"
#include "platform/files/dos_path.h"

namespace dos {

// Where a DOS path leads on the host.
struct HostLocation {
  std::wstring folder;      // the folder holding the last name, "\\?\" form, ending in '\'
  std::vector<void*> held;  // the folders from the root down, held open; the last is folder
  bool has_leaf = false;
  Name leaf;
  EntryKind kind = EntryKind::Missing;
  std::wstring host_name;  // the entry seen for leaf; empty when Missing
  bool leaf_is_link = false;
  int drive = 0;
  Names names;  // from the drive's root, '..' resolved

  std::wstring Entry() const { return folder + host_name; }
};

// 0 when every folder above the last name exists; the status otherwise,
// with nothing left open.
int LocateOnHost(std::string_view path, HostLocation& out, Links leaf_links = Links::Hidden);
void ReleaseHostLocation(HostLocation& location);

// Closes the drives' roots, which StartDrives opens again.
void ReleaseDrives();

// Whether two open handles are the same file or folder.
bool SameEntry(void* a, void* b);

// A "\\?\" path in the form people and other programs take ("C:\X").
std::wstring PlainPath(const std::wstring& path);

}  // namespace dos
