// The commands that the board thread serves, run through the command file
// against the simulated unit.
#include <algorithm>
#include <string>

#include "nelvo/backend/server/batch.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/command_board_backend.h"
#include "nelvo/backend/server/command_files.h"
#include "platform/files.h"
#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {
namespace {

namespace fs = std::filesystem;
namespace reg = nelvo::reg;

// The board part is real; the rest is not asked for by these tests.
class SimCommandBackend : public nelvo::BoardCommandBackend {
 public:
  using BoardCommandBackend::BoardCommandBackend;
  // The 0 says that the request was handed to the board thread, not that recording has begun; a
  // test that needs it running waits on Recording().
  int StartFullRecording() override {
    thread().StartRecording();
    return 0;
  }
  int StartMessageRecording() override {
    thread().StartLiveView();
    return 0;
  }
  int StopRecording() override {
    thread().StopRecording();
    return 0;
  }
  fs::path CurrentTracePath() override { return {}; }
  // A fixed refusal, different from the -1 that the unit commands answer without a unit, so the
  // two cannot be confused in a test.
  int SaveTraceAs(const fs::path&) override { return -2; }
  int OpenTrace(const fs::path&) override { return -2; }
  int ImportVcd(const fs::path&, const std::string&, const std::string&) override { return -2; }
  int ExportData(const nelvo::DataExportRequest&) override { return -2; }
  int ExportMessages(const nelvo::MessageExportRequest&) override { return -2; }
  int LoadTrafficFile(const fs::path&) override { return -2; }
  int OpenTraffic(const fs::path&) override { return -2; }
  int PlayTrafficFile() override { return -2; }
  int InjectFile(const fs::path&) override { return -2; }
  int InjectWord(uint32_t, uint32_t) override { return -2; }
};

// The executor holds the back end and the batch, and the back end works on the board thread, so
// the members are declared in that order and go in the reverse one.
class CommandBoardTest : public BoardSimTest {
 protected:
  void SetUp() override {
    BoardSimTest::SetUp();
    thread_ = std::make_unique<nelvo::BoardThread>(
        std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY)));
    thread_->Init();
    backend_ = std::make_unique<SimCommandBackend>(*thread_);
    executor_ = std::make_unique<nelvo::CommandExecutor>(*backend_, batch_);
  }
  void TearDown() override {
    // The executor goes first so that no command can reach the thread while it shuts down; the
    // thread in turn ends before the base fixture is torn down.
    executor_.reset();
    thread_->Shutdown();
    BoardSimTest::TearDown();
  }
  // The request only starts the opening. Both the thread's own state and the global flag must show
  // the unit open, and the thread must be idle again, before a test sends commands.
  void OpenUnit() {
    ASSERT_TRUE(thread_->RequestOpen());
    ASSERT_TRUE(WaitFor([&] { return thread_->BoardOpen() && nelvo::g_boardIsOpen.load() == 1; }));
    ASSERT_TRUE(Idle());
  }
  bool Idle() { return WaitFor([&] { return thread_->Action() == 0; }); }

  // One round trip: write the line, let a single tick serve it, read the status. The status file
  // is then removed, so a command that writes none yields "<missing>" and not the answer of the
  // one before.
  std::string Exchange(const std::string& line) {
    EXPECT_TRUE(platform::AtomicWrite(nelvo::CommandFilePath(), line));
    executor_->Tick();
    std::string status = platform::ReadFile(nelvo::StatusFilePath()).value_or("<missing>");
    platform::Remove(nelvo::StatusFilePath());
    return status;
  }
  // The reply file is not removed after reading, so call this right after the exchange that should
  // have written it.
  std::string Reply() { return platform::ReadFile(nelvo::ReplyFilePath()).value_or("<missing>"); }

  std::unique_ptr<nelvo::BoardThread> thread_;
  std::unique_ptr<SimCommandBackend> backend_;
  nelvo::Batch batch_;
  std::unique_ptr<nelvo::CommandExecutor> executor_;
};

TEST_F(CommandBoardTest, HardwareSettingsReachTheUnitAndComeBack) {
  OpenUnit();
  EXPECT_EQ(Exchange("HWSetConfig,023,1200,900,1,24576000,1,1,1,1,2500"), "0");
  EXPECT_TRUE(nelvo::Config().Valid());
  // The command answers before the thread has passed the settings on; reading the simulated unit
  // earlier could give the old values.
  ASSERT_TRUE(Idle());
  uint32_t pic[12];
  Sim().PicSettings(pic);
  EXPECT_EQ(pic[0], 1200u);      // signal level
  EXPECT_EQ(pic[1], 1u);         // bus hold
  EXPECT_EQ(pic[2], 900u);       // trigger level
  EXPECT_EQ(pic[4], 2500u);      // external clock level
  EXPECT_EQ(pic[10], 24576000u);  // auxiliary clock
  EXPECT_EQ(Exchange("HWGetConfig,024"), "0");
  EXPECT_EQ(Reply(), "1200,900,1,24576000,1,1,1,1,2500");
}

TEST_F(CommandBoardTest, SettingsAreKeptWithoutAUnit) {
  EXPECT_EQ(Exchange("HWSetConfig,023,5,60,0,0,258,0,0,0,180"), "0");
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Exchange("HWGetConfig,024"), "0");
  // The fifth value went in as 258 and comes back as 2, its low byte: 258 - 256 = 2.
  EXPECT_EQ(Reply(), "5,60,0,0,2,0,0,0,180");
}

TEST_F(CommandBoardTest, UnitCommandsWithoutAUnit) {
  for (const char* line : {"HWIsConnected,025", "GetZiravOvorStatus,027", "HWRESET,028", "Inject,038,x.txt",
                           "Word,039,1,2"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Exchange(line), "-1");
  }
  // This one reports what the thread is doing, not whether a unit is there, so idle answers 0 here
  // too.
  EXPECT_EQ(Exchange("GetActionStatus,026"), "0");
}

TEST_F(CommandBoardTest, StatusOfAnOpenUnit) {
  OpenUnit();
  EXPECT_EQ(Exchange("HWIsConnected,025"), "0");
  Sim().Poke(reg::SW_STATUS_REG, 0x00123456);
  // The command answers from the word the board thread last read, so wait until the poked value
  // has arrived. The status is decimal: 0x00123456 is sent as 1193046.
  ASSERT_TRUE(WaitFor([] { return nelvo::BusStatusWord.load() == 0x00123456u; }));
  EXPECT_EQ(Exchange("GetZiravOvorStatus,027"), std::to_string(0x00123456));
  EXPECT_EQ(Exchange("TGSTOP,022"), "0");
}

TEST_F(CommandBoardTest, ActionStatusFollowsTheRecording) {
  OpenUnit();
  EXPECT_EQ(Exchange("GetActionStatus,026"), "0");
  EXPECT_EQ(Exchange("StartRecordFull,007"), "0");
  ASSERT_TRUE(WaitFor([&] { return thread_->Recording(); }));
  EXPECT_EQ(Exchange("GetActionStatus,026"), "1");
  EXPECT_EQ(Exchange("StopRecordFull,008"), "0");
  ASSERT_TRUE(WaitFor([&] { return !thread_->Recording(); }));
  EXPECT_EQ(Exchange("GetActionStatus,026"), "0");
}

TEST_F(CommandBoardTest, ResetClosesTheUnit) {
  OpenUnit();
  EXPECT_EQ(Exchange("HWRESET,028"), "0");
  ASSERT_TRUE(WaitFor([&] { return !thread_->BoardOpen() && nelvo::g_boardIsOpen.load() == 0; }));
  EXPECT_EQ(Exchange("HWIsConnected,025"), "-1");
  // The first reset closed the unit, so a second one finds none and is refused.
  EXPECT_EQ(Exchange("HWRESET,028"), "-1");
}

}  // namespace
}  // namespace qvo::test
