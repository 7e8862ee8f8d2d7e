#pragma once
// The analyzer's 200 ms heartbeat without its window: reads the values the
// worker threads keep, decides what the status bar shows, stops recordings
// at their limits, asks the board thread to open an attached unit and runs
// the command executor. The status bar applies the resulting StatusView.
#include <cstdint>
#include <string>

#include "nelvo/backend/app/settings_startup.h"

namespace nelvo::tick {

// Back-end values and requests the tick uses. Every getter reads a value
// that another thread may write.
class TickBackend {
 public:
  virtual ~TickBackend() = default;
  virtual int ActivityState() = 0;
  virtual int ProgressPercent() = 0;
  virtual void SetProgressPercent(int value) = 0;
  virtual int SubProgressPercent() = 0;
  virtual std::string BoardStatusText() = 0;
  virtual std::string TriggerStatusText() = 0;
  virtual uint32_t BusClockMeasured() = 0;
  virtual bool NewLiveData() = 0;
  virtual void ClearNewLiveData() = 0;
  virtual int LastLiveMessageId() = 0;
  virtual bool GeneratorPlaying() = 0;
  virtual bool GeneratorStopped() = 0;
  virtual void ClearGeneratorFlags() = 0;
  virtual bool ClockStopped() = 0;
  // Counts the stops of the bus clock: it changes when the clock stopped
  // again after a restart, also when no tick saw it running in between.
  virtual uint32_t ClockStops() { return 0; }
  // The automatic restart's delay of the play going, in 100 ms units, 0
  // off: the count of each new stop starts from it.
  virtual int AutoRestart() = 0;
  virtual int AutoRestartCount() = 0;
  virtual void SetAutoRestartCount(int value) = 0;
  virtual void RequestRestartClock() = 0;
  // Clears and returns the flag the back end sets when the unit reported
  // new hardware settings.
  virtual bool TakeHardwareConfigChanged() = 0;
  virtual bool BoardIsOpen() = 0;
  virtual bool TakeBoardOpenedOk() = 0;
  virtual uint32_t BusStatusWord() = 0;
  virtual int DeviceCount() = 0;
  virtual void RequestOpen() = 0;
  virtual uint64_t FullReadIdx() = 0;     // bytes recorded so far
  virtual int64_t RecordStartTime() = 0;  // seconds, same clock as the tick's `now`
  virtual bool TriggerSeen() = 0;
  // A recording or live view ended under the windows (the unit's close, a
  // compile, an open), or a write of its files failed: it waits for the stop
  // that converts it or reads its last messages.
  virtual bool RecordingStoppedUnder() { return false; }
  // What the bar's second field says about the last recording; empty when
  // nothing is to be said.
};

// What the window does on the tick's request.
class TickWindow {
 public:
  virtual ~TickWindow() = default;
  virtual void RefreshViews() {}
  virtual void RefreshTopStrip() {}
  virtual void RefreshMonitor() {}
  virtual void UpdateHardwarePage() {}
  virtual void ShowClockRestart(bool /*stopped*/) {}
  virtual void OnHardwareConnected() {}
  // Stops a running capture as STOP does; nothing when none runs.
  virtual void StopRecording() {}
  virtual void ExecuteCommand() {}
  virtual void Beep(int /*frequency_hz*/, int /*duration_ms*/) {}
};

struct Colour {
  int r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

enum class Indicator { kNone, kAttached, kOpened };

// The state of the bar's controls after a tick.
struct StatusView {
  std::string field0;
  std::string field1;  // the back end's note (StatusNote)
  std::string field2;
  std::string field3;
  int progress = 0;
  int sub_progress = 0;
  bool progress_shown = false;
  bool sub_progress_shown = false;
  bool record_display_shown = false;
  std::string record_display;
  std::string bus_clock = "xx.x MHz";
  bool bus_clock_shown = true;
  bool generator_shown = false;
  bool clock_state_shown = false;
  std::string clock_state = "Restart Clock";
  bool clock_state_stopped_colour = false;
  Indicator hardware = Indicator::kNone;
  bool activity_enabled = false;
};

// The bus clock as shown: below 15 MHz snapped to a standard rate within 2 %.
uint32_t SnapBusClock(uint32_t measured_hz);
// "No Bus Clock" or "Bus Freq. 12.288 MHz".
std::string BusClockText(uint32_t measured_hz);

// Label of the recording display in mode 1-4.
std::string RecordDisplayText(int mode, uint64_t full_read_idx, int64_t record_start, int64_t now,
                              const settings::RecordingLimits& limits);

class StatusTick {
 public:
  // `now` is the local time in seconds.
  void Tick(TickBackend& backend, TickWindow& window, const settings::RecordingLimits& limits, int64_t now);
  const StatusView& view() const { return view_; }

  int record_display_mode() const { return record_display_mode_; }
  void CycleRecordDisplayMode() { record_display_mode_ = record_display_mode_ % 4 + 1; }

 private:
  StatusView view_;
  uint32_t tick_counter_ = 0;
  bool disconnected_shown_ = true;
  bool clock_stop_shown_ = false;
  uint32_t clock_stop_number_ = 0;  // ClockStops of the stop shown
  bool last_generator_ = false;
  int generator_hide_count_ = 5;
  int done_count_ = 0;
  int record_display_mode_ = 1;
};

}  // namespace nelvo::tick
