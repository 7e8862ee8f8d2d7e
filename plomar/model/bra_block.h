#pragma once
// Bulk-register-access blocks on a data port: one block as a value, the list
// a stream keeps them in, and the view of one block the list hands out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "plomar/model/byte_list.h"

namespace plomar {

// One block, built field by field.
struct BRABlock {
  // Byte 0: header type (7-6), target device (5-2), opcode (1, 1 = write),
  // byte-count bit 8 (0); byte 1: byte count bits 7-0; bytes 2-5: start
  // address, most significant byte first.
  ByteList Header = ByteList(6, 0);
  ByteList DataBytes;
  int64_t Frame = 0;
  uint8_t HeaderCRC = 0xFF;
  // Bit 3 ACK, bit 4 NAK, bit 5 NotReady (header) or Result (footer).
  uint8_t HeaderResponse = 0;
  uint8_t DataCRC = 0xFF;
  uint8_t FooterResponse = 0;
};

// One block of a list, or of a BRABlock, read in place: valid while the list
// (or the block) is left unchanged.
struct BRABlockView {
  BRABlockView() = default;
  BRABlockView(const BRABlock& block)  // NOLINT: reads a block where it is
      : Header(block.Header.data(), block.Header.size()),
        DataBytes(block.DataBytes.data(), block.DataBytes.size()),
        Frame(block.Frame),
        HeaderCRC(block.HeaderCRC),
        HeaderResponse(block.HeaderResponse),
        DataCRC(block.DataCRC),
        FooterResponse(block.FooterResponse) {}

  std::span<const uint8_t> Header;
  std::span<const uint8_t> DataBytes;
  int64_t Frame = 0;
  uint8_t HeaderCRC = 0xFF;
  uint8_t HeaderResponse = 0;
  uint8_t DataCRC = 0xFF;
  uint8_t FooterResponse = 0;
};

// The blocks of a stream or of a build. A stream of small frames makes
// hundreds of thousands of blocks: each is a fixed record of 16 bytes, the
// data bytes of all blocks follow one another in one shared pool, and frame
// numbers are kept only once a block has one (a build's blocks have none).
// A list then takes a few allocations in all and little more memory than
// its bytes.
class BRABlockList {
 public:
  // The fixed fields of a block as the list keeps them; its data bytes are
  // the pool's bytes from DataStart on.
  struct Record {
    std::array<uint8_t, 6> Header{};
    uint8_t HeaderCRC = 0xFF;
    uint8_t HeaderResponse = 0;
    uint8_t DataCRC = 0xFF;
    uint8_t FooterResponse = 0;
    // A header counts at most 511 data bytes; a header below 6 bytes only
    // comes from a block built short by hand.
    uint16_t DataSize : 13 = 0;
    uint16_t HeaderSize : 3 = 6;
    uint32_t DataStart = 0;
  };
  static constexpr size_t kMaxDataBytes = (1U << 13) - 1;

  class Iterator {
   public:
    using value_type = BRABlockView;
    using difference_type = std::ptrdiff_t;
    using reference = BRABlockView;
    struct Arrow {
      BRABlockView view;
      const BRABlockView* operator->() const { return &view; }
    };
    using pointer = Arrow;
    using iterator_category = std::input_iterator_tag;

    Iterator() = default;
    Iterator(const BRABlockList* list, size_t index) : list_(list), index_(index) {}
    BRABlockView operator*() const { return (*list_)[index_]; }
    Arrow operator->() const { return {(*list_)[index_]}; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++index_;
      return was;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const BRABlockList* list_ = nullptr;
    size_t index_ = 0;
  };

  BRABlockList() = default;
  BRABlockList(std::initializer_list<BRABlock> blocks);  // NOLINT: as the vector it replaces
  BRABlockList(const std::vector<BRABlock>& blocks);     // NOLINT: as the vector it replaces

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  void clear();
  void swap(BRABlockList& other) noexcept;
  // Room for this many blocks and data bytes; reserving touches no memory.
  void reserve(size_t blocks, size_t dataBytes = 0);
  // Bytes the list holds memory for: records, pool and frame numbers.
  size_t capacity_bytes() const;

  BRABlockView operator[](size_t i) const;
  // Block i's fixed fields, to change them in place.
  Record& record(size_t i) { return records_[i]; }
  BRABlockView back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  // Copies a block in; data past kMaxDataBytes is left out.
  void push_back(const BRABlock& block);
  // Appends a default block (idle, no data).
  void emplace_back() { Append(0); }
  // Drops blocks past n, or appends default ones up to n.
  void resize(size_t n);

  // Appends a block of `frame` with `dataSize` zero data bytes (at most
  // kMaxDataBytes) and returns its record, to fill in; Data gives its bytes.
  // Both stay valid until the next block is appended.
  Record& Append(size_t dataSize, uint32_t frame = 0);
  std::span<uint8_t> Data(const Record& record) { return {bytes_.data() + record.DataStart, record.DataSize}; }
  std::span<const uint8_t> Data(const Record& record) const {
    return {bytes_.data() + record.DataStart, record.DataSize};
  }

 private:
  std::vector<Record> records_;
  std::vector<uint8_t> bytes_;
  // One frame number a block, or none while every block's frame is 0.
  std::vector<uint32_t> frames_;
};

// One packet of a BRA transaction file, as the reader delivers it.
struct BRA {
  std::vector<uint8_t> RegValue;  // the data bytes, in file order
  std::string Cmd = "W";          // "IDLE", "WRITE", anything else reads
  uint32_t NB = 1;                // data bytes of the transaction
  uint32_t NV = 1;                // data blocks in a row (idle blocks for IDLE)
  uint32_t NI = 0;                // idle blocks after each run of NV
  int64_t BytesPerBlock = 0;      // -1: as many as the frame offers
  uint8_t SID = 0;                // 255: the stream's slave address
  uint32_t iStartAddress = 0;
  // Left unclosed, or a write holding fewer values than NB: the builder
  // skips and counts it instead of sending zeros as its data.
  bool Unbuildable = false;
};

}  // namespace plomar
