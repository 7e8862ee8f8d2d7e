#include "nelvo/backend/views/frame/top_strip.h"

#include <cstdio>
#include <cstdlib>

#include "nelvo/backend/views/frame/list_state.h"

namespace nelvo::views {

ChannelSlots g_channelSlots;

namespace {

constexpr Rgb kSlotColours[kSlots] = {{0, 130, 255},   {160, 160, 0},   {50, 230, 100}, {255, 120, 255},
                                      {250, 170, 130}, {130, 130, 200}, {200, 200, 40}, {100, 150, 40}};

constexpr int kListKindIds[] = {kIdErrors,   kIdEnumeration, kIdInterrupt,   kIdBankSsp, kIdExploded,
                                kIdDetailed, kIdSynthetic,   kIdApplication, kIdSearch};

constexpr int kConfigIds[] = {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlatform, kIdGpiConfig, kIdDebug};
constexpr int kStatisticsIds[] = {kIdStatistics, kIdStatisticsMode1, kIdStatisticsMode1 + 1, kIdStatisticsMode1 + 2};

int ListKindOf(int id) {
  switch (id) {
    case kIdErrors:
      return 11;
    case kIdEnumeration:
      return 9;
    case kIdInterrupt:
      return 10;
    case kIdBankSsp:
      return 8;
    case kIdExploded:
      return 2;
    case kIdDetailed:
      return 3;
    case kIdSynthetic:
      return 4;
    case kIdApplication:
      return 5;
    case kIdSearch:
      return 7;
    default:
      return -1;
  }
}

std::string TopStripFormat(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::vector<StripControl> MakeControls() {
  using K = ControlKind;
  std::vector<StripControl> c = {
      {kIdRecIndicator, K::kButton, "", 109, 30, 9, 9},
      {kIdLiveIndicator, K::kButton, "", 247, 30, 9, 9},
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
  for (int k = 0; k < kSlots; ++k) {
    const int x = 230 + 100 * k;
    c.push_back({kIdChannel0 + k, K::kButton, TopStripFormat("Dev %d Port %d", (k + 1) / 14, (k + 1) % 14), x, 140, 100, 25});
    c.push_back({kIdHighlight0 + k, K::kButton, "", x, 165, 100, 15});
    c.push_back({kIdChannelChoice0 + k, K::kComboBox, "", x, 120, 100, -1});
  }
  const std::vector<StripControl> rest = {
      {kIdTimeScroll, K::kScrollBar, "", 200, 75, 500, 20},
      {kIdErrorKind, K::kReadOnlyComboBox, "ACK", 0, 95, 110, -1},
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
  for (int k = 0; k < kLanes; ++k)
    c.push_back({kIdLane0 + k, K::kButton, std::to_string(k), 80 + 22 * (k % 4), 142 + 19 * (k / 4), 22, 18});
  for (const StripControl& item : ItemCodeControls()) c.push_back(item);
  return c;
}

}  // namespace

Rgb SlotColour(int slot) { return kSlotColours[((slot % kSlots) + kSlots) % kSlots]; }

uint32_t PackedColour(Rgb c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16;
}

const std::vector<StripControl>& StripControls() {
  static const std::vector<StripControl> controls = MakeControls();
  return controls;
}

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

TopStrip::TopStrip(TopStripHost& host) : host_(host) {
  for (const StripControl& spec : StripControls()) {
    ControlState& s = controls_[spec.id];
    s.label = spec.label;
    s.x = spec.x;
    s.y = spec.y;
  }
  for (int id : {kIdRecIndicator, kIdLiveIndicator}) {
    Paint(id, kIndicatorColour);
    Show(id, false, false);
  }
  Show(kIdMsg1, false, false);
  Show(kIdMonitor, false, false);
  Enable(kIdRaw7, false);

  ListState& list = g_listState;
  list.hidePing = false;
  list.showGpi = false;
  ChannelSlots& slots = g_channelSlots;
  slots.dataConfigCount = 0;
  slots.shownDataLane = 0;
  control(kIdOverview).tooltip = "Show overview of all available channels";
  Paint(kIdOverview, kNeutralColour);
  Show(kIdOverview, false, true);
  for (int k = 0; k < kSlots; ++k) {
    slots.slotSelected[k] = -1;
    slots.slotHighlightCode[k] = -1;
    slots.slotHighlightCodeMonitor[k] = -1;
    highlightOn_[k] = false;
    ControlState& button = control(kIdChannel0 + k);
    button.tooltip = "tooltip";
    Show(kIdChannel0 + k, false, false);
    ControlState& highlight = control(kIdHighlight0 + k);
    highlight.tooltip = "Highlight";
    highlight.colour = kNeutralColour;
    Show(kIdHighlight0 + k, false, false);
    // The choices start with no items and the empty first entry as value.
  }
  errorKind_ = 0;
  ControlState& errors = control(kIdErrorKind);
  errors.items = ErrorKindNames();
  errors.selection = 0;

  for (int id : kListKindIds) Paint(id, kWhiteColour);
  Paint(kIdSynthetic, kSelectedColour);
  Enable(kIdSearch, false);
  Show(kIdHidePing, false, false);
  Show(kIdShowGpi, false, false);

  for (int id : {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlatform, kIdGpiConfig}) Enable(id, false);
  Paint(kIdPlatform, kSelectedColour);

  for (int id : {kIdPresets, kIdDataCfg, kIdFilter}) Paint(id, kWhiteColour);
  for (int k = 0; k < kLanes; ++k) Paint(kIdLane0 + k, k == slots.shownDataLane ? kSelectedColour : kWhiteColour);
  for (int id : kStatisticsIds) Paint(id, id == kIdStatisticsMode1 ? kSelectedColour : kWhiteColour);
  rightPageOpen_.fill(false);
  RelabelItemCodeButtons();
  for (int i = 0; i < 180; ++i) slots.channelColour[i] = PackedColour(SlotColour(i));

  // The monitor panel is left alone: it is not attached yet.
  quiet_ = true;
  HideGroup(kConfigGroup);
  HideGroup(kListGroup);
  HideGroup(kRegisterGroup);
  ShowGroup(kListGroup, false);
  quiet_ = false;
  monitorPageShown_ = false;
  DisableHardwareButtons();
}

void TopStrip::Show(int id, bool show, bool enable) {
  ControlState& s = controls_.at(id);
  s.shown = show;
  s.enabled = enable;
}

void TopStrip::Enable(int id, bool enable) { controls_.at(id).enabled = enable; }

int TopStrip::UsableSlots() const {
  return g_channelSlots.dataConfigCount < kSlots ? g_channelSlots.dataConfigCount : kSlots;
}

// ------------------------------------------------------------ modes, pages

void TopStrip::ApplyMode(int mode) {
  if (mode == appliedMode_) return;
  appliedMode_ = mode;
  switch (mode) {
    case 0:
    case 9:
      for (int id : {kIdRaw3, kIdData, kIdMsg5}) Enable(id, false);
      host_.ShowMonitor(false);
      monitorListShown_ = false;
      HideGroup(kConfigGroup);
      HideGroup(kListGroup);
      HideGroup(kRegisterGroup);
      if (mode == 9) {
        for (int id : {kIdClear, kIdRec, kIdLiveView}) Enable(id, false);
      }
      break;
    case 1:
    case 2:
    case 3:
      for (int id : {kIdRaw3, kIdData, kIdMsg5}) Enable(id, true);
      break;
    case 4:
      host_.SetCanvasView(5);
      for (int id : {kIdRaw3, kIdData}) Enable(id, false);
      break;
    case 6:
      host_.SetCanvasView(5);
      for (int id : {kIdRaw3, kIdData, kIdRec, kIdLiveView}) Enable(id, false);
      break;
    case 8:
      for (int id : {kIdMsg8, kIdRaw3, kIdData, kIdMsg5}) Enable(id, true);
      break;
    case 10:
      host_.SetCanvasView(5);
      for (int id : {kIdRaw3, kIdData, kIdClear, kIdRec, kIdLiveView}) Enable(id, false);
      break;
    default:
      break;
  }
}

void TopStrip::ShowSlots(bool withHighlights) {
  const ChannelSlots& slots = g_channelSlots;
  if (withHighlights) {
    for (int k = 0; k < kSlots; ++k) Paint(kIdHighlight0 + k, kNeutralColour);
  }
  for (int k = 0; k < kSlots; ++k) {
    Show(kIdChannel0 + k, true, false);
    control(kIdChannelChoice0 + k).shown = true;
    if (withHighlights) Show(kIdHighlight0 + k, true, false);
  }
  for (int k = 0; k < UsableSlots(); ++k) {
    Enable(kIdChannel0 + k, true);
    Enable(kIdHighlight0 + k, true);
    Enable(kIdChannelChoice0 + k, true);
    const bool lit = slots.selectedChannel == kOverviewChannel || (highlightMask_ & (1u << k)) != 0;
    Paint(kIdHighlight0 + k, lit ? SlotColour(k) : kNeutralColour);
  }
}

void TopStrip::ShowGroup(Group g, bool touchMonitor) {
  switch (g) {
    case kListGroup:
      for (int id : {kIdFrameNumber, kIdGoToFrame, kIdHidePing, kIdShowGpi, kIdSearchField, kIdSearchStart}) {
        Show(id, true, true);
      }
      for (int id : kListKindIds) Show(id, true, true);
      break;
    case kConfigGroup: {
      const bool open = host_.BoardIsOpen();
      for (int id : {kIdHwConfig, kIdTrigger, kIdPxmMonitor}) Show(id, true, open);
      for (int id : {kIdPlatform, kIdGpiConfig}) Show(id, true, true);
      for (int id : kStatisticsIds) Show(id, true, true);
      ShowItemCodeButtons(true);
      break;
    }
    case kRegisterGroup:
      Show(kIdGoToFrame, true, true);
      Show(kIdFrameNumber, true, true);
      Show(kIdOverview, true, true);
      // A recording start puts the lane back to 0 while the buttons are hidden.
      for (int k = 0; k < kLanes; ++k) {
        Show(kIdLane0 + k, true, true);
        Paint(kIdLane0 + k, k == g_channelSlots.shownDataLane ? kSelectedColour : kWhiteColour);
      }
      ShowSlots(true);
      slotGroupShown_ = true;
      break;
    case kDeviceGroup:
      Show(kIdOverview, true, true);
      ShowSlots(false);
      slotGroupShown_ = true;
      break;
  }
  monitorPageShown_ = true;
  if (!touchMonitor) return;
  host_.ShowMonitor(true);
  switch (g) {
    case kListGroup:
      host_.SelectPortItem();
      break;
    case kConfigGroup:
      host_.SelectStatisticsItem();
      break;
    case kRegisterGroup:
      host_.SelectRegisterItem();
      break;
    case kDeviceGroup:
      host_.SelectDeviceItem();
      break;
  }
}

void TopStrip::HideGroup(Group g) {
  std::vector<int> ids;
  switch (g) {
    case kListGroup:
      ids = {kIdFrameNumber, kIdGoToFrame, kIdHidePing, kIdShowGpi, kIdSearchField, kIdSearchStart};
      ids.insert(ids.end(), std::begin(kListKindIds), std::end(kListKindIds));
      break;
    case kConfigGroup:
      ids.assign(std::begin(kConfigIds), std::end(kConfigIds));
      ids.insert(ids.end(), std::begin(kStatisticsIds), std::end(kStatisticsIds));
      ShowItemCodeButtons(false);
      break;
    case kRegisterGroup:
    case kDeviceGroup:
      if (g == kRegisterGroup) {
        ids = {kIdGoToFrame, kIdFrameNumber};
        for (int k = 0; k < kLanes; ++k) ids.push_back(kIdLane0 + k);
      }
      ids.push_back(kIdOverview);
      slotGroupShown_ = false;
      for (int k = 0; k < kSlots; ++k) {
        ids.push_back(kIdChannel0 + k);
        ids.push_back(kIdHighlight0 + k);
        ids.push_back(kIdChannelChoice0 + k);
      }
      break;
  }
  for (int id : ids) Show(id, false, false);
  monitorPageShown_ = false;
  if (!quiet_) host_.ShowMonitor(false);
}

void TopStrip::ShowViewPage(int page) {
  switch (page) {
    case 3:
      HideGroup(kListGroup);
      HideGroup(kConfigGroup);
      HideGroup(kDeviceGroup);
      ShowGroup(kRegisterGroup, true);
      break;
    case 5:
      HideGroup(kConfigGroup);
      HideGroup(kRegisterGroup);
      HideGroup(kDeviceGroup);
      ShowGroup(kListGroup, true);
      break;
    case 8:
      HideGroup(kListGroup);
      HideGroup(kConfigGroup);
      HideGroup(kRegisterGroup);
      HideGroup(kDeviceGroup);
      host_.ShowMonitor(true);
      host_.SelectListItem();
      monitorListShown_ = true;
      return;
    case 9:
      HideGroup(kListGroup);
      HideGroup(kRegisterGroup);
      HideGroup(kDeviceGroup);
      ShowGroup(kConfigGroup, true);
      break;
    case 10:
      HideGroup(kListGroup);
      HideGroup(kConfigGroup);
      HideGroup(kRegisterGroup);
      ShowGroup(kDeviceGroup, true);
      break;
    default:
      return;
  }
  monitorListShown_ = false;
}

void TopStrip::ShowTraceButtons(bool show) {
  // The monitor panel leaves its page only after the next strip page has
  // shown its group: a register or device group shown by then keeps its
  // selectors, which only move back.
  const bool keep = !show && slotGroupShown_;
  for (int k = 0; k < kSlots; ++k) {
    ControlState& button = control(kIdChannel0 + k);
    ControlState& choice = control(kIdChannelChoice0 + k);
    button.x = choice.x = (show ? 330 : 230) + 100 * k;
    if (show) {
      Show(kIdChannel0 + k, true, false);
      choice.shown = true;
    } else if (!keep) {
      Show(kIdChannel0 + k, false, false);
      Show(kIdChannelChoice0 + k, false, false);
    }
  }
  if (!show) return;
  for (int k = 0; k < UsableSlots(); ++k) {
    Enable(kIdChannel0 + k, true);
    Enable(kIdChannelChoice0 + k, true);
  }
}

void TopStrip::SetCheckAndEnable(bool enable) {
  Enable(kIdRaw3, enable);
  Enable(kIdData, enable);
}

// ------------------------------------------------------ capture and traffic

void TopStrip::StartFullRecording() {
  control(kIdClear).label = "STOP";
  // The new capture owns the temporary files: the end of a decode aborted
  // before it must not clear them.
  abortRequested_ = false;
  for (int id : {kIdRec, kIdLiveView, kIdScript}) Enable(id, false);
  host_.ClearCaptureOffsets();
  host_.ResetCounters();
  host_.ClearTempFiles();
  host_.StartRecording();
  Show(kIdRecIndicator, true, true);
}

void TopStrip::StartMessageRecording() {
  control(kIdClear).label = "STOP";
  abortRequested_ = false;
  for (int id : {kIdRec, kIdLiveView, kIdScript}) Enable(id, false);
  host_.StartLiveView();
  Show(kIdLiveIndicator, true, true);
}

void TopStrip::StopRecording() {
  ControlState& clear = control(kIdClear);
  if (clear.label == "ABORT" || clear.label == "CLEAR") {
    if (clear.label == "ABORT") {
      abortRequested_ = true;
      host_.AbortFileJobs();
    }
    host_.SetAnalyzerMode(0);
    ApplyMode(0);
    host_.ClearCaptureOffsets();
    host_.ResetCounters();
    host_.ClearTempFiles();
    clear.label = "CLEAR";
    return;
  }
  clear.label = "ABORT";
  host_.StopCapture();
  for (int id : {kIdRec, kIdLiveView, kIdScript}) Enable(id, true);
  Show(kIdRecIndicator, false, false);
  Show(kIdLiveIndicator, false, false);
  g_listState.loadedListKind = -1;
  g_listState.listKind = 4;
  host_.SetCanvasView(5);
  ShowViewPage(5);
  PaintListKinds(kIdSynthetic);
}

void TopStrip::SetInfoText(const std::string& text) {
  // A file job can end after a new capture started (its end reaches the
  // window late under load): STOP stays, or the next stop would clear the
  // running capture's files instead of stopping it.
  if (control(kIdClear).label == "STOP") return;
  control(kIdClear).label = text;
  abortRequested_ = false;
}

void TopStrip::OnPlay(bool generatorPlaying, bool clockStopped) {
  if (generatorPlaying && clockStopped) {
    host_.RestartClock();
  } else {
    host_.Play();
  }
}

void TopStrip::OnGeneratorStop(int analyzerMode) {
  host_.StopGenerator();
  if (analyzerMode != 9 && analyzerMode != 10) return;
  for (int id : {kIdClear, kIdRec, kIdLiveView}) Enable(id, true);
  host_.StopCapture();
}

void TopStrip::ShowClockRestart(bool stopped) {
  ControlState& play = control(kIdPlay);
  play.colour = stopped ? kClockRestartColour : kPlayColour;
  play.label = stopped ? "Restart CLK" : "PLAY";
}

void TopStrip::UpdateRecIndicator(bool limitEnabled) { control(kIdRec).label = limitEnabled ? "REC *" : "REC"; }

void TopStrip::FollowTriggers(bool armed) {
  ControlState& rec = control(kIdRec);
  const bool shown = rec.label == "REC @ TRIG";
  if (armed && !shown) rec.label = "REC @ TRIG";
  if (!armed && shown) rec.label = "     REC";
}

void TopStrip::OnHardwareConnected() {
  for (int id :
       {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdScript, kIdPlay, kIdGenStop, kIdRec, kIdClear, kIdLiveView}) {
    Enable(id, true);
  }
}

void TopStrip::DisableHardwareButtons() {
  for (int id : {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlay, kIdGenStop, kIdRec, kIdClear, kIdLiveView}) {
    Enable(id, false);
  }
}

// ---------------------------------------------------------------- selectors

void TopStrip::SetButtonColours(int view) {
  for (int id : {kIdRaw3, kIdData, kIdMsg5, kIdMonitor, kIdRaw7, kIdMsg8}) Paint(id, kNeutralColour);
  int selected = 0;
  switch (view) {
    case 2:
    case 10:
      selected = kIdData;
      break;
    case 3:
      selected = kIdRaw3;
      break;
    case 5:
      selected = kIdMsg5;
      break;
    case 6:
      selected = kIdMonitor;
      break;
    case 7:
      selected = kIdRaw7;
      break;
    case 8:
      selected = kIdMsg8;
      break;
    default:
      break;
  }
  if (selected != 0) Paint(selected, kSelectedColour);
}

void TopStrip::PaintListKinds(int selected) {
  for (int id : kListKindIds) Paint(id, id == selected ? kSelectedColour : kWhiteColour);
}

void TopStrip::SelectListKind(int id) {
  const int kind = ListKindOf(id);
  if (kind < 0) return;
  g_listState.listKind = kind;
  host_.SetCanvasView(5);
  ShowViewPage(5);
  PaintListKinds(id);
}

void TopStrip::StartSearch(const std::string& text) {
  g_listState.listKind = 7;
  host_.SetCanvasView(5);
  ShowViewPage(5);
  // The event-list kinds keep their colours.
  for (int id : {kIdExploded, kIdDetailed, kIdSynthetic, kIdApplication}) Paint(id, kWhiteColour);
  Paint(kIdSearch, kSelectedColour);
  host_.Search(text);
}

void TopStrip::SelectConfigItem(int id) {
  for (int k = 1; k <= 6; ++k) {
    if (kConfigIds[k - 1] != id) continue;
    host_.SelectMonitorItem(0x01000000 + 0x100 * k);
    for (int other : {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlatform, kIdGpiConfig, kIdDebug}) {
      Paint(other, other == id ? kSelectedColour : kWhiteColour);
    }
    Paint(kIdStatistics, kWhiteColour);
    return;
  }
}

void TopStrip::SelectLane(int id) {
  if (id < kIdLane0 || id >= kIdLane0 + kLanes) return;
  g_channelSlots.shownDataLane = id - kIdLane0;
  for (int k = 0; k < kLanes; ++k) Paint(kIdLane0 + k, kIdLane0 + k == id ? kSelectedColour : kWhiteColour);
  host_.RepaintMonitor();
}

void TopStrip::SelectStatistics() {
  host_.SelectMonitorItem(0x20000000);
  for (int id : kConfigIds) Paint(id, kWhiteColour);
  Paint(kIdStatistics, kSelectedColour);
}

void TopStrip::SetStatisticsMode(int id) {
  const int mode = id - kIdStatisticsMode1 + 1;
  if (mode < 1 || mode > 3) return;
  for (int k = 0; k < 3; ++k) Paint(kIdStatisticsMode1 + k, k + 1 == mode ? kSelectedColour : kWhiteColour);
  host_.SetStatisticsMode(mode);
}

void TopStrip::ToggleRightPage(int page) {
  if (page < 1 || page > 4) return;
  constexpr int buttons[] = {kIdPresets, kIdDataCfg, kIdFilter};
  if (!rightPageOpen_[page]) {
    for (int p = 1; p <= 3; ++p) Paint(buttons[p - 1], p == page ? kSelectedColour : kWhiteColour);
    host_.SetRightPanelMode(page);
    for (int p = 1; p <= 4; ++p) rightPageOpen_[p] = p == page;
    host_.SetRightPanelWidth(page);
  } else {
    for (int id : buttons) Paint(id, kWhiteColour);
    rightPageOpen_.fill(false);
    host_.SetRightPanelWidth(0);
  }
}

void TopStrip::SetHidePing(bool on) {
  control(kIdHidePing).checked = on;
  g_listState.hidePing = on;
  g_listState.loadedListKind = 0;
  host_.ReloadListKind();
}

void TopStrip::SetShowGpi(bool on) {
  control(kIdShowGpi).checked = on;
  g_listState.showGpi = on;
  g_listState.loadedListKind = 0;
  host_.ReloadListKind();
}

void TopStrip::ChooseErrorKind(const std::string& text) {
  errorKind_ = 0;
  const auto& names = ErrorKindNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) errorKind_ = static_cast<int>(i);
  }
  control(kIdErrorKind).selection = errorKind_;
}

// ------------------------------------------------------------ data channels

void TopStrip::UpdateDataConfig(const std::array<uint8_t, 180>& portSeen) {
  ChannelSlots& slots = g_channelSlots;
  highlightMask_ = 0;
  host_.ClearDataName();
  for (int k = 0; k < kSlots; ++k) {
    control(kIdChannelChoice0 + k).items.clear();
    Paint(kIdHighlight0 + k, kNeutralColour);
    Paint(kIdChannel0 + k, kNeutralColour);
    slots.slotSelected[k] = -1;
    slots.slotHighlightCodeMonitor[k] = -1;
    slots.slotChannel[k] = -1;
    control(kIdChannel0 + k).label.clear();
    control(kIdChannel0 + k).tooltip.clear();
  }
  currentChannel_ = 512;
  slots.dataConfigCount = 0;
  auto offer = [&](int n, int code, const std::string& label, const std::string& tooltip) {
    for (int k = 0; k < kSlots; ++k) control(kIdChannelChoice0 + k).items.push_back(label);
    if (n < kSlots) {
      slots.slotChannel[n] = code;
      ControlState& button = control(kIdChannel0 + n);
      button.label = label;
      button.tooltip = tooltip;
      button.colour = kNeutralColour;
      button.enabled = true;
      Paint(kIdHighlight0 + n, kNeutralColour);
      Enable(kIdHighlight0 + n, true);
    }
    choiceCode_[n] = code;
    slots.dataConfigCode[n] = static_cast<uint8_t>(code == kUserChoiceCode ? kUserChannel : code);
    slots.dataConfigCount = n + 1;
  };
  offer(0, kUserChoiceCode, "Data Cfg", "Manual Data Cfg");
  for (int i = 0; i < 180; ++i) {
    // The choice lists hold 256 entries: a larger count cannot happen with
    // 180 codes, but the bound keeps the tables safe.
    if (portSeen[i] == 0 || slots.dataConfigCount >= 256) continue;
    offer(slots.dataConfigCount, i, TopStripFormat("Dev %d Port %d", i / 15, i % 15),
          TopStripFormat("Device %d Port %d", i / 15, i % 15));
  }
  for (int k = 0; k < kSlots; ++k) {
    ControlState& choice = control(kIdChannelChoice0 + k);
    choice.selection = k < static_cast<int>(choice.items.size()) ? k : -1;
  }
  UpdateChannelColours();
  slots.selectedChannel = kOverviewChannel;
  Paint(kIdOverview, kOverviewOnColour);
}

void TopStrip::UpdateChannelColours() {
  ChannelSlots& slots = g_channelSlots;
  for (int i = 0; i < 180; ++i) slots.channelColour[i] = PackedColour(SlotColour(i));
  for (int k = 0; k < kSlots; ++k) {
    const int code = slots.slotChannel[k];
    if (code >= 0 && code < 180) slots.channelColour[code] = PackedColour(SlotColour(k));
  }
}

void TopStrip::ChooseChannel(int slot, int entry) {
  if (slot < 0 || slot >= kSlots) return;
  ChannelSlots& slots = g_channelSlots;
  ControlState& choice = control(kIdChannelChoice0 + slot);
  if (entry < 0 || entry >= static_cast<int>(choice.items.size()) || entry >= slots.dataConfigCount) return;
  choice.selection = entry;
  const std::string text = choice.items[entry];
  Paint(kIdOverview, kNeutralColour);
  const int code = choiceCode_[entry] == kUserChoiceCode ? kUserChannel : choiceCode_[entry];
  slots.selectedChannel = code;
  slots.slotChannel[slot] = code;
  ControlState& button = control(kIdChannel0 + slot);
  button.label = text;
  button.tooltip = text;
  for (int k = 0; k < kSlots; ++k) {
    Paint(kIdChannel0 + k, kNeutralColour);
    slots.slotSelected[k] = -1;
  }
  Paint(kIdChannel0 + slot, SlotColour(slot));
  slots.slotSelected[slot] = code;
  if (control(kIdHighlight0 + slot).colour != kNeutralColour) {
    Paint(kIdHighlight0 + slot, SlotColour(slot));
    slots.slotHighlightCodeMonitor[slot] = code;
  }
  UpdateChannelColours();
}

void TopStrip::SelectChannel(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  ChannelSlots& slots = g_channelSlots;
  Paint(kIdOverview, kNeutralColour);
  if (slots.selectedChannel == kOverviewChannel) {
    for (int i = 0; i < UsableSlots(); ++i) {
      Paint(kIdHighlight0 + i, (highlightMask_ & (1u << i)) != 0 ? SlotColour(i) : kNeutralColour);
    }
  }
  highlightMask_ &= ~(1u << 8);
  for (int k = 0; k < kSlots; ++k) {
    Paint(kIdChannel0 + k, kNeutralColour);
    slots.slotSelected[k] = -1;
  }
  Paint(kIdChannel0 + slot, SlotColour(slot));
  int code = slots.slotChannel[slot];
  // The user data configuration is no port: its code is 1000 before a choice
  // and 180 after one, and neither may reach the monitor panel as a device.
  if (code == kUserChoiceCode || code == kUserChannel) {
    code = kUserChannel;
  } else if (code >= 0) {
    host_.SetMonitorPort(code / 15, code % 15);
  }
  slots.selectedChannel = code;
  currentChannel_ = code;
  if (code >= 0 && code <= kUserChannel) slots.channelColour[code] = PackedColour(SlotColour(slot));
  slots.slotSelected[slot] = code;
}

void TopStrip::ToggleHighlight(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  ChannelSlots& slots = g_channelSlots;
  if (slots.selectedChannel == kOverviewChannel) return;
  if (highlightOn_[slot]) {
    highlightOn_[slot] = false;
    slots.slotHighlightCode[slot] = slots.slotHighlightCodeMonitor[slot] = -1;
    Paint(kIdHighlight0 + slot, kNeutralColour);
    highlightMask_ &= ~(1u << slot);
  } else {
    highlightOn_[slot] = true;
    int code = slots.slotChannel[slot];
    if (code == kUserChoiceCode) code = kUserChannel;
    slots.slotHighlightCode[slot] = slots.slotHighlightCodeMonitor[slot] = code;
    highlightMask_ |= 1u << slot;
    Paint(kIdHighlight0 + slot, SlotColour(slot));
    currentChannel_ = code;
  }
}

void TopStrip::ShowOverview() {
  g_channelSlots.selectedChannel = kOverviewChannel;
  Paint(kIdOverview, kOverviewOnColour);
  for (int i = 0; i < UsableSlots(); ++i) {
    Paint(kIdChannel0 + i, kNeutralColour);
    Paint(kIdHighlight0 + i, SlotColour(i));
  }
  highlightMask_ |= 1u << 8;
}

void TopStrip::GoToFrame(const std::string& text) {
  // Text that is no number reads as 0; so does one past 32 bits.
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  const bool number = end != text.c_str() && text.find('-') == std::string::npos;
  host_.ReadListIndex(number && n <= 0xFFFFFFFFull ? static_cast<uint32_t>(n) : 0);
}

}  // namespace nelvo::views
