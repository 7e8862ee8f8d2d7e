#pragma once
// The top control strip without its window: the controls it makes, with
// their places and first states, and what every button, mode and view page
// does to them. The window creates one toolkit control per entry of
// StripControls(), runs the handlers here and copies the control states
// back to its controls; the effects on the other windows go through
// TopStripHost.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nelvo::views {

// Control ids of the strip.
inline constexpr int kIdStartTime = 2031;
inline constexpr int kIdEndTime = 2032;
inline constexpr int kIdConfigure = 2034;
inline constexpr int kIdRec = 2035;
inline constexpr int kIdClear = 2036;
inline constexpr int kIdScript = 2038;
inline constexpr int kIdPlay = 2039;
inline constexpr int kIdGenStop = 2041;
inline constexpr int kIdLiveView = 2042;
inline constexpr int kIdRaw7 = 2043;
inline constexpr int kIdMsg8 = 2044;
inline constexpr int kIdRaw3 = 2045;
inline constexpr int kIdMsg1 = 2046;
inline constexpr int kIdData = 2047;
inline constexpr int kIdMsg5 = 2049;
inline constexpr int kIdMonitor = 2050;
inline constexpr int kIdRecIndicator = 2053;
inline constexpr int kIdLiveIndicator = 2054;
inline constexpr int kIdErrors = 2055;
inline constexpr int kIdEnumeration = 2056;
inline constexpr int kIdInterrupt = 2057;
inline constexpr int kIdBankSsp = 2058;
inline constexpr int kIdExploded = 2059;
inline constexpr int kIdDetailed = 2060;
inline constexpr int kIdSynthetic = 2061;
inline constexpr int kIdApplication = 2062;
inline constexpr int kIdSearch = 2063;
inline constexpr int kIdChannelChoice0 = 2086;  // .. 2093
inline constexpr int kIdGoToFrame = 2103;
inline constexpr int kIdHidePing = 2104;
inline constexpr int kIdShowGpi = 2105;
inline constexpr int kIdSearchField = 2106;
inline constexpr int kIdSearchStart = 2107;
inline constexpr int kIdFrameNumber = 2108;
inline constexpr int kIdHwConfig = 2109;
inline constexpr int kIdTrigger = 2110;
inline constexpr int kIdPxmMonitor = 2111;
inline constexpr int kIdPlatform = 2112;
inline constexpr int kIdGpiConfig = 2113;
inline constexpr int kIdDebug = 2114;
inline constexpr int kIdPresets = 2144;
inline constexpr int kIdDataCfg = 2145;
inline constexpr int kIdFilter = 2146;
inline constexpr int kIdInjectPage = 2147;  // no control carries it
inline constexpr int kIdErrorKind = 2148;
inline constexpr int kIdOverview = 2149;
inline constexpr int kIdChannel0 = 2160;    // .. 2167
inline constexpr int kIdHighlight0 = 2169;  // .. 2176
inline constexpr int kIdTimeScroll = 2019;
// The frame view's data lane (register group) and the statistics item with
// its three display modes (configuration group).
inline constexpr int kIdLane0 = 2153;  // .. 2159
inline constexpr int kLanes = 7;
inline constexpr int kIdStatistics = 2150;
inline constexpr int kIdStatisticsMode1 = 2115;  // .. 2117
// The monitor panel's plain item codes: group buttons (groups 1-6), sub-item
// buttons (0-5) and the time reference ("History", "At Cursor", "Last
// Position"). Only "Registers" (group 4) and its first three sub-items are
// made (item_code_buttons.cpp).
inline constexpr int kIdItemGroup1 = 2129;  // .. 2134
inline constexpr int kIdItemSub0 = 2135;    // .. 2140
inline constexpr int kIdItemTime0 = 2141;   // .. 2143

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kSelectedColour{200, 200, 100};
inline constexpr Rgb kWhiteColour{255, 255, 255};
inline constexpr Rgb kNeutralColour{230, 230, 230};
inline constexpr Rgb kIndicatorColour{255, 0, 0};
inline constexpr Rgb kOverviewOnColour{255, 255, 100};
inline constexpr Rgb kClockRestartColour{255, 255, 20};
inline constexpr Rgb kPlayColour{220, 220, 220};

// The colour of channel slot k (0-7), also the default colour of channel
// code c (c mod 8).
Rgb SlotColour(int slot);
// As stored in the channel colour table: 0x00BBGGRR.
uint32_t PackedColour(Rgb c);

enum class ControlKind { kButton, kCheckBox, kTextField, kComboBox, kReadOnlyComboBox, kScrollBar };

struct StripControl {
  int id;
  ControlKind kind;
  std::string label;
  int x, y, width, height;  // -1: the toolkit's default
};

// Every control of the strip, in creation order.
const std::vector<StripControl>& StripControls();

struct ControlState {
  bool shown = true;
  bool enabled = true;
  std::string label;
  std::string tooltip;
  std::optional<Rgb> colour;  // background; none: the toolkit's
  int x = 0, y = 0;
  std::vector<std::string> items;  // combo boxes
  int selection = -1;              // combo boxes
  bool checked = false;            // check boxes
  friend bool operator==(const ControlState&, const ControlState&) = default;
};

inline constexpr int kSlots = 8;
inline constexpr int kUserChannel = 180;  // the user data configuration
inline constexpr int kUserChoiceCode = 1000;
inline constexpr int kOverviewChannel = 256;

// The data-channel selection the canvas and the monitor panel draw with.
struct ChannelSlots {
  int dataConfigCount = 0;
  std::array<uint8_t, 256> dataConfigCode{};
  std::array<int, kSlots> slotChannel{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<int, kSlots> slotSelected{-1, -1, -1, -1, -1, -1, -1, -1};
  // The canvas's copy and the monitor panel's copy.
  std::array<int, kSlots> slotHighlightCode{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<int, kSlots> slotHighlightCodeMonitor{-1, -1, -1, -1, -1, -1, -1, -1};
  int selectedChannel = kOverviewChannel;
  std::array<uint32_t, 181> channelColour{};
  // The data lane (0-6) whose slots the frame view colours.
  int shownDataLane = 0;
};
extern ChannelSlots g_channelSlots;

// What the strip's handlers ask of the windows around it.
class TopStripHost {
 public:
  virtual ~TopStripHost() = default;
  virtual void SetCanvasView(int /*view*/) {}
  virtual void ShowMonitor(bool /*show*/) {}
  // The monitor panel's stored item of a group, made current.
  virtual void SelectPortItem() {}
  virtual void SelectStatisticsItem() {}
  virtual void SelectRegisterItem() {}
  virtual void SelectDeviceItem() {}
  virtual void SelectListItem() {}
  virtual void SelectMonitorItem(int /*code*/) {}
  // Selects a plain item code; returns the code in force.
  virtual int SelectItemCode(int code) { return code; }
  virtual void SetStatisticsMode(int /*mode*/) {}
  // The frame view's lane changed.
  virtual void RepaintMonitor() {}
  virtual void SetMonitorPort(int /*device*/, int /*port*/) {}
  virtual void ReloadListKind() {}
  virtual void ReadListIndex(uint32_t /*frame*/) {}
  // Capture and traffic, through the main frame and the board thread.
  virtual bool BoardIsOpen() { return false; }
  // The analyzer mode the strip sets (CLEAR and ABORT set 0).
  virtual void SetAnalyzerMode(int /*mode*/) {}
  // The capture's start offsets back to 0.
  virtual void ClearCaptureOffsets() {}
  virtual void ResetCounters() {}
  virtual void ClearTempFiles() {}
  virtual void StartRecording() {}
  virtual void StartLiveView() {}
  virtual void StopCapture() {}
  virtual void AbortFileJobs() {}
  virtual void OpenScript() {}
  virtual void Play() {}
  virtual void RestartClock() {}
  virtual void StopGenerator() {}
  virtual void Search(const std::string& /*text*/) {}
  virtual void SetRightPanelMode(int /*page*/) {}
  virtual void SetRightPanelWidth(int /*page*/) {}
  virtual void ClearDataName() {}
};

// The strip's state and its handlers; GUI thread only.
class TopStrip {
 public:
  explicit TopStrip(TopStripHost& host);

  ControlState& control(int id) { return controls_.at(id); }
  const ControlState& control(int id) const { return controls_.at(id); }
  const std::map<int, ControlState>& controls() const { return controls_; }

  // Modes and view pages.
  void ApplyMode(int analyzerMode);
  int applied_mode() const { return appliedMode_; }
  void ShowViewPage(int page);  // 3, 5, 8, 9 or 10
  void ShowTraceButtons(bool show);
  void SetCheckAndEnable(bool enable);
  bool monitor_list_shown() const { return monitorListShown_; }
  bool monitor_page_shown() const { return monitorPageShown_; }

  // Capture and traffic buttons. A start while the other kind of capture
  // runs starts nothing and leaves that capture as it is: false.
  bool StartFullRecording();
  bool StartMessageRecording();
  void StopRecording();
  // The record and live-view stop commands: they stop what runs, as STOP
  // does, and change nothing when nothing runs (a recording the tick has
  // stopped by its limit is being converted or is kept). True when a
  // capture was stopped.
  bool StopRunningCapture();
  // What runs from a start to the STOP press.
  enum class Capture { kNone, kRecording, kLiveView };
  Capture capture() const { return capture_; }
  void SetInfoText(const std::string& text);
  void OnPlay(bool generatorPlaying, bool clockStopped);
  void OnGeneratorStop(int analyzerMode);
  void ShowClockRestart(bool stopped);
  void UpdateRecIndicator(bool limitEnabled);
  // The paint's REC label: "REC @ TRIG" while a trigger is armed.
  void FollowTriggers(bool armed);
  void OnHardwareConnected();
  void DisableHardwareButtons();
  // Set by the ABORT press; the file thread's own mark is separate.
  bool abort_requested() const { return abortRequested_; }

  // Selectors.
  void SetButtonColours(int view);
  void SelectListKind(int id);
  void StartSearch(const std::string& text);
  void SelectConfigItem(int id);
  void SelectLane(int id);
  void SelectStatistics();
  void SetStatisticsMode(int id);
  // Item-code buttons (item_code_buttons.cpp).
  void PressItemCodeButton(int id);
  int item_code() const { return itemCode_; }
  void ToggleRightPage(int page);  // 1-4
  void SetHidePing(bool on);
  void SetShowGpi(bool on);
  void ChooseErrorKind(const std::string& text);
  int error_kind() const { return errorKind_; }
  const std::array<bool, 5>& right_page_open() const { return rightPageOpen_; }

  // Data channels.
  void UpdateDataConfig(const std::array<uint8_t, 180>& portSeen);
  void UpdateChannelColours();
  void ChooseChannel(int slot, int entry);
  void SelectChannel(int slot);
  void ToggleHighlight(int slot);
  void ShowOverview();
  void GoToFrame(const std::string& text);
  int current_channel() const { return currentChannel_; }
  uint32_t highlight_mask() const { return highlightMask_; }
  const std::array<int, 256>& choice_code() const { return choiceCode_; }

 private:
  enum Group { kListGroup, kConfigGroup, kRegisterGroup, kDeviceGroup };
  void Show(int id, bool show, bool enable);
  void Enable(int id, bool enable);
  void Paint(int id, Rgb c) { controls_.at(id).colour = c; }
  void ShowGroup(Group g, bool touchMonitor);
  void HideGroup(Group g);
  void ShowSlots(bool withHighlights);
  void PaintListKinds(int selected);
  int UsableSlots() const;
  void RelabelItemCodeButtons();
  void ShowItemCodeButtons(bool show);

  TopStripHost& host_;
  std::map<int, ControlState> controls_;
  int appliedMode_ = 0;
  bool monitorListShown_ = false;
  bool monitorPageShown_ = false;
  // The register or device group, which own the channel selectors, is shown.
  bool slotGroupShown_ = false;
  bool abortRequested_ = false;
  Capture capture_ = Capture::kNone;
  bool quiet_ = false;
  int errorKind_ = 0;
  std::array<bool, 5> rightPageOpen_{};
  std::array<int, 256> choiceCode_{};
  uint32_t highlightMask_ = 0;
  std::array<bool, kSlots> highlightOn_{};
  int currentChannel_ = 0;
  int itemCode_ = 0x100;
};

// The item-code buttons the strip makes, appended to StripControls().
std::vector<StripControl> ItemCodeControls();

// The nine error kinds of the overview bar, in choice order.
const std::vector<std::string>& ErrorKindNames();

}  // namespace nelvo::views
