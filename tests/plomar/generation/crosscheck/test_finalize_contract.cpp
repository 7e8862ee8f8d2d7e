// The line a finalize run leaves for the analyzer, taken by the analyzer's own
// command executor on the simulated unit: SEND TO TG compiles default.xml
// with its .bra, DIRECT PLAY's words replace the control words of exactly the
// frames that follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nelvo/backend/unit/inject_file.h"
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/generation/crosscheck/analyzer_executor.h"
#include "tests/plomar/generation/crosscheck/bra_slots.h"
#include "tests/plomar/script/recording_view.h"
#include "tests/plomar/generation/taking_analyzer.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;

class FinalizeContract : public ScriptOnAnalyzerTest {
 protected:
  void SetUp() override {
    ScriptOnAnalyzerTest::SetUp();
    SetUpBraStream();
  }

  // The run as the main window starts it; the line must reach __cmd.txt.
  void Finalize(generation::FinalizeTarget target) {
    generation::FinalizeJob job;
    job.target = target;
    job.snapshot = generation::TakeSnapshot(settings_, false);
    job.sleep = [](int) {};
    job.handOver.periodMs = 0;
    job.handOver.handOverPolls = 3;
    job.handOver.afterSleep = plomar::test::TakeHandedOverLine;
    const generation::FinalizeOutcome out = generation::RunFinalize(job, [](const std::string&, const auto&) {});
    ASSERT_TRUE(out.completed);
  }

  generation::GenerationSettings settings_;
};

TEST_F(FinalizeContract, SendToTgCompilesDefaultXmlWithItsBra) {
  const fs::path txn = base_.path() / "T.XML";
  std::ofstream(txn, std::ios::binary)
      << "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x1000\" NV=\"1\">\n<ValueList>\n"
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n</ValueList>\n</BRA>\n</Transactions>\n";
  AddBraContent(txn.string());
  // 48 x 4 frames (the boot shape); the stream's one channel starts in the first.
  settings_.iBootCols = 1;
  for (int i = 0; i < 12; ++i) {
    Messages::F_FrameBegin();
    if (i == 0) {
      Messages::F_StartStream();
      Messages::EventList.back().ParameterValue[0] = "A0 - BRA";
      Messages::EventList.back().ParameterCount = 2;
    }
  }
  ASSERT_NO_FATAL_FAILURE(Finalize(generation::FinalizeTarget::kSendToTG));
  ASSERT_EQ(platform::ReadFile(generation::AnalyzerCommandFile()).value_or(""),
            "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");

  EXPECT_TRUE(fs::exists(base_.path() / "T-A0.bra"));

  ASSERT_TRUE(TakeAndCompile());
  nelvo::GeneratorProgram program;
  EXPECT_TRUE(nelvo::LoadGeneratorProgram(tg_, program));

  // The run leaves the blocks it wrote, and their slot map, in Module1.
  const std::vector<std::string> frames = CompiledFrames();
  ASSERT_GT(Module1::BRABlocks.size(), 1u);
  ASSERT_GT(frames.size(), Module1::BRABlocks.size());
  size_t ones = 0;
  ExpectSlotsCarryBlocks(frames, 48 * 4, &ones);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(ones, 20u);
}

// Bits 47..24, 15..7 and 1..0 of a control word: what an injected word sets
// (the unit keeps static sync, dynamic sync and parity).
uint64_t CommandBits(uint64_t w) { return w & 0xFFFFFF00FF83ull; }

TEST_F(FinalizeContract, DirectPlayWordsReplaceExactlyTheNextFrames) {
  Messages::F_FrameBegin();
  Write("1 - Device 1", "0x0010", "0x1B");
  Messages::F_FrameBegin();
  Write("15 - Broadcast", "0x0046", "0x0F");
  ASSERT_NO_FATAL_FAILURE(Finalize(generation::FinalizeTarget::kDirectPlay));
  ASSERT_EQ(platform::ReadFile(generation::AnalyzerCommandFile()).value_or(""),
            "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
  std::vector<uint64_t> injected;
  std::ifstream hex(generation::DirectHexFile());
  for (std::string line; std::getline(hex, line);) injected.push_back(std::stoull(line, nullptr, 16));
  ASSERT_EQ(injected.size(), 2u);

  // The unit pings for ever; the words go in while it plays.
  const nelvo::GeneratorProgram program =
      Compile("<Loop repeat=\"infinite\" >\r\n<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" StaticSync=\"177\" "
              "DynamicSync=\"Valid\" >\r\n   <controlword opcode=\"ping\" />\r\n</Swframe>\r\n</Loop>\r\n");
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(qvo::test::WaitFor([&] { return board_->Recording(); }));
  board_->SetGeneratorProgram(std::make_shared<nelvo::GeneratorProgram>(program));
  ASSERT_TRUE(board_->RequestGenerator());
  ASSERT_TRUE(qvo::test::WaitFor([&] { return board_->Action() == 0; }));
  qvo::test::Clock().step(1'000'000);
  EXPECT_EQ(Take(nullptr), 0);
  qvo::test::Clock().step(1'000'000);
  ASSERT_TRUE(board_->RequestGeneratorStop());
  const qvo::test::TraceContents trace = StopAndConvert();

  std::vector<uint64_t> words;
  for (const qvo::test::BusFrame& f : trace.frames) {
    uint64_t w = 0;
    for (char c : qvo::test::ControlWordOf(f)) w = (w << 8) | static_cast<uint8_t>(c);
    words.push_back(w);
  }
  ASSERT_GT(words.size(), 100u);
  std::vector<size_t> changed;
  for (size_t i = 0; i < words.size(); ++i) {
    if (CommandBits(words[i]) != CommandBits(words.front())) changed.push_back(i);
  }
  ASSERT_EQ(changed.size(), injected.size());
  for (size_t k = 0; k < injected.size(); ++k) {
    EXPECT_EQ(changed[k], changed[0] + k);
    EXPECT_EQ(CommandBits(words[changed[k]]), CommandBits(injected[k])) << std::hex << injected[k];
  }
}

}  // namespace
}  // namespace plomar::test
