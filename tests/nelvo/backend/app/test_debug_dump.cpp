/*
 * Builds small binary index and history files byte by byte, runs the dump functions on them and
 * compares the text they write. Put32 and IndexRecordBytes lay out the input, WriteBytes stores it
 * below a TempBase folder, and Lines reads the result back. Some dumps take their paths as
 * arguments; the others find fixed names below the base folder, so the TempBase has to exist
 * before they run.
 */
#include "nelvo/backend/app/debug_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

// Stores v low byte first, so 0x10000100 becomes 00 01 00 10. The vector is not grown: at + 4 must
// not exceed its size.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::string> Lines(const std::filesystem::path& p) {
  const std::string text = platform::ReadFile(p).value_or("");
  return platform::SplitLines(text);
}

// Distinct values let the expected lines show which offset feeds which column, such as 17 at 0x10
// printed as Val2. The size must be at least 64, since the last field ends at 0x40.
std::vector<uint8_t> IndexRecordBytes(size_t size, uint32_t offset, uint8_t type, uint32_t ms, uint32_t ns) {
  std::vector<uint8_t> r(size);
  Put32(r, 0x00, offset);
  r[0x08] = type;
  Put32(r, 0x0C, 5);
  Put32(r, 0x10, 17);
  Put32(r, 0x14, 2);
  Put32(r, 0x18, 48);
  Put32(r, 0x1C, 3);
  Put32(r, 0x20, 4);
  Put32(r, 0x30, 191);
  Put32(r, 0x38, ms);
  Put32(r, 0x3C, ns);
  return r;
}

TEST(DebugDump, TypeNames) {
  EXPECT_STREQ(IndexTypeName(0), "[?? 0 ??]");
  EXPECT_STREQ(IndexTypeName(2), "TYPE_SF");
  EXPECT_STREQ(IndexTypeName(11), "TYPE_LOSTFRAME");
  EXPECT_STREQ(IndexTypeName(19), "TYPE_GAP");
  // 19 still has a name and 20 does not, which pins the upper end of the named types.
  EXPECT_STREQ(IndexTypeName(20), "illegal");
  EXPECT_STREQ(IndexTypeName(33), "illegal");
}

TEST(DebugDump, ResetRecordingCounters) {
  g_recordingCounters.grabAvgTime = 9;
  g_recordingCounters.reserved[2] = 9;
  ResetRecordingCounters();
  EXPECT_EQ(g_recordingCounters.grabAvgTime, 0u);
  EXPECT_EQ(g_recordingCounters.reserved[2], 0u);
  EXPECT_EQ(g_recordingCounters.grabSamples, 1u);
}

TEST(DebugDump, IndexRecordLines) {
  qvo::test::TempBase base;
  std::vector<uint8_t> bytes = IndexRecordBytes(136, 0x28, 2, 12345, 678901);
  const auto second = IndexRecordBytes(136, 176, 33, 0, 0);
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.resize(bytes.size() + 50);  // short last record: not dumped
  WriteBytes(base / "sfsmc.idx", bytes);

  ASSERT_TRUE(DumpIndexRecords(base / "sfsmc.idx", base / "out.txt", IndexDumpFormat::kSfsmc));
  const std::string text = platform::ReadFile(base / "out.txt").value_or("");
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  auto lines = Lines(base / "out.txt");
  ASSERT_EQ(lines.size(), 2u);
  // The time joins both parts in groups of three digits: 12345 ms and 678901 ns give
  // 12.345.678.901.
  EXPECT_EQ(lines[0],
            "    0, Off    40, Val        5 0x00000005, Type  2 TYPE_SF        Val2   17, Val3    2,Val4       48 "
            "0x00000030,h:5d,ts   12.345.678.901");
  EXPECT_EQ(lines[1].substr(0, 60), "    1, Off   176, Val        5 0x00000005, Type 33 illegal  ");

  ASSERT_TRUE(DumpIndexRecords(base / "sfsmc.idx", base / "smc.txt", IndexDumpFormat::kSmc));
  lines = Lines(base / "smc.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "    0, Offset       40,  type 2 value  5 0x00000005, value2       17 0x00000011, value3        2 "
            "0x00000002, value4       48 0x00000030, His:191,TimeStamp_ms    12345 TimeStamp_ns    678901");

  // This format takes 120-byte records, not 136, and also prints the words at 0x1C and 0x20 as
  // sfidx 3 and smcidx 4.
  WriteBytes(base / "global.idx", IndexRecordBytes(120, 1, 6, 1000, 1));
  ASSERT_TRUE(DumpIndexRecords(base / "global.idx", base / "g.txt", IndexDumpFormat::kGlobal));
  lines = Lines(base / "g.txt");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "    0, Off     1, Val        5 0x00000005,sfidx     3,smcidx     4, Type  6 TYPE_RESET     Val2   17, "
            "Val3    2,Val4       48 0x00000030,h:191, ts    1.000.000.001");
}

TEST(DebugDump, MissingInputWritesNothing) {
  qvo::test::TempBase base;
  EXPECT_FALSE(DumpIndexRecords(base / "none.idx", base / "out.txt", IndexDumpFormat::kSmc));
  EXPECT_FALSE(std::filesystem::exists(base / "out.txt"));
  EXPECT_FALSE(DumpHistory());
  EXPECT_FALSE(DumpDataProp(base / "none.sdp"));
}

TEST(DebugDump, FixedPathsBelowTheBaseFolder) {
  qvo::test::TempBase base;
  WriteBytes(base / "vmt/tmp/smc.idx", IndexRecordBytes(136, 0, 2, 0, 0));
  ASSERT_TRUE(DumpSmcOnlyIndex());
  EXPECT_EQ(Lines(base / "vmt/smcOnlyidx.txt").size(), 1u);

  WriteBytes(base / "vmt/profile.sdp", std::vector<uint8_t>(3880 * 2 + 7));
  ASSERT_TRUE(DumpDataProp(base / "vmt/profile.sdp"));
  EXPECT_EQ(platform::FileSize(base / "vmt/dataprop.txt"), 0);
}

TEST(DebugDump, HistoryFiles) {
  qvo::test::TempBase base;
  // Two snapshots; the second moves device 3's port 1 image to offset 64.
  std::vector<uint8_t> snap(800);
  Put32(snap, 4, 10);
  Put32(snap, 24, 7);
  Put32(snap, 28, 42);
  // A snapshot is 200 words: twelve 15-word device blocks start at word 8 and end at 188, where
  // one more word per device follows.
  for (int d = 0; d < 12; ++d) Put32(snap, 4 * (188 + d), 0);
  std::vector<uint8_t> idx = snap;
  Put32(snap, 4, 11);
  // Device 3's block starts at word 53, so port 1 is word 54, byte 216.
  Put32(snap, 4 * (8 + 3 * 15 + 1), 64);
  idx.insert(idx.end(), snap.begin(), snap.end());
  std::vector<uint8_t> bin(96);
  // The touched word lies 28 bytes into an image, here at byte 92, so 96 bytes just hold it.
  Put32(bin, 64 + 28, 0x10000100);
  WriteBytes(base / "tmp/history.idx", idx);
  WriteBytes(base / "tmp/history.bin", bin);

  ASSERT_TRUE(DumpHistory());
  auto lines = Lines(base / "tmp/history.txt");
  ASSERT_EQ(lines.size(), 2u * 14);
  EXPECT_EQ(lines[0], "cnt 0 idx     0, FrameId 10 ");
  EXPECT_EQ(lines[14 + 5].substr(0, 38), "Dev  3  CTRL offset      0  P0       0");
  EXPECT_NE(lines[14 + 5].find("P1      64 "), std::string::npos);

  auto changes = Lines(base / "tmp/history2.txt");
  // One heading and 12 devices with 16 images each make 193 lines; the second snapshot adds its
  // own heading and a single image.
  ASSERT_EQ(changes.size(), 1u + 12 * 16 + 2);  // all images first, then the one change
  EXPECT_EQ(changes[1 + 12 * 16], "cnt 1 FrameId 11 -");
  EXPECT_EQ(changes.back(), "Dev  3  P1      64 RegTouched 0x10000100");

  ASSERT_TRUE(DumpHistoryIndex());
  lines = Lines(base / "tmp/history_idx.txt");
  ASSERT_EQ(lines.size(), 2u * 14);
  EXPECT_EQ(lines[0], "History Index 0  -- Idx 0 -- FrameId 10 -- Timestamp 000007:000042");
  EXPECT_EQ(lines[14 + 5].substr(0, 26), "dev  3 c      0  d0      0");
}

}  // namespace
}  // namespace nelvo
