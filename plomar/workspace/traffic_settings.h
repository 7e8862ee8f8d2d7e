#pragma once
// What the Traffic Initialization page makes of its controls: typed levels
// and frequencies, the gear, the PING period, the description, and the
// multi-purpose connector's modes and PCM clock lists. Typed numbers take "."
// or "," whatever the user's separator.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/stream_collection.h"
#include "plomar/ui/core/row_model.h"

namespace plomar::workspace {

// Volts to mV and MHz to Hz, rounded to the nearest unit (1.005 V is 1005 mV).
// Text that is no number reads as 0.
int64_t TypedMillivolts(std::string_view text);
int64_t TypedHertz(std::string_view megahertz);
// The auxiliary clock is held in 32 bits: kept to 0..4294967295 Hz.
uint32_t TypedAuxHertz(std::string_view megahertz);
// The whole number a field starts with, as the toolkit reads it ("12ab" 12,
// "" 0).
int64_t WholeNumber(std::string_view text);
// "/16" gives 16.
int64_t GearFromText(std::string_view text);

// PING insertion: 0 while off, else the field's number raised to 2.
struct PingSetting {
  int64_t Period = 0;
  bool FieldBecomesTwo = false;  // the field is to read "2"
};
PingSetting PingRule(bool checked, std::string_view fieldText);

// The description's lines, split at CR LF, LF or a lone CR, nothing trimmed.
std::vector<std::string> DescriptionLines(std::string_view text);

// ---- Multi-purpose connector.
enum class ConnectorFamily { Gpi, Pdm, Pcm, Unknown };
struct ConnectorMode {
  std::string Item;  // the pop-up's text
  ConnectorFamily Family = ConnectorFamily::Unknown;
  int64_t PortParameters = 0;        // 14 PDM, 10 PCM, 0 left as is
  std::array<bool, 2> Expandable{};  // rows 0 and 1
  std::array<bool, 2> StreamNone{};  // the port's stream definition becomes "None"
  bool ClockShown = false;           // L_BitClkRef and PopPCMClock
  bool ClockEnabled = false;
};
inline constexpr int kConnectorModes = 7;
// Mode 0-6; any other value gives the Unknown family, which changes nothing.
ConnectorMode ConnectorModeOf(int64_t mode);
std::vector<std::string> ConnectorModeItems();

// Brings the two port contents and their rows in line with a mode: every row
// collapsed, names PDM or PCM, parameter counts, row kinds, idle ports'
// stream definitions, selection of the port rows and their summaries.
void ApplyConnectorMode(int64_t mode, std::vector<Content>& contents, ui::RowModel& rows);

// The PCM clock line for a bit-clock reference (0 bus clock, 1 internal PLL,
// 2 MCLK on GPI0).
struct ClockLine {
  bool RateShown = false;  // L_Clock and PopSampleRate
  bool UnitShown = false;  // L_ClkUnit
  std::string Caption;     // L_Clock
  int List = 0;            // 0 none, 1 sample rates, 2 dividers
  bool Known = true;       // false: a reference outside 0-2 changes nothing
};
ClockLine ClockLineOf(int64_t reference);
const std::vector<std::string>& SampleRateList();
const std::vector<std::string>& DividerList();
// The stored index of a list, or -1 when it lies outside the list (a
// hand-edited script): the caller then chooses nothing.
int64_t StoredListIndex(int64_t index, size_t count);
// PCM bit clock of a sample-rate entry: kHz x 64000, rounded; 0 for an entry
// that is no number.
int64_t PcmFrequency(std::string_view rateText);

}  // namespace plomar::workspace
