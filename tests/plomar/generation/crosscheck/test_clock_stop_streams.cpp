// A stream across a clock stop, read by both programs in one recording: a
// script composed in the script builder, compiled by the analyzer and played
// and recorded on the simulated unit. The analyzer's data export of the port
// and the trace parser's extracted samples hold the same samples, before the
// stop and after it, whether the clock pause inserts a stopping frame
// (ACTIVATE CLOCK STOP) or the frame after the write is one of the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/export/my_export.h"
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/generation/crosscheck/composed_script.h"
#include "tests/plomar/generation/traffic_xml_fixture.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;

// How the clock stops: ACTIVATE CLOCK STOP, whose pause inserts a stopping
// frame, or a WRITE of SCP_Ctrl by hand and a Clock Pause without one.
enum class Stop { kActivate, kByHand };

struct StreamCase {
  Stop stop;
  int64_t interval;  // slots per sample; a 48 x 2 frame is 96
  int64_t length;    // bits per sample
  bool bankSwitch = false;  // the port set up in both banks, a switch to bank 1 before the stop
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << (c.stop == Stop::kActivate ? "activate" : "by hand") << ", " << c.length << "-bit every " << c.interval
      << (c.bankSwitch ? ", bank switch" : "");
}

constexpr int kFramesEachSide = 240;

class ClockStopStream : public ComposedScript, public ::testing::WithParamInterface<StreamCase> {
 protected:
  // One channel in column 1 of 48 x 2 frames at 12.288 MHz, a sine.
  static void DefineStream(const StreamCase& c) {
    Stream s;
    s.Name = "Tone";
    s.iSampleInterval = c.interval;
    s.iHStart = 1;
    s.iHStop = 1;
    s.iSampleLength = c.length;
    s.iBlockGroupCount = 1;
    s.iNbrOfChannels = 1;
    auto set = std::make_unique<StreamCollection>();
    set->iBusFrequency = 12288000;
    set->DataStream = {s};
    set->iNumberOfStream = 1;
    Module1::Streams[0] = std::move(set);
    Messages::ChannelContent.push_back(StreamContent("A0 - Tone", {"Sine: 1kHz; -6dBFs"}));
  }
  static void Frame() { Messages::F_FrameBegin(); }
  static void Ping(bool ssp = false) {
    Messages::F_Ping();
    if (ssp) Messages::EventList.back().ParameterValue[0] = "1 - Yes";
  }

  // Port 2 of device 1 set up in `bank` for the stream.
  static void SetUpPort(const char* bank) {
    Frame();
    Messages::F_DataPortSetup();
    auto& port = Messages::EventList.back().ParameterValue;
    port[0] = "1 - Device 1";
    port[1] = "2 - Data Port 2";
    port[2] = bank;
    port[4] = "A0 - Tone";
    // As the event list expands it when its stream is chosen.
    ASSERT_EQ(SetMacroParameters(Messages::EventList.back()), MacroResult::kDone);
  }
  // Port 2 of device 1 set up for the stream (in both banks for a bank
  // switch), an SSP, the stream, frames, the switch to bank 1 and frames
  // after it, the clock stop and frames after it.
  static void Compose(Stop stop, bool bankSwitch) {
    Frame();
    Ping();
    ASSERT_NO_FATAL_FAILURE(SetUpPort("0 - Bank 0"));
    if (bankSwitch) ASSERT_NO_FATAL_FAILURE(SetUpPort("1 - Bank 1"));
    Frame();
    Write("1 - Device 1", "0x0220", "0x01");
    if (bankSwitch) {
      Frame();
      Write("1 - Device 1", "0x0230", "0x01");
    }
    Frame();
    Ping(true);
    Frame();
    Messages::F_StartStream();
    Messages::EventList.back().ParameterValue[0] = "A0 - Tone";
    ASSERT_EQ(SetMacroParameters(Messages::EventList.back()), MacroResult::kDone);
    Ping();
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

  // Plays the compiled script with the automatic restart and converts the
  // recording, which the analyzer decodes.
  void PlayAndRecord(const nelvo::GeneratorProgram& program) {
    ASSERT_NO_FATAL_FAILURE(StartPlay(program));
    ASSERT_TRUE(StepThroughHolds());
    EXPECT_TRUE(qvo::test::WaitFor([] { return nelvo::ClockStopped.load() == 0; }));
    trace_ = StopAndConvert();
  }

  qvo::test::TraceContents trace_;
};

// A sample of the analyzer's export: the frame it ends in and its value.
struct Exported {
  uint32_t frame;
  uint32_t value;
};

// The analyzer's data export of device 1 port 2: frame, slot, flags,
// channel and value of every sample.
std::vector<Exported> AnalyzerExport(const fs::path& tmp, const fs::path& csv) {
  nelvo::ExportSettings settings;
  settings.path = csv.string();
  settings.kind = 4;
  settings.dataPort = 1 * 15 + 2;
  nelvo::MyExport exporter(settings, tmp);
  EXPECT_EQ(exporter.ExportData(), nelvo::kExportDone);
  std::vector<Exported> out;
  const std::string text = platform::ReadFile(csv).value_or("");
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.empty() || line[0] == ';') continue;
    unsigned frame = 0, slot = 0, flags = 0, channel = 0, value = 0;
    if (std::sscanf(line.c_str(), "%u,%u,%u,%u,0x%x;", &frame, &slot, &flags, &channel, &value) == 5) {
      out.push_back({frame, value});
    }
  }
  return out;
}

TEST_P(ClockStopStream, TheParsersSamplesAreTheAnalyzersExportAcrossTheStop) {
  const StreamCase c = GetParam();
  DefineStream(c);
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
  model.Open();
  ASSERT_EQ(model.FileLoadKtrRev2(tmp / "grabdata.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), trace_.frames.size());
  model.AnalyzeCmd();
  model.AnalyzeSSP();
  EXPECT_EQ(model.iNbrOfBank1Select, c.bankSwitch ? 1 : 0);
  EXPECT_EQ(IsStoppingFrame(model.Frames, static_cast<int64_t>(write + 1)), inserted);
  const int8_t slave = model.GetSlaveID(1);
  ASSERT_GE(slave, 0);
  Stream* stream = nullptr;
  for (DataPort& port : model.CapturedDevices[static_cast<size_t>(slave)].Ports) {
    if (port.Number == 2 && port.Streams.size() == 1) stream = &port.Streams[0];
  }
  ASSERT_NE(stream, nullptr);
  ASSERT_LT(stream->iStartFrame, write);
  ASSERT_GT(stream->iEndFrame, write + 2);
  ExtractionProgress progress;
  ASSERT_TRUE(ExtractStreamSamples(model.Frames, 1, *stream, progress));

  // The parser's samples from the stream's first frame on (frame numbers
  // count from 1), and the analyzer's of the same frames.
  std::vector<uint32_t> parser, exported;
  std::vector<uint32_t> frames;
  for (const Exported& e : analyzer) {
    if (e.frame > stream->iStartFrame && e.frame <= stream->iEndFrame) {
      exported.push_back(c.length == 1 ? e.value & 1U : e.value);
      frames.push_back(e.frame);
    }
  }
  if (c.length == 1) {
    for (size_t i = 0; i < stream->iSamplesPDM.size() * 32; ++i) {
      parser.push_back((stream->iSamplesPDM[i / 32] >> (i % 32)) & 1U);
    }
  } else {
    for (const uint32_t w : stream->iSamplesPCM) parser.push_back(w >> (32 - c.length));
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
