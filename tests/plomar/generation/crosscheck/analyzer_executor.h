#pragma once
// The analyzer's own command executor on the simulated unit, as it takes the
// line a send of the script builder left in its command file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/server/batch.h"
#include "nelvo/backend/server/command_executor.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {

// Capture goes through the analyzer's main window; these runs do not start it.
struct Commands : nelvo::ProgramCommandBackend {
  using ProgramCommandBackend::ProgramCommandBackend;
  int StartFullRecording() override { return 0; }
  int StartMessageRecording() override { return 0; }
  int StopRecording() override { return 0; }
};

struct CompileResult : nelvo::FileJobHost {
  void CompileFinished(int count, const std::string& line) override {
    errors = count;
    firstError = line;
  }
  int errors = -1;
  std::string firstError;
};

class AnalyzerExecutorTest : public qvo::test::CaptureTest {
 protected:
  // One tick of the analyzer's executor takes the waiting line and answers.
  int Take(nelvo::FileThread* files) {
    Commands commands(*board_, files);
    nelvo::Batch batch;
    nelvo::CommandExecutor executor(commands, batch);
    executor.Tick();
    EXPECT_FALSE(std::filesystem::exists(generation::AnalyzerCommandFile()));
    tg_ = commands.traffic_file();
    return generation::ReadAnalyzerStatus().value_or(-100);
  }

  // The analyzer takes the waiting line and compiles the XML it names into
  // <base>/tmp/default.tg. False when the compile did not finish.
  bool TakeAndCompile() {
    CompileResult compiled;
    nelvo::FileThread files(&writer_, board_.get(), &compiled);
    files.Start();
    EXPECT_EQ(Take(&files), 0);
    const bool finished = qvo::test::WaitFor([&] { return files.Finished() == 1; });
    files.Stop();
    EXPECT_EQ(compiled.errors, 0) << compiled.firstError;
    EXPECT_EQ(tg_, std::filesystem::path(generation::DefaultXmlFile()).replace_extension("tg"));
    return finished;
  }

  std::filesystem::path tg_;  // the traffic file the last line loaded
};

// A script composed in the store, with the traffic page's generator stream
// as the script builder starts, sent to the analyzer's executor.
class ScriptOnAnalyzerTest : public AnalyzerExecutorTest {
 protected:
  void SetUp() override {
    AnalyzerExecutorTest::SetUp();
    Messages::ResetStore();
    Module1::ResetGlobals();
    Messages::SetView(&view_);
    Messages::CreatePrototypes();
    Messages::ChannelContent.resize(2);
    Messages::ChannelContent[1].Name = "Set TG Stream";
  }
  void TearDown() override {
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
    AnalyzerExecutorTest::TearDown();
  }
  // Adds a WRITE to the event list.
  static void Write(const std::string& device, const std::string& reg, const std::string& data) {
    Messages::F_Write();
    auto& v = Messages::EventList.back().ParameterValue;
    v[0] = device;
    v[1] = reg;
    v[2] = data;
  }

  RecordingView view_;
};

}  // namespace plomar::test
