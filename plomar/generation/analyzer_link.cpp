// The analyzer's command-file handshake, client side.
#include "plomar/generation/analyzer_link.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/services.h"

namespace plomar::generation {

namespace fs = std::filesystem;

fs::path AnalyzerBusyFile() { return platform::Folder("tmp") / "__busy.txt"; }
fs::path AnalyzerCommandFile() { return platform::Folder("tmp") / "__cmd.txt"; }
fs::path AnalyzerStatusFile() { return platform::Folder("tmp") / "__status.txt"; }
fs::path AnalyzerReplyFile() { return platform::Folder("tmp") / "__reply.bin"; }
fs::path AnalyzerLockFile() { return platform::Folder("tmp") / "__cmd.lock"; }

namespace {

bool Exists(const fs::path& p) { return platform::Exists(p); }

void SleepFor(const AnalyzerPolling& polling, int ms) {
  if (ms <= 0) return;
  if (polling.sleep) {
    polling.sleep(ms);
  } else {
    platform::SleepMs(ms);
  }
}

void Sleep(const AnalyzerPolling& polling) {
  SleepFor(polling, polling.periodMs);
  if (polling.afterSleep) polling.afterSleep();
}

// First line of the status file as a signed decimal; none when it holds no
// number (an empty or half-written file).
std::optional<int32_t> ReadStatus() {
  const auto text = platform::ReadFile(AnalyzerStatusFile());
  if (!text) return std::nullopt;
  std::string_view first(*text);
  first = platform::Trim(first.substr(0, first.find_first_of("\r\n")));
  if (first.empty() || !(first[0] == '-' || (first[0] >= '0' && first[0] <= '9'))) return std::nullopt;
  const auto value = platform::LeadingDecimal(first, platform::Overflow::kRefuse);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*value);
}

// Waits for the lock that the analyzer's other clients hold across an
// exchange, in the order they came; false after `polls` polls. It is tried
// in slices of the period, so the one next in turn starts soon after the
// one before it; a poll's worth of slices counts as one poll.
bool Lock(platform::FileLock& lock, const AnalyzerPolling& polling, int polls) {
  constexpr int kSliceMs = 10;
  const int slices = std::max(1, polling.periodMs / kSliceMs);
  int slice = 0;
  return lock.LockInTurn([&] {
    if (slice >= polls * slices) return false;
    SleepFor(polling, polling.periodMs / slices);
    if (++slice % slices == 0 && polling.afterSleep) polling.afterSleep();
    return true;
  });
}

}  // namespace

std::optional<std::string> AnalyzerCommandLine(std::string_view name, int code,
                                               std::initializer_list<std::string_view> args) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", code);
  std::string line = std::string(name) + "," + digits;
  for (std::string_view a : args) {
    if (a.find_first_of(",\r\n") != std::string_view::npos) return std::nullopt;
    line += ",";
    line += a;
  }
  if (line.size() > kAnalyzerCommandMax) return std::nullopt;
  return line;
}

int32_t SendAnalyzerCommand(std::string_view line, const AnalyzerPolling& polling) {
  platform::FileLock lock(AnalyzerLockFile());
  if (!lock.ok()) return kLinkNotWritable;
  if (!Lock(lock, polling, polling.busyPolls)) return kLinkBusy;
  if (Exists(AnalyzerBusyFile())) return kLinkBusy;
  platform::Remove(AnalyzerCommandFile());
  platform::Remove(AnalyzerStatusFile());
  platform::Remove(AnalyzerReplyFile());
  // Written under a temporary name and renamed: the analyzer never reads
  // half a line.
  if (!platform::AtomicWrite(AnalyzerCommandFile(), line)) return kLinkNotWritable;

  int quiet = 0;
  int busy = 0;
  for (;;) {
    Sleep(polling);
    if (Exists(AnalyzerStatusFile())) break;
    if (Exists(AnalyzerBusyFile())) {
      quiet = 0;
      if (++busy >= polling.busyPolls) return kLinkNoAnswer;
    } else if (++quiet >= polling.answerPolls) {
      // Nobody took the command: leave no command behind to run later.
      platform::Remove(AnalyzerCommandFile());
      return kLinkNoAnswer;
    }
  }
  // The analyzer writes the status, then removes its busy flag: read once
  // the flag is gone so the number is whole.
  std::optional<int32_t> result;
  for (int i = 0; i < polling.answerPolls; ++i) {
    if (!Exists(AnalyzerBusyFile()) && (result = ReadStatus())) break;
    Sleep(polling);
  }
  if (!result) result = ReadStatus();
  platform::Remove(AnalyzerStatusFile());
  platform::Remove(AnalyzerCommandFile());
  return result ? *result : kLinkNoAnswer;
}

std::optional<int32_t> ReadAnalyzerStatus() { return ReadStatus(); }

AnalyzerPolling WindowThreadHandOver(AnalyzerPolling polling) {
  polling.handOverPolls = std::min(polling.handOverPolls, kWindowThreadPolls);
  polling.answerPolls = std::min(polling.answerPolls, kWindowThreadPolls);
  return polling;
}

int32_t HandOverLine(std::string_view line, const AnalyzerPolling& polling) {
  platform::FileLock lock(AnalyzerLockFile());
  if (!lock.ok()) return kLinkNotWritable;
  if (!Lock(lock, polling, polling.handOverPolls)) return kLinkBusy;
  for (int polls = 0; Exists(AnalyzerBusyFile()) || Exists(AnalyzerCommandFile()); ++polls) {
    if (polls >= polling.handOverPolls) return kLinkBusy;
    Sleep(polling);
  }
  platform::Remove(AnalyzerStatusFile());
  if (!platform::AtomicWrite(AnalyzerCommandFile(), line)) return kLinkNotWritable;
  // The lock stays held until the analyzer has taken the line: the next
  // client's exchange begins by deleting an untaken command.
  for (int polls = 0;; ++polls) {
    if (Exists(AnalyzerBusyFile()) || !Exists(AnalyzerCommandFile())) return 0;
    // Nobody took it: the line stays for an analyzer started later.
    if (polls >= polling.answerPolls) return kLinkNoAnswer;
    Sleep(polling);
  }
}

int32_t LoadXmlInAnalyzer(const fs::path& xml, const AnalyzerPolling& polling) {
  const auto line = AnalyzerCommandLine("LoadXML", 20, {xml.string()});
  if (!line) return kLinkNotWritable;
  return SendAnalyzerCommand(*line, polling);
}

}  // namespace plomar::generation
