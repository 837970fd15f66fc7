// Starting a test's program on Windows: text as Windows takes it, a
// command line as programs split it, a clean environment.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace scenario {

std::wstring Wide(const std::string& text);
// One argument as the C runtime splits a command line back into argv.
std::wstring Quoted(const std::wstring& arg);
// What Windows needs to start a program (SYSTEMROOT, PATH, ...), then set,
// as a CreateProcessW environment block.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& set);

}  // namespace scenario
