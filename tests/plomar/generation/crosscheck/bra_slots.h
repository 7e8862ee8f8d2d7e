#pragma once
// What the analyzer's compiler made of a .bra: the frames of its last compile
// and the check that their stream slots carry the blocks bit by bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/bra_file.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace plomar::test {

// The bit sequence a block sends, position by position.
inline std::vector<int> BlockBits(const BRABlockView& b) {
  const size_t n = static_cast<size_t>((b.Header[0] & 1) << 8 | b.Header[1]);
  std::vector<uint8_t> bytes(n + 10, 0);
  if (b.Header[0] >> 6 == 3) {
    std::copy(b.Header.begin(), b.Header.end(), bytes.begin());
    bytes[6] = b.HeaderCRC;
    std::copy(b.DataBytes.begin(), b.DataBytes.end(), bytes.begin() + 8);
    bytes[n + 8] = b.DataCRC;
    bytes[n + 9] = b.FooterResponse;
  } else {
    bytes[0] = b.Header[0] & 0xC0;
  }
  std::vector<int> bits;
  for (uint8_t v : bytes) {
    for (int k = 7; k >= 0; --k) bits.push_back(v >> k & 1);
  }
  return bits;
}

// The frames of the last compile (tmp/script.sws and .idx), one slot a byte.
inline std::vector<std::string> CompiledFrames() {
  const auto tmp = platform::Folder("tmp");
  const auto records = nelvo::test::ParseScript(platform::ReadFile(tmp / "script.sws").value_or(""),
                                                platform::ReadFile(tmp / "script.idx").value_or(""));
  std::vector<std::string> frames;
  for (const auto& r : records) {
    if (r.kind == nelvo::kScriptFrame) frames.push_back(r.data);
  }
  return frames;
}

// Frame i carries block i of BRABlocks in the slots the slot map gives it
// (frame i mod iMaxNbFrames), zeros after the last block; every frame has
// `slots` slots. Adds the ones seen to *ones.
inline void ExpectSlotsCarryBlocks(const std::vector<std::string>& frames, int64_t slots, size_t* ones) {
  const size_t blocks = Module1::BRABlocks.size();
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].size(), static_cast<size_t>(slots)) << i;
    const std::vector<int> bits = i < blocks ? BlockBits(Module1::BRABlocks[i]) : std::vector<int>{};
    const size_t m = i % static_cast<size_t>(Module1::iMaxNbFrames);
    size_t p = 0;
    for (int64_t k = 0; k < slots; ++k) {
      if (Module1::iFrameBits[m * static_cast<size_t>(slots) + static_cast<size_t>(k)] == 0) continue;
      const int want = p < bits.size() ? bits[p] : 0;
      ++p;
      *ones += static_cast<size_t>(want);
      ASSERT_EQ(frames[i][static_cast<size_t>(k)], want) << "frame " << i << " slot " << k;
    }
    EXPECT_EQ(p, Module1::iCapacity[m]) << i;
  }
}

}  // namespace plomar::test
