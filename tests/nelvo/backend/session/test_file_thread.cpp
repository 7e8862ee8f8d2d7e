// File thread jobs, trigger thread beeps and the write thread's live reader.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/session/trigger_thread.h"
#include "nelvo/backend/session/write_thread.h"
#include "platform/fakes.h"
#include "platform/files.h"
#include "platform/services.h"
#include "nelvo/backend/decode/bin2message.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/nelvo/backend/decode/test_user_port_trace.h"
#include "tests/support/temp_base.h"
#include "tests/support/test_file.h"
#include "tests/support/wait.h"

namespace nelvo {
namespace {

bool WaitFor(const std::function<bool()>& cond) {
  return qvo::test::WaitUntil(cond, qvo::test::kPatience, std::chrono::milliseconds(1));
}

struct CountingHost : FileJobHost {
  int ParseTrace(const std::filesystem::path& p) override {
    while (hold.load()) platform::SleepMs(1);
    std::lock_guard<std::mutex> lock(mutex);
    parsed.push_back(p);
    // Job 4 parses only once the recording has been closed.
    closedWhenParsed.push_back(RecordClosed.load());
    return 0;
  }
  int ParseMessages(const std::filesystem::path& p) override {
    while (hold.load()) platform::SleepMs(1);
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(p);
    return 0;
  }
  void ApplyMode(int mode) override { modes.push_back(mode); }
  std::mutex mutex;
  std::vector<std::filesystem::path> parsed;
  std::vector<std::filesystem::path> opened;
  std::vector<int> closedWhenParsed;
  std::vector<int> modes;
  std::atomic<bool> hold{false};
};

class FileThreadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Trigger1Beep = 0;
    Trigger2Beep = 0;
    AbortAll = false;
  }
  qvo::test::TempBase base_;
  platform::ScopedServices services_;
};

TEST_F(FileThreadTest, APendingJobIsNeverReplaced) {
  CountingHost host;
  FileThread files(nullptr, nullptr, &host);
  files.Start();
  // While the first job runs, a second one is refused, not swapped in.
  host.hold = true;
  EXPECT_TRUE(files.Post(kFileJobOpenTrace, base_.path() / "a.ktr"));
  ASSERT_TRUE(WaitFor([&] { return files.CurrentJob() == kFileJobOpenTrace; }));
  EXPECT_FALSE(files.Post(kFileJobCompile, base_.path() / "b.xml"));
  host.hold = false;
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 1 && files.Pending() == 0; }));
  EXPECT_EQ(host.opened, (std::vector<std::filesystem::path>{base_.path() / "a.ktr"}));
  EXPECT_TRUE(host.parsed.empty());
  EXPECT_EQ(host.modes, (std::vector<int>{2}));
  // Job 3 clears itself; an unknown code does not block the slot.
  EXPECT_TRUE(files.Post(kFileJobNothing, {}));
  ASSERT_TRUE(WaitFor([&] { return files.Pending() == 0; }));
  EXPECT_TRUE(files.Post(99, {}));
  ASSERT_TRUE(WaitFor([&] { return files.Pending() == 0; }));
  EXPECT_TRUE(files.Post(kFileJobOpenTrace, base_.path() / "c.ktr"));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 3; }));
}

TEST_F(FileThreadTest, ConvertJobClosesTheRecordingFirst) {
  CountingHost host;
  WriteThread writer;
  writer.CreateRecordFile();
  EXPECT_EQ(RecordClosed.load(), 0);
  AbortAll = true;
  FileThread files(&writer, nullptr, &host);
  files.Start();
  ASSERT_TRUE(files.Post(kFileJobConvertRecording, RecordFilePath()));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 1; }));
  EXPECT_EQ(host.closedWhenParsed, (std::vector<int>{1}));
  EXPECT_EQ(host.parsed, (std::vector<std::filesystem::path>{RecordTracePath()}));
  EXPECT_FALSE(AbortAll.load());
  EXPECT_TRUE(platform::Exists(RecordTracePath()));
}

// A chosen raw capture is converted on its own: the recording the write
// thread holds open stays open and its file keeps its bytes.
TEST_F(FileThreadTest, RawFileJobLeavesTheRecordingAlone) {
  CountingHost host;
  WriteThread writer;
  writer.CreateRecordFile();
  const auto raw = base_.path() / "copy.bin";
  ASSERT_TRUE(platform::AtomicWrite(raw, std::string(16, '\0')));
  FileThread files(&writer, nullptr, &host);
  files.Start();
  ASSERT_TRUE(files.Post(kFileJobConvertRawFile, raw));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 1; }));
  EXPECT_EQ(RecordClosed.load(), 0);
  EXPECT_EQ(host.parsed, (std::vector<std::filesystem::path>{RecordTracePath()}));
  EXPECT_EQ(host.modes, (std::vector<int>{3}));
  EXPECT_GT(platform::FileSize(RecordTracePath()), 0);
  EXPECT_EQ(files.LastResult(), 0);
  // A file that cannot be read decodes nothing.
  ASSERT_TRUE(files.Post(kFileJobConvertRawFile, base_.path() / "none.bin"));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 2; }));
  EXPECT_EQ(files.LastResult(), -4);
  EXPECT_EQ(host.parsed.size(), 1u);
  writer.CloseRecordWriteFile(writer.RecordGeneration());
}

// A raw signal capture is converted as stored (no frame recovery, the reset
// bit kept) into the recording's trace, which is then opened; a capture that
// cannot be read leaves the trace that is there untouched.
TEST_F(FileThreadTest, SignalDataImportConvertsTheCaptureAsStored) {
  CountingHost host;
  FileThread files(nullptr, nullptr, &host);
  files.Start();
  ASSERT_TRUE(platform::AtomicWrite(RecordTracePath(), "kept"));
  ASSERT_TRUE(files.Post(kFileJobImportSignalData, base_.path() / "none.raw"));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 1; }));
  EXPECT_EQ(files.LastResult(), -4);
  EXPECT_EQ(platform::ReadFile(RecordTracePath()).value_or(""), "kept");
  EXPECT_TRUE(host.opened.empty());

  uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
  const std::string records = test::RawRecord(1, 10, 48, 2, test::FrameBits(48, 2, cw, 1), cw, 0x80) +
                              test::RawRecord(2, 20, 48, 2, test::FrameBits(48, 2, cw, 2), cw);
  const auto raw = base_.path() / "tmp" / "grab.raw";
  ASSERT_TRUE(platform::AtomicWrite(raw, std::string(16, '\0') + records));
  ASSERT_TRUE(files.Post(kFileJobImportSignalData, raw));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 2; }));
  EXPECT_EQ(files.LastResult(), 0);
  EXPECT_EQ(host.opened, (std::vector<std::filesystem::path>{RecordTracePath()}));
  EXPECT_EQ(host.modes, (std::vector<int>{3}));
  EXPECT_EQ(files.CurrentTracePath(), RecordTracePath());
  TraceReader reader;
  ASSERT_TRUE(reader.Open(RecordTracePath()));
  TraceRecord rec;
  std::vector<uint8_t> statuses;
  while (reader.Next(rec) == TraceReadStatus::kRecord) {
    if (rec.head.kind == kKindFrame) statuses.push_back(rec.head.status);
  }
  EXPECT_EQ(statuses, (std::vector<uint8_t>{0x80, 0}));
}

// "Apply" of the data configuration: the user entry is read when the job
// runs, only the frames of its range get samples, and no other job is taken
// meanwhile.
TEST_F(FileThreadTest, UserDataConfigJobExtractsTheEntryForItsFrames) {
  const auto trace = base_.path() / "tmp" / "user.ktr";
  const uint32_t first = test::WriteUserPortTrace(trace, 3);
  ASSERT_EQ(DecodeTraceFile(trace), 0);
  CountingHost host;
  FileThread files(nullptr, nullptr, &host);
  files.Start();
  host.hold = true;
  ASSERT_TRUE(files.Post(kFileJobOpenTrace, trace));
  ASSERT_TRUE(WaitFor([&] { return files.CurrentJob() == kFileJobOpenTrace; }));
  EXPECT_FALSE(files.PostUserDataConfig(trace, first, first + 1));
  host.hold = false;
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 1 && files.Pending() == 0; }));

  {
    std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
    g_channelDefinitions[kUserChannel] = test::UserPortEntry();
  }
  ASSERT_TRUE(files.PostUserDataConfig(trace, first, first + 1));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 2; }));
  EXPECT_EQ(files.LastResult(), 0);
  const uint32_t word = test::kUserPortWord;
  EXPECT_EQ(test::UserPortSamples(base_.path() / "tmp"),
            (std::vector<std::pair<uint32_t, uint32_t>>{{first, word}, {first + 1, word}}));
  EXPECT_EQ(ReadDataChannelIndex(base_.path() / "tmp" / "datacfg.idx").size(), first + 2u);
  EXPECT_EQ(ProgressDetail.load(), -1);

  // Without its decode there is nothing to walk; the files are emptied.
  platform::Remove(base_.path() / "tmp" / "sf.idx");
  ASSERT_TRUE(files.PostUserDataConfig(trace, first, first + 1));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 3; }));
  EXPECT_EQ(files.LastResult(), -4);
  EXPECT_TRUE(test::UserPortSamples(base_.path() / "tmp").empty());
  std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
  g_channelDefinitions[kUserChannel] = ChannelDefinition{};
}

// A data profile saved after a compile holds the streams of that compile
// (stream "A1" is entry 1).
TEST_F(FileThreadTest, CompileJobPublishesItsStreamTable) {
  data_profile::Publish(StreamTable{});
  const auto xml = base_.path() / "streams.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml,
      "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n"
      "<DataStream Id=\"A1\">\r\n  <Structure Channels=\"1\" Interval=\"96\" Hstart=\"1\" Hstop=\"1\" "
      "Offset=\"0\" Length=\"12\" Protocol=\"0\" BlockPackingMode=\"1\" BlockGroupCount=\"1\" "
      "SubOffset=\"0\" />\r\n</DataStream>\r\n</Init>\r\n</Generate>\r\n"));
  FileThread files(nullptr, nullptr);
  files.Start();
  ASSERT_TRUE(files.Post(kFileJobCompile, xml));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 1; }));
  EXPECT_EQ(data_profile::Current()[1].U32(stream_field::kInterval), 96u);
}

TEST_F(FileThreadTest, EachTriggerFiringBeepsOnce) {
  TriggerThread t1, t2;
  // Checked by hand: two firings of trigger 1 within one check give one beep.
  t1.Init(0);
  t1.Stop();
  t2.Init(1);
  t2.Stop();
  t1.Check();
  Trigger1Beep = 1;
  Trigger1Beep.fetch_or(1);
  Trigger2Beep = 2;
  t1.Check();
  t1.Check();
  t2.Check();
  EXPECT_EQ(services_.beeper.beeps(), (std::vector<std::pair<int, int>>{{3000, 300}, {5000, 300}}));
  EXPECT_EQ(Trigger1Beep.load(), 0u);
  EXPECT_EQ(Trigger2Beep.load(), 0u);
}

struct Sink : LiveMessageSink {
  void Reset() override {}
  void AddMessage(const uint8_t*, uint32_t ms, uint32_t ns) override { times.emplace_back(ms, ns); }
  void Flush() override { ++flushes; }
  std::vector<std::pair<uint32_t, uint32_t>> times;
  int flushes = 0;
};

// Appends to lv.bin as the board thread does, keeping the reader's handle valid.
void AppendLive(const std::string& bytes) {
  std::FILE* f = qvo::test::OpenTestFile(LiveFilePath(), "ab");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string Message(uint32_t id, uint64_t tick) {
  std::string r(32, '\0');
  std::memcpy(&r[0], &id, 4);
  std::memcpy(&r[4], &tick, 8);
  const uint32_t marker = kLiveMarker;
  std::memcpy(&r[28], &marker, 4);
  return r;
}

TEST_F(FileThreadTest, LiveReaderTakesAThousandPerPassAndCountsTime) {
  Sink sink;
  WriteThread writer(&sink);
  TraceEndTime.Store(0, 0);
  writer.OpenLiveViewFile();
  EXPECT_EQ(writer.Mode(), 2);
  std::string lv;
  for (uint32_t i = 0; i < 1500; ++i) lv += Message(i, 1000 + i);
  // A tick below the previous one: the 48-bit counter wrapped.
  lv += Message(1500, 5);
  AppendLive(lv);
  writer.Pass();
  EXPECT_EQ(sink.times.size(), 1000u);
  writer.Pass();
  ASSERT_EQ(sink.times.size(), 1501u);
  EXPECT_EQ(LastLiveMessageId.load(), 1500u);
  EXPECT_EQ(ReadIdx.load(), 1501u * 32);
  EXPECT_EQ(sink.times[0], (std::pair<uint32_t, uint32_t>{0, 0}));
  // One tick of 9.9206 ns per record, the sum truncated once; then a wrap
  // of 2^48 - 1 - 2499 + 5 ticks.
  const double before = 1499 * 9.9206;
  EXPECT_EQ(sink.times[1499].second, static_cast<uint32_t>(before));
  const double wrapped = before + (281474976710655.0 + 5 - 2499) * 9.9206;
  EXPECT_NEAR(sink.times[1500].first * 1e6 + sink.times[1500].second, wrapped, wrapped * 1e-9);
  // During live view only, nothing is converted.
  EXPECT_EQ(FullReadIdx.load(), 0u);
  WriteIdx = ReadIdx.load();
  writer.Close();
  EXPECT_TRUE(writer.Idle());
  EXPECT_EQ(sink.flushes, 1);
}

TEST_F(FileThreadTest, LiveTimeCarriesIntoMilliseconds) {
  Sink sink;
  WriteThread writer(&sink);
  TraceEndTime.Store(7, 999999);
  writer.OpenLiveViewFile();
  // First record: no time passes; then 1 tick (9.92 ns) carries.
  AppendLive(Message(0, 100) + Message(1, 101));
  writer.Pass();
  ASSERT_EQ(sink.times.size(), 2u);
  EXPECT_EQ(sink.times[0], (std::pair<uint32_t, uint32_t>{7, 999999}));
  EXPECT_EQ(sink.times[1], (std::pair<uint32_t, uint32_t>{8, 8}));
}

// A corrupted tick (high bits set, or far below the previous one) moves the
// live time by whatever it says, modulo the range of the time words; the
// nanoseconds stay within a millisecond and the time goes on from there.
TEST_F(FileThreadTest, CorruptedTicksKeepTheLiveTimeWords) {
  const double scale = TickScale.load();
  TickScale = 9.9206;
  for (uint64_t tick : {~0ull - 1, 1ull << 63, (1ull << 56) + 3, 3648148361041368206ull, 14367761380043342254ull}) {
    SCOPED_TRACE(tick);
    platform::Remove(LiveFilePath());
    Sink sink;
    WriteThread writer(&sink);
    TraceEndTime.Store(0, 0);
    writer.OpenLiveViewFile();
    AppendLive(Message(0, 0) + Message(1, tick) + Message(2, tick + 1));
    writer.Pass();
    ASSERT_EQ(sink.times.size(), 3u);
    const double t = static_cast<double>(tick) * TickScale.load();
    // t itself is only good to some microseconds here.
    const auto ms = static_cast<uint32_t>(std::fmod(std::floor(t / 1e6), 4294967296.0));
    EXPECT_LE(sink.times[1].first - ms + 1, 2u) << sink.times[1].first << " " << ms;
    EXPECT_LT(sink.times[1].second, 1000000u);
    // One more tick: at most one millisecond carries.
    const uint64_t a = uint64_t{sink.times[1].first} * 1000000 + sink.times[1].second;
    const uint64_t b = uint64_t{sink.times[2].first} * 1000000 + sink.times[2].second;
    EXPECT_LE(b - a, 10u) << sink.times[1].first << " " << sink.times[1].second;
    WriteIdx = ReadIdx.load();
    writer.Close();
  }
  TickScale = scale;
}

}  // namespace
}  // namespace nelvo
