#pragma once
// The main window's declared properties, in declaration order, with the
// values a newly built window holds, and the headless steps of its opening.
// The window owns one of these; other windows reach it through the window.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plomar/files/script_file.h"
#include "plomar/workspace/workspace_files.h"

namespace plomar::workspace {

using FileRef = std::optional<std::filesystem::path>;

struct MainProperties {
  static constexpr int kMessageSlots = 257;

  int64_t flgAllCollapsed = 0;
  std::string MainWindowTitle = "Qvo ZiravOvor Plomar";
  FileRef FileToSave;
  FileRef CmdFolderItem;
  FileRef StatusFolderItem;
  FileRef BusyFolderItem;
  int64_t flgRemoteCommandRunning = 0;
  FileRef TargetFileFolderItem;
  int64_t iError = 0;
  int64_t flgAutomatorReplace = 0;
  int64_t flgScriptWasEdited = 0;
  int64_t flgArbitrate = 0;
  int64_t flgRecMode = 0;
  int64_t flgMouseDrag = 0;
  FileRef StreamLibFileToSave;
  int64_t flgFrameViewerOpen = 0;
  int64_t flgNelvoRuns = 0;
  // Traffic settings: a finalize task reads them while the page's handlers
  // may change them, so each is one atomic integer.
  std::atomic<int64_t> iBootCols{0};
  std::atomic<int64_t> iBootRows{0};
  std::atomic<int64_t> iBootFrequency{12288000};
  std::atomic<int64_t> iSWLevel{1800};
  std::atomic<int64_t> iGPILevel{1800};
  std::atomic<int64_t> iExtClockLevel{3300};
  std::atomic<int64_t> iBusHold{1};
  std::atomic<int64_t> iClockSource{0};
  int64_t flgFeedSelectorOpen = 0;
  int64_t iSelectedStream = 0;
  std::atomic<int64_t> iPDMSetup{0};
  int64_t flgAutomatorXML = 0;
  std::atomic<int64_t> iInsertPing{0};
  std::atomic<int64_t> iInsertSSP{0};
  std::atomic<int64_t> iPllBypass{0};
  FileRef fileUserMsg;
  FileRef fileUserRegister;
  FileRef fileI2CScript;
  FileRef fileUserDLL;
  int64_t flgFileReload = 0;
  std::array<int64_t, 3> iMsgDevID{};
  std::array<int64_t, 3> iMsgRegID{};
  std::vector<std::string> strUserMsg = std::vector<std::string>(kMessageSlots);
  std::vector<std::string> strQvoMsg = std::vector<std::string>(kMessageSlots);
  FileRef fileQvoMsg;
  std::array<int64_t, 3> iNbrMsg{};
  std::atomic<int64_t> iClkZin{1};
  std::optional<scriptfile::Date> dCreationDate;
  std::optional<scriptfile::Date> dModificationDate;
  std::atomic<int64_t> iNbrOfIgnoredSyncLoss{0};
  std::atomic<uint8_t> iClockOutput{0};
  std::atomic<uint32_t> iAuxFreq{0};
  int64_t iSelectedChannel = 0;
  std::atomic<int64_t> flgAckAllFrames{0};
  std::vector<std::string> strXML;
  std::string strCreator;
  std::vector<std::string> strScriptDefArray;
  int64_t flgGenerationTarget = 0;
  int64_t flgKeyDown = 0;
  std::atomic<int64_t> iCurrentEventList{0};
  int64_t flgSpotError = 1;
  int64_t flgScriptViewOpen = 0;
  std::atomic<int64_t> flgEnableVCD{0};
  std::atomic<int64_t> iPCMClockMode{0};
  std::atomic<int64_t> iPCMClockDiv{3};
  std::atomic<int64_t> iPCMSampleRate{2};
  int64_t iPCMFreqX = 12288000;
  std::atomic<int64_t> iPCMDivider{0};
  std::vector<int64_t> iEventErrorID;
  std::vector<std::string> strEventError;
  int64_t iMenuType = 0;
  std::atomic<int64_t> flgPxMOTrack{0};
  std::atomic<int64_t> iTrackAddress{1};
  std::atomic<int64_t> iTrackPort{1};
  std::atomic<int64_t> flgEnableAutoRestart{0};
  std::atomic<int64_t> iRestartDelay{200};
  int64_t flgCmdProcessed = 0;
  int64_t iCmdCheckCounter = 0;
  std::atomic<int64_t> iSourcePortMode{0};
  std::atomic<int64_t> iClockGear{0};
  std::vector<std::string> strBlockDef;
  std::string strScriptVar;

  AutomatorOptions Automator() const { return {flgAutomatorReplace, flgAutomatorXML}; }
  void SetAutomator(const AutomatorOptions& options);
  SupportFiles Support() const;
  void SetSupport(const SupportFiles& files);
};

inline constexpr int kDeclaredProperties = 79;

// The default traffic set-up (a new script runs it again).
void InitVariables(MainProperties& p);

// The fixed slot colours 0-23 and the rule's colours 24-255; ColorUsed
// 24-255 back to 0.
void SetSlotColors();

// The separators of the user's number format: decimal from the locale,
// thousands the other of "." and ","; any other decimal character leaves
// the thousands separator as it was.
void SetNumberSeparators(const std::string& decimal);

// The headless steps of the main window's opening, in their order: number
// separators, four empty stream sets, the prototypes, slot colours, the two
// workspace files, the default message library's place, the two PDM port
// contents and the default set-up. `today` stamps both dates. The window
// adds its icon, title, message libraries, recent list, controls and the
// device library around these.
void OpenWorkspaceState(MainProperties& p, const scriptfile::Date& today);

}  // namespace plomar::workspace
