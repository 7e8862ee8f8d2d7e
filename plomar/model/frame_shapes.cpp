/*
 * Turns row and column codes into frame sizes and counts the bit slots a stream owns in each frame
 * of its repeat period. GetStreamCapacity finds the stream in the global Streams, decodes its
 * set's shape and hands both to StreamCapacity, which leaves the per-frame counts in iCapacity.
 * GetSlotColor works apart from these: it takes colours from ColorSet and marks them in ColorUsed,
 * so its result depends on earlier calls.
 */
#include <algorithm>

#include "plomar/model/module1.h"

namespace plomar::Module1 {

namespace {

// The index is the row code. 48 stands at codes 0 and 15, so the table cannot be inverted without
// choosing one of them.
constexpr int64_t kRowsByCode[24] = {48,  50,  60,  64,  75,  80,  125, 147, 96,  100, 120, 128,
                                     150, 160, 250, 48,  192, 200, 240, 256, 72,  144, 90,  180};

}  // namespace

int64_t GetRows(int64_t rowCode) {
  if (rowCode < 0 || rowCode >= 24) return 48;
  return kRowsByCode[rowCode];
}

int64_t GetRowCtrl(int64_t rows) {
  // Skipping code 15 lets 48 fall through to 0, the result that row counts outside the table also
  // get; 50 gives 1.
  for (int64_t code = 1; code < 24; ++code) {
    if (code != 15 && kRowsByCode[code] == rows) return code;
  }
  return 0;
}

int64_t GetColumns(int64_t columnCode) {
  if (columnCode < 0 || columnCode > 7) return 0;
  return 2 * (columnCode + 1);
}

uint32_t StreamCapacity(Stream& stream, int64_t rows, int64_t columns, std::vector<uint16_t>& perFrame) {
  perFrame.clear();
  const int64_t interval = stream.iSampleInterval;
  if (rows <= 0 || columns <= 0 || rows > 0xFFFF || columns > 64 || interval <= 0) return 0;
  const int64_t slots = rows * columns;
  // The fewest frames whose slots fill whole blocks. With 96 slots and an interval of 64 the
  // divisor is 32, so the pattern repeats after 2 frames, which hold 3 blocks.
  const int64_t frames = interval / PGCD(slots, interval);
  if (frames > kMaxCapacityFrames) return 0;

  // Counting a frame image cell by cell would take slots x frames cells; the
  // counts follow from the block layout alone. A slot is marked when it is
  // a window slot of its block, past the block offset, whose block position
  // holds a non-zero owner code.
  stream.BuildPayloadDataBlock();
  // Running totals: entry k counts the owned positions below k, so any range is counted with one
  // subtraction.
  std::vector<int64_t> owned(static_cast<size_t>(Stream::kBitMapEntries) + 1, 0);
  for (int64_t p = 0; p < Stream::kBitMapEntries; ++p) {
    owned[static_cast<size_t>(p) + 1] = owned[static_cast<size_t>(p)] + (stream.OwnerAt(p) != 0 ? 1 : 0);
  }
  const int64_t offset = std::max<int64_t>(stream.iBlockOffset, 0);
  // Owned positions among window indexes [0, k) of a block.
  auto owned_before = [&](int64_t k) -> int64_t {
    const int64_t p = k - offset;
    if (p <= 0) return 0;
    // Positions past the end of the bit map count as not owned.
    return owned[static_cast<size_t>(std::min(p, Stream::kBitMapEntries))];
  };

  const int64_t start = stream.iHStart;
  const int64_t stop = stream.iHStop < 0 ? -stream.iHStop : stream.iHStop;
  std::vector<int64_t> window_before(static_cast<size_t>(columns) + 1, 0);
  for (int64_t c = 0; c < columns; ++c) {
    window_before[static_cast<size_t>(c) + 1] = window_before[static_cast<size_t>(c)] + (start <= c && c <= stop ? 1 : 0);
  }
  const int64_t window_per_row = window_before[static_cast<size_t>(columns)];
  // Window slots among slot indexes [0, n) of the covered run.
  auto window_slots = [&](int64_t n) -> int64_t {
    // Whole rows plus a partial one. With 4 columns and a window of columns 1 to 2, n = 6 gives 1
    // x 2 + 1 = 3.
    return (n / columns) * window_per_row + window_before[static_cast<size_t>(n % columns)];
  };

  perFrame.resize(static_cast<size_t>(frames));
  int64_t least = slots;
  int64_t most = 0;
  for (int64_t j = 0; j < frames; ++j) {
    const int64_t first = j * slots;
    const int64_t last = first + slots;
    int64_t count = 0;
    // Starts with the block that covers the frame's first slot, which may have begun in an earlier
    // frame. In the 96 by 64 case, frame 1 spans slots 96 to 191 and takes the second half of
    // block 1 and all of block 2.
    for (int64_t block = first / interval; block * interval < last; ++block) {
      const int64_t block_start = block * interval;
      const int64_t lo = std::max(block_start, first);
      const int64_t hi = std::min(block_start + interval, last);
      const int64_t base = window_slots(block_start);
      // Block positions advance on window slots only and restart with each block, hence the
      // subtraction of base.
      count += owned_before(window_slots(hi) - base) - owned_before(window_slots(lo) - base);
    }
    perFrame[static_cast<size_t>(j)] = static_cast<uint16_t>(count);
    least = std::min(least, count);
    most = std::max(most, count);
  }
  return static_cast<uint32_t>(most * 65536 + least);
}

uint32_t GetStreamCapacity(int64_t set, int64_t stream) {
  iCapacity.clear();
  // A null entry counts as a missing set; ResetGlobals leaves all five entries null.
  if (set < 0 || set >= static_cast<int64_t>(Streams.size()) || !Streams[static_cast<size_t>(set)]) return 0;
  StreamCollection& collection = *Streams[static_cast<size_t>(set)];
  if (stream < 0 || stream >= static_cast<int64_t>(collection.DataStream.size())) return 0;
  const int64_t columns = GetColumns(collection.iFrameColumns);
  if (columns == 0) return 0;
  return StreamCapacity(collection.DataStream[static_cast<size_t>(stream)], GetRows(collection.iFrameRows), columns,
                        iCapacity);
}

// Takes the first palette entry not yet marked. Nothing here unmarks one, so once all are taken
// every further call gets the shared colour.
Color GetSlotColor() {
  const size_t n = std::min<size_t>({256, ColorUsed.size(), ColorSet.size()});
  for (size_t i = 0; i < n; ++i) {
    if (ColorUsed[i] == 0) {
      ColorUsed[i] = 1;
      return ColorSet[i];
    }
  }
  return kSharedSlotColor;
}

}  // namespace plomar::Module1
