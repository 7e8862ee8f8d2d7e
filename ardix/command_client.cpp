#include "ardix/command_client.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace ardix {
namespace fs = std::filesystem;

namespace {

constexpr int kPollLimit = 10;

struct Polling {
  std::mutex mutex;
  int period_ms = 200;
  int limit = kPollLimit;
  std::function<void()> hook;
};

Polling& polling() {
  static Polling p;
  return p;
}

// How many polls the analyzer has to take a command and to end its busy flag.
int PollLimit() {
  std::lock_guard<std::mutex> lock(polling().mutex);
  return polling().limit;
}

void PollSleep() {
  int period;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(polling().mutex);
    period = polling().period_ms;
    hook = polling().hook;
  }
  if (period > 0) platform::SleepMs(period);
  if (hook) hook();
}

// The lock is tried in slices of the poll period, so the caller next in
// turn starts soon after the one before it; a poll's worth of slices counts
// as one poll, with the hook after it.
constexpr int kLockSliceMs = 10;

bool TakeLockInTurn(platform::FileLock& lock, int polls) {
  int period;
  {
    std::lock_guard<std::mutex> guard(polling().mutex);
    period = polling().period_ms;
  }
  const int slices = std::max(1, period / kLockSliceMs);
  int slice = 0;
  return lock.LockInTurn([&] {
    if (slice >= polls * slices) return false;
    if (period > 0) platform::SleepMs(period / slices);
    if (++slice % slices == 0) {
      std::function<void()> hook;
      {
        std::lock_guard<std::mutex> guard(polling().mutex);
        hook = polling().hook;
      }
      if (hook) hook();
    }
    return true;
  });
}

bool FileOpens(const fs::path& path) {
  // A FIFO at the exchange file would hold the call in its open.
  std::FILE* f = platform::OpenRegular(path, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Decimal integer the standard way: leading blanks, optional sign, digits up
// to the first other character; no digits give 0. Saturates instead of
// overflowing.
int32_t DecimalPrefix(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// The reply of this thread's last exchange, read while that exchange still
// held the lock: another client's exchange may replace the file after it.
struct LastReply {
  bool taken = false;
  std::optional<std::string> bytes;
};
thread_local LastReply last_reply;

}  // namespace

fs::path LockFile() { return platform::Folder("tmp") / "__cmd.lock"; }
fs::path BusyFile() { return platform::Folder("tmp") / "__busy.txt"; }
fs::path CommandFile() { return platform::Folder("tmp") / "__cmd.txt"; }
fs::path StatusFile() { return platform::Folder("tmp") / "__status.txt"; }
fs::path ReplyFile() { return platform::Folder("tmp") / "__reply.bin"; }

int32_t ClearCommandFiles() {
  // Files of an exchange another client is running are not stale.
  platform::FileLock lock(LockFile());
  if (lock.ok() && !lock.TryLock()) return 0;
  platform::Remove(BusyFile());
  platform::Remove(StatusFile());
  platform::Remove(CommandFile());
  platform::Remove(ReplyFile());
  return 0;
}

int32_t TestBusy() { return FileOpens(BusyFile()) ? -8 : 0; }

int32_t WriteCommandFile(std::string_view line) {
  return platform::AtomicWrite(CommandFile(), line) ? 0 : -3;
}

int32_t TestStatus() { return FileOpens(StatusFile()) ? 0 : -4; }

int32_t ReadStatus() {
  std::FILE* f = platform::OpenRegular(StatusFile(), "rb");
  if (f == nullptr) return -4;
  char buffer[256] = {};
  size_t n = 0;
  int c;
  while (n < 127 && (c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') buffer[n++] = static_cast<char>(c);
  bool empty = n == 0 && std::feof(f);
  std::fclose(f);
  // An empty status carries no number; treat it as no answer.
  if (empty) return -4;
  return DecimalPrefix(buffer);
}

int32_t ReadReply(char* buffer, size_t count) {
  if (last_reply.taken) {
    if (!last_reply.bytes || last_reply.bytes->empty() || count == 0) return -4;
    const size_t n = std::min(count, last_reply.bytes->size());
    std::memcpy(buffer, last_reply.bytes->data(), n);
    return 0;
  }
  std::FILE* f = platform::OpenRegular(ReplyFile(), "rb");
  if (f == nullptr) return -4;
  size_t n = count > 0 ? std::fread(buffer, 1, count, f) : 0;
  std::fclose(f);
  return n > 0 ? 0 : -4;
}

int32_t SendCommandAndWait(std::string_view line) {
  last_reply = {};
  // One exchange at a time among all clients: the command, status and reply
  // files exist once. Callers are served in the order they came, each
  // waiting for those before it as long as it would wait for a busy analyzer.
  platform::FileLock lock(LockFile());
  if (!lock.ok()) return -3;
  if (!TakeLockInTurn(lock, kBusyPollCap)) return -8;
  const int32_t result = Exchange(line);
  last_reply.taken = true;
  last_reply.bytes = platform::ReadFile(ReplyFile());
  return result;
}

int32_t Exchange(std::string_view line) {
  if (TestBusy() != 0) return -8;
  platform::Remove(CommandFile());
  platform::Remove(StatusFile());
  platform::Remove(ReplyFile());
  if (WriteCommandFile(line) != 0) return -3;

  const int limit = PollLimit();
  int count = 0;
  int busy_polls = 0;
  for (;;) {
    PollSleep();
    if (TestStatus() == 0) break;
    if (TestBusy() != 0) {
      count = 0;
      // A crashed analyzer leaves its busy flag for ever.
      if (++busy_polls >= kBusyPollCap) return -4;
    }
    if (++count >= limit) return -4;
  }

  bool busy_gone = false;
  for (int i = 0; i < limit; ++i) {
    PollSleep();
    if (TestBusy() == 0) {
      busy_gone = true;
      break;
    }
  }
  if (!busy_gone) return -8;

  const int32_t result = ReadStatus();
  platform::Remove(BusyFile());
  platform::Remove(StatusFile());
  platform::Remove(CommandFile());
  return result;
}

int32_t ParseReplyNumber(const char* text) {
  uint32_t base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  uint32_t value = 0;
  for (;; ++text) {
    char c = *text;
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    value = value * base + digit;
  }
  return static_cast<int32_t>(value);
}

int32_t ParseSignedReplyNumber(const char* text) {
  if (text[0] == '-') return static_cast<int32_t>(0u - static_cast<uint32_t>(ParseReplyNumber(text + 1)));
  return ParseReplyNumber(text);
}

char* SplitReplyNumber(char* text, int32_t* value, bool is_signed) {
  char* comma = std::strchr(text, ',');
  if (comma != nullptr) *comma = '\0';
  *value = is_signed ? ParseSignedReplyNumber(text) : ParseReplyNumber(text);
  return comma != nullptr ? comma + 1 : nullptr;
}

CommandLine::CommandLine(std::string_view name, int code) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", code);
  line_.append(name).append(",").append(digits);
}

CommandLine& CommandLine::Int(int32_t value) {
  line_.append(",").append(std::to_string(value));
  return *this;
}

CommandLine& CommandLine::Text(const char* text) {
  // The protocol has no escape: a comma would split the argument on the
  // analyzer's side and a line break would end the line there.
  if (text == nullptr || std::strpbrk(text, ",\r\n") != nullptr) {
    valid_ = false;
    return *this;
  }
  line_.append(",").append(text);
  return *this;
}

bool CommandLine::valid() const { return valid_ && line_.size() <= kMaxLineLength; }

int32_t CommandLine::Send() const { return valid() ? SendCommandAndWait(line_) : -3; }

namespace testing {

void SetPollPeriodMs(int period_ms) {
  std::lock_guard<std::mutex> lock(polling().mutex);
  polling().period_ms = period_ms < 0 ? 0 : period_ms;
}

void SetPollLimit(int polls) {
  std::lock_guard<std::mutex> lock(polling().mutex);
  polling().limit = polls < 1 ? 1 : polls;
}

void SetPollHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(polling().mutex);
  polling().hook = std::move(hook);
}

void ResetPolling() {
  std::lock_guard<std::mutex> lock(polling().mutex);
  polling().period_ms = 200;
  polling().limit = kPollLimit;
  polling().hook = nullptr;
}

}  // namespace testing
}  // namespace ardix
