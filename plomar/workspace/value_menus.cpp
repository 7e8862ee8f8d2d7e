/*
 * Builds the list of values offered for a script parameter. ParameterKey reduces a parameter's
 * name to a key, and BuildEventListMenu looks that key up in a fixed table, then falls back to
 * lists made from the stream library or the message texts. Channel keys get their two choices from
 * a separate test. The stream lists read the shared Module1::Streams on each call, so a menu shows
 * the library as it was when built.
 */
#include "plomar/workspace/value_menus.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

namespace {

using Items = std::vector<const char*>;

// Built on the first call and shared afterwards. The number that starts an item is part of its
// text, not its position: the frequency dividers run 1, 2, 3, 4, 8, 16, and the row codes are not
// sorted by row count. Sorting or renumbering would change what a choice says.
const std::vector<std::pair<const char*, Items>>& FixedMenus() {
  static const std::vector<std::pair<const char*, Items>> menus = {
      {"Compare to", {"PRBS", "Static_0", "Static_1", "Rx-Controlled", "Tx-Controlled"}},
      {"Slv_Stat Override",
       {"None", "Slv_Stat0", "Slv_Stat1", "Slv_Stat2", "Slv_Stat3", "Slv_Stat4", "Slv_Stat5", "Slv_Stat6",
        "Slv_Stat7", "Slv_Stat8", "Slv_Stat9", "Slv_Stat10", "Slv_Stat11"}},
      {"Block Definition", {"Edit List"}},
      {"Row Control",
       {"0 - 48 rows",   "1 - 50 rows",   "2 - 60 rows",   "3 - 64 rows",   "4 - 75 rows",   "5 - 80 rows",
        "6 - 125 rows",  "7 - 147 rows",  "8 - 96 rows",   "9 - 100 rows",  "10 - 120 rows", "11 - 128 rows",
        "12 - 150 rows", "13 - 160 rows", "14 - 250 rows", "15 - Reserved", "16 - 192 rows", "17 - 200 rows",
        "18 - 240 rows", "19 - 256 rows", "20 - 72 rows",  "21 - 144 rows", "22 - 90 rows",  "23 - 180 rows",
        "24 - Reserved", "25 - Reserved", "26 - Reserved", "27 - Reserved", "28 - Reserved", "29 - Reserved",
        "30 - Reserved", "31 - Reserved"}},
      {"Column Control",
       {"0 - 2 columns", "1 - 4 columns", "2 - 6 columns", "3 - 8 columns", "4 - 10 columns", "5 - 12 columns",
        "6 - 14 columns", "7 - 16 columns"}},
      {"Data Lane",
       {"0 - Primary Data Lane 0", "1 - Secondary Data Lane 1", "2 - Secondary Data Lane 2",
        "3 - Secondary Data Lane 3", "4 - Secondary Data Lane 4", "5 - Secondary Data Lane 5",
        "6 - Secondary Data Lane 6"}},
      {"Data Port",
       {"0 - Data Port 0", "1 - Data Port 1", "2 - Data Port 2", "3 - Data Port 3", "4 - Data Port 4",
        "5 - Data Port 5", "6 - Data Port 6", "7 - Data Port 7", "8 - Data Port 8", "9 - Data Port 9",
        "10 - Data Port 10", "11 - Data Port 11", "12 - Data Port 12", "13 - Data Port 13", "14 - Data Port 14",
        "15 - All Data Ports"}},
      {"Parity", {"Valid", "Invalid"}},
      {"Dynamic Sync", {"Valid", "Invalid - 1 bit error", "Invalid - 2 bit errors"}},
      {"Negative Acknowledgment", {"0 - No", "1 - Yes"}},
      {"Positive Acknowledgment", {"0 - No", "1 - Yes"}},
      {"Ping Request", {"0 - No", "1 - Yes"}},
      {"Bus Request", {"0 - No", "1 - Yes"}},
      {"Bus Release", {"0 - No", "1 - Yes"}},
      {"Stream Sync Point", {"0 - No", "1 - Yes"}},
      {"Select PHY", {"0 - Basic PHY", "1 - High PHY", "Repeat - previous value"}},
      {"Device Address",
       {"0 - Not Enumerated", "1 - Device 1", "2 - Device 2", "3 - Device 3", "4 - Device 4", "5 - Device 5",
        "6 - Device 6", "7 - Device 7", "8 - Device 8", "9 - Device 9", "10 - Device 10", "11 - Device 11",
        "12 - Group 1 or Device 12", "13 - Group 2 or Device 13", "14 - Master", "15 - Broadcast"}},
      {"Group ID", {"0 - None", "1 - Address 12", "2 - Address 13", "3 - Reserved"}},
      {"Next Invert Bank", {"0 - Current Bank", "1 - Invert Bank"}},
      {"Port Direction", {"0 - Source or Undefined", "1 - Sink"}},
      {"Select Bank", {"0 - Bank 0", "1 - Bank 1"}},
      {"Output Pin", {"Trig Out 1", "Trig Out 2"}},
      {"Repeat", {"Infinite"}},
      {"PDM Interface Status", {"0 - Disabled", "1 - Enabled"}},
      {"Frame Type", {"0 - Normal", "1 - Stopping"}},
      {"Clock Stop Mode", {"0 - ClockStopMode0", "1 - ClockStopMode1"}},
      {"Bus Frequency Divider",
       {"1 - Nominal Frequency", "2 - Divide by 2", "3 - Divide by 3", "4 - Divide by 4", "8 - Divide by 8",
        "16 - Divide by 16"}},
      {"Port Data Mode", {"0 - Normal", "1 - PRBS_Test", "2 - Static_0", "3 - Static_1"}},
  };
  return menus;
}

// A disabled item serves as a heading within the list.
void Add(ui::MenuItem& menu, const std::string& text, bool enabled = true) {
  ui::MenuItem& item = menu.Append(text, text);
  item.enabled = enabled;
}

// The toolkit's text of a real number: the shortest form that reads back.
std::string RealText(double value) {
  // The shortest form of a double takes at most 24 characters, so 32 are enough; to_chars adds no
  // terminator, hence the string is built from the range.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void StreamDefinitionItems(ui::MenuItem& menu) {
  // The set's index gives its letter, A to D for 0 to 3. Null or empty sets are skipped without
  // shifting the letters of later ones: if set 1 is empty, set 2 is still "C".
  for (size_t s = 0; s < 4 && s < Module1::Streams.size(); ++s) {
    const StreamCollection* set = Module1::Streams[s].get();
    if (set == nullptr || set->iNumberOfStream <= 0) continue;
    const std::string letter(1, static_cast<char>('A' + s));
    // The heading turns the frequency into MHz, so 12288000 shows as "12.288 MHz", and converts
    // the stored row and column codes to counts.
    Add(menu,
        "Set " + letter + " - " + RealText(static_cast<double>(set->iBusFrequency) / 1000000.0) + " MHz, " +
            std::to_string(Module1::GetRows(set->iFrameRows)) + " x " +
            std::to_string(Module1::GetColumns(set->iFrameColumns)),
        false);
    // A count larger than the streams held lists only those held.
    const int64_t n = std::min<int64_t>(set->iNumberOfStream, static_cast<int64_t>(set->DataStream.size()));
    // Each item starts with letter and index, as in "B12 - Name", the form of reference that
    // UpdateEventList later brings up to date.
    for (int64_t j = 0; j < n; ++j)
      Add(menu, letter + std::to_string(j) + " - " + set->DataStream[static_cast<size_t>(j)].Name);
  }
}

void MessageTextItems(ui::MenuItem& menu, const MainProperties& p) {
  auto table = [&menu](const std::vector<std::string>& texts, int64_t count, const char* header) {
    // A table without messages leaves out its heading too.
    if (count <= 0) return;
    Add(menu, header, false);
    // A library with more lines than the table holds lists the table only.
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(texts.size()));
    for (int64_t i = 0; i < n; ++i) Add(menu, texts[static_cast<size_t>(i)]);
  };
  table(p.strQvoMsg, p.iNbrMsg[0], "--- Default debug messages ---");
  table(p.strUserMsg, p.iNbrMsg[1], "--- User defined debug messages ---");
}

}  // namespace

// Cuts at the first "(" and drops the one character before it: in "Channel 1 (Ch1)" the bracket is
// at index 10, so the first 9 characters, "Channel 1", remain. A name without a bracket, or with
// one at index 0 or 1, comes back whole.
std::string ParameterKey(std::string_view name) {
  const size_t open = name.find('(');
  // p is the 1-based place of the "(": the key is the p - 2 characters before
  // its blank when there are any.
  if (open != std::string_view::npos && open >= 2) return std::string(name.substr(0, open - 1));
  return std::string(name);
}

// The key must match a table name exactly, including case. An unknown key gives an empty menu, not
// null, and the caller owns the result.
std::unique_ptr<ui::MenuItem> BuildEventListMenu(const std::string& key, const MainProperties& p) {
  auto menu = std::make_unique<ui::MenuItem>();
  bool found = false;
  for (const auto& [name, items] : FixedMenus()) {
    if (key != name) continue;
    for (const char* item : items) Add(*menu, item);
    found = true;
    break;
  }
  if (!found) {
    if (key == "Stream Definition") StreamDefinitionItems(*menu);
    else if (key == "Message Text") MessageTextItems(*menu, p);
  }
  // A substring test, because the key carries the channel's number, as in "Channel 1". No table
  // name contains this word, so these two items stand alone. Their texts equal those
  // UpdateEventList writes, and the two places must stay in step.
  if (key.find("Channel") != std::string::npos) {
    Add(*menu, "0 - Deactivate");
    Add(*menu, "1 - Activate");
  }
  return menu;
}

}  // namespace plomar::workspace
