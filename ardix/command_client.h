#pragma once
// Client half of the analyzer's command-file handshake. Internal to the
// library: nothing here is exported from the shared object.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ardix {

// The four exchange files in the analyzer's tmp folder.
std::filesystem::path BusyFile();
std::filesystem::path CommandFile();
std::filesystem::path StatusFile();
std::filesystem::path ReplyFile();

// Deletes busy, status, command and reply file; returns 0.
int32_t ClearCommandFiles();
// -8 when the busy flag exists, else 0.
int32_t TestBusy();
// Writes the line (no line end) under a temporary name and renames it over
// the command file, so the analyzer never reads half a line. 0 or -3.
int32_t WriteCommandFile(std::string_view line);
// 0 when the status file exists, else -4.
int32_t TestStatus();
// First line of the status file (at most 127 characters) as a decimal
// integer; -4 when the file is missing or empty.
int32_t ReadStatus();
// Up to `count` bytes of the reply into `buffer` (the reply this thread's
// last exchange left, else the reply file); 0 when at least one byte was
// read, else -4. Bytes beyond those read stay untouched.
int32_t ReadReply(char* buffer, size_t count);
// The lock file every client of the analyzer's command files holds for
// the whole of an exchange.
std::filesystem::path LockFile();
// One whole exchange under the lock: the analyzer's result, or -3 (also,
// at once and with no command written, when the lock file cannot be opened
// or is no regular file: a link there is never followed), -4, -8 (also when
// another client held the lock for longer than kBusyPollCap polls).
// ReadReply then reads the reply of this exchange.
int32_t SendCommandAndWait(std::string_view line);
// The exchange itself, for a caller holding the lock.
int32_t Exchange(std::string_view line);

// Number at the start of the text: "0x" selects hexadecimal; digits and the
// letters a-f/A-F count in either base; no sign; 32-bit wrap-around.
int32_t ParseReplyNumber(const char* text);
// The same with an optional leading minus sign.
int32_t ParseSignedReplyNumber(const char* text);
// Ends the text at its first comma, parses the part before it into `value`
// and returns the text behind the comma; without a comma parses the whole
// text and returns nullptr. `value` is written in both cases.
char* SplitReplyNumber(char* text, int32_t* value, bool is_signed = false);

// Builds one command line: name, comma, three-digit code, then each argument
// after a comma. An argument the analyzer cannot take back unchanged (null,
// holding a comma or a line break) or a line longer than the analyzer reads
// marks the line invalid.
class CommandLine {
 public:
  CommandLine(std::string_view name, int code);
  CommandLine& Int(int32_t value);
  CommandLine& Text(const char* text);
  bool valid() const;
  const std::string& str() const { return line_; }
  // SendCommandAndWait, or -3 without writing anything when invalid.
  int32_t Send() const;

 private:
  std::string line_;
  bool valid_ = true;
};

// Longest line the analyzer reads.
inline constexpr size_t kMaxLineLength = 511;
// Polls while the analyzer keeps its busy flag before giving up (-4):
// ten minutes at the normal period, so a crashed analyzer cannot hang the
// caller, while a long export still gets its answer.
inline constexpr int kBusyPollCap = 3000;

namespace testing {
// Test-only settings; never exported. The period defaults to 200 ms; the hook
// runs after every sleep of a poll (a test's fake analyzer answers there).
void SetPollPeriodMs(int period_ms);
// The polls a command may wait to be taken, and its busy flag to end (10).
void SetPollLimit(int polls);
void SetPollHook(std::function<void()> hook);
// Restores the defaults.
void ResetPolling();
}  // namespace testing

}  // namespace ardix
