#pragma once
// Generation of script operations from the rows of a register configuration
// import: register writes and reads, comments, delays, boot, enumeration,
// the loop tail, traffic settings, and the port and generator streams that
// the directives ask for. The main window is reached only through
// GenerationHost; tests give a recording fake.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/script/register_import.h"
#include "plomar/script/script_store_view.h"

namespace plomar {

// What generation needs of the main window.
class GenerationHost {
 public:
  virtual ~GenerationHost() = default;

  // The event and stream lists, the edited mark, the whole-script check and
  // the settings macro expansion reads.
  virtual ScriptView& Script() = 0;
  // Row-control and column-control codes of the boot frame shape.
  virtual int64_t BootRowCode() const = 0;
  virtual int64_t BootColumnCode() const = 0;
  // 1: every inserted operation is followed by a check; 0 while a batch runs.
  virtual int64_t SpotErrorFlag() const = 0;
  virtual void SetSpotErrorFlag(int64_t flag) = 0;

  // Controls of the traffic page, set as a user's change sets them: the
  // control's change handler runs and stores the setting.
  virtual std::vector<std::string> ControlEntries(const std::string& control) const = 0;
  virtual void SelectControlEntry(const std::string& control, int64_t index) = 0;
  virtual void SetControlText(const std::string& control, const std::string& text) = 0;
  virtual void SetControlChecked(const std::string& control, bool checked) = 0;

  // A stream was filed in library set `set` (0-3); the library editor may show it.
  virtual void StreamFiled(int64_t set, int64_t sampleInterval) = 0;

  // Failures are shown unless a command file is being served.
  virtual bool RemoteCommandRunning() const = 0;
  virtual void ShowMessage(const std::string& text) = 0;
};

struct GenerationInput {
  std::vector<RegisterRow> rows;
  int64_t defaultSlave = 1;  // device address for rows that name none (0-15)
  bool addComments = false;  // comment rows become comment operations
  int64_t bootFreq = 0;      // bus clock (Hz) that delays are timed with
};

struct GenerationOutcome {
  static constexpr int64_t kFailed = -1;
  int64_t result = 0;  // 0 done, kFailed when a step failed
  std::string message;
  // Rows passed over or whose counts the analyzer's generator cannot play,
  // each "Row N (...): why", N counted from 1 in the list; shown after a run
  // that is done.
  std::vector<std::string> warnings;
};

// Appends the operations of `input` to Messages::EventList (and their rows
// to the host's event list in one batch), sets the traffic controls, files
// the streams and inserts their start operations, then checks the script
// once. A failing step ends the run: the operations made so far stay with
// their rows, the check flag is restored and the failure is shown.
GenerationOutcome GenerateMessageList(const GenerationInput& input, GenerationHost& host);

// The frame count a delay of delayUs microseconds is filled with: one more
// than the whole frames that fit, and 1 when the frame period is not a
// positive finite number.
int64_t DelayFrames(int64_t delayUs, double framePeriodUs);

// The SSP period (in frames) of a stream of the given sample interval on a
// frame shape of the given row and column codes: the fewest whole frames
// that hold a whole number of sample intervals (1 for a shape without slots).
int64_t SspPeriod(int64_t rowCode, int64_t columnCode, int64_t sampleInterval);

}  // namespace plomar
