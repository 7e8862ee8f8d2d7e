/*
 * Defines the Module1 globals with their start state, caches the text of ManID.csv and parses
 * manufacturer tables. A static object calls ResetGlobals at start-up, and later calls restore the
 * same state; the resource folder and the cached text lie outside that reset and change through
 * SetResourcesFolder and ManID. AppendManufacturers passes closed lines to ParseManID and splits
 * the rows into two parallel lists, which ManufacturerNameOf searches by index.
 */
#include "platform/files.h"
#include "plomar/model/module1.h"

namespace plomar::Module1 {

std::vector<std::unique_ptr<StreamCollection>> Streams;
std::vector<Device> Devices;
std::vector<Device> LibDevices;
std::vector<Criterion> ScriptCriterions;

std::vector<Color> ColorSet;
std::vector<int64_t> ColorUsed;
std::vector<uint16_t> iCapacity;
std::vector<uint32_t> iFrameBits;
// The initial values of the scalars here are repeated in ResetGlobals, which runs at start-up and
// overrides them, so a changed default has to be changed there too.
int64_t iFrameCols = 2;
int64_t iFrameRows = 48;
int64_t iMaxNbFrames = 1;

BRABlockList BRABlocks;
std::vector<BRA> BRAPacket;

std::vector<std::array<std::string, 4>> strAutomator;
std::vector<std::string> OpenRecentFilePath;
std::vector<std::string> OpenRecentFileName;
std::vector<int64_t> OpenRecentFileType;

std::vector<int64_t> iGPISlave;
std::vector<int64_t> iGPIReg;
std::vector<int64_t> iGPIMask;
std::vector<std::string> strGPILabel;
std::vector<std::string> strGPISearchValue;
std::vector<uint8_t> iGPISearchMask;
std::vector<int16_t> iGPISearchValue;
std::string strGPISearchText;

int64_t flgVCDLoadOpen = 0;
std::vector<std::string> strVcdName;
std::vector<std::string> strVcdID;
int64_t iVCDMaxTime = 0;
std::vector<int64_t> iVCDDataID;
int64_t flgDrawExtraTraces = 1;
int64_t iVCDClockID = 0;
double fVCDTimeScale = 0.0;

int64_t flgShowCriterionOpen = 0;
int64_t flgNoReentry = 0;
int64_t flgShowBlockOpen = 0;
int64_t iBlockEventID = -1;
int64_t iBlockRow = -1;
int64_t iPCMFreq = 0;
int64_t flgUseBroadcastAddress = 1;
int64_t flgIgnoreRegWrite = 0;
int64_t flgIgnoreRegRead = 0;
int64_t flgIgnoreDelayms = 0;
int64_t flgIgnoreDelayus = 0;

std::string strDecimalSeparator;
std::string strThousandSeparator;
std::filesystem::path TargetDir;
std::filesystem::path TemplateDir;
int64_t TemplateDirItemCount = 0;

// Destroys the stream sets and empties the lists, so pointers and references to their elements do
// not survive a call.
void ResetGlobals() {
  Streams.clear();
  // Five null entries, so that indexes 0 to 4 exist before any set is loaded.
  Streams.resize(5);
  Devices.clear();
  LibDevices.clear();
  ScriptCriterions.clear();
  // Every palette entry starts as colour 0 and unmarked; until the palette is filled, GetSlotColor
  // hands out 0.
  ColorSet.assign(257, 0);
  ColorUsed.assign(257, 0);
  iCapacity.assign(2, 0);
  iFrameBits.assign(2, 0);
  iFrameCols = 2;
  iFrameRows = 48;
  iMaxNbFrames = 1;
  BRABlocks.clear();
  BRAPacket.clear();
  strAutomator.assign(51, {});
  OpenRecentFilePath.clear();
  OpenRecentFileName.clear();
  OpenRecentFileType.clear();
  iGPISlave.clear();
  iGPIReg.clear();
  iGPIMask.clear();
  strGPILabel.clear();
  strGPISearchValue.clear();
  iGPISearchMask.clear();
  iGPISearchValue.clear();
  strGPISearchText.clear();
  flgVCDLoadOpen = 0;
  strVcdName.clear();
  strVcdID.clear();
  iVCDMaxTime = 0;
  iVCDDataID.assign(9, 0);
  flgDrawExtraTraces = 1;
  iVCDClockID = 0;
  fVCDTimeScale = 0.0;
  flgShowCriterionOpen = 0;
  flgNoReentry = 0;
  flgShowBlockOpen = 0;
  iBlockEventID = -1;
  iBlockRow = -1;
  iPCMFreq = 0;
  flgUseBroadcastAddress = 1;
  flgIgnoreRegWrite = 0;
  flgIgnoreRegRead = 0;
  flgIgnoreDelayms = 0;
  flgIgnoreDelayus = 0;
  strDecimalSeparator.clear();
  strThousandSeparator.clear();
  TargetDir.clear();
  TemplateDir.clear();
  TemplateDirItemCount = 0;
}

namespace {

// Gives the globals their start values before main runs.
struct StartValues {
  // Must stay below the globals it fills: objects in one source file are initialised in order of
  // definition, and a list constructed later would lose its start values.
  StartValues() { ResetGlobals(); }
} start_values;

// Defined after start_values, so ResetGlobals must not touch these: its first run comes before
// their turn to be initialised.
std::filesystem::path resources_folder;
bool man_id_loaded = false;
std::string man_id_text;

}  // namespace

// Drops the cached text even when the folder is the same, so the next ManID call reads the file
// again. A reference obtained from ManID earlier then sees the emptied string.
void SetResourcesFolder(const std::filesystem::path& folder) {
  resources_folder = folder;
  man_id_loaded = false;
  man_id_text.clear();
}

const std::filesystem::path& ResourcesFolder() { return resources_folder; }

const std::string& ManID() {
  if (!man_id_loaded) {
    // Marked first: a failed read is not retried.
    man_id_loaded = true;
    if (auto text = platform::ReadFile(resources_folder / "ManID.csv")) man_id_text = std::move(*text);
  }
  return man_id_text;
}

std::vector<Manufacturer> ParseManID(std::string_view text) {
  std::vector<Manufacturer> out;
  size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line, so a CR LF pair yields an extra empty line, which is skipped
    // below.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const size_t semi = line.find(';');
    // Guarantees four characters before the semicolon for the digit loop. A longer first field is
    // accepted, but only its first four characters are read.
    if (semi == std::string_view::npos || semi < 4) continue;
    uint32_t id = 0;
    bool ok = true;
    for (size_t i = 0; i < 4; ++i) {
      const char c = line[i];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) {
        ok = false;
        break;
      }
      // For "0217" the value goes 0, 2, 33, 535; four digits always fit the 16-bit ID.
      id = id * 16 + static_cast<uint32_t>(d);
    }
    if (!ok) continue;
    // The name ends at the next semicolon or the line end and may be empty; such a row is still
    // kept.
    std::string_view name = line.substr(semi + 1);
    const size_t next = name.find(';');
    if (next != std::string_view::npos) name = name.substr(0, next);
    out.push_back({static_cast<uint16_t>(id), std::string(name)});
  }
  return out;
}

// Adds to what the lists already hold. Both grow by one entry per row, which keeps an ID and its
// name at the same index.
void AppendManufacturers(std::string_view text, std::vector<uint16_t>& ids, std::vector<std::string>& names) {
  const size_t last_end = text.find_last_of("\r\n");
  if (last_end == std::string_view::npos) return;
  for (auto& row : ParseManID(text.substr(0, last_end + 1))) {
    ids.push_back(row.ID);
    names.push_back(std::move(row.Name));
  }
}

// With duplicate IDs the earliest entry wins. Entries beyond the shorter list are ignored.
std::string ManufacturerNameOf(const std::vector<uint16_t>& ids, const std::vector<std::string>& names, uint16_t id) {
  for (size_t i = 0; i < ids.size() && i < names.size(); ++i) {
    if (ids[i] == id) return names[i];
  }
  return {};
}

}  // namespace plomar::Module1
