#pragma once
// The slot map of the stream library editor's frame picture: which stream
// owns each bit slot of one frame of the shown set's stream pattern.
#include <cstdint>
#include <vector>

#include "plomar/model/stream.h"
#include "plomar/model/stream_collection.h"

namespace plomar::streameditor {

// The editor stores sample intervals within these bounds, as the data file
// generator does; longer ones only come from files.
inline constexpr int64_t kMinSampleInterval = 1;
inline constexpr int64_t kMaxSampleInterval = 65536;
// Longest stream pattern the frame counter steps through. An interval of at
// most kMaxSampleInterval never needs more.
inline constexpr int64_t kMaxPatternFrames = 65536;
// Owner code of the stream under edit in the entries.
inline constexpr uint32_t kTestOwner = 127;
// Holder of a slot laid by the stream under edit; free slots hold kNoHolder.
inline constexpr int32_t kUnderEdit = -2;
inline constexpr int32_t kNoHolder = -1;

int64_t ClampInterval(int64_t interval);

// Frames after which the stream's interval starts fall on the same slots of
// a frame of `slots` bit slots again; 0 for an interval of 0.
int64_t PatternFrames(int64_t slots, int64_t interval);

// The largest pattern of the set's streams, enabled or not; at least 1 and at
// most kMaxPatternFrames.
int64_t FindMaxNbrFrames(const StreamCollection& set, int64_t rows, int64_t columns);

// One frame of the map. Entry layout: bits 0-5 code, 6 first bit, 7 last bit,
// 8-14 owner ID mod 128, 15 conflict, 16-31 block number. Owners above 126
// cannot be told apart in an entry, so `holder` keeps the position in the
// set of the stream that laid each slot (or kUnderEdit / kNoHolder).
struct SlotMap {
  int64_t rows = 0;
  int64_t columns = 0;
  int64_t frame = 0;
  std::vector<uint32_t> bits;   // rows x columns entries and one spare
  std::vector<int32_t> holder;  // rows x columns entries
};

// Lays the stream's slots of frame `frame` into the map exactly as
// Stream::BuildChannel would over the whole pattern, without building the
// frames before it.
void LayStreamFrame(Stream& stream, SlotMap& map, int32_t holder);

// The enabled streams of the set in list order for frame `frame`; a later
// stream wins a shared slot, with the conflict flag set.
void BuildFrames(StreamCollection& set, int64_t rows, int64_t columns, int64_t frame, SlotMap& map);

// The stream under edit laid last as owner 127 (the "Test" preview).
void LayStreamUnderEdit(Stream& stream, SlotMap& map);

inline uint32_t EntryOwner(uint32_t entry) { return (entry >> 8) & 0x7F; }
inline bool EntryFirst(uint32_t entry) { return (entry & 0x40) != 0; }
inline bool EntryLast(uint32_t entry) { return (entry & 0x80) != 0; }
inline bool EntryConflict(uint32_t entry) { return (entry & 0x8000) != 0; }

}  // namespace plomar::streameditor
