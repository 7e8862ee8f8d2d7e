#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nelvo/backend/server/command_files.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace {

namespace fs = std::filesystem;
using namespace nelvo;

class CommandFilesTest : public ::testing::Test {
 protected:
  void Put(const fs::path& path, const std::string& text) { ASSERT_TRUE(platform::AtomicWrite(path, text)); }
  std::string Get(const fs::path& path) { return platform::ReadFile(path).value_or("<missing>"); }
  qvo::test::TempBase base_;
};

TEST_F(CommandFilesTest, ClearRemovesCommandBusyAndStatusOnly) {
  for (auto p : {CommandFilePath(), BusyFilePath(), StatusFilePath(), Status2FilePath(), ReplyFilePath()}) Put(p, "x");
  EXPECT_EQ(CommandFilesClear(), 0);
  EXPECT_FALSE(fs::exists(CommandFilePath()));
  EXPECT_FALSE(fs::exists(BusyFilePath()));
  EXPECT_FALSE(fs::exists(StatusFilePath()));
  EXPECT_TRUE(fs::exists(Status2FilePath()));
  EXPECT_TRUE(fs::exists(ReplyFilePath()));
}

TEST_F(CommandFilesTest, TakeWritesBusyAndReadsTheFirstLine) {
  std::string line = "old";
  EXPECT_EQ(CommandFileTake(line), -4);
  EXPECT_FALSE(fs::exists(BusyFilePath()));

  Put(CommandFilePath(), "Open,001\r\nsecond line");
  EXPECT_EQ(CommandFileTake(line), 0);
  EXPECT_EQ(line, "Open,001");
  EXPECT_EQ(Get(BusyFilePath()), "BUSY");
  // Taking does not remove the command; answering does.
  EXPECT_TRUE(fs::exists(CommandFilePath()));
}

TEST_F(CommandFilesTest, CommandFileNameIgnoresLetterCase) {
  Put(base_.path() / "tmp" / "__CMD.TXT", "Close,002");
  std::string line;
  EXPECT_EQ(CommandFileTake(line), 0);
  EXPECT_EQ(line, "Close,002");
}

TEST_F(CommandFilesTest, LongLineComesBackOneLongerThanTheLimit) {
  Put(CommandFilePath(), std::string(600, 'a'));
  std::string line;
  EXPECT_EQ(CommandFileTake(line), 0);
  EXPECT_EQ(line.size(), kCommandLineMax + 1);
}

TEST_F(CommandFilesTest, StatusWriteAnswersAndFreesTheServer) {
  Put(CommandFilePath(), "Open,001");
  Put(BusyFilePath(), "BUSY");
  EXPECT_EQ(CommandStatusWrite(-2), 0);
  EXPECT_EQ(Get(StatusFilePath()), "-2");
  EXPECT_EQ(Get(Status2FilePath()), "-2");
  EXPECT_FALSE(fs::exists(BusyFilePath()));
  EXPECT_FALSE(fs::exists(CommandFilePath()));
}

TEST_F(CommandFilesTest, ReplyIsWrittenWithoutLineEnd) {
  EXPECT_EQ(CommandReplyWrite("1,2,3"), 0);
  EXPECT_EQ(Get(ReplyFilePath()), "1,2,3");
}

// A command file that exists but cannot be read is answered -3 and removed,
// instead of running whatever line was read before.
TEST_F(CommandFilesTest, UnreadableCommandIsAnsweredAndRemoved) {
  // A folder under the command file's name opens but cannot be read.
  fs::create_directory(CommandFilePath());
  std::string line = "StartRecordFull,007";
  EXPECT_EQ(CommandFileTake(line), -3);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(Get(StatusFilePath()), "-3");
  EXPECT_FALSE(fs::exists(CommandFilePath()));
  EXPECT_FALSE(fs::exists(BusyFilePath()));
}

// When the status cannot be written the command is still removed, so a
// recording start is not repeated on every tick.
TEST_F(CommandFilesTest, StatusThatCannotBeWrittenStillRemovesTheCommand) {
  Put(CommandFilePath(), "StartRecordFull,007");
  Put(BusyFilePath(), "BUSY");
  fs::create_directory(StatusFilePath());  // a folder in its place cannot be replaced by a file
  EXPECT_EQ(CommandStatusWrite(0), -3);
  EXPECT_FALSE(fs::exists(CommandFilePath()));
  EXPECT_FALSE(fs::exists(BusyFilePath()));
  std::string line;
  EXPECT_EQ(CommandFileTake(line), -4);
}

TEST_F(CommandFilesTest, BusyThatCannotBeWrittenLeavesTheCommandForLater) {
  Put(CommandFilePath(), "Open,001");
  fs::create_directory(BusyFilePath());
  std::string line;
  EXPECT_EQ(CommandFileTake(line), -3);
  EXPECT_TRUE(fs::exists(CommandFilePath()));
  EXPECT_FALSE(fs::exists(StatusFilePath()));
}

}  // namespace
