// VCD files written by real tools: a test bench run by Icarus Verilog drives
// the bus clock and NRZI data of known frames, and sigrok-cli re-writes the
// same two signals in its own VCD dialect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "nelvo/backend/convert/sig2bin.h"
#include "platform/files.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

int RunIn(const std::filesystem::path& dir, const std::string& command) {
  const std::string line = "cd '" + dir.string() + "' && " + command + " >tool.log 2>&1";
  return std::system(line.c_str());
}

test::Stream KnownFrames(int long_runs = 6) {
  test::Stream s;
  int dyn = s.AddRun(4, 2, 48, test::CwPing(), 1);
  dyn = s.AddRun(1, 2, 48, test::Write(0x60, 0x21), dyn);
  dyn = s.AddRun(long_runs, 4, 75, test::CwPing(), dyn);
  dyn = s.AddRun(1, 4, 75, test::Write(0x70, 0x12), dyn);  // 6 columns, 60 rows
  s.AddRun(long_runs / 2, 6, 60, test::CwPing(), dyn);
  return s;
}

// Clock edge k at 20 + 10 k ns; the data line is set 5 ns before it.
constexpr uint64_t kFirstEdgeNs = 20;
constexpr uint64_t kSlotNs = 10;

void WriteBench(const std::filesystem::path& dir, const std::vector<uint8_t>& bits) {
  std::ofstream levels(dir / "levels.txt");
  for (int level : test::Nrzi(bits)) levels << level << "\n";
  levels.close();
  std::ofstream v(dir / "tb.v");
  v << "`timescale 1ns/1ns\n"
       "module driver(output reg clk_out, output reg dat_out, output reg [7:0] slot_lo);\n"
       "  reg lev [0:" << bits.size() - 1 << "];\n"
       "  integer i;\n"
       "  initial begin\n"
       "    clk_out = 0; dat_out = 0; slot_lo = 0;\n"
       "    $readmemb(\"levels.txt\", lev);\n"
       "    #10;\n"
       "    for (i = 0; i < " << bits.size() << "; i = i + 1) begin\n"
       "      #5 dat_out = lev[i]; slot_lo = i;\n"
       "      #5 clk_out = ~clk_out;\n"
       "    end\n"
       "    for (i = 0; i < 8; i = i + 1) #10 clk_out = ~clk_out;\n"
       "    #100 $finish;\n"
       "  end\n"
       "endmodule\n"
       "module tb;\n";
  // Enough other signals that the dump uses identifiers of more than one
  // character.
  for (int i = 0; i < 100; ++i) v << "  reg pad" << i << " = " << (i % 2) << ";\n";
  v << "  wire sw_clock, sw_data;\n"
       "  wire [7:0] slot;\n"
       "  driver u_bus(.clk_out(sw_clock), .dat_out(sw_data), .slot_lo(slot));\n"
       "  initial begin\n"
       "    if ($test$plusargs(\"narrow\")) begin\n"
       "      $dumpfile(\"narrow.vcd\"); $dumpvars(0, sw_clock, sw_data);\n"
       "    end else begin\n"
       "      $dumpfile(\"icarus.vcd\"); $dumpvars(0, tb);\n"
       "    end\n"
       "  end\n"
       "endmodule\n";
}

void ExpectImportGivesFrames(const std::filesystem::path& vcd, const test::Stream& s) {
  Vcd2Sig reader;
  ASSERT_EQ(reader.Open(vcd), 1);
  ASSERT_FALSE(reader.data_id().empty());
  ASSERT_FALSE(reader.clock_id().empty());
  std::filesystem::path base = vcd;
  base.replace_extension("si1");
  ASSERT_EQ(reader.ReadSamples(base), 1);
  reader.Close();
  base.replace_extension("");
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertSamples(base.string()), 0) << conv.last_error();
  auto rb = test::ReadTrace(base.string() + ".ktr");
  test::ExpectFrames(rb, s);
  auto frames = rb.Kind(kKindFrame);
  for (size_t i = 0; i < frames.size() && i < s.starts.size(); ++i) {
    const uint64_t t = kFirstEdgeNs + s.starts[i] * kSlotNs;
    EXPECT_EQ(frames[i].head.timeMs * 1000000ull + frames[i].head.timeNs, t) << i;
  }
}

TEST(VcdTools, IcarusAndSigrokDumpsImportToTheFramesTheyCarry) {
  if (!HaveTool("iverilog") || !HaveTool("vvp")) GTEST_SKIP() << "iverilog not installed";
  qvo::test::TempBase base;
  const auto dir = base.path();
  const test::Stream s = KnownFrames();
  WriteBench(dir, s.bits);
  ASSERT_EQ(RunIn(dir, "iverilog -o tb.vvp tb.v"), 0) << platform::ReadFile(dir / "tool.log").value_or("");
  ASSERT_EQ(RunIn(dir, "vvp -n tb.vvp"), 0);
  ASSERT_EQ(RunIn(dir, "vvp -n tb.vvp +narrow"), 0);
  {
    SCOPED_TRACE("icarus");
    ExpectImportGivesFrames(dir / "icarus.vcd", s);
    // The full dump lists every one-bit signal: 100 pads and the bus lines.
    EXPECT_GE(VcdSignals().count(), 102);
    EXPECT_EQ(VcdSignals().names[static_cast<size_t>(VcdSignals().default_clock)], "sw_clock");
    const auto& names = VcdSignals().names;
    const size_t pad99 = static_cast<size_t>(std::find(names.begin(), names.end(), "pad99") - names.begin());
    ASSERT_LT(pad99, names.size());
    EXPECT_EQ(VcdSignals().ids[pad99].size(), 2u);
  }
  if (!HaveTool("sigrok-cli")) GTEST_SKIP() << "sigrok-cli not installed";
  ASSERT_EQ(RunIn(dir, "sigrok-cli -I vcd -i narrow.vcd -O vcd -o sigrok.vcd"), 0)
      << platform::ReadFile(dir / "tool.log").value_or("");
  SCOPED_TRACE("sigrok");
  ExpectImportGivesFrames(dir / "sigrok.vcd", s);
}


// The same bench's frames as sigrok-cli wrote them (one-line time steps, a
// line before the header), kept so this dialect is read without the tool.
TEST(VcdTools, KeptSigrokDumpImportsToItsFrames) {
  qvo::test::TempBase base;
  std::filesystem::copy_file(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd",
                             base / "sigrok_frames.vcd");
  ExpectImportGivesFrames(base / "sigrok_frames.vcd", KnownFrames(2));
}

}  // namespace
}  // namespace nelvo
