// The live view's times: a message's time is the ticks since the first
// message times the tick length, truncated once, as a trace's times are; the
// live decoder's files and an export made from them after the live view hold
// the same times.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/export/my_export.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/write_thread.h"
#include "nelvo/backend/unit/board_globals.h"
#include "platform/base.h"
#include "platform/fakes.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

// The live decoder proper, with the time each message was handed.
struct TimedDecoderSink : LiveMessageSink {
  void Reset() override { decoder.Reset(); }
  void AddMessage(const uint8_t record[kLiveRecordBytes], uint32_t ms, uint32_t ns) override {
    times.push_back(uint64_t{ms} * 1000000 + ns);
    decoder.AddMessage(record, ms, ns);
  }
  void Show() override { decoder.Show(); }
  void Flush() override { decoder.Flush(); }
  DecoderLiveSink decoder;
  std::vector<uint64_t> times;
};

TEST(WriteThreadLiveTime, AMillionMessagesKeepTheTracesTimes) {
  qvo::test::TempBase base;
  platform::ScopedServices services;
  const double scale = TickScale.load();
  TickScale = 9.9206;
  TraceEndTime.Store(0, 0);

  constexpr uint64_t kMessages = 1000001, kStep = 787, kFirstTick = 123456789;
  TimedDecoderSink sink;
  WriteThread writer(&sink);
  writer.OpenLiveViewFile();
  {
    // PINGs in 48 x 2 frames, as the board thread appends them.
    const std::vector<uint8_t> ping = test::LiveRecord(test::Ping(), 2, 48);
    std::vector<uint8_t> lv(kMessages * kLiveRecordBytes);
    for (uint64_t k = 0; k < kMessages; ++k) {
      uint8_t* rec = lv.data() + k * kLiveRecordBytes;
      std::memcpy(rec, ping.data(), kLiveRecordBytes);
      const auto id = static_cast<uint32_t>(k);
      const uint64_t tick = kFirstTick + k * kStep;
      std::memcpy(rec, &id, 4);
      std::memcpy(rec + 4, &tick, 8);
      std::memcpy(rec + 28, &kLiveMarker, 4);
    }
    int error = 0;
    ASSERT_TRUE(AppendLiveFile(lv.data(), lv.size(), &error)) << error;
  }
  // The end of the live view reads lv.bin to its end and ends the decode.
  writer.CloseLiveView();
  TickScale = scale;

  ASSERT_EQ(sink.times.size(), kMessages);
  EXPECT_EQ(sink.times.back() / 1000000, 7807u);
  EXPECT_NEAR(double(sink.times.back() % 1000000), 512200.0, 1.0);
  size_t wrong = 0, first = 0;
  for (uint64_t k = 0; k < kMessages; ++k) {
    const auto want = static_cast<uint64_t>(static_cast<double>(k * kStep) * 9.9206);
    if (sink.times[k] != want && wrong++ == 0) first = k;
  }
  EXPECT_EQ(wrong, 0u) << "first at message " << first << ": " << sink.times[first] << " ns, not "
                       << static_cast<uint64_t>(static_cast<double>(first * kStep) * 9.9206);
  const TraceTime::Value end = TraceEndTime.Load();
  EXPECT_EQ(uint64_t{end.ms} * 1000000 + end.ns, sink.times.back());

  // A control-word export made from the live lists: one line a message,
  // each with the time the message was handed.
  ExportSettings settings;
  settings.path = (base.path() / "words.csv").string();
  settings.kind = 1;
  ASSERT_EQ(MyExport(settings, platform::Folder("tmp")).ExportControlWords(), kExportDone);
  std::vector<uint64_t> exported;
  std::string lastLine;
  for (const std::string& line : platform::SplitLines(platform::ReadFile(settings.path).value_or(""))) {
    if (line.empty() || line[0] == ';') continue;
    const size_t comma = line.find(", ");
    ASSERT_NE(comma, std::string::npos) << line;
    exported.push_back(std::stoull(line.substr(comma + 2)));
    lastLine = line;
  }
  ASSERT_EQ(exported.size(), kMessages);
  EXPECT_TRUE(exported == sink.times) << "last line: " << lastLine;
  EXPECT_NEAR(double(exported.back()), 7807512200.0, 1.0) << lastLine;
}

}  // namespace
}  // namespace nelvo
