/*
 * Keeps the top strip as a map of control states and changes them as modes, view pages and capture
 * buttons require, with effects on other windows going out through TopStripHost. A view page hides
 * the other groups before it shows its own, because groups share controls. The clear button's
 * label is working state: a start writes "STOP", and StopRecording, StopRunningCapture and
 * SetInfoText decide by it. Slot and list choices live in the globals g_channelSlots and
 * g_listState. Lookups after the constructor's first loop use at(), so an id absent from
 * StripControls() throws std::out_of_range.
 */
#include "nelvo/backend/views/frame/top_strip.h"

#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip_groups.h"

namespace nelvo::views {

// One global for the whole program. Constructing a TopStrip resets its count, lane, selections and
// highlight codes, but leaves slotChannel and selectedChannel as they were.
ChannelSlots g_channelSlots;

TopStrip::TopStrip(TopStripHost& host) : host_(host) {
  for (const StripControl& spec : StripControls()) {
    // This is the one place where operator[] creates entries, so it has to run before anything
    // that calls Show, Enable or Paint.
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
  // Fills codes 0-179 with default colours. The table has 181 entries, and the last one, for
  // kUserChannel, is not written here.
  for (int i = 0; i < 180; ++i) slots.channelColour[i] = PackedColour(SlotColour(i));

  // The monitor panel is left alone: it is not attached yet.
  quiet_ = true;
  // With quiet_ set, HideGroup skips its host call to ShowMonitor; the false passed to ShowGroup
  // below has the same effect there.
  HideGroup(kConfigGroup);
  HideGroup(kListGroup);
  HideGroup(kRegisterGroup);
  // Has to follow the hiding of the register group, which shares the frame number and go-to-frame
  // controls with the list group and would hide them again.
  ShowGroup(kListGroup, false);
  quiet_ = false;
  // ShowGroup has just set this to true, although no monitor page was opened.
  monitorPageShown_ = false;
  DisableHardwareButtons();
}

void TopStrip::Show(int id, bool show, bool enable) {
  ControlState& s = controls_.at(id);
  s.shown = show;
  s.enabled = enable;
}

void TopStrip::Enable(int id, bool enable) { controls_.at(id).enabled = enable; }

// The number of slots that have a channel behind them, capped at kSlots: a count of 3 gives 3, a
// count of 12 gives 8, and 0 before the first UpdateDataConfig.
int TopStrip::UsableSlots() const {
  return g_channelSlots.dataConfigCount < kSlots ? g_channelSlots.dataConfigCount : kSlots;
}

// ------------------------------------------------------------ modes, pages

void TopStrip::ApplyMode(int mode) {
  // Acts on changes only. As appliedMode_ starts at 0, ApplyMode(0) on a new strip does nothing,
  // and the same mode applied twice does not undo button changes made in between.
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
      // Mode 9 locks the capture buttons on top of what mode 0 does; OnGeneratorStop enables them
      // again for modes 9 and 10.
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
      // Other numbers, such as 5 or 7, change no control but are still remembered as the applied
      // mode.
      break;
  }
}

// Shows all eight selectors disabled first, then enables the usable ones. With two channels
// configured, slots 0 and 1 respond and slots 2-7 are visible but dead.
void TopStrip::ShowSlots(bool withHighlights) {
  const ChannelSlots& slots = g_channelSlots;
  if (withHighlights) {
    for (int k = 0; k < kSlots; ++k) Paint(kIdHighlight0 + k, kNeutralColour);
  }
  for (int k = 0; k < kSlots; ++k) {
    Show(kIdChannel0 + k, true, false);
    // Sets only the shown flag, so the choice box keeps the enabled state it had; the loop below
    // enables the usable ones.
    control(kIdChannelChoice0 + k).shown = true;
    if (withHighlights) Show(kIdHighlight0 + k, true, false);
  }
  for (int k = 0; k < UsableSlots(); ++k) {
    Enable(kIdChannel0 + k, true);
    Enable(kIdHighlight0 + k, true);
    Enable(kIdChannelChoice0 + k, true);
    // In the overview every usable slot is lit whatever the mask says. Otherwise bit k decides: a
    // mask of 5 lights slots 0 and 2.
    const bool lit = slots.selectedChannel == kOverviewChannel || (highlightMask_ & (1u << k)) != 0;
    Paint(kIdHighlight0 + k, lit ? SlotColour(k) : kNeutralColour);
  }
}

// Shows the group's controls and, if touchMonitor is set, opens the monitor panel and then selects
// the group's item in it. It hides nothing, so callers hide the other groups first.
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
      // These three need an open board: without one they are visible but disabled. The state is
      // read once here, so a board opened later relies on OnHardwareConnected to enable them.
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

// Hides and disables the group's controls, including those that another group also uses. Calling
// it after ShowGroup for a different group can therefore remove controls from the page just shown.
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
      // The register group is the device group plus frame navigation and lanes, so hiding it also
      // takes away the overview button and all slot selectors.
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
  // Each call closes the monitor panel, which is why ShowGroup, or ShowMonitor(true) for page 8,
  // has to come last.
  if (!quiet_) host_.ShowMonitor(false);
}

// Switches pages by hiding first and showing last. On page 3 the order matters twice: hiding the
// list group would take the frame number field away from the register group, and would clear
// monitorPageShown_.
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
      // Returns early so that monitorListShown_ stays true. No strip group is shown on this page,
      // so monitorPageShown_ stays false after the HideGroup calls.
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
      // An unknown page changes nothing, not even monitorListShown_.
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
    // Button and choice box move together in steps of 100: slot 2 sits at x 530 with the trace
    // buttons shown and at 430 without. The move happens even when the selectors are kept.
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

// Changes only the enabled flags; the checked state of the two controls is not touched.
void TopStrip::SetCheckAndEnable(bool enable) {
  Enable(kIdRaw3, enable);
  Enable(kIdData, enable);
}

// ------------------------------------------------------ capture and traffic

bool TopStrip::StartFullRecording() {
  // REC is disabled while a live view runs; its files are that capture's.
  if (capture_ == Capture::kLiveView) return false;
  capture_ = Capture::kRecording;
  // From here on the clear button acts as the stop button, because StopRecording chooses its
  // branch by this label.
  control(kIdClear).label = "STOP";
  // The new capture owns the temporary files: the end of a decode aborted
  // before it must not clear them.
  abortRequested_ = false;
  for (int id : {kIdRec, kIdLiveView, kIdScript}) Enable(id, false);
  host_.ClearCaptureOffsets();
  host_.ResetCounters();
  // Clearing comes before StartRecording, so that it cannot remove what the new recording writes.
  host_.ClearTempFiles();
  host_.StartRecording();
  Show(kIdRecIndicator, true, true);
  return true;
}

// Mirrors StartFullRecording for a live view, but makes no calls itself to reset offsets and
// counters or to clear temporary files.
bool TopStrip::StartMessageRecording() {
  if (capture_ == Capture::kRecording) return false;
  capture_ = Capture::kLiveView;
  control(kIdClear).label = "STOP";
  abortRequested_ = false;
  for (int id : {kIdRec, kIdLiveView, kIdScript}) Enable(id, false);
  host_.StartLiveView();
  Show(kIdLiveIndicator, true, true);
  return true;
}

// One button with several meanings, told apart by its label. During a capture, "STOP" ends it and
// becomes "ABORT"; a press on "ABORT" aborts the file jobs, clears the capture and leaves "CLEAR";
// a press on "CLEAR" clears again.
void TopStrip::StopRecording() {
  ControlState& clear = control(kIdClear);
  if (clear.label == "ABORT" || clear.label == "CLEAR") {
    if (clear.label == "ABORT") {
      abortRequested_ = true;
      // Jobs are told to abort before the temporary files are cleared further down.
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
  // The label changes before the capture is stopped, so a SetInfoText call from then on is no
  // longer ignored.
  clear.label = "ABORT";
  capture_ = Capture::kNone;
  host_.StopCapture();
  for (int id : {kIdRec, kIdLiveView, kIdScript}) Enable(id, true);
  Show(kIdRecIndicator, false, false);
  Show(kIdLiveIndicator, false, false);
  g_listState.loadedListKind = -1;
  g_listState.listKind = 4;
  host_.SetCanvasView(5);
  ShowViewPage(5);
  // Marks the synthetic button to go with the list kind 4 set above.
  PaintListKinds(kIdSynthetic);
}

// The label test keeps a repeated stop command away from the other branch of StopRecording, which
// would clear the temporary files of the capture just stopped.
bool TopStrip::StopRunningCapture() {
  if (control(kIdClear).label != "STOP") return false;
  StopRecording();
  return true;
}

void TopStrip::SetInfoText(const std::string& text) {
  // A file job can end after a new capture started (its end reaches the
  // window late under load): STOP stays, or the next stop would clear the
  // running capture's files instead of stopping it.
  if (control(kIdClear).label == "STOP") return;
  // The text also steers the next press: "ABORT" or "CLEAR" sends StopRecording into its clearing
  // branch.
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
  // Modes 9 and 10 are the ones in which ApplyMode disables these buttons; in other modes a
  // running capture is left alone.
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

// The label itself remembers whether the trigger text is up, so repeated calls change nothing.
// With no trigger armed, a label such as "REC *" from UpdateRecIndicator is left as it is.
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

// The script button is not in this list; capture starts disable it and StopRecording enables it.
void TopStrip::DisableHardwareButtons() {
  for (int id : {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlay, kIdGenStop, kIdRec, kIdClear, kIdLiveView}) {
    Enable(id, false);
  }
}

}  // namespace nelvo::views
