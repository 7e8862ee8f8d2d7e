#pragma once
// What the analyzer's compiler made of a .bra: the frames of its last compile
// and the check that their stream slots carry the blocks bit by bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/stream_generators.h"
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

// Has the analyzer's traffic compiler play `braPath` on stream A0, whose
// structure attributes are `structure`, for `frames` frames of 48 rows and
// `columns` columns after the one that starts it; returns the frames it made.
inline std::vector<std::string> CompileBraStream(const std::filesystem::path& base, const std::string& braPath,
                                                 const std::string& structure, int columns, size_t frames) {
  const std::string shape = "<Swframe rows=\"48\" cols=\"" + std::to_string(columns) + "\" >\r\n";
  const std::string init = "<DataStream Id=\"A0\">\r\n  <Structure Channels=\"1\" " + structure +
                           " Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
                           "  <Content ChID=\"0\" Wave=\"bra_file\" Filename=\"" +
                           braPath + "\" />\r\n</DataStream>\r\n";
  const std::string start = "<DataStream Id=\"A0\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
  std::string body = shape + start + "</Swframe>\r\n";
  for (size_t i = 0; i < frames; ++i) body += shape + "</Swframe>\r\n";
  const std::string xml = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" +
                          body + "</Generate>\r\n";
  const auto path = base / "tmp" / "traffic.xml";
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(platform::AtomicWrite(path, xml));
  nelvo::test::RecordingHost host;
  nelvo::StreamGenerators gen;
  nelvo::ImportXml x(&host, &gen);
  x.SetXmlPath(path.string());
  int out = -1;
  x.Compile(out);
  std::string errorFile;
  EXPECT_EQ(x.GetErrors(errorFile), 0) << platform::ReadFile(base / "import_error.txt").value_or("");
  return CompiledFrames();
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
