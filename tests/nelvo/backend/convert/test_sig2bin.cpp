#include "nelvo/backend/convert/sig2bin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

using test::FrameBits;
using test::FrameSpec;
using test::ReadTrace;
using test::Stream;

using test::ExpectFrames;

// Pings in one shape, a bank switch to 4 x 75, more pings, a switch back.
Stream ShapeChangingStream() {
  Stream s;
  int dyn = 1;
  dyn = s.AddRun(3, 2, 48, test::CwPing(), dyn);
  dyn = s.AddRun(1, 2, 48, test::Write(0x60, 0x21), dyn);
  dyn = s.AddRun(4, 4, 75, test::CwPing(), dyn);
  dyn = s.AddRun(1, 4, 75, test::Write(0x70, 0x00), dyn);
  s.AddRun(17, 2, 48, test::CwPing(), dyn);  // wraps the dynamic sync sequence
  return s;
}

// Writes `s` as a logic-analyser export in `folder`, converts it and expects
// every frame back.
void ExpectLaRoundTrip(const std::filesystem::path& folder, const Stream& s, const char* eol = "\r\n") {
  test::WriteLaText(folder / "la.txt", s.bits, eol);
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertLaFile(folder / "la.txt", folder / "la.ktr"), 0);
  ExpectFrames(ReadTrace(folder / "la.ktr"), s);
}

TEST(Sig2Bin, TextExportConvertsBackToItsFrames) {
  qvo::test::TempBase base;
  Stream s = ShapeChangingStream();
  const std::string name = (base / "la").string();
  test::WriteLaText(name + ".txt", s.bits);
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertLa(name), 0);
  EXPECT_EQ(conv.sample_count(), s.bits.size());
  auto rb = ReadTrace(name + ".ktr");
  ExpectFrames(rb, s);
  for (const auto& r : rb.records) EXPECT_EQ(r.head.timeMs + r.head.timeNs, 0u);
}

TEST(Sig2Bin, TextExportAcceptsEveryLineEnd) {
  for (const char* eol : {"\n", "\r"}) {
    qvo::test::TempBase base;
    Stream s = ShapeChangingStream();
    ExpectLaRoundTrip(base.path(), s, eol);
  }
}

TEST(Sig2Bin, LaNameFallsBackToBinExtension) {
  qvo::test::TempBase base;
  Stream s = ShapeChangingStream();
  test::WriteLaText(base / "old.bin", s.bits);
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertLa((base / "old").string()), 0);
  ExpectFrames(ReadTrace(base / "old.ktr"), s);
}

TEST(Sig2Bin, SampleFileConvertsBackToItsFramesWithTimes) {
  qvo::test::TempBase base;
  Stream s = ShapeChangingStream();
  const std::string name = (base / "cap").string();
  constexpr uint64_t kSlotNs = 1500;
  test::WriteSi1(name + ".si1", s.bits, kSlotNs);
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertSamples(name), 0);
  auto rb = ReadTrace(name + ".ktr");
  ExpectFrames(rb, s);
  auto frames = rb.Kind(kKindFrame);
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint64_t t = s.starts[i] * kSlotNs;
    EXPECT_EQ(frames[i].head.timeMs, t / 1000000) << i;
    EXPECT_EQ(frames[i].head.timeNs, t % 1000000) << i;
  }
  EXPECT_EQ(rb.records.back().head.timeMs * 1000000ull + rb.records.back().head.timeNs,
            s.starts.back() * kSlotNs);
}

TEST(Sig2Bin, SamplesWithoutClockEdgeGiveNoBit) {
  qvo::test::TempBase base;
  // Clock 1,1,0,0,1: edges at records 0, 2 and 4; data changes between
  // edges count at the next edge.
  const uint32_t states[] = {4 | 2, 4, 0 | 2, 0, 4};
  std::ofstream out(base / "s.si1", std::ios::binary);
  uint32_t t = 0;
  for (uint32_t st : states) {
    unsigned char rec[12] = {};
    PutLe32(rec, st);
    PutLe32(rec + 8, t += 10);
    out.write(reinterpret_cast<const char*>(rec), 12);
  }
  out.write("\x04\x00", 2);  // a torn record at the end is not a sample
  out.close();
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertSamplesFile(base / "s.si1", base / "s.ktr"), 0);
  EXPECT_EQ(conv.sample_count(), 5u);
  EXPECT_EQ(conv.bit_count(), 3u);
}

TEST(Sig2Bin, TextLinesCountOnlyWithLeadingDigitAndLevel) {
  qvo::test::TempBase base;
  std::ofstream(base / "t.txt", std::ios::binary) << "Time,Level\r\n"
                                                     "a1,1\r\n"
                                                     "12345\r\n"
                                                     "\r\n"
                                                     "1,0\r\n"
                                                     "2, 1\r\n"
                                                     "3;7\r\n"
                                                     "4,\r\n"
                                                     "5,0\r\n";
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertLaFile(base / "t.txt", base / "t.ktr"), 0);
  EXPECT_EQ(conv.sample_count(), 4u);  // levels 0, 1, 1, 0 -> bits 0, 1, 0, 1
  EXPECT_EQ(conv.bit_count(), 4u);
}

TEST(Sig2Bin, LongRunOfOnesGivesOneIdleRecordAndSearchResumes) {
  qvo::test::TempBase base;
  Stream s;
  s.AddRun(3, 2, 48, test::CwPing(), 1);
  s.Ones(4096);
  s.AddRun(3, 8, 48, test::CwPing(), 5);
  test::WriteLaText(base / "r.txt", s.bits);
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertLaFile(base / "r.txt", base / "r.ktr"), 0);
  auto rb = ReadTrace(base / "r.ktr");
  ExpectFrames(rb, s);
  auto idle = rb.Kind(kKindIdle);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_EQ(idle[0].head.payloadLength, 0u);
  // The idle record sits between the frames before and after the run.
  size_t pos = 0;
  while (rb.records[pos].head.kind != kKindIdle) ++pos;
  EXPECT_EQ(pos, 3u);
}

TEST(Sig2Bin, ChanceSyncAheadOfTheFramesDoesNotHideThem) {
  // A static sync for 2 columns at bit 0 with no frame behind it; the frames
  // start at an odd bit, so a walk from bit 0 in steps of 2 never meets
  // their sync.
  qvo::test::TempBase base;
  Stream s;
  s.bits.assign(65, 0);
  for (int r = 0; r < 8; ++r) s.bits[2 * (24 + static_cast<size_t>(r))] = kStaticSync[r];
  const int dyn = s.AddRun(20, 2, 48, test::CwPing(), 1);
  s.Ones(2500);
  s.AddRun(20, 2, 48, test::CwPing(), dyn);
  test::WriteLaText(base / "c.txt", s.bits);
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertLaFile(base / "c.txt", base / "c.ktr"), 0);
  auto rb = ReadTrace(base / "c.ktr");
  ExpectFrames(rb, s);
  EXPECT_EQ(rb.Kind(kKindIdle).size(), 1u);
}

TEST(Sig2Bin, FramesWithRandomPayloadAreAllFound) {
  // The capture starts inside a frame; after a bus reset the frames run in
  // 2 x 48 until a bank switch sets the shape again. Three syncs in a row can
  // still come from payload now and then; these seeds show none.
  struct Case {
    int cols;
    int rows;
    unsigned data;  // of the bank switch write
  };
  const Case cases[] = {{2, 48, 0x00}, {4, 75, 0x21}, {16, 48, 0x07}, {8, 147, 0x3B}};
  for (const Case& c : cases) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      Stream lead;
      lead.payload = &rng;
      lead.AddRun(1, c.cols, c.rows, test::CwPing(), 1);
      Stream s;
      s.payload = &rng;
      s.bits.assign(lead.bits.begin() + static_cast<long>(lead.bits.size() / 3), lead.bits.end());
      s.AddRun(30, c.cols, c.rows, test::CwPing(), 2);
      s.Ones(2500);
      int dyn = s.AddRun(3, 2, 48, test::CwPing(), 1);
      dyn = s.AddRun(1, 2, 48, test::Write(0x60, c.data), dyn);
      s.AddRun(30, c.cols, c.rows, test::CwPing(), dyn);
      qvo::test::TempBase base;
      test::WriteSi1(base / "p.si1", s.bits, 1);
      Sig2Bin conv;
      ASSERT_EQ(conv.ConvertSamplesFile(base / "p.si1", base / "p.ktr"), 0);
      // Whatever the cut frame ahead of the first whole one gives is left
      // out; from there on the trace holds the frames put in and no others.
      // The record times count bits.
      auto rb = ReadTrace(base / "p.ktr");
      test::ReadBack whole;
      whole.status = rb.status;
      for (const auto& r : rb.records) {
        if (r.head.kind != kKindFrame || r.head.timeMs * 1000000ull + r.head.timeNs >= s.starts[0]) whole.records.push_back(r);
      }
      ExpectFrames(whole, s);
      EXPECT_EQ(rb.Kind(kKindIdle).size(), 1u);
    }
  }
}

TEST(Sig2Bin, TwoFramesBeforeTheEndOrABusResetAreEnoughToFindThem) {
  // After the second frame: nothing, the start of a third cut before or
  // after its static sync, or a bus reset and more frames.
  struct Case {
    long third_bits;
    bool reset;
  };
  const Case cases[] = {{0, false}, {60, false}, {150, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.third_bits) + (c.reset ? " reset" : ""));
    qvo::test::TempBase base;
    Stream s;
    int dyn = s.AddRun(2, 4, 48, test::CwPing(), 1);
    Stream third;
    third.AddRun(1, 4, 48, test::CwPing(), dyn);
    s.bits.insert(s.bits.end(), third.bits.begin(), third.bits.begin() + c.third_bits);
    if (c.reset) {
      s.Ones(2500);
      s.AddRun(3, 4, 48, test::CwPing(), dyn);
    }
    ExpectLaRoundTrip(base.path(), s);
  }
}

TEST(Sig2Bin, CaptureLongerThanTheBitsHeldAtOnceKeepsFramesAndTimes) {
  // Frames across the first read block's end, then a run of ones longer
  // than a block, then frames again; the sample times are read from the same
  // file as the bits.
  qvo::test::TempBase base;
  Stream s;
  const int dyn = s.AddRun(11000, 2, 48, test::CwPing(), 1);
  s.Ones(1200000);
  s.AddRun(3, 2, 48, test::CwPing(), dyn);
  const std::string name = (base / "long").string();
  constexpr uint64_t kSlotNs = 10;
  test::WriteSi1(name + ".si1", s.bits, kSlotNs);
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertSamples(name), 0);
  EXPECT_EQ(conv.bit_count(), s.bits.size());
  auto rb = ReadTrace(name + ".ktr");
  ExpectFrames(rb, s);
  EXPECT_EQ(rb.Kind(kKindIdle).size(), 1u);
  auto frames = rb.Kind(kKindFrame);
  ASSERT_EQ(frames.size(), s.starts.size());
  for (size_t i : {size_t{0}, size_t{10922}, size_t{10999}, size_t{11000}, size_t{11002}}) {
    const uint64_t t = s.starts[i] * kSlotNs;
    EXPECT_EQ(frames[i].head.timeMs * 1000000ull + frames[i].head.timeNs, t) << i;
  }
}

TEST(Sig2Bin, FrameTimesComeFromTheRecordOfTheSameNumberWhereverItIsHeld) {
  // Every tenth edge is followed by a record without an edge, so the record
  // numbered like a frame's first bit moves ever further behind the records
  // read for the bits: early frames find it among those, later ones in the
  // file. Each record has its own time.
  qvo::test::TempBase base;
  Stream s;
  s.AddRun(4000, 2, 48, test::CwPing(), 1);
  std::vector<uint64_t> times;
  {
    std::ofstream out(base / "gaps.si1", std::ios::binary);
    auto put = [&](uint32_t state) {
      const uint64_t t = 1000 + 7 * times.size();
      unsigned char rec[kSampleRecordSize];
      PutLe32(rec, state);
      PutLe32(rec + 4, static_cast<uint32_t>(t / 1000000));
      PutLe32(rec + 8, static_cast<uint32_t>(t % 1000000));
      out.write(reinterpret_cast<const char*>(rec), sizeof rec);
      times.push_back(t);
    };
    uint32_t clock = 0;
    const auto levels = test::Nrzi(s.bits);
    for (size_t i = 0; i < levels.size(); ++i) {
      clock ^= kSampleClockBit;
      const uint32_t state = clock | (levels[i] ? kSampleDataBit : 0);
      put(state);
      if (i % 10 == 9) put(state);
    }
  }
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertSamplesFile(base / "gaps.si1", base / "gaps.ktr"), 0);
  const auto rb = ReadTrace(base / "gaps.ktr");
  ExpectFrames(rb, s);
  const auto frames = rb.Kind(kKindFrame);
  ASSERT_EQ(frames.size(), s.starts.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].head.timeMs * 1000000ull + frames[i].head.timeNs, times[s.starts[i]]) << i;
  }
}

TEST(Sig2Bin, BankSwitchWritesSetTheShape) {
  struct Case {
    unsigned reg;
    unsigned data;
    bool nak;
    int cols;
    int rows;
  };
  const Case cases[] = {
      {0x60, 0x21, false, 4, 75},   // column control 1, row control 4
      {0x70, 0x00, false, 2, 48},
      {0x60, 0x9F, false, 16, 256},  // the largest shape
      {0x61, 0x21, false, 2, 48},   // another register: no change
      {0x60, 0x21, true, 2, 48},    // refused write: no change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reg) + "/" + std::to_string(c.data));
    qvo::test::TempBase base;
    const int rows_after = c.rows;
    Stream s;
    int dyn = s.AddRun(2, 2, 48, test::CwPing(), 1);
    dyn = s.AddRun(1, 2, 48, test::MakeCw(3, c.reg, c.data, c.nak), dyn);
    s.AddRun(3, c.cols, rows_after, test::CwPing(), dyn);
    ExpectLaRoundTrip(base.path(), s);
  }
}

TEST(Sig2Bin, ReservedRowControlKeepsShapeAndEnds) {
  // Row control 15 has no rows: the shape stays, the conversion goes on.
  for (unsigned data : {0x78u, 0xC0u, 0xF8u}) {
    qvo::test::TempBase base;
    Stream s;
    int dyn = s.AddRun(2, 2, 48, test::CwPing(), 1);
    dyn = s.AddRun(1, 2, 48, test::Write(0x60, data), dyn);
    s.AddRun(3, 2, 48, test::CwPing(), dyn);
    ExpectLaRoundTrip(base.path(), s);
  }
}

TEST(Sig2Bin, BrokenDynamicSyncFlagsThatFrameOnly) {
  qvo::test::TempBase base;
  Stream s;
  s.AddRun(3, 2, 48, test::CwPing(), 1);                      // 15, 14, 12
  s.Add(FrameSpec{2, 48, test::CwPing(), 4});                 // 8 expected
  s.Add(FrameSpec{2, 48, test::CwPing(), 5});                 // in the table: new tracking
  s.Add(FrameSpec{2, 48, test::CwPing(), 11});                // follows 5
  s.Add(FrameSpec{2, 48, test::CwPing(), 0});                 // not in the table
  s.Add(FrameSpec{2, 48, test::CwPing(), 3});
  test::WriteLaText(base / "d.txt", s.bits);
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertLaFile(base / "d.txt", base / "d.ktr"), 0);
  auto frames = ReadTrace(base / "d.ktr").Kind(kKindFrame);
  ASSERT_EQ(frames.size(), 8u);
  const uint32_t want[] = {0, 0, 0, 2, 0, 0, 2, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(frames[i].head.flags, want[i]) << i;
}

TEST(Sig2Bin, OneMissingStaticSyncIsWrittenFlaggedTwoRestartTheSearch) {
  qvo::test::TempBase base;
  Stream s;
  int dyn = s.AddRun(3, 4, 48, test::CwPing(), 1);
  FrameSpec bad{4, 48, test::CwPing(), g_DynamicSyncTable[dyn], false};
  s.Add(bad);
  dyn = dyn % 15 + 1;
  dyn = s.AddRun(3, 4, 48, test::CwPing(), dyn);
  test::WriteLaText(base / "m.txt", s.bits);
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertLaFile(base / "m.txt", base / "m.ktr"), 0);
  auto frames = ReadTrace(base / "m.ktr").Kind(kKindFrame);
  ASSERT_EQ(frames.size(), 7u);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].head.flags, i == 3 ? 4u : 0u) << i;

  // Two in a row: the second is not written; the search finds the frames
  // after them.
  Stream t;
  dyn = t.AddRun(3, 4, 48, test::CwPing(), 1);
  bad.dyn = g_DynamicSyncTable[dyn];
  t.Add(bad);
  t.Add(bad);
  t.AddRun(3, 4, 48, test::CwPing(), 1);
  test::WriteLaText(base / "m2.txt", t.bits);
  ASSERT_EQ(conv.ConvertLaFile(base / "m2.txt", base / "m2.ktr"), 0);
  frames = ReadTrace(base / "m2.ktr").Kind(kKindFrame);
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[3].head.flags, 4u);
  EXPECT_EQ(frames[4].payload, std::vector<uint8_t>(t.bits.begin() + static_cast<long>(t.starts[5]),
                                                    t.bits.begin() + static_cast<long>(t.starts[5] + 192)));
}

TEST(Sig2Bin, FrameCutByTheEndIsNotWritten) {
  qvo::test::TempBase base;
  Stream s;
  s.AddRun(4, 2, 48, test::CwPing(), 1);
  s.bits.resize(s.bits.size() - 10);
  test::WriteLaText(base / "c.txt", s.bits);
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertLaFile(base / "c.txt", base / "c.ktr"), 0);
  auto rb = ReadTrace(base / "c.ktr");
  EXPECT_EQ(rb.Kind(kKindFrame).size(), 3u);
  EXPECT_EQ(rb.records.back().head.kind, kKindEnd);
}

TEST(Sig2Bin, EmptyOrMissingInputIsReported) {
  qvo::test::TempBase base;
  Sig2Bin conv;
  EXPECT_EQ(conv.ConvertLaFile(base / "none.txt", base / "none.ktr"), kSigNoInput);
  EXPECT_EQ(conv.ConvertSamplesFile(base / "tmp", base / "dir.ktr"), kSigNoInput);
  EXPECT_FALSE(std::filesystem::exists(base / "none.ktr"));
  EXPECT_FALSE(conv.last_error().empty());

  // No samples leave no trace, and an earlier trace of that name whole.
  std::ofstream(base / "empty.si1").close();
  EXPECT_EQ(conv.ConvertSamplesFile(base / "empty.si1", base / "empty.ktr"), kSigNoSamples);
  EXPECT_FALSE(std::filesystem::exists(base / "empty.ktr"));
  ASSERT_TRUE(platform::AtomicWrite(base / "empty.ktr", "earlier"));
  EXPECT_EQ(conv.ConvertSamplesFile(base / "empty.si1", base / "empty.ktr"), kSigNoSamples);
  EXPECT_EQ(platform::ReadFile(base / "empty.ktr").value_or(""), "earlier");
  EXPECT_FALSE(std::filesystem::exists(base / "empty.ktr.part"));

  // Samples whose times are all 0 are reported; their frames are kept.
  Stream s;
  s.AddRun(3, 2, 48, test::CwPing(), 1);
  test::WriteSi1(base / "zero.si1", s.bits, 0);
  EXPECT_EQ(conv.ConvertSamplesFile(base / "zero.si1", base / "zero.ktr"), kSigNoTime);
  EXPECT_FALSE(conv.last_error().empty());
  ExpectFrames(ReadTrace(base / "zero.ktr"), s);

  // Noise without frame structure: the end record only.
  std::ofstream noise(base / "n.txt");
  for (int i = 0; i < 3000; ++i) noise << i << "," << ((i * 7919) % 13 < 6 ? 1 : 0) << "\n";
  noise.close();
  EXPECT_EQ(conv.ConvertLaFile(base / "n.txt", base / "n.ktr"), 0);
  auto rb = ReadTrace(base / "n.ktr");
  EXPECT_EQ(rb.status, TraceReadStatus::kEnd);
  EXPECT_TRUE(rb.Kind(kKindFrame).size() <= 2u);
}

TEST(Sig2Bin, CheckFrameSyncReadsRows24To31OfColumn0) {
  for (int cols : {2, 6, 16}) {
    std::vector<uint8_t> bits(static_cast<size_t>(cols) * 48 + 5, 0);
    const uint8_t sync[8] = {1, 0, 1, 1, 0, 0, 0, 1};
    for (int r = 0; r < 8; ++r) bits[5 + static_cast<size_t>(cols) * (24 + r)] = sync[r];
    EXPECT_TRUE(Sig2Bin::CheckFrameSync(bits.data(), bits.size(), 5, cols));
    EXPECT_FALSE(Sig2Bin::CheckFrameSync(bits.data(), bits.size(), 4, cols));
    // Bits past the end read as 0.
    EXPECT_FALSE(Sig2Bin::CheckFrameSync(bits.data(), 5 + static_cast<size_t>(cols) * 30, 5, cols));
  }
}

TEST(Sig2Bin, DynamicSyncTableFollowsItsShiftRule) {
  for (int i = 1; i < 15; ++i) {
    const int v = g_DynamicSyncTable[i];
    const int next = ((v << 1) | (((v >> 3) ^ (v >> 2)) & 1)) & 0xF;
    EXPECT_EQ(g_DynamicSyncTable[i + 1], next) << i;
  }
}

}  // namespace
}  // namespace nelvo
