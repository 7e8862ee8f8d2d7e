#pragma once
// What the export dialogs do with their control values, kept apart from the
// windows: the opening state taken from the export settings, the values
// stored back, the enable rules, the data-port list and the raw export's
// path rules.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/export/export_settings.h"

namespace nelvo::exportdlg {

inline constexpr size_t kMaxPathBytes = 255;
inline constexpr int kDataPortIds = 180;  // device x 15 + port
inline constexpr uint8_t kNoPosition = 255;  // a list without a chosen entry

// A frame number typed as decimal text: leading blanks and one sign, digits
// up to the first other character; no digits give 0. Numbers beyond the
// signed 32-bit range are held at its ends.
int32_t ParseFrameNumber(std::string_view text);

// The path field as the settings keep it: at most 255 bytes, cut at a
// character boundary of the UTF-8 text.
std::string StoredPath(std::string_view text);

// --- message export ---

// The values of the message dialog's controls.
struct MsgControls {
  int type = 0;  // chosen type choice as its kind 0-3; -1 when none is chosen
  bool allFrames = true;
  bool allDevices = true;
  uint32_t deviceBoxes = 0;  // bit n: device box n checked (15 = broadcast)
  bool ping = true, write = true, read = true;
  std::string firstFrame, lastFrame, path;
};

// The controls as the dialog opens on `s`. A kind outside 0-3 leaves the
// first type chosen.
MsgControls MsgOpening(const ExportSettings& s);

// The type choices' kinds, in the dialog's order; the last one is hidden.
inline constexpr int kMsgKinds = 4;

// Which controls the message dialog enables, and the type it shows.
struct MsgEnables {
  int chooseType = -1;  // kind of the type to choose; -1 leaves the choice alone
  bool opcodes = true;
  bool deviceChoices = true;
  bool deviceBoxes = true;
  bool frameFields = true;
};

// The dialog's refresh: writes allFrames and allDevices into `s` at once and
// answers what to enable for its kind. A kind outside 0-3 (a data kind left
// by an earlier export) is shown as the type `shownType` says, without
// writing it.
MsgEnables MsgUpdate(ExportSettings& s, bool allFrames, bool allDevices, int shownType);

// Export: every field of the dialog into `s`, the mask and the message types
// even where the kind or "All" devices make the writers ignore them.
void MsgStore(const MsgControls& c, ExportSettings& s);

// --- statistics export ---

void StatsStore(std::string_view pathField, ExportSettings& s);

// --- data export ---

// The data-port list: one entry per active id, ascending, and the port table
// that maps list positions to ids (0 where there is no entry).
struct PortList {
  std::vector<std::string> labels;  // "Dev %d Port %d"
  std::array<uint8_t, 256> table{};
};
PortList BuildPortList(std::span<const uint8_t, kDataPortIds> active);

// The activity flags of the decoded trace, as the decoder left them.
std::array<uint8_t, kDataPortIds> DecodedPortActivity();
// The active ports from which the decoder extracted samples: the ports the
// data export offers. A port enabled without a window of its own (a
// broadcast enable reaches every device) is active but has none.
std::array<uint8_t, kDataPortIds> DecodedPortsWithSamples();

// The channel list: "all", then channels 1 to 8.
std::vector<std::string> ChannelLabels();

// The values of the data dialog's controls.
struct DataControls {
  int kind = 4;  // kind of the chosen type (4-8); -1 when none is chosen
  bool allFrames = true;
  int portPosition = 0;     // -1 when no entry is chosen
  int channelPosition = 0;  // -1 when no entry is chosen
  std::string firstFrame, lastFrame, path;
};

// Copies the controls into `s`; answers the filter text of the browse
// button for the stored kind, empty when the kind is not a data kind.
std::string DataStore(const DataControls& c, const PortList& ports, ExportSettings& s);

inline constexpr const char* kDataCsvFilter = "DATA csv (.csv)|*.csv";
inline constexpr const char* kDataBinFilter = "DATA bin (.bin)|*.bin";

// --- raw export ---

inline constexpr const char* kRawTextFilter = "RAW (.txt)|*.txt";
inline constexpr const char* kRawBinFilter = "RAW binary (.bin)|*.bin";

// The raw dialog's first path: the current trace, with everything from
// ".vmt" on replaced by "raw.txt".
std::string RawInitialPath(std::string_view tracePath);
// The path after a format change: its last three characters become `ext`.
std::string RawPathForFormat(std::string_view path, std::string_view ext);

}  // namespace nelvo::exportdlg
