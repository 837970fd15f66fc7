// The top-level windows of an X display whose WM_CLASS is name and class
// both; Xlib kept out of the tests' own files, whose names it would shadow.
#pragma once
#include <string>
#include <vector>

std::vector<unsigned long> WindowsOfClass(const std::string& display, const std::string& wm_class);

// The top-level windows in words (id, WM_CLASS, mapped or not), for a
// failure's message.
std::string DescribeWindows(const std::string& display);

// The window's title (WM_NAME); "" when it has none.
std::string WindowTitle(const std::string& display, unsigned long window);
