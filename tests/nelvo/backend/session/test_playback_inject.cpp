// Playback on the stepped unit: loop control, generator end, a stop, and
// injected control words replacing exactly the next frames' words.
#include <gtest/gtest.h>

#include "nelvo/backend/unit/inject_file.h"
#include "tests/nelvo/backend/session/test_capture_support.h"

namespace qvo::test {
namespace {

std::string InjectFrame(const std::string& repeat, const std::string& cw) {
  return "<Swframe Repeat=\"" + repeat + "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
         "   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

const std::string kPing = "opcode=\"ping\"";

// Bits 47..24, 15..7 and 1..0 of a 48-bit word: what an injected word sets
// (the unit keeps static sync, dynamic sync and parity).
uint64_t CommandBits(uint64_t w) { return w & 0xFFFFFF00FF83ull; }

uint64_t WordOf(const std::string& cw) {
  uint64_t w = 0;
  for (char c : cw) w = (w << 8) | static_cast<uint8_t>(c);
  return w;
}

// Frames of a 48 x 2 write, a bank switch to 64 x 6 and pings of that shape.
std::string BankSwitchTraffic() {
  const std::string write = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string shape = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0060\" Data=\"0x1A\"";
  return InjectFrame("4", write) + InjectFrame("1", shape) +
         "<Swframe Repeat=\"7\" rows=\"64\" cols=\"6\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
         "   <controlword " + kPing + " />\r\n</Swframe>\r\n";
}

// A direct-injection file of nine writes to device 4.
std::filesystem::path NineWords(const std::filesystem::path& tmp) {
  std::string text;
  for (int i = 0; i < 9; ++i) text += "3400" + std::to_string(40 + i) + "00F8\r\n";
  const std::filesystem::path file = tmp / "DirectHEX.txt";
  EXPECT_TRUE(platform::AtomicWrite(file, text));
  return file;
}

using PlaybackInject = CaptureTest;

TEST_F(PlaybackInject, InjectFileReplacesTheNextFramesWords) {
  // Pings for ever; the injected writes replace two of them.
  const nelvo::GeneratorProgram program = Compile("<Loop repeat=\"infinite\" >\r\n" + InjectFrame("1", kPing) +
                                                  "</Loop>\r\n");
  const std::filesystem::path file = Tmp() / "DirectHEX.txt";
  ASSERT_TRUE(platform::AtomicWrite(file, "31004600F8\r\n  3200470180  \r\n"));
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
  ASSERT_TRUE(board_->RequestGenerator());
  ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  Clock().step(1'000'000);
  EXPECT_EQ(nelvo::InjectFile(file), 0);
  Clock().step(1'000'000);
  ASSERT_TRUE(board_->RequestGeneratorStop());
  const TraceContents trace = StopAndConvert();

  std::vector<uint64_t> words;
  for (const BusFrame& f : trace.frames) words.push_back(WordOf(ControlWordOf(f)));
  ASSERT_GT(words.size(), 100u);
  const uint64_t ping = words.front();
  std::vector<size_t> changed;
  for (size_t i = 0; i < words.size(); ++i) {
    if (CommandBits(words[i]) != CommandBits(ping)) changed.push_back(i);
  }
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[1], changed[0] + 1);
  EXPECT_EQ(CommandBits(words[changed[0]]), CommandBits(0x31004600F8ull));
  EXPECT_EQ(CommandBits(words[changed[1]]), CommandBits(0x3200470180ull));
  // The unit kept the frames' static sync.
  EXPECT_EQ((words[changed[0]] >> 16) & 0xFF, 0xB1u);
  // It computes PAR on the bus it drives, after the overwrite: no frame shows
  // a parity error.
  int parityErrors = 0;
  for (const auto& h : trace.heads)
    parityErrors += (h.kind == nelvo::kKindFrame && (h.flags & nelvo::kTraceFlagParity));
  EXPECT_EQ(parityErrors, 0);
}

// Words injected where no bus carries them never reach a later play: not
// after a finished play, nor those a play ended before carrying.
struct IdleInjectCase {
  const char* name;
  bool duringAShortPlay;
};

class InjectWithoutABus : public CaptureTest, public ::testing::WithParamInterface<IdleInjectCase> {};

TEST_P(InjectWithoutABus, TheNextRecordedPlayEqualsItsScript) {
  const nelvo::GeneratorProgram shortPlay = Compile(InjectFrame("2", kPing));
  const std::filesystem::path file = NineWords(Tmp());
  if (GetParam().duringAShortPlay) {
    // Armed while the play runs; its two frames take two of the nine.
    board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(shortPlay));
    ASSERT_TRUE(board_->RequestGenerator());
    ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
    EXPECT_EQ(nelvo::InjectFile(file), 0);
    Clock().step(1'000'000);
    ASSERT_TRUE(WaitFor([] { return nelvo::GeneratorStopped.load() == 1; }));
  } else {
    Play(shortPlay);
    ASSERT_EQ(nelvo::GeneratorStopped.load(), 1);
    EXPECT_EQ(nelvo::InjectFile(file), 0);
  }

  const nelvo::GeneratorProgram program = Compile(BankSwitchTraffic());
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), program);
  ASSERT_EQ(expected.size(), 12u);
  ASSERT_EQ(expected.back().cols, 6u);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(trace.frames, expected);
}

INSTANTIATE_TEST_SUITE_P(PlaybackInject, InjectWithoutABus,
                         ::testing::Values(IdleInjectCase{"AfterAFinishedPlay", false},
                                           IdleInjectCase{"IntoAPlayThatEndsBeforeItsWords", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A play stopped halfway through a frame leaves none of its bits behind: the
// next recording starts at its own first frame, and every frame's time is
// the bus time of the slots before it.
TEST_F(PlaybackInject, ARecordingAfterAStoppedPlayStartsAtItsOwnFirstFrame) {
  const nelvo::GeneratorProgram endless = Compile("<Loop repeat=\"infinite\" >\r\n" + InjectFrame("1", kPing) +
                                                  "</Loop>\r\n");
  board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(endless));
  ASSERT_TRUE(board_->RequestGenerator());
  ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  // A tenth of a second and a part of a frame.
  Clock().step(100'001'300);
  ASSERT_TRUE(board_->RequestGeneratorStop());
  ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  // Idle bus time between the stop and the next play.
  Clock().step(2'000'000'000);

  const nelvo::GeneratorProgram program = Compile(BankSwitchTraffic());
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), program);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(trace.frames, expected);
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.front().kind, nelvo::kKindFrame);

  // One slot is a half period of the bus clock (clock gear 1).
  uint32_t pic[12] = {};
  Sim().PicSettings(pic);
  ASSERT_GT(pic[9], 0u);
  const double slotNs = 5e8 / pic[9];
  double at = 0;
  size_t frame = 0;
  for (const auto& h : trace.heads) {
    if (h.kind != nelvo::kKindFrame) continue;
    const double t = static_cast<double>(uint64_t{h.timeMs} * 1000000u + h.timeNs);
    // Within the unit's time stamp resolution.
    EXPECT_NEAR(t, at, 11.0) << "frame " << frame;
    at += slotNs * h.rows * h.columns;
    ++frame;
  }
  EXPECT_EQ(frame, expected.size());
}

TEST_F(PlaybackInject, FileOfTwentyFiveLinesGoesInBatchesOfTen) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "1" + std::to_string(i % 10) + "\r\n";
  const std::filesystem::path file = Tmp() / "inject.txt";
  ASSERT_TRUE(platform::AtomicWrite(file, text));
  Sim().SetLogging(1);
  Sim().ClearLog();
  EXPECT_EQ(nelvo::InjectFile(file), 0);
  std::vector<uint32_t> lows;
  std::vector<size_t> batches;
  size_t inBatch = 0;
  for (const RegWrite& w : LoggedWrites()) {
    if (w.address == nelvo::reg::OVERWRITE_FIFO_WRITE_REG) ++inBatch;
    if (w.address == nelvo::reg::OVERWRITE_CONTROL_REG && w.value == 6) {
      batches.push_back(inBatch / 2);
      inBatch = 0;
    }
  }
  EXPECT_EQ(batches, (std::vector<size_t>{10, 10, 5}));
}

TEST_F(PlaybackInject, MissingFileAndLineParsing) {
  EXPECT_EQ(nelvo::InjectFile(Tmp() / "missing.txt"), nelvo::kInjectNoFile);
  struct Case {
    const char* line;
    uint64_t word;
  };
  const Case cases[] = {{"FF", 0xFF},
                        {"10F", 0x10F},
                        {"  3a\r\n", 0x3A},
                        {"0", 0},
                        {"123456789ABCDEF0123", 0x123456789ABCDEF0ull << 12 | 0x123},
                        {"12x45", 0x12}};
  for (const Case& c : cases) EXPECT_EQ(nelvo::ParseInjectLine(c.line), c.word) << c.line;
}

TEST_F(PlaybackInject, GeneratorEndIsSeenOnceAndTheLoopCountIsThePlayCount) {
  const nelvo::GeneratorProgram program =
      Compile("<Loop repeat=\"4\" >\r\n" + InjectFrame("1", kPing) + "</Loop>\r\n" + InjectFrame("1", kPing));
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  EXPECT_EQ(nelvo::GeneratorStopped.load(), 1);
  EXPECT_EQ(nelvo::GeneratorPlaying.load(), 1);  // the status bar clears it
  EXPECT_EQ(StopAndConvert().frames.size(), 5u);
}

TEST_F(PlaybackInject, ClockStopWriteHoldsTheBusUntilTheHostRestartsIt) {
  const std::string stop = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0044\" Data=\"0x02\"";
  const nelvo::GeneratorProgram program = Compile(InjectFrame("1", stop) + InjectFrame("3", kPing));
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
  ASSERT_TRUE(board_->RequestGenerator());
  ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  Clock().step(5'000'000);
  // The write and the frame after it were played; then the clock stopped.
  ASSERT_TRUE(WaitFor([] { return nelvo::ClockStopped.load() == 1; }));
  EXPECT_EQ(nelvo::GeneratorStopped.load(), 0);
  board_->RequestRestartClock();
  ASSERT_TRUE(WaitFor([] { return (Sim().Peek(nelvo::reg::CLOCK_STOP_REG) >> 31) == 0; }));
  Clock().step(5'000'000);
  ASSERT_TRUE(WaitFor([] { return nelvo::GeneratorStopped.load() == 1; }));
  EXPECT_EQ(StopAndConvert().frames.size(), 4u);
}

}  // namespace
}  // namespace qvo::test
