// Several client processes drive one analyzer at the same time: each gets
// the answers to its own calls, never another's, and they are served in turn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// As the analyzer takes a command: it sees the command file, raises its busy
// flag and only then reads the line, so the flag stands while a line is read.
std::optional<std::string> TakeCommand() {
  if (!platform::Exists(ardix::CommandFile())) return std::nullopt;
  platform::AtomicWrite(ardix::BusyFile(), "BUSY");
  auto line = platform::ReadFile(ardix::CommandFile());
  if (!line) line = "";  // answered as a line it cannot run
  return line;
}

// Then status, busy flag down, command file gone.
void Answer(const std::string& status) {
  platform::AtomicWrite(ardix::StatusFile(), status);
  platform::Remove(ardix::BusyFile());
  platform::Remove(ardix::CommandFile());
}

// Short polls keep the test short; as many more of them give the fake
// analyzer, on a busy machine, the patience the real one has at 200 ms and
// more, so no client gives up on a command it leaves behind.
void PatientClient() {
  ardix::testing::SetPollPeriodMs(20);
  ardix::testing::SetPollLimit(3000);
}

// The analyzer's side in a process of its own, as it answers a tick.
void ServeOnce() {
  const auto line = TakeCommand();
  if (!line) return;
  const std::string code = line->size() >= 3 ? line->substr(line->find(',') + 1, 3) : "";
  std::string status = "-2";
  if (code == "026") status = std::to_string(kActionStatus);
  if (code == "003") status = std::to_string(kVersion);
  if (code == "024") {
    platform::AtomicWrite(ardix::ReplyFile(), "1,2,3,4,5,6,7,8,9");
    status = "0";
  }
  Answer(status);
}

// A client's calls; the exit status counts the answers that were not its own.
int Client(bool second) {
  PatientClient();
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

namespace {

// Serves each client process until it exits (the bound only guards a hang);
// the exit statuses, 200 for a client that did not end by itself.
std::vector<int> Serve(std::vector<pid_t> clients, const std::function<void()>& serve_once) {
  std::vector<int> status(clients.size(), -1);
  size_t running = clients.size();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (running > 0 && std::chrono::steady_clock::now() < deadline) {
    serve_once();
    for (size_t c = 0; c < clients.size(); ++c) {
      if (status[c] != -1) continue;
      int s = 0;
      if (::waitpid(clients[c], &s, WNOHANG) == clients[c]) {
        status[c] = WIFEXITED(s) ? WEXITSTATUS(s) : 200;
        --running;
      }
    }
    platform::SleepMs(1);
  }
  for (size_t c = 0; c < clients.size(); ++c) {
    if (status[c] == -1) {
      ::kill(clients[c], SIGKILL);
      ::waitpid(clients[c], nullptr, 0);
      status[c] = 200;
    }
  }
  return status;
}

}  // namespace

// Three clients call as fast as they can. The analyzer answers the version
// query with the number of commands it has served before, so a client reads
// how many calls of the others were served between two of its own: taking
// turns, at most one of each other client; a client that only polls for the
// lock loses it to the holder's next call again and again.
TEST(ArdixThreeClients, AreServedInTurn) {
  qvo::test::TempBase base;
  constexpr int kClients = 3;
  constexpr int kTurnCalls = 200;
  int32_t served = 0;
  const auto serve_once = [&served] {
    if (!TakeCommand()) return;
    Answer(std::to_string(served++));
  };
  std::vector<pid_t> clients;
  for (int c = 0; c < kClients; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The served counts do not depend on the poll period.
      PatientClient();
      int32_t last = -1;
      int most = 0;
      for (int i = 0; i < kTurnCalls; ++i) {
        const int32_t n = QvoZiravOvorGetSWVersion();
        if (n < 0) ::_exit(250);  // an exchange that failed
        if (last >= 0 && n - last - 1 > most) most = n - last - 1;
        last = n;
      }
      ::_exit(most > 240 ? 240 : most);
    }
    clients.push_back(pid);
  }
  const std::vector<int> most = Serve(clients, serve_once);
  EXPECT_EQ(served, kClients * kTurnCalls);
  for (int c = 0; c < kClients; ++c) {
    // Two in turn; the rest is room for a client that the machine did not
    // run at once after its call returned.
    EXPECT_LE(most[c], 4) << "calls of the other clients served between two calls of client " << c;
  }
}

TEST(ArdixTwoClients, EachGetsOnlyItsOwnAnswers) {
  qvo::test::TempBase base;  // QVO_BASE, which the clients inherit
  std::vector<pid_t> clients;
  for (int c = 0; c < 2; ++c) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(Client(c == 1));
    clients.push_back(pid);
  }
  const std::vector<int> status = Serve(clients, ServeOnce);
  EXPECT_EQ(status[0], 0) << "answers of the first client that were not its own";
  EXPECT_EQ(status[1], 0) << "answers of the second client that were not its own";
}
