#pragma once
// Where the frames of a compiled image stand on the bus, and the check that
// a recording holds each of them at its counted time: the capture table's
// plays and the script builder's clock-stop macros played on the unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/unit/board_generator.h"
#include "tests/nelvo/backend/session/test_capture_support.h"

namespace qvo::test {

// A write of SCP_Ctrl with the clock stop bit: the frame after it is the
// last before the clock stands.
inline bool ClockStopWrite(const BusFrame& f) {
  const std::string cw = ControlWordOf(f);
  const auto b = [&](int i) { return static_cast<uint8_t>(cw[static_cast<size_t>(i)]); };
  const uint32_t data = ((uint32_t{b(4)} << 1) | (b(5) >> 7)) & 0xFF;
  return ((b(0) >> 4) & 7) == 3 && ((b(1) << 8) | b(2)) == 0x0044 && (b(5) & 2) == 0 && (data & 2) != 0;
}

// A frame the unit is to record, the nibble of the image (behind its
// preamble) its first slot plays at, and whether the clock stood before it.
struct Planned {
  BusFrame frame;
  uint64_t nibble = 0;
  bool afterHold = false;
};

// The frames of the compiled image as the bus carries them: the emitted
// ones (`emitted`, in play order) and, where a clock-stop write is followed
// by a stopping frame, that frame of zeros, on which the clock stops. A
// frame of the image is rows x cols x gear nibbles, a reset 2 x Nbc, a
// clock pause rows x cols a frame.
inline std::vector<Planned> PlanOf(const std::filesystem::path& tmp, const std::vector<BusFrame>& emitted,
                                   uint32_t gear = 1) {
  const std::vector<ScriptRec> recs = ReadScriptRecords(tmp);
  std::vector<Planned> out;
  size_t next = 0;
  uint64_t nibble = 0;
  bool stopNext = false, holdNext = false;
  uint32_t rows = 48, cols = 2;
  auto add = [&](const BusFrame& f) {
    out.push_back({f, nibble, holdNext});
    holdNext = stopNext;
    stopNext = !holdNext && ClockStopWrite(f);
  };
  auto walk = [&](size_t from, size_t to, auto& self) -> void {
    for (size_t i = from; i < to; ++i) {
      const ScriptRec& r = recs[i];
      if (r.kind == nelvo::kScriptFrame) {
        for (uint32_t k = 0; k < r.repeat && next < emitted.size(); ++k) {
          add(emitted[next++]);
          rows = r.rows;
          cols = r.cols;
          nibble += uint64_t{r.rows} * r.cols * gear;
        }
      } else if (r.kind == nelvo::kScriptBusReset) {
        nibble += 2 * uint64_t{nelvo::kDefaultNbc};
      } else if (r.kind == nelvo::kScriptClockPause) {
        if (r.stopping == 1) {
          if (stopNext) add(BusFrame{rows, cols, std::string(size_t{rows} * cols, '0')});
          nibble += uint64_t{rows} * cols;
        }
        nibble += uint64_t{r.loops} * rows * cols;
      } else if (r.kind == nelvo::kScriptLoopStart) {
        size_t end = i + 1;
        while (end < to && recs[end].kind != nelvo::kScriptLoopEnd) ++end;
        for (uint32_t n = 0; n < r.loops; ++n) self(i + 1, end, self);
        i = end;
      }
    }
  };
  walk(0, recs.size(), walk);
  return out;
}

inline double RecordNs(const nelvo::TraceRecordHead& h) {
  return static_cast<double>(uint64_t{h.timeMs} * 1000000u + h.timeNs);
}

// One nibble's bus time: a half period of the bus clock the play set.
inline double NibbleNs() {
  uint32_t pic[12] = {};
  Sim().PicSettings(pic);
  return pic[9] == 0 ? 0 : 5e8 / pic[9];
}

// The bus stands until `restart` says: the status bar's tick comes every
// 200 ms; the first that sees a stop (the clock stopped, and stopped anew
// since the last tick) loads the auto restart count from the play's delay
// and takes nothing, each later one while it stands takes 2 of its 100 ms
// units and restarts it at 0. Each tick sees the clock as the unit has it
// after the step.
inline bool StepWithAutoRestart(const std::function<bool(uint64_t, const std::function<bool()>&)>& stepUntil,
                                const std::function<void()>& restart) {
  const auto ended = [] { return nelvo::GeneratorStopped.load() == 1; };
  bool seen = false;  // the last tick saw the clock stopped
  uint32_t stops = 0;  // the stop it saw
  return stepUntil(200'000'000, [&] {
    WaitFor([&] { return nelvo::ClockStopped.load() == (Sim().Peek(nelvo::reg::CLOCK_STOP_REG) >> 31) || ended(); });
    const bool stopped = nelvo::ClockStopped.load() == 1;
    const bool newStop = stopped && (!seen || nelvo::ClockStops.load() != stops);
    if (newStop) {
      nelvo::AutoRestartCount = nelvo::PlayAutoRestart.load();
    } else if (stopped && nelvo::AutoRestartCount.load() > 0) {
      const int left = std::max(nelvo::AutoRestartCount.load() - 2, 0);
      nelvo::AutoRestartCount = left;
      if (left == 0) restart();
    }
    seen = stopped;
    stops = nelvo::ClockStops.load();
    return ended();
  });
}

// The recording holds every planned frame, as the bus carried it, each at
// the time an own count of nibbles from the last restart puts it (within a
// time stamp tick and the ns the trace truncates); with `hold`, the clock
// stood that long (from, to in ns) before each frame after a hold. The
// decoded lists hold each frame's control word, the clock stop on the frame
// before each hold and the restart on the frame after it; with
// `stopsAtTheEnd` the play ends on the frame the clock stops on, and the
// clock stop is on its last frame too.
inline void ExpectRecordedAsPlanned(const TraceContents& trace, const std::vector<Planned>& plan,
                                    const std::filesystem::path& tmp,
                                    std::optional<std::pair<double, double>> hold = std::nullopt,
                                    bool stopsAtTheEnd = false) {
  std::vector<BusFrame> want;
  for (const Planned& p : plan) want.push_back(p.frame);
  EXPECT_EQ(trace.frames, want);
  std::vector<nelvo::TraceRecordHead> frames;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame) frames.push_back(h);
  }
  ASSERT_EQ(frames.size(), plan.size());
  const double nibbleNs = NibbleNs();
  double t0 = 0;
  uint64_t n0 = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    if (i == 0 || plan[i].afterHold) {
      t0 = RecordNs(frames[i]);
      n0 = plan[i].nibble;
      if (i != 0 && hold) {
        const double stopped = t0 - RecordNs(frames[i - 1]) - static_cast<double>(n0 - plan[i - 1].nibble) * nibbleNs;
        EXPECT_GE(stopped, hold->first) << "frame " << i;
        EXPECT_LE(stopped, hold->second) << "frame " << i;
      }
      continue;
    }
    ASSERT_NEAR(RecordNs(frames[i]), t0 + static_cast<double>(plan[i].nibble - n0) * nibbleNs, 11.0) << "frame " << i;
  }
  if (hold) {
    // The bits between the frame the clock stops on and the frame after the
    // hold (a bus reset's) played after the restart: the clock stopped
    // where that frame ends.
    size_t framesBefore = 0;
    for (const auto& h : trace.heads) {
      if (h.kind == nelvo::kKindFrame) {
        ++framesBefore;
      } else if (h.kind == nelvo::kKindUnframed && framesBefore > 0 && framesBefore < plan.size() &&
                 plan[framesBefore].afterHold) {
        EXPECT_GE(RecordNs(h), RecordNs(frames[framesBefore - 1]) + hold->first) << "before frame " << framesBefore;
      }
    }
  }

  ASSERT_EQ(nelvo::DecodeTraceFile(tmp / "grabdata.ktr"), 0);
  const std::string sf = platform::ReadFile(tmp / "sf.idx").value_or("");
  std::vector<std::string> words;
  std::vector<double> stops, restarts;
  for (size_t at = 0; at + nelvo::kIndexRecordSize <= sf.size(); at += nelvo::kIndexRecordSize) {
    const nelvo::IndexRecord r = nelvo::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(sf.data()) + at);
    const double t = static_cast<double>(uint64_t{r.timeHigh} * 1000000u + r.timeLow);
    if (r.type == nelvo::kIdxFrame || r.type == nelvo::kIdxClockStop)
      words.emplace_back(reinterpret_cast<const char*>(r.controlBytes), 6);
    if (r.type == nelvo::kIdxClockStop) stops.push_back(t);
    if (r.type == nelvo::kIdxClockRestart) restarts.push_back(t);
  }
  ASSERT_EQ(words.size(), plan.size());
  for (size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(words[i], ControlWordOf(plan[i].frame)) << "frame " << i;
  std::vector<double> wantStops, wantRestarts;
  for (size_t i = 1; i < plan.size(); ++i) {
    if (!plan[i].afterHold) continue;
    wantStops.push_back(RecordNs(frames[i - 1]));
    wantRestarts.push_back(RecordNs(frames[i]));
  }
  if (stopsAtTheEnd) wantStops.push_back(RecordNs(frames.back()));
  EXPECT_EQ(stops, wantStops);
  EXPECT_EQ(restarts, wantRestarts);
}

}  // namespace qvo::test
