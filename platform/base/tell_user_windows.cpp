/*
 * Puts program name, colon and text into one string, so WriteAll gets the whole line in a single
 * call.
 */
#include <windows.h>

#include <string>

#include "platform/base/tell_user.h"
#include "platform/base/write_all.h"

namespace {

// The program's file name, as its user started it: INSTALL.EXE.
std::string ProgramName() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "program";
  const wchar_t* name = path;
  for (const wchar_t* at = path; *at != L'\0'; ++at)
    if (*at == L'\\' || *at == L'/') name = at + 1;
  int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), size, nullptr, nullptr);
  // With -1 as length, size counts the closing null: INSTALL.EXE gives 12, and 11 remain. A size
  // of 0 ends as an empty name.
  out.pop_back();
  return out;
}

}  // namespace

void TellUser(std::string_view line) {
  std::string text = ProgramName();
  text += ": ";
  text += line;
  text += '\n';
  WriteAll(2, text);
}
