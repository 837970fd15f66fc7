// A stand-in dosbox.exe for the play command's tests on Windows: writes
// the command line it was given and every -conf file it names into the
// file DOSBOX_RECORD names, then ends with DOSBOX_EXIT (0 by default).
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t record[MAX_PATH], status[16];
  if (GetEnvironmentVariableW(L"DOSBOX_RECORD", record, MAX_PATH) == 0) return 3;
  std::wofstream out(record, std::ios::binary);
  out << GetCommandLineW() << L"\n";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) != L"-conf") continue;
    std::wifstream conf(argv[i + 1], std::ios::binary);
    std::wstringstream text;
    text << conf.rdbuf();
    out << L"--- " << argv[i + 1] << L"\n" << text.str();
  }
  return GetEnvironmentVariableW(L"DOSBOX_EXIT", status, 16) > 0 ? _wtoi(status) : 0;
}
