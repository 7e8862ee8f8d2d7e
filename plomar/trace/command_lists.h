#pragma once
// The decoded command lists of the trace parser, without a window: the texts
// and colours of a frame's row, the change-collapsed list that the list timer
// builds while a trace loads, the full list's window over the frames, the
// event search, the statistics rows, the error entries of a frame's context
// menu and the CSV exports of both lists. Both lists are virtual: a row is
// built from its frame when it is drawn, so a list costs no more than its
// frame numbers.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/color.h"
#include "plomar/model/frame_content.h"

namespace plomar {

class TraceModel;

inline constexpr int kCommandListColumns = 9;
using FrameRowTexts = std::array<std::string, kCommandListColumns>;

// Column headings of both command lists.
const std::array<const char*, kCommandListColumns>& CommandListHeadings();

// The nine cells of frame `index`. While the analysis has not run yet
// (`analysed` false) the "Err" and "SSP" marks stay empty: the analysis sets
// them. A frame without a decoded command leaves cells 4 to 8 empty.
void FrameRowCells(const FrameContent& frame, uint32_t index, bool analysed, FrameRowTexts& out);
FrameRowTexts FrameRow(const FrameContent& frame, uint32_t index, bool analysed = true);

// Text colour of a cell of either command list; nullopt keeps the list's own.
std::optional<Color> CommandCellColor(int column, std::string_view text);

// Nanoseconds as seconds with the fraction in three groups of three digits:
// 1234567890 gives "1.234.567.890".
std::string GetTimeStamp(uint64_t ns);

// ---- The change-collapsed list ----

// Masks of the control word that a change must show: parity and dynamic sync
// never count, nor the SSP bit of a PING.
inline constexpr uint64_t kCommandChangeMask = 0xFFFFFFFFFF83;
inline constexpr uint64_t kPingChangeMask = 0xFBFFFFFFFF83;

// What one tick of the list timer did, for the progress bars.
struct ListTick {
  bool examined = false;  // new frames were listed
  bool finished = false;  // the listing ended on this tick
  int64_t importMaximum = 0, importValue = 0;
  int64_t refreshMaximum = 0, refreshValue = 0;
};

// One tick of the list timer: lists the frames that arrived since the last
// tick (all but the newest, which the reader may still be filling), and once
// reading has ended lists the last frame too, completes its bus clock and
// marks the trace decoded. Nothing while no frame is there or after that.
// Once the listing has ended and the analysis results are in, also lists
// every frame of the error index, so an error frame has a row of its own
// instead of folding into the row before it.
ListTick ListTimerTick(TraceModel& model);

// Adds the frames of the error index to the filtered list, in frame order and
// once each; nothing until both the listing and the analysis have ended.
// Safe to call again.
void AddErrorRows(TraceModel& model);

// ---- The full list ----

// Rows of the full list for its height and row height (pixels), heading
// included: h / r - 2 truncated, plus one; none when that is below 0.
int FullListRowCount(int height, int rowHeight);

// The first frame of the full list after the wheel turned `notches` towards
// the user (negative: away), kept within the frames; nullopt with no frames.
std::optional<int64_t> WheelTarget(int64_t first, int64_t notches, int64_t lastIndex);

// ---- Event search ----

// Rebuilds iSearchResults from the words of `text` (upper-cased, split at
// blanks): the candidates are the error list when a word holds "ERR", the
// alert list when one holds "ALERT" (which wins), else the collapsed list;
// a candidate is kept when every word matches it.
void SearchEvents(TraceModel& model, std::string_view text);

// ---- Statistics ----

enum class StatRowKind { Section, Item, Separator };
struct StatRow {
  StatRowKind kind;
  std::string label;
  std::string value;
};
// The rows of the Statistics page, from the counters of the last analysis.
std::vector<StatRow> StatisticsRows(const TraceModel& model);

// ---- Context menu ----

inline constexpr std::string_view kShowInGpiEntry = "Show in GPI logic analyzer";

// The entries of the command lists' context menu for a cell: the GPI entry
// over column 1; over column 2 of a row marked "Err", the frame's error bits
// and then its recorded error lines. `row` is null when no row is under the
// pointer.
std::vector<std::string> CommandListMenuEntries(const TraceModel& model, int column, const FrameRowTexts* row);

// ---- CSV exports ----

// What the menu commands show for a negative export result.
inline constexpr std::string_view kWriteFailureMessage =
    "The file is unavailble for write transactions.  Check if it is not Read-Only or locked by another application.";

// The filtered list as it shows the frames `rows`, and every frame of the
// trace. 0 written; -1 no file given; -2 failure (nothing is created when a
// row names no frame or the target is no writable regular file, such as a
// device or a pipe, and a file that existed is left as it was).
int64_t FileSaveFilteredList(const TraceModel& model, const std::vector<uint32_t>& rows, bool analysed,
                             const std::filesystem::path& file);
int64_t FileSaveFullList(const TraceModel& model, const std::filesystem::path& file);

}  // namespace plomar
