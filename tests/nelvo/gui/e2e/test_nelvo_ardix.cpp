// Starts the analyzer program on the simulated unit in a fresh base folder
// and drives it only through the automation library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/unit/board_generator.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/text.h"
#include "plomar/generation/generation_run.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "tests/nelvo/backend/session/test_capture_plan.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/plomar/generation/composed_script.h"
#include "tests/support/ardix_client.h"
#include "tests/support/foreign_names.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/temp_base.h"

namespace {

using qvo::test::Until;

class NelvoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ardix_.ok()) << ::dlerror();
    ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  }

  // Waits for the program's first answer, opens the connection to the unit
  // and sets the hardware configuration, which must read back unchanged.
  void OpenAndConfigure(const int32_t (&want)[9]) {
    ASSERT_EQ(Until(ardix_.version, 323), 323);
    ASSERT_EQ(ardix_.open(), 0);
    ASSERT_EQ(Until(ardix_.connected, 0), 0);
    ASSERT_EQ(ardix_.hw_set(want[0], want[1], want[2], want[3], want[4], want[5], want[6], want[7], want[8]), 0);
    int32_t v[9] = {};
    ASSERT_EQ(ardix_.hw_get(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], want[i]) << i;
  }

  // Compiles the traffic and records it as the unit plays it to the end,
  // then saves the trace (which waits for the recording's conversion).
  void RecordPlayedTraffic(const std::filesystem::path& xml, const std::filesystem::path& saved) {
    ASSERT_EQ(ardix_.load_xml(xml.string().c_str()), 0);
    ASSERT_EQ(ardix_.record_start(), 0);
    ASSERT_EQ(Until(ardix_.action_status, 1), 1);
    // Play answers busy until the compile has written the generator file.
    const int ends = nelvo_.GeneratorEnds();
    ASSERT_EQ(Until(ardix_.play, 0), 0);
    ASSERT_TRUE(qvo::test::WaitUntil([&] { return nelvo_.GeneratorEnds() > ends; }));
    ASSERT_EQ(ardix_.record_stop(), 0);
    ASSERT_EQ(Until(ardix_.action_status, 0), 0);
    ASSERT_EQ(Until([&] { return ardix_.save_ktr(saved.string().c_str()); }, 0), 0);
  }

  // The unit configured, and a recording of endless writes and pings running.
  void RecordEndlessTraffic();

  qvo::test::TempBase base_;  // QVO_BASE for the program and the library
  qvo::test::ArdixClient ardix_{ARDIX_LIBRARY};
  qvo::test::NelvoProcess nelvo_;
};

}  // namespace

TEST_F(NelvoProgram, ServesOpenVersionHardwareConfigurationAndRecording) {
  OpenAndConfigure({1200, 1500, 1, 3072000, 0, 1, 0, 0, 3300});
  if (HasFatalFailure()) return;

  EXPECT_EQ(ardix_.action_status(), 0);
  EXPECT_EQ(ardix_.record_start(), 0);
  EXPECT_EQ(Until(ardix_.action_status, 1), 1);
  EXPECT_EQ(ardix_.record_stop(), 0);
  EXPECT_EQ(Until(ardix_.action_status, 0), 0);
}

namespace {

std::string Frame(const std::string& repeat, const std::string& cw) {
  return "<Swframe Repeat=\"" + repeat +
         "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
         "   <controlword " +
         cw + " />\r\n</Swframe>\r\n";
}

// A few frames with a loop: small enough to play within a tick or two.
std::string Traffic() {
  const std::string write = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string read = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n</Init>\r\n" + Frame("2", write) +
         "<Loop repeat=\"3\" >\r\n" + Frame("1", read) + Frame("2", ping) + "</Loop>\r\n" + Frame("1", write) +
         "</Generate>\r\n";
}

}  // namespace

// A FIFO or a device given to the library's file calls is refused at once
// as a missing file is, and the next file call is served.
TEST_F(NelvoProgram, APipeOrADeviceIsRefusedAsAMissingFile) {
  namespace fs = std::filesystem;
  OpenAndConfigure({1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300});
  if (HasFatalFailure()) return;
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, Traffic()));
  // Each FIFO's writing end lets go a thread of the program held in its
  // open once a second has passed, for the rest of the test.
  std::vector<std::unique_ptr<qvo::test::PipeWriter>> unblock;
  for (const char* name : {"x.tg", "x.ktr", "x.xml"}) {
    ASSERT_EQ(::mkfifo((base_.path() / name).c_str(), 0600), 0) << name;
    unblock.push_back(std::make_unique<qvo::test::PipeWriter>(base_.path() / name, std::chrono::seconds(1)));
  }
  struct Case {
    const char* call;
    int32_t (*function)(const char*);
    fs::path file;
  };
  const Case cases[] = {
      {"LoadTG", ardix_.load_tg, base_.path() / "x.tg"},
      {"OpenKTR", ardix_.open_ktr, base_.path() / "x.ktr"},
      {"LoadXML", ardix_.load_xml, base_.path() / "x.xml"},
      {"LoadXML", ardix_.load_xml, "/dev/zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.file.string());
    EXPECT_EQ(c.function(c.file.string().c_str()), -4);
    // The next file call is served: the compile of a small file is queued
    // as soon as the file thread is free, which takes moments.
    EXPECT_EQ(Until([&] { return ardix_.load_xml(xml.string().c_str()); }, 0, std::chrono::seconds(60)), 0);
    // No thread of the program waited a second for a writer.
    for (const auto& writer : unblock) EXPECT_FALSE(writer->Wrote()) << "an open waited for a writer";
  }
}

TEST_F(NelvoProgram, SavedRecordingOfPlayedTrafficHoldsTheCompiledFrames) {
  OpenAndConfigure({1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300});
  if (HasFatalFailure()) return;

  const std::filesystem::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, Traffic()));
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, base_.path() / "saved"));

  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(base_.path() / "traffic.tg", program));
  const std::vector<qvo::test::BusFrame> expected = qvo::test::EmittedFrames(base_.path() / "tmp", program);
  ASSERT_EQ(expected.size(), 2u + 3u * 3u + 1u);
  const qvo::test::TraceContents trace = qvo::test::ReadTrace(base_.path() / "saved.ktr");
  EXPECT_EQ(trace.frames, expected);

  // The decoded messages, counted from the index the decoder wrote.
  int pings = 0, reads = 0, writes = 0;
  {
    nelvo::IndexFileReader index;
    ASSERT_TRUE(index.Open(base_.path() / "tmp" / "sf.idx"));
    nelvo::IndexRecord r;
    for (uint64_t n = 0; n < index.Count() && index.Read(n, r); ++n) {
      if (r.type != nelvo::kIdxFrame) continue;
      nelvo::DecodedControlWord w;
      nelvo::ControlWord::Parse(w, r.controlBytes);
      pings += w.opCode == nelvo::kOpPing;
      reads += w.opCode == nelvo::kOpRead;
      writes += w.opCode == nelvo::kOpWrite;
    }
  }
  EXPECT_EQ(pings, 3 * 2);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(writes, 2 + 1);

  // Message export of every frame, device and type: one row per message.
  const std::filesystem::path csv = base_.path() / "messages.csv";
  ASSERT_EQ(Until([&] { return ardix_.export_msg(0, 0, 0, 1, 0xFFFF, 7, csv.string().c_str()); }, 0), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(csv, lines));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "; Export CSV file from ZiravOvor " + csv.string() + "   ");
  EXPECT_EQ(lines[4], "; Function(Read/Write), Device Address, Register Address, Data, Time stamp");
  EXPECT_EQ(lines[7], "; All frames ");
  EXPECT_EQ(lines[8], "; All devices ");
  int pingRows = 0, readRows = 0, writeRows = 0, rows = 0;
  for (size_t i = 9; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    ++rows;
    pingRows += lines[i].rfind("Ping, ", 0) == 0;
    readRows += lines[i].rfind("Read,0x2,0x0020,", 0) == 0;
    writeRows += lines[i].rfind("Write,0x1,0x0010,0x11, ", 0) == 0;
  }
  EXPECT_EQ(rows, pings + reads + writes);
  EXPECT_EQ(pingRows, pings);
  EXPECT_EQ(readRows, reads);
  EXPECT_EQ(writeRows, writes);

  // The saved copy opens as a trace of its own.
  EXPECT_EQ(ardix_.open_ktr((base_.path() / "saved.ktr").string().c_str()), 0);
  EXPECT_EQ(ardix_.open_ktr((base_.path() / "missing.ktr").string().c_str()), -4);
}

// Ports 2 of devices 1 and 2 set up, then port 2 of every device enabled by
// one broadcast write: the ports never set up keep their window at column 0,
// the control word's, and carry no sample; the two set up export every
// sample they carried.
TEST_F(NelvoProgram, BroadcastEnabledPortsWithoutAWindowExportNoSample) {
  OpenAndConfigure({1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300});
  if (HasFatalFailure()) return;
  const std::filesystem::path xml = base_.path() / "streams.xml";
  std::filesystem::copy_file(std::filesystem::path(QVO_TEST_DATA) / "plomar_trace" / "stream_samples_traffic.xml", xml);
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, base_.path() / "streams"));

  // Kind 4 of every frame and channel: the rows, frame, slot and value each.
  const auto exportRows = [&](int device) {
    const std::filesystem::path csv = base_.path() / ("port_" + std::to_string(device) + ".csv");
    EXPECT_EQ(Until([&] { return ardix_.export_data(0, 0, 0, 1, device * 15 + 2, 0, csv.string().c_str()); }, 0), 0);
    std::vector<std::string> rows;
    for (const std::string& line : platform::SplitLines(platform::ReadFile(csv).value_or("")))
      if (!line.empty() && line[0] != ';') rows.push_back(line);
    return rows;
  };
  // The samples of the port's files, as the decoder wrote them.
  const auto portSamples = [&](int device) {
    const std::filesystem::path tmp = base_.path() / "tmp";
    const std::string bin = platform::ReadFile(tmp / nelvo::PortFileName(device, 2, ".bin")).value_or("");
    const auto le = [&](uint64_t at, int bytes) {
      uint32_t v = 0;
      for (int b = 0; b < bytes; ++b) v |= uint32_t(uint8_t(bin[at + b])) << (8 * b);
      return v;
    };
    std::vector<std::string> rows;
    for (const nelvo::DataBlockRef& ref : nelvo::ReadDataChannelIndex(tmp / nelvo::PortFileName(device, 2, ".idx"))) {
      if (!ref.hasData || ref.offset + 2 > bin.size()) continue;
      const uint32_t head = le(ref.offset, 2);
      const int size = (head >> 12) == 4 ? 4 : int(head >> 12) + 1;
      for (uint32_t k = 0, at = uint32_t(ref.offset) + 2; k < (head & 0xFFF) && at + 4 + size <= bin.size(); ++k) {
        const uint32_t tag = le(at, 4);
        char row[80];
        std::snprintf(row, sizeof row, "%u,%u,%u,%u,0x%08x;", ref.frameNumber, tag & 0xFFF, (tag >> 16) & 3,
                      ((tag >> 12) & 15) + 1, le(at + 4, size));
        rows.emplace_back(row);
        at += 4 + size;
      }
    }
    return rows;
  };

  EXPECT_EQ(exportRows(0), std::vector<std::string>{}) << "device 0's port 2 exported samples";
  EXPECT_EQ(exportRows(5), std::vector<std::string>{}) << "device 5's port 2 exported samples";
  // A 16-bit sample every 768 slots of 48 x 4 frames over the 4,800 frames
  // of the loop, and an 8-bit one every 768 slots.
  for (int device : {1, 2}) {
    SCOPED_TRACE(device);
    const std::vector<std::string> rows = exportRows(device);
    EXPECT_GE(rows.size(), size_t{1200});
    EXPECT_EQ(rows, portSamples(device));
  }
}

// ---- recordings of played traffic, one program for every case ----

namespace {

const std::string kWrite = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
const std::string kWrite2 = "opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0030\" Data=\"0x33\"";
const std::string kRead = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
const std::string kPing = "opcode=\"ping\" ssp=\"1\"";
// Sets the clock-stop bit of the bus's clock control register.
const std::string kClockStop = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0044\" Data=\"0x02\"";
// Five frames, told apart by their control words.
const std::string kFive = Frame("1", kWrite) + Frame("1", kPing) + Frame("1", kRead) + Frame("1", kWrite2) +
                          Frame("1", "opcode=\"read\" DeviceAddress=\"3\" RegisterAddress=\"0x0031\" Data=\"0x00\"");

// The whole frames the program has written to its capture file so far.
size_t CapturedFrames(const std::filesystem::path& raw) {
  const std::string bytes = platform::ReadFile(raw).value_or("");
  size_t frames = 0;
  for (size_t p = nelvo::kRawHeaderBytes; p + nelvo::kRawHeadBytes <= bytes.size();) {
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.data() + p);
    const size_t length = nelvo::kRawHeadBytes + nelvo::RawDataBytes(head) + nelvo::kRawTailBytes;
    if (p + length > bytes.size()) break;
    frames += head[12] != 0;  // a frame shape, not unframed bits
    p += length;
  }
  return frames;
}

// Traffic at the given bus clock; `clockExtra` adds attributes to its clock
// tag.
std::string Doc(const std::string& body, int clock, const std::string& clockExtra = "") {
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"" + std::to_string(clock) +
         "\" " + clockExtra + " />\r\n</Init>\r\n" + body + "</Generate>\r\n";
}

std::string Loop(const std::string& repeat, const std::string& body) {
  return "<Loop repeat=\"" + repeat + "\" >\r\n" + body + "</Loop>\r\n";
}

struct RecordCase {
  const char* what;
  std::string body;
  size_t frames;    // frames the compiler emits
  size_t carried;   // of these, the frames the bus carries
  bool playFirst;   // Play issued right after the start, before the run is seen
  int playAfterMs;  // else Play this long after the run is seen
  int clock;        // bus clock in Hz
};

// The analyzer started once for all recording cases, in a base folder of its own.
class NelvoRecording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = new qvo::test::TempBase();
    ardix_ = new qvo::test::ArdixClient(ARDIX_LIBRARY);
    nelvo_ = new qvo::test::NelvoProcess();
    nelvo_->Start(NELVO_PROGRAM);
    // A program of its own, also when the suite is run again in one process.
    opened_ = false;
  }
  static void TearDownTestSuite() {
    delete nelvo_;
    delete ardix_;
    delete base_;
  }
  void SetUp() override {
    ASSERT_TRUE(ardix_->ok()) << ::dlerror();
    ASSERT_TRUE(nelvo_->Running());
    if (!opened_) {
      ASSERT_EQ(Until(ardix_->version, 323), 323);
      ASSERT_EQ(ardix_->open(), 0);
      ASSERT_EQ(Until(ardix_->connected, 0), 0);
      ASSERT_EQ(ardix_->hw_set(1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300), 0);
      opened_ = true;
    }
  }
  // Compiles the traffic and waits for the generator file beside the XML.
  void Load(const std::string& name, const std::string& body, int clock, const std::string& clockExtra = "") {
    xml_ = base_->path() / (name + ".xml");
    ASSERT_TRUE(platform::AtomicWrite(xml_, Doc(body, clock, clockExtra)));
    LoadWritten();
  }
  // The same for the traffic XML written at xml_.
  void LoadWritten() {
    std::filesystem::path tg = xml_;
    tg.replace_extension("tg");
    ASSERT_EQ(ardix_->load_xml(xml_.string().c_str()), 0);
    const std::filesystem::path sws = base_->path() / "tmp" / "script.sws";
    ASSERT_TRUE(qvo::test::WaitUntil([&] { return platform::Exists(tg) && platform::Exists(sws); }));
    ASSERT_TRUE(nelvo::LoadGeneratorProgram(tg, program_));
  }

  // Stops, saves and reads the saved trace back.
  qvo::test::TraceContents StopAndSave(const std::string& name) {
    EXPECT_EQ(ardix_->record_stop(), 0);
    EXPECT_EQ(Until(ardix_->action_status, 0), 0);
    const std::filesystem::path saved = base_->path() / name;
    EXPECT_EQ(Until([&] { return ardix_->save_ktr(saved.string().c_str()); }, 0), 0);
    std::filesystem::path ktr = saved;
    ktr += ".ktr";
    return qvo::test::ReadTrace(ktr);
  }

  static inline qvo::test::TempBase* base_ = nullptr;
  static inline qvo::test::ArdixClient* ardix_ = nullptr;
  static inline qvo::test::NelvoProcess* nelvo_ = nullptr;
  static inline bool opened_ = false;
  std::filesystem::path Captured() const { return base_->path() / "tmp" / "grabdata.bin"; }

  std::filesystem::path xml_;
  nelvo::GeneratorProgram program_;
};

}  // namespace

TEST_F(NelvoRecording, SavedTraceHoldsEveryEmittedFrameInOrder) {
  const std::string pings4 = Frame("4", kPing);
  const std::string writes3 = Loop("3", Frame("1", kWrite));
  const std::string reads2 = Frame("2", kRead);
  // A write of the clock-stop bit stops the bus clock after the next frame;
  // nothing restarts it here, so the bus carries no more of that traffic.
  const std::string clockStops = Loop("3", Frame("1", kClockStop));
  const RecordCase cases[] = {
      {"one frame", Frame("1", kPing), 1, 1, false, 0, 3072000},
      {"nine frames", pings4 + writes3 + reads2, 9, 9, false, 0, 3072000},
      {"forty-nine frames, Play half a second after the start", pings4 + writes3 + reads2 + Frame("40", kPing), 49, 49,
       false, 500, 3072000},
      {"forty-nine frames at 12.288 MHz", pings4 + writes3 + reads2 + Frame("40", kPing), 49, 49, false, 0, 12288000},
      {"repeat count in a single-frame loop body", Loop("4", Frame("5", kWrite2)) + Frame("1", kPing), 21, 21, false, 0,
       3072000},
      {"ten thousand frames", Loop("2000", kFive), 10000, 10000, false, 0, 3072000},
      {"play right after the start", pings4 + writes3 + reads2 + Frame("40", kPing), 49, 49, true, 0, 3072000},
      {"clock-stop writes", pings4 + clockStops + reads2 + Frame("40", kPing), 49, 6, false, 0, 3072000},
      // The next play starts on a running clock again.
      {"forty-nine frames after a clock stop", pings4 + writes3 + reads2 + Frame("40", kPing), 49, 49, false, 0,
       3072000},
  };
  int n = 0;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "case" + std::to_string(n++);
    Load(name, c.body, c.clock);
    if (HasFatalFailure()) return;
    const std::vector<qvo::test::BusFrame> expected = qvo::test::EmittedFrames(base_->path() / "tmp", program_);
    ASSERT_EQ(expected.size(), c.frames);

    ASSERT_EQ(ardix_->record_start(), 0);
    const int ends = nelvo_->GeneratorEnds();
    // Play answers busy until the compile has finished.
    if (c.playFirst) {
      ASSERT_EQ(Until(ardix_->play, 0), 0);
      ASSERT_EQ(Until(ardix_->action_status, 1), 1);
    } else {
      ASSERT_EQ(Until(ardix_->action_status, 1), 1);
      platform::SleepMs(c.playAfterMs);
      ASSERT_EQ(Until(ardix_->play, 0), 0);
    }
    if (c.carried == c.frames) {
      ASSERT_TRUE(qvo::test::WaitUntil([&] { return nelvo_->GeneratorEnds() > ends; }));
    } else {
      // A stopped clock holds the generator before the end of its image:
      // there is no end to wait for, and the unit hands its few frames over
      // only with the stop; they are on the bus within the first
      // milliseconds.
      platform::SleepMs(300);
    }
    const qvo::test::TraceContents trace = StopAndSave(name);
    ASSERT_EQ(trace.frames.size(), c.carried);
    for (size_t i = 0; i < c.carried; ++i) {
      ASSERT_EQ(trace.frames[i], expected[i]) << "frame " << i;
    }
  }
}

// AutoRestart counts 100 ms units: "5" restarts a stopped clock 600 to
// 800 ms after the stop, on the third 200 ms tick of the status bar after
// the one that first sees it, never before the delay asked for; the
// trace's time steps across the stop by the time the clock was held. A busy
// machine serves the tick later, so the hold is bounded by the time the
// play took, not by a figure.
TEST_F(NelvoRecording, ClockRestartsAfterTheDelayTheTrafficAsks) {
  const std::string body = Frame("4", kPing) + Frame("1", kClockStop) + Frame("40", kPing);
  Load("restart", body, 3072000, "AutoRestart=\"5\"");
  if (HasFatalFailure()) return;
  ASSERT_EQ(ardix_->record_start(), 0);
  ASSERT_EQ(Until(ardix_->action_status, 1), 1);
  const int ends = nelvo_->GeneratorEnds();
  const auto played = std::chrono::steady_clock::now();
  ASSERT_EQ(Until(ardix_->play, 0), 0);
  // The restarted clock plays the traffic to its end.
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return nelvo_->GeneratorEnds() > ends; }));
  const uint64_t playNs = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - played).count());
  const qvo::test::TraceContents trace = StopAndSave("restart");
  ASSERT_EQ(trace.frames.size(), 45u);
  uint64_t last = 0, step = 0;
  bool first = true;
  for (const auto& h : trace.heads) {
    if (h.kind != nelvo::kKindFrame) continue;
    if (!first) step = std::max(step, h.TimeNsTotal() - last);
    last = h.TimeNsTotal();
    first = false;
  }
  EXPECT_GE(step, 200'000'000u);
  EXPECT_LE(step, playNs);
}

// The script builder's ACTIVATE CLOCK STOP with "auto restart after 200 ms",
// once and twice in a script, each played and recorded ten times: the
// analyzer's own status tick restarts the clock at every stop, so the play
// ends without a press, and never before 200 ms have passed from the end of
// the stopping frame to the frame after the hold. A busy machine serves the
// tick later, which only lengthens the hold.
TEST_F(NelvoRecording, AComposedAutoRestartHoldsTheClockForTheDelayAsked) {
  namespace pm = plomar::Messages;
  constexpr int kBusClock = 12288000;
  for (const int stops : {1, 2}) {
    SCOPED_TRACE(std::to_string(stops) + " stops");
    xml_ = base_->path() / ("composed_stop" + std::to_string(stops) + ".xml");
    std::string failure;
    const int generated = plomar::test::FinalizeComposedScript(
        [stops] {
          // The play starts on the tick that serves PLAY: 12,800 PINGs (some
          // 50 ms of bus) put the first stop well inside the next tick's
          // 200 ms. A later stop comes moments after the restart before it,
          // before the next tick.
          pm::F_FrameBegin();
          pm::EventList.back().ParameterValue[0] = "12800";
          pm::F_Ping();
          for (int stop = 0; stop < stops; ++stop) {
            pm::F_PrepareClockStop();
            pm::F_ActivateClockStop();
            for (int i = 0; i < 6; ++i) {
              pm::F_FrameBegin();
              pm::F_Ping();
            }
          }
        },
        xml_, failure,
        [](plomar::generation::GenerationSnapshot& snapshot) {
          snapshot.xml.iBootFrequency = kBusClock;
          snapshot.xml.flgEnableAutoRestart = 1;
          snapshot.xml.iRestartDelay = 200;
        });
    ASSERT_EQ(generated, 0) << failure;
    ASSERT_NE(platform::ReadFile(xml_).value_or("").find("AutoRestart=\"2\""), std::string::npos);
    LoadWritten();
    if (HasFatalFailure()) return;

    // The pings before the first stop; for each stop its two writes, the
    // stopping frame and the pings after the hold.
    const std::filesystem::path tmp = base_->path() / "tmp";
    const std::vector<qvo::test::Planned> plan = qvo::test::PlanOf(tmp, qvo::test::EmittedFrames(tmp, program_));
    ASSERT_EQ(plan.size(), 12800u + stops * (2 + 1 + 6));
    std::vector<size_t> after;
    for (size_t k = 0; k < plan.size(); ++k) {
      if (plan[k].afterHold) after.push_back(k);
    }
    ASSERT_EQ(after.size(), static_cast<size_t>(stops));
    std::vector<qvo::test::BusFrame> want;
    for (const qvo::test::Planned& p : plan) want.push_back(p.frame);
    // A nibble is half a period of the bus clock.
    std::vector<double> playedNs;
    for (size_t n = 0; n < after.size(); ++n) {
      const size_t k = after[n];
      ASSERT_EQ(k, 12803u + 9 * n);
      ASSERT_TRUE(qvo::test::ClockStopWrite(plan[k - 2].frame)) << k;
      playedNs.push_back(static_cast<double>(plan[k].nibble - plan[k - 1].nibble) * 5e8 / kBusClock);
    }

    for (int play = 0; play < 10; ++play) {
      SCOPED_TRACE("play " + std::to_string(play));
      ASSERT_EQ(ardix_->record_start(), 0);
      ASSERT_EQ(Until(ardix_->action_status, 1), 1);
      const int ends = nelvo_->GeneratorEnds();
      ASSERT_EQ(Until(ardix_->play, 0), 0);
      // The restarted clock plays the traffic to its end.
      ASSERT_TRUE(qvo::test::WaitUntil([&] { return nelvo_->GeneratorEnds() > ends; }));
      const qvo::test::TraceContents trace =
          StopAndSave("composed_stop" + std::to_string(stops) + "_" + std::to_string(play));
      ASSERT_EQ(trace.frames, want);
      std::vector<double> times;
      for (const auto& h : trace.heads) {
        if (h.kind == nelvo::kKindFrame) times.push_back(static_cast<double>(h.TimeNsTotal()));
      }
      ASSERT_EQ(times.size(), plan.size());
      for (size_t n = 0; n < after.size(); ++n) {
        const size_t k = after[n];
        EXPECT_GE(times[k] - times[k - 1] - playedNs[n], 200e6) << "stop " << n + 1;
      }
    }
  }
}

TEST_F(NelvoRecording, RecordingStoppedWhileTheUnitSendsHoldsAnUnbrokenRun) {
  // The loop body's frames, then the same body played without end; Play
  // comes before the recording starts and the stop while the bus is busy.
  // A slow bus keeps the recording short.
  Load("body", kFive, 96000);
  if (HasFatalFailure()) return;
  const std::vector<qvo::test::BusFrame> body = qvo::test::EmittedFrames(base_->path() / "tmp", program_);
  ASSERT_EQ(body.size(), 5u);
  Load("endless", Loop("infinite", kFive), 96000);
  if (HasFatalFailure()) return;
  ASSERT_EQ(Until(ardix_->play, 0), 0);
  ASSERT_EQ(ardix_->record_start(), 0);
  ASSERT_EQ(Until(ardix_->action_status, 1), 1);
  // Stopped while the bus still carries the endless loop, once the capture
  // holds more than the frames checked below.
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return CapturedFrames(Captured()) >= 120; }));
  const qvo::test::TraceContents trace = StopAndSave("endless");
  EXPECT_EQ(ardix_->play_stop(), 0);
  ASSERT_GE(trace.frames.size(), 100u);
  // The parity bit runs on from one repetition of the body into the next, so
  // a repetition need not carry the bits of the body played once: the frames
  // are compared without it, and the unit found no parity error.
  auto withoutPar = [](qvo::test::BusFrame f) {
    const size_t par = size_t{f.cols} * 45;
    if (f.bits.size() > par) f.bits[par] = '-';
    return f;
  };
  size_t k = 0;
  while (k < body.size() && !(withoutPar(body[k]) == withoutPar(trace.frames[0]))) ++k;
  ASSERT_LT(k, body.size());
  for (size_t i = 0; i < trace.frames.size(); ++i) {
    ASSERT_EQ(withoutPar(trace.frames[i]), withoutPar(body[(k + i) % body.size()])) << "frame " << i;
  }
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame) {
      ASSERT_EQ(h.flags & nelvo::kTraceFlagParity, 0u);
    }
  }
  // Numbered by the unit without a gap, and no part-frame at either end.
  std::vector<uint32_t> ids;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame || h.kind == nelvo::kKindUnframed) ids.push_back(h.frameId);
  }
  ASSERT_EQ(ids.size(), trace.frames.size());
  for (size_t i = 1; i < ids.size(); ++i) ASSERT_EQ(ids[i], ids[i - 1] + 1) << i;
}

namespace {

// The files of tmp whose name starts with `prefix`.
std::vector<std::filesystem::path> TmpFiles(const std::filesystem::path& tmp, const std::string& prefix) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(tmp)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

void NelvoProgram::RecordEndlessTraffic() {
  OpenAndConfigure({1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300});
  if (HasFatalFailure()) return;
  const std::filesystem::path xml = base_.path() / "endless.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, Doc(Loop("infinite", Frame("1", kWrite) + Frame("1", kPing)), 3072000)));
  ASSERT_EQ(ardix_.load_xml(xml.string().c_str()), 0);
  ASSERT_EQ(ardix_.record_start(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 1), 1);
  ASSERT_EQ(Until(ardix_.play, 0), 0);
}

// An X server of the test's own ends with its last client: a test that
// kills the program holds a connection while the program is down.
class DisplayHold {
 public:
  DisplayHold() {
    x11_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(void*)>(::dlsym(x11_, "XCloseDisplay"));
    if (open != nullptr && close_ != nullptr) display_ = open(nullptr);
  }
  ~DisplayHold() {
    if (display_ != nullptr) close_(display_);
  }
  DisplayHold(const DisplayHold&) = delete;
  DisplayHold& operator=(const DisplayHold&) = delete;
  bool ok() const { return display_ != nullptr; }

 private:
  void* x11_ = nullptr;
  void* display_ = nullptr;
  int (*close_)(void*) = nullptr;
};

}  // namespace

// The analyzer killed during a recording: the next start keeps the raw
// capture and its trace under names of their own, converts the capture whole
// into that trace, and removes what a killed save left; a clean run after it
// keeps nothing more.
TEST_F(NelvoProgram, AKilledRecordingIsKeptAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(RecordEndlessTraffic());
  const std::filesystem::path tmp = base_.path() / "tmp";
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return CapturedFrames(tmp / "grabdata.bin") > 20000; }));
  // What a save killed half way leaves: one of a process that is gone, one
  // of a process that runs (this one).
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::filesystem::path stale = tmp / (".saved.ktr.tmp" + std::to_string(gone) + "_0");
  const std::filesystem::path live = tmp / (".saved.ktr.tmp" + std::to_string(::getpid()) + "_0");
  ASSERT_TRUE(platform::AtomicWrite(stale, "part"));
  ASSERT_TRUE(platform::AtomicWrite(live, "part"));
  DisplayHold hold;
  ASSERT_TRUE(hold.ok());
  nelvo_.Kill();
  const size_t captured = CapturedFrames(tmp / "grabdata.bin");

  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323);
  // The start converts the kept capture whole into the kept trace, which
  // before held only what was converted before the kill; the conversion's
  // own file is gone once it is done.
  std::vector<std::filesystem::path> raw;
  qvo::test::TraceContents kept;
  EXPECT_TRUE(qvo::test::WaitUntil([&] {
    raw = TmpFiles(tmp, "recovered_");
    if (raw.size() != 2 || raw[1].extension() != ".ktr") return false;
    kept = qvo::test::ReadTrace(raw[1]);
    return !kept.heads.empty() && kept.heads.back().kind == nelvo::kKindEnd;
  })) << "the kept trace has no end record";
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].extension(), ".bin");
  EXPECT_EQ(raw[1].extension(), ".ktr");
  EXPECT_EQ(CapturedFrames(raw[0]), captured);
  EXPECT_EQ(kept.frames.size(), captured);
  EXPECT_FALSE(platform::Exists(tmp / "grabdata.bin"));
  EXPECT_FALSE(platform::Exists(stale));
  EXPECT_TRUE(platform::Exists(live));

  // A recording stopped and converted, then a clean end and start: nothing
  // more is kept.
  ASSERT_EQ(ardix_.open(), 0);
  ASSERT_EQ(Until(ardix_.connected, 0), 0);
  ASSERT_EQ(ardix_.record_start(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 1), 1);
  ASSERT_EQ(ardix_.record_stop(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 0), 0);
  const std::filesystem::path saved = base_.path() / "clean";
  ASSERT_EQ(Until([&] { return ardix_.save_ktr(saved.string().c_str()); }, 0), 0);
  nelvo_.Stop();
  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323);
  EXPECT_EQ(TmpFiles(tmp, "recovered_"), raw);
}

namespace {

// True once the trace ends in its end record, as the stop's conversion closes it.
bool TraceClosed(const std::filesystem::path& trace) {
  nelvo::TraceReader reader;
  nelvo::TraceRecordHead end;
  return reader.Open(trace) && reader.ReadEndRecord(end) && end.kind == nelvo::kKindEnd;
}

}  // namespace

// The library never follows a link at the clients' lock or queue file: a
// link at the queue leaves the calls served and the file it names as it
// was; a link at the lock refuses every call with -3 before a command is
// written. Nothing is created where a dangling link points.
TEST_F(NelvoProgram, ClientsNeverFollowALinkAtTheLockOrTheQueue) {
  namespace fs = std::filesystem;
  ASSERT_EQ(Until(ardix_.version, 323), 323);
  qvo::test::OutsideFolder outside;
  ASSERT_FALSE(outside.path.empty());
  const fs::path tmp = base_.path() / "tmp";
  const fs::path lock = tmp / "__cmd.lock";
  const fs::path queue = tmp / "__cmd.queue";
  const fs::path nowhere = outside.path / "nowhere";
  const fs::path kept = outside.path / "kept.bin";
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += static_cast<char>(0xA0 + i);
  ASSERT_TRUE(platform::AtomicWrite(kept, bytes));
  const auto link = [](const fs::path& target, const fs::path& at) {
    std::error_code ec;
    fs::remove(at, ec);
    fs::create_symlink(target, at, ec);
    return !ec;
  };

  ASSERT_TRUE(link(nowhere, queue));
  EXPECT_EQ(ardix_.version(), 323);
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));

  ASSERT_TRUE(link(kept, queue));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ardix_.version(), 323) << i;
  int32_t v[9] = {};
  EXPECT_EQ(ardix_.hw_get(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]), 0);
  EXPECT_EQ(platform::ReadFile(kept).value_or("<none>"), bytes);

  for (const fs::path& target : {nowhere, kept}) {
    SCOPED_TRACE(target.filename().string());
    ASSERT_TRUE(link(target, lock));
    EXPECT_EQ(ardix_.version(), -3);
    EXPECT_EQ(ardix_.action_status(), -3);
    EXPECT_EQ(ardix_.connected(), -3);
    EXPECT_EQ(ardix_.hw_get(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]), -3);
    EXPECT_EQ(ardix_.open(), -3);
    EXPECT_FALSE(platform::Exists(tmp / "__cmd.txt"));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(platform::ReadFile(kept).value_or("<none>"), bytes);

  // Both files plain again: served as before.
  fs::remove(lock);
  fs::remove(queue);
  EXPECT_EQ(ardix_.version(), 323);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(queue)));
}

// Killed during the decode that follows a stop: the recording, which the
// user has not seen, is kept at the next start under names of its own; its
// trace is whole, so it is kept as it was, with every frame of the capture.
TEST_F(NelvoProgram, AKillDuringTheDecodeAfterAStopKeepsTheRecording) {
  ASSERT_NO_FATAL_FAILURE(RecordEndlessTraffic());
  const std::filesystem::path tmp = base_.path() / "tmp";
  // Enough frames that their decode outlasts a poll of the trace.
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return CapturedFrames(tmp / "grabdata.bin") > 100000; }));
  DisplayHold hold;
  ASSERT_TRUE(hold.ok());
  ASSERT_EQ(ardix_.record_stop(), 0);
  // The decode starts once the stop's conversion has closed the trace and
  // ends when it removes the recording's mark. The program is held at each
  // look, so the kill finds it between the two however fast it decodes.
  bool decoding = false;
  ASSERT_TRUE(qvo::test::WaitUntil(
      [&] {
        nelvo_.Pause();
        const bool closed = TraceClosed(tmp / "grabdata.ktr");
        decoding = closed && platform::Exists(tmp / "grabdata.undecoded");
        if (!decoding) nelvo_.Resume();
        return closed;
      },
      qvo::test::kPatience, std::chrono::milliseconds(1)));
  // A fast build decodes what the live decode left in less than a look.
  if (!decoding) GTEST_SKIP() << "the decode ended before the program could be held";
  nelvo_.Kill();
  const std::string trace = platform::ReadFile(tmp / "grabdata.ktr").value_or("");
  const size_t captured = CapturedFrames(tmp / "grabdata.bin");

  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323);
  const std::vector<std::filesystem::path> kept = TmpFiles(tmp, "recovered_");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].extension(), ".bin");
  EXPECT_EQ(kept[1].extension(), ".ktr");
  EXPECT_EQ(CapturedFrames(kept[0]), captured);
  EXPECT_EQ(platform::ReadFile(kept[1]).value_or(""), trace);
  const qvo::test::TraceContents contents = qvo::test::ReadTrace(kept[1]);
  EXPECT_EQ(contents.frames.size(), captured);
  EXPECT_FALSE(platform::Exists(tmp / "grabdata.bin"));
  // The kept trace opens with every frame (the export waits for its decode).
  ASSERT_EQ(Until([&] { return ardix_.open_ktr(kept[1].string().c_str()); }, 0), 0);
  const std::filesystem::path csv = base_.path() / "kept.csv";
  ASSERT_EQ(Until([&] { return ardix_.export_msg(0, 0, 0, 1, 0xFFFF, 7, csv.string().c_str()); }, 0), 0);
  nelvo::IndexFileReader index;
  ASSERT_TRUE(index.Open(tmp / "sf.idx"));
  size_t listed = 0;
  nelvo::IndexRecord r;
  for (uint64_t n = 0; n < index.Count() && index.Read(n, r); ++n) listed += r.type == nelvo::kIdxFrame;
  EXPECT_EQ(listed, captured);
}

// Killed during the start-up conversion of a recording kept from a killed
// run: the next start removes the conversion's part and converts the capture
// again, so that the kept trace holds every raw record.
TEST_F(NelvoProgram, AKillDuringTheStartUpConversionIsConvertedAgain) {
  ASSERT_NO_FATAL_FAILURE(RecordEndlessTraffic());
  const std::filesystem::path tmp = base_.path() / "tmp";
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return CapturedFrames(tmp / "grabdata.bin") > 150000; }));
  DisplayHold hold;
  ASSERT_TRUE(hold.ok());
  nelvo_.Kill();
  const size_t captured = CapturedFrames(tmp / "grabdata.bin");

  // The start converts the kept capture: killed once its part is there.
  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  std::vector<std::filesystem::path> kept;
  ASSERT_TRUE(qvo::test::WaitUntil(
      [&] {
        nelvo_.Pause();
        kept = TmpFiles(tmp, "recovered_");
        const bool converting = kept.size() == 3 && kept[2].extension() == ".part";
        if (!converting) nelvo_.Resume();
        return converting;
      },
      qvo::test::kPatience, std::chrono::milliseconds(1)));
  nelvo_.Kill();
  ASSERT_TRUE(platform::Exists(kept[2])) << "the conversion ended before the kill";
  const std::filesystem::path trace = kept[1];
  ASSERT_EQ(trace.extension(), ".ktr");
  ASSERT_FALSE(TraceClosed(trace));

  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323);
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return TraceClosed(trace) && !platform::Exists(kept[2]); }))
      << "not converted again";
  const qvo::test::TraceContents contents = qvo::test::ReadTrace(trace);
  EXPECT_EQ(contents.frames.size(), captured);
  EXPECT_EQ(TmpFiles(tmp, "recovered_"), std::vector<std::filesystem::path>(kept.begin(), kept.begin() + 2));
}

// ---- the program's own names, given what a user may leave there ----

namespace {

using qvo::test::Foreign;

// When the step that touches a name comes: the start, the run that follows
// it, the server's next tick with no client call, or the next start after
// that run's recording.
enum class Phase { kStart, kRun, kCommand, kRestart };

struct OwnName {
  const char* path;  // in the base folder
  Phase phase;
  const char* step;
};

// "traffic" is the folder of the compiled XML.
const OwnName kOwnNames[] = {
    {"__log.txt", Phase::kStart, "start"},
    {"import_log.txt", Phase::kRun, "compile"},
    {"import_error.txt", Phase::kRun, "compile"},
    {"traffic/import_log.txt", Phase::kRun, "compile"},
    {"traffic/import_error.txt", Phase::kRun, "compile"},
    {"tmp/grabdata.undecoded", Phase::kRun, "REC"},
    {"tmp/.grabdata.reserve", Phase::kRun, "REC"},
    {"tmp/lv.bin", Phase::kRun, "REC, PLAY, STOP"},
    {"tmp/sf.idx", Phase::kRun, "REC, PLAY, STOP"},
    {"tmp/datahistorylog.bin", Phase::kRun, "RetrieveDataChannelHistory"},
    {"tmp/__cmd.txt", Phase::kCommand, "the server's tick, then GetSWVersion"},
    {"__log.txt", Phase::kRestart, "start"},
    {"tmp/grabdata.ktr", Phase::kRestart, "start after a run that kept its capture"},
    {"tmp/recovered_20000101_000000.ktr", Phase::kRestart, "start with a kept capture beside it"},
};

class NelvoOwnFiles : public ::testing::TestWithParam<Foreign> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ardix_.ok()) << ::dlerror();
    ASSERT_TRUE(names_.ok());
    ASSERT_TRUE(hold_.ok());
    std::filesystem::create_directory(base_.path() / "traffic");
  }
  void TearDown() override {
    names_.ReleaseFifos();
    // A program still held where it waited may never end on its own.
    if (HasFailure()) nelvo_.Kill();
    nelvo_.Stop();
  }
  void Place(Phase phase) {
    for (const OwnName& n : kOwnNames) {
      if (n.phase != phase) continue;
      SCOPED_TRACE(n.path);
      ASSERT_TRUE(names_.Place(base_.path() / n.path, GetParam()));
    }
  }
  // Calls `call` on a thread of its own: true when it returned within the
  // limit (a FIFO is opened from its other end after that, so it returns).
  template <typename Call>
  bool ReturnsInTime(Call call) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      call();
      done.store(true);
    });
    const bool inTime = qvo::test::WaitUntil([&] { return done.load(); });
    if (!inTime) names_.ReleaseFifos();
    t.join();
    return inTime;
  }

  // The display outlives every start of the program.
  DisplayHold hold_;
  qvo::test::TempBase base_;
  qvo::test::ArdixClient ardix_{ARDIX_LIBRARY};
  qvo::test::NelvoProcess nelvo_;
  qvo::test::ForeignNames names_;
};

bool IsRegularAtName(const std::filesystem::path& p) {
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(p));
}

bool NothingAtName(const std::filesystem::path& p) {
  return !std::filesystem::exists(std::filesystem::symlink_status(p));
}

}  // namespace

// Each own name given in turn a dangling link, a link to a file outside the
// base folder and a FIFO, then the step that touches it: nothing outside the
// base folder is created or changed, every call answers, the recording made
// meanwhile is whole with its live lists filling as it runs, and a capture
// kept at the next start is converted into a trace of its own.
TEST_P(NelvoOwnFiles, AreNeverWrittenThroughALinkAndNeverWaitOnAFifo) {
  namespace fs = std::filesystem;
  const fs::path tmp = base_.path() / "tmp";
  ASSERT_NO_FATAL_FAILURE(Place(Phase::kStart));
  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323) << "the start";

  using Retrieve = int32_t (*)(char*);
  const Retrieve retrieve = ardix_.Get<Retrieve>("QvoZiravOvorRetrieveDataChannelHistory");
  ASSERT_NE(retrieve, nullptr);
  ASSERT_EQ(ardix_.open(), 0);
  ASSERT_EQ(Until(ardix_.connected, 0), 0);
  ASSERT_EQ(ardix_.hw_set(1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300), 0);
  // What the history call answers while there is no history file.
  char record[64] = {};
  const int32_t missing = retrieve(record);
  ASSERT_EQ(missing, -4);

  ASSERT_NO_FATAL_FAILURE(Place(Phase::kRun));
  const fs::path xml = base_.path() / "traffic" / "endless.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, Doc(Loop("infinite", Frame("1", kWrite) + Frame("1", kPing)), 3072000)));
  ASSERT_EQ(ardix_.load_xml(xml.string().c_str()), 0);
  ASSERT_EQ(ardix_.record_start(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 1), 1) << "REC";
  ASSERT_EQ(Until(ardix_.play, 0), 0) << "PLAY after the compile";
  // The live lists fill while the recording runs, well past what a pipe holds.
  EXPECT_TRUE(qvo::test::WaitUntil([&] {
    return CapturedFrames(tmp / "grabdata.bin") > 5000 && platform::FileSize(tmp / "sf.idx") > 256 * 1024;
  })) << "live lists: "
      << platform::FileSize(tmp / "sf.idx");
  ASSERT_EQ(ardix_.record_stop(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 0), 0) << "STOP";
  const fs::path saved = base_.path() / "saved";
  ASSERT_EQ(Until([&] { return ardix_.save_ktr(saved.string().c_str()); }, 0), 0);
  const size_t captured = CapturedFrames(tmp / "grabdata.bin");
  EXPECT_GT(captured, 5000u);
  EXPECT_TRUE(TraceClosed(fs::path(saved) += ".ktr"));
  EXPECT_EQ(qvo::test::ReadTrace(fs::path(saved) += ".ktr").frames.size(), captured) << "the recording is whole";
  for (const char* name : {"tmp/grabdata.undecoded", "tmp/.grabdata.reserve", "tmp/lv.bin", "tmp/sf.idx"}) {
    EXPECT_TRUE(NothingAtName(base_.path() / name) || IsRegularAtName(base_.path() / name)) << name;
  }
  for (const char* name : {"import_log.txt", "traffic/import_log.txt"}) {
    EXPECT_TRUE(IsRegularAtName(base_.path() / name)) << name;
  }

  int32_t history = 0;
  ASSERT_TRUE(ReturnsInTime([&] { history = retrieve(record); })) << "RetrieveDataChannelHistory";
  if (GetParam() != Foreign::kLinkOutside) {
    EXPECT_EQ(history, missing);
  }

  // The command file: answered and removed by the server's tick, and the
  // next call served.
  platform::Remove(tmp / "__status.txt");
  ASSERT_NO_FATAL_FAILURE(Place(Phase::kCommand));
  const fs::path command = tmp / "__cmd.txt";
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return NothingAtName(command); })) << "__cmd.txt left standing";
  if (GetParam() != Foreign::kLinkOutside) {
    EXPECT_EQ(platform::ReadFile(tmp / "__status.txt").value_or(""), "-3");
  }
  names_.ReleaseFifos();
  EXPECT_EQ(Until(ardix_.version, 323), 323) << "GetSWVersion after the command file";
  EXPECT_EQ(names_.Outside(), names_.expected());

  // The next start finds the run's capture beside a trace that is none, and
  // a capture kept earlier beside another.
  nelvo_.Stop();
  ASSERT_TRUE(platform::Exists(tmp / "grabdata.bin"));
  fs::copy_file(tmp / "grabdata.bin", tmp / "recovered_20000101_000000.bin");
  ASSERT_NO_FATAL_FAILURE(Place(Phase::kRestart));
  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323) << "the start with a kept capture";
  std::vector<fs::path> kept;
  EXPECT_TRUE(qvo::test::WaitUntil([&] {
    kept = TmpFiles(tmp, "recovered_");
    if (kept.size() != 4) return false;
    for (size_t i : {1u, 3u}) {
      if (kept[i].extension() != ".ktr" || !IsRegularAtName(kept[i]) || !TraceClosed(kept[i])) return false;
    }
    return true;
  })) << "each kept capture converted into a trace of its own";
  ASSERT_EQ(kept.size(), 4u);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(kept[i].extension(), ".bin");
    EXPECT_EQ(CapturedFrames(kept[i]), captured);
    EXPECT_EQ(qvo::test::ReadTrace(fs::path(kept[i]).replace_extension(".ktr")).frames.size(), captured);
  }
  EXPECT_TRUE(NothingAtName(tmp / "grabdata.ktr") || IsRegularAtName(tmp / "grabdata.ktr"));
  EXPECT_TRUE(IsRegularAtName(base_.path() / "__log.txt"));
  EXPECT_EQ(names_.Outside(), names_.expected());
}

INSTANTIATE_TEST_SUITE_P(Inputs, NelvoOwnFiles, ::testing::ValuesIn(qvo::test::kForeignInputs),
                         [](const ::testing::TestParamInfo<Foreign>& info) {
                           switch (info.param) {
                             case Foreign::kDanglingLink:
                               return std::string("DanglingLink");
                             case Foreign::kLinkOutside:
                               return std::string("LinkOutside");
                             case Foreign::kFifo:
                               return std::string("Fifo");
                           }
                           return std::string("Other");
                         });

namespace {

// What stands at the compile's outputs before the compile: one of the
// foreign kinds, or a regular file of the user's.
struct OutputCase {
  const char* name;
  std::optional<Foreign> foreign;  // none: a regular file
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class NelvoCompileOutputs : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ardix_.ok()) << ::dlerror();
    ASSERT_TRUE(names_.ok());
    std::filesystem::create_directory(base_.path() / "traffic");
  }
  void TearDown() override {
    names_.ReleaseFifos();
    if (HasFailure()) nelvo_.Kill();
    nelvo_.Stop();
  }
  qvo::test::TempBase base_;
  qvo::test::ArdixClient ardix_{ARDIX_LIBRARY};
  qvo::test::NelvoProcess nelvo_;
  qvo::test::ForeignNames names_;
};

}  // namespace

// The XML's `bin` output (and the start's `libs/qvo.bit`) is only ever
// created new: whatever stands at its name stays as it is, and a dangling
// link there creates nothing where it points. The generated VCD file is written as a regular file at its name,
// never through a link; a FIFO there nobody reads is refused and the compile
// goes on, so the next LoadXML is served.
TEST_P(NelvoCompileOutputs, NeverWriteThroughALinkNorWaitOnAFifo) {
  namespace fs = std::filesystem;
  const OutputCase& c = GetParam();
  const fs::path bin = base_.path() / "traffic" / "made.bin";
  const fs::path vcd = base_.path() / "traffic" / "gen.vcd";
  // The start's placeholder bit file is made by the same create-only rule.
  const fs::path bit = base_.path() / "libs" / "qvo.bit";
  for (const fs::path& name : {bin, vcd, bit}) {
    if (c.foreign) {
      ASSERT_TRUE(names_.Place(name, *c.foreign)) << name;
    } else {
      ASSERT_TRUE(platform::AtomicWrite(name, "the user's file")) << name;
    }
  }
  const fs::file_type binBefore = fs::symlink_status(bin).type();
  const fs::file_type bitBefore = fs::symlink_status(bit).type();
  ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  ASSERT_EQ(Until(ardix_.version, 323), 323);

  const fs::path xml = base_.path() / "traffic" / "outputs.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml,
      "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n"
      "<Output Format=\"bin\" FileName=\"c:\\Qvo\\ZiravOvor\\traffic\\made.bin\" />\r\n"
      "<Output Format=\"VCD\" FileName=\"c:\\Qvo\\ZiravOvor\\traffic\\gen.vcd\" />\r\n</Init>\r\n" +
          Frame("1", kWrite) + Frame("1", kPing) + "</Generate>\r\n"));
  const fs::path plain = base_.path() / "traffic" / "plain.xml";
  ASSERT_TRUE(platform::AtomicWrite(plain, Doc(Frame("1", kPing), 3072000)));
  EXPECT_EQ(ardix_.load_xml(xml.string().c_str()), 0);
  // The file thread is free again once the next compile is taken.
  EXPECT_EQ(Until([&] { return ardix_.load_xml(plain.string().c_str()); }, 0, std::chrono::seconds(60)), 0)
      << "the next LoadXML";
  names_.ReleaseFifos();
  EXPECT_EQ(Until([&] { return ardix_.load_xml(plain.string().c_str()); }, 0), 0) << "a LoadXML after both";

  EXPECT_EQ(fs::symlink_status(bin).type(), binBefore) << "the bin output stays as it stood";
  EXPECT_EQ(fs::symlink_status(bit).type(), bitBefore) << "libs/qvo.bit stays as it stood";
  if (!c.foreign) {
    EXPECT_EQ(platform::ReadFile(bin).value_or(""), "the user's file");
    EXPECT_EQ(platform::ReadFile(bit).value_or(""), "the user's file");
  }
  if (c.foreign == Foreign::kFifo) {
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(vcd))) << "a pipe nobody reads is left as it is";
  } else {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(vcd)));
    const std::string written = platform::ReadFile(vcd).value_or("");
    EXPECT_NE(written.find("$enddefinitions $end"), std::string::npos) << written.substr(0, 200);
    EXPECT_NE(written.find("1$"), std::string::npos) << "the frames are in the file";
  }
  for (const auto& e : fs::directory_iterator(base_.path() / "traffic"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_EQ(names_.Outside(), names_.expected());
}

INSTANTIATE_TEST_SUITE_P(Outputs, NelvoCompileOutputs,
                         ::testing::Values(OutputCase{"RegularFile", std::nullopt},
                                           OutputCase{"DanglingLink", Foreign::kDanglingLink},
                                           OutputCase{"LinkOutside", Foreign::kLinkOutside},
                                           OutputCase{"Fifo", Foreign::kFifo}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// A capture start of the other kind while one runs starts nothing: -2, the
// running capture's status stays, and its own stop ends it; the recording's
// stop converts it, so it saves.
TEST_F(NelvoProgram, ACaptureStartOfTheOtherKindIsRefused) {
  OpenAndConfigure({1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300});
  if (HasFatalFailure()) return;
  const std::filesystem::path xml = base_.path() / "endless.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, Doc(Loop("infinite", Frame("1", kWrite) + Frame("1", kPing)), 3072000)));
  ASSERT_EQ(ardix_.load_xml(xml.string().c_str()), 0);

  ASSERT_EQ(ardix_.live_start(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 2), 2);
  ASSERT_EQ(Until(ardix_.play, 0), 0);
  EXPECT_EQ(ardix_.record_start(), -2);
  EXPECT_EQ(ardix_.action_status(), 2);
  EXPECT_EQ(ardix_.live_stop(), 0);
  EXPECT_EQ(Until(ardix_.action_status, 0), 0);
  EXPECT_EQ(ardix_.play_stop(), 0);

  ASSERT_EQ(ardix_.record_start(), 0);
  ASSERT_EQ(Until(ardix_.action_status, 1), 1);
  ASSERT_EQ(Until(ardix_.play, 0), 0);
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return CapturedFrames(base_.path() / "tmp" / "grabdata.bin") > 100; }));
  EXPECT_EQ(ardix_.live_start(), -2);
  EXPECT_EQ(ardix_.action_status(), 1);
  EXPECT_EQ(ardix_.record_stop(), 0);
  EXPECT_EQ(Until(ardix_.action_status, 0), 0);
  EXPECT_EQ(ardix_.play_stop(), 0);
  const std::filesystem::path saved = base_.path() / "saved";
  ASSERT_EQ(Until([&] { return ardix_.save_ktr(saved.string().c_str()); }, 0), 0);
  const qvo::test::TraceContents trace = qvo::test::ReadTrace(base_.path() / "saved.ktr");
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  EXPECT_GE(trace.frames.size(), 100u);
}
