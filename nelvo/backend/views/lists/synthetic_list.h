#pragma once
// One screen of the Synthetic list (and the Search list's use of it), laid
// out from the index file of the list: reads from the list start only the
// records that fit on the screen.
#include <cstdint>
#include <cstdio>
#include <functional>

#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/lists/list_rows.h"

namespace nelvo::views {

// GPI columns of the monitor panel (the GPI configuration page fills them).
struct GpiColumns {
  bool enabled[7] = {};
  bool covered[7] = {};
  uint8_t lineMask[7] = {};
  int wires[7] = {};
  std::string names[7];
  uint32_t colours[7] = {};
  std::function<std::string(int column, int state)> stateName = [](int, int s) { return std::to_string(s); };
};

struct ScrollSetting {
  int64_t position = 0;
  int thumb = 0;
  uint64_t range = 0;
  int page = 10;
};

struct SyntheticInput {
  ListSettings settings;
  ListCounts counts;
  bool fileNameKnown = true;  // false until a trace was decoded
  int64_t listStart = 0;
  int64_t previousListStart = 0;
  int width = 0, height = 0;
  int listTextSize = 0;
  bool showGpi = false;
  const GpiColumns* gpi = nullptr;
  int shownHistoryIndex = -1;  // history record restored last
  DescribeContext describe;
};

struct SyntheticOutput {
  Screen screen;
  int64_t listStart = 0;  // moved by the lost-frame skip at the top
  int64_t previousListStart = 0;
  int64_t viewListStart = 0;
  std::vector<ScrollSetting> scrollUpdates;  // in order
  int listPageRows = 0;
  int64_t firstFrame = -1, lastFrame = -1;
  bool haveTop = false;
  uint32_t topMs = 0, topNs = 0, endMs = 0, endNs = 0;
  int historyToRestore = -1;  // the top row's history record to load, -1 none
  int recordsRead = 0;
};

SyntheticOutput BuildSyntheticScreen(const SyntheticInput& in, const TextMeasurer& measure);

// The error cells of a frame row (static sync, dynamic sync, parity), each
// followed by a skip; the caller decides whether the row shows them.
void DrawFrameErrorCells(RowBuilder& row, uint32_t errors);

// What sets one monitor list kind apart from the Synthetic list in the
// common paint loop (file choice, GPI rows, event rows, bus frequency rows,
// frame numbers, frame head and time cell are shared).
struct MonitorListRows {
  int kind = kListSynthetic;
  // Lost-frame records at the top are skipped in the scroll direction, and
  // the previous list start follows the list start.
  bool skipLostAtTop = true;
  // ListPageRows is (height / divisor) x 70 / 100.
  int pageRowsDivisor = 70;
  // The scroll bar's page size in analyzer mode 6 (else 10).
  int modeSixPage = 10;
  // The rest of a frame row after its head and time cell; ends the row.
  // Empty: the Synthetic row.
  std::function<void(RowBuilder&, DecodedControlWord&, const IndexRecord&)> frameTail;
  // Records of the types the common loop draws nothing for.
  std::function<void(RowBuilder&, const IndexRecord&, const std::string& time)> otherRecord;
  // The Synthetic list's event rows: boot, trigger and clock records get
  // rows and a reset keeps the GPI byte from before it. Off (the event
  // lists): only resets and pauses get rows here, the other types go to
  // otherRecord, and a reset's GPI byte counts like any other record's.
  bool allEventRows = true;
  // A bus frequency row before a frame whose clock changed.
  bool busFrequencyRows = true;
  // The canvas twin: cells draw nothing, rows are 33 pixels apart, no GPI
  // rows or history restore, no "[Frame]" head; a failing seek ends the
  // paint; frames set the first frame number only; the scroll page is the
  // thumb size, and the caller stores the scroll position only when a record
  // was read (haveTop).
  bool canvas = false;
  // Set: draws every record in place of the shared rows (no bus frequency
  // rows, no frame bookkeeping); returning false ends the paint.
  std::function<bool(RowBuilder&, const IndexRecord&)> drawRecord;
  int topY = 10;  // y of the first row
};
SyntheticOutput BuildMonitorListScreen(const SyntheticInput& in, const TextMeasurer& measure,
                                       const MonitorListRows& rows);

// Reads the 136-byte records of an index file from a record number on.
class IndexRecordFile {
 public:
  IndexRecordFile() = default;
  IndexRecordFile(const IndexRecordFile&) = delete;
  IndexRecordFile& operator=(const IndexRecordFile&) = delete;
  ~IndexRecordFile();
  bool Open(const std::filesystem::path& p);
  // 64-bit offsets: record numbers past 15.8 million still land right; a
  // seek that fails (a negative number, or one whose offset would overflow)
  // reads from the start and returns false.
  bool SeekRecord(int64_t n);
  bool StepBack(int records);
  bool Read(IndexRecord& r);

 private:
  std::FILE* f_ = nullptr;
};

// What the program's lists describe commands with: the decoder's message
// library and register images, and the logos of the device descriptions.
DescribeContext ProgramDescribeContext();

// Loads the data-channel history record a screen asked for
// (SyntheticOutput::historyToRestore) and remembers it as the one shown.
void RestoreShownHistory(const std::filesystem::path& folder, int index);

// The GPI row's cells (the caller ends the row).
void DrawGpiRow(RowBuilder& row, const GpiColumns& gpi, uint8_t value, uint8_t previous, bool first);

}  // namespace nelvo::views
