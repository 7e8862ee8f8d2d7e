// Recordings on the stepped unit of buses that are not a plain run of 48 x 2
// frames at a running clock: a clock stopped by a clock-stop write or by the
// image's pause, and scripts in other shapes with streams. Every frame is the
// compiled one, with its time counted from the slots the bus carried.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/session/compiler_board_host.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "tests/nelvo/backend/session/test_capture_plan.h"
#include "tests/nelvo/backend/session/test_capture_support.h"

namespace qvo::test::capture_shapes {
namespace {

std::string ShapedFrame(uint32_t rows, uint32_t cols, const std::string& repeat, const std::string& cw,
                        const std::string& inside = "") {
  return "<Swframe Repeat=\"" + repeat + "\" rows=\"" + std::to_string(rows) + "\" cols=\"" + std::to_string(cols) +
         "\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n   <controlword " + cw + " />\r\n" + inside +
         "</Swframe>\r\n";
}
std::string ShapedFrame(uint32_t cols, const std::string& repeat, const std::string& cw,
                        const std::string& inside = "") {
  return ShapedFrame(48, cols, repeat, cw, inside);
}

const std::string kPing = "opcode=\"ping\"";
const std::string kClockStop = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0044\" Data=\"0x02\"";

std::string Write(int device, const char* address, const char* data) {
  return "opcode=\"write\" DeviceAddress=\"" + std::to_string(device) + "\" RegisterAddress=\"" + address +
         "\" Data=\"" + data + "\"";
}

double TimeOf(const nelvo::TraceRecordHead& h) { return static_cast<double>(uint64_t{h.timeMs} * 1000000u + h.timeNs); }

// One slot's bus time: a half period of the bus clock the play set.
double SlotNs() {
  uint32_t pic[12] = {};
  Sim().PicSettings(pic);
  return pic[9] == 0 ? 0 : 5e8 / pic[9];
}

class CaptureShapes : public CaptureTest {
 protected:
  // Compiles the traffic as the analyzer's LoadXML does: its clock and
  // auto restart settings go to the unit, its streams are generated.
  nelvo::GeneratorProgram LoadXml(const std::string& body, const std::string& init) {
    nelvo::BoardCompilerHost host(*board_);
    nelvo::StreamGenerators streams;
    return Compile(body, init, &host, &streams);
  }
  void StartPlay(const nelvo::GeneratorProgram& program) {
    board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
    ASSERT_TRUE(board_->RequestGenerator());
    ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  }
  // Steps the bus in pieces of `ns` until `done`, letting the board thread copy.
  bool StepUntil(uint64_t ns, const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      Clock().step(ns);
      WaitFor([&] { return CaughtUp(); });
      platform::SleepMs(1);
    }
    return done();
  }
  void RestartClock() {
    board_->RequestRestartClock();
    ASSERT_TRUE(WaitFor([] { return (Sim().Peek(nelvo::reg::CLOCK_STOP_REG) >> 31) == 0; }));
  }
  static bool Ended() { return nelvo::GeneratorStopped.load() == 1; }
  static bool ClockStands() { return nelvo::ClockStopped.load() == 1; }
};

// Frame heads of a trace, in order.
std::vector<nelvo::TraceRecordHead> FrameHeads(const TraceContents& t) {
  std::vector<nelvo::TraceRecordHead> out;
  for (const auto& h : t.heads) {
    if (h.kind == nelvo::kKindFrame) out.push_back(h);
  }
  return out;
}

// Each frame from `from` to `to` lies where an own count of the slots from
// frame `from` puts it, within the unit's time stamp resolution.
void ExpectCountedTimes(const std::vector<nelvo::TraceRecordHead>& frames, size_t from, size_t to, double slotNs) {
  double at = TimeOf(frames[from]);
  for (size_t i = from; i < to && i < frames.size(); ++i) {
    EXPECT_NEAR(TimeOf(frames[i]), at, 11.0) << "frame " << i;
    at += slotNs * frames[i].rows * frames[i].columns;
  }
}

const std::string kStopTraffic =
    ShapedFrame(2, "3", kPing) + ShapedFrame(2, "1", kClockStop) + ShapedFrame(2, "6", kPing);

// PLAY, the clock stops after the frame behind the clock-stop write, REC
// while it stands, Restart CLK, STOP: the recording begins at the restart.
TEST_F(CaptureShapes, RecordingStartedWhileTheClockStandsBeginsAtTheRestart) {
  const nelvo::GeneratorProgram program = LoadXml(kStopTraffic, "<Clock freq=\"12288000\" AutoRestart=\"0\" />\r\n");
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_EQ(all.size(), 10u);
  StartPlay(program);
  Clock().step(2'000'000'000);
  ASSERT_TRUE(WaitFor(ClockStands));
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Clock().step(3'000'000'000);
  RestartClock();
  ASSERT_TRUE(StepUntil(1'000'000, Ended));
  const TraceContents trace = StopAndConvert();

  // The five pings the restart played, from the first record on.
  EXPECT_EQ(trace.frames, std::vector<BusFrame>(all.begin() + 5, all.end()));
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.front().kind, nelvo::kKindFrame);
  const std::vector<nelvo::TraceRecordHead> frames = FrameHeads(trace);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(TimeOf(frames.front()), 0.0);
  ExpectCountedTimes(frames, 0, frames.size(), SlotNs());
}

// REC, PLAY with the auto restart after 1 s: the clock restart's row lies
// that long after the clock stop's, and the frames on either side of the
// stop are where the slots put them.
TEST_F(CaptureShapes, AutoRestartRowLiesTheStoppedTimeAfterTheStopRow) {
  const nelvo::GeneratorProgram program = LoadXml(kStopTraffic, "<Clock freq=\"12288000\" AutoRestart=\"10\" />\r\n");
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  StartPlay(program);
  ASSERT_EQ(nelvo::AutoRestartCount.load(), 10);
  ASSERT_TRUE(StepWithAutoRestart([&](uint64_t ns, const std::function<bool()>& done) { return StepUntil(ns, done); },
                                  [&] { RestartClock(); }));
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(trace.frames, all);
  const std::vector<nelvo::TraceRecordHead> frames = FrameHeads(trace);
  ASSERT_EQ(frames.size(), 10u);
  const double slotNs = SlotNs();
  ExpectCountedTimes(frames, 0, 5, slotNs);
  ExpectCountedTimes(frames, 5, 10, slotNs);
  // Five ticks after the first that sees the stop: 1 s of stopped clock, and
  // at most the tick the stop fell in more.
  const double stopped = TimeOf(frames[5]) - TimeOf(frames[4]) - 96 * slotNs;
  EXPECT_GE(stopped, 1.0e9);
  EXPECT_LE(stopped, 1.2e9);

  ASSERT_EQ(nelvo::DecodeTraceFile(Tmp() / "grabdata.ktr"), 0);
  const std::string sf = platform::ReadFile(Tmp() / "sf.idx").value_or("");
  double stopRow = -1, restartRow = -1;
  for (size_t at = 0; at + nelvo::kIndexRecordSize <= sf.size(); at += nelvo::kIndexRecordSize) {
    const nelvo::IndexRecord r = nelvo::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(sf.data()) + at);
    const double t = static_cast<double>(uint64_t{r.timeHigh} * 1000000u + r.timeLow);
    if (r.type == nelvo::kIdxClockStop) stopRow = t;
    if (r.type == nelvo::kIdxClockRestart) restartRow = t;
  }
  ASSERT_GE(stopRow, 0);
  ASSERT_GE(restartRow, 0);
  EXPECT_GE(restartRow - stopRow, 1.0e9);
}

// A clock pause of the image: the frame after it carries the time its clock
// ran again, the stopping frame before it stays unframed bits.
TEST_F(CaptureShapes, FrameAfterAClockPauseCarriesTheTimeTheClockRanAgain) {
  const nelvo::GeneratorProgram program = LoadXml(
      ShapedFrame(2, "2", kPing) + "<ClockPause restart=\"200\" stopping=\"1\" />\r\n" + ShapedFrame(2, "3", kPing),
      "<Clock freq=\"12288000\" />\r\n");
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  StartPlay(program);
  ASSERT_TRUE(StepUntil(2'000'000, Ended));
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(trace.frames, all);
  EXPECT_GE(trace.Count(nelvo::kKindUnframed), 1);
  const std::vector<nelvo::TraceRecordHead> frames = FrameHeads(trace);
  ASSERT_EQ(frames.size(), 5u);
  const double slotNs = SlotNs();
  // Two frames, the stopping frame, then 200 frames' slots of held clock.
  EXPECT_NEAR(TimeOf(frames[2]) - TimeOf(frames[0]), (2 + 1 + 200) * 96 * slotNs, 11.0);
  ExpectCountedTimes(frames, 0, 2, slotNs);
  ExpectCountedTimes(frames, 2, 5, slotNs);
}

// A script whose frames are 48 x 4 from the first one, with a PCM stream in
// column 1 and a PDM stream in column 2 on two devices, register traffic, a
// frame shape change to 48 x 8 and a clock stop that holds until Restart CLK.
std::string StreamTraffic() {
  const std::string starts =
      "<DataStream Id=\"A0\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n"
      "<DataStream Id=\"D2\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
  std::string body = ShapedFrame(4, "1", kPing);
  for (const auto& [device, address, data] : {std::tuple{1, "0x0202", "0x04"},
                                              {1, "0x0203", "0x0F"},
                                              {1, "0x0222", "0xFF"},
                                              {2, "0x0202", "0x04"},
                                              {2, "0x0203", "0x07"},
                                              {2, "0x0222", "0xFF"}})
    body += ShapedFrame(4, "1", Write(device, address, data));
  body += ShapedFrame(4, "1", kPing, starts);
  body += "<Loop repeat=\"50\" >\r\n" + ShapedFrame(4, "1", Write(1, "0x0040", "0x5A")) +
          ShapedFrame(4, "1", "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0040\" Data=\"0x00\"") +
          ShapedFrame(4, "1", kPing) + "</Loop>\r\n";
  body += ShapedFrame(4, "1", Write(2, "0x0041", "0x3C"));
  body += ShapedFrame(4, "1", Write(15, "0x0060", "0x03"));  // 48 rows, 8 columns
  body += ShapedFrame(8, "3", kPing) + ShapedFrame(8, "1", kClockStop) + ShapedFrame(8, "10", kPing);
  return body;
}

const std::string kStreamInit =
    "<Clock freq=\"9600000\" AutoRestart=\"0\" />\r\n"
    "<DataStream Id=\"A0\">\r\n  <Structure Channels=\"1\" Interval=\"192\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" "
    "Length=\"16\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
    "  <Content ChID=\"0\" Wave=\"sine\" freq=\"1000\" amplitude=\"-6\" />\r\n</DataStream>\r\n"
    "<DataStream Id=\"D2\">\r\n  <Structure Channels=\"1\" Interval=\"8\" Hstart=\"2\" Hstop=\"2\" Offset=\"0\" "
    "Length=\"1\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
    "  <Content ChID=\"0\" Wave=\"prbs\" />\r\n</DataStream>\r\n";

TEST_F(CaptureShapes, FramesOfEveryShapeAreRecordedAsTheScriptHasThem) {
  const nelvo::GeneratorProgram program = LoadXml(StreamTraffic(), kStreamInit);
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_EQ(all.size(), 160u + 14u);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  StartPlay(program);
  // Some 50 frames of 48 x 4 in: the status bar reads that shape.
  Clock().step(500'000);
  ASSERT_FALSE(ClockStands());
  EXPECT_TRUE(WaitFor([] { return nelvo::BusStatusWord.load() == ((48u << 16) | 4u); }))
      << std::hex << nelvo::BusStatusWord.load();
  // Once framed, the clock-stop write stops the clock: the PLAY button reads
  // Restart CLK.
  ASSERT_TRUE(StepUntil(1'000'000, ClockStands));
  EXPECT_TRUE(WaitFor([] { return nelvo::BusStatusWord.load() == ((48u << 16) | 8u); }))
      << std::hex << nelvo::BusStatusWord.load();
  Clock().step(50'000'000);
  RestartClock();
  ASSERT_TRUE(StepUntil(1'000'000, Ended));
  const TraceContents trace = StopAndConvert();

  EXPECT_EQ(trace.frames, all);
  const std::vector<nelvo::TraceRecordHead> frames = FrameHeads(trace);
  ASSERT_EQ(frames.size(), all.size());
  // Up to the frame behind the clock-stop write the slots count on from the
  // first frame; the restart frame carries the time the clock ran again.
  const size_t restart = 160 + 3 + 2;
  const double slotNs = SlotNs();
  ExpectCountedTimes(frames, 0, restart, slotNs);
  ExpectCountedTimes(frames, restart, frames.size(), slotNs);
  EXPECT_GE(TimeOf(frames[restart]) - TimeOf(frames[restart - 1]), 50e6);
  // No unframed bits but the play's end padding.
  size_t lastFrame = 0;
  for (size_t i = 0; i < trace.heads.size(); ++i) {
    if (trace.heads[i].kind == nelvo::kKindFrame) lastFrame = i;
  }
  for (size_t i = 0; i < lastFrame; ++i) EXPECT_NE(trace.heads[i].kind, nelvo::kKindUnframed) << i;
}

// ---- every frame whatever stands beside it ----

enum class Restart { kNone, kAuto, kButton, kRecordWhileStopped };

struct BesideCase {
  std::string name;
  std::string body;
  std::string init;
  Restart restart = Restart::kNone;
  uint32_t gear = 1;
  // The traffic's init at gear 1, when it holds more than the clock.
  std::string gearOneInit = {};
  // The bus resets are LongReset()s.
  bool longResets = false;
};

void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }

std::string Reset() { return "<Reset />\r\n"; }
// A reset of twice the compiler's own Nbc.
std::string LongReset() { return "<Reset Nbc=\"" + std::to_string(2 * nelvo::kDefaultNbc) + "\" />\r\n"; }

std::string LoneWrites(uint32_t cols) {
  return ShapedFrame(cols, "1", Write(1, "0x0010", "0x11")) + Reset() +
         ShapedFrame(cols, "1", Write(2, "0x0020", "0x22")) + Reset() +
         ShapedFrame(cols, "1", Write(3, "0x0030", "0x33")) + Reset() + ShapedFrame(cols, "5", kPing);
}

std::string StopWithStoppingFrame(uint32_t cols) {
  return ShapedFrame(cols, "3", kPing) + ShapedFrame(cols, "1", kClockStop) +
         "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n" + ShapedFrame(cols, "6", kPing);
}

const std::string kClock = "<Clock freq=\"12288000\" AutoRestart=\"0\" />\r\n";
const std::string kAutoClock = "<Clock freq=\"12288000\" AutoRestart=\"10\" />\r\n";

std::string GearClock(uint32_t gear, bool autoRestart) {
  return "<Clock freq=\"12288000\" CG=\"" + std::to_string(gear) + "\" AutoRestart=\"" + (autoRestart ? "10" : "0") +
         "\" />\r\n";
}

struct Shape {
  uint32_t rows, cols;
};
std::string NameOf(Shape s) { return std::to_string(s.rows) + "x" + std::to_string(s.cols); }

// A frame nothing follows but the play's end, or a bus reset: a play of one
// write; a write alone before a reset, and one after pings and a reset that
// ends the play.
std::string OneWrite(Shape s) { return ShapedFrame(s.rows, s.cols, "1", Write(1, "0x0040", "0x77")); }
std::string LastFramesBesideResets(Shape s) {
  return ShapedFrame(s.rows, s.cols, "1", Write(1, "0x0040", "0x11")) + Reset() +
         ShapedFrame(s.rows, s.cols, "3", kPing) + Reset() +
         ShapedFrame(s.rows, s.cols, "1", Write(2, "0x0041", "0x22"));
}

// A clock pause with its stopping frame behind the play's first frame, or
// behind the first frame after a bus reset.
std::string PauseBehind(Shape s, bool afterReset, const char* restart) {
  const std::string before = afterReset ? ShapedFrame(s.rows, s.cols, "2", kPing) + Reset() : "";
  return before + ShapedFrame(s.rows, s.cols, "1", Write(1, "0x0040", "0x55")) + "<ClockPause Restart=\"" + restart +
         "\" Stopping=\"1\"/>\r\n" + ShapedFrame(s.rows, s.cols, "3", kPing);
}

// ACTIVATE CLOCK STOP, the write and its stopping frame, behind `before`
// pings.
std::string ClockStopBehind(Shape s, const std::string& before, const char* restart = "0") {
  return (before.empty() ? "" : ShapedFrame(s.rows, s.cols, before, kPing)) +
         ShapedFrame(s.rows, s.cols, "1", kClockStop) + "<ClockPause Restart=\"" + restart + "\" Stopping=\"1\"/>\r\n" +
         ShapedFrame(s.rows, s.cols, "6", kPing);
}

// ACTIVATE CLOCK STOP with a bus reset behind its stopping frame, first in
// the play or first after two pings and a reset: nothing but the reset
// tells where the write ends.
std::string ClockStopThenAReset(Shape s, bool afterReset) {
  const std::string before = afterReset ? ShapedFrame(s.rows, s.cols, "2", kPing) + Reset() : "";
  return before + ShapedFrame(s.rows, s.cols, "1", kClockStop) + "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n" +
         Reset() + ShapedFrame(s.rows, s.cols, "6", kPing);
}

// ACTIVATE CLOCK STOP first in the play, then a clock pause with a stopping
// frame of its own, a bus reset and pings: the clock stops on the frame
// after the write, the second stopping frame's bits are no frame.
std::string ClockStopThenAStoppingFramePause(Shape s) {
  return ShapedFrame(s.rows, s.cols, "1", kClockStop) + "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n" +
         "<ClockPause Restart=\"1\" Stopping=\"1\"/>\r\n" + Reset() + ShapedFrame(s.rows, s.cols, "3", kPing);
}

// 96 x 2 frames whose rows from 48 on are all ones: a stream's window from
// column 0 over the frame's second half.
const std::string kOnesStream =
    "<DataStream Id=\"A0\">\r\n  <Structure Channels=\"1\" Interval=\"192\" Hstart=\"0\" Hstop=\"1\" Offset=\"96\" "
    "Length=\"96\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
    "  <Content ChID=\"0\" Wave=\"static1\" />\r\n</DataStream>\r\n";
std::string OnesFrames(const char* repeat) {
  return ShapedFrame(96, 2, repeat, kPing,
                     "<DataStream Id=\"A0\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n");
}
std::string PingsAfterOnes(const char* repeat) {
  return ShapedFrame(96, 2, repeat, kPing, "<DataStream Id=\"A0\">\r\n<Stop />\r\n</DataStream>\r\n");
}
std::string Pings96(const char* repeat) { return ShapedFrame(96, 2, repeat, kPing); }

std::vector<BesideCase> BesideCases() {
  std::vector<BesideCase> cases = {
      {"ResetsBeforeAndAfter",
       Reset() + ShapedFrame(2, "3", kPing) + ShapedFrame(2, "1", Write(1, "0x0010", "0x11")) + Reset() +
           ShapedFrame(2, "3", kPing) + Reset(),
       kClock},
      {"LoneFramesBetweenResets48x2", LoneWrites(2), kClock},
      {"LoneFramesBetweenResets48x4", LoneWrites(4), kClock},
      {"PauseWithStoppingFrame",
       ShapedFrame(2, "2", kPing) + "<ClockPause restart=\"200\" stopping=\"1\" />\r\n" + ShapedFrame(2, "3", kPing),
       kClock},
      {"PauseWithoutStoppingFrame",
       ShapedFrame(4, "2", kPing) + "<ClockPause restart=\"50\" stopping=\"0\" />\r\n" + ShapedFrame(4, "3", kPing),
       kClock},
      {"ClockStopAndStoppingFrame48x2", StopWithStoppingFrame(2), kAutoClock, Restart::kAuto},
      {"ClockStopAndStoppingFrame48x4", StopWithStoppingFrame(4), kAutoClock, Restart::kAuto},
      {"ClockStopAndStoppingFrame48x8", StopWithStoppingFrame(8), kAutoClock, Restart::kAuto},
      {"ClockStopAndStoppingFrame48x16", StopWithStoppingFrame(16), kAutoClock, Restart::kAuto},
      {"ClockStopAndStoppingFrameRestartClk", StopWithStoppingFrame(4), kClock, Restart::kButton},
      {"ClockStopAsThePlaysFirstFrame",
       ShapedFrame(4, "1", kClockStop) + "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n" + ShapedFrame(4, "5", kPing),
       kAutoClock, Restart::kAuto},
      {"RecordingStartedWhileTheStoppingFrameHolds", StopWithStoppingFrame(2), kClock, Restart::kRecordWhileStopped},
      {"ShapeChangesAndStreams", StreamTraffic(), kStreamInit, Restart::kButton},
      {"TenThousandFramesGear1", "<Loop repeat=\"10000\" >\r\n" + ShapedFrame(2, "1", kPing) + "</Loop>\r\n", kClock},
      {"TenThousandFramesGear16", "<Loop repeat=\"10000\" >\r\n" + ShapedFrame(2, "1", kPing) + "</Loop>\r\n",
       "<Clock freq=\"12288000\" CG=\"16\" />\r\n", Restart::kNone, 16},
  };
  for (const Shape s : {Shape{48, 4}, Shape{48, 8}, Shape{48, 16}, Shape{96, 8}, Shape{160, 16}}) {
    cases.push_back({"OneFramePlay" + NameOf(s), OneWrite(s), kClock});
    cases.push_back({"LastFramesBesideResets" + NameOf(s), LastFramesBesideResets(s), kClock});
  }
  for (const Shape s : {Shape{96, 8}, Shape{160, 16}}) {
    cases.push_back({"ClockStopAsThePlaysFirstFrame" + NameOf(s),
                     ShapedFrame(s.rows, s.cols, "1", kClockStop) + "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n" +
                         ShapedFrame(s.rows, s.cols, "5", kPing),
                     kAutoClock, Restart::kAuto});
  }
  for (const uint32_t gear : {3u, 4u, 16u}) {
    const std::string g = "Gear" + std::to_string(gear);
    cases.push_back(
        {"PauseWithStoppingFrame" + g,
         ShapedFrame(4, "3", kPing) + "<ClockPause Restart=\"5\" Stopping=\"1\"/>\r\n" + ShapedFrame(4, "4", kPing),
         GearClock(gear, false), Restart::kNone, gear});
    cases.push_back(
        {"ClockStopAndStoppingFrame" + g, StopWithStoppingFrame(4), GearClock(gear, true), Restart::kAuto, gear});
  }
  // The clock stops on the stopping frame however long the search for the
  // frames before it waits.
  for (const Shape s : {Shape{48, 2}, Shape{48, 4}, Shape{96, 8}, Shape{160, 16}}) {
    cases.push_back({"ClockStopAsTheSecondFrame" + NameOf(s), ClockStopBehind(s, "1"), kAutoClock, Restart::kAuto});
    cases.push_back({"ClockStopAsTheThirdFrame" + NameOf(s), ClockStopBehind(s, "2"), kAutoClock, Restart::kAuto});
  }
  cases.push_back({"ClockStopFirstAfterAReset48x2",
                   ShapedFrame(2, "2", kPing) + Reset() + ClockStopBehind(Shape{48, 2}, ""), kAutoClock,
                   Restart::kAuto});
  cases.push_back(
      {"ClockStopFirstWithALongRestart256x16", ClockStopBehind(Shape{256, 16}, "", "300"), kAutoClock, Restart::kAuto});
  for (const Shape s : {Shape{48, 2}, Shape{48, 4}, Shape{96, 8}, Shape{160, 16}, Shape{256, 16}}) {
    cases.push_back(
        {"ClockStopFirstThenAReset" + NameOf(s), ClockStopThenAReset(s, false), kAutoClock, Restart::kAuto});
    cases.push_back(
        {"ClockStopFirstAfterAResetThenAReset" + NameOf(s), ClockStopThenAReset(s, true), kAutoClock, Restart::kAuto});
  }
  cases.push_back({"ClockStopFirstThenAReset96x8Gear4", ClockStopThenAReset(Shape{96, 8}, false), GearClock(4, true),
                   Restart::kAuto, 4});
  cases.push_back({"ClockStopFirstAfterAResetThenAReset96x8Gear4", ClockStopThenAReset(Shape{96, 8}, true),
                   GearClock(4, true), Restart::kAuto, 4});
  for (const auto& [s, gear] :
       {std::pair(Shape{48, 2}, 2u), std::pair(Shape{96, 8}, 4u), std::pair(Shape{256, 16}, 1u)}) {
    cases.push_back({"ClockStopFirstThenAStoppingFramePause" + NameOf(s) + "Gear" + std::to_string(gear),
                     ClockStopThenAStoppingFramePause(s), GearClock(gear, true), Restart::kAuto, gear});
  }
  // A pause first in the play: the frames after it at their gear's slots.
  for (const uint32_t gear : {3u, 8u, 16u}) {
    const std::string g = "Gear" + std::to_string(gear);
    cases.push_back({"PauseFirstInThePlay" + g,
                     "<ClockPause Restart=\"5\" Stopping=\"1\"/>\r\n" + ShapedFrame(4, "4", kPing),
                     GearClock(gear, false), Restart::kNone, gear});
    cases.push_back({"PauseWithoutStoppingFrameFirstInThePlay" + g,
                     "<ClockPause Restart=\"1\" Stopping=\"0\"/>\r\n" + ShapedFrame(4, "4", kPing),
                     GearClock(gear, false), Restart::kNone, gear});
  }
  // Frames of ones from row 48 before a bus reset, which the search looks
  // at: whole, as their distance or their slots' length says. Beside them
  // a frame before a longer reset and one before a stopping frame, framed
  // 48 x 2.
  const std::string onesInit = kClock + kOnesStream;
  const std::string onesGear4 = GearClock(4, false) + kOnesStream;
  cases.push_back({"OnesFromRow48TwiceBetweenResets",
                   Pings96("2") + Reset() + OnesFrames("2") + Reset() + PingsAfterOnes("2"), onesInit});
  cases.push_back({"OnesFromRow48TwiceFirstInThePlay", OnesFrames("2") + Reset() + PingsAfterOnes("2"), onesInit});
  cases.push_back({"OnesFromRow48AloneBetweenResetsGear4",
                   Pings96("2") + Reset() + OnesFrames("1") + Reset() + PingsAfterOnes("2"), onesGear4, Restart::kNone,
                   4, onesInit});
  cases.push_back({"OnesFromRow48BehindAPingBetweenResetsGear4",
                   Pings96("2") + Reset() + Pings96("1") + OnesFrames("1") + Reset() + PingsAfterOnes("2"), onesGear4,
                   Restart::kNone, 4, onesInit});
  cases.push_back({"FrameAloneBetweenLongResets",
                   LongReset() + ShapedFrame(2, "1", kPing) + LongReset() + ShapedFrame(2, "2", kPing), kClock,
                   Restart::kNone, 1, "", true});
  cases.push_back({"WriteBeforeAStoppingFrameAndAReset",
                   ShapedFrame(2, "1", Write(1, "0x0040", "0x55")) + "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n" +
                       ShapedFrame(2, "1", kPing) + Reset() + ShapedFrame(2, "2", kPing),
                   kClock});
  for (const Shape s : {Shape{48, 2}, Shape{48, 4}, Shape{96, 8}}) {
    for (const char* restart : {"5", "0"}) {
      const std::string r = std::string("Restart") + restart;
      cases.push_back({"PauseBehindTheFirstFrame" + NameOf(s) + r, PauseBehind(s, false, restart), kClock});
      cases.push_back({"PauseBehindAFrameAfterAReset" + NameOf(s) + r, PauseBehind(s, true, restart), kClock});
    }
  }
  return cases;
}

// The unit's time at a play's start: from zero, and far on.
constexpr uint64_t kFarOn = 10ull * 3600 * 1'000'000'000;

class CaptureBeside : public CaptureShapes, public ::testing::WithParamInterface<std::tuple<BesideCase, uint64_t>> {
 protected:
  // Steps the bus to the play's end; the clock stands until the restart the
  // case asks for: the status bar's auto restart tick, or Restart CLK.
  void PlayToTheEnd(Restart restart) {
    if (restart == Restart::kAuto) {
      ASSERT_TRUE(
          StepWithAutoRestart([&](uint64_t ns, const std::function<bool()>& done) { return StepUntil(ns, done); },
                              [&] { RestartClock(); }));
      return;
    }
    if (restart != Restart::kNone) {
      ASSERT_TRUE(StepUntil(1'000'000, ClockStands));
      if (restart == Restart::kRecordWhileStopped) {
        ASSERT_TRUE(board_->StartRecording());
        ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
      }
      Clock().step(50'000'000);
      RestartClock();
    }
    ASSERT_TRUE(StepUntil(2'000'000, Ended));
  }
};

// Every frame of the image is recorded as the frame the bus carried, its
// time within one time stamp tick (and the ns the trace truncates) of an
// own count of the image's nibbles from the last restart on; the decoded
// lists hold each frame's control word, the clock stop on the frame the
// clock stops on and the restart on the frame after it.
TEST_P(CaptureBeside, EveryFrameIsRecordedAtItsCountedTime) {
  const auto& [c, uptime] = GetParam();
  std::vector<BusFrame> emitted;
  if (c.gear != 1 || c.longResets) {
    // Gear only stretches the slots, and a reset's length moves the frames
    // after it: the frames are those of gear 1 and the compiler's resets.
    std::string body = c.body;
    for (size_t at; (at = body.find(LongReset())) != std::string::npos;) body.replace(at, LongReset().size(), Reset());
    emitted = EmittedFrames(Tmp(), LoadXml(body, c.gear == 1             ? c.init
                                                 : c.gearOneInit.empty() ? kClock
                                                                         : c.gearOneInit));
  }
  const nelvo::GeneratorProgram program = LoadXml(c.body, c.init);
  if (c.gear == 1 && !c.longResets) emitted = EmittedFrames(Tmp(), program);
  std::vector<Planned> plan = PlanOf(Tmp(), emitted, c.gear);
  ASSERT_FALSE(plan.empty());
  if (c.longResets) {
    // The plan counts the compiler's own resets between the frames.
    const uint64_t own = 2 * uint64_t{nelvo::kDefaultNbc};
    uint64_t shift = 0, last = plan.front().nibble;
    for (size_t i = 1; i < plan.size(); ++i) {
      const Planned& before = plan[i - 1];
      const uint64_t gap = plan[i].nibble - last - uint64_t{before.frame.rows} * before.frame.cols * c.gear;
      last = plan[i].nibble;
      shift += gap / own * own;
      plan[i].nibble += shift;
    }
  }

  if (uptime != 0) Clock().step(uptime);
  if (c.restart != Restart::kRecordWhileStopped) {
    ASSERT_TRUE(board_->StartRecording());
    ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  }
  StartPlay(program);
  ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(c.restart));
  const TraceContents trace = StopAndConvert();
  if (c.restart == Restart::kRecordWhileStopped) {
    // The recording begins at the restart, with its first record.
    const auto restart = std::find_if(plan.begin(), plan.end(), [](const Planned& p) { return p.afterHold; });
    ASSERT_NE(restart, plan.end());
    plan.erase(plan.begin(), restart);
    plan.front().afterHold = false;
    ASSERT_FALSE(trace.heads.empty());
    EXPECT_EQ(trace.heads.front().kind, nelvo::kKindFrame);
  }

  // 1 s to 1.2 s of stopped clock: five ticks after the first that sees it.
  ExpectRecordedAsPlanned(trace, plan, Tmp(),
                          c.restart == Restart::kAuto ? std::optional(std::pair(1.0e9, 1.2e9)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureBeside,
                         ::testing::Combine(::testing::ValuesIn(BesideCases()), ::testing::Values(uint64_t{0}, kFarOn)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == 0 ? "_FromZero" : "_FarOn");
                         });

// ACTIVATE CLOCK STOP as the whole play: the write and its stopping frame
// are recorded in the script's shape, and the clock stands after the
// second until Restart CLK.
class ClockStopEndsThePlay : public CaptureShapes, public ::testing::WithParamInterface<Shape> {};

TEST_P(ClockStopEndsThePlay, TheWriteAndItsStoppingFrameAreRecordedAndTheClockStandsAfterThem) {
  const Shape s = GetParam();
  const nelvo::GeneratorProgram program =
      LoadXml(ShapedFrame(s.rows, s.cols, "1", kClockStop) + "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n", kClock);
  const std::vector<Planned> plan = PlanOf(Tmp(), EmittedFrames(Tmp(), program));
  ASSERT_EQ(plan.size(), 2u);
  for (const Planned& p : plan) {
    ASSERT_EQ(p.frame.rows, s.rows);
    ASSERT_EQ(p.frame.cols, s.cols);
  }
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  StartPlay(program);
  ASSERT_TRUE(StepUntil(1'000'000, [] { return ClockStands() || Ended(); }));
  ASSERT_TRUE(ClockStands());
  Clock().step(50'000'000);
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(); }));
  EXPECT_TRUE(ClockStands());
  EXPECT_FALSE(Ended());
  EXPECT_EQ(Sim().Peek(nelvo::reg::CLOCK_STOP_REG) >> 31, 1u);
  RestartClock();
  ASSERT_TRUE(StepUntil(1'000'000, Ended));
  const TraceContents trace = StopAndConvert();
  const std::vector<nelvo::TraceRecordHead> frames = FrameHeads(trace);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].flags, nelvo::kTraceFlagStaticSyncLost | nelvo::kTraceFlagDynamicSyncLost);
  ExpectRecordedAsPlanned(trace, plan, Tmp(), std::nullopt, true);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClockStopEndsThePlay,
                         ::testing::Values(Shape{48, 2}, Shape{48, 4}, Shape{96, 8}, Shape{160, 16}, Shape{256, 16}),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace qvo::test::capture_shapes
