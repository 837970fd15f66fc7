// The private folder on Windows: below the user's temporary folder, with an
// access list of its own that lets its owner alone in, and a lock file held
// open while this run lives, so the next run removes a folder whose run was
// killed. Ctrl-C, Ctrl-Break and closing the console remove it too.
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "commands/hopping-hero-install/unpack_folder.h"
#include "platform/files/dos_drives.h"
#include "platform/files/wide_text_windows.h"

namespace unpack {

namespace {

constexpr wchar_t FolderPrefix[] = L"hopping-hero-unpack.";
constexpr wchar_t LockName[] = L"\\.lock";
constexpr uint64_t FreshSeconds = 60;  // a folder without its lock this young may be being made
constexpr DWORD CloseWaitMs = 4000;    // Windows ends a closed console's programs after about 5 s

std::wstring made_folder, made_parent;
HANDLE lock_file = INVALID_HANDLE_VALUE;
CRITICAL_SECTION removing;
bool removing_made = false;
volatile LONG pending = 0;  // the console event that came, plus one
HANDLE removed_event = nullptr;

// Self-relative: one protected entry, inherited below, giving the object's
// owner (S-1-3-4, OWNER RIGHTS) every right and nobody else any.
struct OwnerOnly {
  SECURITY_DESCRIPTOR_RELATIVE head;
  ACL acl;
  ACCESS_ALLOWED_ACE ace;  // its SidStart is the first word of the SID
  BYTE sid_rest[8];
};

void MakeOwnerOnly(OwnerOnly& d) {
  d = {};
  d.head.Revision = SECURITY_DESCRIPTOR_REVISION;
  d.head.Control = SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_SELF_RELATIVE;
  d.head.Dacl = offsetof(OwnerOnly, acl);
  d.acl.AclRevision = ACL_REVISION;
  d.acl.AclSize = sizeof d - offsetof(OwnerOnly, acl);
  d.acl.AceCount = 1;
  d.ace.Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
  d.ace.Header.AceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  d.ace.Header.AceSize = static_cast<WORD>(sizeof d - offsetof(OwnerOnly, ace));
  d.ace.Mask = FILE_ALL_ACCESS;
  SID* sid = reinterpret_cast<SID*>(&d.ace.SidStart);
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = 1;
  sid->IdentifierAuthority.Value[5] = 3;  // SECURITY_CREATOR_SID_AUTHORITY
  sid->SubAuthority[0] = 4;               // OWNER RIGHTS
}

bool RemoveWide(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  bool all = true;
  if (scan != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring below = path + L"\\" + name;
      // A link is removed itself, never what it leads to.
      bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (folder && !link) {
        if (!RemoveWide(below)) all = false;
      } else {
        SetFileAttributesW(below.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(folder ? RemoveDirectoryW(below.c_str()) : DeleteFileW(below.c_str()))) all = false;
      }
    } while (FindNextFileW(scan, &data));
    FindClose(scan);
  }
  return RemoveDirectoryW(path.c_str()) && all;
}

// False while something below stays (a file INSTALL still holds open).
bool RemoveMade() {
  EnterCriticalSection(&removing);
  if (lock_file != INVALID_HANDLE_VALUE) CloseHandle(lock_file);
  lock_file = INVALID_HANDLE_VALUE;
  bool gone = made_folder.empty() || RemoveWide(made_folder);
  if (gone) made_folder.clear();
  LeaveCriticalSection(&removing);
  return gone;
}

// Ctrl-C and Ctrl-Break while INSTALL runs are its own (the launcher's
// handler, called before this one, takes them); while the archive is
// unpacked, the unpacking sees the event between two pieces and ends the
// run. A closing console ends INSTALL too, and the folder goes once the
// run has let go of its files, by the run or, should it not come to it,
// here.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  InterlockedCompareExchange(&pending, static_cast<LONG>(event) + 1, 0);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  if (WaitForSingleObject(removed_event, CloseWaitMs / 2) == WAIT_OBJECT_0) return FALSE;
  for (DWORD waited = 0; waited < CloseWaitMs / 2 && !RemoveMade(); waited += 100) Sleep(100);
  return FALSE;
}

uint64_t AgeSeconds(FILETIME made) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](FILETIME t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  return ticks(now) > ticks(made) ? (ticks(now) - ticks(made)) / 10'000'000 : 0;
}

// Folders of this user's runs that were killed: their lock file is no
// longer held open, so it can be deleted.
void RemoveLeftFolders(const std::wstring& parent) {
  WIN32_FIND_DATAW data;
  HANDLE scan = FindFirstFileExW((parent + FolderPrefix + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, 0);
  if (scan == INVALID_HANDLE_VALUE) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      continue;
    std::wstring folder = parent + data.cFileName;
    // Without its lock: a run that got no further, or one whose removal
    // stopped halfway; either is old by now, unless it is being made.
    bool unlocked = DeleteFileW((folder + LockName).c_str());
    if (unlocked || (GetLastError() == ERROR_FILE_NOT_FOUND && AgeSeconds(data.ftCreationTime) > FreshSeconds))
      RemoveWide(folder);
  } while (FindNextFileW(scan, &data));
  FindClose(scan);
}

}  // namespace

bool MakeUnpackFolder(std::string& folder) {
  if (!removing_made) {
    InitializeCriticalSection(&removing);
    removed_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    removing_made = true;
  }
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) {
    errno = ENOENT;
    return false;
  }
  std::wstring parent(temp, length);
  RemoveLeftFolders(parent);
  OwnerOnly owner_only;
  MakeOwnerOnly(owner_only);
  SECURITY_ATTRIBUTES security = {sizeof security, &owner_only, FALSE};
  // Caught before the folder exists, so no event can leave it behind.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  auto seed = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
  for (int tries = 0; tries < 100; ++tries) {
    std::wstring name = parent + FolderPrefix;
    uint64_t bits = seed + static_cast<uint64_t>(tries) * 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 6; ++i, bits /= 36) name += L"0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
    if (!CreateDirectoryW(name.c_str(), &security)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      break;
    }
    EnterCriticalSection(&removing);
    made_folder = name;
    made_parent = parent;
    lock_file = CreateFileW((name + LockName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
    LeaveCriticalSection(&removing);
    folder = Utf8Of(name);
    return true;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  errno = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EACCES;
  return false;
}

bool RemoveTree(const std::string& path) { return RemoveWide(WideOf(path)); }

void RemoveUnpackFolder() {
  if (!removing_made) return;
  // Windows removes no folder that a process stands in or holds open: this
  // one leaves it, and its drives, which hold the folders on the way to
  // where it stands, start again from there.
  if (!made_folder.empty() && SetCurrentDirectoryW(made_parent.c_str())) dos::StartDrives();
  RemoveMade();
  SetEvent(removed_event);
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

int PendingSignal() { return static_cast<int>(pending); }

// No unpacking program runs on Windows: the archive is read here.
void SetToolChild(pid_t) {}

void EndOnPendingSignal() {
  if (!pending) return;
  RemoveMade();
  SetEvent(removed_event);
  // As the default handler would have ended it.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace unpack
