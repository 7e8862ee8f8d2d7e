#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/core/trace_file.h"
#include "platform/files.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_base.h"
#include "tests/support/test_file.h"

namespace nelvo {
namespace {

using test::FrameBits;
using test::kDyn;
using test::Put16;
using test::Put32;
using test::RawRecord;

struct Converted {
  std::vector<TraceRecordHead> heads;
  std::vector<std::string> payloads;
  RawConverter::Stats stats;
  std::vector<uint8_t> Kinds() const {
    std::vector<uint8_t> k;
    for (const auto& h : heads) k.push_back(h.kind);
    return k;
  }
};

class RawConverterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    trigger1_ = 0;
    trigger2_ = 0;
  }
  // The capture's trigger times as the write thread hands them over.
  CaptureTiming Timing() { return {nullptr, {&trigger1_, &trigger2_}}; }
  std::atomic<uint64_t> trigger1_{0}, trigger2_{0};
  Converted Convert(const std::string& records) {
    const auto raw = base_.path() / "tmp" / "grabdata.bin";
    EXPECT_TRUE(platform::AtomicWrite(raw, std::string(16, '\0') + records));
    RawConverter c(Timing());
    EXPECT_TRUE(c.Open(base_.path() / "tmp" / "grabdata.ktr"));
    std::FILE* f = qvo::test::OpenTestFile(raw, "rb");
    c.ConvertLastPart(f);
    std::fclose(f);
    Converted out;
    out.stats = c.stats();
    TraceReader reader;
    EXPECT_TRUE(reader.Open(base_.path() / "tmp" / "grabdata.ktr"));
    TraceRecord rec;
    while (reader.Next(rec) == TraceReadStatus::kRecord) {
      out.heads.push_back(rec.head);
      std::string p;
      for (uint8_t b : rec.payload) p += static_cast<char>(rec.head.kind == kKindFrame ? '0' + b : b);
      out.payloads.push_back(p);
    }
    return out;
  }
  qvo::test::TempBase base_;
};

TEST_F(RawConverterTest, FramesUnframedBitsAndTriggers) {
  uint8_t cw[6] = {0x31, 0x00, 0, 0x00, 0x11, 0x00};
  const std::string bits = FrameBits(48, 2, cw, 1);
  uint8_t cw2[6] = {0x22, 0x00, 0, 0x00, 0x00, 0x00};
  const std::string bits2 = FrameBits(48, 2, cw2, 2);
  trigger1_ = 50;  // before the first record
  const std::string raw = RawRecord(7, 100, 48, 2, bits, cw, 0x05) + RawRecord(8, 200, 0, 0, "1011") +
                          RawRecord(9, 300, 48, 2, bits2, cw2, 0x80);
  const Converted c = Convert(raw);
  ASSERT_EQ(c.Kinds(), (std::vector<uint8_t>{kKindTrigger, kKindFrame, kKindUnframed, kKindFrame, kKindEnd}));
  EXPECT_EQ(c.heads[0].frameId, 1u);
  EXPECT_EQ(trigger1_.load(), 0u);
  const TraceRecordHead& f = c.heads[1];
  EXPECT_EQ(f.frameId, 7u);
  EXPECT_EQ(f.columns, 2);
  EXPECT_EQ(f.rows, 48u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.controlBytes), 6),
            std::string(reinterpret_cast<const char*>(cw), 6));
  EXPECT_EQ(f.flags, kTraceFlagStaticSyncLost | kTraceFlagParity);
  EXPECT_EQ(c.payloads[1], bits);
  // Unframed: 4 bits in one byte, first bit on top.
  EXPECT_EQ(c.payloads[2], std::string("\xB0", 1));
  // The bus-reset bit is cleared by the recording converter; times follow the ticks.
  EXPECT_EQ(c.heads[3].status, 0);
  EXPECT_EQ(c.heads[3].timeNs, static_cast<uint32_t>(200 * 9.9206));
  EXPECT_EQ(c.heads[4].timeNs, c.heads[3].timeNs);
}

// A recording whose trace could not be written whole is converted again
// from its start: the triggers the first pass took from the capture timing
// are written again, and the trace is the one a single pass writes.
TEST_F(RawConverterTest, AConversionStartedOverWritesItsTriggersAgain) {
  uint8_t cw[6] = {0x31, 0x00, 0, 0x00, 0x11, 0x00};
  const std::string raw = RawRecord(7, 100, 48, 2, FrameBits(48, 2, cw, 1), cw) +
                          RawRecord(8, 200, 48, 2, FrameBits(48, 2, cw, 2), cw) +
                          RawRecord(9, 300, 48, 2, FrameBits(48, 2, cw, 3), cw);
  trigger1_ = 150;
  trigger2_ = 50;
  Convert(raw);
  const auto trace = base_.path() / "tmp" / "grabdata.ktr";
  const std::string once = platform::ReadFile(trace).value_or("");
  ASSERT_FALSE(once.empty());

  trigger1_ = 150;
  trigger2_ = 50;
  std::FILE* f = qvo::test::OpenTestFile(base_.path() / "tmp" / "grabdata.bin", "rb");
  ASSERT_NE(f, nullptr);
  RawConverter c(Timing());
  ASSERT_TRUE(c.Open(trace));
  ASSERT_GT(c.ConvertRecord(f), 0u);
  ASSERT_GT(c.ConvertRecord(f), 0u);
  ASSERT_EQ(trigger1_.load() + trigger2_.load(), 0u);
  ASSERT_TRUE(c.StartOver(trace));
  std::fseek(f, 16, SEEK_SET);
  c.ConvertLastPart(f);
  std::fclose(f);
  EXPECT_EQ(c.stats().triggers, 2u);
  EXPECT_TRUE(platform::ReadFile(trace) == once);
}

TEST_F(RawConverterTest, UnframedWordsPackedByTheUnitAreReadBitForBit) {
  // Records packed by hand as the unit stores them: first bit on top of each
  // word; a partial last word holds its k mod 32 bits from bit k mod 32 down
  // to bit 1, bit 0 clear.
  struct Case {
    uint32_t bits;
    std::vector<uint32_t> words;
    std::vector<uint8_t> payload;  // bus order, first bit on top of the first byte
  };
  const Case cases[] = {
      {4, {0x00000016}, {0xB0}},                                // 1011
      {13, {0x00002CE2}, {0xB3, 0x88}},                         // 1011 0011 1000 1
      {31, {0xFFFFFFFE}, {0xFF, 0xFF, 0xFF, 0xFE}},             // 31 ones
      {32, {0x80000001}, {0x80, 0x00, 0x00, 0x01}},             // a whole word stays as it is
      {40, {0xA5C3F00F, 0x000001A4}, {0xA5, 0xC3, 0xF0, 0x0F, 0xD2}},  // then 1101 0010
  };
  for (const auto& uc : cases) {
    std::string r;
    Put32(r, 5);
    Put32(r, 100);
    Put16(r, 0);
    Put16(r, 0);
    Put16(r, 0);  // no shape
    Put16(r, uc.bits);
    for (uint32_t w : uc.words) Put32(r, w);
    Put16(r, uc.bits);
    r += std::string(7, '\0');
    r += "\xA5\x5A\xA5";
    const Converted c = Convert(r);
    ASSERT_EQ(c.Kinds(), (std::vector<uint8_t>{kKindUnframed, kKindEnd})) << uc.bits;
    EXPECT_EQ(c.heads[0].frameId, 5u);
    EXPECT_EQ(std::vector<uint8_t>(c.payloads[0].begin(), c.payloads[0].end()), uc.payload) << uc.bits;
  }
}

TEST_F(RawConverterTest, CorruptedRecordsAreSkippedAtTheNextMarker) {
  uint8_t cw[6] = {0x31, 0, 0, 0, 0x11, 0};
  const std::string good = RawRecord(1, 10, 48, 2, FrameBits(48, 2, cw, 1), cw);
  std::string longHead = RawRecord(2, 20, 48, 2, FrameBits(48, 2, cw, 2), cw);
  longHead[12] = static_cast<char>(0xFF);  // 16 columns ...
  longHead[13] = static_cast<char>(0xFF);  // ... x 2047 rows: far above 4096 data bytes
  std::string badMarker = RawRecord(3, 30, 48, 2, FrameBits(48, 2, cw, 3), cw);
  badMarker[badMarker.size() - 2] = 0;
  const std::string tail = RawRecord(4, 40, 48, 2, FrameBits(48, 2, cw, 4), cw);
  const Converted c = Convert(good + longHead + good + badMarker + tail + tail.substr(0, 20));
  std::vector<uint32_t> ids;
  for (const auto& h : c.heads) {
    if (h.kind == kKindFrame) ids.push_back(h.frameId);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 1, 4}));
  EXPECT_EQ(c.stats.resyncs, 2u);
  EXPECT_EQ(c.heads.back().kind, kKindEnd);
}

TEST_F(RawConverterTest, FramesAreRecoveredFromUnframedBits) {
  // 4500 idle ones, then three 48 x 2 frames; the second announces 4 columns
  // (a write of 0x01 to register 0x0060), the third has them.
  std::string samples(4500, '1');
  uint8_t cw1[6] = {0x31, 0x00, 0, 0x00, 0x00, 0x00};
  samples += FrameBits(48, 2, cw1, 1);
  uint8_t cw2[6] = {0x31, 0x00, 0x60, 0x00, 0x00, 0x80};  // write 0x01 to register 0x0060
  const std::string f2 = FrameBits(48, 2, cw2, 2);
  samples += f2;
  uint8_t cw3[6] = {0x22, 0x00, 0, 0x00, 0x00, 0x00};
  const std::string f3 = FrameBits(48, 4, cw3, 3);
  samples += f3;
  std::string raw;
  uint32_t id = 0;
  for (size_t at = 0; at < samples.size(); at += 1000) {
    raw += RawRecord(id, 1000 * id, 0, 0, samples.substr(at, 1000));
    ++id;
  }
  uint8_t cwEnd[6] = {0x31, 0, 0, 0, 0, 0};
  raw += RawRecord(id, 1000 * id, 48, 2, FrameBits(48, 2, cwEnd, 4), cwEnd);
  const Converted c = Convert(raw);
  std::vector<std::string> recovered;
  int idles = 0;
  for (size_t i = 0; i < c.heads.size(); ++i) {
    if (c.heads[i].kind == kKindIdle) ++idles;
    if (c.heads[i].kind == kKindFrame && c.heads[i].frameId == kRecoveredFrameId) {
      EXPECT_EQ(c.heads[i].flags, kTraceFlagRecovered);
      recovered.push_back(std::to_string(c.heads[i].columns) + ":" + c.payloads[i]);
    }
  }
  EXPECT_EQ(idles, 1);
  ASSERT_EQ(recovered.size(), 3u);
  EXPECT_EQ(recovered[0], "2:" + FrameBits(48, 2, cw1, 1));
  EXPECT_EQ(recovered[1], "2:" + f2);
  EXPECT_EQ(recovered[2], "4:" + f3);
}

TEST_F(RawConverterTest, RunsOfOnesAreReadOnceWhileLookingForIdle) {
  // An idle run, then unframed records of 3,999 ones and one zero: too short
  // to be idle, and each is read once however often the search steps on.
  std::string raw = RawRecord(0, 10, 0, 0, std::string(4100, '1') + "0");
  const std::string shortRun = std::string(3999, '1') + "0";
  const uint32_t records = 30;
  for (uint32_t id = 1; id <= records; ++id) raw += RawRecord(id, 10 + 10 * id, 0, 0, shortRun);
  const Converted c = Convert(raw);
  EXPECT_EQ(c.stats.unframed, records + 1);
  EXPECT_EQ(c.stats.idles, 1u);
  EXPECT_EQ(c.stats.recovered, 0u);
  const uint64_t samples = 4101 + uint64_t{records} * 4000;
  EXPECT_LE(c.stats.idleScanned, 2 * samples);
}

TEST_F(RawConverterTest, AShapeWithoutRowsIsIgnored) {
  // A write to register 0x0070 of a value whose row code is 15 (no rows).
  uint8_t w[6] = {0x31, 0x00, 0x70, 0x00, 0x3F, 0x80};
  const std::string f = FrameBits(48, 2, w, 1);
  uint8_t cw[6] = {0x22, 0, 0, 0, 0, 0};
  const std::string samples = f + FrameBits(48, 2, cw, 2) + FrameBits(48, 2, cw, 3);
  uint8_t cwEnd[6] = {0x31, 0, 0, 0, 0, 0};
  const Converted c = Convert(RawRecord(0, 10, 0, 0, samples) + RawRecord(1, 20, 48, 2, FrameBits(48, 2, cwEnd, 4), cwEnd));
  EXPECT_EQ(c.stats.recovered, 3u);
}

TEST_F(RawConverterTest, TruncatedRecordIsLeftForLater) {
  uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
  const std::string rec = RawRecord(1, 10, 48, 2, FrameBits(48, 2, cw, 1), cw);
  const auto raw = base_.path() / "tmp" / "grabdata.bin";
  ASSERT_TRUE(platform::AtomicWrite(raw, std::string(16, '\0') + rec + rec.substr(0, 30)));
  RawConverter c;
  ASSERT_TRUE(c.Open(base_.path() / "tmp" / "grabdata.ktr"));
  std::FILE* f = qvo::test::OpenTestFile(raw, "rb");
  EXPECT_EQ(c.ConvertRecord(f), rec.size());
  EXPECT_EQ(c.ConvertRecord(f), 0u);
  EXPECT_EQ(std::ftell(f), static_cast<long>(16 + rec.size()));
  std::fclose(f);
}

TEST_F(RawConverterTest, StandaloneCaptureKeepsTheResetBit) {
  uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
  const auto raw = base_.path() / "tmp" / "grab.raw";
  ASSERT_TRUE(platform::AtomicWrite(raw, std::string(16, '\0') + RawRecord(1, 10, 48, 2, FrameBits(48, 2, cw, 1), cw, 0x80) +
                                             RawRecord(2, 20, 0, 0, std::string(5000, '1'))));
  ASSERT_TRUE(RawConverter::ConvertStandalone(raw, base_.path() / "tmp" / "grabdata.ktr"));
  TraceReader reader;
  ASSERT_TRUE(reader.Open(base_.path() / "tmp" / "grabdata.ktr"));
  TraceRecord rec;
  std::vector<uint8_t> kinds;
  while (reader.Next(rec) == TraceReadStatus::kRecord) {
    kinds.push_back(rec.head.kind);
    if (rec.head.kind == kKindFrame) { EXPECT_EQ(rec.head.status, 0x80); }
  }
  // No recovery: the ones stay one unframed record.
  EXPECT_EQ(kinds, (std::vector<uint8_t>{kKindFrame, kKindUnframed, kKindEnd}));
  EXPECT_FALSE(RawConverter::ConvertStandalone(base_.path() / "missing.raw", base_.path() / "tmp" / "x.ktr"));
}

// Record times are floor(t / 1e6) ms and the truncated rest of t = ticks since
// the first record times the tick scale, as the trace has always held them,
// over the 48-bit tick range: next to whole milliseconds, and at scales that
// pass 2^32 ms, where the millisecond count wraps.
TEST_F(RawConverterTest, RecordTimesSplitAsTheDoublesDo) {
  const uint64_t ticks[] = {0,           1,           100799,         100800,          100801,
                            20754289055, 20754289056, 52683809447,    (1ull << 47) - 3, (1ull << 48) - 1,
                            1ull << 40,  999999999,   123456789012345};
  uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
  const std::string bits = FrameBits(48, 2, cw, 1);
  for (const double scale : {kTickScale, 1.0 / 3.0, 0.1, 17.25, 40000.0}) {
    SCOPED_TRACE(scale);
    std::string records;
    for (uint64_t tick : ticks) records += RawRecord(1, tick, 48, 2, bits, cw);
    const auto raw = base_.path() / "tmp" / "times.raw";
    const auto ktr = base_.path() / "tmp" / "times.ktr";
    ASSERT_TRUE(platform::AtomicWrite(raw, std::string(16, '\0') + records));
    const std::atomic<double> tickScale{scale};
    ASSERT_TRUE(RawConverter::ConvertStandalone(raw, ktr, {&tickScale, {}}));
    TraceReader reader;
    ASSERT_TRUE(reader.Open(ktr));
    TraceRecord rec;
    for (uint64_t tick : ticks) {
      ASSERT_EQ(reader.Next(rec), TraceReadStatus::kRecord);
      const double t = static_cast<double>(tick) * scale;
      const auto ms = static_cast<uint32_t>(std::floor(t / 1000000.0));
      EXPECT_EQ(rec.head.timeMs, ms) << tick;
      EXPECT_EQ(rec.head.timeNs, static_cast<uint32_t>(t - 1000000.0 * ms)) << tick;
    }
  }
}

// Captures of every record kind, with damaged records and a record cut
// short at the end: converted to the end, record by record as a recording
// converts it, and stand-alone, against digests of traces known good; and a
// capture longer than the converter's read-ahead block, records across its
// edges, converted to the end and record by record to the same bytes.
class RawConverterBytes : public RawConverterTest {
 protected:
  static std::string Capture(size_t bytes) {
    std::string raw;
    uint32_t id = 0;
    uint64_t tick = 0;
    int dyn = 1;
    auto frame = [&](uint32_t rows, uint32_t cols, uint8_t status) {
      uint8_t cw[6] = {0x31, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0x11, 0};
      raw += RawRecord(id++, tick += 40, rows, cols, FrameBits(rows, cols, cw, dyn), cw, status);
      dyn = dyn % 15 + 1;
    };
    while (raw.size() < bytes) {
      for (int i = 0; i < 200; ++i) frame(48, 2, static_cast<uint8_t>(i % 3 == 0 ? 0x80 : i % 7));
      for (int i = 0; i < 20; ++i) frame(64, 8, 0);
      frame(96, 4, 0x01);
      // Unframed bits: idle ones, then frames recovery finds.
      std::string bits(4100, '1');
      uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
      bits += FrameBits(48, 2, cw, 1) + FrameBits(48, 2, cw, 2) + "0110";
      for (size_t at = 0; at < bits.size(); at += 777) {
        raw += RawRecord(id++, tick += 30, 0, 0, bits.substr(at, 777));
      }
      // Damaged: a head no unit writes, a bad marker with a sound record
      // behind it, and a bad marker followed by bytes that are no record.
      std::string bad = RawRecord(id++, tick += 10, 48, 2, FrameBits(48, 2, cw, 3), cw);
      bad[12] = static_cast<char>(0xFF);
      bad[13] = static_cast<char>(0xFF);
      raw += bad;
      frame(48, 2, 0);
      std::string marker = RawRecord(id++, tick += 10, 48, 2, FrameBits(48, 2, cw, 4), cw);
      marker[marker.size() - 1] = 0;
      raw += marker;
      frame(48, 2, 0);
      raw += marker + "\x01\x02\x03";
      frame(48, 2, 0);
    }
    return raw;
  }

  // Writes the capture with a cut record behind it; the offset of the cut.
  long WriteCapture(const std::string& records) {
    const std::string cut = RawRecord(1, 1, 48, 2, std::string(96, '1')).substr(0, 20);
    EXPECT_TRUE(platform::AtomicWrite(RawPath(), std::string(16, '\0') + records + cut));
    return static_cast<long>(16 + records.size());
  }
  std::filesystem::path RawPath() const { return base_.path() / "tmp" / "grabdata.bin"; }
  std::filesystem::path TracePath() const { return base_.path() / "tmp" / "grabdata.ktr"; }

  // The trace of a conversion to the end, after `recordByRecord` records
  // converted one at a time (-1: all of them); the file must be left at the
  // cut record.
  std::string ConvertTrace(int recordByRecord, long complete) {
    trigger1_ = 5000;
    trigger2_ = 900000;
    RawConverter c(Timing());
    EXPECT_TRUE(c.Open(TracePath()));
    std::FILE* f = qvo::test::OpenTestFile(RawPath(), "rb");
    long at = 16;
    for (int i = 0; recordByRecord < 0 || i < recordByRecord; ++i) {
      std::fseek(f, at, SEEK_SET);
      const size_t used = c.ConvertRecord(f);
      if (recordByRecord < 0 && used == 0) break;
      EXPECT_NE(used, 0u);
      at += static_cast<long>(used);
      EXPECT_EQ(std::ftell(f), at);
    }
    std::fseek(f, at, SEEK_SET);
    c.ConvertLastPart(f);
    EXPECT_EQ(std::ftell(f), complete);
    std::fclose(f);
    EXPECT_GT(c.stats().resyncs, 2u);
    EXPECT_GT(c.stats().recovered, 2u);
    return platform::ReadFile(TracePath()).value_or("");
  }

  static std::string Digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + " " + qvo::test::Sha256(bytes);
  }
};

// The room counted from the raw records in hand, before any is converted:
// a capture of frames takes exactly that (beside its end record, with room
// for a mark of each trigger), one with unframed bits, recovered frames and
// damaged records never more.
TEST_F(RawConverterBytes, TheRoomOfRecordsInHandIsExactForFramesAndNeverShort) {
  std::string frames;
  for (uint32_t id = 0; id < 300; ++id) {
    uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
    const uint32_t rows = id % 3 == 0 ? 64 : 48, cols = id % 3 == 0 ? 8 : 2;
    frames += RawRecord(id, 40ull * id, rows, cols, FrameBits(rows, cols, cw, 1 + id % 15), cw);
  }
  std::string recovered = frames;
  std::string samples(4500, '1');
  uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
  for (int dyn = 1; dyn <= 12; ++dyn) samples += FrameBits(48, 2, cw, dyn);
  for (size_t at = 0; at < samples.size(); at += 777)
    recovered += RawRecord(9000, 20000, 0, 0, samples.substr(at, 777));
  recovered += frames;
  const struct {
    const char* name;
    std::string records;
    bool exact;
  } cases[] = {
      {"frames", frames, true},
      {"unframed bits and recovered frames", recovered, false},
      {"damaged records", Capture(60'000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted converted = Convert(c.records);
    if (!c.exact) EXPECT_GT(converted.stats.recovered, 0u);
    const long long trace = platform::FileSize(TracePath()) - static_cast<long long>(kTraceHeadSize);
    const uint64_t room =
        TraceRoomForRawRecords(reinterpret_cast<const uint8_t*>(c.records.data()), c.records.size()) -
        2 * kTraceHeadSize;
    if (c.exact) {
      EXPECT_EQ(room, static_cast<uint64_t>(trace));
    } else {
      EXPECT_GE(room, static_cast<uint64_t>(trace));
    }
  }
}

// The same count over a raw file longer than the pieces it is read in: a
// piece ends on a whole record, and the trailing ones of a piece's last
// frame count in the unframed record that starts the next.
TEST_F(RawConverterBytes, TheRoomOfARawFileCountsAsTheRecordsInHand) {
  std::string alternating;
  std::string bits(93, '0');
  bits += "111";
  // Pairs of 88 bytes: the first piece ends after a frame.
  for (uint32_t id = 0; alternating.size() < (5u << 20) / 2; ++id) {
    alternating += RawRecord(id, 40ull * id, 48, 2, bits);
    alternating += RawRecord(id, 40ull * id + 20, 0, 0, std::string(150, '1'));
  }
  ASSERT_GE((size_t{1} << 20) % 88, 40u);
  const struct {
    const char* name;
    std::string records;
  } cases[] = {
      {"frames ending in ones before unframed records", alternating},
      {"damaged records", Capture(1'100'000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The records, then the head of one cut short.
    WriteCapture(c.records);
    const std::string raw = platform::ReadFile(RawPath()).value_or("").substr(kRawHeaderBytes);
    ASSERT_GT(raw.size(), 1u << 20);
    std::FILE* f = platform::OpenRegular(RawPath(), "rb");
    ASSERT_NE(f, nullptr);
    const std::optional<uint64_t> room = TraceRoomForRawFile(f, kRawHeaderBytes);
    std::fclose(f);
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(*room,
              TraceRoomForRawRecords(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()) - 2 * kTraceHeadSize);
  }
}

TEST_F(RawConverterBytes, EveryPathWritesTheKnownTrace) {
  const long complete = WriteCapture(Capture(60'000));
  const std::string want = "240260 16184ee48f256f0a68c52a7e06bb1865d401d979e465b723454d87a5b444ecc6";
  EXPECT_EQ(Digest(ConvertTrace(0, complete)), want);
  EXPECT_EQ(Digest(ConvertTrace(300, complete)), want);
  ASSERT_TRUE(RawConverter::ConvertStandalone(RawPath(), TracePath()));
  EXPECT_EQ(Digest(platform::ReadFile(TracePath()).value_or("")),
            "238348 bb8f374a9ba32c3dfaf400a58a0d116b932da19be8964f3cde7c9c21e059eac3");
}

TEST_F(RawConverterBytes, ReadAheadAcrossBlocksGivesTheRecordByRecordTrace) {
  const std::string records = Capture(1'100'000);
  const long complete = WriteCapture(records);
  const std::string whole = ConvertTrace(0, complete);
  // Record by record all the way: the file read as a running recording reads it.
  const std::string byRecord = ConvertTrace(-1, complete);
  ASSERT_GT(whole.size(), 1'000'000u);
  EXPECT_TRUE(whole == byRecord);
}
}  // namespace
}  // namespace nelvo
