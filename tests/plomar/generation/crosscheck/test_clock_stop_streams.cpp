// A stream across a clock stop, read by both programs in one recording: a
// script composed in the script builder, compiled by the analyzer and played
// and recorded on the simulated unit. The analyzer's data export of the port
// and the trace parser's extracted samples hold the same samples, before the
// stop and after it, whether the clock pause inserts a stopping frame
// (ACTIVATE CLOCK STOP) or the frame after the write is one of the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/generation/crosscheck/port_stream.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;

// How the clock stops: ACTIVATE CLOCK STOP, whose pause inserts a stopping
// frame, or a WRITE of SCP_Ctrl by hand and a Clock Pause without one.
enum class Stop { kActivate, kByHand };

struct StreamCase {
  Stop stop;
  int64_t interval;         // slots per sample; a 48 x 2 frame is 96
  int64_t length;           // bits per sample
  bool bankSwitch = false;  // the port set up in both banks, a switch to bank 1 before the stop
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << (c.stop == Stop::kActivate ? "activate" : "by hand") << ", " << c.length << "-bit every " << c.interval
      << (c.bankSwitch ? ", bank switch" : "");
}

constexpr int kFramesEachSide = 240;

class ClockStopStream : public PortStreamScript, public ::testing::WithParamInterface<StreamCase> {
 protected:
  // Port 2 of device 1 set up for the stream (in both banks for a bank
  // switch), an SSP, the stream, frames, the switch to bank 1 and frames
  // after it, the clock stop and frames after it.
  static void Compose(Stop stop, bool bankSwitch) {
    ASSERT_NO_FATAL_FAILURE(StartAfterSsp(bankSwitch));
    for (int i = 0; i < kFramesEachSide; ++i) {
      Frame();
      Ping();
    }
    if (bankSwitch) {
      // Every device to bank 1, the frame's shape unchanged.
      Frame();
      Messages::F_SetFrameShape();
      Messages::EventList.back().ParameterValue[1] = "1 - Bank 1";
      ASSERT_EQ(SetMacroParameters(Messages::EventList.back()), MacroResult::kDone);
      for (int i = 0; i < kFramesEachSide; ++i) {
        Frame();
        Ping();
      }
    }
    if (stop == Stop::kActivate) {
      Messages::F_ActivateClockStop();
    } else {
      Frame();
      Write("15 - Broadcast", "0x0044", "0x02");
      Messages::F_ClockPause();
    }
    for (int i = 0; i < kFramesEachSide; ++i) {
      Frame();
      Ping();
    }
  }
};

TEST_P(ClockStopStream, TheParsersSamplesAreTheAnalyzersExportAcrossTheStop) {
  const StreamCase c = GetParam();
  DefineStream(c.interval, c.length);
  ASSERT_NO_FATAL_FAILURE(Compose(c.stop, c.bankSwitch));
  ASSERT_NO_FATAL_FAILURE(SendToTg(true));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(tg_, program));
  ASSERT_NO_FATAL_FAILURE(PlayAndRecord(program));
  const fs::path tmp = platform::Folder("tmp");

  // The recording: the write of SCP_Ctrl, then the stopping frame the pause
  // inserts, or the next frame of the script.
  size_t write = 0;
  for (size_t i = 0; i < trace_.frames.size() && write == 0; ++i) {
    if (qvo::test::ClockStopWrite(trace_.frames[i])) write = i;
  }
  ASSERT_GT(write, 0u);
  ASSERT_LT(write + 1, trace_.frames.size());
  const bool inserted = trace_.frames[write + 1].bits == std::string(96, '0');
  EXPECT_EQ(inserted, c.stop == Stop::kActivate);

  // The analyzer decodes the recording as after its STOP.
  ASSERT_EQ(nelvo::DecodeTraceFile(tmp / "grabdata.ktr"), 0);
  const std::vector<Exported> analyzer = AnalyzerExport(tmp, base_.path() / "port.csv");

  TraceModel model;
  ASSERT_NO_FATAL_FAILURE(ParseRecording(model));
  EXPECT_EQ(model.iNbrOfBank1Select, c.bankSwitch ? 1 : 0);
  EXPECT_EQ(IsStoppingFrame(model.Frames, static_cast<int64_t>(write + 1)), inserted);
  Stream* stream = PortStream(model);
  ASSERT_NE(stream, nullptr);
  ASSERT_LT(stream->iStartFrame, write);
  ASSERT_GT(stream->iEndFrame, write + 2);
  ExtractionProgress progress;
  ASSERT_TRUE(ExtractStreamSamples(model.Frames, 1, *stream, progress));

  // The parser's samples from the stream's first frame on (frame numbers
  // count from 1), and the analyzer's of the same frames.
  const std::vector<uint32_t> parser = ParserSamples(*stream, c.length);
  std::vector<uint32_t> exported;
  std::vector<uint32_t> frames;
  for (const Exported& e : analyzer) {
    if (e.frame > stream->iStartFrame && e.frame <= stream->iEndFrame) {
      exported.push_back(c.length == 1 ? e.value & 1U : e.value);
      frames.push_back(e.frame);
    }
  }
  // The inserted stopping frame gives neither program a sample.
  if (inserted) {
    EXPECT_EQ(std::count(frames.begin(), frames.end(), write + 2), 0);
  }
  // Samples after the stop: a sine, not zeros.
  const auto afterStop = static_cast<size_t>(
      std::find_if(frames.begin(), frames.end(), [&](uint32_t f) { return f > write + 2; }) - frames.begin());
  ASSERT_LT(afterStop + 20, exported.size());
  std::vector<uint32_t> tail(exported.begin() + static_cast<std::ptrdiff_t>(afterStop), exported.end());
  std::sort(tail.begin(), tail.end());
  EXPECT_GT(std::unique(tail.begin(), tail.end()) - tail.begin(), 1) << "the stream after the stop reads one value";

  // A PDM stream packs whole 32-bit words; a PCM one may cut its last sample.
  ASSERT_GE(exported.size(), parser.size());
  ASSERT_LE(exported.size() - parser.size(), c.length == 1 ? 31u : 1u);
  exported.resize(parser.size());
  size_t differ = 0, first = parser.size();
  for (size_t i = 0; i < parser.size(); ++i) {
    if (parser[i] == exported[i]) continue;
    ++differ;
    if (first == parser.size()) first = i;
  }
  EXPECT_EQ(differ, 0u) << "of " << parser.size() << " samples, the first at frame "
                        << (first < frames.size() ? frames[first] : 0) << "; the clock stops after frame " << write + 2;
}

INSTANTIATE_TEST_SUITE_P(Streams, ClockStopStream,
                         ::testing::Values(StreamCase{Stop::kActivate, 192, 16}, StreamCase{Stop::kByHand, 192, 16},
                                           StreamCase{Stop::kActivate, 96, 16}, StreamCase{Stop::kActivate, 8, 1},
                                           StreamCase{Stop::kByHand, 8, 1},
                                           // A port a bank switch puts in force starts its sample grid
                                           // again in the frame after it, as after an SSP; a stream of one
                                           // frame's slots runs on across it unchanged.
                                           StreamCase{Stop::kActivate, 96, 16, true}),
                         [](const auto& info) {
                           const StreamCase& c = info.param;
                           return std::string(c.stop == Stop::kActivate ? "Activate" : "ByHand") + "_" +
                                  std::to_string(c.length) + "bit_Every" + std::to_string(c.interval) +
                                  (c.bankSwitch ? "_AcrossABankSwitch" : "");
                         });

}  // namespace
}  // namespace plomar::test
