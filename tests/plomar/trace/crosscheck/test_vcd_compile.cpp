// A traffic XML compiled with VCD output, imported by the trace parser: the
// frames and times are those the compiler emitted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/compiler/import_xml.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace {

using nelvo::test::ParseScript;
using nelvo::test::U32;

std::string Frame(const std::string& attrs, const std::string& inner = "") {
  return "<Swframe " + attrs + " >\r\n" + inner + "</Swframe>\r\n";
}
std::string Shape(int rows, int cols, const std::string& inner = "") {
  return Frame("rows=\"" + std::to_string(rows) + "\" cols=\"" + std::to_string(cols) + "\"", inner);
}
std::string WriteWord(unsigned reg, unsigned data) {
  return "<controlword opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"" + std::to_string(reg) +
         "\" Data=\"" + std::to_string(data) + "\" />\r\n";
}
std::string ShapeWrite(int rowIndex, int colIndex) {
  return WriteWord(0x60, static_cast<unsigned>(rowIndex << 3 | colIndex));
}

struct Emitted {
  int cols = 0, rows = 0;
  uint64_t cw = 0;
  uint64_t timeNs = 0;
};

class VcdCompile : public nelvo::test::CompilerFixture {
 protected:
  std::vector<Emitted> CompileToVcd(const std::string& body) {
    std::filesystem::create_directories(base_ / "vcd");
    const auto path = base_ / "tmp" / "traffic.xml";
    EXPECT_TRUE(platform::AtomicWrite(
        path, Doc(body, "<Output Format=\"vcd\" FileName=\"c:\\Qvo\\ZiravOvor\\vcd\\gen.vcd\" />\r\n")));
    nelvo::StreamGenerators gen;
    nelvo::ImportXml x(&host_, &gen);
    x.SetXmlPath(path.string());
    int out = -1;
    x.Compile(out);
    std::string errorFile;
    EXPECT_EQ(x.GetErrors(errorFile), 0) << platform::ReadFile(base_ / "import_error.txt").value_or("");
    const auto tmp = platform::Folder("tmp");
    const auto records = ParseScript(platform::ReadFile(tmp / "script.sws").value_or(""),
                                     platform::ReadFile(tmp / "script.idx").value_or(""));
    std::vector<Emitted> emitted;
    for (const auto& r : records) {
      if (r.kind != nelvo::kScriptFrame) continue;
      Emitted e;
      e.cols = static_cast<uint8_t>(r.head[2]);
      e.rows = static_cast<int>(U32(r.head, 4));
      for (int k = 0; k < 48; ++k) {
        e.cw = e.cw << 1 | (static_cast<uint8_t>(r.data[static_cast<size_t>(k * e.cols)]) & 1U);
      }
      e.timeNs = uint64_t{U32(r.head, 12)} * 1000000u + U32(r.head, 16);
      const uint32_t repeat = U32(r.head, 28);
      for (uint32_t k = 0; k < repeat; ++k) {
        emitted.push_back(e);
        e.timeNs += static_cast<uint64_t>(e.rows * e.cols) * 500;  // 500 ns a slot
      }
    }
    return emitted;
  }
};

TEST_F(VcdCompile, ImportGivesTheCompiledFramesAndTimes) {
  plomar::Module1::ResetGlobals();
  // Shape changes, and over 4.29 ms of 1 ps units: past 32-bit times.
  const std::string body = Shape(48, 2, "<controlword opcode=\"ping\" />\r\n") + Shape(48, 2) +
                           Shape(48, 2, ShapeWrite(4, 1)) + Frame("Repeat=\"30\" rows=\"75\" cols=\"4\"") +
                           Shape(75, 4, ShapeWrite(19, 7)) + Frame("Repeat=\"4\" rows=\"256\" cols=\"16\"") +
                           Shape(256, 16, ShapeWrite(0, 0)) + Frame("Repeat=\"40\" rows=\"48\" cols=\"2\"");
  const auto emitted = CompileToVcd(body);
  ASSERT_GT(emitted.size(), 70u);
  ASSERT_GT(emitted.back().timeNs, 4'294'968u);

  plomar::VcdImport import;
  const auto vcd = base_ / "vcd" / "gen.vcd";
  ASSERT_EQ(plomar::ReadVcdHeader(vcd, import.Header), plomar::kVcdOk);
  EXPECT_DOUBLE_EQ(import.Header.timeScaleNs, 0.001);
  std::vector<std::string> names;
  for (const auto& w : import.Header.wires) names.push_back(w.name);
  import.Lanes = plomar::ProposeVcdLanes(names);
  ASSERT_TRUE(import.Lanes.Valid(names.size()));
  EXPECT_EQ(names[static_cast<size_t>(import.Lanes.clock)], "sw_clock");
  EXPECT_EQ(names[static_cast<size_t>(import.Lanes.data[0])], "sw_data");
  import.File = vcd;
  plomar::TraceModel capture;
  capture.Open();
  ASSERT_EQ(import.Run(capture), plomar::VcdImport::kDone);
  // Every frame but the last, which has no slot after it.
  ASSERT_EQ(capture.Frames.size(), emitted.size() - 1);
  for (size_t i = 0; i < capture.Frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const plomar::FrameContent& f = capture.Frames[i];
    EXPECT_EQ(f.Columns, emitted[i].cols);
    EXPECT_EQ(f.Rows, emitted[i].rows);
    // The bus fills in the dynamic sync and PAR; the sequence is checked below.
    EXPECT_EQ(f.iCmd & ~uint64_t{0x7C}, emitted[i].cw & ~uint64_t{0x7C});
    if (i > 0) {
      EXPECT_EQ(import.GetNextDynamicSync(capture.Frames[i - 1].Command->DynamicSync), f.Command->DynamicSync);
    }
    EXPECT_EQ(f.TimeStamp, emitted[i].timeNs);
    EXPECT_EQ(f.SSyncCheck, 0);
    EXPECT_EQ(f.ParityCheck, 0);
  }
  // 500 ns a slot: a 1 MHz bus, snapped to the nearest root divisor.
  EXPECT_EQ(capture.Frames[0].BusFrequency, capture.GetFrequency(1'000'000.0));
}

}  // namespace
