/*
 * Keeps seven columns over the GPI lines, where a column can take in the lines after it as one
 * bus, and turns a column into file text and back. The setters store only names and wire counts.
 * Rebuild derives the state counts, covered flags and line masks from them, so it has to run after
 * a change to the wires or the enabled flag, and also after a load, before states are read or
 * columns are handed out.
 */
#include "nelvo/backend/views/monitor/gpi_states.h"

#include <algorithm>
#include <cctype>

#include "nelvo/backend/core/number_parse.h"
#include "platform/files.h"

namespace nelvo::views {

GpiTables::GpiTables() {
  for (int k = 0; k < kGpiColumns; ++k) {
    columns_[k].name = "GPI " + std::to_string(k + 1);
    ClearStateNames(k);
  }
}

// Column 2 with wires = 2, enabled, gets 8 states, covers columns 3 and 4 and has the mask 7 << 2
// = 0x1C.
void GpiTables::Rebuild() {
  // Done for all columns ahead of the main loop, since clearing inside it would erase flags an
  // earlier column had just set.
  for (GpiColumn& c : columns_) c.covered = false;
  for (int k = 0; k < kGpiColumns; ++k) {
    GpiColumn& c = columns_[k];
    // Columns can be written directly through column(), so the count is limited here again. Column
    // 0 then reaches at most 128 states, the size of the name table, and column 6 has a single
    // wire.
    c.wires = std::clamp(c.wires, 0, MaxWires(k) - 1);
    c.stateCount = 1 << (c.wires + 1);
    if (c.wires > 0 && c.enabled) {
      for (int j = k + 1; j <= k + c.wires && j < kGpiColumns; ++j) columns_[j].covered = true;
    }
    // A disabled column has an empty mask, which makes its state read as 0.
    c.lineMask = c.enabled ? static_cast<uint8_t>(((1u << (c.wires + 1)) - 1) << k) : 0;
  }
}

bool GpiTables::SetWireCount(int k, int count) {
  if (count < 1 || count > MaxWires(k)) return false;
  columns_[k].wires = count - 1;
  return true;
}

namespace {

// A name as its field takes it: ';' ends a value in the state file and a
// line end ends its line, so neither is taken and every name saved loads back.
// A name past `max` bytes is cut before the character that does not fit
// whole: half a character makes the whole text unreadable as UTF-8.
std::string FieldName(std::string_view text, size_t max) {
  std::string out;
  for (char c : text) {
    if (c != ';' && c != '\r' && c != '\n') out.push_back(c);
  }
  if (out.size() > max) {
    // out[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves
    // back: with a limit of 79 and a two-byte character at bytes 78 and 79, the text ends after 78
    // bytes.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

}  // namespace

void GpiTables::SetName(int k, std::string_view name) { columns_[k].name = FieldName(name, kGpiNameMax); }

void GpiTables::SetStateName(int k, int state, std::string_view name) {
  if (state < 0 || state >= kGpiStates) return;
  columns_[k].stateNames[state] = FieldName(name, kGpiStateNameMax);
}

// The default name of a state is its number.
void GpiTables::ClearStateNames(int k) {
  for (int i = 0; i < kGpiStates; ++i) columns_[k].stateNames[i] = std::to_string(i);
}

void GpiTables::FillColumns(GpiColumns& out) const {
  for (int k = 0; k < kGpiColumns; ++k) {
    const GpiColumn& c = columns_[k];
    out.enabled[k] = c.enabled;
    out.covered[k] = c.covered;
    out.lineMask[k] = c.lineMask;
    out.wires[k] = c.wires;
    out.names[k] = c.name;
    out.colours[k] = c.colour;
  }
}

// The file holds the real wire count, one more than the stored field: wires = 2 is written as
// "wires,3;" followed by states 0 to 7.
std::string GpiStateFileText(const std::filesystem::path& path, const GpiColumn& column) {
  std::string text;
  auto line = [&text](std::string_view s) {
    text.append(s);
    text.append("\r\n");
  };
  line(";CSV file containing GPI state table from Kestrix");
  line("; Filename : " + path.string());
  line(";");
  line("name," + column.name + ";");
  line("wires," + std::to_string(column.wires + 1) + ";");
  const int count = 1 << (column.wires + 1);
  for (int i = 0; i < count && i < kGpiStates; ++i) line(std::to_string(i) + ", " + column.stateNames[i] + ";");
  return text;
}

bool SaveGpiStateFile(const std::filesystem::path& path, const GpiColumn& column) {
  return platform::CanWriteFile(path) && platform::AtomicWrite(path, GpiStateFileText(path, column));
}

// Takes one entry per line, the key before the first comma and the value up to the first ';'.
// Lines that are empty, start with ';' or have no comma ahead of the ';' are skipped. The caller
// still has to run Rebuild.
void ReadGpiStateText(std::string_view text, int k, GpiTables& tables) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.size() > 254) line = line.substr(0, 254);
    if (line.empty() || line[0] == ';') continue;
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) continue;
    const size_t semicolon = line.find(';');
    if (semicolon != std::string_view::npos && semicolon < comma) continue;
    if (semicolon != std::string_view::npos) line = line.substr(0, semicolon);
    std::string key(line.substr(0, comma));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string_view value = line.substr(comma + 1);
    if (key == "name") {
      tables.SetName(k, value);
    } else if (key == "wires") {
      // A count the column cannot take is ignored: a five-wire file read into column 4, which
      // offers three, leaves its wire count as it was.
      tables.SetWireCount(k, static_cast<int>(ParseNumber(value)));
    } else {
      const uint32_t state = ParseNumber(key);
      if (state < kGpiStates) {
        // Drops the one space the writer puts after the comma; further spaces belong to the name.
        tables.SetStateName(k, static_cast<int>(state), !value.empty() && value[0] == ' ' ? value.substr(1) : value);
      }
    }
  }
}

bool LoadGpiStateFile(const std::filesystem::path& path, int k, GpiTables& tables) {
  const std::optional<std::string> text = platform::ReadFile(path);
  if (!text) return false;
  ReadGpiStateText(*text, k, tables);
  return true;
}

}  // namespace nelvo::views
