#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/backend/app/canvas_status_tick.h"
#include "nelvo/backend/app/debug_dump.h"
#include "nelvo/backend/core/bus_clock_roots.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/write_thread.h"
#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace t = nelvo::tick;
using nelvo::settings::RecordingLimits;

namespace {

struct FakeBackend : t::TickBackend {
  int activity = 0, progress = 0, sub_progress = -1;
  std::string board_text = "Idle", trigger_text;
  uint32_t bus_clock = 0;
  bool new_live = false, playing = false, stopped = false, clock_stopped = false;
  int auto_restart = 0, restarts = 0;
  // The play's delay; unset, the count a row loaded stands for it, as the
  // start of a play loads the one from the other.
  std::optional<int> play_auto_restart;
  uint32_t clock_stops = 0;
  bool config_changed = false, open = false, opened_ok = false;
  uint32_t bus_status = 0;
  int devices = 0, open_requests = 0;
  uint64_t recorded = 0;
  int64_t start = 1000;
  bool trigger_seen = true;

  int ActivityState() override { return activity; }
  int ProgressPercent() override { return progress; }
  void SetProgressPercent(int v) override { progress = v; }
  int SubProgressPercent() override { return sub_progress; }
  std::string BoardStatusText() override { return board_text; }
  std::string TriggerStatusText() override { return trigger_text; }
  uint32_t BusClockMeasured() override { return bus_clock; }
  bool NewLiveData() override { return new_live; }
  void ClearNewLiveData() override { new_live = false; }
  int LastLiveMessageId() override { return 42; }
  bool GeneratorPlaying() override { return playing; }
  bool GeneratorStopped() override { return stopped; }
  void ClearGeneratorFlags() override { playing = stopped = false; }
  bool ClockStopped() override { return clock_stopped; }
  uint32_t ClockStops() override { return clock_stops; }
  int AutoRestart() override { return play_auto_restart.value_or(auto_restart); }
  int AutoRestartCount() override { return auto_restart; }
  void SetAutoRestartCount(int v) override { auto_restart = v; }
  void RequestRestartClock() override { ++restarts; }
  bool TakeHardwareConfigChanged() override { return std::exchange(config_changed, false); }
  bool BoardIsOpen() override { return open; }
  bool TakeBoardOpenedOk() override { return std::exchange(opened_ok, false); }
  uint32_t BusStatusWord() override { return bus_status; }
  int DeviceCount() override { return devices; }
  void RequestOpen() override { ++open_requests; }
  uint64_t FullReadIdx() override { return recorded; }
  int64_t RecordStartTime() override { return start; }
  bool TriggerSeen() override { return trigger_seen; }
};

struct FakeWindow : t::TickWindow {
  int stops = 0, commands = 0, connected = 0, strip_refreshes = 0, views = 0, hw_pages = 0;
  std::vector<std::pair<int, int>> beeps;
  void StopRecording() override { ++stops; }
  void ExecuteCommand() override { ++commands; }
  void OnHardwareConnected() override { ++connected; }
  void RefreshTopStrip() override { ++strip_refreshes; }
  void RefreshViews() override { ++views; }
  void UpdateHardwarePage() override { ++hw_pages; }
  void Beep(int f, int d) override { beeps.emplace_back(f, d); }
};

// A tick with a back end and a window of its own, for one row of a table,
// its generator playing.
struct OwnTick {
  t::StatusTick tick;
  FakeBackend b;
  FakeWindow w;
  OwnTick() { b.playing = true; }
  void Run() { tick.Tick(b, w, RecordingLimits{}, 1000); }
  // The first tick of a play with that restart delay, its count loaded as
  // the play's start loads it.
  void Play(int delay) {
    b.auto_restart = delay;
    b.play_auto_restart = delay;
    Run();
  }
};

struct TickFixture : ::testing::Test {
  FakeBackend backend;
  FakeWindow window;
  RecordingLimits limits;
  t::StatusTick tick;
  int64_t now = 1000;
  void Run(int n = 1) {
    for (int i = 0; i < n; ++i) tick.Tick(backend, window, limits, now);
  }
};

}  // namespace

TEST(StatusTickClock, SnapsToStandardRates) {
  struct Case {
    uint32_t measured;
    const char* text;
  };
  const Case cases[] = {
      {0, "No Bus Clock"},
      {12'288'000, "Bus Freq. 12.288 MHz"},
      {9'650'000, "Bus Freq. 9.600 MHz"},
      {20'000'000, "Bus Freq. 20.000 MHz"},
      {12'290'000, "Bus Freq. 12.288 MHz"},
      {1'000, "Bus Freq. 0.001 MHz"},  // nothing within 2 %: shown as measured
  };
  for (const Case& c : cases) EXPECT_EQ(t::BusClockText(c.measured), c.text) << c.measured;
}

// The status bar (Hz) and the index records (kHz) snap a measured clock to
// the same rate: one table of roots, read by both.
TEST(StatusTickClock, SnapsAsTheIndexRecordsDo) {
  for (uint32_t root : nelvo::kBusClockRoots) {
    for (uint32_t div = 1; div <= 64; ++div) {
      for (double off : {-0.015, -0.003, 0.0, 0.004, 0.019, 0.03}) {
        const auto measured = static_cast<uint32_t>(root / div * (1 + off));
        if (measured >= nelvo::kBusClockSnapLimit) continue;
        const uint32_t hz = t::SnapBusClock(measured);
        const uint32_t stored = nelvo::BusClockMeter::Snap(measured);
        if (hz == measured && stored == measured) continue;  // no root near
        EXPECT_EQ(hz / 1000, stored) << root << " / " << div << " " << off;
      }
    }
  }
}

TEST(StatusTickRecordDisplay, Modes) {
  RecordingLimits none;
  RecordingLimits both;
  both.size_limit_on = true;
  both.size_limit_mb = 100;
  both.time_limit_on = true;
  both.time_limit_seconds = 150;
  EXPECT_EQ(t::RecordDisplayText(1, 35'400'000, 0, 10, none), "  35.4 MB");
  EXPECT_EQ(t::RecordDisplayText(2, 0, 100, 183, none), "  83 s");
  EXPECT_EQ(t::RecordDisplayText(3, 35'000'000, 0, 0, none), "----");
  EXPECT_EQ(t::RecordDisplayText(4, 0, 0, 0, none), "----");
  EXPECT_EQ(t::RecordDisplayText(3, 35'000'000, 0, 0, both), "-  65 MB");
  EXPECT_EQ(t::RecordDisplayText(4, 0, 100, 200, both), "-  50 s");
  EXPECT_EQ(t::RecordDisplayText(4, 0, 100, 251, both), "STOP");
  // Past 4 GiB the count must not wrap.
  EXPECT_EQ(t::RecordDisplayText(1, 5'000'000'000, 0, 0, none), "5000.0 MB");
}

TEST_F(TickFixture, RecordingStopsAtSizeLimit) {
  backend.activity = 3;
  limits.size_limit_on = true;
  limits.size_limit_mb = 100;
  backend.recorded = 99'999'999;
  Run();
  EXPECT_EQ(window.stops, 0);
  EXPECT_EQ(tick.view().field0, "RECORDING   ");
  EXPECT_TRUE(tick.view().record_display_shown);
  backend.recorded = 100'000'000;
  Run();
  EXPECT_EQ(window.stops, 1);
}

TEST_F(TickFixture, RecordingStopsAtTimeLimit) {
  backend.activity = 3;
  backend.trigger_seen = false;
  limits.time_limit_on = true;
  limits.time_limit_seconds = 150;
  now = backend.start + 149;
  Run();
  EXPECT_EQ(window.stops, 0);
  EXPECT_EQ(tick.view().field0, "Waiting for Trigger");
  now = backend.start + 150;
  Run();
  EXPECT_EQ(window.stops, 1);
}

TEST_F(TickFixture, RecordingStopsAtSizeCapWhateverTheLimits) {
  backend.activity = 3;
  limits.max_recording_bytes = 2'000'000'000u;
  backend.recorded = 2'000'000'000u;
  Run();
  EXPECT_EQ(window.stops, 0);
  backend.recorded = 2'000'000'001u;
  Run();
  EXPECT_EQ(window.stops, 1);
  // Nothing stops while no recording runs.
  backend.activity = 0;
  Run();
  EXPECT_EQ(window.stops, 1);
}

TEST_F(TickFixture, AttachOpenDetachAttach) {
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kNone);
  EXPECT_EQ(backend.open_requests, 0);

  backend.devices = 1;
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kAttached);
  EXPECT_EQ(backend.open_requests, 1);

  // While the unit opens, no further request.
  backend.activity = 9;
  Run();
  EXPECT_EQ(backend.open_requests, 1);
  EXPECT_EQ(tick.view().field0, "Hardware Init");

  backend.activity = 0;
  backend.open = true;
  backend.opened_ok = true;
  backend.bus_status = (64u << 16) | 16;
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kOpened);
  EXPECT_TRUE(tick.view().activity_enabled);
  EXPECT_EQ(window.connected, 1);
  EXPECT_EQ(tick.view().field2, "[64 x 16] rows/cols");

  // Detached: the board thread closed the board.
  backend.open = false;
  backend.devices = 0;
  int refreshes = window.strip_refreshes;
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kNone);
  EXPECT_EQ(window.strip_refreshes, refreshes + 1);

  backend.devices = 1;
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kAttached);
  EXPECT_EQ(backend.open_requests, 2);
  EXPECT_EQ(window.commands, 6);
}

// The word the board layer stands in for a failed read (here after a reset
// closed the unit under a recording) has no shape: the second field keeps
// the last shape shown, as for a word with too few rows.
TEST_F(TickFixture, FailedBusStatusReadKeepsTheShownShape) {
  backend.open = true;
  backend.bus_status = 0xAA55AA55u;
  Run();
  EXPECT_EQ(tick.view().field2, "");
  backend.bus_status = (64u << 16) | 16;
  Run();
  EXPECT_EQ(tick.view().field2, "[64 x 16] rows/cols");
  for (uint32_t word : {0xAA55AA55u, (47u << 16) | 8}) {
    backend.bus_status = word;
    Run();
    EXPECT_EQ(tick.view().field2, "[64 x 16] rows/cols") << std::hex << word;
  }
}

// A unit pulled out before the board thread opened it leaves no blue
// indicator behind.
TEST_F(TickFixture, UnitGoneBeforeItOpenedTurnsGrey) {
  backend.devices = 1;
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kAttached);
  backend.devices = 0;
  Run();
  EXPECT_EQ(tick.view().hardware, t::Indicator::kNone);
  EXPECT_EQ(backend.open_requests, 1);
}

TEST_F(TickFixture, DoneIsBlankedAfterFiftyTicks) {
  backend.board_text = "";
  backend.progress = 100;
  Run();
  EXPECT_EQ(tick.view().field0, "Done");
  EXPECT_EQ(window.strip_refreshes, 1);
  Run(48);
  EXPECT_EQ(tick.view().field0, std::string(15, ' '));
  Run();
  EXPECT_EQ(tick.view().field0, "     ");
  Run();
  EXPECT_EQ(tick.view().field0, std::string(15, ' '));
}

TEST_F(TickFixture, ActivityTexts) {
  struct Case {
    int state;
    const char* field0;
    bool progress_shown;
  };
  const Case cases[] = {
      {1, "Reading  40%", true},          {4, "Msg 000042 - Idle", true}, {6, "Decoding  40%", true},
      {13, "Processing data  40%", true}, {14, "Converting  40%", true},  {15, "Converting  40%", true},
  };
  for (const Case& c : cases) {
    backend.activity = c.state;
    backend.progress = 40;
    Run();
    EXPECT_EQ(tick.view().field0, c.field0) << c.state;
    EXPECT_EQ(tick.view().progress_shown, c.progress_shown) << c.state;
  }
  backend.activity = 0;
  backend.progress = 100;
  Run();
  EXPECT_EQ(tick.view().field0, "Done");
  EXPECT_EQ(backend.progress, 0);
  EXPECT_FALSE(tick.view().progress_shown);
}

TEST_F(TickFixture, GeneratorIndicatorAndClockRestart) {
  backend.playing = true;
  Run();
  EXPECT_TRUE(tick.view().generator_shown);

  // The count is in 100 ms units, two to a 200 ms tick after the first that
  // sees the clock stopped: 10 restarts on the sixth, one second after it.
  backend.clock_stopped = true;
  backend.auto_restart = 10;
  Run(5);
  EXPECT_EQ(tick.view().clock_state, "Clock Stopped");
  EXPECT_EQ(backend.restarts, 0);
  Run();
  EXPECT_EQ(backend.restarts, 1);
  ASSERT_EQ(window.beeps.size(), 1u);
  EXPECT_EQ(window.beeps[0], std::make_pair(1000, 300));
  Run(3);
  EXPECT_EQ(backend.restarts, 1);

  backend.clock_stopped = false;
  Run();
  EXPECT_EQ(tick.view().clock_state, "Clock Restarted");

  // Hidden on the fourth tick that sees the generator stopped.
  backend.stopped = true;
  Run(3);
  EXPECT_TRUE(tick.view().generator_shown);
  Run();
  EXPECT_FALSE(tick.view().generator_shown);
  EXPECT_FALSE(backend.playing);
  EXPECT_FALSE(backend.stopped);
}

// The tick that asks for the restart, counted from the first one that sees
// the clock stopped: the stop fell somewhere in the 200 ms before that one,
// so the count runs from the next; never before the delay asked for, in
// 100 ms units, and at most a tick after it.
TEST_F(TickFixture, ClockRestartsAfterTheDelayAskedFor) {
  struct Case {
    int count;  // AutoRestart, 100 ms units
    int tick;   // the tick that restarts
  };
  const Case cases[] = {{1, 2}, {2, 2}, {3, 3}, {5, 4}, {6, 4}, {50, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    OwnTick own;
    own.b.clock_stopped = true;
    own.b.auto_restart = c.count;
    int at = 0;
    for (int n = 1; n <= 2 * c.count + 2 && at == 0; ++n) {
      own.Run();
      if (own.b.restarts != 0) at = n;
    }
    EXPECT_EQ(at, c.tick);
    EXPECT_EQ(own.b.auto_restart, 0);
    EXPECT_EQ(own.w.beeps.size(), 1u);
  }
  // 0 is off.
  backend.playing = true;
  backend.clock_stopped = true;
  Run(20);
  EXPECT_EQ(backend.restarts, 0);
}

// Every stop of one play restarts by itself after the whole delay, at the
// same tick of that stop as the first stop of a play does.
TEST_F(TickFixture, EveryStopOfAPlayRestartsAfterTheDelayAskedFor) {
  struct Case {
    int count;  // AutoRestart, 100 ms units
    int tick;   // the tick of each stop that restarts
  };
  const Case cases[] = {{1, 2}, {2, 2}, {3, 3}, {5, 4}, {50, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    OwnTick own;
    FakeBackend& b = own.b;
    own.Play(c.count);
    std::vector<int> at;
    for (uint32_t stop = 1; stop <= 3; ++stop) {
      SCOPED_TRACE(stop);
      b.clock_stopped = true;
      b.clock_stops = stop;
      const int restarts = b.restarts;
      int n = 0;
      while (b.restarts == restarts && n < 2 * c.count + 2) {
        own.Run();
        ++n;
      }
      at.push_back(b.restarts == restarts ? 0 : n);
      // The unit restarts the clock; the next tick sees it running.
      b.clock_stopped = false;
      own.Run();
      EXPECT_EQ(own.tick.view().clock_state, "Clock Restarted");
    }
    EXPECT_EQ(at, std::vector<int>(3, c.tick));
    EXPECT_EQ(own.w.beeps.size(), 3u);
  }
}

// A stop after a restart is a new one: it counts the whole delay again from
// a first tick that takes nothing, whatever the first stop left of the
// count (Restart CLK before it ran out, or the automatic restart), whether a
// tick saw the clock running in between or the restart and the stop both
// fell between two ticks.
TEST_F(TickFixture, EveryStopStartsItsCountDownWithATickThatTakesNothing) {
  struct Case {
    const char* what;
    bool seen_running;  // a tick sees the clock running between the stops
    int count;          // AutoRestart, 100 ms units
    int left;           // what the first stop leaves after its second tick
    int tick;           // the tick of the second stop that restarts
  };
  const Case cases[] = {
      {"Restart CLK, seen by a tick", true, 5, 3, 4},
      {"Restart CLK, and a stop before the next tick", false, 5, 3, 4},
      {"automatic restart, seen by a tick", true, 2, 0, 2},
      {"automatic restart, and a stop before the next tick", false, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnTick own;
    FakeBackend& b = own.b;
    own.Play(c.count);
    b.clock_stopped = true;
    ++b.clock_stops;
    own.Run();
    own.Run();
    ASSERT_EQ(b.auto_restart, c.left);
    // Restart CLK, or the automatic restart of a count run out.
    const int restarts = b.restarts;
    if (c.seen_running) {
      b.clock_stopped = false;
      own.Run();
      EXPECT_EQ(own.tick.view().clock_state, "Clock Restarted");
      b.clock_stopped = true;
    }
    ++b.clock_stops;
    int at = 0;
    for (int n = 1; n <= 10 && at == 0; ++n) {
      own.Run();
      if (n == 1) EXPECT_EQ(b.auto_restart, c.count);
      if (b.restarts != restarts) at = n;
    }
    EXPECT_EQ(at, c.tick);
    EXPECT_EQ(b.restarts, restarts + 1);
    EXPECT_EQ(b.auto_restart, 0);
    EXPECT_EQ(own.tick.view().clock_state, "Clock Stopped");
  }

  // A new play loads the count again; its stop starts as the first did.
  backend.playing = true;
  backend.auto_restart = 2;
  Run();
  backend.clock_stopped = true;
  ++backend.clock_stops;
  Run(2);
  ASSERT_EQ(backend.restarts, 1);
  backend.playing = false;
  Run();
  backend.playing = true;
  backend.auto_restart = 2;
  Run();
  EXPECT_EQ(backend.auto_restart, 2);
  Run();
  EXPECT_EQ(backend.restarts, 2);
}

TEST_F(TickFixture, LiveDataRefreshesEveryFewTicks) {
  backend.new_live = true;
  Run(2);
  EXPECT_EQ(window.views, 0);
  Run();
  EXPECT_EQ(window.views, 1);
  EXPECT_FALSE(backend.new_live);
}

TEST_F(TickFixture, HardwareSettingsPageFollowsReports) {
  backend.config_changed = true;
  Run(2);
  EXPECT_EQ(window.hw_pages, 1);
}

// The program's back end hands the tick what the board and write threads
// record: bytes, trigger, live data and the last live message.
TEST_F(TickFixture, BoardBackendFeedsTheCaptureValues) {
  nelvo::canvas::BoardBackend board;  // thread not started
  nelvo::ActivityState = 3;
  nelvo::RecordStartTime = static_cast<int32_t>(now);
  nelvo::TriggerSeen = 0;
  nelvo::FullReadIdx = 1'500'000;
  limits.size_limit_on = true;
  limits.size_limit_mb = 2;
  tick.Tick(board, window, limits, now);
  EXPECT_EQ(tick.view().field0, "Waiting for Trigger");
  EXPECT_EQ(window.stops, 0);

  nelvo::TriggerSeen = 1;
  nelvo::FullReadIdx = 6'000'000'000;
  tick.Tick(board, window, limits, now);
  EXPECT_EQ(tick.view().field0, "RECORDING   ");
  EXPECT_EQ(tick.view().record_display, "6000.0 MB");
  EXPECT_EQ(window.stops, 1);

  nelvo::ActivityState = 4;
  nelvo::LastLiveMessageId = 42;
  nelvo::NewLiveData = 1;
  for (int i = 0; i < 4; ++i) tick.Tick(board, window, limits, now);
  EXPECT_EQ(tick.view().field0.rfind("Msg 000042 - ", 0), 0u) << tick.view().field0;
  EXPECT_EQ(nelvo::NewLiveData.load(), 0);
  EXPECT_GE(window.views, 1);

  nelvo::ActivityState = 0;
  nelvo::FullReadIdx = 0;
  nelvo::TriggerSeen = 0;
  nelvo::LastLiveMessageId = 0;
}

// The canvas's start runs both trigger threads beside the board thread: a
// trigger that fires beeps at its own pitch; its stop joins them.
TEST(CanvasBoardBackend, StartsAndJoinsTheTriggerThreads) {
  platform::ScopedServices services;
  nelvo::canvas::BoardBackend board(
      std::make_unique<nelvo::BoardThread>(std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY))));
  EXPECT_EQ(board.trigger_threads(), 0);
  board.Start();
  EXPECT_EQ(board.trigger_threads(), 2);
  // Fired as the board loop's status step fires them: the flags, then the
  // wake-up.
  nelvo::Trigger1Beep.fetch_or(1u);
  nelvo::Trigger2Beep.fetch_or(2u);
  nelvo::BeepWakeup.Wake();
  // The limit only guards against a hang.
  qvo::test::WaitUntil([&] { return services.beeper.beeps().size() >= 2; });
  board.Stop();
  EXPECT_EQ(board.trigger_threads(), 0);
  auto beeps = services.beeper.beeps();
  std::sort(beeps.begin(), beeps.end());
  ASSERT_EQ(beeps.size(), 2u);
  EXPECT_EQ(beeps[0], std::make_pair(3000, 300));
  EXPECT_EQ(beeps[1], std::make_pair(5000, 300));
  nelvo::ExitRequest = false;
}

// A recording start resets the statistics page's capture timing: samples 1,
// every other value 0.
TEST(CanvasBoardBackend, RecordingStartResetsTheCaptureTiming) {
  qvo::test::TempBase base;
  nelvo::g_recordingCounters.grabSamples = 9;
  nelvo::g_recordingCounters.grabGlobalTime = 40;
  nelvo::g_recordingCounters.boundaryConfigurations = 2;
  platform::ScopedServices services;
  nelvo::canvas::BoardBackend board(
      std::make_unique<nelvo::BoardThread>(std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY))));
  board.Start();
  board.StartRecording();
  EXPECT_EQ(nelvo::g_recordingCounters.grabSamples.load(), 1u);
  EXPECT_EQ(nelvo::g_recordingCounters.grabGlobalTime.load(), 0u);
  EXPECT_EQ(nelvo::g_recordingCounters.boundaryConfigurations.load(), 0u);
  board.StopRecording();
  board.Stop();
  nelvo::ExitRequest = false;
}
