// The client of the analyzer's command files against a scripted analyzer
// that answers in the client's poll hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "tests/support/temp_base.h"

namespace {

using namespace plomar::generation;

class AnalyzerLink : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(platform::Folder("tmp")); }

  // An analyzer that takes the command on its `tick`-th poll, stays busy
  // for `busyTicks` polls and answers `status`.
  AnalyzerPolling Analyzer(std::string status, int tick = 1, int busyTicks = 0) {
    AnalyzerPolling p;
    p.periodMs = 0;
    p.afterSleep = [this, status, tick, busyTicks]() mutable {
      ++polls;
      if (polls < tick) return;
      if (platform::Exists(AnalyzerCommandFile()) && !taken) {
        taken = true;
        lines.push_back(platform::ReadFile(AnalyzerCommandFile()).value_or(""));
        platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
        return;
      }
      if (taken && !answered && polls >= tick + busyTicks) {
        answered = true;
        platform::AtomicWrite(AnalyzerStatusFile(), status);
        platform::AtomicWrite(platform::Folder("tmp") / "__status2.txt", status);
        platform::Remove(AnalyzerBusyFile());
        platform::Remove(AnalyzerCommandFile());
      }
    };
    return p;
  }

  qvo::test::TempBase base;
  int polls = 0;
  bool taken = false;
  bool answered = false;
  std::vector<std::string> lines;
};

TEST_F(AnalyzerLink, HandsOverTheLineAndReturnsTheStatus) {
  for (const auto& [status, want] :
       std::vector<std::pair<std::string, int32_t>>{{"0\r\n", 0}, {"-2", -2}, {" 7\r\n9", 7}, {"-4\r\n", -4}}) {
    polls = 0;
    taken = answered = false;
    lines.clear();
    EXPECT_EQ(LoadXmlInAnalyzer("/base/tmp/default.xml", Analyzer(status, 2, 3)), want) << status;
    EXPECT_EQ(lines, std::vector<std::string>{"LoadXML,020,/base/tmp/default.xml"});
    // The client deletes what it has read; the analyzer's second status stays.
    EXPECT_FALSE(platform::Exists(AnalyzerStatusFile()));
    EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
    EXPECT_TRUE(platform::Exists(platform::Folder("tmp") / "__status2.txt"));
  }
}

TEST_F(AnalyzerLink, RefusedWhileTheAnalyzerIsBusy) {
  platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
  platform::AtomicWrite(AnalyzerCommandFile(), "Other,007");
  EXPECT_EQ(LoadXmlInAnalyzer("/x.xml", Analyzer("0")), kLinkBusy);
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "Other,007");
  EXPECT_EQ(polls, 0);
}

TEST_F(AnalyzerLink, StaleFilesAreRemovedFirst) {
  platform::AtomicWrite(AnalyzerStatusFile(), "5");
  platform::AtomicWrite(AnalyzerReplyFile(), "old");
  platform::AtomicWrite(AnalyzerCommandFile(), "Stale,001");
  EXPECT_EQ(SendAnalyzerCommand("Play,021", Analyzer("0", 3)), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"Play,021"});
  EXPECT_FALSE(platform::Exists(AnalyzerReplyFile()));
}

TEST_F(AnalyzerLink, NoAnswerEndsWithoutLeavingTheCommand) {
  AnalyzerPolling p;
  p.periodMs = 0;
  p.answerPolls = 5;
  int n = 0;
  p.afterSleep = [&] { ++n; };
  EXPECT_EQ(LoadXmlInAnalyzer("/x.xml", p), kLinkNoAnswer);
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));

  // A busy flag that never goes: capped too.
  p.busyPolls = 7;
  n = 0;
  p.afterSleep = [&] {
    ++n;
    platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
  };
  EXPECT_EQ(SendAnalyzerCommand("Play,021", p), kLinkNoAnswer);
  EXPECT_EQ(n, 7);
  platform::Remove(AnalyzerBusyFile());

  // A status without a number is no answer, not success.
  polls = 0;
  taken = answered = false;
  AnalyzerPolling empty = Analyzer("");
  empty.answerPolls = 4;
  EXPECT_EQ(SendAnalyzerCommand("Play,021", empty), kLinkNoAnswer);
}

TEST_F(AnalyzerLink, LinesTheAnalyzerCannotTakeAreNotSent) {
  EXPECT_EQ(AnalyzerCommandLine("LoadXML", 20, {"/a/b.xml"}), std::optional<std::string>("LoadXML,020,/a/b.xml"));
  EXPECT_EQ(AnalyzerCommandLine("Play", 21, {}), std::optional<std::string>("Play,021"));
  EXPECT_FALSE(AnalyzerCommandLine("LoadXML", 20, {"/a,b.xml"}));
  EXPECT_FALSE(AnalyzerCommandLine("LoadXML", 20, {"/a\nb.xml"}));
  EXPECT_FALSE(AnalyzerCommandLine("LoadXML", 20, {std::string(600, 'p')}));
  EXPECT_EQ(LoadXmlInAnalyzer("/a,b.xml", Analyzer("0")), kLinkNotWritable);
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
}

TEST_F(AnalyzerLink, AHandOverWaitsForTheAnalyzersCommandToBeTaken) {
  // An untaken command and a running one: the line is written only after
  // the analyzer has finished both, an old status is removed first, and the
  // line stands alone without a line end.
  platform::AtomicWrite(AnalyzerCommandFile(), "Other,007");
  platform::AtomicWrite(AnalyzerStatusFile(), "-1");
  AnalyzerPolling p;
  p.periodMs = 0;
  int n = 0;
  p.afterSleep = [&] {
    ++n;
    if (n == 2) platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
    if (n == 3) platform::Remove(AnalyzerCommandFile());
    if (n == 5) platform::Remove(AnalyzerBusyFile());
    if (n == 6) {
      // Written, not yet taken: no other client may begin an exchange.
      EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
      EXPECT_FALSE(platform::FileLock(AnalyzerLockFile()).TryLock());
      EXPECT_FALSE(platform::Exists(AnalyzerStatusFile()));
    }
    if (n == 7) platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");  // taken
  };
  EXPECT_EQ(HandOverLine(kLoadDefaultXmlLine, p), 0);
  EXPECT_EQ(n, 7);
  EXPECT_TRUE(platform::FileLock(AnalyzerLockFile()).TryLock());
}

TEST_F(AnalyzerLink, AHandOverNobodyTakesSaysSoAndLeavesTheLine) {
  AnalyzerPolling p;
  p.periodMs = 0;
  p.answerPolls = 4;
  int n = 0;
  bool lockedMeanwhile = true;
  p.afterSleep = [&] {
    ++n;
    lockedMeanwhile = lockedMeanwhile && !platform::FileLock(AnalyzerLockFile()).TryLock();
  };
  EXPECT_EQ(HandOverLine(kInjectDirectHexLine, p), kLinkNoAnswer);
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(lockedMeanwhile);
  // Left for an analyzer that takes it later.
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
  EXPECT_TRUE(platform::FileLock(AnalyzerLockFile()).TryLock());
}

TEST_F(AnalyzerLink, AHandOverThatCannotBeMadeWritesNothing) {
  // A busy flag that stays: the bounded wait ends and the command is kept.
  platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
  platform::AtomicWrite(AnalyzerCommandFile(), "Other,007");
  AnalyzerPolling p;
  p.periodMs = 0;
  p.handOverPolls = 6;
  int n = 0;
  p.afterSleep = [&] { ++n; };
  EXPECT_EQ(HandOverLine(kInjectDirectHexLine, p), kLinkBusy);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "Other,007");

  // No tmp folder to write into.
  platform::Remove(AnalyzerBusyFile());
  platform::Remove(AnalyzerCommandFile());
  std::filesystem::remove_all(platform::Folder("tmp"));
  platform::AtomicWrite(platform::Folder("tmp"), "a file where the folder was");
  EXPECT_EQ(HandOverLine(kInjectDirectHexLine, p), kLinkNotWritable);
}

// Another client of the analyzer (the automation library) holds the lock
// across its exchange: the hand-over waits for it, and writes nothing when
// it does not come free within its polls.
TEST_F(AnalyzerLink, AHandOverWaitsForAnotherClientsExchange) {
  auto other = std::make_unique<platform::FileLock>(AnalyzerLockFile());
  ASSERT_TRUE(other->TryLock());
  AnalyzerPolling p;
  p.periodMs = 0;
  p.handOverPolls = 4;
  int n = 0;
  p.afterSleep = [&] { ++n; };
  EXPECT_EQ(HandOverLine(kInjectDirectHexLine, p), kLinkBusy);
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
  EXPECT_EQ(SendAnalyzerCommand("GetSWVersion,003", p), kLinkBusy);
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));

  n = 0;
  p.afterSleep = [&] {
    if (++n == 2) other.reset();
    if (n == 3) platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
  };
  EXPECT_EQ(HandOverLine(kInjectDirectHexLine, p), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
}

// The clients' lock and queue files are never used through a link: with a
// link at the queue the exchange and the hand-over are served (the lock
// taken alone) and the file it names is left as it was; with a link at the
// lock, dangling or not, both answer kLinkNotWritable at once and write no
// command.
TEST_F(AnalyzerLink, NeverFollowsALinkAtTheLockOrTheQueue) {
  namespace fs = std::filesystem;
  const fs::path queue = platform::FileLock::QueueFile(AnalyzerLockFile());
  const fs::path kept = base.path() / "kept.bin";
  const fs::path nowhere = base.path() / "nowhere.bin";
  const std::string bytes(50, 'q');
  ASSERT_TRUE(platform::AtomicWrite(kept, bytes));

  for (const fs::path& target : {nowhere, kept}) {
    SCOPED_TRACE(target.filename().string());
    fs::remove(queue);
    fs::create_symlink(target, queue);
    polls = 0;
    taken = answered = false;
    EXPECT_EQ(SendAnalyzerCommand("GetSWVersion,003", Analyzer("323")), 323);
    polls = 0;
    taken = answered = false;
    EXPECT_EQ(HandOverLine(kLoadDefaultXmlLine, Analyzer("0")), 0);
    platform::Remove(AnalyzerBusyFile());
    platform::Remove(AnalyzerCommandFile());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(queue)));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(platform::ReadFile(kept).value_or("<none>"), bytes);
  fs::remove(queue);

  for (const fs::path& target : {nowhere, kept}) {
    SCOPED_TRACE(target.filename().string());
    fs::remove(AnalyzerLockFile());
    fs::create_symlink(target, AnalyzerLockFile());
    polls = 0;
    EXPECT_EQ(SendAnalyzerCommand("GetSWVersion,003", Analyzer("323")), kLinkNotWritable);
    EXPECT_EQ(HandOverLine(kLoadDefaultXmlLine, Analyzer("0")), kLinkNotWritable);
    EXPECT_EQ(LoadXmlInAnalyzer("/x.xml", Analyzer("0")), kLinkNotWritable);
    EXPECT_EQ(polls, 0);
    EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(platform::ReadFile(kept).value_or("<none>"), bytes);
}

}  // namespace
