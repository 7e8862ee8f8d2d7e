// The file thread's jobs on the program's own path: an opened trace is
// decoded as such, a stopped recording's conversion waits behind a running
// compile, and ABORT stops only the job it was pressed for.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/session/compiler_board_host.h"
#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/convert/sig2bin.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"

namespace fs = std::filesystem;

namespace nelvo {
namespace {

using qvo::test::WaitFor;

// What the decode of the last job left: frames and commands counted, frame
// records in sf.idx.
struct Decoded {
  int frames = 0, pings = 0, reads = 0, writes = 0, staticSyncErrors = 0, frameRecords = 0;
  bool operator==(const Decoded&) const = default;
};

void PrintTo(const Decoded& d, std::ostream* os) {
  *os << "frames " << d.frames << " pings " << d.pings << " reads " << d.reads << " writes " << d.writes
      << " static sync errors " << d.staticSyncErrors << " frame records " << d.frameRecords;
}

Decoded LastDecode() {
  const DecoderStatistics& s = g_decoderStats;
  Decoded d;
  d.frames = static_cast<int>(s.frameCount.load());
  d.pings = static_cast<int>(s.pingCount.load());
  for (int i = 0; i < 16; ++i) {
    d.reads += static_cast<int>(s.readCount[i].load());
    d.writes += static_cast<int>(s.writeCount[i].load());
  }
  d.staticSyncErrors = static_cast<int>(s.lostStaticSyncCount.load());
  for (const IndexRecord& r : test::ReadIndex(platform::Folder("tmp") / "sf.idx")) d.frameRecords += r.type == kIdxFrame;
  return d;
}

// A trace as the analyzer's own signal import writes it: frames recovered
// from sampled bits, whose heads carry no control word. 8 pings, 2 reads
// and 4 writes.
fs::path ImportedTrace(const fs::path& folder) {
  const test::Cw ping = test::MakeCw(kOpPing, 0, 0);
  const test::Cw read = test::MakeCw(kOpRead, 0x20, 0);
  const test::Cw write = test::MakeCw(kOpWrite, 0x10, 0x5A);
  test::Stream s;
  int dyn = 1;
  for (const auto& [count, cw] : std::vector<std::pair<int, test::Cw>>{
           {3, ping}, {2, write}, {1, read}, {3, ping}, {2, write}, {1, read}, {2, ping}}) {
    dyn = s.AddRun(count, 2, 48, cw, dyn);
  }
  const std::string name = (folder / "imported").string();
  test::WriteSi1(name + ".si1", s.bits, 1500);
  Sig2Bin converter;
  EXPECT_EQ(converter.ConvertSamples(name), 0);
  return name + ".ktr";
}

// A trace of the older format: 28-byte heads, the control word only in the
// frame bits. 48 frames: a write, a read and a ping in turn.
fs::path OlderFormatTrace(const fs::path& folder) {
  const fs::path path = folder / "older.ktr";
  TraceWriter w;
  EXPECT_TRUE(w.Create(path));
  TraceRecordHead h;
  h.type = 1;
  uint64_t ns = 0;
  for (int i = 0; i < 48; ++i) {
    const DecodedControlWord word = i % 3 == 0   ? test::Access(kOpWrite, 2, 0x0010, 0x01)
                                    : i % 3 == 1 ? test::Access(kOpRead, 2, 0x0010, 0x00)
                                                 : test::Ping(std::vector<uint8_t>{});
    std::vector<uint8_t> slots(kFrameSlots);
    ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    cw.PlaceBits(word.raw, 2);
    h.kind = kKindFrame;
    h.columns = 2;
    h.rows = 48;
    h.timeMs = static_cast<uint32_t>(ns / 1000000);
    h.timeNs = static_cast<uint32_t>(ns % 1000000);
    EXPECT_TRUE(w.WriteLegacy(h, slots.data(), 2 * 48));
    ns += 20833;
  }
  h.kind = kKindEnd;
  h.columns = 0;
  h.rows = 0;
  EXPECT_TRUE(w.WriteLegacy(h, nullptr, 0));
  w.Close();
  return path;
}

// A small recording-like trace with 10 pings.
void TenPings(const fs::path& path) {
  test::TraceBuilder t(path);
  for (int i = 0; i < 10; ++i) t.Frame(test::Ping(std::vector<uint8_t>{}));
  t.End();
  t.Close();
}

// Capture is the main window's; these tests do not reach it.
struct FileJobsCommands : ProgramCommandBackend {
  using ProgramCommandBackend::ProgramCommandBackend;
  int StartFullRecording() override { return 0; }
  int StartMessageRecording() override { return 0; }
  int StopRecording() override { return 0; }
};

class FileJobs : public ::testing::Test {
 protected:
  // A program stopped earlier in this process leaves its exit flags.
  void SetUp() override {
    ExitRequest = false;
    BoardLoopExit = false;
  }
  void TearDown() override {
    ExitRequest = false;
    BoardLoopExit = false;
    AbortAll = false;
    SetCurrentTracePath({});
  }
  qvo::test::TempBase base_;
};

// Opening goes the way of the open command and the batch line: the
// program's file thread decodes the trace as an opened one.
TEST_F(FileJobs, OpenedTracesDecodeEveryFrameWithItsCommand) {
  struct Case {
    const char* what;
    fs::path (*make)(const fs::path&);
    Decoded want;
  };
  const Case cases[] = {
      {"imported from sampled signals", ImportedTrace, {14, 8, 2, 4, 0, 14}},
      {"older 28-byte heads", OlderFormatTrace, {48, 16, 16, 16, 0, 48}},
  };
  ProgramBackend program;
  program.Start();
  FileJobsCommands commands(*program.board_thread(), &program.file_thread());
  int jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path trace = c.make(base_.path());
    ASSERT_EQ(commands.OpenTrace(trace), 0);
    ++jobs;
    ASSERT_TRUE(WaitFor([&] { return program.file_thread().Finished() == jobs; }));
    EXPECT_EQ(program.file_thread().LastResult(), 0);
    EXPECT_EQ(LastDecode(), c.want);
  }
  program.Stop();
}

// Holds a compile at its start until released; otherwise the program's own
// link from the compiler to the unit.
class HeldCompilerHost : public BoardCompilerHost {
 public:
  using BoardCompilerHost::BoardCompilerHost;
  void LoadSettings(CompilerHardware& hardware, CompilerRegisters& registers) override {
    entered = true;
    while (hold.load()) platform::SleepMs(1);
    BoardCompilerHost::LoadSettings(hardware, registers);
  }
  std::atomic<bool> hold{true};
  std::atomic<bool> entered{false};
};

// The program's decoding host, held before a decode until released.
struct HeldJobHost : CommandFileJobHost {
  int ParseMessages(const fs::path& trace) override {
    Hold();
    return CommandFileJobHost::ParseMessages(trace);
  }
  int ParseTrace(const fs::path& trace) override {
    Hold();
    return CommandFileJobHost::ParseTrace(trace);
  }
  void Hold() {
    entered = true;
    while (hold.load()) platform::SleepMs(1);
  }
  std::atomic<bool> hold{false};
  std::atomic<bool> entered{false};
};

const std::string kEmptyTraffic = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n</Generate>\r\n";

// ABORT marks the open or conversion that runs or waits when it is pressed;
// the marked job stops and answers the aborted code, and every later open
// and import decodes in full.
TEST_F(FileJobs, AbortStopsOnlyTheJobItWasPressedFor) {
  enum class At { kNothing, kRunningOpen, kWaitingConversion };
  struct Case {
    const char* what;
    At at;
  };
  const Case cases[] = {
      {"after a live view stop, nothing runs", At::kNothing},
      {"an open is decoding", At::kRunningOpen},
      {"a conversion waits behind a compile", At::kWaitingConversion},
  };
  const fs::path vcd = base_.path() / "frames.vcd";
  fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd);
  const fs::path opened = base_.path() / "opened.ktr";
  TenPings(opened);
  const Decoded full{10, 10, 0, 0, 0, 10};
  const Decoded none{};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldJobHost host;
    BoardThread board(std::make_unique<nelvo::board>(fs::path(QVO_SIM_LIBRARY)));
    HeldCompilerHost compiler(board);
    FileThread files(nullptr, nullptr, &host);
    files.SetCompilerHost(&compiler);
    files.SetCloseWaitSteps(0);
    files.Start();
    int jobs = 0;
    switch (c.at) {
      case At::kNothing:
        EXPECT_FALSE(files.Abort());
        break;
      case At::kRunningOpen:
        host.hold = true;
        ASSERT_TRUE(files.Post(kFileJobOpenTrace, opened));
        ASSERT_TRUE(WaitFor([&] { return host.entered.load(); }));
        EXPECT_TRUE(files.Abort());
        host.hold = false;
        ++jobs;
        break;
      case At::kWaitingConversion: {
        TenPings(RecordTracePath());
        const fs::path xml = base_.path() / "traffic.xml";
        ASSERT_TRUE(platform::AtomicWrite(xml, kEmptyTraffic));
        ASSERT_TRUE(files.Post(kFileJobCompile, xml));
        ASSERT_TRUE(WaitFor([&] { return compiler.entered.load(); }));
        ASSERT_TRUE(files.Post(kFileJobConvertRecording, RecordFilePath()));
        EXPECT_TRUE(files.Abort());
        compiler.hold = false;
        jobs += 2;
        break;
      }
    }
    if (jobs > 0) {
      ASSERT_TRUE(WaitFor([&] { return files.Finished() == jobs && files.Pending() == 0; }));
      EXPECT_EQ(files.LastResult(), kDecodeAborted);
      EXPECT_EQ(LastDecode(), none);
    }
    EXPECT_FALSE(AbortAll.load());

    // Later jobs are not touched by the press.
    ASSERT_TRUE(files.Post(kFileJobOpenTrace, opened));
    ASSERT_TRUE(WaitFor([&] { return files.Finished() == jobs + 1; }));
    EXPECT_EQ(files.LastResult(), 0);
    EXPECT_EQ(LastDecode(), full);
    FileJobsCommands commands(board, &files);
    EXPECT_EQ(commands.ImportVcd(vcd, "\"", "!"), 0);
    EXPECT_GT(LastDecode().frameRecords, 0);
    files.Stop();
  }
}

// STOP while a compile runs: the recording's conversion waits behind it and
// the converted trace is decoded; the STOP itself does not wait.
class StopDuringCompile : public qvo::test::CaptureTest {
 protected:
  void SetUp() override {
    ExitRequest = false;
    BoardLoopExit = false;
    CaptureTest::SetUp();
  }
};

// Three writes to device 3, twice.
std::string SixWrites() {
  const std::string frame =
      "<Swframe Repeat=\"3\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
      "   <controlword opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0030\" Data=\"0x33\" />\r\n"
      "</Swframe>\r\n";
  return frame + frame;
}

TEST_F(StopDuringCompile, ConversionWaitsBehindTheCompile) {
  const GeneratorProgram program = Compile(SixWrites());
  const std::vector<qvo::test::BusFrame> expected = qvo::test::EmittedFrames(Tmp(), program);
  ASSERT_EQ(expected.size(), 6u);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);

  CommandFileJobHost host;
  FileThread files(&writer_, board_.get(), &host);
  HeldCompilerHost compiler(*board_);
  files.SetCompilerHost(&compiler);
  files.Start();
  const fs::path xml = base_.path() / "long.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, kEmptyTraffic));
  ASSERT_TRUE(files.Post(kFileJobCompile, xml));
  ASSERT_TRUE(WaitFor([&] { return compiler.entered.load(); }));

  // What the STOP handler does: stop, then hand over the conversion.
  EXPECT_EQ(board_->StopRecording(), 1);
  EXPECT_TRUE(files.Post(kFileJobConvertRecording, RecordFilePath()));
  EXPECT_EQ(files.CurrentJob(), kFileJobCompile);
  compiler.hold = false;

  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 2; }));
  EXPECT_EQ(files.LastResult(), 0);
  EXPECT_EQ(qvo::test::ReadTrace(Tmp() / "grabdata.ktr").frames, expected);
  EXPECT_EQ(LastDecode(), (Decoded{6, 0, 0, 6, 0, 6}));
  files.Stop();
}

// A new recording started while the old one's conversion still waits is not
// cut short by it: the conversion that runs is the new recording's.
TEST_F(StopDuringCompile, WaitingConversionLeavesANewRecordingAlone) {
  const GeneratorProgram program = Compile(SixWrites());
  const std::vector<qvo::test::BusFrame> expected = qvo::test::EmittedFrames(Tmp(), program);
  CommandFileJobHost host;
  FileThread files(&writer_, board_.get(), &host);
  HeldCompilerHost compiler(*board_);
  files.SetCompilerHost(&compiler);
  files.Start();
  const fs::path xml = base_.path() / "long.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, kEmptyTraffic));

  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  ASSERT_TRUE(files.Post(kFileJobCompile, xml));
  ASSERT_TRUE(WaitFor([&] { return compiler.entered.load(); }));
  EXPECT_EQ(board_->StopRecording(), 1);
  EXPECT_TRUE(files.Post(kFileJobConvertRecording, RecordFilePath()));

  // REC again before the compile ends; the waiting conversion runs meanwhile.
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  compiler.hold = false;
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 2; }));
  EXPECT_EQ(files.LastResult(), kDecodeAborted);
  EXPECT_EQ(RecordClosed.load(), 0);

  Play(program);
  EXPECT_EQ(board_->StopRecording(), 1);
  EXPECT_TRUE(files.Post(kFileJobConvertRecording, RecordFilePath()));
  ASSERT_TRUE(WaitFor([&] { return files.Finished() == 3; }));
  EXPECT_EQ(files.LastResult(), 0);
  EXPECT_EQ(qvo::test::ReadTrace(Tmp() / "grabdata.ktr").frames, expected);
  EXPECT_EQ(LastDecode(), (Decoded{6, 0, 0, 6, 0, 6}));
  files.Stop();
}

}  // namespace
}  // namespace nelvo
