/*
 * Turns path text into checked 8.3 names and translates those names to and from UTF-8 host
 * spellings. ParsePath splits the text and hands its pieces to ParseName, then ResolveNames
 * applies the result to a base directory; ResolvePath runs both and picks that base. Host entries
 * come the other way through NameFromHost, which refuses what ParseName would cut. Both routes
 * build names with Compose, so names compare in capitals. Failures come back as status numbers or
 * false, and no state is kept between calls.
 */
#include "platform/files/dos_path.h"

#include <string>
#include <string_view>

#include "kit/files.h"
#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace dos {

namespace {

// The dot and both separators are listed because splitting has already taken out the legal ones,
// so any still inside a base or extension is an error.
constexpr std::string_view ForbiddenChars = " *?\"+,;=[]|<>:\\/.";

constexpr std::string_view DeviceNames[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                                            "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

constexpr std::string_view ProgramExtensions[] = {"EXE", "COM", "BAT"};

// Small letter, capital: the pairs code page 437 holds both of.
constexpr uint8_t CapitalPairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                       {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Takes an unsigned code so that 128 to 255 pass the lower bound; as a signed char they would be
// negative and fail it.
bool IsNameChar(uint8_t c) {
  return c >= 0x20 && c != 0x7F && ForbiddenChars.find(static_cast<char>(c)) == std::string_view::npos;
}

std::string_view BaseOf(const Name& name) {
  std::string_view v = name.View();
  return v.substr(0, v.find('.'));
}

std::string_view ExtensionOf(const Name& name) {
  std::string_view v = name.View();
  size_t dot = v.find('.');
  return dot == std::string_view::npos ? std::string_view{} : v.substr(dot + 1);
}

// Fills out from base and extension, which hold only name characters.
void Compose(std::string_view base, std::string_view ext, Name& out) {
  out.length = 0;
  for (char c : base) out.chars[out.length++] = static_cast<char>(NameUpperCase(static_cast<uint8_t>(c)));
  if (ext.empty()) return;
  out.chars[out.length++] = '.';
  for (char c : ext) out.chars[out.length++] = static_cast<char>(NameUpperCase(static_cast<uint8_t>(c)));
}

// Splits text at its one dot; false when it holds another.
bool SplitName(std::string_view text, std::string_view& base, std::string_view& ext) {
  // Without a dot, find gives npos and substr takes the whole text as base. "A.B.C" splits into
  // "A" and "B.C", and the dot left in the second part makes the result false.
  size_t dot = text.find('.');
  base = text.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  return ext.find('.') == std::string_view::npos;
}

bool AllNameChars(std::string_view text) {
  for (char c : text)
    if (!IsNameChar(static_cast<uint8_t>(c))) return false;
  return true;
}

bool Push(Names& names, const Name& name) {
  if (names.count == MaxNames) return false;
  names.names[names.count++] = name;
  return true;
}

}  // namespace

uint8_t NameUpperCase(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  for (const auto& pair : CapitalPairs)
    if (pair[0] == ch) return pair[1];
  return ch;
}

// Compares the base alone, so "CON.TXT" counts as a device. The comparison is by exact case and
// relies on the name already being in capitals.
bool IsDeviceName(const Name& name) {
  for (std::string_view device : DeviceNames)
    if (BaseOf(name) == device) return true;
  return false;
}

bool IsProgramName(const Name& name) {
  for (std::string_view ext : ProgramExtensions)
    if (ExtensionOf(name) == ext) return true;
  return false;
}

// A trailing dot is accepted and dropped: "name." gives "NAME". "longfilename.text" gives
// "LONGFILE.TEX". The characters are checked before the cut, so a bad one beyond the eighth still
// fails. For a device name out is filled although the status is not 0.
int ParseName(std::string_view text, Name& out) {
  std::string_view base, ext;
  if (!SplitName(text, base, ext) || base.empty()) return DosPathNotFound;
  if (!AllNameChars(base) || !AllNameChars(ext)) return DosPathNotFound;
  // MS-DOS cuts what is too long rather than refusing it.
  Compose(base.substr(0, 8), ext.substr(0, 3), out);
  return IsDeviceName(out) ? DosAccessDenied : 0;
}

int ParsePath(std::string_view text, Path& out) {
  out = Path{};
  if (text.empty()) return DosPathNotFound;
  uint8_t first = NameUpperCase(static_cast<uint8_t>(text[0]));
  if (text.size() >= 2 && text[1] == ':' && first >= 'A' && first <= 'Z') {
    out.drive = static_cast<char>(first);
    text.remove_prefix(2);
  }
  // Tested after the drive is removed, so "C:\X" is rooted while "C:X" is relative.
  out.rooted = !text.empty() && IsSeparator(text[0]);
  while (!text.empty()) {
    size_t end = 0;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view piece = text.substr(0, end);
    // Steps over the separator too, except at the end of the text where there is none. An empty
    // piece therefore means a leading or repeated separator and is skipped.
    text.remove_prefix(end < text.size() ? end + 1 : end);
    if (piece.empty() || piece == ".") continue;
    Name name;
    if (piece == "..") {
      name.length = 2;
      name.chars[0] = name.chars[1] = '.';
    } else if (int status = ParseName(piece, name); status != 0) {
      return status;
    }
    if (!Push(out.names, name)) return DosPathNotFound;
  }
  return 0;
}

// With base HERO\DATA, the path "..\SAVE" drops DATA and adds SAVE, giving HERO\SAVE. The joined
// names can exceed MaxNames even when each part fits, so Push is checked here as well. On failure
// out holds a partial result.
int ResolveNames(const Path& path, const Names& base, Names& out) {
  out = path.rooted ? Names{} : base;
  for (int i = 0; i < path.names.count; ++i) {
    const Name& name = path.names.names[i];
    if (!name.IsParent()) {
      if (!Push(out, name)) return DosPathNotFound;
    } else if (out.count == 0) {
      return DosPathNotFound;
    } else {
      --out.count;
    }
  }
  return 0;
}

int HostSpelling(const Name& name, char* out) {
  int n = 0;
  for (char ch : name.View()) {
    // The cast to unsigned comes before the comparison and the indexing, since a plain char may be
    // negative. For example, 0x9A is U+00DC, which takes the two-byte branch and becomes C3 9C.
    char32_t c = static_cast<uint8_t>(ch) < 0x80 ? static_cast<uint8_t>(ch) : Cp437Glyphs[static_cast<uint8_t>(ch)];
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[n++] = static_cast<char>(0xC0 | (c >> 6));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[n++] = static_cast<char>(0xE0 | (c >> 12));
      out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out[n] = 0;
  return n;
}

bool NameFromHost(std::string_view host, Name& out) {
  char codes[13];
  int count = 0;
  for (size_t i = 0; i < host.size();) {
    // Twelve codes are the longest valid name, 8 + 1 + 3, so a thirteenth glyph ends the loop
    // before codes can overflow.
    if (count == 12) return false;
    Utf8Char u = DecodeUtf8(reinterpret_cast<const uint8_t*>(host.data()) + i, host.size() - i);
    uint8_t code = u.status == Utf8Status::Complete ? CodeOfGlyph(u.c) : 0;
    if (code == 0) return false;
    i += u.length;
    codes[count++] = static_cast<char>(code);
  }
  std::string_view base, ext;
  std::string_view text(codes, static_cast<size_t>(count));
  if (!SplitName(text, base, ext) || base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // "NAME." would otherwise compose to the same name as "NAME", though the host entry is spelled
  // differently. back() is valid because base is known not to be empty.
  if (text.back() == '.' || !AllNameChars(base) || !AllNameChars(ext)) return false;
  Compose(base, ext, out);
  return !IsDeviceName(out);
}

int ResolvePath(std::string_view text, int current_drive, const Names& current_names, int* drive, Names& out) {
  Path path;
  if (int status = ParsePath(text, path); status != 0) return status;
  int index = path.drive != 0 ? path.drive - 'A' : current_drive;
  static const Names root_names;
  // Naming the current drive explicitly changes nothing: "C:X" on drive C still starts from
  // current_names. *drive is written only on success, whereas out may already have changed when
  // resolving fails.
  const Names& base = index == current_drive ? current_names : root_names;
  if (int status = ResolveNames(path, base, out); status != 0) return status;
  *drive = index;
  return 0;
}

void DirectoryText(const Names& names, std::string& out) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on assigning a literal.
  out.clear();
  out.push_back('\\');
  for (int i = 0; i < names.count; ++i) {
    if (i > 0) out += '\\';
    out += names.names[i].View();
  }
}

}  // namespace dos
