#pragma once
// One stream on device 1 port 2 in a script composed in the script builder,
// played and recorded on the simulated unit and read by both programs: the
// analyzer's data export of the port and the trace parser's extracted
// samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

class PortStreamScript : public ComposedScript {
 protected:
  // One channel in column 1 at 12.288 MHz, a sine.
  static void DefineStream(int64_t interval, int64_t length) {
    Stream s;
    s.Name = "Tone";
    s.iSampleInterval = interval;
    s.iHStart = 1;
    s.iHStop = 1;
    s.iSampleLength = length;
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
  // Port 2 of device 1 set up for the stream (in both banks with
  // `bothBanks`) and its channel enabled, an SSP, and the stream's start in
  // the frame after it.
  static void StartAfterSsp(bool bothBanks) {
    Frame();
    Ping();
    ASSERT_NO_FATAL_FAILURE(SetUpPort("0 - Bank 0"));
    if (bothBanks) ASSERT_NO_FATAL_FAILURE(SetUpPort("1 - Bank 1"));
    Frame();
    Write("1 - Device 1", "0x0220", "0x01");
    if (bothBanks) {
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
  }

  // Plays the compiled script with the automatic restart and converts the
  // recording, which the analyzer decodes.
  void PlayAndRecord(const nelvo::GeneratorProgram& program) {
    ASSERT_NO_FATAL_FAILURE(StartPlay(program));
    ASSERT_TRUE(StepThroughHolds());
    EXPECT_TRUE(qvo::test::WaitFor([] { return nelvo::ClockStopped.load() == 0; }));
    trace_ = StopAndConvert();
  }

  // The recording as the trace parser reads it: loaded and analysed.
  void ParseRecording(TraceModel& model) {
    model.Open();
    ASSERT_EQ(model.FileLoadKtrRev2(platform::Folder("tmp") / "grabdata.ktr"), 0);
    ASSERT_EQ(model.Frames.size(), trace_.frames.size());
    model.AnalyzeCmd();
    model.AnalyzeSSP();
  }

  qvo::test::TraceContents trace_;
};

// A sample of the analyzer's export: the frame it ends in, its slot and its
// value.
struct Exported {
  uint32_t frame;
  uint32_t slot;
  uint32_t value;
};

// The analyzer's data export of device 1 port 2: frame, slot, flags,
// channel and value of every sample.
inline std::vector<Exported> AnalyzerExport(const std::filesystem::path& tmp, const std::filesystem::path& csv) {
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
      out.push_back({frame, slot, value});
    }
  }
  return out;
}

// The stream the trace parser found on device 1 port 2 of an analysed
// trace; null when it found none, or more than one there.
inline Stream* PortStream(TraceModel& model) {
  const int8_t slave = model.GetSlaveID(1);
  if (slave < 0) return nullptr;
  for (DataPort& port : model.CapturedDevices[static_cast<size_t>(slave)].Ports) {
    if (port.Number == 2 && port.Streams.size() == 1) return &port.Streams[0];
  }
  return nullptr;
}

// The parser's extracted samples of a stream of `length`-bit words, one
// value a sample (a PDM stream's bits one by one).
inline std::vector<uint32_t> ParserSamples(const Stream& stream, int64_t length) {
  std::vector<uint32_t> out;
  if (length == 1) {
    for (size_t i = 0; i < stream.iSamplesPDM.size() * 32; ++i) {
      out.push_back((stream.iSamplesPDM[i / 32] >> (i % 32)) & 1U);
    }
  } else {
    for (const uint32_t w : stream.iSamplesPCM) out.push_back(w >> (32 - length));
  }
  return out;
}

}  // namespace plomar::test
