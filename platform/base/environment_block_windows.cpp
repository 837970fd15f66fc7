// Windows keeps the environment in UTF-16 and its names without regard to
// case ("Path", "hero_console"): each entry comes as UTF-8 with its name
// in capitals, so the settings read it as they read Linux's.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/base/environment_block.h"

namespace {

std::vector<std::string> entries;
std::vector<const char*> pointers;

std::string Utf8Of(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

const char* const* ProcessEnvironment() {
  entries.clear();
  pointers.clear();
  if (wchar_t* block = GetEnvironmentStringsW(); block != nullptr) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::string text = Utf8Of(entry, static_cast<int>(wcslen(entry)));
      // "=C:=C:\..." entries keep a drive's directory: no setting's name.
      size_t equals = text.find('=', 1);
      if (text.empty() || text[0] == '=' || equals == std::string::npos) continue;
      for (size_t i = 0; i < equals; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
      entries.push_back(std::move(text));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& entry : entries) pointers.push_back(entry.c_str());
  pointers.push_back(nullptr);
  return pointers.data();
}
