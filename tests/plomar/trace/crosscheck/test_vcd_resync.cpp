// The trace parser's VCD import and the analyzer's, over the VCD the
// analyzer's compiler writes: the parser lists the frames the analyzer
// reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

// The compiler's headers first: the VCD import's function `VcdSignals`
// hides the VCD writer's struct of that name from everything after it.
#include "tests/plomar/trace/crosscheck/compiled_vcd.h"

#include "nelvo/backend/convert/sig2bin.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "nelvo/backend/core/trace_file.h"
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"

namespace plomar::test {
namespace {

// A frame as either import reads it.
struct Read {
  int cols = 0, rows = 0;
  uint64_t cw = 0;
  bool marked = false;    // the parser's E: any fault found in the frame
  bool lostSync = false;  // the parser's static sync mark
  friend bool operator==(const Read& a, const Read& b) { return a.cols == b.cols && a.rows == b.rows && a.cw == b.cw; }
  friend std::ostream& operator<<(std::ostream& os, const Read& r) {
    return os << r.rows << " x " << r.cols << " cw 0x" << std::hex << r.cw << std::dec << (r.marked ? " marked" : "");
  }
};

class VcdResync : public VcdCompile {
 protected:
  // The analyzer's Import VCD file: the frame records of the trace it writes.
  std::vector<Read> AnalyzerImport(const std::filesystem::path& vcd) {
    nelvo::Vcd2Sig reader;
    EXPECT_EQ(reader.Open(vcd), 1);
    const nelvo::VcdSignalList& list = nelvo::VcdSignals();
    for (int i = 0; i < list.count(); ++i) {
      if (list.names[static_cast<size_t>(i)] == "sw_data") reader.SetDataSignal(i);
      if (list.names[static_cast<size_t>(i)] == "sw_clock") reader.SetClockSignal(i);
    }
    const auto samples = base_ / "gen.si1";
    EXPECT_EQ(reader.ReadSamples(samples), 1) << reader.last_error();
    reader.Close();
    nelvo::Sig2Bin conv;
    EXPECT_EQ(conv.ConvertSamplesFile(samples, base_ / "gen.ktr"), 0) << conv.last_error();
    const nelvo::test::ReadBack rb = nelvo::test::ReadTrace(base_ / "gen.ktr");
    EXPECT_EQ(rb.status, nelvo::TraceReadStatus::kEnd);
    std::vector<Read> out;
    for (const auto& r : rb.Kind(nelvo::kKindFrame)) {
      Read f;
      f.cols = r.head.columns;
      f.rows = static_cast<int>(r.head.rows);
      for (size_t k = 0; k < 48; ++k) f.cw = f.cw << 1 | (r.payload[k * static_cast<size_t>(f.cols)] & 1U);
      f.marked = r.head.flags != 0;
      out.push_back(f);
    }
    return out;
  }

  std::vector<Read> ParserImport(const std::filesystem::path& vcd) {
    VcdImport import;
    TraceModel capture;
    EXPECT_EQ(ImportInParser(vcd, import, capture), VcdImport::kDone);
    std::vector<Read> out;
    for (size_t i = 0; i < capture.Frames.size(); ++i) {
      const FrameContent& f = capture.Frames[i];
      out.push_back(Read{f.Columns, f.Rows, f.iCmd, f.Error != 0, f.SSyncCheck == 1});
      if (f.Error != 0)
        std::printf("DBG %zu comment 0x%x parity %d ss %d\n", i, unsigned{f.CommentCode}, int{f.ParityCheck == 1},
                    int{f.SSyncCheck == 1});
    }
    return out;
  }
};

// A 48 x 2 script ending with ACTIVATE CLOCK STOP: its write is the VCD's
// last frame, ending on the last clock edge, and the parser lists it as the
// analyzer does.
TEST_F(VcdResync, TheFrameEndingOnTheLastClockEdgeIsListed) {
  Module1::ResetGlobals();
  const auto emitted =
      CompileToVcd(Frame("Repeat=\"40\" rows=\"48\" cols=\"2\"") + Shape(48, 2, WriteWord(0x44, 0x02, 15)) +
                   "<ClockPause Restart=\"0\" Stopping=\"1\"/>\r\n");
  const std::vector<Read> analyzer = AnalyzerImport(CompiledVcd());
  ASSERT_EQ(analyzer.size(), emitted.size());
  VcdImport import;
  TraceModel capture;
  ASSERT_EQ(ImportInParser(CompiledVcd(), import, capture), VcdImport::kDone);
  ASSERT_EQ(capture.Frames.size(), analyzer.size());
  const CmdEvent& last = *capture.Frames.back().Command;
  EXPECT_EQ(last.Code, 3);
  EXPECT_EQ(last.ParameterData[0], 15u);
  EXPECT_EQ(last.ParameterData[1], 0x44u);
  EXPECT_EQ(last.ParameterData[2], 0x02u);
  EXPECT_EQ(capture.Frames.back().Error, 0);
}

}  // namespace
}  // namespace plomar::test
