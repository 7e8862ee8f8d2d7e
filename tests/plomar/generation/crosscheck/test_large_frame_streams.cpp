// A stream in frames of 16 columns, read by both programs in one recording:
// a script composed in the script builder at the boot shape, compiled by the
// analyzer and played and recorded on the simulated unit. In the largest
// shape, 256 rows x 16 columns, a frame has 4096 slots. The analyzer's data
// export of the port, its user data configuration set to the stream's
// definition and the trace parser's extracted samples hold the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/decode/user_data_extraction.h"
#include "nelvo/backend/views/data/data_samples.h"
#include "nelvo/backend/views/frame/data_config_page.h"
#include "platform/files.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/generation/crosscheck/port_stream.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;

struct ShapeCase {
  int64_t rowCode;   // of the boot shape; its column code is 7, 16 columns
  int64_t interval;  // one frame's slots: a sample a frame
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << Module1::GetRows(c.rowCode) << " x 16, every " << c.interval;
}

constexpr int kStreamFrames = 240;
constexpr int64_t kWordLength = 16;

// The user data configuration set to the stream's definition, one 16-bit
// channel in column 1 every `interval` slots, applied to the whole trace:
// its samples as frame, slot and value.
std::vector<Exported> UserConfigurationSamples(const fs::path& tmp, int64_t interval) {
  nelvo::views::DataConfigControls controls;
  controls.groupCount = 0;
  controls.packing = 0;
  controls.flow = 0;
  controls.hStart = 1;
  controls.hStop = 1;
  controls.channels[0] = true;
  controls.enable = true;
  controls.sampleLength = std::to_string(kWordLength);
  controls.interval = std::to_string(interval);
  controls.blockOffset = "0";
  controls.subBlockOffset = "0";
  controls.beginFrame = "1";
  controls.endFrame = "10000000";
  nelvo::views::UserDataFrames frames;
  nelvo::views::UpdateUserDataConfig(controls, frames);
  EXPECT_EQ(nelvo::ExtractUserDataConfig(tmp / "grabdata.ktr", frames.begin, frames.end), 0);
  std::vector<Exported> out;
  std::FILE* bin = platform::OpenRegular(tmp / "datacfg.bin", "rb");
  if (bin == nullptr) return out;
  for (const nelvo::DataBlockRef& ref : nelvo::ReadDataChannelIndex(tmp / "datacfg.idx")) {
    if (!ref.hasData) continue;
    nelvo::SampleBlock block;
    EXPECT_TRUE(nelvo::ReadSampleBlock(bin, ref.offset, block)) << "frame " << ref.frameNumber;
    for (const nelvo::SampleEntry& e : block.entries) out.push_back({ref.frameNumber, e.bitOffset(), e.value});
  }
  std::fclose(bin);
  return out;
}

class LargeFrameStream : public PortStreamScript, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(LargeFrameStream, TheExportAndTheUserConfigurationHoldTheParsersSamples) {
  const ShapeCase c = GetParam();
  DefineStream(c.interval, kWordLength);
  settings_.iBootRows = c.rowCode;
  settings_.iBootCols = 7;
  ASSERT_NO_FATAL_FAILURE(StartAfterSsp(false));
  Pings(kStreamFrames);
  ASSERT_NO_FATAL_FAILURE(SendToTg(true));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(tg_, program));
  ASSERT_NO_FATAL_FAILURE(PlayAndRecord(program));
  ASSERT_FALSE(trace_.frames.empty());
  const uint32_t rows = static_cast<uint32_t>(Module1::GetRows(c.rowCode));
  for (const qvo::test::BusFrame& f : trace_.frames) {
    ASSERT_EQ(f.rows, rows);
    ASSERT_EQ(f.cols, 16u);
  }
  const fs::path tmp = platform::Folder("tmp");

  ASSERT_EQ(nelvo::DecodeTraceFile(tmp / "grabdata.ktr"), 0);
  const std::vector<Exported> analyzer = AnalyzerExport(tmp, base_.path() / "port.csv");
  const std::vector<Exported> user = UserConfigurationSamples(tmp, c.interval);

  TraceModel model;
  ASSERT_NO_FATAL_FAILURE(ParseRecording(model));
  Stream* stream = PortStream(model);
  ASSERT_NE(stream, nullptr);
  ExtractionProgress progress;
  ASSERT_TRUE(ExtractStreamSamples(model.Frames, 1, *stream, progress));
  const std::vector<uint32_t> parser = ParserSamples(*stream, kWordLength);
  ASSERT_GE(parser.size(), size_t{kStreamFrames});

  // Both of the analyzer's extractions over the stream's frames (frame
  // numbers count from 1): the word of each frame ends in row 15 of
  // column 1, slot 15 x 16 + 1.
  const auto inStream = [&](const std::vector<Exported>& all) {
    std::vector<Exported> out;
    for (const Exported& e : all) {
      if (e.frame > stream->iStartFrame && e.frame <= stream->iEndFrame) out.push_back(e);
    }
    return out;
  };
  for (const auto& [name, all] : {std::pair{"data export", analyzer}, std::pair{"user configuration", user}}) {
    SCOPED_TRACE(name);
    const std::vector<Exported> samples = inStream(all);
    EXPECT_EQ(samples.size(), parser.size());
    size_t differ = 0, otherSlot = 0;
    for (size_t i = 0; i < std::min(samples.size(), parser.size()); ++i) {
      differ += samples[i].value != parser[i] ? 1 : 0;
      otherSlot += samples[i].slot != 241 ? 1 : 0;
    }
    EXPECT_EQ(differ, 0u) << "of " << parser.size() << " samples";
    EXPECT_EQ(otherSlot, 0u) << "of " << samples.size() << " samples";
  }
  // A sine, not one value.
  std::vector<uint32_t> values = parser;
  std::sort(values.begin(), values.end());
  EXPECT_GT(std::unique(values.begin(), values.end()) - values.begin(), 1);
}

// 256 x 16, the largest shape; 160 x 16, whose 2560 slots the extraction
// always took.
INSTANTIATE_TEST_SUITE_P(Shapes, LargeFrameStream, ::testing::Values(ShapeCase{19, 4096}, ShapeCase{13, 2560}),
                         [](const auto& info) {
                           return std::to_string(Module1::GetRows(info.param.rowCode)) + "Rows_Every" +
                                  std::to_string(info.param.interval);
                         });

}  // namespace
}  // namespace plomar::test
