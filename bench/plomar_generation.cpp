// Rates of the generation steps: flattening, analysis, SSP placement and PING
// insertion of a script of commands, Frame Starts and macros (PING period 32),
// of one Frame Start repeated many times under an SSP period, and of the
// traffic XML of frames that each carry a WRITE with a criterion.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "plomar/generation/flatten.h"
#include "plomar/generation/traffic_xml.h"
#include "plomar/script/script_store.h"

namespace {

using plomar::MsgEvent;
using plomar::generation::GenerationSettings;

MsgEvent Copy(const MsgEvent& e) {
  MsgEvent m;
  m.CopyFrom(e);
  return m;
}

MsgEvent Op(const char* name, const char* code) {
  MsgEvent e(name);
  e.Code = code;
  return e;
}

MsgEvent Write(int n) {
  MsgEvent e = Op("WRITE", "1");
  e.ParameterCount = 3;
  e.ParameterValue[0] = "15 - Broadcast";
  e.ParameterValue[1] = n % 7 == 0 ? "0x0060" : "0x0010";
  e.ParameterValue[2] = "0x1B";
  return e;
}

MsgEvent Macro() {
  MsgEvent e = Op("SET PAGE ADDRESS", "5");
  e.ParameterCount = 2;
  e.ParameterName[0] = "Device Address (DA)";
  e.ParameterValue[0] = "1 - Device 1";
  e.ParameterName[1] = "Page Address (Addr)";
  e.ParameterValue[1] = "0x0000";
  for (int k = 0; k < 2; ++k) {
    plomar::Frame f;
    f.CopyFrom(plomar::Messages::DumWrite);
    e.Frames.push_back(f);
  }
  e.FrameCount = 2;
  return e;
}

// Commands, Frame Starts (some repeated), comments, logs and macros.
std::vector<MsgEvent> Mixed(size_t size) {
  std::vector<MsgEvent> s;
  s.reserve(size);
  const MsgEvent frame = Copy(plomar::Messages::DumFrame);
  int n = 0;
  while (s.size() < size) {
    ++n;
    switch (n % 8) {
      case 0:
        s.push_back(Macro());
        break;
      case 1:
        s.push_back(Copy(frame));
        break;
      case 2:
        s.push_back(Write(n));
        break;
      case 3:
        s.push_back(Op("READ", "1"));
        break;
      case 4:
        s.push_back(n % 64 == 4 ? Op("Log Begin", "3") : Op("Comment", "4"));
        break;
      case 5: {
        MsgEvent f = Copy(frame);
        f.ParameterValue[0] = "3";
        s.push_back(f);
        break;
      }
      case 6:
        s.push_back(n % 64 == 6 ? Op("Log End", "3") : Write(n));
        break;
      default:
        s.push_back(Op("Loop End", "6"));
        break;
    }
  }
  return s;
}

std::vector<MsgEvent> Repeated(size_t repeat) {
  MsgEvent ssp = Op("Set SSP", "7");
  ssp.ParameterValue[0] = "4";
  MsgEvent frame = Copy(plomar::Messages::DumFrame);
  frame.ParameterValue[0] = std::to_string(repeat);
  return {ssp, frame, Write(1)};
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Measure(const char* what, const std::vector<MsgEvent>& script, GenerationSettings settings) {
  namespace g = plomar::generation;
  std::vector<MsgEvent> flat;
  std::vector<plomar::ChannelLog> logs;
  // The first pass writes into fresh memory, the second into the pages the
  // first left (the list keeps its capacity): on a machine with slow page
  // faults the two differ widely.
  for (const char* pass : {"fresh memory", "reused memory"}) {
    const double cpu = bench::CpuSeconds();
    const double tFlat = Seconds([&] { g::GenerateScript(script, settings, flat, logs); });
    const double ops = static_cast<double>(flat.size());
    const double tAnalyse = Seconds([&] { g::AnalyzeScript(flat, settings, logs); });
    const double tSsp = Seconds([&] { g::SetSSP(flat); });
    const double tPing = Seconds([&] { g::InsertPing(flat, settings); });
    std::printf("%s, %s: %zu operations -> %.0f flat (%zu after PING insertion), %zu logs\n", what, pass, script.size(),
                ops, flat.size(), logs.size());
    std::printf(
        "  flatten %.2f, analysis %.2f, SSP %.2f, PING insertion %.2f million flat operations/s; "
        "%.3f s processor time\n",
        ops / tFlat / 1e6, ops / tAnalyse / 1e6, ops / tSsp / 1e6, ops / tPing / 1e6, bench::CpuSeconds() - cpu);
  }
  bench::PrintPeak("  so far,", static_cast<double>(flat.size()));
}

// The XML of `frames` frames, each a Frame Start and a WRITE with one
// criterion, into the line buffer and into a file.
void MeasureXml(size_t frames) {
  namespace g = plomar::generation;
  std::vector<MsgEvent> flat;
  flat.reserve(frames * 2);
  plomar::Criterion ack;
  ack.Parameter = 14;
  ack.Data = 1;
  for (size_t i = 0; i < frames; ++i) {
    flat.push_back(Copy(plomar::Messages::DumFrame));
    MsgEvent w = Write(static_cast<int>(i));
    w.TestCriterions = {ack};
    flat.push_back(w);
  }
  std::vector<plomar::Content> contents(2);
  std::vector<plomar::StreamCollection> streams(5);
  std::vector<plomar::Device> devices;
  std::vector<plomar::Criterion> criteria;
  std::vector<plomar::ChannelLog> logs;
  g::XmlSettings settings;
  g::GenerationSettings generation;
  g::XmlSource source;
  source.scriptList = &flat;
  source.contents = &contents;
  source.streams = &streams;
  source.devices = &devices;
  source.scriptCriterions = &criteria;
  source.dataLog = &logs;
  source.settings = &settings;
  source.generation = &generation;
  const auto file = std::filesystem::temp_directory_path() / "bench_plomar_traffic.xml";
  g::XmlLines lines;
  int result = 0;
  // As above: the first document fills fresh memory, the next ones reuse it.
  const double tFresh = Seconds([&] { result = g::GenerateXML(source, lines, std::nullopt); });
  const double tBuffer = Seconds([&] { result |= g::GenerateXML(source, lines, std::nullopt); });
  size_t bytes = 0;
  for (const std::string& l : lines.Lines()) bytes += l.size() + 2;
  const double tFile = Seconds([&] { result |= g::GenerateXML(source, lines, file); });
  std::filesystem::remove(file);
  std::printf("traffic XML of %zu frames (result %d): %zu lines, %.1f MB\n", frames, result, lines.Lines().size(),
              static_cast<double>(bytes) / 1e6);
  const double mb = static_cast<double>(bytes) / 1e6;
  const double n = static_cast<double>(frames);
  std::printf("  line buffer %.0f frames/s, %.0f MB/s in fresh memory, %.0f frames/s, %.0f MB/s reused; "
              "with the file %.0f frames/s, %.0f MB/s\n",
              n / tFresh, mb / tFresh, n / tBuffer, mb / tBuffer, n / tFile, mb / tFile);
  bench::PrintPeak("  so far,", static_cast<double>(frames));
}

}  // namespace

int main() {
  plomar::Messages::CreatePrototypes();
  GenerationSettings settings;
  settings.flgAckAllFrames = 1;
  settings.iInsertPing = 32;
  // Growing sizes: the peak per million flat operations stays level when
  // memory grows linearly.
  for (size_t size : {25'000u, 50'000u, 100'000u}) {
    Measure(("mixed script " + std::to_string(size)).c_str(), Mixed(size), settings);
  }
  for (size_t repeat : {25'000u, 50'000u, 100'000u}) {
    Measure(("Frame Start repeated " + std::to_string(repeat)).c_str(), Repeated(repeat), settings);
  }
  for (size_t frames : {25'000u, 50'000u, 100'000u}) MeasureXml(frames);
  return 0;
}
