/*
 * Searches the event list for words and lets the user walk through the hits. SearchEvent fills the
 * hit list with operation numbers and marks the first hit's event row; after that Step does every
 * change of the current hit, whether it comes from the buttons, a click or the arrow keys. The hit
 * list keeps the operation's number rather than its row, so the row is looked up again at each
 * step and expanding or collapsing events in between does no harm.
 */
#include "plomar/workspace/event_search.h"

#include <cerrno>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/model/msg_event.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/event_list.h"

namespace plomar::workspace {

namespace {

constexpr const char* kTitle = "Search in Event list: ";

// Presents a row model in the form Module1::FindRow reads. It holds just a reference, so the model
// must outlive it.
class ModelRows : public Module1::RowSource {
 public:
  explicit ModelRows(const ui::RowModel& rows) : rows_(rows) {}
  int64_t ListCount() const override { return rows_.RowCount(); }
  std::string Cell(int64_t row, int64_t column) const override {
    return rows_.Cell(static_cast<int>(row), static_cast<int>(column));
  }

 private:
  const ui::RowModel& rows_;
};

// Folds a to z alone; other bytes, such as accented letters, keep their case. Assigning into `out`
// lets its storage be used again.
void UpperInto(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Words between blanks, empty ones dropped (two blanks in a row would
// otherwise give a word that every text holds).
std::vector<std::string> SearchWords(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  // The step past each blank ends the loop even for an empty text. " read  0x10" gives READ and
  // 0X10.
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    // Leading and trailing white space of the whole text goes too.
    while (!word.empty() && (word.front() == '\t' || word.front() == '\r' || word.front() == '\n'))
      word.remove_prefix(1);
    // Trimming works on the ends of each word, so a tab between two letters does not split them.
    while (!word.empty() && (word.back() == '\t' || word.back() == '\r' || word.back() == '\n'))
      word.remove_suffix(1);
    if (!word.empty()) {
      words.emplace_back();
      UpperInto(words.back(), word);
    }
    at = end + 1;
  }
  return words;
}

// Upper-cased texts of one operation, reused from row to row.
class OperationTexts {
 public:
  // Without an operation only the summary is searched. Counts are checked against the real table
  // sizes, so a count larger than its table reads nothing beyond the end.
  void Fill(const MsgEvent* e, const std::string& summary) {
    used_ = 0;
    if (e != nullptr) {
      Add(e->Name);
      AddParameters(e->ParameterCount, e->ParameterName, e->ParameterValue);
      const int64_t frames = std::min<int64_t>(e->FrameCount, static_cast<int64_t>(e->Frames.size()));
      for (int64_t m = 0; m < frames; ++m) {
        const Frame& f = e->Frames[static_cast<size_t>(m)];
        Add(f.Name);
        AddParameters(f.ParameterCount, f.ParameterName, f.ParameterValue);
      }
    }
    Add(summary);
  }
  bool Holds(const std::string& word) const {
    // Strings from used_ on are left over from an earlier, longer operation and must not be
    // searched.
    for (size_t i = 0; i < used_; ++i)
      if (texts_[i].find(word) != std::string::npos) return true;
    return false;
  }

 private:
  void Add(std::string_view text) {
    if (used_ == texts_.size()) texts_.emplace_back();
    UpperInto(texts_[used_++], text);
  }
  template <typename Table>
  void AddParameters(int64_t count, const Table& names, const Table& values) {
    for (int64_t k = 0; k < count; ++k) {
      const auto i = static_cast<size_t>(k);
      if (i < names.size()) Add(names[i]);
      if (i < values.size()) Add(values[i]);
    }
  }
  std::vector<std::string> texts_;
  size_t used_ = 0;
};

}  // namespace

// Each hit takes three cells: operation number, mark, and name with summary.
EventSearch::EventSearch(ui::RowModel& events, ui::RowModel& hits) : events_(events), hits_(hits) {
  if (hits_.ColumnCount() < 3) hits_.SetColumnCount(3);
}

void EventSearch::SearchEvent(const std::string& text) {
  iNumberOfFoundItems = 0;
  hits_.RemoveAllRows();
  const std::vector<std::string> words = SearchWords(text);
  if (words.empty()) {
    // Blanks alone count as an empty text: the event list stays as it is.
    title = std::string(kTitle) + "0 item found";
    return;
  }
  bool error_rule = false;
  bool warning_rule = false;
  // Part of a word is enough, so "errors" also turns the error rule on.
  for (const std::string& w : words) {
    if (w.find("ERROR") != std::string::npos) error_rule = true;
    if (w.find("WARNING") != std::string::npos) warning_rule = true;
  }

  ClearMarks();
  events_.ClearSelection();
  OperationTexts texts;
  const auto& list = Messages::EventList;
  for (int r = 0; r < events_.RowCount(); ++r) {
    const int64_t n = RowOperationIndex(events_, r);
    if (n < 0) continue;  // child rows, or no number
    const std::string& mark = events_.CellRef(r, 1);
    // A matching mark makes a hit whatever the other words are: "error read" finds all events
    // marked E, and besides them those whose texts hold both words.
    bool hit = (error_rule && mark == "E") || (warning_rule && mark == "W");
    if (!hit) {
      const MsgEvent* e = n < static_cast<int64_t>(list.size()) ? &list[static_cast<size_t>(n)] : nullptr;
      texts.Fill(e, events_.CellRef(r, 3));
      hit = true;
      // Every word must occur, but each may be in a different text, such as one in the name and
      // another in a parameter value. A word cannot match across two texts.
      for (const std::string& w : words) {
        if (!texts.Holds(w)) {
          hit = false;
          break;
        }
      }
    }
    if (!hit) continue;
    const std::string cells[] = {std::to_string(n), mark,
                                 events_.CellRef(r, 2) + " (" + events_.CellRef(r, 3) + ")"};
    hits_.AddRow({cells[0], cells[1], cells[2]});
    ++iNumberOfFoundItems;
  }

  if (iNumberOfFoundItems == 0) {
    title = std::string(kTitle) + "0 item found";
    return;
  }
  const std::string count = std::to_string(iNumberOfFoundItems);
  title = kTitle + count + " items found (1/" + count + ")";
  // The first hit is set up here and not through Step, which would first clear the row of the
  // previous search's index.
  iSearchIndex = 0;
  hits_.SetListIndex(0);
  const int row = EventRowOfHit(0);
  if (row >= 0) {
    events_.SetSelected(row, true);
    Mark(row);
    if (scroll_events) scroll_events(row);
  }
  previous_enabled = false;
  next_enabled = iNumberOfFoundItems > 1;
}

int EventSearch::EventRowOfHit(int64_t hit) const {
  if (hit < 0 || hit >= hits_.RowCount()) return -1;
  int64_t n = -1;
  const std::string& cell = hits_.CellRef(static_cast<int>(hit), 0);
  // A cell that does not start with a digit names no operation, so no number is read from it.
  if (cell.empty() || !(cell[0] >= '0' && cell[0] <= '9')) return -1;
  n = static_cast<int64_t>(Module1::LeadingDecimal(cell));
  const int64_t row = Module1::FindRow(n, ModelRows(events_));
  return row >= 0 && row < events_.RowCount() ? static_cast<int>(row) : -1;
}

void EventSearch::Mark(int row) { events_.SetCellTag(row, 0, kSearchMark); }

// Clears the search's own mark and leaves any other column-0 tag in place.
void EventSearch::Unmark(int row) {
  if (events_.CellTag(row, 0) == kSearchMark) events_.SetCellTag(row, 0, "");
}

void EventSearch::ClearMarks() {
  for (int r = 0; r < events_.RowCount(); ++r) Unmark(r);
}

void EventSearch::Step(int64_t k, bool move_list_selection) {
  const int64_t n = iNumberOfFoundItems;
  // With no hits n is 0 and every k is refused, so an index left from an earlier search leads
  // nowhere.
  if (k < 0 || k >= n || k >= hits_.RowCount()) return;
  const int64_t c = iSearchIndex;
  if (move_list_selection && c >= 0 && c < hits_.RowCount()) hits_.SetSelected(static_cast<int>(c), false);
  // A hit whose event no longer shows in the list has no row to work on.
  const int old_row = EventRowOfHit(c);
  // The old row is cleared before the new one is marked. When the current hit is clicked again
  // both are the same row, and the reverse order would leave it unmarked.
  if (old_row >= 0) {
    events_.SetSelected(old_row, false);
    Unmark(old_row);
  }
  iSearchIndex = k;
  // The index counts from 0 and the title from 1: k = 2 of 3 hits shows (3/3) and switches the
  // next button off.
  previous_enabled = k > 0;
  next_enabled = k < n - 1;
  title = kTitle + std::to_string(n) + " items found (" + std::to_string(k + 1) + "/" + std::to_string(n) + ")";
  if (move_list_selection) hits_.SetSelected(static_cast<int>(k), true);
  const int row = EventRowOfHit(k);
  if (row >= 0) {
    events_.SetSelected(row, true);
    Mark(row);
    if (scroll_events) scroll_events(row);
  }
}

void EventSearch::NextHit() {
  if (iSearchIndex < iNumberOfFoundItems - 1) Step(iSearchIndex + 1, true);
}

void EventSearch::PreviousHit() {
  if (iSearchIndex > 0) Step(iSearchIndex - 1, true);
}

void EventSearch::ClickHit(int row) {
  if (row < 0 || row >= iNumberOfFoundItems) return;
  Step(row, true);
}

bool EventSearch::KeyDown(int key) {
  // Passing false leaves the hit list's selection alone, and returning false leaves the key to the
  // list, which can move the selection itself.
  if (key == 30 && iSearchIndex > 0) Step(iSearchIndex - 1, false);
  if (key == 31 && iSearchIndex < iNumberOfFoundItems - 1) Step(iSearchIndex + 1, false);
  return false;
}

std::string EventSearch::ResultText(int major, int minor, int release) const {
  std::string out = "[SLIMbus][Vorbel][Rev " + std::to_string(major) + "." + std::to_string(minor) + "." +
                    std::to_string(release) + "] Search Result List\r\n";
  // Gives lines such as "12:name (summary)"; the E or W mark is left out.
  for (int i = 0; i < iNumberOfFoundItems && i < hits_.RowCount(); ++i)
    out += hits_.CellRef(i, 0) + ":" + hits_.CellRef(i, 2) + "\r\n";
  return out;
}

int64_t SaveSearchContent(const std::optional<std::filesystem::path>& file, std::string_view text,
                          bool remote_command_running) {
  if (!file || file->empty()) return -3;
  // Cleared so that a number left by an earlier call is not reported as this save's failure.
  errno = 0;
  bool written = false;
  int64_t code = 0;
  if (!platform::CanWriteFile(*file)) {
    // A device or a pipe is never replaced: a creation refused.
    code = EACCES;
  } else {
    platform::AtomicFile out(*file);
    // The chain stops at the first failure, so a file that was not fully written is never
    // committed.
    written = out.ok() && out.Write(text) && out.Commit();
    // Read before `out` is destroyed, as its clean-up could change errno.
    code = errno;
  }
  if (written) return 0;
  // The failing call's own number; never 0 or -3, which mean success and no file.
  if (code == 0 || code == -3) code = EIO;
  // During a remote command no message box opens to hold it up; the caller still gets the code.
  if (!remote_command_running) ui::MsgBox("File Access Error : " + std::to_string(code));
  return code;
}

int64_t SaveSearchContentAction(const EventSearch& search, int major, int minor, int release,
                                bool remote_command_running) {
  const std::string chosen =
      ui::GetDialogs().SaveFile("", {ui::FileType{"Search Result List", {"txt"}}}, "Search.txt", "");
  // An empty choice leaves `file` unset, which returns -3 without a message.
  std::optional<std::filesystem::path> file;
  if (!chosen.empty()) file = chosen;
  return SaveSearchContent(file, search.ResultText(major, minor, release), remote_command_running);
}

}  // namespace plomar::workspace
