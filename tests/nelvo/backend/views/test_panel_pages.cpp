/*
 * Feeds control contents to the filter page and the data configuration page and checks the state
 * they produce. For the filter, ApplyFilterEvent() takes a control id plus the contents of the
 * controls and updates one FilterState. For the data configuration, ReadDataConfigControls() turns
 * selections, ticks and texts into a channel definition and a frame range, and
 * DataConfigControlsFor() goes the other way. UpdateUserDataConfig() writes to the program's
 * shared entry and enable flag, so the test that uses it has to put them back.
 */
#include <gtest/gtest.h>

#include "nelvo/backend/views/frame/data_config_page.h"
#include "nelvo/backend/views/frame/filter_page.h"

namespace nelvo::views {
namespace {

TEST(FilterPage, DeviceButtonsToggle) {
  FilterState s;
  FilterControls c;
  ApplyFilterEvent(s, kIdFilterDevice0 + 2, c);
  EXPECT_TRUE(FilterButtonSelected(s, 2));
  ApplyFilterEvent(s, kIdFilterDevice0 + 2, c);
  EXPECT_FALSE(FilterButtonSelected(s, 2));
  for (int id = kIdFilterGroup12; id <= kIdFilterGroup12 + 3; ++id) ApplyFilterEvent(s, id, c);
  // The low 16 bits hold devices and the high 16 ports, so the mask leaves out what was read from
  // the port control. Devices 12 to 15 give 0xF000.
  EXPECT_EQ(s.deviceMask & 0xFFFF, 0xF000u);
}

// Port n is bit 16 + n: "3" gives bit 19 and "14" bit 30, while "15" and "x" select nothing. One
// state runs through all cases, so bits left over from an earlier case would show, for instance
// after "All" has set all sixteen.
TEST(FilterPage, KindsAreasAndPortsReadAfresh) {
  const struct {
    FilterControls controls;
    uint32_t kinds;
    uint32_t ports;
  } cases[] = {
      {{.pingAll = true, .read = true}, kKindPingAll | kKindRead, 1u << 16},
      {{.pingRelevant = true, .pingSsp = true, .write = true}, 0x2000 | 0x800 | 0x10, 1u << 16},
      {{.nak = true, .noAck = true, .ack = true, .preq = true}, 0x2 | 0x1 | 0x400 | 0x1000, 1u << 16},
      {{.area = "System Area", .port = "14"}, 0x20, 1u << 30},
      {{.area = "Bank Selection", .port = "All"}, 0x200, 0xFFFF0000u},
      {{.area = "Interrupt", .port = "3"}, 0x8000, 1u << 19},
      {{.area = "User space", .port = "15"}, 0x10000, 0},
      {{.area = "All", .port = "x"}, 0, 0},
  };
  FilterState s;
  for (const auto& c : cases) {
    ApplyFilterEvent(s, 6067, c.controls);
    EXPECT_EQ(s.kindMask, c.kinds) << c.controls.area;
    EXPECT_EQ(s.deviceMask & 0xFFFF0000u, c.ports) << c.controls.port;
    EXPECT_EQ(s.active, 0);
  }
}

TEST(FilterPage, ModeButtonsAndActive) {
  FilterState s;
  FilterControls c;
  c.write = true;
  ApplyFilterEvent(s, kIdFilterExclude, c);
  EXPECT_EQ(s.mode, kFilterExclude);
  EXPECT_EQ(s.active, 1);
  // Toggling a device under a running filter must not switch the filter off.
  ApplyFilterEvent(s, kIdFilterDevice0, c);
  EXPECT_EQ(s.active, 1);
  ApplyFilterEvent(s, kIdFilterOff, c);
  EXPECT_EQ(s.mode, kFilterOff);
  EXPECT_EQ(s.active, 0);
  ApplyFilterEvent(s, kIdFilterInclude, c);
  EXPECT_EQ(s.mode, kFilterInclude);
  // The device chosen earlier survives the change to off and back on.
  EXPECT_TRUE(FilterButtonSelected(s, 0));
}

// The group count is a list position, so 1 stands for two groups. Numbers typed by the user arrive
// as text.
DataConfigControls Filled() {
  DataConfigControls c;
  c.groupCount = 1;
  c.packing = 1;
  c.flow = 2;
  c.hStart = 3;
  c.hStop = 15;
  c.channels = {true, false, true};
  c.enable = true;
  c.sampleLength = "16";
  c.interval = "64";
  c.blockOffset = "2";
  c.subBlockOffset = "5";
  c.beginFrame = "10";
  c.endFrame = "200";
  return c;
}

TEST(DataConfigPage, ReadsEveryControl) {
  ChannelDefinition e;
  UserDataFrames f;
  ReadDataConfigControls(Filled(), e, f);
  EXPECT_EQ(e.groupCount, 2);
  EXPECT_EQ(e.packingMode, 1);
  EXPECT_EQ(e.flowMode, 2);
  EXPECT_EQ(e.hStart, 3);
  EXPECT_EQ(e.hStop, 15);
  // Ticks on the first and third channel set bits 0 and 2, which is 0x5 with a count of 2.
  EXPECT_EQ(e.channelMask, 0x5u);
  EXPECT_EQ(e.channelCount, 2u);
  EXPECT_EQ(e.sampleLength, 16u);
  EXPECT_EQ(e.interval, 64u);
  EXPECT_EQ(e.blockOffset, 2u);
  EXPECT_EQ(e.subBlockOffset, 5u);
  EXPECT_EQ(e.enable, 1);
  EXPECT_EQ(f.begin, 10u);
  EXPECT_EQ(f.end, 200u);
  // Shown again as it was read.
  const DataConfigControls back = DataConfigControlsFor(e, f);
  EXPECT_EQ(back.groupCount, 1);
  EXPECT_EQ(back.channels, Filled().channels);
  EXPECT_EQ(back.sampleLength, "16");
  EXPECT_EQ(back.endFrame, "200");
  EXPECT_TRUE(back.enable);
}

TEST(DataConfigPage, UntickedChannelAndBadTexts) {
  ChannelDefinition e;
  UserDataFrames f;
  // Fills in good values first, so that the second read shows which of them are kept.
  ReadDataConfigControls(Filled(), e, f);
  DataConfigControls c = Filled();
  c.channels = {true};
  c.sampleLength = "12x";
  c.interval = "-3";
  c.endFrame = "";
  // One more than 32 bits can hold. Like the trailing letter, the minus sign and the empty text,
  // it leaves the old value in place.
  c.blockOffset = "4294967296";
  c.subBlockOffset = "7";
  ReadDataConfigControls(c, e, f);
  EXPECT_EQ(e.channelMask, 1u);
  EXPECT_EQ(e.channelCount, 1u);
  EXPECT_EQ(e.sampleLength, 16u);
  EXPECT_EQ(e.interval, 64u);
  EXPECT_EQ(e.blockOffset, 2u);
  // A good text is still taken after bad ones.
  EXPECT_EQ(e.subBlockOffset, 7u);
  EXPECT_EQ(f.end, 200u);
}

TEST(DataConfigPage, NoSelection) {
  ChannelDefinition e;
  UserDataFrames f;
  ReadDataConfigControls(DataConfigControls{}, e, f);
  // No selection is position -1, and adding one gives a count of 0. The packing and flow modes
  // store 255 for it, and reading back gives -1 again.
  EXPECT_EQ(e.groupCount, 0);
  EXPECT_EQ(e.packingMode, 255);
  EXPECT_EQ(e.flowMode, 255);
  EXPECT_EQ(e.enable, 0);
  const DataConfigControls back = DataConfigControlsFor(e, f);
  EXPECT_EQ(back.groupCount, -1);
  EXPECT_EQ(back.flow, -1);
}

// The program's entry is what the decoder's reset clears.
TEST(DataConfigPage, ProgramEntryAndEnableFlag) {
  UserDataFrames f;
  UpdateUserDataConfig(Filled(), f);
  EXPECT_EQ(UserDataConfig().sampleLength, 16u);
  EXPECT_EQ(UserDataConfigEnable.load(), 1);
  DataConfigControls off = Filled();
  off.enable = false;
  UpdateUserDataConfig(off, f);
  EXPECT_EQ(UserDataConfigEnable.load(), 0);
  // The entry outlives the test, so it goes back to its defaults for tests that run later in the
  // same process. The flag is already 0 here.
  g_channelDefinitions[kUserChannel] = ChannelDefinition{};
}

}  // namespace
}  // namespace nelvo::views
