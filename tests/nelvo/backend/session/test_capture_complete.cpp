// Nothing the unit delivered between a start (or a trigger) and a stop is
// lost: not when the stop comes while the unit still sends, not when the
// trigger fires between two reads of one copy pass, not when the live decoder
// lags behind the capture or messages arrive while live view stops, not
// after an earlier play stopped the clock, and not when the last recording's
// conversion starts late, inside the next one's start.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <thread>


#include "tests/nelvo/backend/session/test_capture_support.h"

namespace qvo::test {
namespace {

std::string CompleteFrame(const std::string& repeat, const std::string& cw) {
  return "<Swframe Repeat=\"" + repeat + "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
         "   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

std::string Loop(const std::string& repeat, const std::string& body) {
  return "<Loop repeat=\"" + repeat + "\" >\r\n" + body + "</Loop>\r\n";
}

const std::string kWriteA = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
const std::string kReadB = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
const std::string kPingC = "opcode=\"ping\" ssp=\"1\"";
const std::string kWriteD = "opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0030\" Data=\"0x33\"";
// Sets the clock-stop bit of the bus's clock control register.
const std::string kClockStop = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0044\" Data=\"0x02\"";

// Frame numbers of the frame and unframed records, in trace order.
std::vector<uint32_t> FrameIds(const TraceContents& trace) {
  std::vector<uint32_t> ids;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame || h.kind == nelvo::kKindUnframed) ids.push_back(h.frameId);
  }
  return ids;
}

// Holds whoever passes it while it is shut, and counts who came.
class Gate {
 public:
  std::function<void()> Hold() {
    return [state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      ++state->arrived;
      state->changed.wait(lock, [&] { return !state->shut; });
    };
  }
  void Shut(bool shut) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->shut = shut;
    state_->changed.notify_all();
  }
  int Arrived() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->arrived;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = false;
    int arrived = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class CaptureComplete : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Clock().framesSeen, nullptr);
    ASSERT_NE(Clock().stepOnAccess, nullptr);
  }
  void StartGenerator(const nelvo::GeneratorProgram& program) {
    board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
    ASSERT_TRUE(board_->RequestGenerator());
    ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  }
  // Steps the bus in small steps until the unit has numbered `frames` more
  // frames than `from`, letting the board thread copy in between.
  void StepUntilFrames(uint64_t from, uint64_t frames) {
    for (int i = 0; i < 100000 && Clock().framesSeen() < from + frames; ++i) {
      Clock().step(20'000);
      WaitFor([&] { return CaughtUp(); });
    }
    ASSERT_GE(Clock().framesSeen(), from + frames);
  }
};

TEST_F(CaptureComplete, StopWhileTheUnitSendsKeepsEveryWholeFrameUpToTheStop) {
  const nelvo::GeneratorProgram program =
      Compile(Loop("1000", CompleteFrame("1", kWriteA) + CompleteFrame("1", kReadB) + CompleteFrame("1", kPingC) + CompleteFrame("1", kWriteD)));
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), program);
  ASSERT_EQ(expected.size(), 4000u);

  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  const uint64_t first = Clock().framesSeen();
  StartGenerator(program);
  // Stop somewhere inside a frame, with most of the traffic still to come.
  StepUntilFrames(first, 1500);
  Clock().step(1'700);
  ASSERT_EQ(nelvo::GeneratorStopped.load(), 0);
  const TraceContents trace = StopAndConvert();
  // The stepped unit stood still from the stop on: every frame it numbered
  // while grabbing is there, whole and in order, and nothing after it.
  const uint64_t seen = Clock().framesSeen() - first;
  ASSERT_GE(seen, 1500u);
  ASSERT_LT(seen, expected.size());
  ASSERT_EQ(trace.frames.size(), seen);
  for (size_t i = 0; i < seen; ++i) ASSERT_EQ(trace.frames[i], expected[i]) << "frame " << i;
  const std::vector<uint32_t> ids = FrameIds(trace);
  ASSERT_EQ(ids.size(), seen);
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], first + i) << i;
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
}

TEST_F(CaptureComplete, TriggerFiringBetweenTheStatusReadAndTheCopyStartsTheRecording) {
  nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) {
    t.Control = 1;
    t.Filter1 = (1u << 3) | 0x10000u;        // device 3, writes
    t.Address1 = (0x0030u << 16) | 0xFFFFu;  // register 0x0030
    t.Data1 = 0;
    t.Trigger1Enabled = 1;
  });
  // More than one copy's worth of traffic before and after the trigger.
  const std::string body = Loop("2000", CompleteFrame("1", kWriteA) + CompleteFrame("1", kReadB)) + CompleteFrame("2", kWriteD) +
                           Loop("2000", CompleteFrame("1", kPingC) + CompleteFrame("1", kWriteA));
  const nelvo::GeneratorProgram program = Compile(body);
  const std::vector<BusFrame> all = EmittedFrames(Tmp(), program);
  ASSERT_EQ(all.size(), 8002u);
  // The trigger's chunk is the first: every frame from the first on.
  const std::vector<BusFrame>& expected = all;

  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  const uint64_t first = Clock().framesSeen();
  StartGenerator(program);
  StepUntilFrames(first, 3900);
  ASSERT_EQ(nelvo::TriggerFired.load(), 0u);
  // The rest of the traffic, the trigger with it, plays while the board
  // thread reads the ring's write offset: after the pass read the trigger
  // status, before it copies.
  Clock().stepOnAccess(nelvo::reg::GB_WR_CURRENT_REG, 200'000'000);
  ASSERT_TRUE(WaitFor([&] { return nelvo::Saving.load() == 1; }));
  const TraceContents trace = StopAndConvert();
  EXPECT_EQ(trace.frames, expected);
}

// A decoder that holds the write thread longer than any fixed wait: the stop
// still hands it every message of the run, for live view and for the message
// part of a full recording.
TEST_F(CaptureComplete, StopHandsEveryMessageToALaggingDecoder) {
  const nelvo::GeneratorProgram program =
      Compile(Loop("1000", CompleteFrame("1", kWriteA) + CompleteFrame("1", kReadB) + CompleteFrame("1", kPingC)));
  const std::vector<BusFrame> frames = EmittedFrames(Tmp(), program);
  ASSERT_EQ(frames.size(), 3000u);
  for (const bool liveView : {true, false}) {
    SCOPED_TRACE(liveView ? "live view" : "full recording");
    {
      std::lock_guard<std::mutex> lock(sink_.mutex);
      sink_.records.clear();
      sink_.times.clear();
    }
    sink_.held = 0;
    if (liveView) {
      ASSERT_TRUE(board_->StartLiveView());
      ASSERT_TRUE(WaitFor([&] { return board_->LiveView(); }));
    } else {
      ASSERT_TRUE(board_->StartRecording());
      ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
    }
    sink_.hold = true;
    Play(program);
    std::thread stop([&] {
      if (liveView) {
        board_->StopLiveView();
      } else {
        board_->StopRecording();
      }
    });
    // The decoder lags: the write thread waits in it while the stop runs,
    // longer than the stop ever waited for the reader.
    EXPECT_TRUE(WaitFor([&] { return sink_.held.load() > 0; }));
    platform::SleepMs(1000);
    sink_.hold = false;
    stop.join();
    EXPECT_TRUE(writer_.Idle() || !liveView);

    const std::string lv = platform::ReadFile(nelvo::LiveFilePath()).value_or("");
    ASSERT_EQ(lv.size(), 32 * frames.size());
    std::lock_guard<std::mutex> lock(sink_.mutex);
    ASSERT_EQ(sink_.records.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(sink_.records[i], lv.substr(32 * i, 32)) << i;
    }
  }
}

TEST_F(CaptureComplete, LiveViewStopKeepsTheMessagesWrittenWhileItStops) {
  const nelvo::GeneratorProgram program =
      Compile(Loop("200", CompleteFrame("1", kWriteA) + CompleteFrame("1", kReadB) + CompleteFrame("1", kPingC)));
  const std::vector<BusFrame> frames = EmittedFrames(Tmp(), program);
  ASSERT_EQ(frames.size(), 600u);
  ASSERT_TRUE(board_->StartLiveView());
  ASSERT_TRUE(WaitFor([&] { return board_->LiveView(); }));
  const uint64_t first = Clock().framesSeen();
  StartGenerator(program);
  StepUntilFrames(first, 100);
  // The rest of the traffic plays while the stop switches the message
  // grabber off.
  Clock().stepOnAccess(nelvo::reg::GRAB_MES_CONTROL_REG, 200'000'000);
  board_->StopLiveView();
  // Every frame has been played (the image's padding ends as unframed bits).
  ASSERT_GT(Clock().framesSeen() - first, frames.size());
  const std::string lv = platform::ReadFile(nelvo::LiveFilePath()).value_or("");
  ASSERT_EQ(lv.size(), 32 * frames.size());
  std::lock_guard<std::mutex> lock(sink_.mutex);
  ASSERT_EQ(sink_.records.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(sink_.records[i], lv.substr(32 * i, 32)) << i;
    // Control word bytes of the record: byte 17 holds bits 47..40.
    std::string cw(6, '\0');
    for (size_t b = 0; b < 6; ++b) cw[b] = sink_.records[i][17 - b];
    ASSERT_EQ(cw, ControlWordOf(frames[i])) << i;
  }
}

TEST_F(CaptureComplete, PlayAfterAClockStopStartsOnARunningClock) {
  // The second write stops the bus clock, which nothing restarts.
  const nelvo::GeneratorProgram stopping = Compile(CompleteFrame("2", kPingC) + CompleteFrame("2", kClockStop) + CompleteFrame("5", kPingC));
  StartGenerator(stopping);
  for (int i = 0; i < 5; ++i) Clock().step(2'000'000);
  ASSERT_EQ(nelvo::GeneratorStopped.load(), 0);

  const nelvo::GeneratorProgram program = Compile(CompleteFrame("3", kWriteA) + CompleteFrame("2", kReadB));
  const std::vector<BusFrame> expected = EmittedFrames(Tmp(), program);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
  ASSERT_TRUE(board_->RequestGenerator());
  ASSERT_TRUE(WaitFor([&] { return board_->Action() == 0; }));
  for (int i = 0; i < 20 && nelvo::GeneratorStopped.load() == 0; ++i) {
    Clock().step(2'000'000);
    platform::SleepMs(2);
  }
  EXPECT_EQ(StopAndConvert().frames, expected);
}

// A recording's conversion held behind another job (the decode of the one
// before) while a client starts the next recording, and let go after the
// start has made its file but before the unit records: it converts nothing
// of the new file, whose own STOP converts every record it captured. With
// no start after its STOP, the held conversion converts its recording whole.
TEST_F(CaptureComplete, ALateConversionNeverTakesTheNextRecordingsFile) {
  const nelvo::GeneratorProgram program = Compile(Loop("150", CompleteFrame("1", kWriteA) + CompleteFrame("1", kPingC)));
  nelvo::FileThread files(&writer_, board_.get());
  Gate decode, start;
  files.SetDecodeGate(decode.Hold());
  files.Start();
  // One recording of the program, stopped, its conversion posted.
  auto record = [&] {
    ASSERT_TRUE(board_->StartRecording());
    ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
    ASSERT_NO_FATAL_FAILURE(Play(program));
    ASSERT_EQ(board_->StopRecording(), 1);
    ASSERT_TRUE(files.Post(nelvo::kFileJobConvertRecording, nelvo::RecordFilePath()));
  };
  std::thread next;
  bool started = false;
  // However the case ends, nothing stays held.
  struct LetGo {
    std::function<void()> go;
    ~LetGo() { go(); }
  } letGo{[&] {
    start.Shut(false);
    decode.Shut(false);
    if (next.joinable()) next.join();
    board_->SetStartGate(nullptr);
  }};
  for (bool startAfter : {false, true}) {
    SCOPED_TRACE(startAfter ? "the next recording starts" : "no start after the STOP");
    const int finished = files.Finished();
    const int decodes = decode.Arrived();
    decode.Shut(true);
    ASSERT_NO_FATAL_FAILURE(record());
    ASSERT_TRUE(WaitFor([&] { return decode.Arrived() == decodes + 1; }));
    ASSERT_NO_FATAL_FAILURE(record());
    if (startAfter) {
      board_->SetStartGate(start.Hold());
      start.Shut(true);
      next = std::thread([&] { started = board_->StartRecording(); });
      ASSERT_TRUE(WaitFor([&] { return start.Arrived() == 1; }));
    }
    // The waiting conversion runs now: inside the start's window, when
    // there is one.
    decode.Shut(false);
    ASSERT_TRUE(WaitFor([&] { return files.Finished() == finished + 2; }));
    if (startAfter) {
      ASSERT_FALSE(board_->Recording());
      start.Shut(false);
      next.join();
      ASSERT_TRUE(started);
      ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
      ASSERT_NO_FATAL_FAILURE(Play(program));
      ASSERT_EQ(board_->StopRecording(), 1);
      ASSERT_TRUE(files.Post(nelvo::kFileJobConvertRecording, nelvo::RecordFilePath()));
      ASSERT_TRUE(WaitFor([&] { return files.Finished() == finished + 3; }));
    }
    const TraceContents trace = ReadTrace(Tmp() / "grabdata.ktr");
    const size_t captured = WholeRawRecords(Tmp() / "grabdata.bin");
    ASSERT_GE(captured, 300u);
    EXPECT_EQ(static_cast<size_t>(trace.Count(nelvo::kKindFrame) + trace.Count(nelvo::kKindUnframed)), captured);
    ASSERT_FALSE(trace.heads.empty());
    EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  }
}

}  // namespace
}  // namespace qvo::test
