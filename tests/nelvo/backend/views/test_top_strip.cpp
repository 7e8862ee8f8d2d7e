/*
 * Builds a TopStrip on a fake host and checks what each user action or window event does to the
 * strip's controls, to the calls the host receives and to the shared tables g_listState and
 * g_channelSlots. The fixture resets the tables, creates the host and then the strip, so a test
 * begins from the state the constructor leaves. Most tests bring the strip into a known state,
 * clear the host's log, make one call and compare the log and the controls. Because strip, host
 * and tables keep their state within a test, later steps often rely on what earlier ones left
 * behind.
 */
#include "nelvo/backend/views/frame/top_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "nelvo/backend/views/frame/list_state.h"

using namespace nelvo::views;

namespace {

// Records what the strip asks of the windows around it.
struct RecordingHost : TopStripHost {
  // One log shared by most overrides, so a test can compare the order of different requests.
  // SetAnalyzerMode, SelectMonitorItem, SetMonitorPort and ReadListIndex write only to their own
  // vectors, so an empty or exact match of this log says nothing about them. SetCanvasView writes
  // to both.
  std::vector<std::string> calls;
  bool boardOpen = false;
  std::vector<std::pair<int, int>> ports;
  std::vector<uint32_t> frames;
  std::vector<int> items, views, modes;
  // The monitor panel leaving its current page as the register item comes.
  std::function<void()> onRegisterItem;
  bool BoardIsOpen() override { return boardOpen; }
  void SetAnalyzerMode(int mode) override { modes.push_back(mode); }
  void SetCanvasView(int view) override {
    views.push_back(view);
    calls.push_back("view" + std::to_string(view));
  }
  void ShowMonitor(bool show) override { calls.push_back(show ? "monitor+" : "monitor-"); }
  void SelectPortItem() override { calls.push_back("port item"); }
  void SelectStatisticsItem() override { calls.push_back("statistics item"); }
  void SelectRegisterItem() override {
    // Logged before the callback runs, so whatever the callback causes comes after this entry. The
    // check that follows is needed because calling an empty std::function throws.
    calls.push_back("register item");
    if (onRegisterItem) onRegisterItem();
  }
  void SelectDeviceItem() override { calls.push_back("device item"); }
  void SelectListItem() override { calls.push_back("list item"); }
  void SelectMonitorItem(int code) override { items.push_back(code); }
  void SetMonitorPort(int device, int port) override { ports.emplace_back(device, port); }
  void ReloadListKind() override { calls.push_back("reload"); }
  void ReadListIndex(uint32_t frame) override { frames.push_back(frame); }
  void ClearCaptureOffsets() override { calls.push_back("offsets"); }
  void ResetCounters() override { calls.push_back("reset"); }
  void ClearTempFiles() override { calls.push_back("clear files"); }
  void StartRecording() override { calls.push_back("start rec"); }
  void StartLiveView() override { calls.push_back("start live"); }
  void StopCapture() override { calls.push_back("stop capture"); }
  void AbortFileJobs() override { calls.push_back("abort"); }
  void Play() override { calls.push_back("play"); }
  void RestartClock() override { calls.push_back("restart clock"); }
  void StopGenerator() override { calls.push_back("stop generator"); }
  void Search(const std::string& text) override { calls.push_back("search " + text); }
  void SetRightPanelMode(int page) override { calls.push_back("panel mode " + std::to_string(page)); }
  void SetRightPanelWidth(int page) override { calls.push_back("panel width " + std::to_string(page)); }
  void ClearDataName() override { calls.push_back("clear data name"); }
};

// The shared tables start fresh before each strip is built.
struct FreshTables {
  // The tables are globals and outlive a strip. Without this reset, a list kind or a slot choice
  // from one test would still be there when the next fixture builds its strip.
  FreshTables() {
    g_listState = ListState{};
    g_channelSlots = ChannelSlots{};
  }
};

class Strip : public ::testing::Test {
 protected:
  bool Enabled(int id) const { return strip.control(id).enabled; }
  bool Shown(int id) const { return strip.control(id).shown; }
  std::optional<Rgb> Colour(int id) const { return strip.control(id).colour; }
  const std::string& Label(int id) const { return strip.control(id).label; }
  // The enabled state of every control, to see what one call changed.
  std::map<int, bool> EnabledStates() const {
    std::map<int, bool> out;
    for (const auto& [id, s] : strip.controls()) out[id] = s.enabled;
    return out;
  }
  // One byte for each channel code, 1 where a port was seen. The code itself is the index and is
  // not checked, so it must lie in 0 to 179. In these tests 16 reads as Dev 1 Port 1 and 33 as Dev
  // 2 Port 3, which fits device * 15 + port.
  std::array<uint8_t, 180> Ports(std::initializer_list<int> codes) {
    std::array<uint8_t, 180> seen{};
    for (int c : codes) seen[c] = 1;
    return seen;
  }

  // The order of these three members matters. They are built from top to bottom, so the tables are
  // reset before the strip's constructor fills them and the host exists before the strip is given
  // it. They are destroyed in reverse, so the strip goes before its host.
  FreshTables fresh;
  RecordingHost host;
  TopStrip strip{host};
};

// The buttons among which SelectListKind leaves just one in the selected colour. Tests loop over
// the whole array so that a colour left behind on another button is noticed.
constexpr int kListKinds[] = {kIdErrors,   kIdEnumeration, kIdInterrupt,   kIdBankSsp, kIdExploded,
                              kIdDetailed, kIdSynthetic,   kIdApplication, kIdSearch};

}  // namespace

TEST_F(Strip, ControlsAtTheirPlacesInCreationOrder) {
  const auto& controls = StripControls();
  std::set<int> ids;
  // insert returns false in its second member when the id is already in the set. Ids must be
  // unique because controls are looked up by them.
  for (const auto& c : controls) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  // 19 upper controls, 8 x 3 slot controls, scroll bar, choice, 15 list,
  // 6 configuration, 4 statistics, 3 page, 7 lane and 7 item-code controls.
  EXPECT_EQ(controls.size(), 19u + 24u + 2u + 15u + 6u + 4u + 3u + 7u + 7u);
  EXPECT_EQ(controls.front().id, kIdRecIndicator);
  EXPECT_EQ(controls.back().id, kIdItemTime0 + 2);
  struct Place {
    int id, x, y, w, h;
    const char* label;
  };
  // Slot controls stand 100 apart starting at x 230, so slot 7 is at 230 + 7 * 100 = 930,
  // highlight 3 at 530 and choice 1 at 330.
  const Place places[] = {
      {kIdRec, 100, 25, 70, 20, "     REC"},
      {kIdLiveView, 240, 25, 70, 20, "    LiveView"},
      {kIdPlay, 400, 25, 70, 20, "    PLAY"},
      {kIdChannel0 + 7, 930, 140, 100, 25, "Dev 0 Port 8"},
      {kIdHighlight0 + 3, 530, 165, 100, 15, ""},
      {kIdChannelChoice0 + 1, 330, 120, 100, -1, ""},
      {kIdTimeScroll, 200, 75, 500, 20, ""},
      {kIdFrameNumber, 155, 120, 57, 20, "1"},
      {kIdEndTime, 1000, 70, 105, 20, "---.---.---.---"},
      {kIdFilter, 1, 160, 60, 20, "Filter"},
  };
  for (const Place& p : places) {
    auto it = std::find_if(controls.begin(), controls.end(), [&](const StripControl& c) { return c.id == p.id; });
    // ASSERT rather than EXPECT: the checks below dereference the iterator, which is undefined
    // when the id was not found.
    ASSERT_NE(it, controls.end()) << p.id;
    EXPECT_EQ(it->x, p.x) << p.id;
    EXPECT_EQ(it->y, p.y) << p.id;
    EXPECT_EQ(it->width, p.w) << p.id;
    EXPECT_EQ(it->height, p.h) << p.id;
    EXPECT_EQ(it->label, p.label) << p.id;
  }
}

TEST_F(Strip, StateAfterConstruction) {
  // The list group is shown, the other groups and the hardware buttons not.
  for (int id : kListKinds) EXPECT_TRUE(Shown(id) && Enabled(id)) << id;
  EXPECT_EQ(Colour(kIdSynthetic), kSelectedColour);
  EXPECT_EQ(Colour(kIdErrors), kWhiteColour);
  for (int id : {kIdHwConfig, kIdPlatform, kIdDebug, kIdOverview, kIdChannel0, kIdHighlight0 + 7}) {
    EXPECT_FALSE(Shown(id)) << id;
  }
  for (int id : {kIdRec, kIdClear, kIdLiveView, kIdPlay, kIdGenStop, kIdHwConfig, kIdTrigger, kIdPxmMonitor}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Enabled(kIdScript));
  EXPECT_FALSE(Shown(kIdRecIndicator));
  EXPECT_EQ(Colour(kIdRecIndicator), kIndicatorColour);
  EXPECT_FALSE(Shown(kIdMsg1));
  EXPECT_FALSE(Enabled(kIdRaw7));
  EXPECT_EQ(strip.control(kIdErrorKind).selection, 0);
  EXPECT_EQ(strip.control(kIdErrorKind).items.size(), 9u);
  EXPECT_EQ(Label(kIdChannel0), "Dev 0 Port 1");
  // Channel codes past the last slot have a colour before any decode too; code 9 starts with that
  // of slot 1.
  EXPECT_EQ(g_channelSlots.channelColour[9], PackedColour(SlotColour(1)));
  // Red goes into the lowest byte, green into the next and blue into the third: 0 gives 00, 130
  // gives 82 and 255 gives FF, which reads 0x00FF8200 from the top.
  EXPECT_EQ(PackedColour({0, 130, 255}), 0x00FF8200u);
  // The monitor panel is not touched while the strip is built.
  EXPECT_TRUE(host.calls.empty());
}

// Every mode's effect, and a second apply of the same mode that changes
// nothing although the buttons changed in between.
TEST_F(Strip, ApplyModeTable) {
  // The enabled and disabled lists name the controls whose state the mode must write itself. The
  // test first sets them to the opposite, so a control that ApplyMode merely leaves alone fails
  // the check.
  struct Case {
    int mode;
    std::vector<int> enabled, disabled;
    int view;  // 0: none set
    bool hidesGroups;
  };
  const Case cases[] = {
      {0, {}, {kIdRaw3, kIdData, kIdMsg5}, 0, true},
      {1, {kIdRaw3, kIdData, kIdMsg5}, {}, 0, false},
      {2, {kIdRaw3, kIdData, kIdMsg5}, {}, 0, false},
      {3, {kIdRaw3, kIdData, kIdMsg5}, {}, 0, false},
      {4, {}, {kIdRaw3, kIdData}, 5, false},
      {6, {}, {kIdRaw3, kIdData, kIdRec, kIdLiveView}, 5, false},
      {8, {kIdMsg8, kIdRaw3, kIdData, kIdMsg5}, {}, 0, false},
      {9, {}, {kIdRaw3, kIdData, kIdMsg5, kIdClear, kIdRec, kIdLiveView}, 0, true},
      {10, {}, {kIdRaw3, kIdData, kIdClear, kIdRec, kIdLiveView}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RecordingHost h;
    TopStrip s(h);
    s.ApplyMode(c.mode == 1 ? 2 : 1);  // a different mode first, so this one applies
    s.OnHardwareConnected();
    for (int id : c.enabled) s.control(id).enabled = false;
    for (int id : c.disabled) s.control(id).enabled = true;
    // Drops what the preparing mode and the hardware connection logged, so the view and the first
    // call checked below come from the mode under test.
    h.views.clear();
    h.calls.clear();
    s.ApplyMode(c.mode);
    EXPECT_EQ(s.applied_mode(), c.mode);
    for (int id : c.enabled) EXPECT_TRUE(s.control(id).enabled) << id;
    for (int id : c.disabled) EXPECT_FALSE(s.control(id).enabled) << id;
    EXPECT_EQ(h.views, c.view ? std::vector<int>{c.view} : std::vector<int>{});
    EXPECT_EQ(s.control(kIdSynthetic).shown, !c.hidesGroups);
    if (c.hidesGroups) {
      EXPECT_EQ(h.calls.front(), "monitor-");
      EXPECT_FALSE(s.monitor_list_shown());
    }
    // Twice: nothing changes, even after a user action.
    for (int id : c.disabled) s.control(id).enabled = true;
    s.control(kIdSynthetic).shown = true;
    h.calls.clear();
    s.ApplyMode(c.mode);
    for (int id : c.disabled) EXPECT_TRUE(s.control(id).enabled) << id;
    // Modes 0 and 9 hide this button when they take effect, so it stays shown here only because
    // the repeated apply returns without doing its work.
    EXPECT_TRUE(s.control(kIdSynthetic).shown);
    EXPECT_TRUE(h.calls.empty());
  }
}

TEST_F(Strip, ModeZeroFirstHasNoEffect) {
  strip.ApplyMode(0);
  EXPECT_TRUE(Shown(kIdSynthetic));  // the applied mode starts at 0
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(Strip, ViewPagesShowTheirGroupAndTheMonitorItem) {
  struct Case {
    int page;
    int shown, hidden;
    const char* item;
    bool listShown;
  };
  const Case cases[] = {
      {3, kIdHighlight0, kIdSynthetic, "register item", false},
      {5, kIdSynthetic, kIdChannel0, "port item", false},
      {8, 0, kIdSynthetic, "list item", true},
      {9, kIdPlatform, kIdSynthetic, "statistics item", false},
      {10, kIdChannelChoice0, kIdSynthetic, "device item", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    host.calls.clear();
    strip.ShowViewPage(c.page);
    // Page 8 has 0 here because it brings up the monitor list rather than a group of the strip's
    // buttons.
    if (c.shown != 0) { EXPECT_TRUE(Shown(c.shown)); }
    EXPECT_FALSE(Shown(c.hidden));
    // Guards the index size() - 2 below, which would wrap round to a huge number on an empty log.
    ASSERT_GE(host.calls.size(), 2u);
    // The monitor is shown first and its item selected afterwards, as the last two requests of the
    // page change.
    EXPECT_EQ(host.calls[host.calls.size() - 2], "monitor+");
    EXPECT_EQ(host.calls.back(), c.item);
    EXPECT_EQ(strip.monitor_list_shown(), c.listShown);
    EXPECT_EQ(strip.monitor_page_shown(), c.page != 8);
  }
  // The device group keeps the highlight buttons' visibility; Debug is never
  // shown.
  strip.ShowViewPage(10);
  // The register page showed these buttons and a later page hid them, so the device page, which
  // leaves them as they are, finds them hidden.
  EXPECT_FALSE(Shown(kIdHighlight0));
  strip.ShowViewPage(9);
  EXPECT_FALSE(Shown(kIdDebug));
  EXPECT_FALSE(Enabled(kIdHwConfig));
  // The strip asks for the board's state while it shows the page. Changing the flag alone does
  // nothing to the button, so the page is shown once more.
  host.boardOpen = true;
  strip.ShowViewPage(9);
  EXPECT_TRUE(Enabled(kIdHwConfig));
}

// Visibility comes from the page, the enabled state from the decoded ports. Until UpdateDataConfig
// has run no slot is usable, whereas a decode that finds no port still enables slot 0.
TEST_F(Strip, SlotsBeforeTheFirstDecodeAreDisabled) {
  strip.ShowViewPage(3);
  for (int k = 0; k < kSlots; ++k) {
    EXPECT_TRUE(Shown(kIdChannel0 + k));
    EXPECT_FALSE(Enabled(kIdChannel0 + k));
    EXPECT_FALSE(Enabled(kIdHighlight0 + k));
  }
}

// The CLEAR button's states, with the stop command while it reads CLEAR.
TEST_F(Strip, ClearStopAbortTable) {
  strip.OnHardwareConnected();
  EXPECT_EQ(Label(kIdClear), "CLEAR");

  strip.StartFullRecording();
  EXPECT_EQ(Label(kIdClear), "STOP");
  // The clearing calls come before the start, so they fall on the data of the previous capture and
  // not on that of the new one.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"offsets", "reset", "clear files", "start rec"}));
  EXPECT_TRUE(Shown(kIdRecIndicator) && Enabled(kIdRecIndicator));
  for (int id : {kIdRec, kIdLiveView, kIdScript}) EXPECT_FALSE(Enabled(id)) << id;

  host.calls.clear();
  // Written straight into the table as the errors kind, 11, so that the check for kind 4 below
  // shows that StopRecording itself went back to the synthetic list.
  g_listState.listKind = 11;
  strip.StopRecording();
  EXPECT_EQ(Label(kIdClear), "ABORT");
  EXPECT_EQ(host.calls.front(), "stop capture");
  EXPECT_FALSE(Shown(kIdRecIndicator));
  for (int id : {kIdRec, kIdLiveView, kIdScript}) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_EQ(g_listState.listKind, 4);
  EXPECT_EQ(g_listState.loadedListKind, -1);
  EXPECT_EQ(Colour(kIdSynthetic), kSelectedColour);
  EXPECT_EQ(Colour(kIdErrors), kWhiteColour);

  // The file thread ends the conversion.
  strip.SetInfoText("CLEAR");
  EXPECT_EQ(Label(kIdClear), "CLEAR");

  // ABORT pressed: abandons the conversion and clears.
  strip.StartMessageRecording();
  EXPECT_TRUE(Shown(kIdLiveIndicator));
  strip.StopRecording();
  host.calls.clear();
  // A mode other than 0 has to be in force here. ApplyMode returns early when the mode is already
  // applied, so from mode 0 the abort's return to 0 would have no effect and the monitor calls
  // expected below would not appear.
  strip.ApplyMode(3);
  strip.StopRecording();
  EXPECT_EQ(Label(kIdClear), "CLEAR");
  EXPECT_TRUE(strip.abort_requested());
  // The file jobs are told to abort before the offsets, counters and temporary files are cleared.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"abort", "monitor-", "monitor-", "monitor-", "monitor-", "offsets",
                                                  "reset", "clear files"}));
  EXPECT_EQ(host.modes.back(), 0);
  EXPECT_EQ(strip.applied_mode(), 0);

  // The stop command while the label reads CLEAR clears, stops nothing.
  host.calls.clear();
  strip.StopRecording();
  EXPECT_EQ(Label(kIdClear), "CLEAR");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"offsets", "reset", "clear files"}));
}

// The stop commands stop only what runs: during a conversion (ABORT) and
// with nothing to convert (CLEAR) they change nothing.
TEST_F(Strip, StopCommandsLeaveAStoppedRecordingAlone) {
  strip.OnHardwareConnected();
  for (const char* label : {"CLEAR", "ABORT"}) {
    strip.SetInfoText(label);
    host.calls.clear();
    // Unlike StopRecording, which clears on CLEAR and abandons on ABORT, this call acts only while
    // a capture runs. Its result tells the caller whether it stopped one.
    EXPECT_FALSE(strip.StopRunningCapture()) << label;
    EXPECT_EQ(Label(kIdClear), label);
    EXPECT_TRUE(host.calls.empty()) << label;
    EXPECT_FALSE(strip.abort_requested()) << label;
  }
  strip.SetInfoText("CLEAR");
  strip.StartFullRecording();
  host.calls.clear();
  EXPECT_TRUE(strip.StopRunningCapture());
  EXPECT_EQ(Label(kIdClear), "ABORT");
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.front(), "stop capture");
}

// A start of the other kind while a capture runs starts nothing and leaves
// the strip as it is; a start of the same kind runs again, and once STOP was
// pressed either kind starts.
TEST_F(Strip, AStartOfTheOtherKindLeavesTheRunningCaptureAlone) {
  strip.OnHardwareConnected();
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "recording runs" : "live view runs");
    ASSERT_TRUE(full ? strip.StartFullRecording() : strip.StartMessageRecording());
    // auto without a reference takes a copy. With a reference, the comparison after the refused
    // start would compare the strip with itself and could not fail.
    const auto controls = strip.controls();
    host.calls.clear();
    EXPECT_FALSE(full ? strip.StartMessageRecording() : strip.StartFullRecording());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(strip.controls(), controls);
    EXPECT_TRUE(full ? strip.StartFullRecording() : strip.StartMessageRecording());
    EXPECT_EQ(host.calls.back(), full ? "start rec" : "start live");
    strip.StopRecording();
    // The log has not been cleared since before the refused start, so this count covers the
    // repeated start as well: that start issues no stop of its own, and the single entry comes
    // from StopRecording.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "stop capture"), 1);
    // Takes the label from ABORT back to CLEAR, as the end of the conversion does, so the next
    // round does not begin in the middle of one.
    strip.SetInfoText("CLEAR");
  }
  EXPECT_TRUE(strip.StartMessageRecording());
}

// The end of a file job that reaches the window after a new capture started
// (a conversion, an open, a decode aborted before) leaves that capture alone.
TEST_F(Strip, AFileJobEndingLateKeepsTheRunningCapturesStop) {
  strip.OnHardwareConnected();
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "recording" : "live view");
    // ABORT pressed on a decode, then a new capture before the decode ends.
    strip.SetInfoText("ABORT");
    strip.StopRecording();
    ASSERT_TRUE(strip.abort_requested());
    if (full) {
      strip.StartFullRecording();
    } else {
      strip.StartMessageRecording();
    }
    // A new start withdraws the abort request. Were the flag to stay set, the request meant for
    // the old job would still stand during the new capture.
    EXPECT_FALSE(strip.abort_requested());

    // This is the late job's report. If the label took it, the next press would be read as CLEAR:
    // it would delete the files while the capture went on running.
    strip.SetInfoText("CLEAR");
    EXPECT_EQ(Label(kIdClear), "STOP");
    host.calls.clear();
    strip.StopRecording();
    EXPECT_EQ(Label(kIdClear), "ABORT");
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "stop capture");
    for (const std::string& call : host.calls) EXPECT_NE(call, "clear files");
    // The same text is accepted now, because the capture has been stopped and the label reads
    // ABORT instead of STOP.
    strip.SetInfoText("CLEAR");
    EXPECT_EQ(Label(kIdClear), "CLEAR");
  }
}

TEST_F(Strip, PlayRestartsTheClockOnlyWhilePlayingAndStopped) {
  const struct {
    bool playing, stopped;
    const char* call;
  } cases[] = {{false, false, "play"}, {true, false, "play"}, {false, true, "play"}, {true, true, "restart clock"}};
  for (const auto& c : cases) {
    host.calls.clear();
    strip.OnPlay(c.playing, c.stopped);
    EXPECT_EQ(host.calls, std::vector<std::string>{c.call});
  }
  strip.ShowClockRestart(true);
  EXPECT_EQ(Label(kIdPlay), "Restart CLK");
  EXPECT_EQ(Colour(kIdPlay), (Rgb{255, 255, 20}));
  strip.ShowClockRestart(false);
  // The restored label has no leading spaces, unlike the padded one the button is created with, so
  // comparing with the creation label would fail here.
  EXPECT_EQ(Label(kIdPlay), "PLAY");
  EXPECT_EQ(Colour(kIdPlay), (Rgb{220, 220, 220}));
}

TEST_F(Strip, GeneratorStopEndsTheLiveDisplayOnly) {
  for (int mode : {0, 8, 9, 10}) {
    host.calls.clear();
    // Turns REC off before each call, so finding it enabled afterwards shows that OnGeneratorStop
    // did it. Modes 9 and 10 also bring one more host call; modes 0 and 8 leave the button off.
    strip.DisableHardwareButtons();
    strip.OnGeneratorStop(mode);
    const bool live = mode == 9 || mode == 10;
    EXPECT_EQ(host.calls.size(), live ? 2u : 1u);
    EXPECT_EQ(Enabled(kIdRec), live) << mode;
  }
}

TEST_F(Strip, RecLabelFollowsLimitsAndTriggers) {
  strip.UpdateRecIndicator(true);
  EXPECT_EQ(Label(kIdRec), "REC *");
  // Turning triggers off restores the plain label only when the trigger label is showing, so the
  // star set by UpdateRecIndicator survives this call.
  strip.FollowTriggers(false);
  EXPECT_EQ(Label(kIdRec), "REC *");
  strip.FollowTriggers(true);
  EXPECT_EQ(Label(kIdRec), "REC @ TRIG");
  strip.FollowTriggers(true);
  EXPECT_EQ(Label(kIdRec), "REC @ TRIG");
  strip.FollowTriggers(false);
  EXPECT_EQ(Label(kIdRec), "     REC");
  strip.UpdateRecIndicator(false);
  // UpdateRecIndicator writes the bare word, while FollowTriggers puts back the padded one. Code
  // that compares this label must expect both forms.
  EXPECT_EQ(Label(kIdRec), "REC");
}

TEST_F(Strip, ButtonColoursPerView) {
  const int viewButtons[] = {kIdRaw3, kIdData, kIdMsg5, kIdMonitor, kIdRaw7, kIdMsg8};
  // A selected value of 0 stands for no button, as in views 1, 4 and 9. Views 2 and 10 both mark
  // kIdData.
  const struct {
    int view, selected;
  } cases[] = {{1, 0},          {2, kIdData}, {3, kIdRaw3}, {4, 0}, {5, kIdMsg5},
               {6, kIdMonitor}, {7, kIdRaw7}, {8, kIdMsg8}, {9, 0}, {10, kIdData}};
  for (const auto& c : cases) {
    // An odd colour that SetButtonColours would not produce itself, to show that it leaves this
    // button untouched.
    strip.control(kIdMsg1).colour = Rgb{1, 2, 3};
    strip.SetButtonColours(c.view);
    for (int id : viewButtons) {
      EXPECT_EQ(Colour(id), id == c.selected ? kSelectedColour : kNeutralColour) << c.view << " " << id;
    }
    EXPECT_EQ(Colour(kIdMsg1), (Rgb{1, 2, 3}));
  }
}

TEST_F(Strip, ListKindButtonsSetTheirKindAlone) {
  const struct {
    int id, kind;
  } cases[] = {{kIdErrors, 11},  {kIdEnumeration, 9}, {kIdInterrupt, 10},  {kIdBankSsp, 8}, {kIdExploded, 2},
               {kIdDetailed, 3}, {kIdSynthetic, 4},   {kIdApplication, 5}, {kIdSearch, 7}};
  for (const auto& c : cases) {
    host.views.clear();
    strip.SelectListKind(c.id);
    EXPECT_EQ(g_listState.listKind, c.kind);
    // Each choice asks for view 5 again, even when the previous choice has already brought the
    // canvas there.
    EXPECT_EQ(host.views, std::vector<int>{5});
    for (int id : kListKinds) EXPECT_EQ(Colour(id), id == c.id ? kSelectedColour : kWhiteColour) << c.id;
  }
}

// The search marks Search and clears the four event-list kinds, but the
// four event kinds keep theirs: two buttons may then read selected.
TEST_F(Strip, SearchKeepsTheEventListColours) {
  strip.SelectListKind(kIdBankSsp);
  host.calls.clear();
  strip.StartSearch("ping");
  EXPECT_EQ(g_listState.listKind, 7);
  EXPECT_EQ(host.calls.back(), "search ping");
  EXPECT_EQ(Colour(kIdSearch), kSelectedColour);
  EXPECT_EQ(Colour(kIdBankSsp), kSelectedColour);
  for (int id : {kIdExploded, kIdDetailed, kIdSynthetic, kIdApplication, kIdErrors}) {
    EXPECT_EQ(Colour(id), kWhiteColour) << id;
  }
}

TEST_F(Strip, ConfigurationItemsSelectTheirMonitorItem) {
  // The order of this array is part of the check, since the item code follows from the position:
  // the first gives 0x01000100 and the sixth 0x01000100 + 0x500 = 0x01000600.
  const int ids[] = {kIdHwConfig, kIdTrigger, kIdPxmMonitor, kIdPlatform, kIdGpiConfig, kIdDebug};
  for (int k = 0; k < 6; ++k) {
    strip.SelectConfigItem(ids[k]);
    EXPECT_EQ(host.items.back(), 0x01000100 + 0x100 * k);
    for (int id : ids) EXPECT_EQ(Colour(id), id == ids[k] ? kSelectedColour : kWhiteColour);
  }
}

// The lane buttons stand in the register group and choose the frame view's
// lane; the statistics button and its modes stand in the configuration group.
TEST_F(Strip, LaneAndStatisticsButtons) {
  EXPECT_EQ(g_channelSlots.shownDataLane, 0);
  EXPECT_EQ(Colour(kIdLane0), kSelectedColour);
  EXPECT_FALSE(Shown(kIdLane0 + 3));
  strip.ShowViewPage(3);
  for (int k = 0; k < kLanes; ++k) EXPECT_TRUE(Shown(kIdLane0 + k) && Enabled(kIdLane0 + k)) << k;
  EXPECT_FALSE(Shown(kIdStatistics));
  strip.SelectLane(kIdLane0 + 5);
  EXPECT_EQ(g_channelSlots.shownDataLane, 5);
  EXPECT_EQ(Colour(kIdLane0 + 5), kSelectedColour);
  EXPECT_EQ(Colour(kIdLane0), kWhiteColour);
  strip.ShowViewPage(9);
  EXPECT_FALSE(Shown(kIdLane0 + 5));
  g_channelSlots.shownDataLane = 0;  // as a recording start leaves it
  // Showing the register page colours the lane buttons afresh from shownDataLane, which is how a
  // change made directly in the table, without SelectLane, reaches the buttons.
  strip.ShowViewPage(3);
  EXPECT_EQ(Colour(kIdLane0), kSelectedColour);
  EXPECT_EQ(Colour(kIdLane0 + 5), kWhiteColour);
  strip.ShowViewPage(9);
  for (int id : {kIdStatistics, kIdStatisticsMode1, kIdStatisticsMode1 + 2}) EXPECT_TRUE(Shown(id) && Enabled(id));
  strip.SelectStatistics();
  EXPECT_EQ(host.items.back(), 0x20000000);
  EXPECT_EQ(Colour(kIdStatistics), kSelectedColour);
  strip.SelectConfigItem(kIdPlatform);
  EXPECT_EQ(Colour(kIdStatistics), kWhiteColour);
  // The mode buttons are a selection of their own. Choosing a configuration item takes the mark
  // from kIdStatistics but leaves the chosen mode marked.
  EXPECT_EQ(Colour(kIdStatisticsMode1), kSelectedColour);
  strip.SetStatisticsMode(kIdStatisticsMode1 + 2);
  EXPECT_EQ(Colour(kIdStatisticsMode1 + 2), kSelectedColour);
  EXPECT_EQ(Colour(kIdStatisticsMode1), kWhiteColour);
}

TEST_F(Strip, RightPanelPagesOpenSwitchAndClose) {
  strip.ToggleRightPage(1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"panel mode 1", "panel width 1"}));
  EXPECT_EQ(Colour(kIdPresets), kSelectedColour);
  host.calls.clear();
  strip.ToggleRightPage(2);  // one press switches pages
  EXPECT_EQ(host.calls, (std::vector<std::string>{"panel mode 2", "panel width 2"}));
  EXPECT_EQ(Colour(kIdPresets), kWhiteColour);
  EXPECT_EQ(Colour(kIdDataCfg), kSelectedColour);
  host.calls.clear();
  strip.ToggleRightPage(2);
  // Closing only sets the width to 0 and sends no new panel mode, while opening or switching sends
  // the mode first and the width after it.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"panel width 0"}));
  EXPECT_EQ(Colour(kIdDataCfg), kWhiteColour);
  for (bool open : strip.right_page_open()) EXPECT_FALSE(open);
  strip.ToggleRightPage(4);  // the inject page has no button
  EXPECT_TRUE(strip.right_page_open()[4]);
  EXPECT_EQ(Colour(kIdFilter), kWhiteColour);
}

TEST_F(Strip, ListOptionsAndErrorKind) {
  // Pretends that a list is already loaded. An option changes the list's content though not its
  // kind, so the strip has to reset this value and ask for a reload.
  g_listState.loadedListKind = 4;
  strip.SetHidePing(true);
  EXPECT_TRUE(g_listState.hidePing);
  EXPECT_EQ(g_listState.loadedListKind, 0);
  EXPECT_EQ(host.calls.back(), "reload");
  strip.SetShowGpi(true);
  EXPECT_TRUE(g_listState.showGpi);
  strip.ChooseErrorKind("Boundary changes");
  EXPECT_EQ(strip.error_kind(), 8);
  strip.ChooseErrorKind("Parity error");
  EXPECT_EQ(strip.error_kind(), 6);
  // An unknown text falls back to kind 0. The choice before it left 6, so the fallback can be told
  // from a call that changes nothing.
  strip.ChooseErrorKind("nothing");
  EXPECT_EQ(strip.error_kind(), 0);
}

// ---------------------------------------------------------------- channels

TEST_F(Strip, NoDataPortGivesOneSlotDataCfg) {
  strip.UpdateDataConfig(Ports({}));
  EXPECT_EQ(g_channelSlots.dataConfigCount, 1);
  for (int k = 0; k < kSlots; ++k) {
    EXPECT_EQ(strip.control(kIdChannelChoice0 + k).items, std::vector<std::string>{"Data Cfg"});
  }
  EXPECT_EQ(Label(kIdChannel0), "Data Cfg");
  EXPECT_EQ(strip.control(kIdChannel0).tooltip, "Manual Data Cfg");
  EXPECT_EQ(Label(kIdChannel0 + 1), "");
  EXPECT_EQ(strip.control(kIdChannelChoice0).selection, 0);
  EXPECT_EQ(strip.control(kIdChannelChoice0 + 1).selection, -1);
  // Slot 0 holds kUserChoiceCode, while the list of codes holds kUserChannel for the same entry.
  // SelectChannel turns the first into the second when it stores selectedChannel, so the two must
  // not be compared directly.
  EXPECT_EQ(g_channelSlots.slotChannel[0], kUserChoiceCode);
  EXPECT_EQ(g_channelSlots.dataConfigCode[0], kUserChannel);
  EXPECT_EQ(g_channelSlots.selectedChannel, kOverviewChannel);
  EXPECT_EQ(Colour(kIdOverview), kOverviewOnColour);
  EXPECT_EQ(strip.current_channel(), 512);
  strip.ShowViewPage(3);
  EXPECT_TRUE(Enabled(kIdChannel0));
  EXPECT_FALSE(Enabled(kIdChannel0 + 1));
}

TEST_F(Strip, MoreThanSevenPortsFillEveryChoiceButOnlySevenSlots) {
  // Device 0 ports 1-8, device 2 port 3 (code 33).
  strip.UpdateDataConfig(Ports({1, 2, 3, 4, 5, 6, 7, 8, 33}));
  // Nine ports and the user configuration entry at index 0 make ten. Slot 0 keeps that entry and
  // slots 1 to 7 take the first seven ports, so port 8 and code 33 can be reached only through the
  // choices.
  EXPECT_EQ(g_channelSlots.dataConfigCount, 10);
  const auto& items = strip.control(kIdChannelChoice0 + 5).items;
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[9], "Dev 2 Port 3");
  for (int k = 1; k < kSlots; ++k) {
    EXPECT_EQ(g_channelSlots.slotChannel[k], k);
    EXPECT_EQ(strip.control(kIdChannelChoice0 + k).selection, k);
  }
  EXPECT_EQ(Label(kIdChannel0 + 7), "Dev 0 Port 7");
  EXPECT_EQ(strip.control(kIdChannel0 + 7).tooltip, "Device 0 Port 7");
  EXPECT_EQ(strip.choice_code()[9], 33);
  // Slot colours win over the defaults.
  EXPECT_EQ(g_channelSlots.channelColour[3], PackedColour(SlotColour(3)));
  EXPECT_EQ(g_channelSlots.channelColour[33], PackedColour(SlotColour(33)));
}

TEST_F(Strip, ChoosingAChannelSelectsItsSlotAlone) {
  strip.UpdateDataConfig(Ports({16, 33}));
  strip.SelectChannel(1);
  // The arguments are the slot and the index into its choice list, where index 1 is the first
  // port, code 16. Slots 1 and 2 now both hold 16, yet only slot 2 is marked: the selection
  // follows the slot, not the code. Code 16 also takes the colour of slot 2.
  strip.ChooseChannel(2, 1);
  EXPECT_EQ(g_channelSlots.selectedChannel, 16);
  EXPECT_EQ(g_channelSlots.slotChannel[2], 16);
  EXPECT_EQ(Label(kIdChannel0 + 2), "Dev 1 Port 1");
  for (int k = 0; k < kSlots; ++k) {
    EXPECT_EQ(Colour(kIdChannel0 + k), k == 2 ? SlotColour(2) : kNeutralColour) << k;
    EXPECT_EQ(g_channelSlots.slotSelected[k], k == 2 ? 16 : -1) << k;
  }
  EXPECT_EQ(Colour(kIdOverview), kNeutralColour);
  EXPECT_EQ(g_channelSlots.channelColour[16], PackedColour(SlotColour(2)));
}

// Slot 0's 1000 and a slot whose choice was set to the user configuration
// (180) select it without giving the monitor panel a device.
TEST_F(Strip, UserConfigurationSlotsPassNoPort) {
  strip.UpdateDataConfig(Ports({33}));
  strip.SelectChannel(0);
  EXPECT_EQ(g_channelSlots.selectedChannel, kUserChannel);
  EXPECT_TRUE(host.ports.empty());

  strip.ChooseChannel(1, 0);
  EXPECT_EQ(g_channelSlots.slotChannel[1], kUserChannel);
  strip.SelectChannel(1);
  EXPECT_EQ(g_channelSlots.selectedChannel, kUserChannel);
  EXPECT_EQ(strip.current_channel(), kUserChannel);
  EXPECT_TRUE(host.ports.empty());
  EXPECT_EQ(g_channelSlots.slotSelected[1], kUserChannel);

  strip.ChooseChannel(1, 1);
  strip.SelectChannel(1);
  // Code 33 is passed on as device 2, port 3. The exact comparison also shows that choosing and
  // then selecting the channel hand the port over only once between them.
  EXPECT_EQ(host.ports, (std::vector<std::pair<int, int>>{{2, 3}}));
}

TEST_F(Strip, HighlightDoesNothingInOverviewAndTogglesAfterASelect) {
  strip.UpdateDataConfig(Ports({33}));
  // After a decode the strip is in the overview, where a press on a highlight button is ignored
  // and no code is stored.
  strip.ToggleHighlight(1);
  EXPECT_EQ(g_channelSlots.slotHighlightCode[1], -1);
  EXPECT_EQ(strip.highlight_mask(), 0u);

  strip.SelectChannel(0);
  EXPECT_EQ(Colour(kIdHighlight0 + 1), kNeutralColour);
  strip.ToggleHighlight(1);
  EXPECT_EQ(g_channelSlots.slotHighlightCode[1], 33);
  EXPECT_EQ(g_channelSlots.slotHighlightCodeMonitor[1], 33);
  // The mask has one bit for each slot, so slot 1 gives 1 << 1 = 2. Adding slot 0 makes 3, and
  // switching slot 1 off again leaves 1.
  EXPECT_EQ(strip.highlight_mask(), 2u);
  EXPECT_EQ(Colour(kIdHighlight0 + 1), SlotColour(1));
  strip.ToggleHighlight(0);
  EXPECT_EQ(g_channelSlots.slotHighlightCode[0], kUserChannel);
  strip.ToggleHighlight(1);
  EXPECT_EQ(g_channelSlots.slotHighlightCode[1], -1);
  EXPECT_EQ(Colour(kIdHighlight0 + 1), kNeutralColour);
  EXPECT_EQ(strip.highlight_mask(), 1u);

  strip.ShowOverview();
  EXPECT_EQ(g_channelSlots.selectedChannel, kOverviewChannel);
  // Bit 0 is still set from slot 0, and the overview adds 0x100 above the eight slot bits.
  // Entering the overview does not discard the highlights.
  EXPECT_EQ(strip.highlight_mask(), 0x101u);
  // Slot 1 was switched off above but has its colour here, because the overview colours the
  // highlight buttons of the usable slots whatever their own state.
  EXPECT_EQ(Colour(kIdHighlight0 + 1), SlotColour(1));
  EXPECT_EQ(Colour(kIdHighlight0 + 2), kNeutralColour);  // past the usable slots
}

TEST_F(Strip, TraceButtonsMoveAsideAndBack) {
  strip.UpdateDataConfig(Ports({33}));
  strip.ShowTraceButtons(true);
  // Moving aside adds 100 to x: slot 2 normally stands at 230 + 2 * 100 = 430. The choice moves
  // along with its button.
  EXPECT_EQ(strip.control(kIdChannel0 + 2).x, 530);
  EXPECT_EQ(strip.control(kIdChannelChoice0 + 2).x, 530);
  EXPECT_TRUE(Shown(kIdChannel0 + 7));
  EXPECT_TRUE(Enabled(kIdChannel0 + 1));
  // All the slots are shown, but only the user entry and the one decoded port are usable, which
  // are slots 0 and 1.
  EXPECT_FALSE(Enabled(kIdChannel0 + 2));
  strip.ShowTraceButtons(false);
  EXPECT_EQ(strip.control(kIdChannel0 + 2).x, 430);
  EXPECT_FALSE(Shown(kIdChannelChoice0 + 2));
  EXPECT_FALSE(Enabled(kIdChannel0 + 1));
}

// The monitor panel leaves its PxM page (selectors aside) only when the
// register page has already shown its group: the selectors move back and
// stay shown with it.
TEST_F(Strip, LeavingTheAsidePageForTheRegisterPageKeepsItsSelectors) {
  strip.UpdateDataConfig(Ports({33}));
  strip.ShowViewPage(9);
  strip.ShowTraceButtons(true);
  // Runs inside ShowViewPage, when it selects the register item, so the strip is called again
  // before the page change has returned. Selecting the item before the new group is recorded as
  // shown would make this call hide the selectors.
  host.onRegisterItem = [&] { strip.ShowTraceButtons(false); };
  strip.ShowViewPage(3);
  for (int k = 0; k < kSlots; ++k) {
    EXPECT_EQ(strip.control(kIdChannel0 + k).x, 230 + 100 * k);
    EXPECT_TRUE(Shown(kIdChannel0 + k)) << k;
    EXPECT_TRUE(Shown(kIdChannelChoice0 + k)) << k;
    EXPECT_EQ(Enabled(kIdChannel0 + k), k < 2) << k;
  }
  // Leaving it for the list page hides them as before.
  strip.ShowTraceButtons(true);
  strip.ShowViewPage(5);
  // Called by hand because the list page selects the port item, which does not run the callback.
  // With the register group no longer shown, moving back also hides the selectors.
  strip.ShowTraceButtons(false);
  EXPECT_FALSE(Shown(kIdChannel0));
  EXPECT_FALSE(Shown(kIdChannelChoice0));
  EXPECT_EQ(strip.control(kIdChannel0 + 1).x, 330);
}

TEST_F(Strip, GoToFrameReadsADecimalNumber) {
  for (const char* text : {"125", "abc", "", "-3", "99999999999", "7x"}) strip.GoToFrame(text);
  // Leading digits are enough, so "7x" reads as 7. Text without a number, a negative number and
  // one above 4294967295 all give frame 0 and not a wrapped value, and the host is still asked
  // once for each text.
  EXPECT_EQ(host.frames, (std::vector<uint32_t>{125, 0, 0, 0, 0, 7}));
}
