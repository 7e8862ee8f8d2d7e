#pragma once
// A data stream: a stream library definition or a stream detected in a trace.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "plomar/model/bra_block.h"
#include "plomar/model/color.h"

namespace plomar {

// The frame image of a stream: read-only cells, shared by copies (and by
// detected streams with the same layout). The cells of every image alive are
// counted so that stream detection can keep their total under a budget.
class FrameImage {
 public:
  using value_type = uint32_t;
  using const_iterator = const uint32_t*;
  using iterator = const_iterator;

  FrameImage() = default;
  FrameImage(std::initializer_list<uint32_t> cells) : FrameImage(std::vector<uint32_t>(cells)) {}
  explicit FrameImage(std::vector<uint32_t> cells);

  size_t size() const { return cells_ ? cells_->size() : 0; }
  bool empty() const { return size() == 0; }
  uint32_t operator[](size_t i) const { return (*cells_)[i]; }
  const uint32_t* data() const { return cells_ ? cells_->data() : nullptr; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  void clear() { cells_.reset(); }
  bool operator==(const std::vector<uint32_t>& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
  }

  // Cells of all images alive.
  static int64_t LiveCells();
  // Builds an image of `count` cells with `fill` unless that would take the
  // cells alive past `budget`; then the image stays empty and false is
  // returned. `fill` gets the zeroed cells.
  static bool TryBuild(FrameImage& image, int64_t count, int64_t budget,
                       const std::function<void(std::vector<uint32_t>&)>& fill);

 private:
  std::shared_ptr<const std::vector<uint32_t>> cells_;
};

// The block bit map of a stream: an owner code for each block position 0 to
// 65,536. Only the block's own positions are stored (the others read 0), and
// equal maps share one copy: a trace whose ports change configuration many
// times holds each distinct map once instead of 64 KB per stream.
class BlockBitMap {
 public:
  static constexpr size_t kEntries = 65537;

  size_t size() const { return kEntries; }
  uint8_t operator[](size_t i) const { return cells_ && i < cells_->size() ? (*cells_)[i] : 0; }
  // Stored positions, from 0 (every later one reads 0).
  size_t StoredSize() const { return cells_ ? cells_->size() : 0; }
  // Replaces the map by `cells` (positions from 0, at most kEntries), sharing
  // an equal map that is alive.
  void Assign(std::vector<uint8_t> cells);
  void clear() { cells_.reset(); }
  bool SharesWith(const BlockBitMap& other) const { return cells_ && cells_ == other.cells_; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> cells_;
};

class Stream {
 public:
  // Entries of the block bit map: positions 0 to 65,536.
  static constexpr int64_t kBitMapEntries = 65537;

  Stream();

  // Rebuilds iNbrOfChannels, iChannels, iBitMapSize and iBitMap from the port
  // parameters. A block that does not fit the map (or has negative sizes) is
  // refused: the map is left empty with iBitMapSize 0 and false is returned.
  bool BuildPayloadDataBlock();
  // Copies the definition of source (not the capture caches and BRA lists).
  void CopyFrom(const Stream& source);
  // Marks the slots this stream owns in image over rows x columns slots.
  // Cells past the end of image are never written.
  std::vector<uint32_t>& BuildChannel(std::vector<uint32_t>& image, int64_t columns, int64_t rows);
  // Number of port parameters (of 14) in which the two streams differ.
  uint8_t Compare(const Stream& other) const;
  // Sorts BRABlocks into the idle / read / write / bad index lists.
  void AnalyzeBRA();

  // Owner code at a block position; positions outside the map are idle.
  uint8_t OwnerAt(int64_t position) const {
    return position >= 0 && position < kBitMapEntries ? iBitMap[static_cast<size_t>(position)] : 0;
  }

  int64_t iSampleInterval = 1;
  int64_t iSampleLength = 1;
  int64_t iBlockGroupCount = 1;
  int64_t iBlockPackingMode = 0;
  int64_t iPortFlowMode = 0;
  int64_t iPortEnable = 1;
  int64_t iBlockOffset = 0;
  int64_t iSubBlockOffset = 0;
  int64_t iHStart = 1;
  int64_t iHStop = -1;
  double fSampleRate = 0.0;
  uint8_t ID = 0;
  std::string Name;
  BlockBitMap iBitMap;
  int64_t iBitMapSize = 0;
  int64_t iNbrOfChannels = 0;
  std::vector<int64_t> iChannels;
  Color SlotColor = MakeColor(255, 160, 160);
  int64_t iSimplifiedPort = 0;
  int64_t iDataType = 0;
  int64_t flgWasModified = 0;
  uint32_t iStartFrame = 0;
  uint32_t iEndFrame = 0;
  uint8_t iFrameCols = 0;
  uint16_t iFrameRows = 0;
  uint8_t PortNbr = 0;
  uint8_t flgNextInvertBank = 0;
  uint8_t iPortDataMode = 0;
  FrameImage iFrameBits;
  // 0 for a detected stream whose frame image could not be built (unmapped).
  uint16_t iNbrOfFrames = 0;
  int64_t Enable = 0;
  int64_t Mode = 0;
  BRABlockList BRABlocks;
  int64_t flgBRA = 0;
  int64_t flgPDM = 0;
  int64_t flgPCM = 0;
  std::vector<uint32_t> BRAIdle;
  std::vector<uint32_t> BRARead;
  std::vector<uint32_t> BRAWrite;
  std::vector<uint32_t> BRAWriteBad;
  std::vector<uint32_t> BRAReadBad;
  std::vector<uint32_t> iSamplesPCM;
  std::vector<uint32_t> iSamplesPDM;
  std::vector<uint8_t> iFlowPCM;
  int64_t iNbrOfBlock = 0;
  int64_t iDataLane = 0;
};

// True when a BRA response byte is good: ACK set, bits 0-2, 4 and 5 clear.
inline bool BRAResponseGood(uint8_t response) {
  return (response & 0x08) != 0 && (response & 0x37) == 0;
}

}  // namespace plomar
