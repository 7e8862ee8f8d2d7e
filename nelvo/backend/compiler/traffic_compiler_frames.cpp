// Tags of a frame element: the frame itself, its control word, error
// insertion, bus reset and clock pause; and the frames it emits into the
// image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "nelvo/backend/compiler/compiler_extension.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/traffic_compiler_text.h"
#include "nelvo/backend/core/generator_file.h"
#include "platform/random.h"

namespace nelvo {

using compiler_text::Format;
using compiler_text::PutU32;
using compiler_text::StartsWith;

namespace {

constexpr uint32_t kMaxErrorSlot = 1535;

// The name of a tag kind as the error-insertion log lines spell it.
const char* ErrorInsertionName(TagKind kind) {
  switch (kind) {
    case TagKind::Eclk:
      return "ECLK";
    case TagKind::Eclken:
      return "ECLKEnable";
    case TagKind::Edata:
      return "EDATA";
    case TagKind::Etxen:
      return "ETX Enable";
    default:
      return "ETXOR";
  }
}

}  // namespace

void ImportXml::ResetSlotArrays() {
  // Slots past the frame (and past the control word's 48 rows) are never read.
  // OnFrameStart keeps them within the arrays. (Told that bound, the compiler
  // clears the arrays with `rep stos`, which takes several times as long for
  // a frame's hundred slots as the library's memset.)
  const size_t used = static_cast<size_t>(std::max<uint32_t>(rows_, 48)) * cols_;
  std::fill_n(data_.begin(), used, 0);
  std::fill_n(driven_.begin(), used, 0);
  slotsClear_ = true;
  // The tx-or and clock arrays feed only the VCD file, which the extension
  // writes: without one they are not kept.
  if (extension_ == nullptr) return;
  std::fill_n(txor_.begin(), used, 0);
  // The clock is high in even slots: copied from a pattern made once.
  static const std::vector<uint8_t> kClockPattern = [] {
    std::vector<uint8_t> p(kMaxFrameSlots);
    for (size_t s = 0; s < p.size(); ++s) p[s] = (s & 1) ? 0 : 1;
    return p;
  }();
  std::copy_n(kClockPattern.begin(), used, clockLevel_.begin());
  std::fill_n(clockEnable_.begin(), used, 1);
}

void ImportXml::OnFrameStart(const TagAttributes& a) {
  elementErrors_.clear();
  errorMarker_ = false;
  randDevice_.on = randRegister_.on = randData_.on = false;
  cw_.preq = cw_.nak = cw_.ack = 0;
  a.GetFlag("preq", cw_.preq);
  a.GetFlag("nak", cw_.nak);
  a.GetFlag("ack", cw_.ack);
  a.GetFlag("phy", cw_.phySync);
  parityValid_ = true;
  if (auto p = a.Lower("parity")) {
    if (!p->empty() && p->front() >= 'a' && p->front() <= 'z' && p->front() != 'v') parityValid_ = false;
  }
  cw_.parity = parityValid_ ? 1 : 0;
  const auto ss = a.Lower("staticsync");
  if (!ss || StartsWith(*ss, "a")) {
    cw_.staticSync = kStaticSyncValue;
  } else {
    cw_.staticSync = ParseAttrNumber(*ss);
    if (logging_) Log(Format("!! Forced Static Sync --> 0x%03x \n", cw_.staticSync));
  }
  const auto ds = a.Lower("dynamicsync");
  if (!ds || StartsWith(*ds, "v") || StartsWith(*ds, "a")) {
    dynMode_ = kDynAuto;
  } else if (StartsWith(*ds, "invalid1")) {
    dynMode_ = kDynInvalid1;
  } else if (StartsWith(*ds, "invalid2")) {
    dynMode_ = kDynInvalid2;
  } else if (StartsWith(*ds, "invalid")) {
    dynMode_ = kDynForced;
    dynForced_ = 0;
  } else {
    dynMode_ = kDynForced;
    dynForced_ = static_cast<uint8_t>(ParseAttrNumber(*ds));
  }
  a.GetUInt("repeat", repeat_);
  uint32_t rows = rows_;
  uint32_t cols = cols_;
  a.GetUInt("rows", rows);
  a.GetUInt("cols", cols);
  // The slot arrays hold 4096 slots, and the control word needs 48 rows of
  // column 0 whatever the frame's own row count.
  const uint64_t slots = static_cast<uint64_t>(rows) * cols;
  const uint64_t reach = static_cast<uint64_t>(std::max<uint32_t>(rows, 48)) * cols;
  if (slots == 0) {
    // Nothing to place and nothing to play: the repeat count would spin idle.
    frameShapeValid_ = false;
    LogError(Format("Frame of %u rows x %u cols has no slots, frame skipped\n", rows, cols));
  } else if (slots > kMaxFrameSlots || reach > kMaxFrameSlots) {
    frameShapeValid_ = false;
    LogError(Format("Frame of %u rows x %u cols exceeds %u slots, frame skipped\n", rows, cols,
                    static_cast<unsigned>(kMaxFrameSlots)));
  } else {
    frameShapeValid_ = true;
    rows_ = rows;
    cols_ = cols;
  }
  ResetSlotArrays();
}

void ImportXml::OnControlWord(const TagAttributes& a) {
  // The address and data fields are each a number, or "rand" with the min
  // and max that follow it. A random range with no value between its ends
  // skips the whole control word, so the ranges are read and checked before
  // anything changes; then the fields go straight into the control word
  // (a copy written byte by byte and read back whole stalls the processor).
  struct Field {
    std::string_view name;  // its length known here: no count of its letters per lookup
    RandomRange& range;
    uint32_t defaultMax;  // of a random range; also the mask of a number
  };
  const Field fields[3] = {
      {"deviceaddress", randDevice_, 255}, {"registeraddress", randRegister_, 0xFFFF}, {"data", randData_, 255}};
  size_t values[3];        // offset of each value, or npos when missing
  RandomRange randoms[3];  // the ranges of those that are "rand"
#pragma GCC unroll 3
  for (size_t i = 0; i < 3; ++i) {
    const size_t v = values[i] = a.Find(fields[i].name);
    if (v == std::string_view::npos || !StartsWith(a.lower().substr(v), "rand")) continue;
    RandomRange& range = randoms[i];
    range = {true, 0, fields[i].defaultMax};
    const size_t mn = a.Find("min", v);
    const size_t mx = a.Find("max", v);
    if (mn != std::string_view::npos) range.min = a.NumberAt(mn);
    if (mx != std::string_view::npos) range.max = a.NumberAt(mx);
    if (range.max <= range.min) {
      // No value lies between them: a draw would divide by zero.
      LogError(Format("Random range of %s: max %u is not above min %u, control word skipped\n", fields[i].name.data(),
                      range.max, range.min));
      return;
    }
  }

  DecodedControlWord& w = cw_;
  w.breq = w.ssp = w.brel = w.pingReserved = 0;
  std::fill(std::begin(w.slaveStatus), std::end(w.slaveStatus), 0);
  w.invalidAddress = 0;
  w.invalidData = 0;
  a.GetFlag("breq", w.breq);
  a.GetFlag("ssp", w.ssp);
  a.GetFlag("brel", w.brel);
  a.GetFlag("reservedbitinping", w.pingReserved);
  static constexpr std::string_view kSlaveStatus[12] = {"slvstat0", "slvstat1", "slvstat2",  "slvstat3",
                                                    "slvstat4", "slvstat5", "slvstat6",  "slvstat7",
                                                    "slvstat8", "slvstat9", "slvstat10", "slvstat11"};
  // A missing name costs a look at one free slot of the line's name table,
  // far less than searching the line for "slvstat" first. Unrolled, the loop
  // looks the names up as the constants they are.
#pragma GCC unroll 12
  for (int i = 0; i < 12; ++i) {
    uint32_t s;
    if (a.GetUInt(kSlaveStatus[i], s)) w.slaveStatus[i] = static_cast<uint8_t>(s & 3);
  }
  if (auto op = a.Lower("opcode")) {
    if (StartsWith(*op, "read")) {
      w.opCode = kOpRead;
    } else if (StartsWith(*op, "write")) {
      w.opCode = kOpWrite;
    } else if (StartsWith(*op, "ping")) {
      w.opCode = kOpPing;
    } else {
      w.opCode = static_cast<uint8_t>(ParseAttrNumber(*op) & 7);
    }
  }
  uint32_t r;
  if (a.GetUInt("reserved1", r)) w.invalidAddress = r & 0xFFFFF;
  if (a.GetUInt("reserved2", r)) w.invalidData = r & 0xFF;

  // A missing field keeps its number or range; a number ends the range.
  uint32_t numbers[3] = {w.deviceAddress, w.registerAddress, w.data};
  for (size_t i = 0; i < 3; ++i) {
    if (values[i] == std::string_view::npos) continue;
    if (randoms[i].on) {
      fields[i].range = randoms[i];
    } else {
      fields[i].range.on = false;
      numbers[i] = a.NumberAt(values[i]) & fields[i].defaultMax;
    }
  }
  w.deviceAddress = static_cast<uint8_t>(numbers[0]);
  w.registerAddress = numbers[1];
  w.data = static_cast<uint8_t>(numbers[2]);
}

void ImportXml::EmitFrames() {
  const uint32_t repeat = repeat_;
  repeat_ = 1;
  if (!frameShapeValid_ || imageFull_) return;
  const uint64_t frameBytes = FrameImageBytes(rows_, cols_, gear_);
  if (frameBytes == 0) {
    // Nothing reaches the image: the repeat count would spin idle.
    LogElementError(Format("Frame of %u rows x %u cols at clock gear %u adds no image bytes, frame skipped\n",
                           rows_, cols_, gear_));
    return;
  }
  if (frameBytes > kFrameBufferBytes) {
    LogElementError(Format("Frame of %u rows x %u cols at clock gear %u needs %llu bytes, more than the "
                           "%u-byte frame buffer: frame skipped\n",
                           rows_, cols_, gear_, static_cast<unsigned long long>(frameBytes),
                           static_cast<unsigned>(kFrameBufferBytes)));
    return;
  }
  // Repeats the image cannot hold end the compile here, not after walking
  // through them.
  if (!ReserveImage(frameBytes * repeat)) return;
  const size_t slots = static_cast<size_t>(rows_) * cols_;
  const bool wrongParity = this->wrongParity();
  // The errors every repeat carries, for the script view.
  const uint32_t errors = (wrongParity ? kGeneratorParityError : 0) |
                          (dynMode_ == kDynInvalid1 ? kGeneratorDynamicSync1 : 0) |
                          (dynMode_ == kDynInvalid2 ? kGeneratorDynamicSync2 : 0);
  // A frame's play time in ns, the same for every repeat (slotPs_ follows
  // the bus clock wherever that is set).
  const double frameNs = static_cast<double>(slots) * slotPs_ / 1000.0;
  for (uint32_t k = 0; k < repeat; ++k) {
    if (!ReserveImage(frameBytes)) break;
    g_CompileFrameProgress.store(static_cast<int>(static_cast<uint64_t>(k) * 100 / repeat), std::memory_order_relaxed);
    if (!slotsClear_) {
      std::fill_n(data_.begin(), slots, 0);
      std::fill_n(driven_.begin(), slots, 0);
    }
    slotsClear_ = false;
    if (cw_.opCode == kOpRead || cw_.opCode == kOpWrite) {
      if (randDevice_.on) {
        cw_.deviceAddress = static_cast<uint8_t>(
            randDevice_.min + static_cast<uint32_t>(platform::Rand15()) % (randDevice_.max - randDevice_.min));
      }
      if (randRegister_.on) {
        cw_.registerAddress =
            randRegister_.min + static_cast<uint32_t>(platform::Rand15()) % (randRegister_.max - randRegister_.min);
      }
      if (randData_.on) {
        cw_.data = static_cast<uint8_t>(randData_.min +
                                        static_cast<uint32_t>(platform::Rand15()) % (randData_.max - randData_.min));
      }
    }
    const uint8_t entry = g_DynamicSyncTable[dynIndex_];
    switch (dynMode_) {
      case kDynAuto:
        cw_.dynamicSync = entry;
        break;
      case kDynInvalid1:
        cw_.dynamicSync = entry ^ 1;
        break;
      case kDynInvalid2:
        cw_.dynamicSync = entry ^ 3;
        break;
      case kDynForced:
        cw_.dynamicSync = dynForced_;
        break;
    }
    dynIndex_ = NextDynamicSyncIndex(dynIndex_);
    ControlWord::Encode(cw_);
    codec_.PlaceBits(cw_.raw, static_cast<int>(cols_));
    if (extension_ != nullptr) extension_->FillStreams(*this);
    if (k == 0 && frameRecords_) {
      ScriptRecordContext ctx;
      ctx.timeMs = lastRecordMs_ = timeMs_;
      ctx.timeNs = lastRecordNs_ = timeNs_;
      ctx.inLoop = inLoop_ ? 1 : 0;
      std::memcpy(ctx.controlWord.data(), cw_.raw, 6);
      script_.WriteFrame({rows_, cols_, framesEmitted_, repeat, errors},
                         std::string_view(reinterpret_cast<const char*>(data_.data()), slots), ctx);
    }
    // Encoded straight into the image's buffer; without a generator file
    // only the address moves on.
    static_assert(kFrameBufferBytes < BufferedWriter::kDefaultCapacity, "a frame fits the image's buffer");
    if (uint8_t* room = image_.Extend(static_cast<size_t>(frameBytes))) {
      EncodeFrame(data_.data(), rows_, cols_, gear_, wrongParity, room);
    }
    imageAddress_ += static_cast<uint32_t>(frameBytes);
    if (extension_ != nullptr) extension_->VcdFrame(*this);
    ++framesEmitted_;
    const double ns = std::trunc(static_cast<double>(timeNs_) + frameNs);
    const uint64_t total = static_cast<uint64_t>(ns);
    timeMs_ += static_cast<uint32_t>(total / 1000000);
    timeNs_ = static_cast<uint32_t>(total % 1000000);
  }
  g_CompileFrameProgress.store(0, std::memory_order_relaxed);
}

void ImportXml::OnReset(const TagAttributes& a) {
  Log("\n\tBUS RESET   Nbc=xxx \n");
  a.GetUInt("nbc", nbc_);
  Log(Format("\n\tBUS RESET Ncb %u \n", nbc_));
  if (vcd_.enabled && extension_ != nullptr) extension_->VcdBusReset(*this);
  AppendRepeated(kBusResetByte, nbc_);
  WriteScriptRecord(kScriptBusReset, {});
}

void ImportXml::OnClockPause(const TagAttributes& a) {
  uint32_t restart;
  if (!a.GetUInt("restart", restart)) return;
  uint32_t stopping = 0;
  a.GetUInt("stopping", stopping);
  Log(Format("\n\tClock Pause Nr of Frames to wait = %u  insert stopping frame %u\n", restart, stopping));
  const uint64_t frame = static_cast<uint64_t>(rows_) * cols_ / 2;
  if (ReserveImage(frame * ((stopping == 1 ? 1 : 0) + static_cast<uint64_t>(restart)))) {
    if (stopping == 1) AppendRepeated(kPauseStopByte, frame);
    AppendRepeated(kPauseIdleByte, frame * restart);
  }
  std::string data(8, '\0');
  PutU32(data, 0, restart);
  PutU32(data, 4, stopping);
  WriteScriptRecord(kScriptClockPause, data);
}

void ImportXml::OnErrorInsertion(TagKind kind, const TagAttributes& a) {
  const int which = static_cast<int>(kind) - static_cast<int>(TagKind::Eclken);
  ErrorInsertionTable& table = errorTables_[static_cast<size_t>(which)];
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t val = 0;
  a.GetUInt("startslot", first);
  a.GetUInt("endslot", last);
  first = std::min(first, kMaxErrorSlot);
  last = std::min(last, kMaxErrorSlot);
  uint32_t set = 0;
  uint32_t clear = 0;
  if (a.GetUInt("val", val)) {
    set = val;
    clear = ~val & 0xF;
  }
  a.GetUInt("set", set);
  a.GetUInt("clr", clear);
  set &= 0xF;
  clear &= 0xF;
  for (uint32_t s = first; s <= last; ++s) {
    uint8_t& sb = table.set[s / 2];
    uint8_t& cb = table.clear[s / 2];
    if (s & 1) {
      sb = static_cast<uint8_t>((sb & 0xF0) | set);
      cb = static_cast<uint8_t>((cb & 0xF0) | clear);
    } else {
      sb = static_cast<uint8_t>((sb & 0x0F) | (set << 4));
      cb = static_cast<uint8_t>((cb & 0x0F) | (clear << 4));
    }
  }
  errorMarker_ = true;
  Log(Format("\n\tError insert %s StartSlot %u EndSlot %u Val 0x%1x Set 0x%1x Clear 0x%1x\n",
             ErrorInsertionName(kind), first, last, val, set, clear));
}

}  // namespace nelvo
