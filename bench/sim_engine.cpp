// The simulated unit's bus: host time of Engine::Run per bus time played, for
// three plays compiled by the traffic compiler: 48 x 2 pings without end, a
// 160 x 16 loop with a clock stop in it (the clock restarted at once), and a
// 48 x 2 loop of a bus reset, ACTIVATE CLOCK STOP and pings, where the
// grabber searches after every reset. The frame grabber records throughout.
// Arguments: bus milliseconds per play (default 200), runs (default 5; the
// fastest is printed), and the one play to run (1 to 3; default all).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/base.h"
#include "platform/files.h"
#include "sim/engine.h"
#include "sim/unit.h"

namespace {

constexpr uint32_t kBusClock = 12'288'000;

std::string Frame(uint32_t rows, uint32_t cols, int repeat, const std::string& cw) {
  return "<Swframe Repeat=\"" + std::to_string(repeat) + "\" rows=\"" + std::to_string(rows) + "\" cols=\"" +
         std::to_string(cols) + "\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n   <controlword " + cw +
         " />\r\n</Swframe>\r\n";
}
const std::string kPing = "opcode=\"ping\"";
const std::string kClockStop = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0044\" Data=\"0x02\"";
const std::string kStopping = "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n";

bool Compile(const std::filesystem::path& tmp, const std::string& body, nelvo::GeneratorProgram& program) {
  const auto xml = tmp / "bench.xml";
  const std::string doc = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"12288000\" />\r\n"
                          "</Init>\r\n<Loop repeat=\"1000000\" >\r\n" +
                          body + "</Loop>\r\n</Generate>\r\n";
  if (!platform::AtomicWrite(xml, doc)) return false;
  nelvo::ImportXml compiler(nullptr, nullptr);
  compiler.SetXmlPath(xml.string());
  int out = 0;
  compiler.Compile(out);
  return nelvo::LoadGeneratorProgram(tmp / "bench.tg", program);
}

// Host ns spent in Run for `busMs` of bus time; `frames`: the records the
// grabber wrote.
double Play(const nelvo::GeneratorProgram& program, uint64_t busMs, uint64_t& frames) {
  namespace reg = nelvo::reg;
  std::array<uint32_t, 128> regs{};
  sim::BoardMemory memory;
  sim::Engine engine(regs, memory);
  engine.Reset();
  memory.Write(0, program.image.data(), program.image.size());
  engine.LoopControl(reg::TG_LCB_CONTROL_RESET);
  for (int i = 0; i < program.loops.count; ++i) {
    const auto& e = program.loops.entries[static_cast<size_t>(i)];
    engine.LoopTableWrite(e.CompareAddress);
    engine.LoopTableWrite(e.Loops);
    engine.LoopTableWrite(e.GoToAddress);
  }
  engine.LoopControl(reg::TG_LCB_CONTROL_ENABLE);
  regs[reg::TG_RD_BEGIN_REG / 4] = 0;
  regs[reg::TG_RD_XFR_COUNT / 4] = static_cast<uint32_t>(program.image.size());
  regs[reg::GRAB_FRAME_CONTROL_REG / 4] = 3;
  engine.FrameGrabberControl(0, 3);
  engine.GeneratorControl(3);
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t ms = 0; ms < busMs && engine.busy(); ++ms) {
    engine.Run(1'000'000, kBusClock, false);
    uint32_t& stop = regs[reg::CLOCK_STOP_REG / 4];
    if (stop & sim::kClockStoppedBit) {
      stop &= ~sim::kClockStoppedBit;
      engine.ClockRestart();
    }
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  frames = engine.framesSeen();
  return ns;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t busMs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int only = argc > 3 ? std::atoi(argv[3]) : 0;
  std::string pattern = (std::filesystem::temp_directory_path() / "qvo_bench_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path base(pattern);
  ::setenv("QVO_BASE", base.c_str(), 1);
  platform::EnsureFolderTree();
  const std::filesystem::path tmp = base / "tmp";

  const struct {
    const char* name;
    std::string body;
  } plays[] = {
      {"48x2 endless", Frame(48, 2, 1, kPing)},
      {"160x16 clock stop loop",
       Frame(160, 16, 3, kPing) + Frame(160, 16, 1, kClockStop) + kStopping + Frame(160, 16, 2, kPing)},
      {"48x2 reset, clock stop loop",
       "<Reset />\r\n" + Frame(48, 2, 1, kClockStop) + kStopping + Frame(48, 2, 6, kPing)},
  };
  int number = 0;
  for (const auto& p : plays) {
    if (++number != only && only != 0) continue;
    nelvo::GeneratorProgram program;
    if (!Compile(tmp, p.body, program)) return 1;
    double best = 0;
    uint64_t frames = 0;
    for (int i = 0; i < runs; ++i) {
      const double ns = Play(program, busMs, frames);
      best = i == 0 ? ns : std::min(best, ns);
    }
    std::printf("%-30s %8.3f ms host per %llu ms bus (%.2f ns per bus us), %llu records\n", p.name, best / 1e6,
                static_cast<unsigned long long>(busMs), best / (static_cast<double>(busMs) * 1000.0),
                static_cast<unsigned long long>(frames));
  }
  std::filesystem::remove_all(base);
  return 0;
}
