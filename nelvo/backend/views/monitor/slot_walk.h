#pragma once
// Which bit slots of a frame a data port owns. A port's sample window of SI
// slots runs over all columns, row after row; within it the port's own slots
// lie in columns HStart..HStop: first its offset slots, then two flow-control
// slots (flow-controlled modes), then its data bits. The walk is stepped slot
// by slot in row order, starting from where the frame's first slot falls in
// the port's window (the device's running slot count at the frame start).
#include <cstdint>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/register_history.h"

namespace nelvo::views {

// Results of SlotWalk::Step.
inline constexpr int kSlotNotOwned = 0;
inline constexpr int kSlotData = 1;
inline constexpr int kSlotFlowFirst = 2;
inline constexpr int kSlotFlowSecond = 3;

class SlotWalk {
 public:
  // Prepares the walk of one port over a frame. The caller walks only ports
  // that are enabled and have a non-zero interval and word length. With
  // steppedPhase the phase is reached by stepping slot by slot (the reference
  // the arithmetic phase is checked against); otherwise it is computed.
  void Start(const ChannelDefinition& port, const IndexRecord& record, bool steppedPhase = false);
  // Advances by one slot lying in the given column.
  int Step(int column);

  uint32_t flowLeft() const { return flowLeft_; }
  uint32_t offsetLeft() const { return offsetLeft_; }
  uint32_t dataLeft() const { return dataLeft_; }
  uint32_t windowLeft() const { return windowLeft_; }

 private:
  void StartWindow();
  uint32_t WindowData() const;

  ChannelDefinition port_{};
  uint32_t flowLeft_ = 0;
  uint32_t offsetLeft_ = 0;
  uint32_t dataLeft_ = 0;
  uint32_t windowLeft_ = 0;
  uint32_t subOffset_ = 0;
  uint32_t dataTotal_ = 0;
};

// Slot owner map of one frame: one entry per slot index (row * columns +
// column).
inline constexpr int kSlotFree = 511;
inline constexpr int kSlotAckMark = 510;
inline constexpr int kSlotErrorMark = 509;
inline constexpr int kSlotFlowFirstBit = 0x1000;
inline constexpr int kSlotFlowSecondBit = 0x2000;
inline constexpr int kNoSelectedChannel = 256;

struct SlotOwnerMap {
  int entries[4096];
};

// Fills the map for a frame of rows x columns (rows * columns <= 4096) from
// the definitions of the ports on the shown lane, lowest code first: a slot
// already owned stays with the lower code, except that the selected channel
// takes every slot it walks over.
void BuildSlotOwners(SlotOwnerMap& map, const ChannelDefinition (&ports)[kChannelDefinitionCount],
                     const IndexRecord& record, int rows, int columns, int shownLane,
                     int selectedChannel);

// Marks the control-word column (column 0, rows 0..47): ACK, NAK and the
// sync and parity errors of the word; marks replace any owner.
void MarkControlWord(SlotOwnerMap& map, int rows, int columns, bool ack, bool nak, uint32_t errors);

}  // namespace nelvo::views
