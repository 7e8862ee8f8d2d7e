#include "plomar/model/frame_content.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "plomar/model/module1.h"

namespace plomar {

// ---- CmdEvent ----

void CmdEvent::CopyFrom(const CmdEvent& source) {
  if (&source == this) return;
  ACK = source.ACK;
  NAK = source.NAK;
  Parity = source.Parity;
  PREQ = source.PREQ;
  Code = source.Code;
  Type = source.Type;
  DynamicSync = source.DynamicSync;
  StaticSync = source.StaticSync;
  PHYSync = source.PHYSync;
  for (size_t i = 0; i < 4; ++i) ParameterData[i] = source.ParameterData[i];
}

void CmdEvent::Decode(uint64_t cw) {
  auto bits = [cw](unsigned high, unsigned low) {
    return static_cast<uint32_t>((cw >> low) & ((uint64_t{1} << (high - low + 1)) - 1));
  };
  PREQ = static_cast<uint8_t>(bits(47, 47));
  Code = static_cast<uint8_t>(bits(46, 44));
  StaticSync = static_cast<uint8_t>(bits(23, 16));
  PHYSync = static_cast<uint8_t>(bits(15, 15));
  DynamicSync = static_cast<uint8_t>(bits(6, 3));
  Parity = static_cast<uint8_t>(bits(2, 2));
  NAK = static_cast<uint8_t>(bits(1, 1));
  ACK = static_cast<uint8_t>(bits(0, 0));
  switch (Code) {
    case 2:
    case 3:
      ParameterData[0] = bits(43, 40);
      ParameterData[1] = bits(39, 24);
      ParameterData[2] = bits(14, 7);
      break;
    case 0:
      ParameterData[0] = bits(42, 42);
      ParameterData[1] = bits(41, 41);
      ParameterData[2] = bits(40, 40);
      ParameterData[3] = (bits(39, 24) << 8) | bits(14, 7);
      break;
    default:
      ParameterData[0] = bits(43, 24);
      ParameterData[1] = bits(14, 7);
      break;
  }
}

std::string CmdEvent::SummaryCMD() const {
  if (Code == 2 || Code == 3) {
    return "(SA=" + std::to_string(ParameterData[0]) + ", RA=0x" + Module1::CHex16(ParameterData[1]) +
           ", D=0x" + Module1::CHex(ParameterData[2]) + ")";
  }
  if (Code == 0) {
    std::string out = "(SSP=" + std::to_string(ParameterData[0]) + ", BREQ=" + std::to_string(ParameterData[1]) +
                      ", BREL=" + std::to_string(ParameterData[2]);
    for (int n = 11; n >= 1; --n) {
      out += ", S" + std::to_string(n) + "=" + std::to_string((ParameterData[3] >> (2 * n)) & 3U);
    }
    out += ", S0=" + std::to_string(ParameterData[3] & 3U) + ")";
    return out;
  }
  return "(Reserved1=0x" + Module1::CHex32(ParameterData[0]) + ", Reserved2=0x" + Module1::CHex(ParameterData[1]) +
         ")";
}

// ---- PackedRows ----

PackedRows::PackedRows(size_t count) { SetCount(std::min(count, kMaxEntries)); }

PackedRows::PackedRows(const PackedRows& other) { *this = other; }

PackedRows& PackedRows::operator=(const PackedRows& other) {
  if (this == &other) return *this;
  Release();
  width_ = other.width_;
  std::memcpy(count_, other.count_, sizeof count_);
  if (other.OnHeap()) {
    const size_t bytes = BytesFor(size(), width_);
    auto* block = new uint8_t[bytes];
    std::memcpy(block, other.Data(), bytes);
    std::memcpy(store_, &block, sizeof block);
  } else {
    std::memcpy(store_, other.store_, kInlineBytes);
  }
  return *this;
}

PackedRows::PackedRows(PackedRows&& other) noexcept {
  std::memcpy(store_, other.store_, kInlineBytes);
  std::memcpy(count_, other.count_, sizeof count_);
  width_ = other.width_;
  other.SetCount(0);
  other.width_ = 0;
}

PackedRows& PackedRows::operator=(PackedRows&& other) noexcept {
  if (this == &other) return *this;
  Release();
  std::memcpy(store_, other.store_, kInlineBytes);
  std::memcpy(count_, other.count_, sizeof count_);
  width_ = other.width_;
  other.SetCount(0);
  other.width_ = 0;
  return *this;
}

PackedRows::~PackedRows() { Release(); }

void PackedRows::Release() {
  if (OnHeap()) {
    uint8_t* block = nullptr;
    std::memcpy(&block, store_, sizeof block);
    delete[] block;
  }
  std::memset(store_, 0, kInlineBytes);
  SetCount(0);
  width_ = 0;
}

uint8_t* PackedRows::Data() {
  if (!OnHeap()) return store_;
  uint8_t* block = nullptr;
  std::memcpy(&block, store_, sizeof block);
  return block;
}

const uint8_t* PackedRows::Data() const { return const_cast<PackedRows*>(this)->Data(); }

size_t PackedRows::HeapBytes() const { return OnHeap() ? BytesFor(size(), width_) : 0; }

uint16_t PackedRows::Get(size_t i) const {
  if (i >= size() || width_ == 0) return 0;
  const uint8_t* data = Data();
  const size_t bytes = BytesFor(size(), width_);
  const size_t bit = i * width_;
  const size_t byte = bit / 8;
  uint32_t window = 0;
  for (size_t k = 0; k < 3 && byte + k < bytes; ++k) window |= static_cast<uint32_t>(data[byte + k]) << (8 * k);
  return static_cast<uint16_t>((window >> (bit % 8)) & ((1U << width_) - 1));
}

void PackedRows::Set(size_t i, uint16_t value) {
  if (i >= size()) return;
  const auto needed = static_cast<unsigned>(std::bit_width(value));
  if (needed > width_) Repack(size(), needed);
  if (width_ == 0) return;
  uint8_t* data = Data();
  const size_t bytes = BytesFor(size(), width_);
  const size_t bit = i * width_;
  const size_t byte = bit / 8;
  const unsigned shift = bit % 8;
  const uint32_t mask = ((1U << width_) - 1) << shift;
  const uint32_t bits = static_cast<uint32_t>(value) << shift;
  for (size_t k = 0; k < 3 && byte + k < bytes; ++k) {
    const auto m = static_cast<uint8_t>(mask >> (8 * k));
    data[byte + k] = static_cast<uint8_t>((data[byte + k] & ~m) | ((bits >> (8 * k)) & m));
  }
}

void PackedRows::Assign(const uint16_t* values, size_t count, unsigned width) {
  count = std::min(count, kMaxEntries);
  uint32_t any = 0;
  for (size_t i = 0; i < count; ++i) any |= values[i];
  width = std::max(std::min(width, 16U), static_cast<unsigned>(std::bit_width(any)));
  const size_t bytes = BytesFor(count, width);
  uint8_t* data = Prepare(count, width);
  if (width == 0) return;
  uint64_t acc = 0;
  unsigned held = 0;
  size_t out = 0;
  for (size_t i = 0; i < count; ++i) {
    acc |= uint64_t{values[i]} << held;
    held += width;
    while (held >= 8) {
      data[out++] = static_cast<uint8_t>(acc);
      acc >>= 8;
      held -= 8;
    }
  }
  if (held > 0) data[out++] = static_cast<uint8_t>(acc);
  for (; out < (bytes > kInlineBytes ? bytes : kInlineBytes); ++out) data[out] = 0;
}

uint8_t* PackedRows::Prepare(size_t count, unsigned width) {
  const size_t bytes = BytesFor(count, width);
  uint8_t* data = nullptr;
  if (bytes > kInlineBytes && OnHeap() && BytesFor(size(), width_) == bytes) {
    data = Data();  // a block of the same size serves again
  } else {
    Release();
    if (bytes > kInlineBytes) {
      data = new uint8_t[bytes];
      std::memcpy(store_, &data, sizeof data);
    } else {
      data = store_;
    }
  }
  SetCount(count);
  width_ = static_cast<uint8_t>(width);
  return data;
}

void PackedRows::AssignPacked(const uint8_t* bytes, size_t count, unsigned width) {
  count = std::min(count, kMaxEntries);
  width = std::min(width, 16U);
  const size_t n = BytesFor(count, width);
  uint8_t* data = Prepare(count, width);
  if (n > 0) std::memcpy(data, bytes, n);
  if (n <= kInlineBytes) std::memset(data + n, 0, kInlineBytes - n);
}

void PackedRows::Unpack(size_t first, size_t count, uint16_t* out) const {
  const size_t n = size();
  size_t i = 0;
  if (width_ != 0 && first < n) {
    const size_t have = std::min(count, n - first);
    const uint8_t* data = Data();
    const size_t bytes = BytesFor(n, width_);
    const uint32_t mask = (1U << width_) - 1;
    size_t bit = first * width_;
    for (; i < have; ++i, bit += width_) {
      const size_t byte = bit / 8;
      uint32_t window = data[byte];
      if (byte + 1 < bytes) window |= static_cast<uint32_t>(data[byte + 1]) << 8;
      if (byte + 2 < bytes) window |= static_cast<uint32_t>(data[byte + 2]) << 16;
      out[i] = static_cast<uint16_t>((window >> (bit % 8)) & mask);
    }
  }
  for (; i < count; ++i) out[i] = 0;
}

void PackedRows::ReserveWidth(unsigned width) {
  width = std::min(width, 16U);
  if (width > width_) Repack(size(), width);
}

bool PackedRows::resize(size_t count) {
  if (count > kMaxEntries) return false;
  if (count != size()) Repack(count, width_);
  return true;
}

void PackedRows::Repack(size_t count, unsigned width) {
  const size_t old_count = size();
  const unsigned old_width = width_;
  PackedRows fresh;
  fresh.width_ = static_cast<uint8_t>(width);
  fresh.SetCount(count);
  const size_t bytes = BytesFor(count, width);
  if (bytes > kInlineBytes) {
    auto* block = new uint8_t[bytes]();
    std::memcpy(fresh.store_, &block, sizeof block);
  }
  if (old_width != 0) {
    const size_t keep = std::min(old_count, count);
    for (size_t i = 0; i < keep; ++i) {
      const uint16_t v = Get(i);
      if (v != 0) fresh.Set(i, v);
    }
  }
  *this = std::move(fresh);
}

// ---- StoredCommand ----

static_assert(std::is_standard_layout_v<FrameContent> && offsetof(FrameContent, Command) == 0 &&
                  offsetof(FrameContent, ParityCheck) == 0 && offsetof(FrameContent, DSyncCheck) == 0 &&
                  offsetof(FrameContent, SSyncCheck) == 0 && offsetof(FrameContent, Error) == 0 &&
                  offsetof(FrameContent, ParitySplitHigh) == 0 && offsetof(FrameContent, ParitySplitLow) == 0 &&
                  offsetof(FrameContent, ComputedParity) == 0,
              "a frame's command and one-bit fields find the frame at their own address");
static_assert(sizeof(FrameContent) == 48, "a trace holds millions of frames");

uint64_t StoredCommand::Encode(uint64_t cw, const CmdEvent& before, const CmdEvent& after) {
  auto put = [&cw](unsigned high, unsigned low, uint64_t value) {
    const uint64_t mask = ((uint64_t{1} << (high - low + 1)) - 1) << low;
    cw = (cw & ~mask) | ((value << low) & mask);
  };
  if (after.PREQ != before.PREQ) put(47, 47, after.PREQ);
  if (after.Code != before.Code) put(46, 44, after.Code);
  if (after.StaticSync != before.StaticSync) put(23, 16, after.StaticSync);
  if (after.PHYSync != before.PHYSync) put(15, 15, after.PHYSync);
  if (after.DynamicSync != before.DynamicSync) put(6, 3, after.DynamicSync);
  if (after.Parity != before.Parity) put(2, 2, after.Parity);
  if (after.NAK != before.NAK) put(1, 1, after.NAK);
  if (after.ACK != before.ACK) put(0, 0, after.ACK);
  const auto& a = after.ParameterData;
  const auto& b = before.ParameterData;
  switch (after.Code) {
    case 2:
    case 3:
      if (a[0] != b[0]) put(43, 40, a[0]);
      if (a[1] != b[1]) put(39, 24, a[1]);
      if (a[2] != b[2]) put(14, 7, a[2]);
      break;
    case 0:
      if (a[0] != b[0]) put(42, 42, a[0]);
      if (a[1] != b[1]) put(41, 41, a[1]);
      if (a[2] != b[2]) put(40, 40, a[2]);
      if (a[3] != b[3]) {
        put(39, 24, a[3] >> 8);
        put(14, 7, a[3] & 0xFF);
      }
      break;
    default:
      if (a[0] != b[0]) put(43, 24, a[0]);
      if (a[1] != b[1]) put(14, 7, a[1]);
      break;
  }
  return cw;
}

StoredCommand& StoredCommand::operator=(const CmdEvent& command) {
  // Against the complement every field differs, so every one is put.
  CmdEvent none;
  none.PREQ = static_cast<uint8_t>(~command.PREQ);
  none.Code = static_cast<uint8_t>(~command.Code);
  none.StaticSync = static_cast<uint8_t>(~command.StaticSync);
  none.PHYSync = static_cast<uint8_t>(~command.PHYSync);
  none.DynamicSync = static_cast<uint8_t>(~command.DynamicSync);
  none.Parity = static_cast<uint8_t>(~command.Parity);
  none.NAK = static_cast<uint8_t>(~command.NAK);
  none.ACK = static_cast<uint8_t>(~command.ACK);
  for (size_t i = 0; i < none.ParameterData.size(); ++i) none.ParameterData[i] = ~command.ParameterData[i];
  Frame().iCmd = Encode(0, none, command);
  present_ = 1;
  type_ = command.Type;
  return *this;
}

StoredCommand::Edit::Edit(StoredCommand& owner) : owner_(owner), before_(*owner), event_(before_) {}

StoredCommand::Edit::~Edit() {
  // Only a change is written: a read through -> leaves the frame untouched,
  // so the UI thread's reads never race with the worker's annotations.
  if (event_.Type != before_.Type) owner_.type_ = event_.Type;
  FrameContent& frame = owner_.Frame();
  const uint64_t cw = Encode(frame.iCmd, before_, event_);
  if (cw != frame.iCmd) frame.iCmd = cw;
}

// ---- FrameContent ----

void FrameContent::CopyFrom(const FrameContent& source) {
  if (&source == this) return;
  BusFrequency = source.BusFrequency;
  Columns = source.Columns;
  // The command is the source's control word with the source's Type.
  Command.present_ = 1;
  Command.type_ = source.Command.has_value() ? source.Command.type_ : 0;
  CommentCode = source.CommentCode;
  ComputedParity[0] = source.ComputedParity[0];
  ComputedParity[1] = source.ComputedParity[1];
  DSyncCheck = source.DSyncCheck;
  Error = source.Error;
  GPI = source.GPI;
  iCmd = source.iCmd;
  ParityCheck = source.ParityCheck;
  for (size_t k = 0; k < 2; ++k) {
    ParitySplitHigh[k] = source.ParitySplitHigh[k];
    ParitySplitLow[k] = source.ParitySplitLow[k];
  }
  Rows = source.Rows;
  SSP = source.SSP;
  SSyncCheck = source.SSyncCheck;
  TimeStamp = source.TimeStamp;
  if (!source.Bits.empty()) Bits = source.Bits;
}

}  // namespace plomar
