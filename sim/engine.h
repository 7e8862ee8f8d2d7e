#pragma once
// The unit's bus side: the traffic generator walking the image in board
// memory with its loop control table, the overwrite (inject) FIFO, and the
// capture side that frames the bus bits, fills the frame and message rings,
// evaluates the two triggers and keeps the bus status register.
//
// A slot is one bus bit: it ends at every change of the image's clock bit, so
// clock gear only stretches slots. The grabber frames slots the way the
// analyzer's own converter recovers frames: static sync in column 0 in any
// column count, the rows up to the next frame's sync, shape changes announced
// by control-word writes. Where the image marks its frames' parity slots, the
// marks give each frame's start and columns, and the marked frames beside it
// its rows: the distance to the next one, unless the next one's own rows are
// fewer and the rest can be a pause's stopping frame (zeros in one-nibble
// slots), bits of no frame; a frame no marked frame follows ends where a bus
// reset's ones (one-nibble slots too, the first one after a pause the slot
// of its held clock) begin, where the bus clock is held, or with the whole
// rows up to the play's end; the first frame searched, where it is a
// clock-stop write, looks for that end at every multiple of a shape's rows
// and shares the distance with its stopping frame and a later pause's: its
// rows divide it, zeros in one-nibble slots behind them. The bus clock
// stops at the end of the frame after a clock-stop write, as the image
// plays: while the search waits, a walk ahead in the image frames the bits
// it has not framed yet and finds where.
// Bus time is an integer count, stamped into ticks where a record is written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "nelvo/backend/unit/bus_parity.h"

namespace sim {

// Clock stop register, bit 31: the bus clock is stopped.
inline constexpr uint32_t kClockStoppedBit = 0x80000000u;

// Bus time in a fixed fine unit of 1/4096 ns: kept as an integer so that it
// stays exact at any uptime (about 52 days fit), turned into a time stamp
// only where a record is written.
using BusTime = uint64_t;
inline constexpr int kBusTimeShift = 12;

class BoardMemory;

class Engine {
 public:
  Engine(std::array<uint32_t, 128>& regs, BoardMemory& memory) : regs_(regs), memory_(memory) {}

  void Reset();
  // Register hooks, called after the register file holds the new value.
  void GeneratorControl(uint32_t value);
  void LoopControl(uint32_t value);
  void LoopTableWrite(uint32_t value);
  void FrameGrabberControl(uint32_t previous, uint32_t value);
  void MessageGrabberControl(uint32_t previous, uint32_t value);
  void MessageCurrentWrite(uint32_t value);
  void InjectWrite(uint32_t value);
  void InjectControl(uint32_t value);
  void ClockRestart();

  uint32_t LoopStatus() const;
  uint32_t InjectStatus() const;
  uint32_t MessageCurrent() const;
  bool busy() const { return playing_; }

  // Plays ns nanoseconds of bus time at the given bus clock. In real time one
  // call plays at most 50 ms, so a slow host only slows the bus down.
  void Run(uint64_t ns, uint32_t busClock, bool realTime);

  // Frames the grabber has seen (framed and unframed records written).
  uint64_t framesSeen() const { return frameNumber_; }

 private:
  uint32_t& R(uint32_t address) { return regs_[address / 4]; }
  uint32_t Rv(uint32_t address) const { return regs_[address / 4]; }

  struct Loop {
    uint32_t compare = 0, loops = 0, goTo = 0, played = 1;
  };
  // Moves the read position `at` past a nibble, through the loop control
  // table `loops`.
  void PassNibble(uint32_t& at, bool& high, std::vector<Loop>& loops) const;
  bool PlayNibble();
  void EndRun();
  // One slot and the bus time its first nibble played at.
  void Slot(uint8_t value, BusTime start);
  // What follows the bits the search holds: more bits, the play's end (its
  // padding included), or nothing, as the play was stopped.
  enum class End { kMore, kPlay, kStop };
  enum class Search { kNo, kWait, kFound };
  // Whether a frame starts at slots[s], and its shape. `marks`: the image
  // marks its frames. `need`: while it waits, the slot count that can
  // decide it.
  Search FindFrame(const std::vector<uint8_t>& slots, size_t s, End end, bool marks, uint32_t& rows, uint32_t& cols,
                   size_t& need) const;
  // The rows of the marked frame of `cols` columns whose 48 rows stand at
  // slots[s]; `depth`: how many frames after it may show fewer. `half`: a
  // clock-stop write may share its rows with its stopping frames (the frame
  // the search stands on, not the frames after it).
  Search MarkedRows(const std::vector<uint8_t>& slots, size_t s, uint32_t cols, End end, int depth, bool half,
                    uint32_t& rows, size_t& need) const;

  // The generator's walk through the image on copies of its state, from
  // the nibble that begins the run in progress.
  struct Reader {
    uint32_t at = 0;
    bool high = false;
    std::vector<Loop> loops;
    int lastClock = -1;
    uint8_t value = 0, marks = 0;
    uint32_t nibbles = 0;
    uint32_t markedNibbles = 0;
    // Once `read` reaches it, a run as long as a held clock ends where it
    // stands, as one.
    uint64_t limit = UINT64_MAX;
  };
  Reader ReaderAtBus() const;
  // Reads on to the end of the run in progress: its slot and nibbles, or
  // false when the image ends with no run left or the read passed twice
  // the reader's limit.
  bool ReadRun(Reader& r, uint8_t& slot, uint32_t& nibbles, uint64_t& read) const;
  // The same for a run already as long as a held clock. Kept out of the
  // per-slot path.
  [[gnu::noinline]] bool ReadHeldRun(Reader& r, uint8_t& slot, uint32_t& nibbles, uint64_t& read) const;
  bool NextNibble(const Reader& r, uint8_t& nibble) const;
  void PassRunNibble(Reader& r, uint8_t nibble, uint64_t& read) const;
  static void TakeRun(Reader& r, uint8_t& slot, uint32_t& nibbles);
  // Nibbles the walk ahead reads at most, at least twice the image's: a
  // pause is no longer than the image.
  uint64_t AheadLimit() const;
  // Where the clock stops for a clock-stop write among the bits the search
  // has not framed yet: frames them as the grabber will, over the held bits
  // and the slots the image plays after them.
  [[gnu::noinline]] void WalkAhead();
  // A search position the walk ahead decided: every position from `from`
  // up to `at` starts no frame, a frame of rows x cols starts at `at`.
  struct Decided {
    uint64_t from = 0, at = 0;
    uint32_t rows = 0, cols = 0;
  };
  // Moves the search over the positions the walk found to start no frame.
  bool SkipDecided();
  // The bus clock stops: the frame the clock stops on has ended.
  void HoldClock();
  void SetHold(uint64_t slot);
  // Nibbles of the run after the one ending: the running length of the
  // image's slots while no marked slot has played.
  uint32_t NextRunNibbles() const;
  // `atHold`: the clock stops while the search waits; the bits it holds are
  // framed from the decisions the walk ahead took.
  void TryLock(End end = End::kMore, bool atHold = false);
  // Frames the whole frames the lock holds; a frame without static sync
  // ends the lock and goes back to the search.
  void TakeWholeFrames();
  // Writes the searched bits that start no frame as unframed records.
  void FlushSearched();
  // End of the bits: frames what the held bits still hold, the rest
  // unframed.
  void FlushPending(End end);
  // Empties the grabber when a play is stopped.
  void EndHeldBits();
  // `syncLost`: the frame after a clock-stop write, which the unit writes as
  // the frame the clock stops on whatever it carries.
  // `first`: the count of the frame's first slot among the slots played.
  void Frame(const uint8_t* slots, uint32_t rows, uint32_t cols, BusTime start, uint64_t first, bool syncLost = false);
  // Unframed records of `count` slots, the start times of the slots beside
  // them; each record carries the time of its first bit.
  void Unframed(const uint8_t* slots, const BusTime* start, size_t count);
  void WriteFrameRecord(const uint8_t* slots, size_t bits, uint32_t rows, uint32_t cols, const uint8_t cw[6],
                        uint8_t status, uint64_t tick);
  void WriteRing(const uint8_t* data, size_t n);
  void WriteMessage(const uint8_t cw[6], uint32_t rows, uint32_t cols, uint8_t status, uint64_t tick);
  void EvaluateTriggers(const uint8_t cw[6], bool acked, bool nakked, uint64_t tick);
  static uint64_t TickAt(BusTime at);
  // Bus time of `nibbles` nibbles at the current bus clock.
  BusTime NibblesTime(uint64_t nibbles) const;
  // The slot a run over a stopped clock ends, begun one running slot's
  // nibbles before the run's end. Kept out of the per-slot path.
  [[gnu::noinline]] void RestartedSlot(uint8_t slot, uint32_t nibbles);
  void SetBusClock(uint32_t busClock);
  // The rest of the time given passes on a bus that ended or whose clock
  // stands.
  void PassBudget();

  std::array<uint32_t, 128>& regs_;
  BoardMemory& memory_;

  // Generator.
  bool playing_ = false;
  uint32_t position_ = 0;  // byte address in the image
  bool highNibble_ = false;
  uint32_t begin_ = 0;
  uint32_t end_ = 0;
  std::vector<uint32_t> tableWords_;
  std::vector<Loop> loops_;
  bool loopsEnabled_ = false;
  int lastClock_ = -1;
  uint8_t runValue_ = 0;
  uint8_t runMarks_ = 0;
  // 64 bits: a loop holds the clock for ever, past 2^32 nibbles.
  uint64_t runNibbles_ = 0;
  bool firstRun_ = true;
  bool clockHeld_ = false;  // stopped by a clock-stop write, until 0x41
  // The grabber frames the stopping frame after a clock-stop write.
  int clockStopAfter_ = -1;
  bool runSpansStop_ = false;  // the run in progress waits for a restart
  // Nibbles of a slot at the running clock: of the image's marked slots
  // once seen (a stopping frame's slots are one nibble at any gear).
  uint32_t slotNibbles_ = 1;
  // Nibbles of the image's last marked slot that ran as long as the unit
  // takes to report a stop (a gear of 64 or more), else 0: a run that long
  // and no longer is a running slot, not a held clock.
  uint32_t markedNibbles_ = 0;
  // Bus time of the next nibble, and a nibble's time (5e8 / busClock_ ns),
  // in 2^-32 fine units: one add a nibble, an error far below a fine unit
  // even over days of play.
  BusTime BusNow() const { return static_cast<BusTime>(busAt_ >> 32); }
  uint32_t busClock_ = 0;
  __extension__ unsigned __int128 busAt_ = 0;
  __extension__ unsigned __int128 nibbleStep_ = 0;
  // Time given and not yet played, in ns x busClock_ (5e8 a nibble).
  __extension__ unsigned __int128 budget_ = 0;
  BusTime runStart_ = 0;  // bus time of the run's first nibble

  // Inject FIFO: queued words and words armed for the next frames.
  std::deque<uint64_t> fifo_;
  std::deque<uint64_t> armed_;
  bool halfPending_ = false;
  uint32_t highHalf_ = 0;

  // Grabber framing.
  bool locked_ = false;
  uint32_t rows_ = 48, cols_ = 2;
  std::vector<uint8_t> frame_;    // slots of the frame being filled (locked)
  std::vector<uint8_t> pending_;  // slots while searching
  // Start times (bus ns) of the slots in frame_ and pending_.
  std::vector<BusTime> frameAt_;
  std::vector<BusTime> pendingAt_;
  size_t searchPos_ = 0;
  // Slots played since the reset; the clock stops once holdAt_ of them
  // have played (0: no stop ahead).
  uint64_t slotCount_ = 0;
  uint64_t holdAt_ = 0;
  uint64_t lastHold_ = 0;  // where the clock stopped last
  // The walk ahead is taken again once the bus has played past walkTo_;
  // the search positions it decided.
  uint64_t walkTo_ = 0;
  std::vector<Decided> decided_;
  // The search at waitPos_ waits until pending_ holds waitNeed_ slots.
  size_t waitPos_ = 0;
  size_t waitNeed_ = 0;
  // This play's image marks its frames' parity slots: a frame is found only
  // where its marks are.
  bool marksSeen_ = false;
  uint32_t onesRun_ = 0;
  bool resetSeen_ = false;
  bool dynTracking_ = false;
  int dynIndex_ = 1;
  // Line level and parity window over the frames the grabber frames; the
  // unit computes a marked PAR slot from it and the grabber checks PAR
  // against it.
  nelvo::BusParity parity_;
  uint64_t frameNumber_ = 0;
  uint64_t messageId_ = 0;

  // Rings.
  bool frameGrabbing_ = false;
  uint32_t frameOffset_ = 0;
  bool messageGrabbing_ = false;
  uint32_t messageOffset_ = 0;
  bool messageWritten_ = false;
  uint32_t lastMessage_ = 0;
};

}  // namespace sim
