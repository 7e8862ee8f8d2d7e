#include <gtest/gtest.h>

#include <optional>

#include "nelvo/backend/views/monitor/trigger_page.h"

namespace nelvo::views {
namespace {

TEST(TriggerPageControls, DeviceButtonsToggleClearAndSetAll) {
  TriggerSetup s;
  PressDeviceButton(s, 2);
  EXPECT_EQ(s.deviceMask, 0x0004);
  PressDeviceButton(s, 15);  // "Broadcast"
  EXPECT_EQ(s.deviceMask, 0x8004);
  PressDeviceButton(s, 2);
  EXPECT_EQ(s.deviceMask, 0x8000);
  PressDeviceButton(s, 17);  // "All"
  EXPECT_EQ(s.deviceMask, 0xFFFF);
  PressDeviceButton(s, 16);  // "Clear"
  EXPECT_EQ(s.deviceMask, 0);
  PressDeviceButton(s, 18);  // past the buttons
  EXPECT_EQ(s.deviceMask, 0);
}

// Each check box reaches the filter bit of its condition; the others only
// change the diagram or the actions.
TEST(TriggerPageControls, CheckBoxesSetTheirFilterBits) {
  const std::pair<int, int> bits[] = {{0, 22}, {1, 23}, {2, 21},  {4, 25},  {5, 26},  {6, 27},  {7, 18}, {8, 20},
                                      {9, 19}, {15, 29}, {16, 30}, {17, 31}, {18, 17}, {19, 16}};
  for (int offset = 0; offset < 26; ++offset) {
    TriggerSetup s;
    bool* field = TriggerCheckField(s, offset);
    const bool none = offset == 3 || (offset >= 10 && offset <= 13);
    ASSERT_EQ(field == nullptr, none) << offset;
    if (field == nullptr) continue;
    *field = true;
    std::optional<int> bit;
    for (const auto& [o, b] : bits)
      if (o == offset) bit = b;
    EXPECT_EQ(TriggerFilter(s, false), bit ? 1u << *bit : 0u) << offset;
  }
  TriggerSetup s;
  *TriggerCheckField(s, kTriggerStartRecordingBox) = true;
  *TriggerCheckField(s, kTriggerPulseOutputBox) = true;
  EXPECT_TRUE(s.startRecording);
  EXPECT_TRUE(s.pulseOutput);
}

std::optional<bool> LineAt(const TriggerDiagram& d, int x1, int y1, int x2, int y2) {
  std::optional<bool> found;
  for (const DiagramLine& l : d.lines)
    if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2) found = l.active;  // the last one drawn
  return found;
}

TEST(TriggerDiagramLines, CommandBranchNeedsAnOpcode) {
  TriggerSetup s;
  TriggerDiagram d = BuildTriggerDiagram(s, false, false, 0);
  for (const DiagramLine& l : d.lines) EXPECT_FALSE(l.active) << l.x1 << "," << l.y1;
  EXPECT_FALSE(d.outputActive);

  s.deviceMask = 0x0004;
  d = BuildTriggerDiagram(s, false, false, 0);
  EXPECT_EQ(LineAt(d, 130, 180, 530, 180), true);
  EXPECT_EQ(LineAt(d, 560, 145, 720, 145), false);
  EXPECT_FALSE(d.outputActive);

  s.write = true;
  s.startRecording = true;
  d = BuildTriggerDiagram(s, false, false, 0);
  EXPECT_EQ(LineAt(d, 470, 110, 510, 110), true);
  EXPECT_EQ(LineAt(d, 430, 80, 430, 110), false);
  EXPECT_EQ(LineAt(d, 560, 145, 720, 145), true);
  EXPECT_EQ(LineAt(d, 720, 35, 720, 255), true);
  EXPECT_EQ(LineAt(d, 720, 35, 740, 35), true);    // start recording
  EXPECT_EQ(LineAt(d, 720, 95, 740, 95), false);   // beep not set
  EXPECT_TRUE(d.outputActive);

  // An opcode alone leaves the gate closed.
  TriggerSetup opcodeOnly;
  opcodeOnly.read = true;
  d = BuildTriggerDiagram(opcodeOnly, false, false, 0);
  EXPECT_EQ(LineAt(d, 430, 110, 510, 110), true);
  EXPECT_EQ(LineAt(d, 560, 145, 720, 145), false);
  EXPECT_FALSE(d.outputActive);
}

TEST(TriggerDiagramLines, EventsAreaAndExternalInputs) {
  TriggerSetup s;
  s.pingSsp = true;
  TriggerDiagram d = BuildTriggerDiagram(s, false, false, 0);
  EXPECT_EQ(LineAt(d, 430, 225, 430, 255), true);
  EXPECT_EQ(LineAt(d, 430, 255, 720, 255), true);
  EXPECT_EQ(LineAt(d, 70, 225, 70, 255), false);
  EXPECT_TRUE(d.outputActive);

  TriggerSetup area;
  area.registerArea = 1;  // "Manual entry"
  d = BuildTriggerDiagram(area, false, false, 0);
  EXPECT_EQ(LineAt(d, 350, 78, 370, 78), true);
  EXPECT_EQ(LineAt(d, 370, 40, 370, 180), true);
  area.registerArea = 2;  // "System Area"
  d = BuildTriggerDiagram(area, false, false, 0);
  EXPECT_EQ(LineAt(d, 350, 78, 370, 78), false);
  EXPECT_EQ(LineAt(d, 370, 180, 530, 180), true);
  EXPECT_FALSE(d.outputActive);  // no opcode

  TriggerSetup external;
  external.externalGpi = 3;
  d = BuildTriggerDiagram(external, false, false, 0);
  EXPECT_EQ(LineAt(d, 590, 75, 720, 75), true);
  EXPECT_TRUE(d.outputActive);
}

// Trigger 2 lies 280 pixels lower; trigger 1's output fires it only through
// a non-zero output counter.
TEST(TriggerDiagramLines, SecondTriggerFollowsTheFirstThroughTheCounter) {
  TriggerSetup s;
  s.pulseOutput = true;
  TriggerDiagram d = BuildTriggerDiagram(s, true, true, 0);
  EXPECT_EQ(LineAt(d, 610, 325, 700, 325), true);
  EXPECT_EQ(LineAt(d, 700, 325, 720, 325), false);
  EXPECT_EQ(LineAt(d, 720, 315, 720, 535), false);
  EXPECT_FALSE(d.outputActive);

  d = BuildTriggerDiagram(s, true, true, 3);
  EXPECT_EQ(LineAt(d, 700, 325, 720, 325), true);
  EXPECT_EQ(LineAt(d, 720, 315, 720, 535), true);
  EXPECT_EQ(LineAt(d, 720, 345, 740, 345), true);  // pulse output
  EXPECT_TRUE(d.outputActive);

  d = BuildTriggerDiagram(s, true, false, 3);
  EXPECT_EQ(LineAt(d, 720, 255, 720, 280), false);
  EXPECT_FALSE(d.outputActive);
}

}  // namespace
}  // namespace nelvo::views
