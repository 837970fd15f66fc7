// The FM probe against a recording fake port, and against the emulated chip
// and the empty bus that HERO_FM chooses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kit/ports.h"
#include "platform/ports/port_bus.h"
#include "setup/fm_probe.h"

namespace {

struct Access {
  char kind;  // 'o' out, 'i' in
  uint16_t port;
  uint8_t value;
  bool operator==(const Access&) const = default;
};

void PrintTo(const Access& a, std::ostream* os) {
  *os << a.kind << ' ' << std::hex << a.port << ' ' << static_cast<int>(a.value);
}

// Answers the status reads in turn and records every access.
struct RecordingPort : PortDevice {
  std::vector<uint8_t> statuses;
  std::vector<Access> accesses;
  size_t next = 0;

  uint8_t In(uint16_t port) override {
    uint8_t value = next < statuses.size() ? statuses[next++] : 0xFF;
    accesses.push_back({'i', port, value});
    return value;
  }
  void Out(uint16_t port, uint8_t value) override { accesses.push_back({'o', port, value}); }
};

struct PortHook {
  explicit PortHook(PortDevice* device) { SetPortDeviceForTest(device); }
  ~PortHook() { SetPortDeviceForTest(nullptr); }
};

bool ProbeWith(uint8_t first, uint8_t second, std::vector<Access>* accesses = nullptr) {
  RecordingPort port;
  port.statuses = {first, second};
  PortHook hook(&port);
  bool answer = ProbeFmChip();
  if (accesses != nullptr) *accesses = port.accesses;
  return answer;
}

struct StatusCase {
  uint8_t first, second;
  bool answer;
};

TEST(FmProbe, AnswersFromTheTimerFlagsOnly) {
  const StatusCase cases[] = {
      {0x00, 0xC0, true},                        // a chip
      {0x06, 0xC6, true},                        // bits 4..0 do not count
      {0x1F, 0xDF, true},  {0xFF, 0xFF, false},  // empty bus
      {0x00, 0x00, false},                       // timer 1 had not overflowed
      {0x00, 0xE0, false},                       // timer 2 flag as well
      {0x00, 0x40, false},                       // interrupt flag clear
      {0x00, 0x80, false},                       // timer 1 flag clear
      {0x80, 0xC0, false},                       // flags still set from before
      {0xC0, 0xC0, false}, {0x20, 0xC0, false},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(ProbeWith(c.first, c.second), c.answer)
        << std::hex << "first " << int(c.first) << " second " << int(c.second);
  }
}

TEST(FmProbe, MakesTheSameAccessesInOrderWhateverTheAnswer) {
  for (uint8_t first : {0x00, 0xFF}) {
    std::vector<Access> accesses;
    ProbeWith(first, 0xC0, &accesses);
    const std::vector<Access> expected = {
        {'o', 0x388, 0x01},  {'o', 0x389, 0x00},  //
        {'o', 0x388, 0x04},  {'o', 0x389, 0x60},  //
        {'o', 0x388, 0x04},  {'o', 0x389, 0x80},  //
        {'i', 0x388, first},                      //
        {'o', 0x388, 0x02},  {'o', 0x389, 0xFF},  //
        {'o', 0x388, 0x04},  {'o', 0x389, 0x21},  //
        {'i', 0x388, 0xC0},                       //
        {'o', 0x388, 0x04},  {'o', 0x389, 0x60},  //
        {'o', 0x388, 0x04},  {'o', 0x389, 0x80},
    };
    EXPECT_EQ(accesses, expected) << "first status " << int(first);
  }
}

// Waits on the real clock: the timer then overflows for real.
struct ChipFromEnvironment : testing::Test {
  void Use(const char* choice) {
    setenv("HERO_FM", choice, 1);
    SetPortDeviceForTest(nullptr);
  }
  void TearDown() override {
    unsetenv("HERO_FM");
    SetPortDeviceForTest(nullptr);
  }
};

TEST_F(ChipFromEnvironment, EmulatedChipAnswersAndIsLeftStoppedAndReset) {
  Use("emulated");
  EXPECT_TRUE(ProbeFmChip());
  EXPECT_TRUE(ProbeFmChip()) << "a second run finds the chip as the first left it";
  EXPECT_EQ(PortIn(0x388), 0x00);
}

TEST_F(ChipFromEnvironment, DefaultIsTheEmulatedChip) {
  unsetenv("HERO_FM");
  SetPortDeviceForTest(nullptr);
  EXPECT_TRUE(ProbeFmChip());
}

TEST_F(ChipFromEnvironment, AbsentChipAnswersNothing) {
  Use("absent");
  EXPECT_FALSE(ProbeFmChip());
  EXPECT_EQ(PortIn(0x388), 0xFF);
  EXPECT_EQ(PortIn(0x389), 0xFF);
}

TEST_F(ChipFromEnvironment, HardwareWithoutTheChipOrPrivilegeAnswersNothing) {
  // Either ioperm is refused (the empty bus), or this machine's real bus
  // has no chip at 388h: no answer either way.
  Use("hardware");
  EXPECT_FALSE(ProbeFmChip());
}

}  // namespace
