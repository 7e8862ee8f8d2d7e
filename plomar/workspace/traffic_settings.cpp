/*
 * Turns the Traffic Initialization page's typed texts and chosen modes into stored values and
 * control states. Most functions depend on their arguments alone; ApplyConnectorMode is the one
 * that changes anything, bringing the port contents and their rows in line with the state
 * ConnectorModeOf describes.
 */
#include "plomar/workspace/traffic_settings.h"

#include <cmath>
#include <limits>

#include "platform/numbers.h"
#include "plomar/script/channel_feed.h"

namespace plomar::workspace {

namespace {

double LeadingReal(std::string_view text) { return feeds::LeadingNumber(text); }

// Halves round away from zero. The limits lie just inside the 64-bit range, because converting a
// double beyond that range is undefined in C++.
int64_t Rounded(double value) {
  const double r = std::round(value);
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

// Rounding matters: 1.005 * 1000 comes out just below 1005 in binary, and truncation would give
// 1004.
int64_t TypedMillivolts(std::string_view text) { return Rounded(LeadingReal(text) * 1000.0); }

int64_t TypedHertz(std::string_view megahertz) { return Rounded(LeadingReal(megahertz) * 1000000.0); }

uint32_t TypedAuxHertz(std::string_view megahertz) {
  const int64_t hz = TypedHertz(megahertz);
  if (hz < 0) return 0;
  // 5000 MHz is 5000000000 Hz, more than 32 bits hold; the plain cast would wrap around instead of
  // stopping at the top.
  if (hz > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(hz);
}

int64_t WholeNumber(std::string_view text) {
  return *platform::LeadingDecimal(platform::Trim(text), platform::Overflow::kWrap);
}

int64_t GearFromText(std::string_view text) {
  std::string rest(text);
  ReplaceFirst(rest, "/", "");
  return WholeNumber(rest);
}

PingSetting PingRule(bool checked, std::string_view fieldText) {
  PingSetting s;
  if (!checked) return s;
  // "7" gives 7 and leaves the field alone; "1" or an empty field gives 2 and asks for the field
  // to be rewritten. Unchecked, the text is not read at all.
  s.Period = WholeNumber(fieldText);
  if (s.Period < 2) {
    s.Period = 2;
    s.FieldBecomesTwo = platform::Trim(fieldText) != "2";
  }
  return s;
}

std::vector<std::string> DescriptionLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // The rest after the last break is added even when empty, so "a" with a final LF gives two
  // lines, while empty text gives none.
  lines.push_back(line);
  return lines;
}

// ---- Connector

std::vector<std::string> ConnectorModeItems() {
  return {"General Purpose Inputs", "PDM - 8 Channel IN", "PDM - 4 Ch. IN && 4 Ch. OUT", "PDM - 8 Channel OUT",
          "PCM - 8 Channel IN",     "PCM - 8 Channel OUT", "PCM - 4 Ch. IN && 4 Ch. OUT"};
}

ConnectorMode ConnectorModeOf(int64_t mode) {
  ConnectorMode m;
  if (mode < 0 || mode >= kConnectorModes) return m;
  m.Item = ConnectorModeItems()[static_cast<size_t>(mode)];
  if (mode == 0) {
    m.Family = ConnectorFamily::Gpi;
    m.StreamNone = {true, true};
  } else if (mode <= 3) {
    m.Family = ConnectorFamily::Pdm;
    m.PortParameters = 14;
    m.Expandable = {true, true};
    m.ClockShown = true;
  } else {
    m.Family = ConnectorFamily::Pcm;
    m.PortParameters = 10;
    // An 8-channel PCM mode uses one port: mode 5 idles port 0 and mode 4 idles port 1, whose
    // stream then becomes "None". Mode 6 uses both.
    m.Expandable = {mode != 5, mode != 4};
    m.StreamNone = {mode == 5, mode == 4};
    m.ClockShown = true;
    m.ClockEnabled = true;
  }
  return m;
}

void ApplyConnectorMode(int64_t mode, std::vector<Content>& contents, ui::RowModel& rows) {
  // Collapsing comes first because the code below takes rows 0 and 1 for the ports, which holds
  // only while no parameter rows stand between them. It happens for an unknown mode too.
  for (int row = 0; row < rows.RowCount(); ++row)
    if (rows.Expanded(row)) rows.SetExpanded(row, false);
  const ConnectorMode m = ConnectorModeOf(mode);
  if (m.Family == ConnectorFamily::Unknown || contents.size() < 2 || rows.RowCount() < 2) return;
  for (int port = 0; port < 2; ++port) {
    Content& c = contents[static_cast<size_t>(port)];
    if (m.Family == ConnectorFamily::Pdm) ReplaceFirst(c.Name, "PCM", "PDM");
    if (m.Family == ConnectorFamily::Pcm) ReplaceFirst(c.Name, "PDM", "PCM");
    if (m.PortParameters != 0) {
      c.ParameterCount = m.PortParameters;
      rows.SetCell(port, 1, c.Name);
    }
    if (m.Family == ConnectorFamily::Pcm && rows.Selected(port)) rows.SetSelected(port, false);
    rows.SetFolder(port, m.Expandable[static_cast<size_t>(port)]);
    if (m.StreamNone[static_cast<size_t>(port)]) c.ParameterValue[0] = "None";
  }
  // Summaries come last, once names, counts and stream definitions are final.
  for (int port = 1; port >= 0; --port) rows.SetCell(port, 2, contents[static_cast<size_t>(port)].Summary());
}

ClockLine ClockLineOf(int64_t reference) {
  ClockLine line;
  switch (reference) {
    case 0:
      break;
    case 1:
      line = {true, true, "Sample Rate", 1, true};
      break;
    case 2:
      line = {true, false, "MCLK Divider", 2, true};
      break;
    default:
      line.Known = false;
  }
  return line;
}

// Choices are stored by position, so reordering or inserting entries would change what saved
// indexes mean.
const std::vector<std::string>& SampleRateList() {
  static const std::vector<std::string> list = {"12",  "24",  "48",     "96",    "192",  "384",
                                                "8",   "16",  "32",     "64",    "128",  "256",
                                                "11.025", "22.05", "44.1", "88.2", "176.4", "352.8"};
  return list;
}

const std::vector<std::string>& DividerList() {
  static const std::vector<std::string> list = {"1",  "2",  "3",  "4",  "6",  "8",  "12", "16",
                                                "24", "25", "32", "48", "50", "64", "96", "100"};
  return list;
}

int64_t StoredListIndex(int64_t index, size_t count) {
  return index >= 0 && index < static_cast<int64_t>(count) ? index : -1;
}

// "48" gives 3072000 and "44.1" gives 2822400.
int64_t PcmFrequency(std::string_view rateText) { return Rounded(LeadingReal(rateText) * 64000.0); }

}  // namespace plomar::workspace
