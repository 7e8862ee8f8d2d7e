// The trace parser's VCD import and the analyzer's, over the VCD the
// analyzer's compiler writes: after a bus reset, a slipped clock edge or
// frames sent without their static sync, and at the capture's end, the
// parser lists the frames the analyzer reads.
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
    }
    return out;
  }
};

// The compiled VCD with a change: clock edges (the analyzer's sw_clock, "@")
// counted from the first, which both imports take as bit slot 0.
class VcdEdit {
 public:
  explicit VcdEdit(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }
  std::string Text() const {
    std::string out;
    for (const auto& l : lines_) out += l + "\r\n";
    return out;
  }
  // Two more clock edges 1 ns apart, 100 ns after edge `edge`: the data
  // line does not change at them.
  void AddEdgesAfter(size_t edge) {
    const Walk w = WalkTo(edge);
    size_t next = w.line + 1;
    while (next < lines_.size() && !(lines_[next][0] == '#' && std::stoull(lines_[next].substr(1)) > w.time)) ++next;
    const std::string level = w.clock ? "1" : "0";
    const std::string other = w.clock ? "0" : "1";
    lines_.insert(lines_.begin() + static_cast<long>(next), {"#" + std::to_string(w.time + 100'000), other + "@",
                                                             "#" + std::to_string(w.time + 101'000), level + "@"});
  }
  // The data line inverted at clock edge `edge` only: one logical bit
  // flipped there, and the next one.
  void FlipDataAt(size_t edge) {
    const Walk at = WalkTo(edge);
    const Walk after = WalkTo(edge + 1);
    lines_.insert(lines_.begin() + static_cast<long>(after.line), std::string(after.data ? "1" : "0") + "!");
    lines_.insert(lines_.begin() + static_cast<long>(at.line), std::string(at.data ? "0" : "1") + "!");
  }

 private:
  struct Walk {
    size_t line = 0;  // the clock change of the edge
    uint64_t time = 0;
    bool clock = false;  // after the edge
    bool data = false;   // at the edge
  };
  Walk WalkTo(size_t edge) const {
    Walk w;
    size_t edges = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const std::string& l = lines_[i];
      if (l.empty()) continue;
      if (l[0] == '#') w.time = std::stoull(l.substr(1));
      if (l == "0!" || l == "1!") w.data = l[0] == '1';
      if ((l == "0@" || l == "1@") && (l[0] == '1') != w.clock) {
        w.clock = l[0] == '1';
        if (edges++ == edge) {
          w.line = i;
          return w;
        }
      }
    }
    ADD_FAILURE() << "no clock edge " << edge;
    return w;
  }
  std::vector<std::string> lines_;
};

// 20 frames of 50 x 8 (400 slots each), a bus reset, 48 x 2 frames, the
// write of 0x21 to 0x0060 and 75 x 4 frames. `inRun` goes among the first
// 50 x 8 frames, after frame 7.
std::string ResetScript(const std::string& inRun = "") {
  return Frame("Repeat=\"8\" rows=\"50\" cols=\"8\"") + inRun + Frame("Repeat=\"12\" rows=\"50\" cols=\"8\"") +
         "<Reset Nbc=\"4096\" />\r\n" + Frame("Repeat=\"5\" rows=\"48\" cols=\"2\"") + Shape(48, 2, ShapeWrite(4, 1)) +
         Frame("Repeat=\"8\" rows=\"75\" cols=\"4\"");
}

// Read in both programs, the parser's frames equal the analyzer's in shape
// and control word, the last frame too. The parser marks the frames that
// lack their static sync, and keeps those the analyzer's single miss leaves
// out.
TEST_F(VcdResync, FramesAfterAResetASlipOrAWrongStaticSyncAreTheAnalyzers) {
  struct Case {
    const char* what;
    std::string body;
    void (*edit)(VcdEdit&);
    std::vector<size_t> lostSync;  // frames of the parser's list
    std::vector<size_t> marked;
    std::vector<size_t> notRead;  // parser frames the analyzer leaves out
  };
  const std::vector<Case> cases = {
      {"a bus reset", ResetScript(), nullptr, {}, {}, {}},
      // Frames 12 and 13 are cut two slots early: a search finds 13, whose
      // parity counts from the frame the bus sent before it.
      {"two clock edges more in frame 11",
       ResetScript(),
       [](VcdEdit& v) { v.AddEdgesAfter(11 * 400 + 390); },
       {12},
       {12},
       {}},
      // Row 24 of column 0: bit 7 of the static sync.
      {"a static sync bit flipped in frame 5",
       ResetScript(),
       [](VcdEdit& v) { v.FlipDataAt(5 * 400 + 24 * 8); },
       {5},
       {5},
       {}},
      {"three frames sent with static sync 0x00",
       ResetScript(Frame("Repeat=\"3\" rows=\"50\" cols=\"8\" StaticSync=\"0x00\"")),
       nullptr,
       {8, 9, 10},
       {8, 9, 10},
       {9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module1::ResetGlobals();
    const auto emitted = CompileToVcd(c.body);
    auto vcd = CompiledVcd();
    if (c.edit != nullptr) {
      VcdEdit edit(platform::ReadFile(vcd).value_or(""));
      c.edit(edit);
      vcd = base_ / "vcd" / "edited.vcd";
      ASSERT_TRUE(platform::AtomicWrite(vcd, edit.Text()));
    }
    const std::vector<Read> analyzer = AnalyzerImport(vcd);
    ASSERT_EQ(analyzer.size() + c.notRead.size(), emitted.size());
    const std::vector<Read> parser = ParserImport(vcd);
    std::vector<size_t> lostSync;
    std::vector<size_t> marked;
    std::vector<Read> read;
    for (size_t i = 0; i < parser.size(); ++i) {
      if (parser[i].lostSync) lostSync.push_back(i);
      if (parser[i].marked) marked.push_back(i);
      if (std::find(c.notRead.begin(), c.notRead.end(), i) == c.notRead.end()) read.push_back(parser[i]);
    }
    EXPECT_EQ(lostSync, c.lostSync);
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(read.size(), analyzer.size());
    for (size_t i = 0; i < std::min(read.size(), analyzer.size()); ++i) {
      EXPECT_EQ(read[i], analyzer[i]) << "frame " << i;
    }
  }
}

// The largest frame shape, 256 x 16, on both sides of a bus reset: both
// imports read every frame the compiler emitted, the last one ending on the
// VCD's last clock edge, and the parser marks none.
TEST_F(VcdResync, TheLargestShapeAroundAResetIsReadWholeByBoth) {
  Module1::ResetGlobals();
  const std::string shape = "rows=\"256\" cols=\"16\"";
  const auto emitted =
      CompileToVcd(Frame("Repeat=\"6\" " + shape) + "<Reset Nbc=\"4096\" />\r\n" + Frame("Repeat=\"5\" " + shape));
  ASSERT_EQ(emitted.size(), 11u);
  const std::vector<Read> analyzer = AnalyzerImport(CompiledVcd());
  const std::vector<Read> parser = ParserImport(CompiledVcd());
  ASSERT_EQ(analyzer.size(), emitted.size());
  ASSERT_EQ(parser.size(), emitted.size());
  for (size_t i = 0; i < parser.size(); ++i) {
    EXPECT_EQ(parser[i], analyzer[i]) << "frame " << i;
    EXPECT_EQ(parser[i].rows, 256) << "frame " << i;
    // The script files leave the dynamic sync and parity bits to the play.
    EXPECT_EQ(parser[i].cw & ~uint64_t{0x7C}, emitted[i].cw & ~uint64_t{0x7C}) << "frame " << i;
    EXPECT_FALSE(parser[i].marked) << "frame " << i;
  }
}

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
