/*
 * Builds small traffic XML from string helpers, compiles it through the analyzer's importer and
 * gives tests two views of the result to compare. One is the frame list decoded from the script
 * files in the tmp folder, the other the VCD written by the same compile. A test calls
 * CompileToVcd first, then hands CompiledVcd, or an edited copy of it, to ImportInParser.
 */
#pragma once
// Traffic XML compiled by the analyzer with VCD output, and that VCD imported
// by the trace parser: the frames the compiler emitted, for comparison.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "platform/files.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace plomar::test {

inline std::string Frame(const std::string& attrs, const std::string& inner = "") {
  return "<Swframe " + attrs + " >\r\n" + inner + "</Swframe>\r\n";
}
inline std::string Shape(int rows, int cols, const std::string& inner = "") {
  return Frame("rows=\"" + std::to_string(rows) + "\" cols=\"" + std::to_string(cols) + "\"", inner);
}
inline std::string WriteWord(unsigned reg, unsigned data, unsigned device = 1) {
  return "<controlword opcode=\"write\" DeviceAddress=\"" + std::to_string(device) + "\" RegisterAddress=\"" +
         std::to_string(reg) + "\" Data=\"" + std::to_string(data) + "\" />\r\n";
}
// The row index sits above a three-bit column index, so colIndex must stay within 0 to 7: (4, 1)
// gives 4 << 3 | 1 = 0x21, which announces 75 x 4 frames.
inline std::string ShapeWrite(int rowIndex, int colIndex) {
  return WriteWord(0x60, static_cast<unsigned>(rowIndex << 3 | colIndex));
}

struct Emitted {
  int cols = 0, rows = 0;
  // Row 0 is bit 47 and row 47 is bit 0. Tests mask out 0x7C before comparing, as the bus fills
  // those bits in later.
  uint64_t cw = 0;
  uint64_t timeNs = 0;
};

class VcdCompile : public nelvo::test::CompilerFixture {
 protected:
  // Compiles the body into vcd/gen.vcd; the frames the script files record,
  // one per repetition.
  std::vector<Emitted> CompileToVcd(const std::string& body, const std::string& init = "") {
    std::filesystem::create_directories(base_ / "vcd");
    const auto path = base_ / "tmp" / "traffic.xml";
    EXPECT_TRUE(platform::AtomicWrite(
        path, Doc(body, init + "<Output Format=\"vcd\" FileName=\"c:\\Qvo\\ZiravOvor\\vcd\\gen.vcd\" />\r\n")));
    nelvo::StreamGenerators gen;
    nelvo::ImportXml x(&host_, &gen);
    x.SetXmlPath(path.string());
    int out = -1;
    x.Compile(out);
    std::string errorFile;
    EXPECT_EQ(x.GetErrors(errorFile), 0) << platform::ReadFile(base_ / "import_error.txt").value_or("");
    const auto tmp = platform::Folder("tmp");
    const auto records = nelvo::test::ParseScript(platform::ReadFile(tmp / "script.sws").value_or(""),
                                                  platform::ReadFile(tmp / "script.idx").value_or(""));
    std::vector<Emitted> emitted;
    for (const auto& r : records) {
      // Other records, such as a bus reset, add no entry; the gap they leave still shows, since
      // every frame record carries its own start time.
      if (r.kind != nelvo::kScriptFrame) continue;
      Emitted e;
      e.cols = static_cast<uint8_t>(r.head[2]);
      e.rows = static_cast<int>(nelvo::test::U32(r.head, 4));
      for (int k = 0; k < 48; ++k) {
        // Column 0 of row k is slot k * cols, and the low bit of its byte is the logical bit.
        e.cw = e.cw << 1 | (static_cast<uint8_t>(r.data[static_cast<size_t>(k * e.cols)]) & 1U);
      }
      // Milliseconds plus a nanosecond remainder; a 32-bit product would wrap from 4,295 ms on.
      e.timeNs = uint64_t{nelvo::test::U32(r.head, 12)} * 1000000u + nelvo::test::U32(r.head, 16);
      const uint32_t repeat = nelvo::test::U32(r.head, 28);
      for (uint32_t k = 0; k < repeat; ++k) {
        emitted.push_back(e);
        // Only the first repetition's time is recorded, so later ones are derived: a 48 x 2 frame
        // adds 96 * 500 = 48,000 ns.
        e.timeNs += static_cast<uint64_t>(e.rows * e.cols) * 500;  // 500 ns a slot
      }
    }
    return emitted;
  }

  std::filesystem::path CompiledVcd() const { return base_ / "vcd" / "gen.vcd"; }

  // The trace parser's import of a VCD, with the lanes it proposes.
  int64_t ImportInParser(const std::filesystem::path& vcd, VcdImport& import, TraceModel& capture) {
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; callers
    // check the returned result against kDone.
    EXPECT_EQ(ReadVcdHeader(vcd, import.Header), kVcdOk);
    std::vector<std::string> names;
    for (const auto& w : import.Header.wires) names.push_back(w.name);
    import.Lanes = ProposeVcdLanes(names);
    EXPECT_TRUE(import.Lanes.Valid(names.size()));
    import.File = vcd;
    capture.Open();
    return import.Run(capture);
  }
};

}  // namespace plomar::test
