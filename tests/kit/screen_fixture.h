// A console on the script host with nothing on standard input, for tests
// that drive the screen operations directly and read the model back.
#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kit/console.h"
#include "kit/screen.h"
#include "tests/support/script_console.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartScriptConsole();
    ClearScreen();
  }
  static uint8_t Ch(int column, int row) { return Screen.cells[row - 1][column - 1].ch; }
  static uint8_t Attr(int column, int row) { return Screen.cells[row - 1][column - 1].attribute; }
  static std::string Row(int row, int from = 1, int count = 80) {
    std::string out;
    for (int c = from; c < from + count; ++c) out += static_cast<char>(Ch(c, row));
    return out;
  }
};
