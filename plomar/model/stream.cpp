/*
 * Lays out a stream's payload block as a map of owner codes, projects that map onto a frame image,
 * and sorts BRA blocks by kind and validity. BuildChannel first runs BuildPayloadDataBlock, then
 * walks the slots and looks up each block position through OwnerAt. Block maps are shared by
 * content through a table behind a mutex, while frame images keep one atomic count of live cells
 * that TryBuild checks against a budget. The stored cells are never changed in place, so copies of
 * a stream can share them.
 */
#include "plomar/model/stream.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "plomar/model/module1.h"

namespace plomar {

namespace {
// Holds the cells of finished images plus those claimed by a TryBuild still at work.
std::atomic<int64_t> g_image_cells{0};

// Gives the cells back to the count when the last holder lets the image go.
struct ImageRelease {
  void operator()(const std::vector<uint32_t>* cells) const {
    // The size subtracted here must equal the one added when the image was made, otherwise the
    // count drifts.
    g_image_cells.fetch_sub(static_cast<int64_t>(cells->size()));
    delete cells;
  }
};
}  // namespace

FrameImage::FrameImage(std::vector<uint32_t> cells) {
  auto owned = std::make_unique<std::vector<uint32_t>>(std::move(cells));
  g_image_cells.fetch_add(static_cast<int64_t>(owned->size()));
  // If the shared_ptr cannot allocate its control block it calls the deleter, so the cells are
  // freed and counted back even then.
  cells_ = std::shared_ptr<const std::vector<uint32_t>>(owned.release(), ImageRelease{});
}

int64_t FrameImage::LiveCells() { return g_image_cells.load(); }

bool FrameImage::TryBuild(FrameImage& image, int64_t count, int64_t budget,
                          const std::function<void(std::vector<uint32_t>&)>& fill) {
  // Dropping the old image first gives its cells back, if no copy holds them, before the budget is
  // checked.
  image.clear();
  if (count < 0) return false;
  // The cells are claimed before they are allocated, so that two builders
  // cannot pass the budget together.
  int64_t live = g_image_cells.load();
  do {
    // Subtracting on the budget side avoids overflow in live + count. With a budget of 100 and 60
    // cells alive, 40 more pass and 41 are refused. A failed exchange reloads live, so the test
    // runs again on the fresh total.
    if (live > budget - count) return false;
  } while (!g_image_cells.compare_exchange_weak(live, live + count));
  std::unique_ptr<std::vector<uint32_t>> cells;
  try {
    cells = std::make_unique<std::vector<uint32_t>>(static_cast<size_t>(count), 0);
    // fill must leave the vector's size alone: count cells were claimed, but the release subtracts
    // the size it finds.
    if (fill) fill(*cells);
  } catch (...) {
    // Only the claim is undone here; the unique_ptr frees the vector.
    g_image_cells.fetch_sub(count);
    throw;
  }
  image.cells_ = std::shared_ptr<const std::vector<uint32_t>>(cells.release(), ImageRelease{});
  return true;
}

void BlockBitMap::Assign(std::vector<uint8_t> cells) {
  // Trailing zeros are dropped because positions past the stored ones read 0 anyway. Maps such as
  // 1 1 0 and 1 1 thus get the same key and share one copy, and an all-idle map needs no storage.
  if (cells.size() > kEntries) cells.resize(kEntries);
  while (!cells.empty() && cells.back() == 0) cells.pop_back();
  if (cells.empty()) {
    cells_.reset();
    return;
  }
  // Maps alive, by content; expired entries are swept as the table grows.
  static std::mutex mutex;
  // Weak pointers let a map die with its last stream; the table only finds maps, it does not keep
  // them.
  static std::unordered_map<std::string, std::weak_ptr<const std::vector<uint8_t>>> alive;
  static size_t sweepAt = 64;
  std::string key(cells.begin(), cells.end());
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = alive.find(key); it != alive.end()) {
    // An expired entry fails to lock and is replaced by the new map below.
    if (auto shared = it->second.lock()) {
      cells_ = std::move(shared);
      return;
    }
  }
  auto made = std::make_shared<const std::vector<uint8_t>>(std::move(cells));
  alive[std::move(key)] = made;
  cells_ = std::move(made);
  if (alive.size() >= sweepAt) {
    std::erase_if(alive, [](const auto& entry) { return entry.second.expired(); });
    // Doubling the limit keeps sweeps rare: 100 maps left set the next one at 200 entries, 20 left
    // set it at 64.
    sweepAt = std::max<size_t>(64, alive.size() * 2);
  }
}

// The two zero cells of the initial image count towards LiveCells as well.
Stream::Stream() : iChannels(9, 0), iFrameBits{0, 0} {}

bool Stream::BuildPayloadDataBlock() {
  iBitMap.clear();
  if (iChannels.size() < 9) iChannels.resize(9, 0);
  iNbrOfChannels = 0;
  for (int n = 0; n < 8; ++n) {
    // Enabled channels are packed to the front in rising order: bits 0 and 2 give channels 1 and 3
    // and a count of 2. Entries behind the count may hold old numbers.
    if (Module1::Bit_Test(static_cast<uint64_t>(iPortEnable), n) == 1) {
      iChannels[static_cast<size_t>(iNbrOfChannels)] = n + 1;
      ++iNbrOfChannels;
    }
  }
  const bool per_channel = iBlockPackingMode != 0;
  const bool flow = iPortFlowMode > 0;
  // A hand-edited definition may ask for more positions than the map holds,
  // or for negative lengths: such a block is refused rather than written
  // past the map.
  auto refuse = [this]() {
    iBitMapSize = 0;
    return false;
  };
  if (iNbrOfChannels > 0) {
    // Each factor is bounded before the multiplication, so the product for up to 8 channels stays
    // near 3.4e10 and fits in 64 bits before the final size check.
    if (iSampleLength < 0 || iSampleLength > kBitMapEntries) return refuse();
    if (per_channel && (iSubBlockOffset < 0 || iSubBlockOffset > kBitMapEntries)) return refuse();
    if (!per_channel && (iBlockGroupCount < 0 || iBlockGroupCount > kBitMapEntries)) return refuse();
  }
  const int64_t per_channel_length =
      per_channel ? iSampleLength + iSubBlockOffset : iSampleLength * iBlockGroupCount;
  int64_t size = per_channel_length * iNbrOfChannels + (flow ? 2 : 0);
  if (size > kBitMapEntries) return refuse();
  iBitMapSize = size;

  std::vector<uint8_t> map(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
  size_t pos = 0;
  if (flow) {
    // Code 9 marks the flow positions. It cannot clash with a channel code, whose low four bits
    // are 1 to 8.
    map[0] = 9;
    map[1] = 9;
    pos = 2;
  }
  if (per_channel) {
    for (int64_t c = 0; c < iNbrOfChannels; ++c) {
      const auto channel = static_cast<uint8_t>(iChannels[static_cast<size_t>(c)]);
      for (int64_t b = 0; b < iSampleLength; ++b) map[pos++] = channel;
      // The gap after each channel stays 0. Sample length 2, offset 1 and channels 1 and 2 give 1
      // 1 0 2 2 0.
      pos += static_cast<size_t>(iSubBlockOffset);
    }
  } else {
    // Without channels the group count was not range checked, so the second condition keeps a huge
    // count from looping for nothing.
    for (int64_t g = 0; g < iBlockGroupCount && iNbrOfChannels > 0; ++g) {
      for (int64_t c = 0; c < iNbrOfChannels; ++c) {
        // Channels 1 and 3 in two groups of sample length 1 give 1 3 17 19. The mask makes group
        // 16 repeat the codes of group 0.
        const auto code = static_cast<uint8_t>((iChannels[static_cast<size_t>(c)] + 16 * g) & 0xFF);
        for (int64_t b = 0; b < iSampleLength; ++b) map[pos++] = code;
      }
    }
  }
  iBitMap.Assign(std::move(map));
  return true;
}

void Stream::CopyFrom(const Stream& source) {
  if (&source == this) return;
  iBlockGroupCount = source.iBlockGroupCount;
  iBlockOffset = source.iBlockOffset;
  iBlockPackingMode = source.iBlockPackingMode;
  ID = source.ID;
  iHStart = source.iHStart;
  iHStop = source.iHStop;
  iNbrOfChannels = source.iNbrOfChannels;
  iPortEnable = source.iPortEnable;
  iPortFlowMode = source.iPortFlowMode;
  iSampleInterval = source.iSampleInterval;
  iSampleLength = source.iSampleLength;
  fSampleRate = source.fSampleRate;
  iSubBlockOffset = source.iSubBlockOffset;
  Name = source.Name;
  SlotColor = source.SlotColor;
  iBitMapSize = source.iBitMapSize;
  iSimplifiedPort = source.iSimplifiedPort;
  iDataType = source.iDataType;
  iPortDataMode = source.iPortDataMode;
  iStartFrame = source.iStartFrame;
  iEndFrame = source.iEndFrame;
  iFrameCols = source.iFrameCols;
  iFrameRows = source.iFrameRows;
  Enable = source.Enable;
  Mode = source.Mode;
  iDataLane = source.iDataLane;
  // The first iBitMapSize positions come from the source, the rest stay.
  const int64_t entries = std::clamp<int64_t>(iBitMapSize, 0, kBitMapEntries);
  // When the copied range covers everything stored on both sides, the source map can be shared as
  // it is. Otherwise the two are merged: with 4 entries over 6 stored here, positions 0 to 3 come
  // from the source and 4 and 5 stay.
  if (entries >= static_cast<int64_t>(std::max(iBitMap.StoredSize(), source.iBitMap.StoredSize()))) {
    iBitMap = source.iBitMap;
  } else {
    std::vector<uint8_t> map(std::max(iBitMap.StoredSize(), static_cast<size_t>(entries)), 0);
    for (size_t k = 0; k < map.size(); ++k) {
      map[k] = static_cast<int64_t>(k) < entries ? source.iBitMap[k] : iBitMap[k];
    }
    iBitMap.Assign(std::move(map));
  }
  if (iChannels.size() < 9) iChannels.resize(9, 0);
  for (size_t k = 0; k < 8 && k < source.iChannels.size(); ++k) iChannels[k] = source.iChannels[k];
}

std::vector<uint32_t>& Stream::BuildChannel(std::vector<uint32_t>& image, int64_t columns, int64_t rows) {
  // The result can be ignored: a refused block leaves an empty map, so every position reads idle
  // and no cell is marked.
  BuildPayloadDataBlock();
  if (columns <= 0 || rows <= 0) return image;
  const int64_t interval = iSampleInterval < 0 ? -iSampleInterval : iSampleInterval;
  const int64_t stop = iHStop < 0 ? -iHStop : iHStop;
  const uint32_t id_term = 256U * (ID & 0x7FU);
  const auto cells = static_cast<int64_t>(image.size());
  int64_t block = -1;
  int64_t countdown = 0;
  int64_t position = 0;
  int64_t slot = 0;
  for (int64_t row = 0; row < rows && slot < cells; ++row) {
    for (int64_t column = 0; column < columns && slot < cells; ++column, ++slot) {
      // A block starts every interval slots, counted over the whole image and before the column
      // test, so it may start in a column the stream does not use. Interval 0 gives a single block
      // at slot 0.
      if (interval == 0 ? slot == 0 : slot % interval == 0) {
        ++block;
        countdown = iBlockOffset;
        position = 0;
      }
      // Slots outside the columns iHStart to stop consume neither offset nor position, so a block
      // continues in the next row where it left off.
      if (iHStart > column || column > stop) continue;
      if (countdown > 0) {
        --countdown;
        continue;
      }
      // Positions past the map (an interval longer than the block) are idle.
      const uint8_t owner = OwnerAt(position);
      if (owner != 0) {
        const bool first = position == 0 || OwnerAt(position - 1) != owner;
        const bool last = position < 65536 && OwnerAt(position + 1) != owner;
        uint32_t& cell = image[static_cast<size_t>(slot)];
        // A cell already marked is overwritten by the later stream and keeps only the collision
        // flag of the earlier one, so the order of calls on one image matters.
        const bool collision = cell != 0;
        // Owner 1 alone in its run, with ID 2, in block 3 on an empty cell, gives 1 + 64 + 128 +
        // 512 + 196608 = 197313.
        cell = owner + 64U * first + 128U * last + id_term + 32768U * collision +
               65536U * static_cast<uint32_t>(block);
      }
      ++position;
    }
  }
  return image;
}

// The channel count is compared as last built or copied, so a changed iPortEnable shows only after
// a rebuild.
uint8_t Stream::Compare(const Stream& other) const {
  uint8_t differ = 0;
  differ += iPortFlowMode != other.iPortFlowMode;
  differ += iPortDataMode != other.iPortDataMode;
  differ += iSampleLength != other.iSampleLength;
  differ += iBlockPackingMode != other.iBlockPackingMode;
  differ += iBlockGroupCount != other.iBlockGroupCount;
  differ += iNbrOfChannels != other.iNbrOfChannels;
  differ += iSampleInterval != other.iSampleInterval;
  differ += iBlockOffset != other.iBlockOffset;
  differ += iSubBlockOffset != other.iSubBlockOffset;
  differ += iHStart != other.iHStart;
  differ += iHStop != other.iHStop;
  differ += fSampleRate != other.fSampleRate;
  differ += iFrameCols != other.iFrameCols;
  differ += iDataLane != other.iDataLane;
  return differ;
}

void Stream::AnalyzeBRA() {
  BRAIdle.clear();
  BRARead.clear();
  BRAWrite.clear();
  BRAWriteBad.clear();
  BRAReadBad.clear();
  for (size_t i = 0; i < BRABlocks.size(); ++i) {
    const BRABlockView block = BRABlocks[i];
    const auto index = static_cast<uint32_t>(i);
    // A block cut without any header byte cannot be a transaction.
    const uint8_t byte0 = block.Header.empty() ? 0 : block.Header[0];
    // Both top bits clear means idle, and no CRC is checked. Otherwise bit 1 tells write from
    // read: 0x40 is a read, 0x42 a write.
    if ((byte0 & 0xC0) == 0) {
      BRAIdle.push_back(index);
      continue;
    }
    // One wrong CRC or response is enough. A bad block goes into both its read or write list and
    // the matching bad list.
    const bool bad = Module1::GetCRC(block.Header) != block.HeaderCRC || !BRAResponseGood(block.HeaderResponse) ||
                     Module1::GetCRC(block.DataBytes) != block.DataCRC || !BRAResponseGood(block.FooterResponse);
    if ((byte0 & 0x02) == 0) {
      BRARead.push_back(index);
      if (bad) BRAReadBad.push_back(index);
    } else {
      BRAWrite.push_back(index);
      if (bad) BRAWriteBad.push_back(index);
    }
  }
}

}  // namespace plomar
