// The file system of kit/files.h on the Linux host. Drives and paths are
// described in platform/files/dos_drives.h and platform/files/dos_path.h.
//
// Status numbers: 2 file not found, 3 path not found or a path that is no
// valid DOS path, 4 all 20 handles in use, 5 access denied (a read-only
// file or medium, no permission, a directory where a file is asked for, a
// name that exists, a device name), 6 invalid handle, 15 a letter without a
// drive, 21 a drive whose folder is missing, 25 a negative seek position,
// 29 write fault, 30 read fault (also a read that meets the end), 39 disk
// full (also a file that would grow past 2^31 - 1 bytes).
//
// FindEntry leaves no status: finding nothing is not a failure, and the
// installer takes the status of the MakeDirectory that follows it.
//
// A file without any write permission bit counts as read-only, for root
// too, like the MS-DOS read-only attribute. Files longer than 2^31 - 1
// bytes do not open, so lengths stay exact. CreateFile does not replace a
// file that is open in another handle (5), as a DOS file in use.
//
// CreateFile writes a new file beside the final name (a hidden host name no
// DOS name can be) and CloseFile renames it into place once it is flushed
// and complete; a failed write, DiscardFile or the end of the program
// removes it, so the old file stays as it was. A replaced file keeps what
// platform/files/kept_attributes.h says; a hard link in its place is
// replaced, never written through. Once a name is in place (and once a
// folder is made) the folder is synced, and a failure there fails the call
// with 29. A source the system gives no length for (a file in /proc) does
// not open (5).
//
// CopyBlock moves a block inside the kernel (copy_file_range) and falls
// back to a read and a write through the buffer where that is refused.
#pragma once

// For tests: closes every handle, clears the status, and reads the drive
// settings and the starting directory afresh at the next operation.
void ResetFilesForTest();
// For tests: CopyBlock goes through the buffer, as where the kernel refuses.
void RefuseKernelCopyForTest();
