/*
 * Drives IndexFileSet, which sorts the index records of a decode into several files under tmp, and
 * reads the results back. Write routes a record by its type, message flags and capture flags, and
 * Flush or Close brings what is buffered to disk, so written records are looked for only after one
 * of these or once a handed-over point is reported written. The counts are published in the global
 * g_indexCounts, which does not belong to a single set. BusClockMeter is tested alone and also
 * through the records that Write stores.
 */
#include "nelvo/backend/core/index_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace nelvo {
namespace {

// sf_nolost.idx can be a second name of sf.idx, in which case one write makes both sizes grow.
const char* const kBinaryFiles[] = {"totidx.bin", "sf_noping.bin", "sf_nolost.idx", "sf.idx",
                                    "ssp.idx",    "errors.idx",    "enum.idx",      "int.idx"};

long long Size(const qvo::test::TempBase& base, const char* name) {
  return platform::FileSize(base / "tmp" / name);
}

// Which files one record reaches: each file's growth in records.
std::set<std::string> FilesReached(const qvo::test::TempBase& base, IndexFileSet& set, IndexRecord rec) {
  std::map<std::string, long long> before;
  // Records of earlier calls may still be buffered; flushed later, they would be taken for growth
  // caused by this one.
  set.Flush();
  for (const char* f : kBinaryFiles) before[f] = Size(base, f);
  set.Write(rec);
  set.Flush();
  std::set<std::string> reached;
  for (const char* f : kBinaryFiles) {
    if (Size(base, f) != before[f]) reached.insert(f);
  }
  return reached;
}

TEST(IndexRecordCodec, FieldsAtTheirOffsetsAndSixtyFourBitTraceOffset) {
  IndexRecord r;
  r.traceOffset = 0x123456789ull;
  r.type = kIdxFrame;
  r.frameNumber = 7;
  r.columns = 4;
  r.rows = 64;
  r.shapeColumns = 4;
  r.shapeRows = 64;
  r.messageFlags = kMsgWrite | kMsgAck;
  r.controlBytes[0] = 0x3A;
  r.controlBytes[5] = 0x80;
  r.gpi = 0x5A;
  r.timeHigh = 1;
  r.timeLow = 2;
  r.slotCounters[11] = 99;
  r.busClock = 2400;
  uint8_t b[kIndexRecordSize];
  EncodeIndexRecord(r, b);
  // 0x123456789 splits into the low word 0x23456789, stored least significant byte first, and a
  // high word of 1 at offset 4.
  EXPECT_EQ(b[0x00], 0x89);
  EXPECT_EQ(b[0x03], 0x23);
  EXPECT_EQ(b[0x04], 0x01);  // high half in the word beside the low half
  EXPECT_EQ(b[0x08], 2);
  EXPECT_EQ(b[0x14], 4);
  EXPECT_EQ(b[0x20], 0x10);
  EXPECT_EQ(b[0x21], 0x04);
  EXPECT_EQ(b[0x24], 0x3A);
  EXPECT_EQ(b[0x29], 0x80);
  EXPECT_EQ(b[0x2A], 0x5A);
  EXPECT_EQ(b[0x2B], 4);
  EXPECT_EQ(b[0x2C], 64);
  EXPECT_EQ(b[0x38], 1);
  EXPECT_EQ(b[0x3C], 2);
  // The counters take 4 bytes each from 0x44 on, so number 11 starts 44 bytes further, at 0x70.
  EXPECT_EQ(b[0x44 + 44], 99);
  EXPECT_EQ(b[0x84], 2400 & 0xFF);
  const IndexRecord back = DecodeIndexRecord(b);
  EXPECT_EQ(back.traceOffset, 0x123456789ull);
  EXPECT_EQ(back.slotCounters[11], 99u);
  EXPECT_EQ(back.busClock, 2400u);
  uint8_t again[kIndexRecordSize];
  // Encoding the decoded record again shows a field that decoding lost, such as gpi or timeHigh,
  // without a check for each one.
  EncodeIndexRecord(back, again);
  EXPECT_EQ(0, std::memcmp(b, again, sizeof b));
}

TEST(IndexFiles, RoutingOfEveryType) {
  qvo::test::TempBase base;
  IndexFileSet set;
  set.Open();
  using S = std::set<std::string>;
  const S frameFiles = {"totidx.bin", "sf_nolost.idx", "sf.idx", "sf_noping.bin"};
  struct Case {
    uint8_t type;
    uint32_t flags;
    uint32_t capture;
    S files;
  };
  // sf_noping.bin leaves out a frame that is a ping with no changed slave status. A clock stop or
  // restart flagged as ping still goes in, but a gap flagged that way does not. Capture flag 0x100
  // alone does not reach errors.idx, while 0x101 and 0x10 do, the latter even for type 1, which
  // reaches no other file here.
  const std::vector<Case> cases = {
      {kIdxFrame, kMsgWrite, 0, frameFiles},
      {kIdxFrame, kMsgPing, 0, {"totidx.bin", "sf_nolost.idx", "sf.idx"}},
      {kIdxFrame, kMsgPing | kMsgSlaveStatusChanged, 0, frameFiles},
      {kIdxFrame, kMsgInterrupt | kMsgEnumeration | kMsgBankSwitch, 0,
       {"totidx.bin", "sf_nolost.idx", "sf.idx", "sf_noping.bin", "int.idx", "enum.idx", "ssp.idx"}},
      {kIdxFrame, kMsgPing | kMsgStreamSync, 0x100, {"totidx.bin", "sf_nolost.idx", "sf.idx", "ssp.idx"}},
      {kIdxFrame, kMsgWrite, 0x101, {"totidx.bin", "sf_nolost.idx", "sf.idx", "sf_noping.bin", "errors.idx"}},
      {kIdxClockStop, kMsgPing, 0, frameFiles},
      {kIdxClockRestart, kMsgPing, 0, frameFiles},
      {kIdxData, 0, 0, {"ssp.idx"}},
      {kIdxFrameEvent, 0, 0, {"ssp.idx"}},
      {kIdxGuide, 0, 0, {"ssp.idx"}},
      {kIdxReset, 0, 0, {"totidx.bin", "enum.idx", "sf_nolost.idx", "sf.idx", "ssp.idx", "sf_noping.bin"}},
      {kIdxBoot, 0, 0, {"totidx.bin", "enum.idx", "sf_nolost.idx", "sf.idx", "ssp.idx", "sf_noping.bin"}},
      {kIdxPause, 0, 0, {"totidx.bin", "enum.idx", "sf_nolost.idx", "sf.idx", "ssp.idx", "sf_noping.bin"}},
      {kIdxLostFrame, 0, 0, {"totidx.bin", "sf.idx", "sf_noping.bin"}},
      {kIdxUnknown, kMsgInterrupt, 0, {"totidx.bin", "sf.idx", "sf_noping.bin", "int.idx"}},
      {kIdxGap, kMsgPing, 0, {"totidx.bin", "sf.idx"}},
      {kIdxEnd, 0, 0, {"totidx.bin", "sf.idx", "ssp.idx", "sf_noping.bin", "sf_nolost.idx"}},
      {kIdxTrigger, 0, 0, {"totidx.bin", "enum.idx", "sf.idx", "ssp.idx", "sf_nolost.idx", "sf_noping.bin"}},
      {1, 0, 0x10, {"errors.idx"}},
      {3, 0, 0, {}},
      {13, 0, 0, {}},
  };
  // One set serves all cases, so the files keep growing and only the difference counts. The cases
  // before the first lost record see sf_nolost.idx as a link to sf.idx, the later ones as a file
  // of its own.
  for (const Case& c : cases) {
    IndexRecord r;
    r.type = c.type;
    r.messageFlags = c.flags;
    r.captureFlags = c.capture;
    EXPECT_EQ(FilesReached(base, set, r), c.files) << "type " << int(c.type) << " flags 0x" << std::hex << c.flags;
  }
  set.Close();
}

// sf_nolost.idx holds sf.idx's records less the lost, unknown and gap ones:
// while there are none it is sf.idx under a second name, written once.
TEST(IndexFiles, NoLostFileIsWrittenOnlyWhereItDiffers) {
  qvo::test::TempBase base;
  const std::filesystem::path sf = base / "tmp" / "sf.idx", noLost = base / "tmp" / "sf_nolost.idx";
  auto record = [](uint8_t type, uint32_t frame) {
    IndexRecord r;
    r.type = type;
    r.frameNumber = frame;
    r.messageFlags = kMsgWrite;
    return r;
  };
  // The "?" makes an unreadable file differ from an empty one.
  auto bytes = [](const std::filesystem::path& p) { return platform::ReadFile(p).value_or("?"); };
  IndexFileSet set;
  set.Open();
  for (uint32_t i = 0; i < 3; ++i) {
    IndexRecord r = record(kIdxFrame, i);
    set.Write(r);
  }
  set.Flush();
  // Both names lead to one file, so the three records written once show under either.
  EXPECT_EQ(std::filesystem::hard_link_count(sf), 2u);
  EXPECT_EQ(platform::FileSize(noLost), 3 * static_cast<long long>(kIndexRecordSize));
  IndexRecord lost = record(kIdxLostFrame, 0);
  // The first record that sf_nolost.idx must not hold ends the sharing; from here on the two files
  // differ.
  set.Write(lost);
  IndexRecord after = record(kIdxFrame, 3);
  set.Write(after);
  IndexRecord end = record(kIdxEnd, 0);
  set.Write(end);
  set.Close();
  EXPECT_EQ(std::filesystem::hard_link_count(sf), 1u);
  // Three frames, the frame after the loss and the end record; the lost one is not counted.
  EXPECT_EQ(g_indexCounts.sfNoLost.load(), 5u);
  // sf.idx: three frames, the lost record, a frame, the end.
  const std::string all = bytes(sf), kept = bytes(noLost);
  ASSERT_EQ(all.size(), 6 * kIndexRecordSize);
  // Record 3 is the lost one, so records 0 to 2 and 4 to 5 remain: 5 x 136 = 680 bytes.
  EXPECT_EQ(kept, all.substr(0, 3 * kIndexRecordSize) + all.substr(4 * kIndexRecordSize));
  EXPECT_FALSE(std::filesystem::exists(base / "tmp" / "sf_nolost.idx.part"));

  // The next decode starts both anew, linked again.
  set.Open();
  IndexRecord first = record(kIdxFrame, 0);
  set.Write(first);
  set.Close();
  EXPECT_EQ(std::filesystem::hard_link_count(sf), 2u);
  EXPECT_EQ(bytes(noLost), bytes(sf));
  EXPECT_EQ(bytes(sf).size(), kIndexRecordSize);
}

TEST(IndexFiles, CountsTotIdxAndSearchLines) {
  qvo::test::TempBase base;
  IndexFileSet set;
  set.Open();
  IndexRecord r;
  r.type = kIdxFrame;
  r.frameNumber = 1;
  r.messageFlags = kMsgPing;
  r.timeHigh = 3;
  r.timeLow = 4;
  // The line must come before its record, because it carries the offset at which the next record
  // will start in sf.idx: 0 here, 136 for the second line.
  set.WriteSearchLine(3, 4, "ssp");
  set.Write(r);  // plain ping
  r.frameNumber = 2;
  r.messageFlags = kMsgWrite | kMsgBankSwitch;
  set.WriteSearchLine(12345678, 999999, "bank ssp");
  set.Write(r);
  IndexRecord e;
  e.type = kIdxEnd;
  set.Write(e);
  IndexRecord t;
  t.type = kIdxData;
  set.Write(t);
  set.Flush();
  // The data record goes to ssp.idx alone, which leaves the two frames and the end record here.
  EXPECT_EQ(set.sfBytes(), 3 * kIndexRecordSize);
  // The plain ping is not counted; the write frame and the end record are.
  EXPECT_EQ(g_indexCounts.sfNoPing, 2u);
  EXPECT_EQ(g_indexCounts.sfNoLost, 3u);
  EXPECT_EQ(g_indexCounts.ssp, 1u);  // only the flag-selected write
  EXPECT_EQ(g_indexCounts.messages, 2u);
  EXPECT_EQ(g_indexCounts.frameMessages, 2u);
  set.Close();

  const std::string tot = platform::ReadFile(base / "tmp/totidx.bin").value_or("");
  ASSERT_EQ(tot.size(), 3 * kTotIndexRecordSize);
  auto word = [&tot](size_t at) {
    uint32_t v;
    std::memcpy(&v, tot.data() + at, 4);
    return v;
  };
  // A totidx.bin record is four words: frame number, offset in sf.idx, high time, low time. The
  // second starts at byte 16 and points to 136, the third at byte 32 and points to 2 x 136 = 272.
  EXPECT_EQ(word(0), 1u);
  EXPECT_EQ(word(4), 0u);
  EXPECT_EQ(word(8), 3u);
  EXPECT_EQ(word(12), 4u);
  EXPECT_EQ(word(16 + 4), 136u);
  EXPECT_EQ(word(32), 0xFFFFFFFFu);  // end record key -1
  EXPECT_EQ(word(36), 272u);

  EXPECT_EQ(platform::ReadFile(base / "tmp/search.txt").value_or(""),
            "00000003-000004;00000000;ssp\r\n12345678-999999;00000136;bank ssp\r\n");
  EXPECT_EQ(platform::FileSize(base / "tmp/component.idx"), 0);

  IndexFileReader reader;
  ASSERT_TRUE(reader.Open(base / "tmp/sf.idx"));
  EXPECT_EQ(reader.Count(), 3u);
  IndexRecord back;
  ASSERT_TRUE(reader.Read(1, back));
  EXPECT_EQ(back.frameNumber, 2u);
  // Three records have the indexes 0 to 2, so index 3 is past the end and is refused.
  EXPECT_FALSE(reader.Read(3, back));
}

// The counts are told only for what the files hold: a point's counts once
// its records are written, whatever was written after it; Flush and Close
// tell all. The live view, written at once, tells them at each Flush.
TEST(IndexFiles, CountsAreToldForWrittenPointsOnly) {
  qvo::test::TempBase base;
  const std::filesystem::path noLost = base / "tmp" / "sf_nolost.idx";
  IndexRecord r;
  r.type = kIdxFrame;
  r.messageFlags = kMsgWrite;
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "live view" : "trace decode");
    IndexFileSet set;
    set.Open({}, live);
    for (int i = 0; i < 3; ++i) set.Write(r);
    // In the second round the first has left this count at 6, so the 0 also shows that a newly
    // opened set starts its counts afresh.
    EXPECT_EQ(g_indexCounts.sfNoLost.load(), 0u);
    // The point covers the three records so far. They need not be in the files when HandOver
    // returns, hence the wait for Written before the counts are published.
    const uint64_t point = set.HandOver();
    for (int i = 0; i < 2; ++i) set.Write(r);
    ASSERT_TRUE(qvo::test::WaitUntil([&] { return set.Written(point); }));
    EXPECT_TRUE(set.PublishCounts(point));
    EXPECT_EQ(g_indexCounts.sfNoLost.load(), 3u);
    // At least three, because the two records written after the point may have reached the file as
    // well.
    EXPECT_GE(platform::FileSize(noLost), 3 * static_cast<long long>(kIndexRecordSize));
    set.Flush();
    EXPECT_EQ(g_indexCounts.sfNoLost.load(), 5u);
    EXPECT_EQ(g_indexCounts.frameMessages.load(), 5u);
    EXPECT_FALSE(set.PublishCounts(point));  // an older point tells nothing
    EXPECT_EQ(g_indexCounts.sfNoLost.load(), 5u);
    set.Write(r);
    set.Close();
    EXPECT_EQ(g_indexCounts.sfNoLost.load(), 6u);
    EXPECT_EQ(platform::FileSize(noLost), 6 * static_cast<long long>(kIndexRecordSize));
  }
}

TEST(IndexFiles, OpenClearsSearchAndComponentFiles) {
  qvo::test::TempBase base;
  // Each temporary stream closes at the end of its statement, so the files hold their one byte
  // before Open runs.
  for (const char* name : {"search_sfsmc.idx", "search_smc.idx", "comp.0", "comp.127", "sf.idx"}) {
    std::ofstream(base / "tmp" / name) << "x";
  }
  std::ofstream(base / "tmp/comp.128") << "x";
  IndexFileSet set;
  set.Open({}, /*liveView=*/true);
  EXPECT_FALSE(platform::Exists(base / "tmp/search_sfsmc.idx"));
  EXPECT_FALSE(platform::Exists(base / "tmp/comp.0"));
  EXPECT_FALSE(platform::Exists(base / "tmp/comp.127"));
  // The clearing ends at comp.127, so this file stays.
  EXPECT_TRUE(platform::Exists(base / "tmp/comp.128"));
  EXPECT_EQ(platform::FileSize(base / "tmp/sf.idx"), 0);
}

TEST(BusClock, Examples) {
  struct Case {
    uint32_t gapNs;
    uint32_t columns;
    uint32_t rows;
    uint32_t stored;
  };
  // Two slots pass in one clock: 2 x 48 slots are 48 clocks, and 48 clocks in 20000 ns are 2.4
  // MHz, stored as 2400. In the same way 4 x 48 slots in 1000 ns are 96 clocks, or 96000 kHz. A
  // gap of 0 gives 0.
  for (const Case& c : {Case{20000, 2, 48, 2400}, Case{20833, 2, 48, 2340}, Case{1000, 4, 48, 96000},
                        Case{0, 2, 48, 0}}) {
    BusClockMeter m;
    // The first frame only sets the time from which the next is measured.
    EXPECT_EQ(m.Measure(kIdxFrame, 5, 0, c.columns, c.rows, 0), 0u);
    EXPECT_EQ(m.Measure(kIdxFrame, 5, c.gapNs, c.columns, c.rows, 0), c.stored) << c.gapNs;
  }
  EXPECT_EQ(BusClockMeter::Snap(0), 0u);
  // A rate no root is tried for is stored in kHz too.
  EXPECT_EQ(BusClockMeter::Snap(15000000), 15000u);
  // Snap takes Hz and drops the fraction of a kHz: 24577.536 becomes 24577 and is not pulled to
  // the nearby 24576.
  EXPECT_EQ(BusClockMeter::Snap(24577536), 24577u);
  EXPECT_EQ(BusClockMeter::Snap(12288000), 12288u);  // 24576000 / 2
}

TEST(BusClock, OnlyBetweenTwoFramesAndRecoveredValuesCarryOver) {
  BusClockMeter m;
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 0, 2, 48, 0), 0u);
  // The trigger becomes the previous record, so the frame that follows has no frame to be measured
  // from, although time has advanced.
  EXPECT_EQ(m.Measure(kIdxTrigger, 0, 10000, 0, 0, 0), 0u);
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 20000, 2, 48, 0), 0u);  // previous record was no frame
  // Measured from the frame at 20000, a gap of 20000 ns. Flag 0x100 marks this frame as recovered,
  // which affects the value of the next one.
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 40000, 2, 48, 0x100), 2400u);
  // The next one is not recovered: it takes the value before it.
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 60833, 2, 48, 0), 2400u);
  // The carry-over lasts for one frame; this one is measured again, from 60833 to 81666.
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 81666, 2, 48, 0), 2340u);
  // Time that does not advance gives no measurement and no division by zero.
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 81666, 2, 48, 0), 0u);
  // Time runs backwards here, from 81666 to 50. A plain unsigned difference would wrap to a huge
  // gap, so this case must give 0 as well.
  EXPECT_EQ(m.Measure(kIdxFrame, 0, 50, 2, 48, 0), 0u);
}

TEST(BusClock, WrittenIntoFrameRecords) {
  qvo::test::TempBase base;
  IndexFileSet set;
  set.Open();
  IndexRecord r;
  r.type = kIdxFrame;
  r.columns = 2;
  r.rows = 48;
  set.Write(r);
  r.timeLow = 20000;
  // Write works out the bus clock from the times and shape of the records: 96 slots in 20000 ns
  // give 2400. The caller does not fill in busClock.
  set.Write(r);
  set.Close();
  IndexFileReader reader;
  ASSERT_TRUE(reader.Open(base / "tmp/sf.idx"));
  IndexRecord back;
  ASSERT_TRUE(reader.Read(0, back));
  EXPECT_EQ(back.busClock, 0u);
  ASSERT_TRUE(reader.Read(1, back));
  EXPECT_EQ(back.busClock, 2400u);
}

}  // namespace
}  // namespace nelvo
