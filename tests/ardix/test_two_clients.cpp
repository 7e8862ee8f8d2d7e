// Two client processes drive one analyzer at the same time: each gets the
// answers to its own calls, never the other's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "ardix/ardix.h"
#include "ardix/command_client.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/support/temp_base.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCalls = 30;
constexpr int32_t kActionStatus = 7;
constexpr int32_t kVersion = 323;

// The analyzer's side in a process of its own, as it answers a tick: busy
// flag, the line, reply and status, then busy and command file gone.
void ServeOnce() {
  const auto line = platform::ReadFile(ardix::CommandFile());
  if (!line) return;
  platform::AtomicWrite(ardix::BusyFile(), "BUSY");
  const std::string code = line->size() >= 3 ? line->substr(line->find(',') + 1, 3) : "";
  std::string status = "-2";
  if (code == "026") status = std::to_string(kActionStatus);
  if (code == "003") status = std::to_string(kVersion);
  if (code == "024") {
    platform::AtomicWrite(ardix::ReplyFile(), "1,2,3,4,5,6,7,8,9");
    status = "0";
  }
  platform::AtomicWrite(ardix::StatusFile(), status);
  platform::Remove(ardix::BusyFile());
  platform::Remove(ardix::CommandFile());
}

// A client's calls; the exit status counts the answers that were not its own.
int Client(bool second) {
  // The analyzer's own period would make the test slow; this still leaves
  // the fake analyzer a second to take each command.
  ardix::testing::SetPollPeriodMs(100);
  int wrong = 0;
  for (int i = 0; i < kCalls; ++i) {
    if (!second) {
      wrong += QvoZiravOvorGetActionStatus() != kActionStatus;
    } else if (i % 2 == 0) {
      wrong += QvoZiravOvorGetSWVersion() != kVersion;
    } else {
      int32_t v[9] = {};
      const int32_t r = QvoZiravOvorHWGetConfig(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
      bool same = r == 0;
      for (int k = 0; k < 9; ++k) same = same && v[k] == k + 1;
      wrong += !same;
    }
  }
  return wrong > 100 ? 100 : wrong;
}

}  // namespace

TEST(ArdixTwoClients, EachGetsOnlyItsOwnAnswers) {
  qvo::test::TempBase base;  // QVO_BASE, which the clients inherit
  pid_t clients[2];
  for (int c = 0; c < 2; ++c) {
    clients[c] = ::fork();
    ASSERT_GE(clients[c], 0);
    if (clients[c] == 0) ::_exit(Client(c == 1));
  }
  int status[2] = {-1, -1};
  int running = 2;
  // Serves until both are done; the bound only guards against a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (running > 0 && std::chrono::steady_clock::now() < deadline) {
    ServeOnce();
    for (int c = 0; c < 2; ++c) {
      if (status[c] != -1) continue;
      int s = 0;
      if (::waitpid(clients[c], &s, WNOHANG) == clients[c]) {
        status[c] = WIFEXITED(s) ? WEXITSTATUS(s) : 200;
        --running;
      }
    }
    platform::SleepMs(2);
  }
  for (int c = 0; c < 2; ++c) {
    if (status[c] == -1) {
      ::kill(clients[c], SIGKILL);
      ::waitpid(clients[c], nullptr, 0);
    }
  }
  EXPECT_EQ(status[0], 0) << "answers of the first client that were not its own";
  EXPECT_EQ(status[1], 0) << "answers of the second client that were not its own";
}
