#pragma once
// The traffic XML that the analyzer compiles and plays, written line by line
// from templates over one generation run's snapshot. The document is the
// analyzer's own dialect, not well-formed XML, so no XML library writes it:
// every line is exactly what the analyzer's line reader expects.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/files/script_file.h"
#include "plomar/generation/flatten.h"
#include "plomar/generation/xml_text.h"
#include "plomar/model/criterion.h"
#include "plomar/model/device.h"
#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar::generation {

// The program's version written into the document's first line.
inline constexpr const char* kPlomarVersion = "1.2.36";

// The main window's settings that the XML reads, copied once per run.
struct XmlSettings {
  std::string strCreator;
  std::optional<scriptfile::Date> dCreationDate = scriptfile::Date{};
  std::optional<scriptfile::Date> dModificationDate = scriptfile::Date{};
  std::vector<std::string> strScriptDefArray;
  int64_t iNbrOfIgnoredSyncLoss = 0;
  int64_t iBootFrequency = 12288000;
  int64_t iClockGear = 1;
  int64_t flgEnableAutoRestart = 0;
  int64_t iRestartDelay = 200;  // ms
  int64_t iSWLevel = 1800;
  int64_t iGPILevel = 1800;
  int64_t iExtClockLevel = 3300;
  int64_t iBusHold = 1;
  int64_t iPllBypass = 0;
  int64_t iClkZin = 1;
  uint8_t iClockOutput = 0;
  uint32_t iAuxFreq = 0;
  int64_t iClockSource = 0;
  int64_t iPDMSetup = 0;
  int64_t iSourcePortMode = 0;
  int64_t iPCMClockMode = 0;
  int64_t iPCMDivider = 0;
  int64_t iPCMFreq = 0;  // Module1::iPCMFreq at the snapshot
  int64_t flgPxMOTrack = 0;
  int64_t iTrackAddress = 1;
  int64_t iTrackPort = 1;
  int64_t flgEnableVCD = 0;
  std::optional<std::filesystem::path> FileToSave;
  std::optional<std::filesystem::path> fileUserMsg;
  std::optional<std::filesystem::path> fileI2CScript;
  std::optional<std::filesystem::path> fileUserDLL;
  std::optional<std::filesystem::path> fileUserRegister;
};

// What one document is written from. The contents' N and M of tone
// channels are set on the way.
struct XmlSource {
  const std::vector<MsgEvent>* scriptList = nullptr;
  int64_t scriptListCount = -1;  // -1: the whole list
  std::vector<Content>* contents = nullptr;
  const std::vector<StreamCollection>* streams = nullptr;
  const std::vector<Device>* devices = nullptr;
  const std::vector<Criterion>* scriptCriterions = nullptr;
  const std::vector<ChannelLog>* dataLog = nullptr;
  const XmlSettings* settings = nullptr;
  const GenerationSettings* generation = nullptr;  // boot frame shape
  // Index of the operation being written, for a progress display.
  std::atomic<int64_t>* currentEvent = nullptr;
};

// Result codes: 0 done, 1-7 the stage at which a step failed, -1 the file
// could not be written.
inline constexpr int kXmlFileFailed = -1;

// Builds the document into lines (emptied first) and, when file is given,
// writes it there with CR LF line ends. A failure keeps the lines written so
// far; why, when given, receives a short reason (empty on success), naming
// the refused text when a copied text would be misread by the analyzer.
int GenerateXML(const XmlSource& source, XmlLines& lines, const std::optional<std::filesystem::path>& file,
                std::string* why = nullptr);

// The VCD file the analyzer writes beside the script: the script's path with
// its extension replaced by ".vcd" (".vcd" appended when it has none or has
// ".vcd"); <base>/tmp/Script.vcd for a script never saved.
std::filesystem::path VcdFileName(const std::optional<std::filesystem::path>& script);

// Where the analyzer's line reader would take the element of a line: the
// first table tag after any "<" (or "</"), lowest table entry first. Empty
// name when the line makes no element.
struct AnalyzerTag {
  std::string name;
  bool start = true;
  size_t position = 0;
  bool operator==(const AnalyzerTag&) const = default;
};
AnalyzerTag FindAnalyzerTag(std::string_view line);
// The analyzer's tag table, in its order.
const std::vector<std::string_view>& AnalyzerTagNames();
// Longest line the analyzer reads in one piece.
inline constexpr size_t kAnalyzerLineLimit = 511;

}  // namespace plomar::generation
