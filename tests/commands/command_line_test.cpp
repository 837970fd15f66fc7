// Words quoted for a Windows command line, as its programs parse them back.
#include "commands/launch/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Quoting {
  std::string word, quoted;
};

const Quoting Cases[] = {
    {"plain", "plain"},
    {"C:\\HERO\\SHAPES.BIN", "C:\\HERO\\SHAPES.BIN"},  // backslashes alone stay
    {"", "\"\""},
    {"two words", "\"two words\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"\"", "\"\\\"\""},
    {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // doubled before the closing quote
    {"a\\\"b", "\"a\\\\\\\"b\""},                          // one backslash before a quote: three
    {"a\\\\b c", "\"a\\\\b c\""},                          // not before a quote: as they are
    {"-conf", "-conf"},
    {"\xC3\x84rger", "\xC3\x84rger"},
};

TEST(WindowsCommandLine, QuotesEachWordSoItParsesBackAsItWas) {
  for (const Quoting& cs : Cases) EXPECT_EQ(launch::QuotedWord(cs.word), cs.quoted) << cs.word;
}

TEST(WindowsCommandLine, QuotesTheProgramOnlyForItsBlanks) {
  EXPECT_EQ(launch::CommandLine("C:\\DOSBox\\dosbox.exe", {"-c", "mount c \"C:\\x\""}),
            "C:\\DOSBox\\dosbox.exe -c \"mount c \\\"C:\\x\\\"\"");
  EXPECT_EQ(launch::CommandLine("C:\\Program Files\\DOSBox\\dosbox.exe", {}),
            "\"C:\\Program Files\\DOSBox\\dosbox.exe\"");
}

}  // namespace
