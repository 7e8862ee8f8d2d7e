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
  uint64_t timeNs = 0;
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
      f.timeNs = r.head.TimeNsTotal();
      out.push_back(f);
    }
    analyzerResets_.clear();
    for (const auto& r : rb.Kind(nelvo::kKindIdle)) analyzerResets_.push_back(r.head.TimeNsTotal());
    return out;
  }
  // The times of the bus resets (idle records) of the last AnalyzerImport.
  std::vector<uint64_t> analyzerResets_;

  std::vector<Read> ParserImport(const std::filesystem::path& vcd) {
    VcdImport import;
    TraceModel capture;
    EXPECT_EQ(ImportInParser(vcd, import, capture), VcdImport::kDone);
    std::vector<Read> out;
    for (size_t i = 0; i < capture.Frames.size(); ++i) {
      const FrameContent& f = capture.Frames[i];
      out.push_back(Read{f.Columns, f.Rows, f.iCmd, f.Error != 0, f.SSyncCheck == 1, f.TimeStamp});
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

// The compiled VCD as both imports read it: the logical bit at each clock
// edge, and the edge's time. Text() writes a VCD of the same header whose
// data line carries other bits, NRZI coded, on the first of those edges.
class SlotVcd {
 public:
  explicit SlotVcd(const std::string& text) {
    bool body = false;
    bool clock = false;
    bool data = false;
    bool previous = false;
    uint64_t time = 0;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!body) {
        header_ += line + "\r\n";
        body = line == "$enddefinitions $end";
        continue;
      }
      if (line.empty()) continue;
      if (line[0] == '#') time = std::stoull(line.substr(1));
      if (line == "0!" || line == "1!") data = line[0] == '1';
      if ((line == "0@" || line == "1@") && (line[0] == '1') != clock) {
        clock = line[0] == '1';
        bits.push_back(data != previous ? 1 : 0);
        previous = data;
        times_.push_back(time);
      }
    }
  }
  std::vector<uint8_t> bits;
  // Time of edge `edge`, in the file's unit (the compiler writes 1 ps).
  uint64_t TimeAt(size_t edge) const { return times_.at(edge); }

  std::string Text(const std::vector<uint8_t>& edgeBits) const {
    std::string out = header_ + "#0\r\n$dumpvars\r\n0!\r\n0@\r\n$end\r\n";
    bool level = false;
    for (size_t e = 0; e < edgeBits.size(); ++e) {
      out += "#" + std::to_string(times_.at(e)) + "\r\n";
      if (edgeBits[e] != 0) {
        level = !level;
        out += std::string(level ? "1" : "0") + "!\r\n";
      }
      out += std::string(e % 2 == 0 ? "1" : "0") + "@\r\n";
    }
    return out;
  }

 private:
  std::string header_;
  std::vector<uint64_t> times_;
};

// A bus reset that begins inside a 256 x 16 frame, before 48 x 2 frames: the
// compiled VCD of 256 x 16 frames, a reset and the 48 x 2 frames, with the
// last 256 x 16 frame cut off where the reset is to begin. Both imports list
// the frame it began in and every frame after it, at the times of their
// first clock edges, and one reset. From slot 2048 on, and at the frame's
// start, enough of the reset lies where the next frame would start for the
// reset to be seen there.
TEST_F(VcdResync, AResetBegunInsideALargeFrameKeepsTheFramesAfterIt) {
  struct Case {
    const char* what;
    size_t before;  // 256 x 16 frames before the reset
    size_t after;   // 48 x 2 frames after it
    size_t from;    // the reset's first slot in the last 256 x 16 frame; 4096 leaves it after that frame
  };
  const std::vector<Case> cases = {
      {"from slot 1024 (row 64)", 4, 183, 1024},
      {"from slot 1024, 61 frames after it", 4, 61, 1024},
      {"at the frame's start", 4, 183, 0},
      {"from slot 2048", 4, 183, 2048},
      {"between frames, as compiled", 4, 183, 4096},
      // The frame that would start inside the reset reaches past the end.
      {"from slot 1024, 20 frames after it", 4, 20, 1024},
      // The search finds the capture's first two frames without a third.
      {"from slot 1024 of the capture's second frame", 2, 183, 1024},
  };
  constexpr size_t kLarge = 256 * 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module1::ResetGlobals();
    const auto emitted = CompileToVcd(Frame("Repeat=\"" + std::to_string(c.before) + "\" rows=\"256\" cols=\"16\"") +
                                      "<Reset Nbc=\"4096\" />\r\n" +
                                      Frame("Repeat=\"" + std::to_string(c.after) + "\" rows=\"48\" cols=\"2\""));
    ASSERT_EQ(emitted.size(), c.before + c.after);
    auto vcd = CompiledVcd();
    const SlotVcd compiled(platform::ReadFile(vcd).value_or(""));
    const size_t compiledReset = c.before * kLarge;
    ASSERT_EQ(compiled.bits.size(), compiledReset + 4096 + c.after * 96);
    ASSERT_TRUE(std::all_of(compiled.bits.begin() + static_cast<long>(compiledReset),
                            compiled.bits.begin() + static_cast<long>(compiledReset + 4096),
                            [](uint8_t b) { return b == 1; }));
    const size_t resetAt = (c.before - 1) * kLarge + c.from;
    if (c.from < kLarge) {
      std::vector<uint8_t> bits(compiled.bits.begin(), compiled.bits.begin() + static_cast<long>(resetAt));
      bits.insert(bits.end(), compiled.bits.begin() + static_cast<long>(compiledReset), compiled.bits.end());
      vcd = base_ / "vcd" / "edited.vcd";
      ASSERT_TRUE(platform::AtomicWrite(vcd, compiled.Text(bits)));
    }
    // The frames the VCD holds, at their first slots.
    std::vector<Emitted> expected;
    std::vector<size_t> starts;
    for (size_t i = 0; i < emitted.size(); ++i) {
      if (i == c.before - 1 && c.from == 0) continue;
      expected.push_back(emitted[i]);
      starts.push_back(i < c.before ? i * kLarge : resetAt + 4096 + (i - c.before) * 96);
    }
    const std::vector<Read> analyzer = AnalyzerImport(vcd);
    const std::vector<Read> parser = ParserImport(vcd);
    EXPECT_EQ(parser.size(), expected.size());
    EXPECT_EQ(analyzer.size(), expected.size());
    if (parser.size() != expected.size() || analyzer.size() != expected.size()) continue;
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_EQ(parser[i], analyzer[i]);
      EXPECT_EQ(parser[i].rows, expected[i].rows);
      EXPECT_EQ(parser[i].cols, expected[i].cols);
      // The script files leave the dynamic sync and parity bits to the play.
      EXPECT_EQ(parser[i].cw & ~uint64_t{0x7C}, expected[i].cw & ~uint64_t{0x7C});
      EXPECT_FALSE(parser[i].lostSync);
      EXPECT_EQ(parser[i].timeNs, compiled.TimeAt(starts[i]) / 1000);
      EXPECT_EQ(analyzer[i].timeNs, parser[i].timeNs);
    }
    // The analyzer's reset record: at the run's first one, or where the next
    // frame would start when enough of the run lies there.
    const size_t seenAt = c.from >= static_cast<size_t>(nelvo::Sig2Bin::kResetRun) ? c.before * kLarge : resetAt;
    EXPECT_EQ(analyzerResets_, std::vector<uint64_t>{compiled.TimeAt(seenAt) / 1000});
  }
}

// A 256 x 16 frame whose rows 48 to 255 are all ones (3,328 slots, more than
// a reset needs at a frame's start, less than a whole reset), then a frame
// with a static sync bit flipped: no reset, every frame kept, that one
// marked.
TEST_F(VcdResync, OnesToTheEndOfALargeFrameAreNoReset) {
  Module1::ResetGlobals();
  const auto emitted = CompileToVcd(Frame("Repeat=\"6\" rows=\"256\" cols=\"16\""));
  ASSERT_EQ(emitted.size(), 6u);
  SlotVcd compiled(platform::ReadFile(CompiledVcd()).value_or(""));
  constexpr size_t kLarge = 256 * 16;
  std::vector<uint8_t> bits = compiled.bits;
  std::fill(bits.begin() + 2 * kLarge + 48 * 16, bits.begin() + 3 * kLarge, 1);
  bits[3 * kLarge + 25 * 16] ^= 1U;  // row 25 of column 0: 0 in the static sync
  const auto vcd = base_ / "vcd" / "edited.vcd";
  ASSERT_TRUE(platform::AtomicWrite(vcd, compiled.Text(bits)));
  const std::vector<Read> analyzer = AnalyzerImport(vcd);
  const std::vector<Read> parser = ParserImport(vcd);
  ASSERT_EQ(parser.size(), emitted.size());
  ASSERT_EQ(analyzer.size(), emitted.size());
  for (size_t i = 0; i < parser.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const uint64_t flipped = i == 3 ? uint64_t{1} << (47 - 25) : 0;
    EXPECT_EQ(parser[i].cw & ~uint64_t{0x7C}, (emitted[i].cw ^ flipped) & ~uint64_t{0x7C});
    EXPECT_EQ(parser[i], analyzer[i]);
    EXPECT_EQ(parser[i].lostSync, i == 3);
    EXPECT_EQ(analyzer[i].marked, i == 3);
    EXPECT_EQ(parser[i].timeNs, compiled.TimeAt(i * kLarge) / 1000);
  }
  EXPECT_TRUE(analyzerResets_.empty());
}

}  // namespace
}  // namespace plomar::test
