#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <system_error>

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

  // Appends the frame of block i; false for a block that cannot be sent.
  bool Render(const BRABlock& block, size_t i, std::vector<uint8_t>& out) {
    if (block.Header.size() < 6) return false;
    const uint8_t h0 = block.Header[0];
    const size_t n = static_cast<size_t>((h0 & 1) << 8 | block.Header[1]);
    const bool active = (h0 >> 6) == 3;
    if (active && block.DataBytes.size() < n) return false;
    bits_.assign(n + 10, 0);
    if (active) {
      std::copy_n(block.Header.begin(), 6, bits_.begin());
      bits_[6] = block.HeaderCRC;
      bits_[7] = 0;  // the header response is the device's to send
      std::copy_n(block.DataBytes.begin(), n, bits_.begin() + 8);
      bits_[n + 8] = block.DataCRC;
      bits_[n + 9] = block.FooterResponse;
    } else {
      bits_[0] = static_cast<uint8_t>(h0 & 0xC0);
    }
    const size_t total = 8 * (n + 10);
    const std::vector<SlotBit>& slots = Slots(static_cast<int64_t>(i % static_cast<size_t>(frames_)));
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(rows_) * 2, 0);
    uint8_t* frame = out.data() + start;
    const size_t used = std::min(total, slots.size());
    // Only the set bits are visited (bit 7 of a byte is its first slot):
    // idle blocks and zero data cost nothing.
    for (size_t first = 0; first < used; first += 8) {
      for (unsigned rest = bits_[first >> 3]; rest != 0; rest &= rest - 1) {
        const size_t p = first + 7 - static_cast<size_t>(std::countr_zero(rest));
        if (p < used) frame[slots[p].byte] |= slots[p].mask;
      }
    }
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
  std::vector<uint8_t> bits_;
};

}  // namespace

bool RenderBRAImage(const std::vector<BRABlock>& blocks, const std::vector<uint32_t>& frameBits, int64_t rows,
                    int64_t columns, int64_t mapFrames, std::vector<uint8_t>& image) {
  image.clear();
  FrameRenderer renderer(frameBits, rows, columns, mapFrames);
  if (!renderer.Valid(blocks.size())) return false;
  image.reserve(blocks.size() * static_cast<size_t>(rows) * 2);
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!renderer.Render(blocks[i], i, image)) return false;
  }
  return true;
}

int64_t SaveBRAFile(const std::filesystem::path& file) {
  if (file.empty()) return -4;
  FrameRenderer renderer(iFrameBits, iFrameRows, iFrameCols, iMaxNbFrames);
  if (!renderer.Valid(BRABlocks.size())) return -4;
  // The generator plays whatever file it finds: a write that fails must not
  // leave a cut image under the real name.
  std::filesystem::path temporary = file;
  temporary += ".part";
  std::error_code ec;
  bool ok = true;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    ok = static_cast<bool>(out);
    // Written 256 KB at a time from one buffer, sized once: few system
    // calls, and few fresh pages to touch.
    constexpr size_t kChunk = size_t{1} << 18;
    std::vector<uint8_t> chunk;
    chunk.reserve(kChunk + static_cast<size_t>(std::max<int64_t>(iFrameRows, 0)) * 2);
    for (size_t i = 0; ok && i < BRABlocks.size(); ++i) {
      ok = renderer.Render(BRABlocks[i], i, chunk);
      if (ok && (chunk.size() >= kChunk || i + 1 == BRABlocks.size())) {
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
        ok = static_cast<bool>(out);
      }
    }
    if (ok) {
      out.close();
      ok = !out.fail();
    }
  }
  if (ok) {
    std::filesystem::rename(temporary, file, ec);
    ok = !ec;
  }
  if (!ok) {
    std::filesystem::remove(temporary, ec);
    return -4;
  }
  return 0;
}

}  // namespace plomar::Module1
