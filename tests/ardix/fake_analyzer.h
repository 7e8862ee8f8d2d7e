#pragma once
// A stand-in for the analyzer's side of the command-file handshake. It runs
// inside the client's poll (test hook), so every exchange is deterministic.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ardix/command_client.h"
#include "platform/files.h"

namespace ardix::test {

class FakeAnalyzer {
 public:
  enum class Mode {
    kAnswer,      // takes the command and answers `result`
    kSilent,      // never takes the command
    kStayBusy,    // answers but never removes its busy flag
    kBusyForever  // takes the command and never answers
  };

  FakeAnalyzer() {
    ardix::testing::SetPollPeriodMs(0);
    ardix::testing::SetPollHook([this] { Poll(); });
  }
  ~FakeAnalyzer() { ardix::testing::ResetPolling(); }
  FakeAnalyzer(const FakeAnalyzer&) = delete;
  FakeAnalyzer& operator=(const FakeAnalyzer&) = delete;

  Mode mode = Mode::kAnswer;
  int32_t result = 0;
  std::optional<std::string> reply;  // written to __reply.bin when set
  int busy_polls = 0;                // polls to stay busy before answering
  std::vector<std::string> lines;    // every command line taken

  void Poll() {
    if (mode == Mode::kSilent) return;
    if (!working_) {
      auto line = platform::ReadFile(CommandFile());
      if (!line) return;
      lines.push_back(*line);
      platform::AtomicWrite(BusyFile(), "BUSY");
      working_ = true;
      waited_ = 0;
    }
    if (mode == Mode::kBusyForever || waited_++ < busy_polls) return;
    if (reply) platform::AtomicWrite(ReplyFile(), *reply);
    platform::AtomicWrite(StatusFile(), std::to_string(result));
    if (mode == Mode::kAnswer) platform::Remove(BusyFile());
    platform::Remove(CommandFile());
    working_ = false;
  }

 private:
  bool working_ = false;
  int waited_ = 0;
};

}  // namespace ardix::test
