#pragma once
// A script composed in the script builder, handed over by SEND TO TG,
// compiled by the analyzer's file thread with the board's host and played
// and recorded on the simulated unit on its stepped clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "nelvo/backend/session/compiler_board_host.h"
#include "nelvo/backend/unit/board_generator.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/script/catalogue.h"
#include "tests/nelvo/backend/session/test_capture_plan.h"
#include "tests/plomar/generation/crosscheck/analyzer_executor.h"
#include "tests/plomar/generation/taking_analyzer.h"

namespace plomar::test {

class ComposedScript : public ScriptOnAnalyzerTest {
 protected:
  static void Pings(int n) {
    for (int i = 0; i < n; ++i) {
      Messages::F_FrameBegin();
      Messages::F_Ping();
    }
  }

  // SEND TO TG as the main window starts it, with the clock settings of the
  // main window; the analyzer takes the line and compiles the XML.
  void SendToTg(bool autoRestart) {
    generation::FinalizeJob job;
    job.target = generation::FinalizeTarget::kSendToTG;
    job.snapshot = generation::TakeSnapshot(settings_, false);
    job.snapshot.xml.iBootFrequency = 12288000;
    job.snapshot.xml.flgEnableAutoRestart = autoRestart ? 1 : 0;
    job.snapshot.xml.iRestartDelay = 1000;
    job.sleep = [](int) {};
    job.handOver.periodMs = 0;
    job.handOver.handOverPolls = 3;
    job.handOver.afterSleep = TakeHandedOverLine;
    const generation::FinalizeOutcome out = generation::RunFinalize(job, [](const std::string&, const auto&) {});
    ASSERT_TRUE(out.completed) << out.generation << " " << out.output.failure;
    // The analyzer's file thread compiles with the board's host, as the
    // analyzer sets it up: the clock settings reach the unit.
    CompileResult compiled;
    nelvo::FileThread files(&writer_, board_.get(), &compiled);
    nelvo::BoardCompilerHost host(*board_);
    files.SetCompilerHost(&host);
    files.Start();
    EXPECT_EQ(Take(&files), 0);
    ASSERT_TRUE(qvo::test::WaitFor([&] { return files.Finished() == 1; }));
    files.Stop();
    ASSERT_EQ(compiled.errors, 0) << compiled.firstError;
  }

  bool StepUntil(uint64_t ns, const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      qvo::test::Clock().step(ns);
      qvo::test::WaitFor([&] { return CaughtUp(); });
      platform::SleepMs(1);
    }
    return done();
  }
  void RestartClock() {
    board_->RequestRestartClock();
    ASSERT_TRUE(qvo::test::WaitFor([] { return (qvo::test::Sim().Peek(nelvo::reg::CLOCK_STOP_REG) >> 31) == 0; }));
  }
  // Steps through the holds of the automatic restart until the play ends.
  bool StepThroughHolds() {
    return qvo::test::StepWithAutoRestart(
        [&](uint64_t ns, const std::function<bool()>& done) { return StepUntil(ns, done); }, [&] { RestartClock(); });
  }
  static bool Ended() { return nelvo::GeneratorStopped.load() == 1; }
  // Starts a recording and plays `program` in it.
  void StartPlay(const nelvo::GeneratorProgram& program) {
    ASSERT_TRUE(board_->StartRecording());
    ASSERT_TRUE(qvo::test::WaitFor([&] { return board_->Recording(); }));
    board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
    ASSERT_TRUE(board_->RequestGenerator());
    ASSERT_TRUE(qvo::test::WaitFor([&] { return board_->Action() == 0; }));
  }

  generation::GenerationSettings settings_;
};

}  // namespace plomar::test
