#include <algorithm>
#include <bit>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"

namespace plomar::Module1 {

namespace {

// Renders blocks frame by frame; the owned slots of each map frame are
// listed once, in row and column order.
class FrameRenderer {
 public:
  FrameRenderer(const std::vector<uint32_t>& map, int64_t rows, int64_t columns, int64_t mapFrames)
      : map_(map), rows_(rows), columns_(columns), frames_(mapFrames <= 0 ? 1 : mapFrames) {}

  bool Valid(size_t blockCount) const {
    if (rows_ < 0 || columns_ < 0 || columns_ > 16) return false;
    if (blockCount == 0) return true;
    const int64_t used = std::min<int64_t>(frames_, static_cast<int64_t>(blockCount));
    return static_cast<int64_t>(map_.size()) >= used * rows_ * columns_;
  }

  // Bytes of one frame: a 16-bit word per row.
  size_t FrameBytes() const { return static_cast<size_t>(rows_) * 2; }

  // Renders block i into its frame, FrameBytes() zero bytes at `frame`;
  // false for a block that cannot be sent.
  bool Render(const BRABlockView& block, size_t i, uint8_t* frame) {
    if (block.Header.size() < 6) return false;
    const uint8_t h0 = block.Header[0];
    const size_t n = static_cast<size_t>((h0 & 1) << 8 | block.Header[1]);
    const bool active = (h0 >> 6) == 3;
    if (active && block.DataBytes.size() < n) return false;
    const std::vector<SlotBit>& slots = Slots(static_cast<int64_t>(i % static_cast<size_t>(frames_)));
    const size_t used = std::min(8 * (n + 10), slots.size());
    // Byte k of the block into the slots of its bits; only the set bits are
    // visited (bit 7 of a byte is its first slot): idle blocks and zero data
    // cost nothing.
    const auto put = [&](size_t k, uint8_t byte) {
      const size_t first = 8 * k;
      for (unsigned rest = byte; rest != 0; rest &= rest - 1) {
        const size_t p = first + 7 - static_cast<size_t>(std::countr_zero(rest));
        if (p < used) frame[slots[p].byte] |= slots[p].mask;
      }
    };
    if (!active) {
      put(0, static_cast<uint8_t>(h0 & 0xC0));
      return true;
    }
    for (size_t k = 0; k < 6; ++k) put(k, block.Header[k]);
    put(6, block.HeaderCRC);
    // Byte 7, the header response, is the device's to send.
    for (size_t k = 0; k < n && 8 * (8 + k) < used; ++k) put(8 + k, block.DataBytes[k]);
    put(n + 8, block.DataCRC);
    put(n + 9, block.FooterResponse);
    return true;
  }

 private:
  // Where a slot's bit goes in the frame's words: its row's word, the high
  // byte for columns 0-7.
  struct SlotBit {
    uint32_t byte;
    uint8_t mask;
  };

  const std::vector<SlotBit>& Slots(int64_t m) {
    if (m != cached_) {
      cached_ = m;
      slots_.clear();
      const size_t base = static_cast<size_t>(m * rows_ * columns_);
      const size_t count = static_cast<size_t>(rows_ * columns_);
      for (size_t k = 0; k < count; ++k) {
        if (map_[base + k] == 0) continue;
        const uint32_t row = static_cast<uint32_t>(k) / static_cast<uint32_t>(columns_);
        const uint32_t column = static_cast<uint32_t>(k) % static_cast<uint32_t>(columns_);
        slots_.push_back({2 * row + (column < 8 ? 0 : 1), static_cast<uint8_t>(0x80 >> (column & 7))});
      }
    }
    return slots_;
  }

  const std::vector<uint32_t>& map_;
  int64_t rows_;
  int64_t columns_;
  int64_t frames_;
  int64_t cached_ = -1;
  std::vector<SlotBit> slots_;
};

}  // namespace

bool RenderBRAImage(const BRABlockList& blocks, const std::vector<uint32_t>& frameBits, int64_t rows, int64_t columns,
                    int64_t mapFrames, std::vector<uint8_t>& image) {
  image.clear();
  FrameRenderer renderer(frameBits, rows, columns, mapFrames);
  if (!renderer.Valid(blocks.size())) return false;
  const size_t frame = renderer.FrameBytes();
  image.assign(blocks.size() * frame, 0);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!renderer.Render(blocks[i], i, image.data() + i * frame)) {
      image.resize(i * frame);
      return false;
    }
  }
  return true;
}

bool BRAFileReadOnly(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && !platform::CanWriteFile(file);
}

int64_t SaveBRAFile(const std::filesystem::path& file) {
  if (file.empty()) return -4;
  // The rename would replace a read-only file, whoever runs the program.
  if (!platform::CanWriteFile(file)) return -4;
  FrameRenderer renderer(iFrameBits, iFrameRows, iFrameCols, iMaxNbFrames);
  if (!renderer.Valid(BRABlocks.size())) return -4;
  // The generator plays whatever file it finds: a write that fails must not
  // leave a cut image under the real name.
  platform::AtomicFile out(file);
  bool ok = out.ok();
  // Frames rendered into one buffer of about 64 KB, cleared and written
  // whole: few system calls, and small enough to come from memory the
  // process already has.
  const size_t frame = renderer.FrameBytes();
  const size_t perChunk = frame == 0 ? BRABlocks.size() : std::max<size_t>((size_t{1} << 16) / frame, 1);
  std::vector<uint8_t> chunk(std::min(perChunk, BRABlocks.size()) * frame);
  for (size_t first = 0; ok && first < BRABlocks.size(); first += perChunk) {
    const size_t count = std::min(perChunk, BRABlocks.size() - first);
    std::fill_n(chunk.begin(), count * frame, uint8_t{0});
    for (size_t k = 0; ok && k < count; ++k) {
      ok = renderer.Render(BRABlocks[first + k], first + k, chunk.data() + k * frame);
    }
    if (ok) ok = out.Write(std::string_view(reinterpret_cast<const char*>(chunk.data()), count * frame));
  }
  return ok && out.Commit() ? 0 : -4;
}

}  // namespace plomar::Module1
