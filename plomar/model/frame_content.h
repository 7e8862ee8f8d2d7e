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
  // Replaces the list with `count` entries from values, packed at `width`
  // bits or as many as the widest value needs (one pass, no repacking).
  void Assign(const uint16_t* values, size_t count, unsigned width);
  // Replaces the list with `count` entries of `width` bits (at most 16)
  // given as PackedBytes() holds them; bits past the last entry must be 0.
  void AssignPacked(const uint8_t* bytes, size_t count, unsigned width);
  // Entries first to first + count - 1 into out (0 past the end).
  void Unpack(size_t first, size_t count, uint16_t* out) const;
  // Makes room for values of the given bit width up front (loaders know the
  // column count), so filling the list does not repack it.
  void ReserveWidth(unsigned width);
  unsigned width() const { return width_; }
  // The entries as one bit sequence, entry i's bit b at bit i x width() + b
  // (bit k in bit k % 8 of byte k / 8), (size() x width() + 7) / 8 bytes.
  const uint8_t* PackedBytes() const { return Data(); }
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
  // Sets count and width, keeping the heap block when its size fits;
  // the storage for the new entries, its bytes not yet written.
  uint8_t* Prepare(size_t count, unsigned width);
  void Release();

  // Inline entries, or the address of the heap block when they do not fit.
  uint8_t store_[kInlineBytes] = {};
  uint8_t count_[2] = {};
  uint8_t width_ = 0;
};

class FrameContent;

// The decoded control word of a frame. A frame holds only what decoding its
// iCmd cannot give back (whether it has a command, and the Type the analysis
// gave it), so a trace of millions of frames keeps its control word once.
// Reading decodes iCmd afresh; a field changed through -> is written back
// into iCmd's bits for that field (Type into its own byte). Lives only as
// the Command of a FrameContent.
class StoredCommand {
 public:
  // What -> gives on a const frame: the decoded command.
  class View {
   public:
    const CmdEvent* operator->() const { return &event_; }

   private:
    friend class StoredCommand;
    explicit View(const CmdEvent& event) : event_(event) {}
    CmdEvent event_;
  };
  // What -> gives on a frame that may change: the decoded command, whose
  // changed fields go back into the frame when the expression ends.
  class Edit {
   public:
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    ~Edit();
    CmdEvent* operator->() { return &event_; }

   private:
    friend class StoredCommand;
    explicit Edit(StoredCommand& owner);
    StoredCommand& owner_;
    CmdEvent before_;
    CmdEvent event_;
  };

  bool has_value() const { return present_ != 0; }
  explicit operator bool() const { return has_value(); }
  // A new command for the frame's control word, Type 0.
  void emplace() {
    present_ = 1;
    type_ = 0;
  }
  void reset() {
    present_ = 0;
    type_ = 0;
  }
  // Takes every field of a decoded command: into the frame's control word,
  // and its Type.
  StoredCommand& operator=(const CmdEvent& command);
  // What ->Type = type does, without decoding the control word.
  void SetType(uint8_t type) { type_ = type; }
  // What ->DynamicSync gives, without decoding the whole control word.
  uint8_t DynamicSync() const;

  // The decoded command, by value: a reference to it must be const.
  CmdEvent operator*() const;
  View operator->() const { return View(**this); }
  Edit operator->() { return Edit(*this); }

  // The control word with the fields of `after` that differ from `before`
  // put into their bits (ParameterData by after's opcode).
  static uint64_t Encode(uint64_t cw, const CmdEvent& before, const CmdEvent& after);

 private:
  friend class FrameContent;
  StoredCommand() = default;
  StoredCommand(const StoredCommand&) = default;
  StoredCommand& operator=(const StoredCommand&) = default;

  const FrameContent& Frame() const;
  FrameContent& Frame();

  uint8_t present_ = 0;
  uint8_t type_ = 0;
  // The frame's one-bit fields (FrameFlag, ParityEntries), kept here so that
  // the frame's first member holds them.
  uint16_t packed_ = 0;
};

// A field of a frame that holds 0 or 1, kept as bit Bit of the frame's
// packed word (a value keeps its lowest bit). Lives only as a member of a
// FrameContent, at its address.
template <unsigned Bit>
class FrameFlag {
 public:
  operator uint8_t() const;
  FrameFlag& operator=(unsigned value);
  FrameFlag& operator=(const FrameFlag& other) { return *this = static_cast<unsigned>(static_cast<uint8_t>(other)); }

 private:
  friend class FrameContent;
  FrameFlag() = default;
  FrameFlag(const FrameFlag&) = default;
};

// Entries 0 to 2 of a frame's parity list, each a parity (0 or 1: a value
// keeps its lowest bit), as bits Shift to Shift + 2 of the frame's packed
// word. Lives only as a member of a FrameContent, at its address; Values()
// gives a copy.
template <unsigned Shift>
class ParityEntries {
 public:
  class Ref {
   public:
    operator uint8_t() const { return owner_.Get(i_); }
    Ref& operator=(uint8_t value) {
      owner_.Put(i_, value);
      return *this;
    }
    Ref& operator=(const Ref& other) { return *this = static_cast<uint8_t>(other); }

   private:
    friend class ParityEntries;
    Ref(ParityEntries& owner, size_t i) : owner_(owner), i_(i) {}
    ParityEntries& owner_;
    size_t i_;
  };

  ParityEntries& operator=(const std::array<uint8_t, 3>& values) {
    for (size_t i = 0; i < 3; ++i) Put(i, values[i]);
    return *this;
  }
  ParityEntries& operator=(const ParityEntries& other) { return *this = other.Values(); }
  template <unsigned OtherShift>
  ParityEntries& operator=(const ParityEntries<OtherShift>& other) {
    return *this = other.Values();
  }
  uint8_t operator[](size_t i) const { return Get(i); }
  Ref operator[](size_t i) { return Ref(*this, i); }
  std::array<uint8_t, 3> Values() const { return {Get(0), Get(1), Get(2)}; }
  friend bool operator==(const ParityEntries& a, const std::array<uint8_t, 3>& b) { return a.Values() == b; }

 private:
  friend class FrameContent;
  ParityEntries() = default;
  ParityEntries(const ParityEntries&) = default;
  uint8_t Get(size_t i) const;
  void Put(size_t i, uint8_t value);
};

template <unsigned A, unsigned B>
bool operator==(const ParityEntries<A>& a, const ParityEntries<B>& b) {
  return a.Values() == b.Values();
}

// One captured frame, 48 bytes: a trace holds millions. Command comes first
// and holds the packed word of the one-bit fields; each of those fields, an
// empty member at the frame's own address, finds the word from there.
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

  StoredCommand Command;
  uint16_t Rows = 48;
  uint16_t CommentCode = 0;
  uint64_t TimeStamp = 0;
  uint64_t iCmd = 0;
  // Entry lane x Rows + row; bit c is the slot of column c.
  PackedRows Bits;
  uint32_t BusFrequency = 0;
  uint16_t SSP = 0;
  uint8_t Columns = 2;
  uint8_t GPI = 0;
  [[no_unique_address]] FrameFlag<0> ParityCheck;
  [[no_unique_address]] FrameFlag<1> DSyncCheck;
  [[no_unique_address]] FrameFlag<2> SSyncCheck;
  [[no_unique_address]] FrameFlag<3> Error;
  [[no_unique_address]] ParityEntries<4> ParitySplitHigh;
  [[no_unique_address]] ParityEntries<7> ParitySplitLow;
  [[no_unique_address]] ParityEntries<10> ComputedParity;

 private:
  template <unsigned>
  friend class FrameFlag;
  template <unsigned>
  friend class ParityEntries;

  static const FrameContent& Of(const void* member) { return *static_cast<const FrameContent*>(member); }
  static FrameContent& Of(void* member) { return *static_cast<FrameContent*>(member); }
  uint8_t PackedBit(unsigned bit) const { return static_cast<uint8_t>((Command.packed_ >> bit) & 1U); }
  void SetPackedBit(unsigned bit, unsigned value) {
    Command.packed_ = static_cast<uint16_t>((Command.packed_ & ~(1U << bit)) | ((value & 1U) << bit));
  }
};

template <unsigned Bit>
FrameFlag<Bit>::operator uint8_t() const {
  return FrameContent::Of(this).PackedBit(Bit);
}

template <unsigned Bit>
FrameFlag<Bit>& FrameFlag<Bit>::operator=(unsigned value) {
  FrameContent::Of(this).SetPackedBit(Bit, value);
  return *this;
}

template <unsigned Shift>
uint8_t ParityEntries<Shift>::Get(size_t i) const {
  return i < 3 ? FrameContent::Of(this).PackedBit(Shift + static_cast<unsigned>(i)) : 0;
}

template <unsigned Shift>
void ParityEntries<Shift>::Put(size_t i, uint8_t value) {
  if (i < 3) FrameContent::Of(this).SetPackedBit(Shift + static_cast<unsigned>(i), value);
}

inline const FrameContent& StoredCommand::Frame() const { return *reinterpret_cast<const FrameContent*>(this); }
inline FrameContent& StoredCommand::Frame() { return *reinterpret_cast<FrameContent*>(this); }

inline uint8_t StoredCommand::DynamicSync() const { return static_cast<uint8_t>((Frame().iCmd >> 3) & 0xF); }

inline CmdEvent StoredCommand::operator*() const {
  CmdEvent event;
  event.Decode(Frame().iCmd);
  event.Type = type_;
  return event;
}

}  // namespace plomar
