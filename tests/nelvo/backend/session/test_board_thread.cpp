// The board thread runs every action code against the simulated unit.
#include <functional>

#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/compiler_board_host.h"
#include "nelvo/backend/unit/inject_file.h"
#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {
namespace {

using nelvo::BoardThread;
namespace reg = nelvo::reg;

std::vector<uint32_t> ValuesWritten(uint32_t address) {
  std::vector<uint32_t> values;
  for (const RegWrite& w : WritesTo(address)) values.push_back(w.value);
  return values;
}

bool SentPic(uint32_t word0) {
  for (const auto& p : SentPicPackets()) {
    if (!p.empty() && p[0] == word0) return true;
  }
  return false;
}

class BoardThreadTest : public BoardSimTest {
 protected:
  void StartThread() {
    thread_ = std::make_unique<BoardThread>(
        std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY)));
    thread_->Init();
  }
  void OpenThread() {
    StartThread();
    ASSERT_TRUE(thread_->RequestOpen());
    ASSERT_TRUE(WaitFor([&] { return thread_->BoardOpen(); }));
    ASSERT_TRUE(WaitFor([&] { return thread_->Action() == 0; }));
  }
  void TearDown() override {
    if (thread_) thread_->Shutdown();
    BoardSimTest::TearDown();
  }
  bool Idle() { return WaitFor([&] { return thread_->Action() == 0; }); }

  std::unique_ptr<BoardThread> thread_;
};

struct ActionRow {
  int code;
  const char* what;
  std::function<void(BoardThread&)> post;
  std::function<void(BoardThread&)> check;
};

TEST_F(BoardThreadTest, EveryActionCodeRunsOnTheUnit) {
  OpenThread();
  auto program = std::make_shared<nelvo::GeneratorProgram>();
  program->image.assign(300, 0xC5);
  program->loops.count = 1;
  program->loops.entries[0] = {0x10, 0x00, 3};

  const ActionRow rows[] = {
      {9, "global configuration", [](BoardThread& t) { EXPECT_TRUE(t.RequestConfig()); },
       [](BoardThread&) {
         EXPECT_TRUE(SentPic(0x01050708));
         EXPECT_FALSE(WritesTo(reg::SW_DEVICE_ID_REG).empty());
       }},
      {10, "configuration IO", [](BoardThread& t) { EXPECT_TRUE(t.RequestConfigIO()); },
       [](BoardThread&) { EXPECT_TRUE(SentPic(0x04100000)); }},
      {16, "trigger configuration",
       [](BoardThread&) {
         nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& tc) { tc.Control = 1; });
         nelvo::TriggerConfigRequest = 1;
         EXPECT_TRUE(WaitFor([] { return nelvo::TriggerConfigRequest.load() == 0; }));
       },
       [](BoardThread&) {
         EXPECT_EQ(ValuesWritten(reg::TRIG_CONTROL_REG), (std::vector<uint32_t>{1, 3}));
       }},
      {21, "message filter",
       [](BoardThread& t) {
         nelvo::Config().SetMessageFilter({1, 1, 0x0004, 0x10});
         t.RequestGrabFilter();
       },
       [](BoardThread&) {
         EXPECT_EQ(ValuesWritten(reg::GRAB_MES_FILTER_REG), (std::vector<uint32_t>{0x10004}));
       }},
      {3, "start generator",
       [&](BoardThread& t) {
         t.SetGeneratorProgram(program);
         EXPECT_TRUE(t.RequestGenerator());
       },
       [](BoardThread&) {
         EXPECT_EQ(ValuesWritten(reg::TG_RD_XFR_COUNT), (std::vector<uint32_t>{512}));
         EXPECT_EQ(ValuesWritten(reg::TG_RD_CONTROL_REG), (std::vector<uint32_t>{0, 1, 3}));
         EXPECT_EQ(ValuesWritten(reg::TG_LCB_TABLE_WR_REG), (std::vector<uint32_t>{0x10, 3, 0}));
         EXPECT_EQ(nelvo::GeneratorPlaying.load(), 1);
       }},
      {5, "stop generator", [](BoardThread& t) { EXPECT_TRUE(t.RequestGeneratorStop()); },
       [](BoardThread&) {
         EXPECT_EQ(ValuesWritten(reg::TG_RD_CONTROL_REG), (std::vector<uint32_t>{0}));
         EXPECT_EQ(nelvo::GeneratorStopped.load(), 1);
       }},
      {7, "start recording",
       [](BoardThread& t) {
         EXPECT_TRUE(t.StartRecording());
         EXPECT_TRUE(WaitFor([&] { return t.Recording(); }));
       },
       [](BoardThread& t) {
         EXPECT_EQ(t.GetActionStatus(), 0x200);
         EXPECT_EQ(nelvo::ActivityState.load(), 3);
         EXPECT_STREQ(nelvo::BoardStatusText(), "RECORDING");
         EXPECT_EQ(ValuesWritten(reg::GRAB_FRAME_CONTROL_REG), (std::vector<uint32_t>{0, 1, 3}));
         EXPECT_EQ(ValuesWritten(reg::GRAB_MES_CONTROL_REG), (std::vector<uint32_t>{0, 0, 5, 7}));
         EXPECT_TRUE(SentPic(0x01050708));  // configured before the grabbers start
       }},
      {13, "stop all during a recording", [](BoardThread& t) { t.RequestStopAll(); },
       [](BoardThread& t) {
         EXPECT_EQ(ValuesWritten(reg::GRAB_FRAME_CONTROL_REG), (std::vector<uint32_t>{0}));
         EXPECT_TRUE(t.Recording());  // the loop keeps polling
       }},
      {1, "stop recording", [](BoardThread& t) { EXPECT_EQ(t.StopRecording(), 1); },
       [](BoardThread& t) {
         EXPECT_FALSE(t.Recording());
         EXPECT_EQ(t.GetActionStatus(), 0);
         EXPECT_STREQ(nelvo::BoardStatusText(), "");
         EXPECT_EQ(t.StopRecording(), 0);  // nothing runs any more
       }},
      {15, "start recording by command",
       [](BoardThread& t) {
         EXPECT_TRUE(t.StartRecordingCmd());
         EXPECT_TRUE(WaitFor([&] { return t.Recording(); }));
       },
       [](BoardThread&) { EXPECT_STREQ(nelvo::BoardStatusText(), "RECORDING CMD"); }},
      {22, "close during a recording (then 23)",
       [](BoardThread& t) {
         EXPECT_EQ(t.RequestClose(), 0);
         EXPECT_TRUE(WaitFor([&] { return !t.BoardOpen(); }));
       },
       [](BoardThread& t) {
         EXPECT_FALSE(t.Recording());
         EXPECT_STREQ(nelvo::BoardStatusText(), "Reset");
         EXPECT_EQ(ValuesWritten(reg::GRAB_FRAME_CONTROL_REG), (std::vector<uint32_t>{0}));
         EXPECT_EQ(t.IsConnected(), 0);
         EXPECT_EQ(nelvo::ActivityState.load(), 0);
       }},
      {20, "open",
       [](BoardThread& t) {
         EXPECT_TRUE(t.RequestOpen());
         EXPECT_TRUE(WaitFor([&] { return t.BoardOpen(); }));
       },
       [](BoardThread& t) {
         EXPECT_EQ(t.IsConnected(), 1);
         EXPECT_EQ(nelvo::g_boardIsOpen.load(), 1);
         EXPECT_TRUE(SentPic(nelvo::PIC_TX_REQUEST_HW_INFO));
       }},
      {6, "start live view",
       [](BoardThread& t) {
         EXPECT_TRUE(t.StartLiveView());
         EXPECT_TRUE(WaitFor([&] { return t.LiveView(); }));
       },
       [](BoardThread& t) {
         EXPECT_EQ(t.GetActionStatus(), 0x100);
         EXPECT_EQ(nelvo::ActivityState.load(), 4);
         EXPECT_EQ(ValuesWritten(reg::GRAB_MES_CONTROL_REG), (std::vector<uint32_t>{5, 7}));
         EXPECT_EQ(ValuesWritten(reg::GRAB_FRAME_CONTROL_REG),
                   (std::vector<uint32_t>{0, 1, 3, 0}));
       }},
      {1, "stop live view", [](BoardThread& t) { t.StopLiveView(); },
       [](BoardThread& t) {
         EXPECT_FALSE(t.LiveView());
         EXPECT_EQ(ValuesWritten(reg::GRAB_MES_CONTROL_REG), (std::vector<uint32_t>{0}));
         EXPECT_EQ(nelvo::ActivityState.load(), 0);
       }},
      {22, "close", [](BoardThread& t) { EXPECT_EQ(t.RequestClose(), 0); },
       [](BoardThread& t) {
         EXPECT_FALSE(t.BoardOpen());
         EXPECT_EQ(t.IsConnected(), 0);
       }},
  };
  // Every configuration sends command 1 with the default phy level, 1800 mV.
  for (const ActionRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.code) + " " + row.what);
    Sim().ClearLog();
    row.post(*thread_);
    ASSERT_TRUE(Idle());
    row.check(*thread_);
  }
}

TEST_F(BoardThreadTest, ARequestPostedWhileAnotherIsPendingIsNotLost) {
  OpenThread();
  Sim().ClearLog();
  EXPECT_TRUE(thread_->RequestConfig());
  EXPECT_TRUE(thread_->RequestGenerator());
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(SentPic(0x01050708));
  EXPECT_EQ(ValuesWritten(reg::TG_RD_CONTROL_REG), (std::vector<uint32_t>{0, 1, 3}));
}

TEST_F(BoardThreadTest, ActionsWaitForABoardAndDoNotBlockTheOpen) {
  StartThread();
  EXPECT_TRUE(thread_->RequestGenerator());
  // It waits for a board: a thread that ran or dropped it would free the
  // slot for the request below and leave the generator unstarted at the end.
  EXPECT_EQ(thread_->Action(), nelvo::kActionStartGenerator);
  EXPECT_EQ(thread_->RequestClose(), nelvo::kActionStartGenerator);  // posts nothing
  thread_->SetPostWaitMs(50);
  EXPECT_FALSE(thread_->RequestConfigIO());  // busy, and the pending action stays
  EXPECT_TRUE(thread_->RequestOpen());
  ASSERT_TRUE(WaitFor([&] { return thread_->BoardOpen(); }));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(ValuesWritten(reg::TG_RD_CONTROL_REG), (std::vector<uint32_t>{0, 1, 3}));
}

TEST_F(BoardThreadTest, HotPlugClosesAndReopensTheBoard) {
  OpenThread();
  EXPECT_EQ(thread_->DeviceCount(), 1);
  Sim().Detach();
  EXPECT_EQ(thread_->DeviceCount(), 0);
  ASSERT_TRUE(WaitFor([] { return nelvo::g_boardIsOpen.load() == 0; }));
  EXPECT_EQ(thread_->IsConnected(), 0);

  Sim().Attach();
  ASSERT_EQ(thread_->DeviceCount(), 1);
  nelvo::BoardOpenedOk = 0;
  EXPECT_TRUE(thread_->RequestOpen());
  ASSERT_TRUE(WaitFor([] { return nelvo::BoardOpenedOk.load() == 1; }));
  EXPECT_EQ(thread_->IsConnected(), 1);
  ASSERT_TRUE(WaitFor([] { return nelvo::g_boardIsOpen.load() == 1; }));
}

TEST_F(BoardThreadTest, FailedOpenShowsItsMessageAndCanBeRetried) {
  Sim().SetBitFileFails(1);
  StartThread();
  EXPECT_TRUE(thread_->RequestOpen());
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(thread_->BoardOpen());
  EXPECT_EQ(nelvo::BoardOpenedOk.load(), 0);
  EXPECT_EQ(nelvo::ActivityState.load(), 0);
  const auto messages = services_.sink.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Unable initialize hardware unit\nUnplug and replug please\n");
  EXPECT_EQ(messages[0].caption, "\n");

  Sim().SetBitFileFails(0);
  EXPECT_TRUE(thread_->RequestOpen());
  ASSERT_TRUE(WaitFor([&] { return thread_->BoardOpen(); }));
  EXPECT_EQ(nelvo::BoardOpenedOk.load(), 1);
}

TEST_F(BoardThreadTest, RegisterAccessRequestsReadAndWrite) {
  OpenThread();
  nelvo::RegisterAccessAddress = reg::PCM_CTRL_REG;
  nelvo::RegisterAccessValue = 0x42;
  nelvo::RegisterAccessDirection = 1;
  nelvo::RegisterAccessRequest = 1;
  ASSERT_TRUE(WaitFor([] { return nelvo::RegisterAccessRequest.load() == 0; }));
  EXPECT_EQ(Sim().Peek(reg::PCM_CTRL_REG), 0x42u);

  Sim().Poke(reg::GPI_DIRECTION_REG, 0x1357);
  nelvo::RegisterAccessAddress = reg::GPI_DIRECTION_REG;
  nelvo::RegisterAccessValue = 0;
  nelvo::RegisterAccessDirection = 2;
  nelvo::RegisterAccessRequest = 1;
  ASSERT_TRUE(WaitFor([] { return nelvo::RegisterAccessRequest.load() == 0; }));
  EXPECT_EQ(nelvo::RegisterAccessValue.load(), 0x1357u);
}

TEST_F(BoardThreadTest, BusStatusAndClockRestartAreServed) {
  OpenThread();
  Sim().Poke(reg::SW_STATUS_REG, 0x00123456);
  ASSERT_TRUE(WaitFor([] { return nelvo::BusStatusWord.load() == 0x00123456u; }));
  Sim().ClearLog();
  thread_->RequestRestartClock();
  ASSERT_TRUE(WaitFor([] { return !WritesTo(reg::CLOCK_STOP_REG).empty(); }));
  EXPECT_EQ(ValuesWritten(reg::CLOCK_STOP_REG), (std::vector<uint32_t>{0x41}));
}

TEST_F(BoardThreadTest, LoopEndsOnExitAndTheThreadIsJoined) {
  OpenThread();
  nelvo::BoardLoopExit = true;
  ASSERT_TRUE(WaitFor([&] { return !thread_->Running(); }));
  // A poster is told the thread is gone instead of waiting for ever.
  EXPECT_FALSE(thread_->RequestOpen());
  EXPECT_EQ(thread_->Shutdown(), 1);
  EXPECT_FALSE(thread_->LiveView());
}

// With nothing running on the open unit the loop sleeps: with a quiet step
// longer than any wait of this test, the status step stays still, and each
// poster's request is served only because the poster wakes the loop.
TEST_F(BoardThreadTest, AQuietLoopSleepsAndEveryPosterWakesIt) {
  thread_ = std::make_unique<BoardThread>(
      std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY)));
  thread_->SetQuietStepMs(3'600'000);
  thread_->Init();
  ASSERT_TRUE(thread_->RequestOpen());
  ASSERT_TRUE(WaitFor([&] { return thread_->BoardOpen() && thread_->Action() == 0; }));
  auto asleep = [] { return WaitFor([] { return nelvo::BoardLoopWakeup.Waiting() == 1; }); };
  ASSERT_TRUE(asleep());
  Sim().ClearLog();

  nelvo::BoardCompilerHost host(*thread_);
  struct PosterRow {
    const char* what;
    std::function<void()> post;
    std::function<bool()> served;
  };
  const PosterRow rows[] = {
      {"configuration IO", [&] { EXPECT_TRUE(thread_->RequestConfigIO()); },
       [] { return SentPic(0x04100000); }},
      {"clock restart", [&] { thread_->RequestRestartClock(); },
       [] { return !WritesTo(reg::CLOCK_STOP_REG).empty(); }},
      {"register write", [&] { host.WriteFpgaRegister(reg::PCM_CTRL_REG, 0x42); },
       [] { return Sim().Peek(reg::PCM_CTRL_REG) == 0x42u; }},
      {"inject", [] { EXPECT_NE(nelvo::InjectWord(0x1234, 0x56789ABC), nelvo::kInjectNotServed); },
       [] { return nelvo::InjectAction.load() == 0; }},
  };
  int statusReads = 0;
  for (const PosterRow& row : rows) {
    SCOPED_TRACE(row.what);
    row.post();
    EXPECT_TRUE(WaitFor(row.served));
    EXPECT_TRUE(WaitFor([&] { return thread_->Action() == 0; }));
    EXPECT_TRUE(asleep());
    statusReads += LoggedReads(reg::TRIG_STATUS_REG);
    Sim().ClearLog();
  }
  // A status step needs seven passes and these requests take about a dozen;
  // a loop that kept polling while quiet would have read dozens of times
  // during the inject's 100 ms waits alone.
  EXPECT_LE(statusReads, 2);
}

}  // namespace
}  // namespace qvo::test
