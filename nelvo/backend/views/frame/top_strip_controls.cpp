// The strip's controls: their kinds, places and first labels, in creation
// order, and the colours of the channel slots.
#include <cstdio>

#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/frame/top_strip_groups.h"

namespace nelvo::views {

namespace {

// A slot number is the index. Lookups go through SlotColour, which keeps the index in range;
// surplus entries do not compile, so this table and kSlots change together.
constexpr Rgb kSlotColours[kSlots] = {{0, 130, 255},   {160, 160, 0},   {50, 230, 100}, {255, 120, 255},
                                      {250, 170, 130}, {130, 130, 200}, {200, 200, 40}, {100, 150, 40}};

std::vector<StripControl> MakeControls() {
  using K = ControlKind;
  // The two indicators come before the buttons they lie on: REC's 9 by 9 dot at (109, 30) falls
  // inside the button at (100, 25), 70 by 20. kIdMsg1 and kIdMsg5 share one rectangle at (700,
  // 45), so moving one means moving both.
  std::vector<StripControl> c = {
      {kIdRecIndicator, K::kButton, "", 109, 30, 9, 9},
      // "LiveView" fills its button: the dot sits nearer the button's edge
      // than REC's, clear of the label's "L".
      {kIdLiveIndicator, K::kButton, "", 244, 30, 9, 9},
      {kIdConfigure, K::kButton, "Configure", 0, 25, 90, 20},
      {kIdRec, K::kButton, "     REC", 100, 25, 70, 20},
      {kIdClear, K::kButton, "CLEAR", 170, 25, 70, 20},
      {kIdLiveView, K::kButton, "    LiveView", 240, 25, 70, 20},
      {kIdRaw3, K::kButton, "RAW", 630, 45, 70, 20},
      {kIdMsg1, K::kButton, "MSG", 700, 45, 70, 20},
      {kIdMsg5, K::kButton, "MSG", 700, 45, 70, 20},
      {kIdData, K::kButton, "DATA", 770, 45, 70, 20},
      {kIdMonitor, K::kButton, "MONITOR", 910, 45, 70, 20},
      {kIdRaw7, K::kButton, "RAW", 630, 25, 70, 20},
      {kIdMsg8, K::kButton, "MSG", 700, 25, 70, 20},
      {kIdScript, K::kButton, "Script", 330, 25, 70, 20},
      {kIdPlay, K::kButton, "    PLAY", 400, 25, 70, 20},
      {kIdGenStop, K::kButton, "    STOP", 470, 25, 70, 20},
      {kIdStartTime, K::kButton, "---.---.---.---", 0, 70, 105, 20},
      {kIdEndTime, K::kButton, "---.---.---.---", 1000, 70, 105, 20},
      {kIdOverview, K::kButton, "Overview", 170, 140, 60, 25},
  };
  // A slot's three controls form one column: the choice at y 120, the channel button from 140 to
  // 165, the highlight from 165 to 180. Their ids count up from three base ids, so kSlots
  // consecutive ids must stay free after each base.
  for (int k = 0; k < kSlots; ++k) {
    // The step of 100 equals the controls' width, so columns touch without overlapping. Slot 0
    // starts at 230, where the Overview button ends (170 + 60), and slot 3 at 530.
    const int x = 230 + 100 * k;
    c.push_back({kIdChannel0 + k, K::kButton, TopStripFormat("Dev %d Port %d", (k + 1) / 14, (k + 1) % 14), x, 140, 100, 25});
    c.push_back({kIdHighlight0 + k, K::kButton, "", x, 165, 100, 15});
    c.push_back({kIdChannelChoice0 + k, K::kComboBox, "", x, 120, 100, -1});
  }
  // Places here overlap earlier ones and each other: Errors at (220, 140) covers part of the first
  // channel button at (230, 140), and HW Config at (90, 120) part of Go to frame at (80, 120).
  // Check a moved control against those shown together with it.
  const std::vector<StripControl> rest = {
      {kIdTimeScroll, K::kScrollBar, "", 200, 75, 500, 20},
      // The overview bar's marks begin at x 113, so the choice ends before
      // them; with a narrow arrow (the window's side) it holds "Dynamic Sync
      // Error", its longest item, in the control font.
      {kIdErrorKind, K::kReadOnlyComboBox, "ACK", 0, 95, 112, -1},
      {kIdErrors, K::kButton, "Errors", 220, 140, 80, 20},
      {kIdEnumeration, K::kButton, "Enumeration", 300, 140, 80, 20},
      {kIdBankSsp, K::kButton, "Bank/SSP", 380, 140, 80, 20},
      {kIdInterrupt, K::kButton, "Interrupt", 460, 140, 80, 20},
      {kIdExploded, K::kButton, "Exploded", 220, 120, 80, 20},
      {kIdDetailed, K::kButton, "Detailed", 300, 120, 80, 20},
      {kIdSynthetic, K::kButton, "Synthetic", 380, 120, 80, 20},
      {kIdApplication, K::kButton, "Application", 460, 120, 80, 20},
      {kIdSearch, K::kButton, "Search", 540, 120, 80, 20},
      {kIdSearchField, K::kTextField, "", 620, 120, 190, 20},
      {kIdSearchStart, K::kButton, "Start", 810, 120, 60, 20},
      {kIdGoToFrame, K::kButton, "Go to frame", 80, 120, 73, 20},
      {kIdFrameNumber, K::kTextField, "1", 155, 120, 57, 20},
      {kIdHidePing, K::kCheckBox, "Hide Ping", 80, 142, -1, -1},
      {kIdShowGpi, K::kCheckBox, "Show GPI", 80, 160, -1, -1},
      {kIdHwConfig, K::kButton, "HW Config", 90, 120, 100, 20},
      {kIdTrigger, K::kButton, "Trigger", 90, 140, 100, 20},
      {kIdPxmMonitor, K::kButton, "PxM monitor", 90, 160, 100, 20},
      {kIdPlatform, K::kButton, "Platform", 190, 120, 100, 20},
      {kIdGpiConfig, K::kButton, "GPI Config", 190, 140, 100, 20},
      {kIdDebug, K::kButton, "Debug", 190, 160, 100, 20},
      // In the row below the configuration items: the PxM page's channel
      // row, from x 330, would cover them at (290, 120).
      {kIdStatistics, K::kButton, "Statistics", 90, 180, 100, 20},
      {kIdStatisticsMode1, K::kButton, "1", 190, 180, 33, 20},
      {kIdStatisticsMode1 + 1, K::kButton, "2", 223, 180, 33, 20},
      {kIdStatisticsMode1 + 2, K::kButton, "3", 256, 180, 34, 20},
      {kIdPresets, K::kButton, "Presets", 1, 120, 60, 20},
      {kIdDataCfg, K::kButton, "Data Cfg", 1, 140, 60, 20},
      {kIdFilter, K::kButton, "Filter", 1, 160, 60, 20},
  };
  c.insert(c.end(), rest.begin(), rest.end());
  // Four lanes to a row, 22 pixels apart across and 19 down; a height of 18 leaves one pixel
  // between rows. Lane 5 lands at x 102, y 161.
  for (int k = 0; k < kLanes; ++k)
    c.push_back({kIdLane0 + k, K::kButton, std::to_string(k), 80 + 22 * (k % 4), 142 + 19 * (k / 4), 22, 18});
  for (const StripControl& item : ItemCodeControls()) c.push_back(item);
  return c;
}

}  // namespace

// snprintf cuts a result that does not fit to 63 characters and still terminates it. The format
// may hold at most two int conversions, as a third would read an argument that is not passed.
std::string TopStripFormat(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The second modulo brings negative slots into range, because % keeps the sign of its left side:
// slot -1 gives the last colour, slot kSlots the first again.
Rgb SlotColour(int slot) { return kSlotColours[((slot % kSlots) + kSlots) % kSlots]; }

// Red goes to the low byte and blue to the third, the layout of a Windows COLORREF: {0, 130, 255}
// becomes 0x00FF8200.
uint32_t PackedColour(Rgb c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16;
}

// The list is built on the first call and kept until the program ends, so callers may hold on to
// the reference.
const std::vector<StripControl>& StripControls() {
  static const std::vector<StripControl> controls = MakeControls();
  return controls;
}

// The position is the error kind number that ChooseErrorKind stores, in the 0 to 8 range ErrorRow
// takes. Reordering the names changes which kind a choice selects.
const std::vector<std::string>& ErrorKindNames() {
  static const std::vector<std::string> names = {"ACK",
                                                 "NAK",
                                                 "No response",
                                                 "Lost Frames",
                                                 "Static Sync Error",
                                                 "Dynamic Sync Error",
                                                 "Parity error",
                                                 "Illegal opcode",
                                                 "Boundary changes"};
  return names;
}

}  // namespace nelvo::views
