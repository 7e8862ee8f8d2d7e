#include "nelvo/backend/server/command_executor.h"

#include <climits>
#include <cstdio>
#include <optional>

#include "nelvo/backend/server/batch.h"
#include "nelvo/backend/server/command_files.h"
#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/number_parse.h"
#include "platform/numbers.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFields = 16;
constexpr int kNotServed = -2;
constexpr int kNoFile = -4;
constexpr int kNoBoard = -1;
constexpr int kBusy = -8;
// Data ports are device x 15 + port; channel 0 stands for all eight.
constexpr int kDataPorts = 180;
constexpr int kDataChannels = 8;
// The unit's level fields are 16 bits of mV.
constexpr int32_t kMaxLevelMv = 65535;

// Numeric arguments are signed 32-bit numbers. A value that does not fit is
// not cut to one that does: the line fails as one with a missing argument.
std::optional<int32_t> Int(std::string_view text) {
  const std::optional<int64_t> v = platform::LeadingDecimal(text, platform::Overflow::kRefuse);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(*v);
}

// Fields f[first] .. f[first + count - 1] as numbers; false when one does
// not fit.
template <size_t N>
bool Ints(const std::vector<std::string>& f, size_t first, int32_t (&out)[N]) {
  for (size_t i = 0; i < N; ++i) {
    const std::optional<int32_t> v = Int(f[first + i]);
    if (!v) return false;
    out[i] = *v;
  }
  return true;
}

// A 32-bit word, written unsigned or as its signed value.
std::optional<uint32_t> Word(std::string_view text) {
  const std::optional<int64_t> v = platform::LeadingDecimal(text, platform::Overflow::kRefuse);
  if (!v || *v < INT32_MIN || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// Paths from commands and batch files are spelt the Windows way, and batch
// files lower-case them: map them and find them without regard to case.
fs::path PathArg(std::string_view text) { return platform::Resolve(platform::NativePath(text)); }

std::string HardwareReply(const CommandHardwareConfig& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d", c.phyLevel, c.trigLevel, c.busHold ? 1 : 0,
                c.auxClock, c.clockSourceExternal, c.clockOutSelect, c.clockInput50Ohm ? 1 : 0, c.bypass ? 1 : 0,
                c.extClockLevel);
  return text;
}

// Why a command answered what it did, when its own step gave no reason.
std::string GenericReason(int result) {
  switch (result) {
    case kNoBoard:
      return "no unit open";
    case kNotServed:
      return "not served";
    case -3:
      return "file not written";
    case kNoFile:
      return "no file";
    case kBusy:
      return "busy";
    default:
      return "failed with " + std::to_string(result);
  }
}

// Codes a batch line acts on; the others do nothing there.
bool BatchRuns(int code) { return (code >= 7 && code <= 10) || (code >= 13 && code <= 23) || code == 28; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() < kMaxFields) {
    size_t comma = line.find(',', start);
    fields.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos || comma + 1 == line.size()) break;
    start = comma + 1;
  }
  return fields;
}

int CommandCode(const std::vector<std::string>& fields) {
  if (fields.size() < 2) return -1;
  return Int(std::string_view(fields[1]).substr(0, 3)).value_or(0);
}

void CommandExecutor::Tick() {
  std::string line;
  if (batch_.NextLine(line)) RunBatchLine(line);
  if (CommandFileTake(line) == 0) CommandStatusWrite(RunCommandLine(line));
}

int CommandExecutor::RunCommandLine(std::string_view line) {
  // An over-long line would run with a cut argument.
  if (line.size() > kCommandLineMax) {
    SetRefusalNote("command line longer than " + std::to_string(kCommandLineMax) + " characters");
    return kNotServed;
  }
  return RunAndTell(SplitCommandLine(line), true);
}

int CommandExecutor::RunBatchLine(std::string_view line) {
  auto fields = SplitCommandLine(line);
  if (!BatchRuns(CommandCode(fields))) return 0;
  return RunAndTell(fields, false);
}

int CommandExecutor::RunAndTell(const std::vector<std::string>& f, bool fromCommandFile) {
  reason_.clear();
  const std::string before = StatusNote();
  const int result = Run(f, fromCommandFile);
  // The bus status word is a value, not a result: its top bit is no failure.
  const bool value = CommandCode(f) == 27 && result != kNoBoard;
  // A refusal says why in the status bar, unless the step itself already
  // said more there.
  if (result < 0 && !value && StatusNote() == before) {
    const std::string name = f.empty() || f[0].empty() ? "command" : f[0];
    SetRefusalNote(name + ": " + (reason_.empty() ? GenericReason(result) : reason_));
  }
  return result;
}

int CommandExecutor::Run(const std::vector<std::string>& f, bool fromCommandFile) {
  const int code = CommandCode(f);
  // Arguments start at field 2; a command whose arguments are missing is not
  // run with made-up values.
  auto has = [&](size_t count) {
    if (f.size() >= 2 + count) return true;
    reason_ = "arguments missing";
    return false;
  };
  auto refuse = [&](int result, std::string why) {
    reason_ = std::move(why);
    return result;
  };
  auto captureReason = [&] {
    std::string why = backend_.RunningCapture();
    return why.empty() ? GenericReason(kCaptureRuns) : why;
  };

  switch (code) {
    case 0:
    case 1:
    case 2:
    case 6:
      return 0;
    case 3:
      return kSoftwareVersion;
    case 7: {
      const int result = backend_.StartFullRecording();
      return result == kOtherCaptureRuns ? refuse(result, "a live view runs") : result;
    }
    case 8:
    case 10:
      return backend_.StopRecording();
    case 9: {
      const int result = backend_.StartMessageRecording();
      return result == kOtherCaptureRuns ? refuse(result, "a recording runs") : result;
    }
    case 13: {
      if (!has(1)) return kNotServed;
      const fs::path current = backend_.CurrentTracePath();
      // An empty file is no trace: a recording's trace holds at least its
      // end record.
      if (current.empty() || !platform::Exists(current) || platform::FileSize(current) <= 0) {
        return refuse(kNoFile, "no current trace");
      }
      return backend_.SaveTraceAs(PathArg(f[2]));
    }
    case 14: {
      if (!has(1)) return kNotServed;
      const fs::path path = PathArg(f[2]);
      if (!platform::IsRegularFile(path)) return refuse(kNoFile, "no file " + f[2]);
      const int result = backend_.OpenTrace(path);
      return result == kCaptureRuns ? refuse(result, captureReason()) : result;
    }
    case 15:
      if (!has(3)) return kNotServed;
      {
        const int result = backend_.ImportVcd(PathArg(f[2]), f[3], f[4]);
        if (result == kNoFile) return refuse(result, "no file " + f[2]);
        if (result == -5) return refuse(result, "no samples of signals " + f[3] + " and " + f[4]);
        if (result == kCaptureRuns) return refuse(result, captureReason());
        return result;
      }
    case 16:
      // The raw export writes nothing.
      if (fromCommandFile) CommandBusyWrite();
      return refuse(kNotServed, "the raw export writes nothing");
    case 17: {
      int32_t n[6];
      if (!has(7)) return kNotServed;
      if (!Ints(f, 2, n)) return refuse(kNotServed, "an argument is not a number");
      if (n[0] > INT32_MAX - 4) return refuse(kNotServed, "export kind " + f[2] + " does not exist");
      // A port or channel that does not exist is refused, not cut to 8 bits
      // into another port's empty export.
      if (n[4] < 0 || n[4] >= kDataPorts) {
        return refuse(kNotServed, "data port " + std::to_string(n[4]) + " does not exist");
      }
      if (n[5] < 0 || n[5] > kDataChannels) {
        return refuse(kNotServed, "channel " + std::to_string(n[5]) + " does not exist");
      }
      if (fromCommandFile) CommandBusyWrite();
      DataExportRequest r;
      r.kind = n[0] + 4;
      r.firstFrame = n[1];
      r.lastFrame = n[2];
      r.allFrames = n[3] == 1;
      r.dataPort = static_cast<uint8_t>(n[4]);
      r.channel = static_cast<uint8_t>(n[5]);
      r.path = PathArg(f[8]);
      return backend_.ExportData(r);
    }
    case 18: {
      int32_t n[6];
      if (!has(7)) return kNotServed;
      if (!Ints(f, 2, n)) return refuse(kNotServed, "an argument is not a number");
      if (fromCommandFile) CommandBusyWrite();
      MessageExportRequest r;
      r.kind = n[0];
      r.firstFrame = n[1];
      r.lastFrame = n[2];
      r.allFrames = n[3] == 1;
      r.deviceMask = static_cast<uint32_t>(n[4]);
      r.messageTypes = static_cast<uint32_t>(n[5]);
      r.selectAllDevices = r.deviceMask == 0xFFFF;
      r.path = PathArg(f[8]);
      return backend_.ExportMessages(r);
    }
    case 19: {
      if (!has(1) || f[2].empty()) return kNoFile;
      const int result = backend_.LoadTrafficFile(PathArg(f[2]));
      return result == kNoFile ? refuse(result, "no file " + f[2]) : result;
    }
    case 20: {
      if (!has(1)) return kNotServed;
      const int result = backend_.OpenTraffic(PathArg(f[2]));
      return result == kNoFile ? refuse(result, "no file " + f[2]) : result;
    }
    case 21:
      return backend_.PlayTrafficFile();
    case 22:
      return backend_.RequestGeneratorStop() ? 0 : kBusy;
    case 23: {
      int32_t n[9];
      if (!has(9)) return kNotServed;
      if (!Ints(f, 2, n)) return refuse(kNotServed, "an argument is not a number");
      // The unit holds levels in 16 bits and clocks in 32; a value it cannot
      // hold is refused rather than cut, and the configuration stays.
      struct Range {
        const char* what;
        int index;
        int32_t high;
        const char* unit;
      };
      for (const Range& r : {Range{"level", 0, kMaxLevelMv, "mV"}, Range{"trigger level", 1, kMaxLevelMv, "mV"},
                             Range{"aux clock", 3, INT32_MAX, "Hz"},
                             Range{"external clock level", 8, kMaxLevelMv, "mV"}}) {
        if (n[r.index] < 0 || n[r.index] > r.high) {
          return refuse(kNotServed, std::string(r.what) + " " + std::to_string(n[r.index]) + " " + r.unit +
                                        " outside 0 to " + std::to_string(r.high));
        }
      }
      CommandHardwareConfig c;
      c.phyLevel = n[0];
      c.trigLevel = n[1];
      c.busHold = n[2] != 0;
      c.auxClock = n[3];
      c.clockSourceExternal = static_cast<uint8_t>(n[4]);
      c.clockOutSelect = static_cast<uint8_t>(n[5]);
      c.clockInput50Ohm = n[6] != 0;
      c.bypass = n[7] != 0;
      c.extClockLevel = n[8];
      return backend_.ApplyHardwareConfig(c) ? 0 : refuse(kBusy, "the unit is busy");
    }
    case 24:
      return CommandReplyWrite(HardwareReply(backend_.HardwareConfig()));
    case 25:
      return backend_.BoardIsOpen() ? 0 : kNoBoard;
    case 26: {
      const uint32_t bits = backend_.ActionStatus();
      return ((bits & kActionRecording) ? 1 : 0) + ((bits & kActionLiveView) ? 2 : 0);
    }
    case 27:
      return backend_.BoardIsOpen() ? static_cast<int32_t>(backend_.BusStatusWord()) : kNoBoard;
    case 28:
      if (!backend_.BoardIsOpen()) return kNoBoard;
      return backend_.CloseBoard() ? 0 : kBusy;
    case 38: {
      if (!backend_.BoardIsOpen()) return kNoBoard;
      if (!has(1)) return kNotServed;
      const fs::path path = PathArg(f[2]);
      if (f[2].empty()) return kNoFile;
      if (!platform::IsRegularFile(path)) return refuse(kNoFile, "no file " + f[2]);
      return backend_.InjectFile(path);
    }
    case 39: {
      if (!backend_.BoardIsOpen()) return kNoBoard;
      if (!has(2)) return kNotServed;
      const std::optional<uint32_t> high = Word(f[2]), low = Word(f[3]);
      if (!high || !low) return kNotServed;
      return backend_.InjectWord(*high, *low);
    }
    default:
      // 11, 12, 29 to 33, the batch-only delay (100) and unknown codes.
      return refuse(kNotServed, "code " + (f.size() > 1 ? f[1] : std::string()) + " is not served");
  }
}

}  // namespace nelvo
