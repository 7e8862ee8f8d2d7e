/*
 * Keeps the shown stream list in step with the stream library and files new streams into it.
 * Column 0 of a content row holds that content's index, and the refresh and delete functions find
 * contents through it, so the numbers must match the contents list whenever either is called. Rows
 * without a number there are passed over. AddStreamToLibrary works on the four library sets alone
 * and reports its result through the returned reference and the optional callback.
 */
#include "plomar/script/stream_library_upkeep.h"

#include "platform/numbers.h"
#include "platform/services.h"
#include "plomar/model/module1.h"

namespace plomar::scriptfile {

bool ParseStreamReference(const std::string& reference, int64_t& set, int64_t& stream, size_t& length) {
  const StreamReference ref = ReadStreamReference(reference);
  // On false the three outputs keep their old values.
  if (!ref.HasIndex || ref.Set < 0 || ref.Set > 3) return false;
  set = ref.Set;
  stream = ref.Stream;
  length = ref.Length;
  return true;
}

void StreamListRefresh(std::vector<Content>& contents, const StreamSets& sets, ListRows& rows) {
  // The row count is read again on each pass, because reopening an expanded row can change it.
  for (int64_t row = 0; row < rows.RowCount(); ++row) {
    const std::string key = rows.CellText(row, 0);
    if (key.empty()) continue;
    int64_t k = 0;
    if (!platform::ParseInt(key, k) || k < 0 || k >= static_cast<int64_t>(contents.size())) continue;
    Content& c = contents[static_cast<size_t>(k)];
    int64_t set = 0;
    int64_t n = 0;
    size_t length = 0;
    if (c.Name == "Set TG Stream" && ParseStreamReference(c.ParameterValue[0], set, n, length)) {
      const StreamCollection& collection = sets[static_cast<size_t>(set)];
      if (n < collection.iNumberOfStream && n < static_cast<int64_t>(collection.DataStream.size())) {
        const Stream& d = collection.DataStream[static_cast<size_t>(n)];
        // Only the text after the reference changes: when length covers "A12", "A12 - Old" becomes
        // "A12 - " and the library's present name.
        c.ParameterValue[0] = c.ParameterValue[0].substr(0, length) + " - " + d.Name;
        // A content holds at most 14 feeds.
        c.ParameterCount = std::clamp<int64_t>(d.iNbrOfChannels + 2, 2, Content::kParameterSlots);
        // Feeds start at slot 2, so a 4-channel stream has 6 parameters and slot 2 is named for
        // channel 1. Feeds the user already set are kept; only empty ones get the default.
        for (int64_t j = 2; j < c.ParameterCount; ++j) {
          const std::string number = std::to_string(j - 1);
          c.ParameterName[j] = "Channel " + number + " feed (Ch" + number + ")";
          if (c.ParameterValue[j].empty()) c.ParameterValue[j] = "Sine: 1kHz; -3dBFs";
        }
        rows.SetCellText(row, 2, c.Summary());
      }
    }
    if (rows.IsExpanded(row)) {
      rows.SetExpanded(row, false);
      rows.SetExpanded(row, true);
    }
  }
}

void DeleteSelectedStreams(std::vector<Content>& contents, ListRows& rows, const std::vector<int64_t>& selectedRows,
                           int64_t currentRow) {
  std::vector<int64_t> indices;
  for (int64_t row : selectedRows) {
    if (row < 0 || row >= rows.RowCount()) continue;
    int64_t k = 0;
    if (platform::ParseInt(rows.CellText(row, 0), k) && k >= 2 && k < static_cast<int64_t>(contents.size())) {
      indices.push_back(k);
    }
  }
  // Highest index first, so an erase does not shift the ones still to come: after 5 is gone, 3
  // still names the same content. Sorting also brings duplicates together for unique, which would
  // otherwise delete a second content.
  std::sort(indices.rbegin(), indices.rend());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (int64_t k : indices) {
    for (int64_t row = 0; row < rows.RowCount(); ++row) {
      int64_t value = 0;
      if (!platform::ParseInt(rows.CellText(row, 0), value) || value != k) continue;
      // Closed first, so that its detail rows do not stay behind without their parent.
      if (rows.IsExpanded(row)) rows.SetExpanded(row, false);
      rows.RemoveRow(row);
      contents.erase(contents.begin() + k);
      break;
    }
  }
  // The remaining rows are numbered from 0 in their shown order, which closes the gaps that the
  // erased contents left.
  int64_t next = 0;
  for (int64_t row = 0; row < rows.RowCount(); ++row) {
    if (!rows.CellText(row, 0).empty()) rows.SetCellText(row, 0, std::to_string(next++));
  }
  if (selectedRows.size() == 1 && currentRow >= 0 && currentRow < rows.RowCount()) rows.SetSelected(currentRow, true);
}

std::string AddStreamToLibrary(StreamSets& sets, const Stream& stream,
                               const std::function<void(int64_t, int64_t)>& shown) {
  const int64_t rows = static_cast<uint16_t>(Module1::GetRows(stream.iFrameRows));
  const int64_t columns = static_cast<uint8_t>(Module1::GetColumns(stream.iFrameCols));
  int64_t chosen = -1;
  bool used[4] = {false, false, false, false};
  for (int64_t k = 0; k < 4; ++k) {
    const StreamCollection& set = sets[static_cast<size_t>(k)];
    // Shapes are compared as real row and column numbers, not as the stored codes. The first match
    // is taken, whether or not it holds streams yet.
    if (static_cast<uint16_t>(Module1::GetRows(set.iFrameRows)) == rows &&
        static_cast<uint8_t>(Module1::GetColumns(set.iFrameColumns)) == columns) {
      chosen = k;
      break;
    }
    // Filled in only for sets before a match; it is read only when the loop found none and so
    // covered all four.
    used[k] = !set.DataStream.empty();
  }
  if (chosen < 0) {
    for (int64_t k = 0; k < 4 && chosen < 0; ++k) {
      if (!used[k]) chosen = k;
    }
    if (chosen < 0) return std::string();
    StreamCollection& set = sets[static_cast<size_t>(chosen)];
    set.iBusFrequency = 12288000;
    set.iFrameRows = Module1::GetRowCtrl(rows);
    // Stored as a code: 8 columns become 3.
    set.iFrameColumns = columns / 2 - 1;
  }
  StreamCollection& set = sets[static_cast<size_t>(chosen)];
  // The count and the list agree before the new entry goes in.
  const int64_t n = static_cast<int64_t>(set.DataStream.size());
  if (n >= kMaxStreamsPerSet) {
    // A set past the limit would save but never load again.
    platform::GetMessageSink().Message(std::string("Set ") + static_cast<char>('A' + chosen) + " already holds " +
                                           std::to_string(kMaxStreamsPerSet) + " streams, the most a set can hold: \"" +
                                           stream.Name + "\" was not added to the stream library.",
                                       "Plomar");
    return std::string();
  }
  Stream copy;
  copy.CopyFrom(stream);
  copy.ID = static_cast<uint8_t>(n);
  copy.Name = stream.Name;
  copy.Enable = 1;
  // Streams beyond the end of the colour table keep the colour copied from the source.
  if (n < static_cast<int64_t>(Module1::ColorSet.size())) copy.SlotColor = Module1::ColorSet[static_cast<size_t>(n)];
  set.DataStream.push_back(std::move(copy));
  set.iNumberOfStream = n + 1;
  // Called after the stream and the count are in place, so the callback can read the finished set.
  if (shown) shown(chosen, set.DataStream.back().iSampleInterval);
  return std::string(1, static_cast<char>('A' + chosen)) + std::to_string(n);
}

}  // namespace plomar::scriptfile
