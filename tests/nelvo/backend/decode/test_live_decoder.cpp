/*
 * Feeds the same hand-made bus traffic to Bin2Message in its live form and as a trace file, and
 * compares the index rows and search lines that come out. Traffic supplies the frames, and Live
 * holds one decoder with its temporary folder and progress counters. A live run is ParseLive, then
 * one Add for each message, then Flush; the results are read back from files, not from the
 * decoder. The remaining tests cover live input alone: error flags, reset records, progress
 * counters and when records become readable.
 */
#include "nelvo/backend/decode/live_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "platform/base.h"
#include "platform/text.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

using test::Access;
using test::LiveRecord;
using test::Ping;
using test::ReadIndex;
using test::TraceBuilder;

// One step of the traffic in both forms. A live message carries a reset as bit 7 of its flags,
// while a trace needs an event record ahead of the frame, so resetBefore and bit 7 must be set
// together, and liveFlags and traceFlags must name the same errors.
struct Frame {
  DecodedControlWord word;
  uint8_t liveFlags = 0;    // bit 0 parity, bit 7 reset before
  uint32_t traceFlags = 0;  // the same errors as the trace head has them
  bool resetBefore = false;
};

// The order matters: a device first reports at address 0, its five ID registers are read, and the
// write of 0x15 to 0x46 gives it number 5 in the low nibble. The writes to device 5 come after
// that.
std::vector<Frame> Traffic() {
  std::vector<Frame> f;
  f.push_back({Ping({1})});
  const uint8_t id[5] = {0x10, 0x02, 0x5D, 0x07, 0x11};
  for (int k = 0; k < 5; ++k) f.push_back({Access(kOpRead, 0, 0x50 + k, id[k])});
  f.push_back({Access(kOpWrite, 0, 0x46, 0x15)});
  f.push_back({Access(kOpWrite, 5, 0x0120, 0x03)});
  f.push_back({Access(kOpWrite, 5, 0x70, 0x00)});
  f.push_back({Ping({1, 0, 2}, true, true)});
  f.push_back({Access(kOpWrite, 5, 0x44, 0x02)});
  f.push_back({Ping({1})});
  f.push_back({Ping({1})});
  f.push_back({Access(kOpWrite, 3, 0x10, 0x99, false, true), 0x80, 0, true});
  f.push_back({Ping({1}), 0x01, kTraceFlagParity});
  return f;
}

// Members are built in the order declared, so base exists before tmp is looked up and before the
// decoder is made. The constructor body runs last, when the three atomics whose addresses it hands
// over are ready.
struct Live {
  qvo::test::TempBase base;
  std::filesystem::path tmp = platform::Folder("tmp");
  std::unique_ptr<Bin2Message> decoder = std::make_unique<Bin2Message>();
  std::atomic<int> percent{0}, detail{0};
  std::atomic<bool> abort{false};
  Live() { decoder->SetControl({&percent, &detail, &abort}); }
  void Add(const DecodedControlWord& w, uint32_t ns, int columns = 2, int rows = 48, uint8_t flags = 0) {
    // The 0x5A is the gpi value; the trace side sets the same one, or the gpi columns would
    // differ.
    const auto record = LiveRecord(w, columns, rows, flags, 0x5A);
    decoder->AddMessage(record.data(), ns / 1000000, ns % 1000000);
  }
  std::vector<std::string> SearchTexts() {
    std::vector<std::string> texts;
    for (const std::string& line : platform::SplitLines(platform::ReadFile(tmp / "search.txt").value_or(""))) {
      // The text starts after the first ';' found from position 16 on. Without one, find returns
      // npos, npos + 1 wraps to 0, and the whole line is kept.
      if (!line.empty()) texts.push_back(line.substr(line.find(';', 16) + 1));
    }
    return texts;
  }
};

// The fields both forms fill alike.
void ExpectSameRow(const IndexRecord& a, const IndexRecord& b, size_t i) {
  EXPECT_EQ(a.type, b.type) << i;
  EXPECT_EQ(a.frameNumber, b.frameNumber) << i;
  EXPECT_EQ(a.timeHigh, b.timeHigh) << i;
  EXPECT_EQ(a.timeLow, b.timeLow) << i;
  // For a reset row just the type, frame number and time are compared.
  if (a.type == kIdxReset) return;
  EXPECT_EQ(a.payloadLength, b.payloadLength) << i;
  EXPECT_EQ(a.accessBits, b.accessBits) << i;
  EXPECT_EQ(a.messageFlags, b.messageFlags) << i;
  // Copied into vectors so that the six bytes are compared, not the addresses of two arrays.
  EXPECT_EQ(std::vector<uint8_t>(a.controlBytes, a.controlBytes + 6),
            std::vector<uint8_t>(b.controlBytes, b.controlBytes + 6))
      << i;
  EXPECT_EQ(a.gpi, b.gpi) << i;
  EXPECT_EQ(a.shapeColumns, b.shapeColumns) << i;
  EXPECT_EQ(a.shapeRows, b.shapeRows) << i;
  EXPECT_EQ(a.historyIndex, b.historyIndex) << i;
  EXPECT_EQ(a.bankMask, b.bankMask) << i;
  EXPECT_EQ(a.previousBankMask, b.previousBankMask) << i;
  EXPECT_EQ(a.enumeratedMask, b.enumeratedMask) << i;
  EXPECT_EQ(a.accessDeviceMask, b.accessDeviceMask) << i;
}

TEST(LiveDecoder, SameRowsAsTheTraceDecode) {
  const auto traffic = Traffic();
  Live live;
  // Trace form.
  const auto trace = live.tmp / "same.ktr";
  {
    TraceBuilder t(trace);
    t.gpi = 0x5A;
    for (const Frame& f : traffic) {
      // Event does not advance the builder's clock, so the idle event has the same time as the
      // frame after it, as the live reset has.
      if (f.resetBefore) t.Event(kKindIdle);
      t.Frame(f.word, {}, f.traceFlags);
    }
    t.Close();
  }
  ASSERT_EQ(live.decoder->ParseRec(trace), 0);
  // Both decodes write to the same sf.idx and search.txt, so the trace's rows and lines must be in
  // memory before ParseLive starts.
  auto fromTrace = ReadIndex(live.tmp / "sf.idx");
  ASSERT_FALSE(fromTrace.empty());
  fromTrace.pop_back();  // the final end record
  const auto traceLines = live.SearchTexts();

  // Live form, with the same times. The device table outlives a decode, so
  // start from the same empty table.
  for (auto& device : g_busTables.devices) device = DeviceEntry{};
  live.decoder->ParseLive();
  uint32_t ns = 0;
  for (const Frame& f : traffic) {
    live.Add(f.word, ns, 2, 48, f.liveFlags);
    ns += 20833;
  }
  live.decoder->Flush();
  const auto fromLive = ReadIndex(live.tmp / "sf.idx");
  ASSERT_EQ(fromLive.size(), fromTrace.size());
  for (size_t i = 0; i < fromLive.size(); ++i) ExpectSameRow(fromLive[i], fromTrace[i], i);

  // Live-only fields.
  EXPECT_EQ(fromLive[0].traceOffset, 0u);
  // The packed shape from LiveRecord: 2 columns in the low five bits and 48 rows shifted left by
  // 5, 0x0002 | 0x0600.
  EXPECT_EQ(fromLive[0].columns, 0x0602u);
  EXPECT_EQ(fromLive[0].shapeColumns, 2);
  EXPECT_EQ(fromLive[0].shapeRows, 48u);
  // The live form leaves the bus clock and slot counters at 0 where the trace decode fills in a
  // clock, which is why ExpectSameRow does not compare them.
  EXPECT_EQ(fromLive[2].busClock, 0u);
  EXPECT_EQ(fromLive[2].slotCounters[0], 0u);
  EXPECT_EQ(fromTrace[2].busClock, 2340u);

  // The same search lines, without the clock and reset lines of the trace.
  std::vector<std::string> expected;
  for (const auto& line : traceLines) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    if (line.rfind("clock,", 0) != 0 && line.rfind("reset", 0) != 0) expected.push_back(line);
  }
  EXPECT_EQ(live.SearchTexts(), expected);
  // The end time is that of the last frame, not one period later: 15 frames give 14 * 20833 =
  // 291662 ns.
  EXPECT_EQ(TraceEndTime.Load().ns, (traffic.size() - 1) * 20833 % 1000000);
}

TEST(LiveDecoder, FlagsBecomeErrorsAndLines) {
  Live live;
  live.decoder->ParseLive();
  live.Add(Ping(), 0, 2, 48, 0x05);
  live.decoder->Flush();
  const auto sf = ReadIndex(live.tmp / "sf.idx");
  ASSERT_EQ(sf.size(), 1u);
  // 0x05 sets bit 0, parity, and bit 2, static sync. The raw byte is also kept in the rows field.
  EXPECT_EQ(sf[0].captureFlags, kErrParity | kErrStaticSync);
  EXPECT_EQ(sf[0].rows, 0x05u);
  EXPECT_EQ(sf[0].gpi, 0x5A);
  EXPECT_TRUE(sf[0].messageFlags & kMsgError);
  EXPECT_EQ(live.SearchTexts(), (std::vector<std::string>{"error static sync", "error parity"}));
  // Two errors on one frame give two search lines but a single record in errors.idx.
  EXPECT_EQ(ReadIndex(live.tmp / "errors.idx").size(), 1u);
}

TEST(LiveDecoder, ResetFlagWritesAResetRecordFirst) {
  Live live;
  live.decoder->ParseLive();
  live.Add(Ping(), 1000, 2, 48, 0x80);
  live.decoder->Flush();
  const auto sf = ReadIndex(live.tmp / "sf.idx");
  ASSERT_EQ(sf.size(), 2u);
  EXPECT_EQ(sf[0].type, kIdxReset);
  EXPECT_EQ(sf[1].type, kIdxFrame);
  // One message yields two rows, and the reset row takes the number of the frame it precedes
  // instead of using up one of its own.
  EXPECT_EQ(sf[0].frameNumber, sf[1].frameNumber);
}

TEST(LiveDecoder, ProgressSpins) {
  Live live;
  live.decoder->ParseLive();
  for (int i = 0; i < 98; ++i) live.Add(Ping(), i);
  EXPECT_EQ(live.detail.load(), 98);
  EXPECT_EQ(live.percent.load(), 0);
  // This is the 99th message; the 99 passed here is its time in ns. It wraps detail from 98 to 0
  // and moves percent up by one.
  live.Add(Ping(), 99);
  EXPECT_EQ(live.detail.load(), 0);
  EXPECT_EQ(live.percent.load(), 1);
  live.decoder->Flush();
  EXPECT_EQ(g_decoderStats.frameCount.load(), 99);
  EXPECT_EQ(g_decoderStats.sliceFrames[0].load(), 99);
}

TEST(LiveDecoder, ReadersSeeRecordsAfterFlushFiles) {
  Live live;
  live.decoder->ParseLive();
  live.Add(Ping(), 0);
  live.decoder->FlushFiles();
  EXPECT_EQ(ReadIndex(live.tmp / "sf.idx").size(), 1u);
  // Unlike FlushFiles, which lets the decode go on, Flush ends it. Neither adds an end record, so
  // the count stays 1.
  live.decoder->Flush();
  // After the end, messages are ignored.
  live.Add(Ping(), 0);
  EXPECT_EQ(ReadIndex(live.tmp / "sf.idx").size(), 1u);
}

}  // namespace
}  // namespace nelvo
