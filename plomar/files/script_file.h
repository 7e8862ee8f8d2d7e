#pragma once
// Script files (.lst): the script as a document of its own, written to lines
// and read back from lines without any window. The main window hands its
// settings over in a ScriptDocument and takes them back after a load
// (scriptfile_host.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plomar/model/criterion.h"
#include "plomar/model/device.h"
#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar::scriptfile {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 2;
inline constexpr int kVersionPatch = 36;

struct Date {
  int64_t Day = 1;
  int64_t Month = 1;
  int64_t Year = 2000;
  bool operator==(const Date&) const = default;
};

// Traffic settings of the main window, in file order.
struct TrafficSettings {
  int64_t iSWLevel = 0;
  int64_t iGPILevel = 0;
  int64_t iExtClockLevel = 0;
  int64_t iBusHold = 0;
  int64_t iClockSource = 0;
  int64_t iPllBypass = 0;
  int64_t iClkZin = 0;
  uint8_t iClockOutput = 0;
  int64_t iBootFrequency = 0;
  int64_t iBootCols = 0;
  int64_t iBootRows = 0;
  int64_t iPDMSetup = 0;  // selected row of PopPDMSetup
  uint32_t iAuxFreq = 0;
  int64_t iNbrOfIgnoredSyncLoss = 0;
  int64_t iPCMClockMode = 0;
  int64_t iPCMSampleRate = 2;
  int64_t iPCMClockDiv = 3;
  int64_t flgPxMOTrack = 0;
  int64_t iTrackAddress = 1;
  int64_t iTrackPort = 1;
  int64_t flgEnableAutoRestart = 0;
  int64_t iRestartDelay = 200;
  int64_t iSourcePortMode = 0;
  int64_t iClockGear = 1;
  bool operator==(const TrafficSettings&) const = default;
};

// Everything a script file holds.
struct ScriptDocument {
  TrafficSettings Settings;
  std::vector<Content> ChannelContent;
  std::array<StreamCollection, 4> Streams{};
  int64_t iInsertPing = 0;
  std::string PingFrameText;  // text of T_PingFrame
  int64_t iInsertSSP = 0;
  std::vector<MsgEvent> EventList;
  std::string Creator;
  Date CreationDate;
  Date ModificationDate;
  // Description lines joined by CR, as the file splits them.
  std::string ScriptDef;
  std::vector<Device> Devices;
  std::vector<Criterion> ScriptCriterions;
  std::string ScriptVar;
};

// ---- Writer ----
enum class SaveForm {
  Full,       // the main window's save
  Finalized,  // the finalized-script window's older, reduced form
};

struct WriteOptions {
  SaveForm Form = SaveForm::Full;
  Date SaveDate;  // both date lines of the finalized form
  int Major = kVersionMajor;
  int Minor = kVersionMinor;
  int Patch = kVersionPatch;
};

std::vector<std::string> ScriptToLines(const ScriptDocument& doc, const WriteOptions& options = {});

// Results of the savers.
inline constexpr int64_t kSaveNoFile = -4;           // main window: no file given
inline constexpr int64_t kSaveNoFileFinalized = -3;  // finalized window: no file given

// Writes the lines to a temporary file and renames it over path, so a failed
// save keeps the former file. 0, the no-file code, or the system error code
// (positive) of the failed write.
int64_t SaveScriptFile(const std::filesystem::path* path, const ScriptDocument& doc,
                       const WriteOptions& options = {});

// Event-list CSV report (nothing reads it back).
std::vector<std::string> ScriptToCsvLines(const ScriptDocument& doc, int major = kVersionMajor,
                                          int minor = kVersionMinor, int patch = kVersionPatch);
int64_t ExportCsvFile(const std::filesystem::path* path, const ScriptDocument& doc);

// ---- Reader ----
inline constexpr int64_t kLoadOk = 0;
inline constexpr int64_t kLoadRevision = -1;   // "File Format revision not supported."
inline constexpr int64_t kLoadFormat = -2;     // "Invalid File Format"
inline constexpr int64_t kLoadNotFound = -4;   // "File not found"
inline constexpr int64_t kLoadDamaged = -5;    // stopped part-way; nothing replaced

struct ReadOptions {
  bool Append = false;
  // Automator tags (column 0) and their values (column 1), applied to every
  // parameter value line when AutomatorReplace is 1.
  int64_t AutomatorReplace = 0;
  std::vector<std::pair<std::string, std::string>> AutomatorTags;
  // Rebuilds the frames of an operation from its parameters (automator on);
  // gets the script as read so far, whose library and set-up a replacing
  // load has already taken from the file.
  std::function<void(MsgEvent&, const ScriptDocument&)> ExpandMacro;
  // The two PDM port contents a file of the old layout does not carry.
  std::function<std::vector<Content>()> DefaultPortContents;
  // Prototypes copied into operations of older revisions.
  Frame DumPingCmd;
  Frame DumSSP;
};

struct LoadResult {
  int64_t Result = kLoadOk;
  int64_t Revision = 0;       // M x 10000 + m x 100 + b; 0 when none
  bool HeaderOnly = false;    // header without "[Rev": nothing read
  bool DevicesReplaced = false;
  int64_t FailedLine = 0;     // 1-based line of a damaged file
};

// Reads the lines of a script file onto a copy of current (the script held
// now) and, only when the whole file loaded, stores the outcome in current.
LoadResult LinesToScript(const std::vector<std::string>& lines, ScriptDocument& current,
                         const ReadOptions& options = {});
LoadResult LoadScriptFile(const std::filesystem::path* path, ScriptDocument& current,
                          const ReadOptions& options = {});

// Revision number of a header's version text, as the reader computes it;
// nothing when a number of the text, or the revision, overflows 64 bits
// (the reader then refuses the file with kLoadDamaged).
std::optional<int64_t> RevisionOf(const std::string& versionText);

// ---- Escapes of values that would otherwise not read back unchanged ----
// Only "&#NN;" forms are added, which files written without them never hold
// in practice: "&#44;" ",", "&#91;" "[", "&#58;" ":", "&#13;" CR, "&#10;" LF,
// "&#32;" blank, "&#9;" tab, "&#43;" "+", "&#38;" "&" (only before "#").
std::string EscapeValue(const std::string& text, const std::string& specials, bool edgeBlanks);
std::string UnescapeValue(const std::string& text);

}  // namespace plomar::scriptfile
