// MS-DOS path text and name rules, as pure decisions: no host access.
//
// A path is an optional drive letter and colon, then names separated by '\'
// or '/'; a leading separator starts at the drive's root. Separators in a
// row count as one and a trailing one is dropped, so "C:\\X" is "C:\X".
// Names are cut to 8.3 and made capitals. '.' and '..' are resolved as text.
//
// Bad syntax (a character names may not hold, a second dot, an empty name,
// a colon not after the drive letter) is 3 path not found wherever it
// stands; a reserved device name is 5 access denied.
//
// Characters 128 to 255 are allowed, as under MS-DOS. On the host a name is
// spelled in UTF-8, each code as its code page 437 glyph; a host entry is
// seen only when its spelling maps back to a valid 8.3 name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// One 8.3 name, upper case, as "NAME.EXT" or "NAME".
struct Name {
  uint8_t length = 0;
  char chars[12] = {};
  std::string_view View() const { return {chars, length}; }
  bool IsParent() const { return View() == ".."; }
};

// Enough for any path text of 255 characters.
constexpr int MaxNames = 128;

// Names below a drive's root, outermost first.
struct Names {
  int count = 0;
  Name names[MaxNames];
};

struct Path {
  char drive = 0;       // 'A' to 'Z'; 0 when the text names no drive
  bool rooted = false;  // starts at the drive's root
  Names names;          // '.' dropped; '..' kept for ResolveNames
};

// 0, or the MS-DOS error number for text that is no valid path.
int ParsePath(std::string_view text, Path& out);

// One name: checked, cut to 8.3, made capitals; 5 for a device name.
// "." and ".." are refused here (3); ParsePath handles them.
int ParseName(std::string_view text, Name& out);

// Applies path's names onto base (the current directory when path is not
// rooted): '..' goes one level up and fails at the root (3).
int ResolveNames(const Path& path, const Names& base, Names& out);

// Parses text and resolves it: *drive the index (0 to 25) of the drive it
// names, the current one when it names none; out its names from that
// drive's root, applied onto current_names on the current drive and onto
// the root on another (each drive keeps no directory of its own).
int ResolvePath(std::string_view text, int current_drive, const Names& current_names, int* drive, Names& out);

// The DOS text of a directory below its drive's root: "\" or "\HERO\DATA".
void DirectoryText(const Names& names, std::string& out);

// The code page 437 capital of a name character: a to z, and the accented
// small letters that have a capital in the code page.
uint8_t NameUpperCase(uint8_t ch);

// The host spelling of a name; returns its length. out holds 37 bytes at
// least (12 glyphs of up to 3 bytes, and a terminating 0).
constexpr int HostSpellingSize = 37;
int HostSpelling(const Name& name, char* out);

// The name a host entry is seen as, in capitals; false when its spelling
// is no valid 8.3 name exactly (no cutting here), or a device name.
bool NameFromHost(std::string_view host, Name& out);

// CON, AUX, PRN, NUL, COM1 to COM4, LPT1 to LPT3, CLOCK$, with any extension.
bool IsDeviceName(const Name& name);

// EXE, COM and BAT: what the host should be able to run.
bool IsProgramName(const Name& name);

}  // namespace dos
