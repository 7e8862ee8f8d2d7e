/*
 * Works out which port owns each bit slot of a frame. BuildSlotOwners starts one SlotWalk per
 * eligible port and steps it through the slots in row order; the walk counts down offset,
 * flow-control and data slots and refills these counters when the window ends. Start must come
 * before Step, and no slot may be skipped, because the counters carry the position.
 * MarkControlWord writes over the finished map, so it belongs after BuildSlotOwners.
 */
#include "nelvo/backend/views/monitor/slot_walk.h"

#include <algorithm>

namespace nelvo::views {

// In packing mode 1 the count includes the gap after each channel's sample: 2 channels of 24 bits
// with a sub-block offset of 8 give 64.
uint32_t SlotWalk::WindowData() const {
  if (port_.packingMode == 1) return port_.channelCount * (port_.sampleLength + port_.subBlockOffset);
  return uint32_t{port_.groupCount} * port_.channelCount * port_.sampleLength;
}

void SlotWalk::StartWindow() {
  windowLeft_ = port_.interval;
  dataLeft_ = WindowData();
  offsetLeft_ = port_.blockOffset;
  flowLeft_ = port_.flowMode != 0 ? 2 : 0;
}

void SlotWalk::Start(const ChannelDefinition& port, const IndexRecord& record, bool steppedPhase) {
  port_ = port;
  StartWindow();
  subOffset_ = port.packingMode == 1 ? port.subBlockOffset : 0;
  dataTotal_ = port.packingMode == 1 ? dataLeft_ : 0;
  // Leaves before the modulo below, which would divide by zero.
  if (port.interval == 0) return;
  const uint32_t counter = port.device < kBusDevices ? record.slotCounters[port.device] : 0;
  const uint32_t n = counter % port.interval;
  const uint32_t columns = record.columns;
  if (steppedPhase) {
    uint32_t c = 0;
    for (uint32_t i = 0; i < n; ++i) {
      Step(static_cast<int>(c));
      if (++c >= columns) c = 0;
    }
    return;
  }
  // n is below the interval, so the phase never crosses into the next
  // window: it only uses up the first window's own slots among the n
  // slots stepped, offset first, then flow control, then data.
  windowLeft_ -= n;
  // Step consumes nothing once no data is left, so offset and flow control must stay untouched
  // here as well.
  if (dataLeft_ == 0) return;
  uint64_t own = 0;
  // With no columns the stepped phase stays in column 0, so this branch counts the slots the same
  // way.
  if (columns == 0) {
    own = port.hStart == 0 ? n : 0;
  } else if (port.hStart <= port.hStop && port.hStart < columns) {
    const uint64_t first = port.hStart;
    const uint64_t last = std::min<uint64_t>(port.hStop, columns - 1);
    // For 16 columns, a port in columns 2 to 5 and n = 36, two full rows give 8 slots and the
    // remaining 4 columns add 2, so own is 10.
    own = uint64_t{n / columns} * (last - first + 1);
    const uint64_t rest = n % columns;  // columns 0..rest-1 of a last partial row
    if (rest > first) own += std::min(last + 1, rest) - first;
  }
  const uint64_t skip = std::min<uint64_t>(own, offsetLeft_);
  offsetLeft_ -= static_cast<uint32_t>(skip);
  own -= skip;
  const uint64_t flow = std::min<uint64_t>(own, flowLeft_);
  flowLeft_ -= static_cast<uint32_t>(flow);
  own -= flow;
  dataLeft_ -= static_cast<uint32_t>(std::min<uint64_t>(own, dataLeft_));
}

int SlotWalk::Step(int column) {
  int result = kSlotNotOwned;
  if (dataLeft_ != 0 && column >= port_.hStart && column <= port_.hStop) {
    if (offsetLeft_ > 0) {
      --offsetLeft_;
    } else if (flowLeft_ == 2) {
      result = kSlotFlowFirst;
      flowLeft_ = 1;
    } else if (flowLeft_ == 1) {
      result = kSlotFlowSecond;
      flowLeft_ = 0;
    } else {
      if (port_.packingMode == 1) {
        // Gap slots use up dataLeft_ too. With 24 bits and a gap of 8, i % 32 below 24 is data and
        // 24 to 31 is not owned.
        const uint32_t i = dataTotal_ - dataLeft_;
        const uint32_t span = port_.sampleLength + subOffset_;
        result = span != 0 && i % span < port_.sampleLength ? kSlotData : kSlotNotOwned;
      } else {
        result = kSlotData;
      }
      --dataLeft_;
    }
  }
  // The window shrinks in every column, owned or not.
  if (windowLeft_ != 0 && --windowLeft_ == 0) StartWindow();
  return result;
}

void BuildSlotOwners(SlotOwnerMap& map, const ChannelDefinition (&ports)[kChannelDefinitionCount],
                     const IndexRecord& record, int rows, int columns, int shownLane,
                     int selectedChannel) {
  std::fill(std::begin(map.entries), std::end(map.entries), kSlotFree);
  if (rows <= 0 || columns <= 0 || rows * columns > 4096) return;
  SlotWalk walk;
  for (int code = 0; code < kChannelDefinitionCount; ++code) {
    const ChannelDefinition& port = ports[code];
    if (!port.enable || port.interval == 0 || port.sampleLength == 0 || port.lane != shownLane) continue;
    walk.Start(port, record);
    for (int slot = 0; slot < rows * columns; ++slot) {
      const int k = walk.Step(slot % columns);
      if (k == kSlotNotOwned) continue;
      int& entry = map.entries[slot];
      // Ports come in ascending code order, so the first owner is the lowest code. Gaps were
      // skipped above and therefore never clear an entry.
      if (entry != kSlotFree && code != selectedChannel) continue;
      entry = k == kSlotData ? code : k == kSlotFlowFirst ? code + kSlotFlowFirstBit : code + kSlotFlowSecondBit;
    }
  }
}

void MarkControlWord(SlotOwnerMap& map, int rows, int columns, bool ack, bool nak, uint32_t errors) {
  if (columns <= 0) return;
  auto mark = [&](int first, int last, int value) {
    // Column 0 of row r is entry r * columns. The row limit drops marks that a shorter frame does
    // not have.
    for (int r = first; r <= last && r < rows; ++r) map.entries[r * columns] = value;
  };
  if (ack) mark(47, 47, kSlotAckMark);
  if (nak) mark(46, 46, kSlotErrorMark);
  if (errors & 0x01) mark(24, 31, kSlotErrorMark);
  if (errors & 0x02) mark(41, 44, kSlotErrorMark);
  if (errors & 0x10) mark(45, 45, kSlotErrorMark);
}

}  // namespace nelvo::views
