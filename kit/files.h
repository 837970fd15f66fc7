// The file system under MS-DOS conventions: drive letters, backslash paths,
// 8.3 names, a current drive and directory.
//
// One error channel: a failed operation leaves an MS-DOS error number
// pending until TakeIoStatus fetches it, and the programs test that, as
// DOS programs test the carry flag. What a routine returns on failure
// (NoFile, false) always agrees with it and only saves a handle or a
// second call; it never tells more.
#pragma once
#include <cstdint>
#include <string_view>

using FileHandle = int;
constexpr FileHandle NoFile = -1;

// Reading and writing, position 0; a file that may not be written does not open.
FileHandle OpenExisting(std::string_view name);
// Reading only, position 0.
FileHandle OpenForReading(std::string_view name);
// Creates the file, or replaces an existing one, for writing; position 0.
// What is written takes the name only when CloseFile ends it complete: an
// existing file keeps its old contents until then, and for good when a
// write failed or DiscardFile ends it.
FileHandle CreateFile(std::string_view name);
// Move n bytes at the position and advance it; true when all n moved.
bool ReadBlock(FileHandle f, void* buffer, int32_t n);
bool WriteBlock(FileHandle f, const void* buffer, int32_t n);
// A position past the end is allowed; a later write there extends the file.
bool SeekTo(FileHandle f, int32_t offset);
int32_t FileLength(FileHandle f);
// Forces what was written onto the disk.
bool FlushFile(FileHandle f);
bool CloseFile(FileHandle f);
// Closes a file from CreateFile without putting it in place; for any other
// file the same as CloseFile.
bool DiscardFile(FileHandle f);

// Which side of a block copy failed: the one routine whose result tells
// more than the status, since a copy is reported as a read or a write
// failure.
enum class BlockCopy { Done, ReadFailed, WriteFailed };
// Moves n bytes from the source's position to the destination's, as
// ReadBlock into buffer (n bytes at least) and WriteBlock from it would;
// the host may move them without passing through the buffer.
BlockCopy CopyBlock(FileHandle source, FileHandle destination, void* buffer, int32_t n);
// The status of the last failure, reset to 0; 0 when nothing failed since.
int TakeIoStatus();
bool MakeDirectory(std::string_view path);
bool ChangeDirectory(std::string_view path);
// True when an ordinary file or a directory of that name exists.
bool FindEntry(std::string_view path);

// MS-DOS error numbers the file system leaves.
constexpr int DosFileNotFound = 2;
constexpr int DosPathNotFound = 3;
constexpr int DosTooManyOpenFiles = 4;
constexpr int DosAccessDenied = 5;
constexpr int DosInvalidHandle = 6;
constexpr int DosInvalidDrive = 15;
constexpr int DosNotReady = 21;
constexpr int DosWriteFault = 29;
constexpr int DosReadFault = 30;
constexpr int DosDiskFull = 39;
