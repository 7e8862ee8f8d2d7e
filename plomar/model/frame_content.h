#pragma once
// Captured frames of a trace and their decoded control words. A trace can
// hold millions of frames, so a frame keeps its bit slots packed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace plomar {

// The decoded control word of one captured frame.
class CmdEvent {
 public:
  // Copies every field but ParameterData entry 4.
  void CopyFrom(const CmdEvent& source);
  // Fills the fields from a 48-bit control word; Type and the ParameterData
  // entries the opcode does not use keep their values.
  void Decode(uint64_t cw);
  // Parameter text shown beside the command name in the command lists.
  std::string SummaryCMD() const;

  // Read/write: device, register address, data. Ping: SSP, BREQ, BREL,
  // device status word. Reserved opcodes: bits 43-24, bits 14-7.
  std::array<uint32_t, 5> ParameterData{};
  uint8_t PREQ = 0;
  uint8_t ACK = 0;
  uint8_t NAK = 0;
  uint8_t Parity = 0;
  uint8_t Code = 0;
  uint8_t DynamicSync = 0;
  uint8_t StaticSync = 0;
  uint8_t PHYSync = 0;
  // Set by the control word analyzer: 0 none, 1 enumeration, 4 frame shape,
  // 5 page address, 16 + n data port n.
  uint8_t Type = 0;
};

// A list of up to 65,535 unsigned 16-bit entries stored with only as many
// bits per entry as the widest entry needs; short lists live inside the object.
class PackedRows {
 public:
  static constexpr size_t kMaxEntries = 0xFFFF;

  explicit PackedRows(size_t count = 0);
  PackedRows(const PackedRows& other);
  PackedRows& operator=(const PackedRows& other);
  PackedRows(PackedRows&& other) noexcept;
  PackedRows& operator=(PackedRows&& other) noexcept;
  ~PackedRows();

  size_t size() const { return static_cast<size_t>(count_[0]) | (static_cast<size_t>(count_[1]) << 8); }
  bool empty() const { return size() == 0; }
  // New entries are 0; kept entries keep their values. False (and no change)
  // above kMaxEntries.
  bool resize(size_t count);
  // Entry i; 0 past the end.
  uint16_t Get(size_t i) const;
  uint16_t operator[](size_t i) const { return Get(i); }
  // Stores entry i; ignored past the end.
  void Set(size_t i, uint16_t value);
  // Makes room for values of the given bit width up front (loaders know the
  // column count), so filling the list does not repack it.
  void ReserveWidth(unsigned width);
  unsigned width() const { return width_; }
  // Bytes held outside the object (0 while the entries fit inside).
  size_t HeapBytes() const;

 private:
  static constexpr size_t kInlineBytes = 13;
  static size_t BytesFor(size_t count, unsigned width) { return (count * width + 7) / 8; }
  bool OnHeap() const { return BytesFor(size(), width_) > kInlineBytes; }
  uint8_t* Data();
  const uint8_t* Data() const;
  void SetCount(size_t count) {
    count_[0] = static_cast<uint8_t>(count & 0xFF);
    count_[1] = static_cast<uint8_t>(count >> 8);
  }
  void Repack(size_t count, unsigned width);
  void Release();

  // Inline entries, or the address of the heap block when they do not fit.
  uint8_t store_[kInlineBytes] = {};
  uint8_t count_[2] = {};
  uint8_t width_ = 0;
};

// One captured frame.
class FrameContent {
 public:
  FrameContent() : Bits(49) {}

  // Copy of source with a command of its own; keeps its own Bits when the
  // source has none, and its own parity entry 2 and ParameterData entry 4.
  void CopyFrom(const FrameContent& source);

  // Number of lanes held in Bits.
  size_t Lanes() const { return Rows == 0 ? 0 : Bits.size() / Rows; }
  // Slot of a lane, row and column (false outside the frame).
  bool Slot(size_t lane, size_t row, size_t column) const {
    if (row >= Rows || column >= 16) return false;
    return ((Bits.Get(lane * Rows + row) >> column) & 1U) != 0;
  }

  uint64_t TimeStamp = 0;
  uint64_t iCmd = 0;
  int64_t StartBit = 0;
  int64_t VCDPosition = 0;
  // Entry lane x Rows + row; bit c is the slot of column c.
  PackedRows Bits;
  std::optional<CmdEvent> Command;
  uint32_t BusFrequency = 0;
  uint16_t Rows = 48;
  uint16_t CommentCode = 0;
  uint16_t SSP = 0;
  uint8_t Columns = 2;
  uint8_t GPI = 0;
  uint8_t ParityCheck = 0;
  uint8_t DSyncCheck = 0;
  uint8_t SSyncCheck = 0;
  uint8_t Error = 0;
  std::array<uint8_t, 3> ParitySplitHigh{};
  std::array<uint8_t, 3> ParitySplitLow{};
  std::array<uint8_t, 3> ComputedParity{};
};

}  // namespace plomar
