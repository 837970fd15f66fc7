// What an INSTALL run left on the drives and, when it could not make a
// folder or a file, why, in the user's terms: the host folders, the drive
// mapping at fault, a read-only drive, a full disk and the room left. Read
// from the record the run kept (launch::ProgramEnd::writes) and the drives
// as they are now; INSTALL's own screens say none of this.
#pragma once
#include <string>
#include <vector>

struct InstallFindings {
  std::string failed;     // the DOS path that could not be made or written; empty when none
  int failed_status = 0;  // its DOS error code
  std::string folder;     // the game folder's host path; empty when unknown
  int files_written = 0;  // the game's files this run put in place
  bool folder_made = false;
};

InstallFindings ReadFindings(const std::vector<std::string>& writes);

// Why the failed path could not be made: the drive itself (no folder for
// it, a setting naming none, read-only), a full disk, or something else
// on the way, told as a clause ("drive D: is read-only"); empty text when
// nothing more can be told.
struct WhyNot {
  enum class Kind { Unknown, Drive, DiskFull, Other } kind = Kind::Unknown;
  std::string text;
};
WhyNot WhyNotMade(const InstallFindings& findings);

// The failed path's last name ("HH.EXE").
std::string LastName(const std::string& dos_path);
