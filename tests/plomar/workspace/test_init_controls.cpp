// What the Traffic Initialization controls show for stored settings,
// hand-edited values included.
#include <gtest/gtest.h>

#include "plomar/workspace/init_controls.h"

namespace plomar::workspace::test {
namespace {

// Checks how stored settings become list entries and texts for the controls. Tables pair a result
// with the expected entry, and a value that has no entry falls back to 0 instead of failing.
TEST(InitControls, EntriesForStoredValues) {
  struct Case {
    const char* what;
    int64_t got, want;
  };
  // Code 15 is reserved, so later row codes sit one entry lower: 16 is entry 15 and 23 is entry
  // 22. BootRowsCode undoes the shift.
  const Case cases[] = {
      {"rows 0", BootRowsIndex(0), 0},         {"rows 14", BootRowsIndex(14), 14},
      {"rows 16", BootRowsIndex(16), 15},      {"rows 23", BootRowsIndex(23), 22},
      {"rows 15 reserved", BootRowsIndex(15), 0}, {"rows 30", BootRowsIndex(30), 0},
      {"rows -1", BootRowsIndex(-1), 0},       {"code of entry 15", BootRowsCode(15), 16},
      {"code of entry 14", BootRowsCode(14), 14}, {"gear 8", ClockGearIndex(8), 4},
      {"gear 16", ClockGearIndex(16), 5},      {"gear 5", ClockGearIndex(5), 0},
      {"address 13", TrackAddressIndex(13), 12}, {"address 15", TrackAddressIndex(15), 13},
      {"address 14", TrackAddressIndex(14), 0}, {"port 15", TrackPortIndex(15), 14},
      {"port 0", TrackPortIndex(0), 0},        {"PDM setup 6 of 7", ListIndex(6, 7), 6},
      {"PDM setup 9 of 7", ListIndex(9, 7), 0}, {"negative", ListIndex(-3, 2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(InitControls, LevelsAndFrequenciesAsText) {
  // Levels are divided by 1000 and frequencies by a million. Trailing zeros go, and the separator
  // with them when no fraction is left: 2000 gives "2".
  EXPECT_EQ(LevelText(1800, "."), "1.8");
  EXPECT_EQ(LevelText(3300, ","), "3,3");
  EXPECT_EQ(LevelText(2000, "."), "2");
  EXPECT_EQ(FrequencyText(12288000, "."), "12.288");
  EXPECT_EQ(FrequencyText(3072000, ","), "3,072");
  EXPECT_EQ(FrequencyText(2400000, "."), "2.4");
}

}  // namespace
}  // namespace plomar::workspace::test
