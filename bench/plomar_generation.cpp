// Rates of the generation steps: flattening, analysis, SSP placement and PING
// insertion of a script of commands, Frame Starts and macros (PING period 32),
// and of one Frame Start repeated many times under an SSP period.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "plomar/generation/flatten.h"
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
  return 0;
}
