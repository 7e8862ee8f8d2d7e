// Scripts composed in the script builder played on the simulated unit: sent
// to the analyzer, compiled by its LoadXML and recorded while they play.
// With PREPARE CLOCK STOP and ACTIVATE CLOCK STOP the clock stops on the
// stopping frame ACTIVATE CLOCK STOP puts behind its write and stands until
// the automatic restart or Restart CLK; the frames after the pause play
// after the hold. A script of one WRITE is recorded as its one frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "plomar/script/script_store.h"
#include "tests/plomar/generation/crosscheck/composed_script.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;

// The script: two PINGs, PREPARE CLOCK STOP, ACTIVATE CLOCK STOP and six
// PINGs; the same without the two PINGs, the write among the frames the
// unit's search for the first one waits for; ACTIVATE CLOCK STOP as the
// play's first frame and five PINGs; or ACTIVATE CLOCK STOP first, a RESET
// and six PINGs, nothing but the reset behind the stopping frame.
enum class Script { kPrepared, kPreparedFirst, kFirst, kFirstThenReset };

void PrintTo(Script s, std::ostream* os) {
  *os << (s == Script::kFirst            ? "stop first"
          : s == Script::kFirstThenReset ? "stop first, then a reset"
          : s == Script::kPreparedFirst  ? "prepare first"
                                         : "after prepare");
}

// The frame shape of the script's boot settings: Frame Row # and Frame
// Column # of the traffic page.
struct BootShape {
  int64_t rowCode, colCode;
  uint32_t rows, cols;
};
constexpr BootShape k48x2{0, 0, 48, 2};
constexpr BootShape k48x4{0, 1, 48, 4};
constexpr BootShape k96x8{8, 3, 96, 8};

void PrintTo(const BootShape& s, std::ostream* os) { *os << s.rows << " x " << s.cols; }

class BootShapedScript : public ComposedScript {
 protected:
  void SetBootShape(const BootShape& shape) {
    settings_.iBootRows = shape.rowCode;
    settings_.iBootCols = shape.colCode;
  }
};

// One WRITE in 48 x 4 frames: the play's end follows its frame, and it is
// recorded whole and listed.
TEST_F(BootShapedScript, AOneWriteScriptIsRecordedAsItsFrame) {
  SetBootShape(k48x4);
  Messages::F_Write();
  ASSERT_NO_FATAL_FAILURE(SendToTg(false));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(tg_, program));
  const fs::path tmp = platform::Folder("tmp");
  const std::vector<qvo::test::Planned> plan = qvo::test::PlanOf(tmp, qvo::test::EmittedFrames(tmp, program));
  ASSERT_EQ(plan.size(), 1u);
  ASSERT_EQ(plan[0].frame.rows, 48u);
  ASSERT_EQ(plan[0].frame.cols, 4u);

  ASSERT_NO_FATAL_FAILURE(StartPlay(program));
  ASSERT_TRUE(StepUntil(1'000'000, Ended));
  ExpectRecordedAsPlanned(StopAndConvert(), plan, tmp);
}

class ClockStopMacros : public BootShapedScript,
                        public ::testing::WithParamInterface<std::tuple<bool, Script, BootShape>> {};

TEST_P(ClockStopMacros, TheClockStopsOnTheStoppingFrameAndTheFramesAfterThePausePlayAfterTheHold) {
  const auto [autoRestart, script, shape] = GetParam();
  SetBootShape(shape);
  if (script == Script::kPrepared || script == Script::kPreparedFirst) {
    if (script == Script::kPrepared) Pings(2);
    Messages::F_PrepareClockStop();
  }
  Messages::F_ActivateClockStop();
  if (script == Script::kFirstThenReset) Messages::F_BusReset();
  const size_t after = script == Script::kFirst ? 5 : 6;
  Pings(static_cast<int>(after));
  ASSERT_NO_FATAL_FAILURE(SendToTg(autoRestart));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(tg_, program));
  const fs::path tmp = platform::Folder("tmp");
  const std::vector<qvo::test::Planned> plan = qvo::test::PlanOf(tmp, qvo::test::EmittedFrames(tmp, program));
  // The pings and writes before the stop, the stopping frame, the pings
  // after the hold.
  const size_t stop = script == Script::kPrepared ? 3 : script == Script::kPreparedFirst ? 1 : 0;
  ASSERT_EQ(plan.size(), stop + 2 + after);
  ASSERT_TRUE(qvo::test::ClockStopWrite(plan[stop].frame));
  for (const qvo::test::Planned& p : plan) {
    ASSERT_EQ(p.frame.rows, shape.rows);
    ASSERT_EQ(p.frame.cols, shape.cols);
  }
  EXPECT_EQ(plan[stop + 1].frame.bits, std::string(size_t{shape.rows} * shape.cols, '0'));
  ASSERT_TRUE(plan[stop + 2].afterHold);

  ASSERT_NO_FATAL_FAILURE(StartPlay(program));
  if (autoRestart) {
    ASSERT_EQ(nelvo::AutoRestartCount.load(), 10);
    ASSERT_TRUE(StepThroughHolds());
  } else {
    ASSERT_TRUE(StepUntil(1'000'000, [] { return nelvo::ClockStopped.load() == 1; }));
    qvo::test::Clock().step(3'000'000'000);
    RestartClock();
    ASSERT_TRUE(StepUntil(1'000'000, Ended));
  }
  // PLAY no longer reads Restart CLK once the play has ended.
  EXPECT_TRUE(qvo::test::WaitFor([] { return nelvo::ClockStopped.load() == 0; }));
  const qvo::test::TraceContents trace = StopAndConvert();
  // The automatic restart: five ticks after the first that sees the stop.
  ExpectRecordedAsPlanned(trace, plan, tmp,
                          autoRestart ? std::optional(std::pair(1.0e9, 1.2e9)) : std::optional(std::pair(3e9, 3.1e9)));
}

INSTANTIATE_TEST_SUITE_P(
    Restart, ClockStopMacros,
    ::testing::Values(std::tuple(true, Script::kPrepared, k48x4), std::tuple(false, Script::kPrepared, k48x4),
                      std::tuple(true, Script::kPreparedFirst, k48x2), std::tuple(true, Script::kFirst, k48x4),
                      std::tuple(false, Script::kFirst, k48x4), std::tuple(true, Script::kFirst, k96x8),
                      std::tuple(false, Script::kFirst, k96x8), std::tuple(true, Script::kFirstThenReset, k48x2),
                      std::tuple(true, Script::kFirstThenReset, k96x8)),
    [](const auto& info) {
      const BootShape& shape = std::get<2>(info.param);
      return std::string(std::get<0>(info.param) ? "Automatic" : "RestartClk") +
             (std::get<1>(info.param) == Script::kFirst            ? "_StopFirst"
              : std::get<1>(info.param) == Script::kFirstThenReset ? "_StopFirstThenReset"
              : std::get<1>(info.param) == Script::kPreparedFirst  ? "_PrepareFirst"
                                                                   : "_AfterPrepare") +
             "_" + std::to_string(shape.rows) + "x" + std::to_string(shape.cols);
    });

}  // namespace
}  // namespace plomar::test
