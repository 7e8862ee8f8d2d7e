/*
 * Keeps the generator's contents and the rows that show them in step. A content's row carries its
 * index in column 0, while the parameter rows under it leave that column empty; FindStreamRow uses
 * this to turn any row into a content and a parameter. Edits and menu choices write the content
 * first, then refresh its summary in column 2. A changed stream definition can also change the
 * number of parameters, so the content's rows are then collapsed and expanded again.
 */
#include "plomar/workspace/stream_list.h"

#include <algorithm>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/script/channel_feed.h"
#include "plomar/script/script_store.h"
#include "plomar/script/stream_library_upkeep.h"

namespace plomar::workspace {

namespace {

// The first two slots are the fixed parameters; feeds start at slot 2.
constexpr int64_t kMaxFeeds = Content::kParameterSlots - 2;

bool Contains(std::string_view text, std::string_view word) {
  return platform::ToUpper(text).find(platform::ToUpper(word)) != std::string::npos;
}

std::string MenuCaption(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// "Data Lane (L)" gives "Data Lane".
std::string ShortName(const std::string& name) {
  // The cut also drops the character before the bracket, taken to be a blank: in "Data Lane (L)"
  // the bracket is at 10, so 9 characters stay. A bracket at position 0 or 1 leaves the name
  // whole.
  const size_t open = name.find('(');
  if (open != std::string::npos && open >= 2) return name.substr(0, open - 1);
  return name;
}

// The menu entries for a parameter whose short name equals name, ignoring case.
struct FixedList {
  const char* name;
  std::vector<std::string> entries;
};

// A chosen entry is stored word for word as the parameter's value, so changing a text here changes
// what contents hold. The leading number is part of the text and not a position: Data Lane goes
// from 6 to 9.
const std::vector<FixedList>& FixedLists() {
  static const std::vector<FixedList> lists = {
      {"SDO1 Setup", {"0 - Ch1 & Ch2 DDR", "1 - Ch2 & Ch1 DDR", "2 - Ch1 SDR", "3 - Ch2 SDR"}},
      {"SDO2 Setup", {"0 - Ch3 & Ch4 DDR", "1 - Ch4 & Ch3 DDR", "2 - Ch3 SDR", "3 - Ch4 SDR"}},
      {"SDO3 Setup", {"0 - Ch5 & Ch6 DDR", "1 - Ch6 & Ch5 DDR", "2 - Ch5 SDR", "3 - Ch6 SDR"}},
      {"SDO4 Setup", {"0 - Ch7 & Ch8 DDR", "1 - Ch8 & Ch7 DDR", "2 - Ch7 SDR", "3 - Ch8 SDR"}},
      {"SDI1 Setup",
       {"0 - Ch1=SDI1.A & Ch2=SDI1.B", "1 - Ch1=Ch2=SDI1.B", "2 - Ch1=Ch2=SDI1.A", "3 - Ch1=SDI1.B & Ch2=SDI1.A"}},
      {"SDI2 Setup",
       {"0 - Ch3=SDI2.A & Ch4=SDI2.B", "1 - Ch3=Ch4=SDI2.B", "2 - Ch3=Ch4=SDI2.A", "3 - Ch3=SDI2.B & Ch4=SDI2.A"}},
      {"SDI3 Setup",
       {"0 - Ch5=SDI3.A & Ch6=SDI3.B", "1 - Ch5=Ch6=SDI3.B", "2 - Ch5=Ch6=SDI3.A", "3 - Ch5=SDI3.B & Ch6=SDI3.A"}},
      {"SDI4 Setup",
       {"0 - Ch7=SDI4.A & Ch8=SDI4.B", "1 - Ch7=Ch8=SDI4.B", "2 - Ch7=Ch8=SDI4.A", "3 - Ch7=SDI4.B & Ch8=SDI4.A"}},
      {"Data Lane",
       {"0 - Primary Data Lane 0", "1 - Secondary Data Lane 1", "2 - Secondary Data Lane 2",
        "3 - Secondary Data Lane 3", "4 - Secondary Data Lane 4", "5 - Secondary Data Lane 5",
        "6 - Secondary Data Lane 6", "9 - All Secondary Data Lanes"}},
  };
  return lists;
}

// Whether a port in this connector mode takes a stream of this sample length.
bool PortTakes(const Stream& s, int64_t pdmSetup) {
  // Modes above 3 are the PCM ones. Mode 0 falls under the second rule here, but
  // SetStreamDefinition skips this test for it.
  if (pdmSetup > 3) return s.iSampleLength >= 2;
  return s.iSampleLength <= 1;
}

// Collapsing drops the old parameter rows and expanding has them built from the content as it is
// now. The row ends up expanded even if it was collapsed before.
void Rebuild(ui::RowModel& rows, int streamRow) {
  rows.SetExpanded(streamRow, false);
  rows.SetExpanded(streamRow, true);
}

}  // namespace

// The exact name is the only mark of a TG stream; renaming such a content would make it count as a
// port.
bool IsTgStream(const Content& c) { return c.Name == "Set TG Stream"; }

// Walks up to the nearest row with text in column 0. With a stream row at 2, row 5 gives Parameter
// 5 - 2 - 1 = 2. A negative row finds nothing and returns the defaults.
StreamRowKey FindStreamRow(const ui::RowModel& rows, int row) {
  StreamRowKey key;
  for (int r = std::min(row, rows.RowCount() - 1); r >= 0; --r) {
    const std::string& cell = rows.CellRef(r, 0);
    if (cell.empty()) continue;
    key.StreamRow = r;
    int64_t k = 0;
    key.Content = platform::ParseInt(cell, k) ? k : 0;
    key.Parameter = row - r - 1;
    return key;
  }
  return key;
}

// Compares text, so column 0 must hold the plain decimal index. Parameter rows are empty there and
// cannot match.
int ContentRow(const ui::RowModel& rows, int64_t k) {
  const std::string key = std::to_string(k);
  for (int r = 0; r < rows.RowCount(); ++r)
    if (rows.CellRef(r, 0) == key) return r;
  return -1;
}

void ShowContentParameter(ui::RowModel& rows, const std::vector<Content>& contents, int64_t k, int64_t p) {
  const int row = ContentRow(rows, k);
  if (row < 0 || k < 0 || k >= static_cast<int64_t>(contents.size())) return;
  const Content& c = contents[static_cast<size_t>(k)];
  // The count of rows on screen is tested too, since ParameterCount may have grown after the row
  // was expanded; without that test the write could land on the next content's row.
  if (rows.Expanded(row) && p >= 0 && p < c.ParameterCount && p < rows.DescendantCount(row))
    rows.SetCell(row + 1 + static_cast<int>(p), 2, c.ParameterValue[static_cast<size_t>(p)]);
  rows.SetCell(row, 2, c.Summary());
}

const Stream* DefinitionStream(std::string_view text, int64_t& set, int64_t& index) {
  const StreamReference ref = ReadStreamReference(text);
  if (ref.Set < 0 || ref.Set > 3 || static_cast<size_t>(ref.Set) >= Module1::Streams.size()) return nullptr;
  const auto& collection = Module1::Streams[static_cast<size_t>(ref.Set)];
  if (!collection) return nullptr;
  // The smaller of the declared count and the real size, so that neither can lead past the end of
  // DataStream. set and index are written only when a stream is found.
  const int64_t count = std::min<int64_t>(collection->iNumberOfStream, collection->DataStream.size());
  if (ref.Stream >= count) return nullptr;
  set = ref.Set;
  index = ref.Stream;
  return &collection->DataStream[static_cast<size_t>(index)];
}

bool SetStreamDefinition(Content& c, std::string_view text, int64_t pdmSetup, const std::string& defaultFeed) {
  int64_t set = 0, index = 0;
  const Stream* s = DefinitionStream(text, set, index);
  const bool tg = IsTgStream(c);
  // Only ports are held to a sample length, and only outside mode 0; a TG stream takes any length.
  if (s != nullptr && !tg && pdmSetup != 0 && !PortTakes(*s, pdmSetup)) s = nullptr;
  if (s == nullptr) {
    c.ParameterValue[0] = "None";
    // The feeds stay in the content, out of view; a port keeps its channels.
    if (tg) c.ParameterCount = 2;
    return false;
  }
  // Set 0, index 12 and the name Mic give "A12 - Mic", whatever else the given text held after the
  // code.
  c.ParameterValue[0] = std::string(1, static_cast<char>('A' + set)) + std::to_string(index) + " - " + s->Name;
  if (tg) {
    // A stream of 20 channels gives 14 feeds and a count of 16; one without channels gives 2.
    c.ParameterCount = std::clamp<int64_t>(s->iNbrOfChannels, 0, kMaxFeeds) + 2;
    for (int64_t i = 2; i < c.ParameterCount; ++i) {
      const std::string n = std::to_string(i - 1);
      c.ParameterName[i] = "Channel " + n + " feed (Ch" + n + ")";
      // Feeds already filled are kept, including those hidden while the count was lower, so
      // choosing a stream again brings them back.
      if (c.ParameterValue[i].empty()) c.ParameterValue[i] = defaultFeed;
    }
  }
  return true;
}

void ExpandStreamRow(ui::RowModel& rows, const std::vector<Content>& contents, int row) {
  const std::string& cell = rows.CellRef(row, 0);
  int64_t k = 0;
  if (cell.empty() || !platform::ParseInt(cell, k) || k < 0 || k >= static_cast<int64_t>(contents.size())) return;
  const Content& c = contents[static_cast<size_t>(k)];
  const int64_t count = std::clamp<int64_t>(c.ParameterCount, 0, Content::kParameterSlots);
  // The empty column 0 is what marks a parameter row for FindStreamRow.
  for (int64_t i = 0; i < count; ++i) rows.AddRow({"", c.ParameterName[i], c.ParameterValue[i]});
}

bool StreamCellClick(ui::RowModel& rows, int row, int column) {
  if (column != 2 || row < 0 || row >= rows.RowCount()) return false;
  if (!rows.CellRef(row, 0).empty()) {
    rows.SetCellType(row, 2, ui::CellType::Default);
    return false;
  }
  rows.SetCellType(row, 2, ui::CellType::Editable);
  return true;
}

bool CommitStreamEdit(ui::RowModel& rows, std::vector<Content>& contents, int row, const std::string& text,
                      int64_t pdmSetup) {
  const StreamRowKey key = FindStreamRow(rows, row);
  if (key.StreamRow < 0 || key.Parameter < 0 || key.Parameter >= Content::kParameterSlots || key.Content < 0 ||
      key.Content >= static_cast<int64_t>(contents.size()))
    return false;
  Content& c = contents[static_cast<size_t>(key.Content)];
  // Values other than the stream definition are stored as typed, unchecked, and only the summary
  // is redrawn.
  if (key.Parameter != 0) {
    c.ParameterValue[key.Parameter] = text;
    rows.SetCell(key.StreamRow, 2, c.Summary());
    return true;
  }
  // Text that names no fitting stream still counts as committed: the definition becomes "None" and
  // the result is true.
  SetStreamDefinition(c, text, pdmSetup, kTypedFeed);
  rows.SetCell(key.StreamRow, 2, c.Summary());
  Rebuild(rows, key.StreamRow);
  return true;
}

bool StreamListKey(ui::RowModel& rows, std::vector<Content>& contents, int key) {
  if (key == 27) {
    const bool any = rows.SelCount() > 0;
    rows.ClearSelection();
    return any;
  }
  if (key != 127 && key != 8) return false;
  const int selected = rows.ListIndex();
  if (selected < 0) return false;
  int64_t k = 0;
  // Contents 0 and 1 are the two ports and stay. A parameter row has no number in column 0, so it
  // is not deleted either.
  if (!platform::ParseInt(rows.CellRef(selected, 0), k) || k < 2) return false;
  RowModelRows list(rows);
  rows.ClearSelection();
  // The count is lowered by what really went, so a deletion that removes nothing leaves it
  // unchanged.
  const size_t before = contents.size();
  scriptfile::DeleteSelectedStreams(contents, list, {selected}, selected);
  // The builders number the next stream's row by the count.
  Messages::iStreamCount -= static_cast<int64_t>(before - contents.size());
  return true;
}

void BuildStreamMenu(ui::MenuItem& base, const ui::RowModel& rows, const std::vector<Content>& contents, int row,
                     int column, int64_t pdmSetup) {
  if (column != 2 || row < 0 || row >= rows.RowCount()) return;
  const StreamRowKey key = FindStreamRow(rows, row);
  // Column 1 decides which entries are offered: the tests below go by the parameter's name, not
  // its slot.
  const std::string name = ShortName(rows.CellRef(row, 1));
  auto add = [&base](const std::string& text, bool enabled = true) {
    base.Append(text, MenuCaption(text)).enabled = enabled;
  };
  if (Contains(name, "Stream Definition")) {
    for (size_t s = 0; s < 4 && s < Module1::Streams.size(); ++s) {
      const auto& set = Module1::Streams[s];
      if (!set || set->iNumberOfStream <= 0) continue;
      const std::string letter(1, static_cast<char>('A' + s));
      // The set's heading is a disabled entry: it can be read but not chosen.
      add("Set " + letter + " - " + feeds::DecimalText(static_cast<double>(set->iBusFrequency) / 1e6, ".") +
              " MHz, " + std::to_string(Module1::GetRows(set->iFrameRows)) + " x " +
              std::to_string(Module1::GetColumns(set->iFrameColumns)),
          false);
      const int64_t count = std::min<int64_t>(set->iNumberOfStream, set->DataStream.size());
      for (int64_t j = 0; j < count; ++j) {
        const Stream& st = set->DataStream[static_cast<size_t>(j)];
        // A TG stream's definition names its stream by one digit, as the
        // analyzer reads it: stream 10 and above cannot be addressed.
        const bool enabled = key.Content >= 2 ? j <= 9 : PortTakes(st, pdmSetup);
        // A stream that cannot be used stays listed but disabled.
        add(letter + std::to_string(j) + " - " + st.Name, enabled);
      }
    }
  }
  // "Channel 3 feed (Ch3)" holds both words and must get the source selector below, not the on and
  // off states.
  if (Contains(name, "Channel") && !Contains(name, "feed")) {
    add("0 - Deactivate");
    add("1 - Activate");
  }
  if (Contains(name, "feed")) add("Source Selector");
  for (const auto& list : FixedLists())
    if (platform::EqualsNoCase(name, list.name))
      for (const auto& entry : list.entries) add(entry);
  (void)contents;
}

// Writes the content, then the rows. When the row belongs to no parameter, the returned choice has
// neither flag set.
MenuChoice ApplyStreamMenuChoice(ui::RowModel& rows, std::vector<Content>& contents, int selectedRow,
                                 const std::string& text, int64_t pdmSetup) {
  MenuChoice choice;
  const StreamRowKey key = FindStreamRow(rows, selectedRow);
  if (key.StreamRow < 0 || key.Parameter < 0 || key.Parameter >= Content::kParameterSlots || key.Content < 0 ||
      key.Content >= static_cast<int64_t>(contents.size()))
    return choice;
  Content& c = contents[static_cast<size_t>(key.Content)];
  choice.Content = key.Content;
  if (Contains(text, "Source Selector")) {
    // Slots 0 and 1 hold no feed. Slot 2 is channel 0, so Channel counts from zero although the
    // row's name counts from 1.
    if (key.Parameter < 2) return choice;
    choice.SourceSelector = true;
    choice.Channel = key.Parameter - 2;
  } else {
    c.ParameterValue[key.Parameter] = text;
    if (key.Parameter == 0) {
      // Replaces the raw text just stored with the checked code and name, or "None". StoredValue
      // is read after this, so the caller gets the final value and not the menu text.
      SetStreamDefinition(c, text, pdmSetup, kMenuFeed);
      Rebuild(rows, key.StreamRow);
    } else {
      // The parameter's own row shows the value, as the event list's does.
      rows.SetCell(selectedRow, 2, c.ParameterValue[key.Parameter]);
    }
    choice.Applied = true;
    choice.StoredValue = c.ParameterValue[key.Parameter];
  }
  rows.SetCell(key.StreamRow, 2, c.Summary());
  return choice;
}

}  // namespace plomar::workspace
