// VCD files written by real tools: an Icarus Verilog bench drives the clock
// and NRZI lanes from known frames, and sigrok-cli writes its signals again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "tests/plomar/trace/vcd_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Bench {
  const char* timescale;  // unit of the bench, also its precision
  uint64_t offset;        // time of the first edge
  uint64_t half;          // half a slot
  double unitNs;
};

// A Verilog bench whose wires SW_CLK and SW_DATA0/1 carry the levels, with
// `extra` further one-bit wires so identifiers take two characters.
std::string BenchSource(const std::vector<uint8_t>& levels, const Bench& b, int extra) {
  std::string s = std::string("`timescale ") + b.timescale + "/" + b.timescale + "\nmodule bench;\n";
  // Scalars only: the sigrok reader stops at multi-bit vectors.
  s += "  reg clk_r = 0, d0_r = 0, d1_r = 0;\n";
  s += "  wire SW_CLK = clk_r;\n  wire SW_DATA0 = d0_r;\n  wire SW_DATA1 = d1_r;\n";
  for (int i = 0; i < extra; ++i) {
    s += "  reg x" + std::to_string(i) + " = 0;\n  wire aux" + std::to_string(i) + " = x" + std::to_string(i) + ";\n";
  }
  s += "  initial begin\n    $dumpfile(\"bench.vcd\");\n    $dumpvars(0, bench);\n";
  s += "    #" + std::to_string(b.offset - b.half) + ";\n";
  uint8_t previous = 0;
  for (size_t k = 0; k < levels.size(); ++k) {
    if ((levels[k] ^ previous) & 1U) s += "    d0_r = " + std::to_string(levels[k] & 1) + ";\n";
    if ((levels[k] ^ previous) & 2U) s += "    d1_r = " + std::to_string((levels[k] >> 1) & 1) + ";\n";
    previous = levels[k];
    const std::string x = "x" + std::to_string(k % static_cast<size_t>(extra));
    if (k % 7 == 0) s += "    " + x + " = ~" + x + ";\n";
    s += "    #" + std::to_string(b.half) + " clk_r = ~clk_r;\n    #" + std::to_string(b.half) + ";\n";
  }
  s += "    $finish;\n  end\nendmodule\n";
  return s;
}

class VcdRealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    capture.Open();
    frames = test::PlainFrames(6);
    frames[2].dots = {{1, 3, 1}, {1, 30, 0}};
    levels = test::NrziLevels(test::LogicalSlots(frames));
  }

  // Runs the bench and returns its VCD file.
  std::filesystem::path RunBench(const Bench& b, int extra) {
    test::WriteText(base / "bench.v", BenchSource(levels, b, extra));
    const std::string cmd = "cd '" + base.path().string() + "' && iverilog -o bench.vvp bench.v && vvp -n bench.vvp >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return base / "bench.vcd";
  }

  // Imports with the proposed lanes and compares with the frames driven.
  void ExpectFrames(const std::filesystem::path& file, const Bench& b) {
    VcdImport import;
    ASSERT_EQ(ReadVcdHeader(file, import.Header), kVcdOk);
    ASSERT_TRUE(import.Header.timeScaleFound);
    EXPECT_DOUBLE_EQ(import.Header.timeScaleNs, b.unitNs);
    std::vector<std::string> names;
    for (const auto& w : import.Header.wires) names.push_back(w.name);
    import.Lanes = ProposeVcdLanes(names);
    ASSERT_TRUE(import.Lanes.Valid(names.size()));
    EXPECT_EQ(names[static_cast<size_t>(import.Lanes.clock)], "SW_CLK");
    EXPECT_EQ(names[static_cast<size_t>(import.Lanes.data[0])], "SW_DATA0");
    EXPECT_EQ(names[static_cast<size_t>(import.Lanes.data[1])], "SW_DATA1");
    import.File = file;
    ASSERT_EQ(import.Run(capture), VcdImport::kDone);
    // Every frame, the last too: it ends on the last clock edge.
    ASSERT_EQ(capture.Frames.size(), frames.size());
    for (size_t i = 0; i < capture.Frames.size(); ++i) {
      const FrameContent& f = capture.Frames[i];
      EXPECT_EQ(f.iCmd, frames[i].cw) << i;
      ASSERT_LT(i, import.Slots.StartBit.size());
      EXPECT_EQ(import.Slots.StartBit[i], static_cast<int64_t>(96 * i)) << i;
      const double ns = static_cast<double>(b.offset + 2 * b.half * 96 * i) * b.unitNs;
      EXPECT_EQ(f.TimeStamp, static_cast<uint64_t>(ns)) << i;
    }
    EXPECT_EQ(capture.Frames[2].Bits[48 + 3], 2u);
    EXPECT_EQ(capture.Frames[2].Bits[48 + 30], 1u);
  }

  qvo::test::TempBase base;
  TraceModel capture;
  std::vector<test::BusFrame> frames;
  std::vector<uint8_t> levels;
};

TEST_F(VcdRealFiles, IcarusBenchAtOneNanosecond) {
  if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "no iverilog";
  const Bench b{"1ns", 100, 10, 1.0};
  const auto file = RunBench(b, 100);
  VcdHeader h;
  ASSERT_EQ(ReadVcdHeader(file, h), kVcdOk);
  EXPECT_GT(h.wires.size(), 94u);
  ExpectFrames(file, b);
}

TEST_F(VcdRealFiles, IcarusBenchAtOnePicosecondPastThirtyTwoBits) {
  if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "no iverilog";
  // The first edge after 5 ms: times above 2^32 ps.
  const Bench b{"1ps", 5'000'000'000ULL, 20'000, 0.001};
  ExpectFrames(RunBench(b, 100), b);
}

// Its VCD output takes at most 94 channels: the bus wires are chosen. It
// writes the changes on the time lines.
TEST_F(VcdRealFiles, SigrokRewrittenFile) {
  if (!HaveTool("iverilog") || !HaveTool("vvp") || !HaveTool("sigrok-cli")) GTEST_SKIP() << "no sigrok-cli";
  const Bench b{"1ns", 100, 10, 1.0};
  const auto file = RunBench(b, 100);
  const std::string cmd = "cd '" + base.path().string() +
                          "' && sigrok-cli -I vcd -i bench.vcd -C SW_CLK,SW_DATA0,SW_DATA1 -O vcd -o sigrok.vcd >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ExpectFrames(base / "sigrok.vcd", b);
}

}  // namespace
}  // namespace plomar
