// The built program, started as a user would: a fresh base folder and a
// script whose path holds blanks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "tests/support/temp_base.h"

namespace plomar::mainwindow::test {
namespace {

namespace fs = std::filesystem;

#ifdef QVO_PLOMAR_PROGRAM
TEST(PlomarProgram, StartsWithAScriptWithBlanksInItsPath) {
  qvo::test::TempBase base;
  fs::create_directories(base / "my scripts");
  const fs::path script = base / "my scripts" / "a script.lst";
  fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/rev_1_2_27.lst", script);
  const fs::path recent = base / "tmp" / "PLM_OpenRecent.txt";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(QVO_PLOMAR_PROGRAM, QVO_PLOMAR_PROGRAM, script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Loading the script records it in the open-recent list of the base folder.
  bool recorded = false;
  for (int i = 0; i < 200 && !recorded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recorded = fs::exists(recent);
  }
  int status = 0;
  const bool running = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(running) << "the program ended by itself";
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(recent, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a script.lst", script.string(), "0"}));
}
#endif

}  // namespace
}  // namespace plomar::mainwindow::test
