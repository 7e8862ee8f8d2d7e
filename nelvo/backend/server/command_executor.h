#pragma once
// The command executor: once per 200 ms tick it runs the next batch-file line
// and then the waiting command file through one code table. It needs no
// window; it reaches the rest of the analyzer through CommandBackend.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo {

class Batch;

inline constexpr int kSoftwareVersion = 323;

// The nine hardware settings in the order the commands carry them.
struct CommandHardwareConfig {
  int32_t phyLevel = 0;
  int32_t trigLevel = 0;
  bool busHold = false;
  int32_t auxClock = 0;
  uint8_t clockSourceExternal = 0;
  uint8_t clockOutSelect = 0;
  bool clockInput50Ohm = false;
  bool bypass = false;
  int32_t extClockLevel = 0;
  bool operator==(const CommandHardwareConfig&) const = default;
};

// What the data export command puts into the export settings.
struct DataExportRequest {
  int32_t kind = 0;  // export kind 4..8 for data kinds 0..4
  int32_t firstFrame = 0;
  int32_t lastFrame = 0;
  bool allFrames = false;
  uint8_t dataPort = 0;  // device * 15 + port
  uint8_t channel = 0;   // 0 = all channels
  std::filesystem::path path;
  bool operator==(const DataExportRequest&) const = default;
};

// What the message export command puts into the export settings.
struct MessageExportRequest {
  int32_t kind = 0;
  int32_t firstFrame = 0;
  int32_t lastFrame = 0;
  bool allFrames = false;
  uint32_t deviceMask = 0;
  uint32_t messageTypes = 0;  // 1 ping, 2 write, 4 read
  bool selectAllDevices = false;  // mask 0xFFFF selects every device, any other mask only its bits
  std::filesystem::path path;
  bool operator==(const MessageExportRequest&) const = default;
};

// A capture start's answer while the other kind of capture runs.
inline constexpr int kOtherCaptureRuns = -2;
// An import's or a trace open's answer while a capture runs: its lists are
// the capture's until its stop.
inline constexpr int kCaptureRuns = -2;

// Bits of ActionStatus().
inline constexpr uint32_t kActionRecording = 0x200;
inline constexpr uint32_t kActionLiveView = 0x100;

// The operations of the analyzer that the commands call. Paths arrive
// mapped to native form and resolved without regard to letter case.
class CommandBackend {
 public:
  virtual ~CommandBackend() = default;

  // Capture, as the top strip's REC, LiveView and STOP buttons. A start
  // answers 0, or kOtherCaptureRuns: nothing started.
  virtual int StartFullRecording() = 0;
  virtual int StartMessageRecording() = 0;
  // Stops a running recording or live view; with nothing running it changes
  // nothing. 0, or the result the stop has to report.
  virtual int StopRecording() = 0;

  // Trace files.
  virtual std::filesystem::path CurrentTracePath() = 0;
  // Copies the current trace (".ktr" appended when missing): 0, -2 while
  // live-view data is shown, a capture starts or the live display runs, -3
  // when the copy fails.
  virtual int SaveTraceAs(const std::filesystem::path& target) = 0;
  // Queues the opening on the file thread: 0, kCaptureRuns while a
  // recording or a live view runs, or -8 when it is busy.
  virtual int OpenTrace(const std::filesystem::path& path) = 0;
  // Imports, decodes and shows: the result of loading the converted trace,
  // or kCaptureRuns while a recording or a live view runs.
  virtual int ImportVcd(const std::filesystem::path& vcd, const std::string& dataId, const std::string& clockId) = 0;
  // The capture that owns the trace lists, as a refusal says it ("a
  // recording runs", "a live view runs"); empty when none runs.
  virtual std::string RunningCapture() { return {}; }
  virtual int ExportData(const DataExportRequest& request) = 0;
  virtual int ExportMessages(const MessageExportRequest& request) = 0;

  // Traffic.
  // Loads a generator file, sends the configuration, starts it: 0 or -4.
  virtual int LoadTrafficFile(const std::filesystem::path& path) = 0;
  // Queues the compile on the file thread: 0, or -8 when it is busy.
  virtual int OpenTraffic(const std::filesystem::path& path) = 0;
  // Plays the generator file of the last compile: 0, or -4 when it is missing.
  virtual int PlayTrafficFile() = 0;
  // Asks the board thread to stop the generator; false when it stayed busy.
  virtual bool RequestGeneratorStop() = 0;

  // The unit.
  virtual bool BoardIsOpen() = 0;
  // Stores the settings, asks the board thread to send them and marks them
  // valid, in this order; false when the board thread stayed busy.
  virtual bool ApplyHardwareConfig(const CommandHardwareConfig& config) = 0;
  virtual CommandHardwareConfig HardwareConfig() = 0;
  virtual uint32_t ActionStatus() = 0;
  virtual uint32_t BusStatusWord() = 0;
  // Asks the board thread to stop, save and close the unit and marks it
  // closed; false (and nothing changed) when the request was not taken.
  virtual bool CloseBoard() = 0;
  virtual int InjectFile(const std::filesystem::path& path) = 0;
  virtual int InjectWord(uint32_t high, uint32_t low) = 0;
};

// A command or batch line cut at its commas: field 0 the name, field 1 the
// code, then the arguments. A comma that ends the line opens no field; at
// most 16 fields are kept.
std::vector<std::string> SplitCommandLine(std::string_view line);
// The code: the first three characters of field 1 as a decimal number; -1
// when there is no field 1.
int CommandCode(const std::vector<std::string>& fields);

class CommandExecutor {
 public:
  CommandExecutor(CommandBackend& backend, Batch& batch) : backend_(backend), batch_(batch) {}

  // One tick: the next batch line, then the waiting command file.
  void Tick();

  // Runs one command-file line and returns its result (does not answer).
  int RunCommandLine(std::string_view line);
  // Runs one batch line; the result is dropped by the caller.
  int RunBatchLine(std::string_view line);

 private:
  int Run(const std::vector<std::string>& fields, bool fromCommandFile);
  // Run, and a refusal's reason in the status note.
  int RunAndTell(const std::vector<std::string>& fields, bool fromCommandFile);

  CommandBackend& backend_;
  Batch& batch_;
  // Why Run refused, when it knows more than its result says.
  std::string reason_;
};

}  // namespace nelvo
