// Host files as the file-system tests lay them out and read them back.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline void WriteHost(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string ReadHost(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
