/*
 * Turns UTF-8 text, arguments and variables into the wide strings that CreateProcessW takes.
 */
#include <windows.h>

#include <map>

#include "tests/support/start_windows.h"

namespace scenario {

std::wstring Wide(const std::string& text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The first call only measures; a length of 0, from empty text or a failure, gives an empty
  // string.
  std::wstring out(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote, so they are counted until the next character is
    // known. One before a quote becomes three.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Doubled so that the closing quote is not escaped: a trailing backslash becomes two.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& set) {
  std::map<std::wstring, std::wstring> entries;
  for (const wchar_t* name : {L"SYSTEMROOT", L"WINDIR", L"TEMP", L"TMP", L"PATH"}) {
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    if (length > 0 && length < 32768) entries[name] = value;
  }
  // Written after the inherited variables, so set wins.
  for (const auto& [name, value] : set) entries[Wide(name)] = Wide(value);
  std::wstring block;
  for (const auto& [name, value] : entries) block += name + L"=" + value + L'\0';
  // Each entry ends with a null; this extra one ends the block.
  return block + L'\0';
}

}  // namespace scenario
