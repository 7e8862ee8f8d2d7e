#include "sim/engine.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "nelvo/backend/unit/board_registers.h"
#include "sim/unit.h"

namespace sim {

namespace reg = nelvo::reg;

namespace {

constexpr uint32_t kForever = 0x80000001u;
constexpr uint32_t kResetOnes = 4096;
// Longest unframed record the grabber writes, in bits.
constexpr size_t kUnframedBits = 4096;
// Nibbles with the clock held before the unit reports the clock stopped.
constexpr uint32_t kPauseNibbles = 64;
// One time-stamp tick is 9.9206 ns: kTickUnits / kTickPer ns.
constexpr uint64_t kTickUnits = 99206;
constexpr uint64_t kTickPer = 10000;
// A nibble is half a bus clock period: kNibbleUnits / busClock ns.
constexpr uint64_t kNibbleUnits = 500'000'000;
__extension__ typedef unsigned __int128 Wide;
constexpr uint8_t kStaticSync[8] = {1, 0, 1, 1, 0, 0, 0, 1};
constexpr uint8_t kDynamicSync[16] = {0, 15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
constexpr uint32_t kShapeRows[32] = {48,  50,  60,  64,  75, 80,  125, 147, 96, 100, 120, 128, 150, 160, 250, 0,
                                     192, 200, 240, 256, 72, 144, 90,  180, 0,  0,   0,   0,   0,   0,   0,   0};
constexpr uint32_t kInjectFifoWords = 256;
// The rows of the bus's frame shapes, fewest first.
constexpr uint32_t kRowsAscending[] = {48,  50,  60,  64,  72,  75,  80,  90,  96,  100, 120, 125,
                                       128, 144, 147, 150, 160, 180, 192, 200, 240, 250, 256};
// Distances in rows from a marked frame to the next, fewest first: a frame
// of a shape's rows, alone or with a pause's stopping frame of its shape.
constexpr uint32_t kNextFrameRows[] = {48,  50,  60,  64,  72,  75,  80,  90,  96,  100, 120,
                                       125, 128, 144, 147, 150, 160, 180, 192, 200, 240, 250,
                                       256, 288, 294, 300, 320, 360, 384, 400, 480, 500, 512};
// A clock-stop write searched first looks for what ends it at every
// multiple of a shape's rows, up to 512 rows and one unframed record behind
// it (ClockStopSearchRows); the table reaches that at 2 columns.
constexpr uint32_t ClockStopSearchRows(uint32_t cols) { return 512 + static_cast<uint32_t>(kUnframedBits) / cols; }
constexpr uint32_t kClockStopRowsMax = ClockStopSearchRows(2);
constexpr bool RowMultiple(uint32_t rows) {
  for (const uint32_t r : kRowsAscending) {
    if (rows % r == 0) return true;
  }
  return false;
}
constexpr size_t kClockStopDistanceCount = [] {
  size_t n = 0;
  for (uint32_t d = kRowsAscending[0]; d <= kClockStopRowsMax; ++d) n += RowMultiple(d) ? 1 : 0;
  return n;
}();
// Those distances in rows, fewest first.
constexpr std::array<uint32_t, kClockStopDistanceCount> kClockStopDistances = [] {
  std::array<uint32_t, kClockStopDistanceCount> out{};
  size_t n = 0;
  for (uint32_t d = kRowsAscending[0]; d <= kClockStopRowsMax; ++d) {
    if (RowMultiple(d)) out[n++] = d;
  }
  return out;
}();
// Nibbles the walk ahead reads at least before it gives up.
constexpr uint64_t kAheadNibbles = 1u << 20;
// Decisions of the search the walk ahead keeps.
constexpr size_t kDecidedMax = 8;
// Slot flags beside the data bit (bit 0): bit 1 the frame is to carry wrong
// parity, bit 2 the image marks the PAR slot, bit 3 it marks the window start,
// bit 4 the slot is one nibble long (a reset's and a stopping frame's slots
// at any gear; at gear 1 every slot), bit 5 it spans a held clock (the
// image's pause nibbles).
constexpr uint8_t kWrongParityFlag = 2;
constexpr uint8_t kParMark = 4;
constexpr uint8_t kWindowMark = 8;
constexpr uint8_t kOneNibble = 16;
constexpr uint8_t kHeldClock = 32;

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The generator marked the frame to carry wrong parity (slot bit 1).
bool WrongParity(const uint8_t* slots, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (slots[i] & 2) return true;
  }
  return false;
}

bool ShapeRows(uint32_t rows) {
  return std::find(std::begin(kRowsAscending), std::end(kRowsAscending), rows) != std::end(kRowsAscending);
}

// The slot a run of nibbles makes: its last level, the image's marks and
// whether it is one nibble long. 8 opens the parity window (row 44, column
// 1), with 4 beside it for a frame that is to carry wrong parity; 4 alone is
// the PAR slot, which the unit computes once the grabber holds the frame.
uint8_t SlotOf(uint8_t value, uint8_t marks, uint32_t nibbles) {
  uint8_t slot = static_cast<uint8_t>(value | (nibbles == 1 ? kOneNibble : 0));
  if ((marks & 0x0C) == 0x04) {
    slot |= kParMark;
  } else if (marks & 0x08) {
    slot |= kWindowMark | ((marks & 0x04) ? kWrongParityFlag : 0);
  }
  return slot;
}

// Marks the slot of a run over a held clock: as long as the unit takes to
// report a stop and longer than the image's marked slots, which at a gear of
// 64 or more are that long themselves (`markedNibbles`, kept from them).
void MarkHeldClock(uint8_t& slot, uint32_t nibbles, uint32_t& markedNibbles) {
  if (nibbles < kPauseNibbles) return;
  if (slot & (kParMark | kWindowMark)) {
    markedNibbles = nibbles;
  } else if (nibbles > markedNibbles) {
    slot |= kHeldClock;
  }
}

// A bus reset's slot: a one in one nibble.
bool ResetSlot(uint8_t slot) { return (slot & (1 | kOneNibble)) == (1 | kOneNibble); }
// A reset's first slot: after a pause its first nibble ends the run of the
// held clock.
bool ResetFirstSlot(uint8_t slot) { return ResetSlot(slot) || (slot & (1 | kHeldClock)) == (1 | kHeldClock); }

// slots[from] to slots[to] (not included) can be a pause's stopping frame:
// zeros in one-nibble slots.
bool StoppingFrame(const std::vector<uint8_t>& slots, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if ((slots[i] & (1 | kOneNibble)) != kOneNibble) return false;
  }
  return true;
}

// The rows of a clock-stop write at slots[s] that `distance` rows of bits
// end (a bus reset, a held clock, the play's end, a next frame), or 0. It
// shares them with its stopping frame and a later pause's: its rows are a
// shape's rows of at most half the distance that divide it, its slots of
// one length over them and zeros in one-nibble slots from there on; of
// several (at gear 1, where a frame's own zero rows are one-nibble zeros
// too), the most. It is alone over the whole distance only where its slots
// are of one length over it, the distance is a shape's rows and sharing it
// would leave a later stopping frame over.
uint32_t ClockStopWriteRows(const std::vector<uint8_t>& slots, size_t s, uint32_t cols, uint32_t distance) {
  const size_t end = s + size_t{distance} * cols;
  const uint8_t length = slots[s] & kOneNibble;
  size_t oneLength = s + 1;
  while (oneLength < end && (slots[oneLength] & kOneNibble) == length) ++oneLength;
  size_t zeros = end;
  while (zeros > s && (slots[zeros - 1] & (1 | kOneNibble)) == kOneNibble) --zeros;
  uint32_t shared = 0;
  for (const uint32_t r : kRowsAscending) {
    if (2 * r > distance) break;
    const size_t at = s + size_t{r} * cols;
    if (distance % r == 0 && at <= oneLength && at >= zeros) shared = r;
  }
  const bool alone = oneLength == end && ShapeRows(distance) && (shared == 0 || distance > 2 * shared);
  return alone ? distance : shared;
}

bool StaticSyncAt(const uint8_t* slots, size_t s, uint32_t cols) {
  for (int r = 0; r < 8; ++r) {
    if ((slots[s + cols * (24 + r)] & 1) != kStaticSync[r]) return false;
  }
  return true;
}

// Static sync at slots[s] with `cols` columns, or kWait while the slots it
// needs have not all come (`need`: the slot count that decides it): a row
// that arrived and differs already says no.
enum class Sync { kNo, kWait, kYes };
Sync SyncIn(const std::vector<uint8_t>& slots, size_t s, uint32_t cols, size_t& need) {
  for (int r = 0; r < 8; ++r) {
    const size_t i = s + size_t{cols} * static_cast<size_t>(24 + r);
    if (i >= slots.size()) {
      need = i + 1;
      return Sync::kWait;
    }
    if ((slots[i] & 1) != kStaticSync[r]) return Sync::kNo;
  }
  return Sync::kYes;
}

// The image's marks of a frame of `cols` columns at slots[s]: the PAR mark
// on row 45 and the window mark on row 44, column 1; kWait while they have
// not come.
Sync MarksIn(const std::vector<uint8_t>& slots, size_t s, uint32_t cols, size_t& need) {
  const size_t par = s + size_t{cols} * 45;
  if (par >= slots.size()) {
    need = par + 1;
    return Sync::kWait;
  }
  return (slots[par] & kParMark) != 0 && (slots[par - cols + 1] & kWindowMark) != 0 ? Sync::kYes : Sync::kNo;
}

// The control word of a frame's column 0 (rows 0 to 47).
void ControlWordOf(const uint8_t* slots, uint32_t cols, uint8_t cw[6]) {
  std::fill(cw, cw + 6, 0);
  for (int row = 0; row < 48; ++row) {
    if (slots[size_t{cols} * static_cast<size_t>(row)] & 1) cw[row / 8] |= static_cast<uint8_t>(0x80 >> (row % 8));
  }
}

// An injected word replaces the command bits; the unit keeps the frame's
// static and dynamic sync so the bus stays in step, and its PAR slot.
bool KeptRow(int row) { return (row >= 24 && row <= 31) || (row >= 41 && row <= 45); }
uint8_t InjectedBit(uint64_t word, int row) { return static_cast<uint8_t>((word >> (47 - row)) & 1); }

// The shape a write to a frame control register announces for the next
// frames, or false.
bool AnnouncedShape(const uint8_t cw[6], uint32_t& rows, uint32_t& cols) {
  const uint8_t opcode = (cw[0] >> 4) & 7;
  const uint32_t address = (uint32_t{cw[1]} << 8) | cw[2];
  const uint32_t data = ((uint32_t{cw[4]} << 1) | (cw[5] >> 7)) & 0xFF;
  if (opcode != 3 || (cw[5] & 2) != 0 || (address != 0x0060 && address != 0x0070)) return false;
  if (kShapeRows[data >> 3] == 0) return false;
  rows = kShapeRows[data >> 3];
  cols = 2 * ((data & 7) + 1);
  return true;
}

// A write of SCP_Ctrl with the clock stop bit: the bus clock stops at the
// end of the frame after it.
bool ClockStopWrite(const uint8_t cw[6]) {
  const uint8_t opcode = (cw[0] >> 4) & 7;
  const uint32_t address = (uint32_t{cw[1]} << 8) | cw[2];
  const uint32_t data = ((uint32_t{cw[4]} << 1) | (cw[5] >> 7)) & 0xFF;
  return opcode == 3 && (cw[5] & 2) == 0 && address == 0x0044 && (data & 2) != 0;
}

}  // namespace

void Engine::Reset() {
  playing_ = false;
  position_ = begin_ = end_ = 0;
  highNibble_ = false;
  tableWords_.clear();
  loops_.clear();
  loopsEnabled_ = false;
  lastClock_ = -1;
  runValue_ = runMarks_ = 0;
  runNibbles_ = 0;
  firstRun_ = true;
  clockHeld_ = false;
  clockStopAfter_ = -1;
  runSpansStop_ = false;
  slotNibbles_ = 1;
  markedNibbles_ = 0;
  budget_ = 0;
  fifo_.clear();
  armed_.clear();
  halfPending_ = false;
  locked_ = false;
  rows_ = 48;
  cols_ = 2;
  frame_.clear();
  pending_.clear();
  frameAt_.clear();
  pendingAt_.clear();
  searchPos_ = 0;
  waitNeed_ = 0;
  slotCount_ = 0;
  holdAt_ = lastHold_ = 0;
  walkTo_ = 0;
  decided_.clear();
  marksSeen_ = false;
  onesRun_ = 0;
  resetSeen_ = false;
  dynTracking_ = false;
  dynIndex_ = 1;
  parity_.Reset();
  frameNumber_ = 0;
  messageId_ = 0;
  busClock_ = 0;
  busAt_ = 0;
  nibbleStep_ = 0;
  runStart_ = 0;
  frameGrabbing_ = messageGrabbing_ = false;
  frameOffset_ = messageOffset_ = 0;
  messageWritten_ = false;
  lastMessage_ = 0;
}

// ---- register hooks ----

void Engine::GeneratorControl(uint32_t value) {
  if (value == 3 && !playing_) {
    position_ = begin_ = Rv(reg::TG_RD_BEGIN_REG);
    end_ = position_ + Rv(reg::TG_RD_XFR_COUNT);
    highNibble_ = false;
    lastClock_ = -1;
    firstRun_ = true;
    runMarks_ = 0;
    runNibbles_ = 0;
    for (Loop& l : loops_) l.played = 1;
    // A new play starts on a running clock: a clock that a stop write of
    // the previous play left held would keep the whole play off the bus.
    clockHeld_ = false;
    clockStopAfter_ = -1;
    runSpansStop_ = false;
    slotNibbles_ = 1;
    markedNibbles_ = 0;
    holdAt_ = 0;
    walkTo_ = 0;
    decided_.clear();
    R(reg::CLOCK_STOP_REG) &= ~kClockStoppedBit;
    // The line starts low with no window open, as in the compiler's VCD,
    // and the grabber, which the last play's end or stop left empty, frames
    // the new play afresh from its first slot, a frame start: it finds the
    // shape the bus carries there, whatever shape the last play ended at.
    // In an image without marks the boot shape is the one it takes for a
    // last frame nothing follows.
    rows_ = 48;
    cols_ = 2;
    marksSeen_ = false;
    dynTracking_ = false;
    dynIndex_ = 1;
    parity_.Reset();
    // Words armed while no play ran, or for a play that ended before it
    // carried them, are not this play's.
    armed_.clear();
    playing_ = end_ > position_;
  } else if (value == 0) {
    if (playing_) {
      EndRun();
      EndHeldBits();
    }
    playing_ = false;
  }
}

void Engine::LoopControl(uint32_t value) {
  if (value & reg::TG_LCB_CONTROL_RESET) {
    tableWords_.clear();
    loops_.clear();
    loopsEnabled_ = false;
  }
  if (value & reg::TG_LCB_CONTROL_ENABLE) loopsEnabled_ = true;
}

void Engine::LoopTableWrite(uint32_t value) {
  if (loops_.size() >= 32) return;
  tableWords_.push_back(value);
  if (tableWords_.size() == 3) {
    // Written in the order compare, loops, go-to.
    loops_.push_back({tableWords_[0], tableWords_[1], tableWords_[2], 1});
    tableWords_.clear();
  }
}

uint32_t Engine::LoopStatus() const {
  const uint32_t entries = static_cast<uint32_t>(loops_.size());
  uint32_t status = (entries & 0x1F) | ((entries & 0x7F) << 16);
  if (playing_) status |= 0x80;
  if (tableWords_.empty()) status |= 0x80000000u;
  return status;
}

void Engine::FrameGrabberControl(uint32_t previous, uint32_t value) {
  if (value == 3 && previous != 3) {
    // A recording started while the bus clock stands begins at the restart:
    // the searched bits the bus carried before the stop are not in it.
    if (clockHeld_ || runNibbles_ >= kPauseNibbles) {
      searchPos_ = pending_.size();
      FlushSearched();
    }
    frameOffset_ = 0;
    frameGrabbing_ = true;
    const uint8_t preamble[16] = {};
    WriteRing(preamble, sizeof preamble);
  } else if ((value & 1) == 0) {
    frameGrabbing_ = false;
  }
}

void Engine::MessageGrabberControl(uint32_t previous, uint32_t value) {
  const bool running = (value & 3) == 3;
  if (running && (previous & 3) != 3) {
    messageOffset_ = 0;
    messageWritten_ = false;
  }
  messageGrabbing_ = running;
}

void Engine::MessageCurrentWrite(uint32_t value) {
  if (value == 0) {
    messageOffset_ = 0;
    messageWritten_ = false;
  }
}

uint32_t Engine::MessageCurrent() const {
  const uint32_t base = Rv(reg::GRAB_MES_BEGIN_REG);
  return messageWritten_ ? base + lastMessage_ : base;
}

void Engine::InjectWrite(uint32_t value) {
  // Two writes make one word: high half, then low half.
  if (!halfPending_) {
    highHalf_ = value;
    halfPending_ = true;
    return;
  }
  halfPending_ = false;
  if (fifo_.size() < kInjectFifoWords) fifo_.push_back((uint64_t{highHalf_} << 32) | value);
}

void Engine::InjectControl(uint32_t value) {
  if (value & reg::OVERWRITE_CONTROL_OVERRIDE_ENABLE) {
    // Queued words replace the control words of the next frames.
    const bool more = !fifo_.empty();
    while (!fifo_.empty()) {
      armed_.push_back(fifo_.front());
      fifo_.pop_front();
    }
    // The words decide the bits the search has not framed yet: whether a
    // frame among them is a clock-stop write.
    if (more && playing_ && !locked_ && !pending_.empty()) WalkAhead();
  }
  halfPending_ = false;
}

uint32_t Engine::InjectStatus() const {
  const uint32_t entries = static_cast<uint32_t>(fifo_.size());
  uint32_t status = entries & 0x1FF;
  if (entries == 0) status |= 1u << 9;
  if (entries >= kInjectFifoWords) status |= 1u << 10;
  if (locked_) status |= 1u << 11;
  status |= (rows_ & 0x1FF) << 12;
  status |= (cols_ & 0x1F) << 24;
  return status;
}

void Engine::ClockRestart() { clockHeld_ = false; }

// ---- generator ----

void Engine::SetBusClock(uint32_t busClock) {
  busClock = std::max<uint32_t>(busClock, 1);
  if (busClock == busClock_) return;
  // The time not yet played carries over.
  budget_ = busClock_ != 0 ? budget_ * busClock / busClock_ : 0;
  busClock_ = busClock;
  nibbleStep_ = (Wide{kNibbleUnits} << (kBusTimeShift + 32)) / busClock;
}

void Engine::RestartedSlot(uint8_t slot, uint32_t nibbles) {
  // It begins one running slot's nibbles before it ends. EndRun comes at
  // the next run's first nibble, so BusNow() is this run's end.
  const BusTime end = BusNow();
  // Before the image's first marked slot (a pause first in the play) the
  // slot after this one has the running length.
  const uint32_t slotNibbles = marksSeen_ ? slotNibbles_ : NextRunNibbles();
  const BusTime running = NibblesTime(std::min(nibbles, slotNibbles));
  MarkHeldClock(slot, nibbles, markedNibbles_);
  if (slot & (kParMark | kWindowMark)) marksSeen_ = true;
  Slot(slot, end >= running ? std::max(runStart_, end - running) : runStart_);
}

BusTime Engine::NibblesTime(uint64_t nibbles) const {
  return static_cast<BusTime>((Wide{nibbles} * nibbleStep_) >> 32);
}

void Engine::PassBudget() {
  if (busClock_ != 0) busAt_ += (budget_ << (kBusTimeShift + 32)) / busClock_;
  budget_ = 0;
}

void Engine::Run(uint64_t ns, uint32_t busClock, bool realTime) {
  if (!playing_ || clockHeld_) {
    PassBudget();
    busAt_ += Wide{ns} << (kBusTimeShift + 32);
    return;
  }
  SetBusClock(busClock);
  budget_ += Wide{ns} * busClock_;
  // Real time plays what elapsed, as the unit does; only a long stall of
  // the program (a debugger, a suspended machine) is not caught up on.
  if (realTime) budget_ = std::min(budget_, Wide{1'000'000'000} * busClock_);
  const uint64_t nibbles = static_cast<uint64_t>(budget_ / kNibbleUnits);
  budget_ -= Wide{nibbles} * kNibbleUnits;
  uint64_t played = 0;
  const Wide step = nibbleStep_;
  while (played < nibbles && playing_ && !clockHeld_) {
    if (!PlayNibble()) break;
    busAt_ += step;
    ++played;
  }
  if (!playing_ || clockHeld_) {
    // The rest of the time passes on a bus that ended or whose clock stands.
    budget_ += Wide{nibbles - played} * kNibbleUnits;
    PassBudget();
  }
}

inline void Engine::PassNibble(uint32_t& at, bool& high, std::vector<Loop>& loops) const {
  if (!high) {
    high = true;
    return;
  }
  high = false;
  ++at;
  if (loopsEnabled_) {
    for (Loop& l : loops) {
      if (l.compare != at) continue;
      if ((l.loops & 0x80000000u) != 0 || l.loops == kForever) {
        at = l.goTo;
      } else if (l.played < l.loops) {
        ++l.played;
        at = l.goTo;
      } else {
        l.played = 1;
      }
      break;
    }
  }
}

bool Engine::PlayNibble() {
  if (position_ >= end_) {
    EndRun();
    FlushPending(End::kPlay);
    playing_ = false;
    return false;
  }
  const uint8_t byte = memory_.At(position_);
  const uint8_t nibble = highNibble_ ? byte >> 4 : byte & 0x0F;
  const int clock = (nibble >> 1) & 1;
  // The run before this nibble ends with the read position still on it: a
  // look ahead from the grabber starts at this nibble.
  if (lastClock_ >= 0 && clock != lastClock_) EndRun();
  PassNibble(position_, highNibble_, loops_);
  lastClock_ = clock;
  runValue_ = nibble & 1;  // the level the slot ends with is the one sampled
  runMarks_ |= nibble & 0x0C;
  if (runNibbles_ == 0) runStart_ = BusNow();
  if (++runNibbles_ == kPauseNibbles && !firstRun_) R(reg::CLOCK_STOP_REG) |= kClockStoppedBit;
  return true;
}

void Engine::EndRun() {
  if (runNibbles_ >= kPauseNibbles && !clockHeld_) R(reg::CLOCK_STOP_REG) &= ~kClockStoppedBit;
  const bool first = firstRun_;
  const uint8_t marks = runMarks_;
  const uint8_t value = runValue_;
  const auto nibbles = static_cast<uint32_t>(std::min<uint64_t>(runNibbles_, UINT32_MAX));
  const bool spansStop = runSpansStop_ || nibbles >= kPauseNibbles;
  firstRun_ = false;
  runMarks_ = 0;
  runNibbles_ = 0;
  runSpansStop_ = false;
  // The clock idles high before play: that run is no slot.
  if (first) return;
  const uint8_t slot = SlotOf(value, marks, nibbles);
  // A slot over a stopped clock (held by a clock-stop write, or the image's
  // pause nibbles) begins when the clock runs again.
  if (spansStop) {
    RestartedSlot(slot, nibbles);
    return;
  }
  if (marks != 0 || !marksSeen_) {
    // A slot of the image's frames: the marked ones once the image shows
    // marks, as a stopping frame's slots take one nibble at any gear.
    slotNibbles_ = std::max<uint32_t>(nibbles, 1);
  }
  if (slot & (kParMark | kWindowMark)) marksSeen_ = true;
  Slot(slot, runStart_);
}

// ---- grabber framing ----

void Engine::Slot(uint8_t slot, BusTime start) {
  ++slotCount_;
  bool reset = false;
  if (slot & 1) {
    reset = ++onesRun_ == kResetOnes;
  } else {
    onesRun_ = 0;
  }
  if (locked_) {
    frame_.push_back(slot);
    frameAt_.push_back(start);
    if (frame_.size() >= size_t{rows_} * cols_) TakeWholeFrames();
  } else {
    pending_.push_back(slot);
    pendingAt_.push_back(start);
  }
  // A frame the reset's ones follow is decided before the reset sets the
  // shape back.
  if (!locked_) TryLock();
  if (reset) {
    resetSeen_ = true;
    rows_ = 48;
    cols_ = 2;
    dynTracking_ = false;
    if (locked_) {
      pending_.insert(pending_.end(), frame_.begin(), frame_.end());
      pendingAt_.insert(pendingAt_.end(), frameAt_.begin(), frameAt_.end());
      frame_.clear();
      frameAt_.clear();
      locked_ = false;
      searchPos_ = 0;
      waitNeed_ = 0;
    }
  }
  if (!locked_ && searchPos_ >= kUnframedBits) FlushSearched();
  if (slotCount_ == holdAt_) HoldClock();
}

void Engine::SetHold(uint64_t slot) {
  // A stop whose frame ended unseen (the walk ahead gave up) comes late
  // rather than never.
  if (slot == lastHold_) return;
  slot = std::max(slot, slotCount_);
  if (holdAt_ < slotCount_ || slot < holdAt_) holdAt_ = slot;
}

void Engine::HoldClock() {
  clockHeld_ = true;
  // The next frame's first slot, begun at this frame's end, waits for the
  // restart.
  runSpansStop_ = true;
  R(reg::CLOCK_STOP_REG) |= kClockStoppedBit;
  // The frames up to the stop are the grabber's before the clock stands.
  while (!locked_) {
    TryLock(End::kMore, true);
    if (locked_ || searchPos_ < kUnframedBits) break;
    FlushSearched();
  }
  lastHold_ = slotCount_;
  holdAt_ = 0;
}

Engine::Search Engine::FindFrame(const std::vector<uint8_t>& slots, size_t s, End end, bool marks, uint32_t& rows,
                                 uint32_t& cols, size_t& need) const {
  const size_t have = slots.size();
  const bool final = end != End::kMore;
  for (uint32_t c = 2; c <= 16; c += 2) {
    Sync sync = SyncIn(slots, s, c, need);
    if (sync == Sync::kYes && marks) sync = MarksIn(slots, s, c, need);
    if (sync == Sync::kYes && s + size_t{c} * 47 >= have) {
      need = s + size_t{c} * 47 + 1;
      sync = Sync::kWait;
    }
    if (sync == Sync::kWait && !final) return Search::kWait;
    if (sync != Sync::kYes) continue;
    uint8_t cw[6];
    ControlWordOf(&slots[s], c, cw);
    if (marks) {
      // The marks fix the frame's start and columns, the frames beside it
      // its rows.
      const Search found = MarkedRows(slots, s, c, end, 2, true, rows, need);
      if (found == Search::kFound) cols = c;
      if (found != Search::kNo) return found;
      continue;
    }
    // Without marks the rows run up to the next frame's static sync (in the
    // shape this frame announces, if it announces one); a match inside this
    // frame's slots that no next frame confirms makes no frame.
    uint32_t nextRows = 0, nextCols = c;
    AnnouncedShape(cw, nextRows, nextCols);
    for (const uint32_t r : kRowsAscending) {
      const size_t next = s + size_t{r} * c;
      const Sync confirm = SyncIn(slots, next, nextCols, need);
      if (confirm == Sync::kYes) {
        rows = r;
        cols = c;
        return Search::kFound;
      }
      if (confirm == Sync::kNo) continue;
      if (!final) return Search::kWait;
      // The bits ended before a next frame could confirm it: a whole frame
      // of the shape the unit expects is the last one.
      if (next <= have && r == rows_ && c == cols_) {
        rows = r;
        cols = c;
        return Search::kFound;
      }
      break;
    }
  }
  return Search::kNo;
}

Engine::Search Engine::MarkedRows(const std::vector<uint8_t>& slots, size_t s, uint32_t cols, End end, int depth,
                                  bool half, uint32_t& rows, size_t& need) const {
  const size_t have = slots.size();
  uint8_t cw[6];
  ControlWordOf(&slots[s], cols, cw);
  uint32_t announcedRows = 0, nextCols = cols;
  const bool announces = AnnouncedShape(cw, announcedRows, nextCols);
  const bool clockStop = half && !announces && ClockStopWrite(cw);
  // The frame ends at r rows where no next frame begins: shared with its
  // stopping frames by a clock-stop write.
  const auto endsAt = [&](uint32_t r) {
    rows = clockStop ? ClockStopWriteRows(slots, s, cols, r) : r;
    return ShapeRows(rows) ? Search::kFound : Search::kNo;
  };
  // A clock-stop write's stopping frame and a later pause's can stand
  // between it and what ends it: it looks at every multiple of a shape's
  // rows.
  const std::span<const uint32_t> distances =
      clockStop ? std::span<const uint32_t>(kClockStopDistances) : std::span<const uint32_t>(kNextFrameRows);
  const uint32_t farthest = clockStop ? ClockStopSearchRows(cols) : distances.back();
  for (const uint32_t r : distances) {
    if (r > farthest) break;
    const size_t next = s + size_t{r} * cols;
    // A bus reset's full run of ones behind these rows ends the frame: at
    // a gear above 1 its slots are the short ones, the first one the slot
    // of a held clock where a pause comes before it.
    if (next < have && ResetFirstSlot(slots[next])) {
      const size_t ones = next + kResetOnes;
      size_t i = next + 1;
      while (i < have && i < ones && ResetSlot(slots[i])) ++i;
      if (i == ones) return endsAt(r);
      if (i == have) {
        if (end != End::kMore) break;
        need = ones;
        return Search::kWait;
      }
    }
    Sync sync = SyncIn(slots, next, nextCols, need);
    if (sync == Sync::kYes) sync = MarksIn(slots, next, nextCols, need);
    if (sync == Sync::kNo) {
      // No frame runs across a held clock.
      if (next < have && (slots[next] & kHeldClock) != 0) return endsAt(r);
      continue;
    }
    if (sync == Sync::kWait) {
      if (end != End::kMore) break;
      return Search::kWait;
    }
    // The next marked frame is r rows on. Unless this frame announces
    // another shape, a next frame of fewer rows of its own leaves the rest
    // of the distance to bits of no frame where they can be a pause's
    // stopping frame: its own rows up to what ends it, a clock-stop write's
    // not shared with a stopping frame there.
    rows = r;
    if (depth > 0 && !announces) {
      uint32_t nextRows = 0;
      Search found = Search::kNo;
      if (next + size_t{cols} * 47 < have) {
        found = MarkedRows(slots, next, cols, end, depth - 1, false, nextRows, need);
      } else if (end == End::kMore) {
        need = next + size_t{cols} * 47 + 1;
        found = Search::kWait;
      }
      if (found == Search::kWait) return found;
      if (found == Search::kFound && nextRows < r && StoppingFrame(slots, s + size_t{nextRows} * cols, next))
        rows = nextRows;
    }
    return ShapeRows(rows) ? Search::kFound : Search::kNo;
  }
  // No marked frame follows: a frame that ends the play has the whole rows
  // up to its end, the padding's one slot aside; a clock-stop write shares
  // them with its stopping frames.
  if (end == End::kPlay) {
    const size_t whole = (have - s) / cols;
    if (clockStop) {
      if (whole > farthest || !RowMultiple(static_cast<uint32_t>(whole))) return Search::kNo;
      return endsAt(static_cast<uint32_t>(whole));
    }
    if (whole <= 256 && ShapeRows(static_cast<uint32_t>(whole))) {
      rows = static_cast<uint32_t>(whole);
      return Search::kFound;
    }
  }
  return Search::kNo;
}

Engine::Reader Engine::ReaderAtBus() const {
  Reader r;
  r.at = position_;
  r.high = highNibble_;
  r.loops = loops_;
  r.lastClock = lastClock_;
  r.value = runValue_;
  r.marks = runMarks_;
  r.nibbles = static_cast<uint32_t>(std::min<uint64_t>(runNibbles_, UINT32_MAX));
  r.markedNibbles = markedNibbles_;
  return r;
}

inline bool Engine::NextNibble(const Reader& r, uint8_t& nibble) const {
  if (r.at >= end_) return false;
  const uint8_t byte = memory_.At(r.at);
  nibble = r.high ? byte >> 4 : byte & 0x0F;
  return true;
}

inline void Engine::TakeRun(Reader& r, uint8_t& slot, uint32_t& nibbles) {
  slot = SlotOf(r.value, r.marks, r.nibbles);
  // As the bus makes it (RestartedSlot).
  if (r.nibbles >= kPauseNibbles) [[unlikely]] {
    MarkHeldClock(slot, r.nibbles, r.markedNibbles);
  }
  nibbles = r.nibbles;
  r.marks = 0;
  r.nibbles = 0;
}

inline void Engine::PassRunNibble(Reader& r, uint8_t nibble, uint64_t& read) const {
  PassNibble(r.at, r.high, r.loops);
  ++read;
  r.lastClock = (nibble >> 1) & 1;
  r.value = nibble & 1;
  r.marks |= nibble & 0x0C;
}

bool Engine::ReadRun(Reader& r, uint8_t& slot, uint32_t& nibbles, uint64_t& read) const {
  for (;;) {
    uint8_t nibble = 0;
    const bool end = !NextNibble(r, nibble);
    const int clock = (nibble >> 1) & 1;
    if (r.nibbles != 0 && (end || clock != r.lastClock)) {
      TakeRun(r, slot, nibbles);
      return true;
    }
    if (end) return false;
    // A run as long as a held clock can go on for ever.
    if (r.nibbles >= kPauseNibbles) [[unlikely]] return ReadHeldRun(r, slot, nibbles, read);
    PassRunNibble(r, nibble, read);
    ++r.nibbles;
  }
}

bool Engine::ReadHeldRun(Reader& r, uint8_t& slot, uint32_t& nibbles, uint64_t& read) const {
  for (;;) {
    uint8_t nibble = 0;
    const bool end = !NextNibble(r, nibble);
    if (end || ((nibble >> 1) & 1) != r.lastClock) {
      TakeRun(r, slot, nibbles);
      return true;
    }
    if (read >= r.limit) {
      // Past the limit the run ends where it stands, as a held clock; one
      // not known as one yet (no longer than the image's marked slots, or
      // marked itself) is read on until it is, up to twice the limit.
      if ((r.marks & 0x0C) == 0 && r.nibbles > r.markedNibbles) {
        TakeRun(r, slot, nibbles);
        return true;
      }
      if (read >= 2 * r.limit) return false;
    }
    PassRunNibble(r, nibble, read);
    // Its count stops at the largest: only its length as a held clock counts.
    if (r.nibbles != UINT32_MAX) ++r.nibbles;
  }
}

uint64_t Engine::AheadLimit() const { return std::max<uint64_t>(kAheadNibbles, 4 * uint64_t{end_ - begin_}); }

uint32_t Engine::NextRunNibbles() const {
  Reader r = ReaderAtBus();
  r.lastClock = -1;
  r.marks = 0;
  r.nibbles = 0;
  r.limit = AheadLimit();
  uint8_t slot = 0;
  uint32_t nibbles = 0;
  uint64_t read = 0;
  // A run the limit cut short is no running slot.
  return ReadRun(r, slot, nibbles, read) && read < r.limit ? nibbles : slotNibbles_;
}

void Engine::WalkAhead() {
  decided_.clear();
  // The held bits from the search's position on, then the slots the
  // generator plays after them; index i is the bus's slot base + i.
  const uint64_t base = slotCount_ - pending_.size() + searchPos_;
  std::vector<uint8_t> slots(pending_.begin() + static_cast<std::ptrdiff_t>(searchPos_), pending_.end());
  std::vector<size_t> resets;  // where a reset's ones reach their count
  Reader in = ReaderAtBus();
  uint64_t read = 0;
  const uint64_t limit = in.limit = AheadLimit();
  bool ended = false, gaveUp = false, marks = marksSeen_;
  uint32_t ones = onesRun_;
  const auto more = [&](size_t want) {
    while (slots.size() < want && !ended && !gaveUp) {
      uint8_t slot = 0;
      uint32_t nibbles = 0;
      if (!ReadRun(in, slot, nibbles, read)) [[unlikely]] {
        // The image ended, or the walk gave up inside a run.
        ended = read < limit;
        gaveUp = !ended;
      } else {
        slots.push_back(slot);
        if (slot & (kParMark | kWindowMark)) marks = true;
        if ((slot & 1) == 0) {
          ones = 0;
        } else if (++ones == kResetOnes) {
          resets.push_back(slots.size() - 1);
        }
        gaveUp = read >= limit;
        // The bits the walk frames end at a held clock it gave up in, as
        // no frame runs across one: the frame before it ends there.
        if (gaveUp) [[unlikely]] ended = (slot & kHeldClock) != 0;
      }
    }
    return slots.size() >= want;
  };
  // The grabber's framing, as TryLock and TakeWholeFrames take it: the
  // search, then whole frames in the shape it found.
  size_t pos = 0, needed = 0, lockedAt = 0;
  bool locked = false;
  uint32_t rows = 0, cols = 0;
  size_t armed = 0;
  int stopAfter = clockStopAfter_;
  uint64_t from = base;
  size_t onesTo = 0;  // where the last run of ones read ended
  for (;;) {
    if (!locked) {
      if (pos >= slots.size() && !more(pos + 1)) break;
      // Inside a run of ones (a reset's) no position starts a frame: row 25
      // of the static sync is a zero in every column count.
      if (more(pos + 16 * 25 + 1) && (slots[pos + 2 * 25] & 1) != 0) {
        // The search only moves on: a run read for an earlier position is
        // not read again.
        size_t run = std::max(pos + 2 * 25, onesTo);
        while ((run < slots.size() || more(run + 1)) && (slots[run] & 1) != 0) ++run;
        onesTo = run;
        if (run > pos + 16 * 25 + 1) {
          pos = run - 16 * 25 - 1;
          continue;
        }
      }
      uint32_t r = 0, c = 0;
      size_t need = 0;
      const Search found = FindFrame(slots, pos, ended ? End::kPlay : End::kMore, marks, r, c, need);
      if (found == Search::kWait) {
        if (!more(std::max(need, slots.size() + 1)) && !ended) break;
        continue;
      }
      if (found == Search::kNo) {
        ++pos;
        continue;
      }
      if (decided_.size() < kDecidedMax) decided_.push_back({from, base + pos, r, c});
      locked = true;
      rows = r;
      cols = c;
      lockedAt = slots.size() - 1;
      needed = std::max(needed, slots.size());
      continue;
    }
    const size_t size = size_t{rows} * cols;
    if (!more(pos + size)) break;
    // A reset whose ones end while the frame is not whole sends the
    // grabber back to the search, from the frame's start.
    const auto reset = std::lower_bound(resets.begin(), resets.end(), std::max(pos, lockedAt));
    const bool resetIn = reset != resets.end() && *reset < pos + size;
    if (resetIn && *reset + 1 < pos + size) {
      locked = false;
      from = base + pos;
      continue;
    }
    if (StaticSyncAt(slots.data(), pos, cols)) {
      uint8_t cw[6];
      ControlWordOf(&slots[pos], cols, cw);
      if (armed < armed_.size()) {
        const uint64_t word = armed_[armed++];
        for (int row = 0; row < 48; ++row) {
          if (KeptRow(row)) continue;
          const uint8_t bit = static_cast<uint8_t>(0x80 >> (row % 8));
          cw[row / 8] = static_cast<uint8_t>(InjectedBit(word, row) ? cw[row / 8] | bit : cw[row / 8] & ~bit);
        }
      }
      if (stopAfter >= 0) --stopAfter;
      if (!AnnouncedShape(cw, rows, cols) && ClockStopWrite(cw)) {
        stopAfter = 0;
        const uint64_t hold = base + pos + 2 * size;
        if (hold >= slotCount_ && hold != lastHold_) {
          SetHold(hold);
          walkTo_ = hold;
          return;
        }
      }
    } else if (stopAfter == 0) {
      stopAfter = -1;
    } else {
      // Lost: the search goes on in the frame's own slots.
      locked = false;
      ++pos;
      from = base + pos;
      continue;
    }
    pos += size;
    if (resetIn) {
      locked = false;
      from = base + pos;
      continue;
    }
    // Locked where the grabber has decided what it waits for: from here on
    // it frames as the bus plays.
    if (pos >= needed && base + pos >= slotCount_) {
      walkTo_ = base + pos;
      return;
    }
  }
  // The image ends, or the walk gave up: taken again once the bus has
  // played what it read.
  walkTo_ = gaveUp ? base + slots.size() : UINT64_MAX;
}

bool Engine::SkipDecided() {
  const uint64_t held = slotCount_ - pending_.size();
  const uint64_t at = held + searchPos_;
  for (const Decided& d : decided_) {
    if (at < d.from || at >= d.at) continue;
    // Not past the bits played, and an unframed record at its full length.
    size_t to = std::min<size_t>(static_cast<size_t>(d.at - held), pending_.size());
    if (searchPos_ < kUnframedBits) to = std::min(to, kUnframedBits);
    if (to <= searchPos_) return false;
    searchPos_ = to;
    return true;
  }
  return false;
}

void Engine::TryLock(End end, bool atHold) {
  // A search that waits for a slot is not decided before that slot comes.
  if (end == End::kMore && !atHold && searchPos_ == waitPos_ && pending_.size() < waitNeed_) return;
  waitNeed_ = 0;
  while (!locked_ && searchPos_ < pending_.size()) {
    if (end == End::kMore && SkipDecided()) {
      if (searchPos_ >= kUnframedBits) return;
      continue;
    }
    uint32_t rows = 0, cols = 0;
    size_t need = 0;
    Search found = FindFrame(pending_, searchPos_, end, marksSeen_, rows, cols, need);
    if (found == Search::kWait && atHold) {
      // The clock stands: what the search waits for plays after the
      // restart, so the frames up to the stop are framed as the walk ahead
      // found them.
      const uint64_t at = slotCount_ - pending_.size() + searchPos_;
      for (const Decided& d : decided_) {
        if (d.at != at) continue;
        rows = d.rows;
        cols = d.cols;
        found = Search::kFound;
        break;
      }
    }
    if (found == Search::kWait) {
      waitPos_ = searchPos_;
      waitNeed_ = need;
      // The bus plays on while the search waits: a clock-stop write among
      // the bits it holds stops the clock where the image has it.
      if (end == End::kMore && !atHold && slotCount_ >= walkTo_) {
        WalkAhead();
        if (SkipDecided()) {
          waitNeed_ = 0;
          if (searchPos_ >= kUnframedBits) return;
          continue;
        }
      }
      return;
    }
    if (found == Search::kNo) {
      ++searchPos_;
      continue;
    }
    if (searchPos_ > 0) Unframed(pending_.data(), pendingAt_.data(), searchPos_);
    frame_.assign(pending_.begin() + static_cast<std::ptrdiff_t>(searchPos_), pending_.end());
    frameAt_.assign(pendingAt_.begin() + static_cast<std::ptrdiff_t>(searchPos_), pendingAt_.end());
    pending_.clear();
    pendingAt_.clear();
    searchPos_ = 0;
    locked_ = true;
    rows_ = rows;
    cols_ = cols;
    TakeWholeFrames();
  }
}

void Engine::TakeWholeFrames() {
  while (locked_ && frame_.size() >= size_t{rows_} * cols_) {
    const auto slots = static_cast<std::ptrdiff_t>(size_t{rows_} * cols_);
    const uint64_t first = slotCount_ - frame_.size();
    if (StaticSyncAt(frame_.data(), 0, cols_)) {
      // Each frame keeps its own first slot's time.
      Frame(frame_.data(), rows_, cols_, frameAt_.front(), first);
    } else if (clockStopAfter_ == 0) {
      // The frame after a clock-stop write is the one the clock stops on,
      // on the bus whatever it carries (the image's stopping frame has no
      // sync): it is counted as a frame, with its static sync lost.
      Frame(frame_.data(), rows_, cols_, frameAt_.front(), first, true);
    } else {
      // Lost: search the frame's own slots for the next sync.
      locked_ = false;
      pending_.swap(frame_);
      pendingAt_.swap(frameAt_);
      frame_.clear();
      frameAt_.clear();
      searchPos_ = 1;
      waitNeed_ = 0;
      return;
    }
    frame_.erase(frame_.begin(), frame_.begin() + slots);
    frameAt_.erase(frameAt_.begin(), frameAt_.begin() + slots);
  }
}

void Engine::EndHeldBits() {
  // A stopped play's bits end with it, with the times the bus carried them:
  // whole frames in the searched bits are framed, the rest go out unframed,
  // as at a play's end; the frame the stop cut short never became one and
  // is dropped.
  TryLock(End::kStop);
  frame_.clear();
  frameAt_.clear();
  locked_ = false;
  FlushPending(End::kStop);
}

void Engine::FlushSearched() {
  if (searchPos_ == 0) return;
  const auto n = static_cast<std::ptrdiff_t>(searchPos_);
  Unframed(pending_.data(), pendingAt_.data(), searchPos_);
  pending_.erase(pending_.begin(), pending_.begin() + n);
  pendingAt_.erase(pendingAt_.begin(), pendingAt_.begin() + n);
  searchPos_ = 0;
  waitNeed_ = 0;
}

void Engine::FlushPending(End end) {
  // No bits follow to confirm a frame; what stays is unframed.
  TryLock(end);
  std::vector<uint8_t> all;
  std::vector<BusTime> allAt;
  all.swap(pending_);
  allAt.swap(pendingAt_);
  searchPos_ = 0;
  waitNeed_ = 0;
  all.insert(all.end(), frame_.begin(), frame_.end());
  allAt.insert(allAt.end(), frameAt_.begin(), frameAt_.end());
  frame_.clear();
  frameAt_.clear();
  locked_ = false;
  if (!all.empty()) Unframed(all.data(), allAt.data(), all.size());
}

void Engine::Unframed(const uint8_t* slots, const BusTime* start, size_t count) {
  while (count > 0) {
    const size_t n = std::min(count, kUnframedBits);
    const uint8_t cw[6] = {};
    WriteFrameRecord(slots, n, 0, 0, cw, 0, TickAt(*start));
    ++frameNumber_;
    slots += n;
    start += n;
    count -= n;
  }
}

void Engine::Frame(const uint8_t* in, uint32_t rows, uint32_t cols, BusTime start, uint64_t first, bool syncLost) {
  std::vector<uint8_t> slots(in, in + size_t{rows} * cols);
  auto bitAt = [&](int row) -> uint8_t& { return slots[size_t{cols} * static_cast<size_t>(row)]; };
  bool injected = false;
  if (!armed_.empty() && rows >= 48 && !syncLost) {
    injected = true;
    const uint64_t word = armed_.front();
    armed_.pop_front();
    for (int row = 0; row < 48; ++row) {
      if (!KeptRow(row)) bitAt(row) = static_cast<uint8_t>((bitAt(row) & ~1) | InjectedBit(word, row));
    }
  }
  const size_t parSlot = nelvo::BusParity::ParSlot(cols);
  // A frame without sync opens no parity window: its slots pass between
  // the windows of the frames beside it, as a pause's do.
  const bool hasPar = slots.size() > parSlot && !syncLost;
  if (hasPar && (injected || (slots[parSlot] & kParMark) != 0)) {
    // The unit computes the PAR the image marks, on the bus it drives and
    // after an overwrite, from the frames its grabber frames: a frame it
    // does not frame keeps the image's bit.
    const uint8_t par =
        static_cast<uint8_t>(parity_.Compute(slots.data(), cols) ^ (WrongParity(slots.data(), slots.size()) ? 1 : 0));
    slots[parSlot] = static_cast<uint8_t>((slots[parSlot] & ~1) | par);
  }
  // The capture side checks PAR by the same rule.
  bool parityError = false;
  if (syncLost) {
    uint64_t toggles = 0;
    for (const uint8_t slot : slots) toggles += slot & 1;
    parity_.Between(toggles);
  } else {
    const uint8_t computed = parity_.Frame(slots.data(), rows, cols);
    parityError = hasPar && (slots[parSlot] & 1) != computed;
  }
  uint8_t cw[6] = {};
  for (int row = 0; row < 48 && row < static_cast<int>(rows); ++row) {
    if (bitAt(row) & 1) cw[row / 8] |= static_cast<uint8_t>(0x80 >> (row % 8));
  }
  uint8_t status = static_cast<uint8_t>((parityError ? 1 : 0) | (syncLost ? 4 : 0));
  // Dynamic sync: rows 41-44, row 41 the top bit.
  const int v = ((bitAt(41) & 1) << 3) | ((bitAt(42) & 1) << 2) | ((bitAt(43) & 1) << 1) | (bitAt(44) & 1);
  if (dynTracking_) {
    dynIndex_ = dynIndex_ >= 15 ? 1 : dynIndex_ + 1;
    if (kDynamicSync[dynIndex_] != v) {
      dynTracking_ = false;
      dynIndex_ = 1;
      status |= 2;
    }
  } else {
    int found = 0;
    for (int i = 1; i <= 15; ++i) {
      if (kDynamicSync[i] == v) found = i;
    }
    if (found != 0) {
      dynTracking_ = true;
      dynIndex_ = found;
    } else {
      status |= 2;
    }
  }
  const bool reset = resetSeen_;
  resetSeen_ = false;
  // The frame, its message and a trigger it fires carry its first slot's
  // time, as the analyzer measures the bus clock between frame starts.
  const uint64_t tick = TickAt(start);
  WriteFrameRecord(slots.data(), slots.size(), rows, cols, cw, status | (reset ? 0x80 : 0), tick);
  WriteMessage(cw, rows, cols, static_cast<uint8_t>(status | (reset ? 0x80 : 0)), tick);
  EvaluateTriggers(cw, (cw[5] & 1) != 0, (cw[5] & 2) != 0, tick);
  ++frameNumber_;
  R(reg::SW_STATUS_REG) = (rows << 16) | (cols & 0x1F);

  // Clock stop: the frame after a clock-stop write is the last one. The
  // grabber frames it whatever it carries; the clock stops at its end,
  // unless the walk ahead stopped it there while the search waited.
  if (clockStopAfter_ >= 0) --clockStopAfter_;
  if (!AnnouncedShape(cw, rows_, cols_) && ClockStopWrite(cw)) {
    clockStopAfter_ = 0;
    SetHold(first + 2 * uint64_t{rows} * cols);
  }
}

uint64_t Engine::TickAt(BusTime at) {
  // The one rounding of a bus time: down to the tick it falls in.
  const Wide tick = Wide{at} * kTickPer / (Wide{kTickUnits} << kBusTimeShift);
  return static_cast<uint64_t>(tick) & 0xFFFFFFFFFFFFull;
}

void Engine::WriteFrameRecord(const uint8_t* slots, size_t bits, uint32_t rows, uint32_t cols, const uint8_t cw[6],
                              uint8_t status, uint64_t tick) {
  if (!frameGrabbing_) return;
  const size_t n = 4 * ((bits + 31) / 32);
  std::vector<uint8_t> rec(n + 28, 0);
  PutU32(&rec[0], static_cast<uint32_t>(frameNumber_));
  PutU32(&rec[4], static_cast<uint32_t>(tick));
  PutU16(&rec[8], static_cast<uint32_t>(tick >> 32));
  rec[10] = 0;  // GPI levels
  PutU16(&rec[12], rows == 0 ? 0 : ((cols & 0x1F) | (rows << 5)));
  PutU16(&rec[14], static_cast<uint32_t>(bits));
  for (size_t w = 0; w < n / 4; ++w) {
    uint32_t word = 0;
    for (size_t b = 0; b < 32; ++b) {
      const size_t i = w * 32 + b;
      if (i < bits && (slots[i] & 1)) word |= 0x80000000u >> b;
    }
    // Unframed bits fill a partial last word up to bit 1: its first bit sits
    // at bit (bits mod 32), bit 0 stays clear.
    if (rows == 0 && bits % 32 != 0 && w == n / 4 - 1) word >>= 31 - bits % 32;
    PutU32(&rec[16 + 4 * w], word);
  }
  uint8_t* tail = &rec[16 + n];
  PutU16(tail, static_cast<uint32_t>(bits));
  // The unit's byte order of the control word.
  tail[2] = cw[1];
  tail[3] = cw[0];
  tail[4] = cw[5];
  tail[5] = cw[4];
  tail[6] = cw[3];
  tail[7] = cw[2];
  tail[8] = status;
  tail[9] = 0xA5;
  tail[10] = 0x5A;
  tail[11] = 0xA5;
  WriteRing(rec.data(), rec.size());
}

void Engine::WriteRing(const uint8_t* data, size_t n) {
  const uint32_t base = reg::kFrameRingBase;
  while (n > 0) {
    const size_t piece = std::min<size_t>(n, reg::kRingSize - frameOffset_);
    memory_.Write(base + frameOffset_, data, piece);
    frameOffset_ = static_cast<uint32_t>((frameOffset_ + piece) % reg::kRingSize);
    data += piece;
    n -= piece;
  }
  R(reg::GB_WR_CURRENT_REG) = base + frameOffset_;
}

void Engine::WriteMessage(const uint8_t cw[6], uint32_t rows, uint32_t cols, uint8_t status, uint64_t tick) {
  if (!messageGrabbing_) return;
  const uint32_t control = Rv(reg::GRAB_MES_CONTROL_REG);
  if (control & 4) {
    const uint32_t filter = Rv(reg::GRAB_MES_FILTER_REG);
    const uint8_t opcode = (cw[0] >> 4) & 7;
    const uint8_t device = cw[0] & 0x0F;
    bool pass = false;
    if (opcode == 2 || opcode == 3) {
      pass = (filter & (1u << device)) != 0 && (filter & (opcode == 3 ? 0x10000u : 0x20000u)) != 0;
    } else {
      pass = (filter & 0x80000u) != 0;
    }
    if (!pass) return;
  }
  uint8_t rec[32] = {};
  PutU32(&rec[0], static_cast<uint32_t>(messageId_++));
  PutU32(&rec[4], static_cast<uint32_t>(tick));
  PutU32(&rec[8], static_cast<uint32_t>(tick >> 32));
  for (int i = 0; i < 6; ++i) rec[12 + i] = cw[5 - i];
  PutU16(&rec[18], (cols & 0x1F) | (rows << 5));
  rec[22] = status;
  rec[23] = 0;  // GPI
  PutU32(&rec[28], 0xA55AA55Au);
  const uint32_t at = messageOffset_;
  memory_.Write(Rv(reg::GRAB_MES_BEGIN_REG) + at, rec, sizeof rec);
  lastMessage_ = at;
  messageWritten_ = true;
  messageOffset_ = (messageOffset_ + 32) % reg::kRingSize;
}

void Engine::EvaluateTriggers(const uint8_t cw[6], bool acked, bool nakked, uint64_t tick) {
  const uint32_t control = Rv(reg::TRIG_CONTROL_REG);
  const uint8_t opcode = (cw[0] >> 4) & 7;
  const uint8_t device = cw[0] & 0x0F;
  const uint32_t address = (uint32_t{cw[1]} << 8) | cw[2];
  const uint32_t data = ((uint32_t{cw[4]} << 1) | (cw[5] >> 7)) & 0xFF;
  struct Regs {
    uint32_t enable, filter, address, data, timeLo, timeHi, fired;
  };
  const Regs t[2] = {{1u, reg::TRIG1_FILTER_REG, reg::TRIG1_FILTER_ADDRESS_REG, reg::TRIG1_FILTER_DATA_REG,
                      reg::TRIG1_TIME_LO_REG, reg::TRIG1_TIME_HI_REG, 1u},
                     {0x10000u, reg::TRIG2_FILTER_REG, reg::TRIG2_FILTER_ADDRESS_REG, reg::TRIG2_FILTER_DATA_REG,
                      reg::TRIG2_TIME_LO_REG, reg::TRIG2_TIME_HI_REG, 2u}};
  for (int i = 0; i < 2; ++i) {
    if ((control & t[i].enable) == 0 || (Rv(reg::TRIG_STATUS_REG) & t[i].fired) != 0) continue;
    const uint32_t filter = Rv(t[i].filter);
    bool match = false;
    if (opcode == 2 || opcode == 3) {
      const uint32_t a = Rv(t[i].address), d = Rv(t[i].data);
      match = (filter & (1u << device)) != 0 && (filter & (opcode == 3 ? 0x10000u : 0x20000u)) != 0 &&
              ((address ^ (a >> 16)) & a & 0xFFFF) == 0 && ((data ^ (d >> 8)) & d & 0xFF) == 0;
    } else if (opcode == 0) {
      match = (filter & 0x40000u) != 0;
    }
    const uint32_t responses = filter & 0xE0000000u;
    if (match && responses != 0) {
      match = (acked && (responses & 0x20000000u)) || (nakked && (responses & 0x40000000u)) ||
              (!acked && !nakked && (responses & 0x80000000u));
    }
    if (!match) continue;
    R(reg::TRIG_STATUS_REG) |= t[i].fired;
    R(t[i].timeLo) = static_cast<uint32_t>(tick);
    R(t[i].timeHi) = static_cast<uint32_t>(tick >> 32) & 0xFFFF;
    uint32_t& counts = R(reg::TRIG_COUNT_REG);
    counts += i == 0 ? 1u : 0x10000u;
  }
}

}  // namespace sim
