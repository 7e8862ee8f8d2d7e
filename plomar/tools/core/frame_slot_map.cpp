#include "plomar/tools/core/frame_slot_map.h"

#include <algorithm>

#include "plomar/model/module1.h"

namespace plomar::streameditor {

int64_t ClampInterval(int64_t interval) { return std::clamp(interval, kMinSampleInterval, kMaxSampleInterval); }

int64_t PatternFrames(int64_t slots, int64_t interval) {
  const int64_t g = Module1::PGCD(slots, interval);
  if (g == 0) return 0;
  const int64_t q = interval / g;
  return q < 0 ? -q : q;
}

int64_t FindMaxNbrFrames(const StreamCollection& set, int64_t rows, int64_t columns) {
  int64_t most = 1;
  const int64_t slots = rows * columns;
  const int64_t count = std::min<int64_t>(set.iNumberOfStream, static_cast<int64_t>(set.DataStream.size()));
  for (int64_t i = 0; i < count; ++i) {
    most = std::max(most, PatternFrames(slots, set.DataStream[static_cast<size_t>(i)].iSampleInterval));
  }
  return std::min(most, kMaxPatternFrames);
}

void LayStreamFrame(Stream& stream, SlotMap& map, int32_t holder) {
  stream.BuildPayloadDataBlock();
  const int64_t columns = map.columns;
  const int64_t slots = map.rows * columns;
  if (columns <= 0 || map.rows <= 0 || static_cast<int64_t>(map.bits.size()) < slots) return;
  const int64_t interval = stream.iSampleInterval < 0 ? -stream.iSampleInterval : stream.iSampleInterval;
  const int64_t start_column = stream.iHStart;
  const int64_t stop_column = stream.iHStop < 0 ? -stream.iHStop : stream.iHStop;
  const int64_t skip = std::max<int64_t>(stream.iBlockOffset, 0);
  const uint32_t id_term = 256U * (stream.ID & 0x7FU);

  // Window slots among the slot indexes [0, x) of the pattern, so that a
  // slot's place in its block follows without walking the frames before it.
  std::vector<int64_t> window_before(static_cast<size_t>(columns) + 1, 0);
  for (int64_t c = 0; c < columns; ++c) {
    window_before[static_cast<size_t>(c) + 1] =
        window_before[static_cast<size_t>(c)] + (start_column <= c && c <= stop_column ? 1 : 0);
  }
  const int64_t per_row = window_before[static_cast<size_t>(columns)];
  if (per_row == 0) return;
  auto window_slots = [&](int64_t x) { return (x / columns) * per_row + window_before[static_cast<size_t>(x % columns)]; };

  const int64_t base = map.frame * slots;
  for (int64_t i = 0; i < slots; ++i) {
    const int64_t column = i % columns;
    if (column < start_column || column > stop_column) continue;
    const int64_t s = base + i;
    const int64_t block = interval == 0 ? 0 : s / interval;
    const int64_t block_start = block * interval;
    const int64_t w = window_slots(s) - window_slots(block_start);
    if (w < skip) continue;
    const int64_t p = w - skip;
    const uint8_t code = stream.OwnerAt(p);
    if (code == 0) continue;
    const bool first = p == 0 || stream.OwnerAt(p - 1) != code;
    const bool last = p < 65536 && stream.OwnerAt(p + 1) != code;
    uint32_t& cell = map.bits[static_cast<size_t>(i)];
    const bool conflict = cell != 0;
    cell = code + 64U * first + 128U * last + id_term + 32768U * conflict + 65536U * static_cast<uint32_t>(block);
    if (static_cast<int64_t>(map.holder.size()) > i) map.holder[static_cast<size_t>(i)] = holder;
  }
}

void BuildFrames(StreamCollection& set, int64_t rows, int64_t columns, int64_t frame, SlotMap& map) {
  map.rows = std::max<int64_t>(rows, 0);
  map.columns = std::max<int64_t>(columns, 0);
  map.frame = std::max<int64_t>(frame, 0);
  const auto slots = static_cast<size_t>(map.rows * map.columns);
  map.bits.assign(slots + 1, 0);
  map.holder.assign(slots, kNoHolder);
  for (size_t i = 0; i < set.DataStream.size(); ++i) {
    Stream& stream = set.DataStream[i];
    if (stream.Enable == 1) LayStreamFrame(stream, map, static_cast<int32_t>(i));
  }
}

void LayStreamUnderEdit(Stream& stream, SlotMap& map) { LayStreamFrame(stream, map, kUnderEdit); }

}  // namespace plomar::streameditor
