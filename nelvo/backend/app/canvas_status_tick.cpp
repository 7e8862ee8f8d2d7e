#include "nelvo/backend/app/canvas_status_tick.h"

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/bus_clock_roots.h"
#include "nelvo/backend/unit/board_registers.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace nelvo::tick {

namespace {

// Units of the automatic clock restart's count (100 ms each) that each
// 200 ms tick after the first that sees a stop takes off.
constexpr int kRestartUnitsPerTick = 2;

template <typename... Args>
std::string TickText(const char* format, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

uint32_t SnapBusClock(uint32_t measured) {
  if (measured == 0 || measured >= kBusClockSnapLimit) return measured;
  for (uint32_t rate : kBusClockRoots) {
    auto q = static_cast<uint32_t>(static_cast<double>(rate) / measured);
    if (q == 0) continue;
    uint32_t c1 = rate / q;
    if (std::fabs(static_cast<double>(c1) - measured) / c1 < 0.02) return c1;
    uint32_t c2 = rate / (q + 1);
    if (std::fabs(static_cast<double>(c2) - measured) / c2 < 0.02) return c2;
  }
  return measured;
}

std::string BusClockText(uint32_t measured) {
  if (measured == 0) return "No Bus Clock";
  uint32_t shown = SnapBusClock(measured);
  return TickText("Bus Freq. %d.%03d MHz", static_cast<int>(shown / 1'000'000),
                  static_cast<int>(shown % 1'000'000 / 1000));
}

std::string RecordDisplayText(int mode, uint64_t full_read_idx, int64_t record_start, int64_t now,
                              const settings::RecordingLimits& limits) {
  switch (mode) {
    case 1:
      return TickText("%4d.%1d MB", static_cast<int>(full_read_idx / 1'000'000),
                      static_cast<int>(full_read_idx % 1'000'000 / 100'000));
    case 2:
      return TickText("%4d s", static_cast<int>(now - record_start));
    case 3:
      if (!limits.size_limit_on) return "----";
      return TickText("-%4d MB", limits.size_limit_mb - static_cast<int>(full_read_idx / 1'000'000));
    case 4: {
      if (!limits.time_limit_on) return "----";
      int64_t left = record_start + limits.time_limit_seconds - now;
      if (left < 0) return "STOP";
      return TickText("-%4d s", static_cast<int>(left));
    }
    default:
      return "----";
  }
}

void StatusTick::Tick(TickBackend& b, TickWindow& w, const settings::RecordingLimits& limits, int64_t now) {
  StatusView& v = view_;

  // Live view: refresh the views every few ticks while new data arrives.
  if (b.NewLiveData()) {
    if (tick_counter_++ > 2) {
      tick_counter_ = 0;
      b.ClearNewLiveData();
      w.RefreshViews();
    }
  }

  v.progress = b.ProgressPercent();
  if (int sub = b.SubProgressPercent(); sub != -1) v.sub_progress = sub;

  v.bus_clock = BusClockText(b.BusClockMeasured());
  v.bus_clock_shown = true;

  bool playing = b.GeneratorPlaying();
  if (playing != last_generator_ && playing) {
    clock_stop_shown_ = false;
    v.generator_shown = true;
    generator_hide_count_ = 3;
  }
  last_generator_ = playing;

  bool generator_ended = false;
  if (b.GeneratorStopped()) {
    if (generator_hide_count_-- == 0) {
      v.clock_state_shown = false;
      v.generator_shown = false;
      generator_hide_count_ = 5;
      b.ClearGeneratorFlags();
      generator_ended = true;
    }
  }
  if (!generator_ended && b.GeneratorPlaying()) {
    if (b.ClockStopped()) {
      // A stop no earlier tick saw: the clock ran at the last tick (or the
      // play has just begun), or it has stopped again since.
      const uint32_t stop = b.ClockStops();
      const bool new_stop = !clock_stop_shown_ || stop != clock_stop_number_;
      clock_stop_number_ = stop;
      // Each stop waits the whole delay, whatever an earlier stop of the
      // play left of the count or whether Restart CLK ended it.
      if (new_stop) b.SetAutoRestartCount(b.AutoRestart());
      if (!clock_stop_shown_) {
        w.ShowClockRestart(true);
        v.clock_state_stopped_colour = true;
        v.clock_state = "Clock Stopped";
        v.clock_state_shown = true;
        clock_stop_shown_ = true;
      }
      if (int count = b.AutoRestartCount(); count > 0 && !new_stop) {
        // The count is in 100 ms units and the tick comes every 200 ms. The
        // stop fell somewhere in the tick before: the tick that first sees
        // it takes nothing, so the restart never comes before the delay the
        // traffic asks for, and at most one tick after it.
        const int left = count > kRestartUnitsPerTick ? count - kRestartUnitsPerTick : 0;
        b.SetAutoRestartCount(left);
        if (left == 0) {
          b.RequestRestartClock();
          w.Beep(1000, 300);
        }
      }
    } else if (clock_stop_shown_) {
      w.ShowClockRestart(false);
      v.clock_state = "Clock Restarted";
      v.clock_state_shown = true;
      clock_stop_shown_ = false;
    }
  }

  v.field0 = TickText("%-15.15s", b.BoardStatusText().c_str());
  v.field3 = b.TriggerStatusText();
  // The first field is rewritten every tick: notes stay in the second.
  v.field1 = StatusNote();

  if (b.RecordingStoppedUnder()) w.StopRecording();

  switch (static_cast<Activity>(b.ActivityState())) {
    case Activity::kIdle:
      v.record_display_shown = false;
      v.progress_shown = v.sub_progress_shown = false;
      if (b.ProgressPercent() == 100) {
        b.SetProgressPercent(0);
        v.progress = 0;
        v.field0 = "Done";
        w.RefreshTopStrip();
        done_count_ = 50;
      }
      if (done_count_ != 0 && --done_count_ == 0) v.field0 = "     ";
      break;
    case Activity::kReadingTrace:
      v.progress_shown = v.sub_progress_shown = true;
      v.field0 = TickText("Reading %3d%%", v.progress);
      break;
    case Activity::kRecording: {
      v.progress_shown = v.sub_progress_shown = true;
      v.record_display_shown = true;
      v.field0 = b.TriggerSeen() ? "RECORDING   " : "Waiting for Trigger";
      uint64_t recorded = b.FullReadIdx();
      int64_t start = b.RecordStartTime();
      bool stop = recorded > limits.max_recording_bytes;
      if (limits.size_limit_on && limits.size_limit_mb - static_cast<int64_t>(recorded / 1'000'000) <= 0) {
        stop = true;
      }
      if (limits.time_limit_on && now >= start + limits.time_limit_seconds) stop = true;
      v.record_display = RecordDisplayText(record_display_mode_, recorded, start, now, limits);
      if (stop) w.StopRecording();
      break;
    }
    case Activity::kLiveView:
      v.progress_shown = true;
      v.field0 = TickText("Msg %06d - %s", b.LastLiveMessageId(), b.BoardStatusText().c_str());
      break;
    case Activity::kDecoding:
      v.record_display_shown = false;
      v.progress_shown = v.sub_progress_shown = true;
      v.field0 = TickText("Decoding %3d%%", v.progress);
      break;
    case Activity::kMonitorRefresh:
      w.RefreshMonitor();
      break;
    case Activity::kOpeningUnit:
      v.field0 = "Hardware Init";
      break;
    case Activity::kProcessing:
      v.progress_shown = v.sub_progress_shown = true;
      v.field0 = TickText("Processing data %3d%%", v.progress);
      break;
    case Activity::kConvertingCapture:
    case Activity::kConverting:
      v.record_display_shown = false;
      v.progress_shown = v.sub_progress_shown = true;
      v.field0 = TickText("Converting %3d%%", v.progress);
      break;
    default:
      break;
  }

  if (b.TakeHardwareConfigChanged()) w.UpdateHardwarePage();

  if (b.ActivityState() != static_cast<int>(Activity::kOpeningUnit)) {
    if (b.BoardIsOpen()) {
      // A failed read's stand-in is no shape: the last one shown stays.
      uint32_t status = b.BusStatusWord();
      int rows = static_cast<int>((status >> 16) & 0x1FF);
      if (status != reg::kBusStatusReadFailed && rows > 47)
        v.field2 = TickText("[%d x %d] rows/cols", rows, static_cast<int>(status & 0x1F));
    } else {
      int devices = b.DeviceCount();
      if (!disconnected_shown_) {
        disconnected_shown_ = true;
        v.hardware = Indicator::kNone;
        w.RefreshTopStrip();
      }
      if (devices != 0) {
        v.hardware = Indicator::kAttached;
        if (!b.BoardIsOpen()) b.RequestOpen();
      } else if (v.hardware == Indicator::kAttached) {
        // Unplugged before it opened: blue would claim a unit that is gone.
        v.hardware = Indicator::kNone;
      }
    }
  }

  if (b.TakeBoardOpenedOk()) {
    disconnected_shown_ = false;
    w.OnHardwareConnected();
    v.hardware = Indicator::kOpened;
    v.activity_enabled = true;
  }

  w.ExecuteCommand();
  ++tick_counter_;
}

}  // namespace nelvo::tick
