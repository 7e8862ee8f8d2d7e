// VCD import: declarations, lane proposal, value changes, sync and frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/command_lists.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "tests/plomar/trace/vcd_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

using test::BusFrame;
using test::Cw;

class VcdTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& text, const std::string& name = "t.vcd") {
    auto path = base / name;
    test::WriteText(path, text);
    return path;
  }
  // Header of the text; the clock is wire 0 and lane 0 wire 1 unless given.
  VcdImport& Load(const std::string& text, VcdLanes lanes = {}) {
    const auto path = Write(text);
    EXPECT_EQ(ReadVcdHeader(path, import.Header), kVcdOk);
    if (lanes.clock < 0) {
      lanes.clock = 0;
      lanes.data[0] = 1;
    }
    import.Lanes = lanes;
    import.File = path;
    return import;
  }
  int64_t Import(const std::string& text, VcdLanes lanes = {}) {
    Load(text, lanes);
    return import.Run(capture);
  }
  static std::string Body(const std::string& lines) {
    return "$timescale 1ns $end\n$var wire 1 ! clk $end\n$var wire 1 % d $end\n$enddefinitions $end\n" + lines;
  }

  qvo::test::TempBase base;
  test::MessageLog messages;
  VcdImport import;
  TraceModel capture;

  void SetUp() override {
    Module1::ResetGlobals();
    capture.Open();
  }
};

// ---- Declarations ----

TEST_F(VcdTest, TimeScalesOnOneOrSeveralLines) {
  struct Case {
    std::string decl;
    double ns;
  };
  const std::vector<Case> cases = {
      {"$timescale 1ps $end", 0.001},         {"$timescale 10ns $end", 10},
      {"$timescale 1 us $end", 1000},         {"$timescale\n  100ps\n$end", 0.1},
      {"$timescale\n\t1\n ns\n$end", 1},      {"  $timescale 1ns $end", 1},
      {"$timescale 100ps $end", 0.1},         {"$timescale 1s $end", 1e9},
      {"$timescale 10ms $end", 1e7},          {"$timescale 100us $end", 1e5},
      {"$timescale 1fs $end", 1e-6},          {"$timescale 100 fs $end", 1e-4},
      {"$timescale 10 s $end", 1e10},         {"$timescale\r\n 1 ns\r\n$end", 1},
  };
  for (const auto& c : cases) {
    const auto path = Write(c.decl + "\n$enddefinitions $end\n");
    VcdHeader h;
    ASSERT_EQ(ReadVcdHeader(path, h), kVcdOk) << c.decl;
    EXPECT_TRUE(h.timeScaleFound) << c.decl;
    EXPECT_DOUBLE_EQ(h.timeScaleNs, c.ns) << c.decl;
  }
  for (const std::string bad : {"$timescale 2ns $end", "$timescale 1 min $end", "$timescale $end", "$comment x $end"}) {
    VcdHeader h;
    ASSERT_EQ(ReadVcdHeader(Write(bad + "\n$enddefinitions $end\n"), h), kVcdOk);
    EXPECT_FALSE(h.timeScaleFound) << bad;
    EXPECT_EQ(h.timeScaleNs, 0) << bad;
  }
}

TEST_F(VcdTest, OneBitWiresWithTheirIdentifiersScopesAndBodyStart) {
  const std::string text =
      "$date\n  Mon\n$end\n$version sim 1 $end\n$comment $var wire 1 q fake $end\n"
      "$scope module top $end\n$scope module bus $end\n"
      "$var wire 1 ! clk $end\n"
      "$var WIRE 1 0 d0 $end\n"
      "$var wire 1 $ d1 [3] $end\n"
      "$var wire 1 !! two $end\n"
      "$var reg 1 r reg1 $end\n"
      "$var reg 4 r4 reg4 $end\n"
      "$var logic 1 g lg $end\n"
      "$var wire 8 v bus8 [7:0] $end\n"
      "$var\twire\t1\tx7 tabbed $end\n"
      "$upscope $end\n$var wire 1 ! again $end\n$upscope $end\n"
      "$enddefinitions $end\n#0\n";
  VcdHeader h;
  ASSERT_EQ(ReadVcdHeader(Write(text), h), kVcdOk);
  // One-bit reg and logic variables follow the wires.
  const std::vector<std::pair<std::string, std::string>> want = {{"!", "clk"},  {"0", "d0"},      {"$", "d1"},
                                                                 {"!!", "two"}, {"x7", "tabbed"}, {"!", "again"},
                                                                 {"r", "reg1"}, {"g", "lg"}};
  ASSERT_EQ(h.wires.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(h.wires[i].id, want[i].first);
    EXPECT_EQ(h.wires[i].name, want[i].second);
  }
  EXPECT_EQ(h.wires[0].scope, "top.bus");
  EXPECT_EQ(h.wires[5].scope, "top");
  EXPECT_EQ(h.wires[6].scope, "top.bus");
  EXPECT_TRUE(h.definitionsEnded);
  EXPECT_EQ(text.substr(h.bodyOffset), "\n#0\n");
}

TEST_F(VcdTest, MissingOrUnreadableFilesAreFileErrors) {
  VcdHeader h;
  h.wires.push_back({"!", "old", ""});
  EXPECT_EQ(ReadVcdHeader("", h), kVcdNoFile);
  EXPECT_EQ(ReadVcdHeader(base / "absent.vcd", h), kVcdNoFile);
  EXPECT_EQ(ReadVcdHeader(base.path(), h), kVcdNoFile);  // a folder
  EXPECT_TRUE(h.wires.empty());

  // The worker ends at "File error" and reads nothing of an earlier file.
  ASSERT_EQ(Import(Body("#10\n1!\n")), VcdImport::kNoSync);
  ASSERT_EQ(import.Slots.edges, 1u);
  import.File = base / "absent.vcd";
  EXPECT_EQ(import.Run(capture), VcdImport::kFileError);
  EXPECT_EQ(import.iTask, VcdImport::kFileError);
  EXPECT_STREQ(VcdImport::StageText(import.iTask), "File error");
  import.File.clear();
  EXPECT_EQ(import.ReadTraces(import.File), kVcdNoFile);
}

// ---- Value changes ----

struct BodyCase {
  const char* what;
  std::string body;
  std::vector<uint64_t> stamps;
  std::vector<uint8_t> nrz;
};

TEST_F(VcdTest, ValueChangeTable) {
  const std::vector<BodyCase> cases = {
      {"the example", "#0\n0!\n0%\n#10\n1!\n1%\n#20\n0!\n0%\n#30\n1!\n", {10, 20, 30}, {0, 1, 0}},
      {"lane first", "#0\n0!\n0%\n#10\n1%\n1!\n#20\n0!\n0%\n#30\n1!\n", {10, 20, 30}, {1, 1, 0}},
      {"changes on the time line", "#0 0! 0%\n#10 1% 1! #20 0! 0% #30 1!\n", {10, 20, 30}, {1, 1, 0}},
      {"x and z read 0", "#10\n1%\n1!\n#20\nx!\n#30\nz%\n1!\n#40\nX!\n", {10, 20, 30, 40}, {1, 1, 0, 0}},
      {"repeat is no edge", "#10\n1!\n1!\n#20\n0!\n", {10, 20}, {0, 0}},
      {"two edges in one block", "#10\n1!\n0!\n", {10, 10}, {0, 0}},
      {"vectors and reals skipped", "#10\nb1 !\nr1.5 %\nB0 %\n1!\n", {10}, {0}},
      {"dumpvars and comments", "$dumpvars\n1%\n$end\n$comment 0% 1! $end\n#10\n1!\n", {10}, {1}},
      {"CR LF", "#0\r\n0!\r\n#10\r\n1%\r\n1!\r\n#20\r\n0!\r\n", {10, 20}, {1, 1}},
      {"high, low, high", "#5\n1!\n#6\n0!\n#7\n1!\n", {5, 6, 7}, {0, 0, 0}},
      // Past 2^63 (unsigned), within the 1.8e19 ns that frame stamps hold.
      {"64-bit times",
       "#4294967306\n1!\n#17000000000000000000\n0!\n",
       {4294967306ULL, 17000000000000000000ULL},
       {0, 0}},
  };
  for (const auto& c : cases) {
    Load(Body(c.body));
    ASSERT_EQ(import.ReadTraces(import.File), kVcdOk) << c.what;
    EXPECT_EQ(import.Slots.clkStamp, c.stamps) << c.what;
    EXPECT_EQ(import.Slots.nrz, c.nrz) << c.what;
    EXPECT_EQ(import.Slots.maxTime, c.stamps.empty() ? 0 : c.stamps.back()) << c.what;
  }
}

TEST_F(VcdTest, IdentifiersAreComparedWhole) {
  // "1!!" concerns the wire "!!" only; a code made of digits is no time.
  const std::string text =
      "$timescale 1ns $end\n$var wire 1 ! clk $end\n$var wire 1 !! d $end\n$var wire 1 12 e $end\n"
      "$enddefinitions $end\n#10\n1!!\n112\n#20\n1!\n#30\n0!!\n0!\n";
  VcdLanes lanes;
  lanes.clock = 0;
  lanes.data[0] = 1;
  lanes.data[1] = 2;
  Load(text, lanes);
  ASSERT_EQ(import.ReadTraces(import.File), kVcdOk);
  EXPECT_EQ(import.Slots.clkStamp, (std::vector<uint64_t>{20, 30}));
  EXPECT_EQ(import.Slots.nrz, (std::vector<uint8_t>{3, 2}));
}

// The import keeps only what the frames and the viewer need: the samples
// move to the capture's record, the per-edge arrays are given back once the
// frames are built, and times and offsets take 4 bytes while they fit.
TEST_F(VcdTest, ImportHoldsNoPerEdgeArraysAfterTheFrames) {
  const auto levels = test::NrziLevels(test::LogicalSlots(test::PlainFrames(4)));
  test::VcdOptions o;
  Load(test::VcdText(levels, o));
  ASSERT_EQ(import.ReadTraces(import.File), kVcdOk);
  EXPECT_EQ(import.Slots.clkStamp.ElementBytes(), 4u);
  EXPECT_EQ(import.Slots.clkPos.ElementBytes(), 4u);
  const size_t samples = import.Slots.sampleTimeNs.size();
  ASSERT_GT(samples, 0u);
  ASSERT_EQ(import.Run(capture), VcdImport::kDone);
  ASSERT_EQ(capture.Frames.size(), 4u);
  EXPECT_GT(import.Slots.edges, 0u);
  EXPECT_TRUE(import.Slots.clkStamp.empty());
  EXPECT_TRUE(import.Slots.clkPos.empty());
  EXPECT_TRUE(import.Slots.nrz.empty() && import.Slots.nrz.capacity() == 0);
  EXPECT_TRUE(import.Slots.logical.empty() && import.Slots.logical.capacity() == 0);
  EXPECT_EQ(import.Slots.sampleTimeNs.capacity(), 0u);
  ASSERT_NE(capture.VcdRecord, nullptr);
  EXPECT_EQ(capture.VcdRecord->sampleTimeNs.size(), samples);
  EXPECT_EQ(capture.VcdRecord->sampleLevels.size(), samples * capture.VcdRecord->wordsPerSample);

  // A value past 32 bits widens the array once; what it held stays.
  CompactU64Array a;
  for (const uint64_t v : {1ULL, 0xFFFFFFFFULL}) a.push_back(v);
  EXPECT_EQ(a.ElementBytes(), 4u);
  a.push_back(0x100000000ULL);
  a.Set(0, 0x200000000ULL);
  EXPECT_EQ(a.ElementBytes(), 8u);
  EXPECT_TRUE(a == (std::vector<uint64_t>{0x200000000ULL, 0xFFFFFFFFULL, 0x100000000ULL}));
  a.Release();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.ElementBytes(), 4u);
}

TEST_F(VcdTest, TheExampleGivesRawSamplesAndLogicalSlots) {
  Load(Body("#0\n0!\n0%\n#10\n1!\n1%\n#20\n0!\n0%\n#30\n1!\n"));
  ASSERT_EQ(import.ReadTraces(import.File), kVcdOk);
  EXPECT_EQ(import.Slots.logical, (std::vector<uint8_t>{0, 1, 1}));
  // One sample per time mark: the time its block began, levels at its end.
  EXPECT_EQ(import.Slots.wordsPerSample, 1u);
  EXPECT_EQ(import.Slots.sampleTimeNs, (std::vector<uint64_t>{0, 0, 10, 20}));
  EXPECT_EQ(import.Slots.sampleLevels, (std::vector<uint64_t>{0, 0, 3, 0}));
  EXPECT_EQ(import.iTask, VcdImport::kDecoding);
}

TEST_F(VcdTest, NrziDecoding) {
  import.Slots.nrz = {1, 1, 0, 0, 1};
  Load(Body(""));
  std::string lines;
  for (size_t k = 0; k < 5; ++k) {
    const int level = std::vector<int>{1, 1, 0, 0, 1}[k];
    lines += "#" + std::to_string(10 * k + 5) + "\n" + std::to_string(level) + "%\n#" + std::to_string(10 * k + 10) +
             "\n" + (k % 2 == 0 ? "1!" : "0!") + "\n";
  }
  Load(Body(lines));
  ASSERT_EQ(import.ReadTraces(import.File), kVcdOk);
  EXPECT_EQ(import.Slots.nrz, (std::vector<uint8_t>{1, 1, 0, 0, 1}));
  EXPECT_EQ(import.Slots.logical, (std::vector<uint8_t>{1, 0, 1, 0, 1}));
}

TEST_F(VcdTest, ManyWiresGetSampleBitsEach) {
  std::string decl = "$timescale 1ns $end\n";
  std::string body = "#10\n";
  for (int w = 0; w < 100; ++w) {
    const std::string id = std::string(1, static_cast<char>('!' + w / 10)) + std::string(1, static_cast<char>('a' + w % 10));
    decl += "$var wire 1 " + id + " w" + std::to_string(w) + " $end\n";
    if (w % 3 == 0) body += "1" + id + "\n";
  }
  Load(decl + "$enddefinitions $end\n" + body + "#20\n");
  ASSERT_EQ(import.ReadTraces(import.File), kVcdOk);
  ASSERT_EQ(import.Slots.wordsPerSample, 2u);
  ASSERT_EQ(import.Slots.sampleTimeNs, (std::vector<uint64_t>{0, 10}));
  for (int w = 0; w < 100; ++w) {
    const uint64_t word = import.Slots.sampleLevels[2 + static_cast<size_t>(w / 64)];
    EXPECT_EQ((word >> (w % 64)) & 1U, w % 3 == 0 ? 1U : 0U) << w;
  }
}

// ---- Lane proposal ----

TEST_F(VcdTest, LaneProposalByName) {
  struct Case {
    std::vector<std::string> names;
    int64_t clock;
    std::array<int64_t, 8> data;  // -9 stands for the wire count ("None")
  };
  constexpr int64_t N = -9;
  const std::vector<Case> cases = {
      {{"SW_CLK", "SW_DATA0", "SW_DATA1"}, 0, {1, 2, N, N, N, N, N, N}},
      {{"clk", "data"}, 0, {1, N, N, N, N, N, N, N}},
      {{"SW_DATA0"}, 0, {-1, N, N, N, N, N, N, N}},
      {{"A", "B"}, -1, {-1, N, N, N, N, N, N, N}},
      {{"SW_CLOCK", "SW_CLK"}, 1, {0, N, N, N, N, N, N, N}},
      {{"SW_CLK", "SW_CLOCK"}, 0, {1, N, N, N, N, N, N, N}},
      {{"CLK", "DAT10"}, 0, {1, N, N, N, N, N, N, N}},
      // Lanes 1 to 7 want "DAT" and their digit: the analyzer's control wires
      // and a bus enable are no data lanes.
      {{"sw_data", "sw_logical_data", "sw_clock", "sw_clocken", "sw_txen", "sw_txor", "sw_FrameSync", "sw_ParitySync"},
       2,
       {0, N, N, N, N, N, N, N}},
      {{"bus_clk", "bus_dat", "bus_en1"}, 0, {1, N, N, N, N, N, N, N}},
      {{"clk", "d0", "dat_3", "DAT2"}, 0, {1, N, 3, 2, N, N, N, N}},
  };
  for (const auto& c : cases) {
    const VcdLanes got = ProposeVcdLanes(c.names);
    const auto n = static_cast<int64_t>(c.names.size());
    EXPECT_EQ(got.clock, c.clock) << c.names[0];
    for (size_t l = 0; l < 8; ++l) EXPECT_EQ(got.data[l], c.data[l] == N ? n : c.data[l]) << c.names[0] << " lane " << l;
    EXPECT_EQ(got.Valid(c.names.size()), c.clock >= 0 && c.data[0] >= 0);
  }
  const VcdLanes none = ProposeVcdLanes({});
  EXPECT_EQ(none.clock, -1);
  EXPECT_EQ(none.data[0], -1);
  EXPECT_EQ(none.data[7], 0);
}

// ---- Sync ----

// The pages of a lane pop-up: at most a hundred wire or range rows, the
// proposed wire's page first, every wire reachable through the ranges.
TEST(VcdLaneRows, PagesOfAHundredReachEveryWire) {
  struct Case {
    size_t wires;
    bool none;
    int64_t proposed;
    size_t pageRows;  // rows of the proposed wire's page
  };
  const Case cases[] = {
      {0, true, 0, 1},          {3, true, 3, 4},          {3, false, 1, 3},        {100, false, 99, 100},
      {101, true, 100, 3},      {100000, true, 51234, 102}, {100000, false, -1, 10}, {10050, false, 10049, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wires) + " wires, proposed " + std::to_string(c.proposed));
    auto names = std::make_shared<std::vector<std::string>>();
    for (size_t w = 0; w < c.wires; ++w) names->push_back("w" + std::to_string(w));
    VcdLaneRows rows;
    rows.Reset(names, c.none);
    EXPECT_LE(rows.Shown().size(), kVcdLaneRowsShown + 2);
    rows.ShowWire(c.proposed);
    EXPECT_EQ(rows.Shown().size(), c.pageRows);
    const int at = rows.RowOfWire(c.proposed);
    if (c.proposed >= 0) {
      ASSERT_GE(at, 0);
      EXPECT_EQ(rows.WireOfRow(at), c.proposed);
      EXPECT_EQ(rows.Shown()[static_cast<size_t>(at)],
                static_cast<size_t>(c.proposed) < c.wires ? (*names)[static_cast<size_t>(c.proposed)] : "None");
    }
    if (c.none) { EXPECT_EQ(rows.Shown().back(), "None"); }
    // Every wire through the pages from the top: open the range that holds it.
    for (size_t w = 0; w < c.wires; w += c.wires / 7 + 1) {
      rows.Reset(names, c.none);
      int opened = 0;
      while (rows.RowOfWire(static_cast<int64_t>(w)) < 0 && opened++ < 5) {
        int next = -1;
        for (size_t r = 0; r < rows.Shown().size() && next < 0; ++r) {
          const std::string& text = rows.Shown()[r];
          const size_t to = text.find(" to ");
          if (to == std::string::npos) continue;
          const size_t lo = std::stoul(text.substr(1, to - 1));
          const size_t hi = std::stoul(text.substr(to + 5));
          if (lo <= w && w <= hi) next = static_cast<int>(r);
        }
        ASSERT_GE(next, 0) << w;
        ASSERT_TRUE(rows.Open(next));
        EXPECT_EQ(rows.Shown().front(), kVcdAllWiresRow);
        EXPECT_LE(rows.Shown().size(), kVcdLaneRowsShown + 2);
        EXPECT_EQ(rows.WireOfRow(0), -1);
      }
      EXPECT_EQ(rows.WireOfRow(rows.RowOfWire(static_cast<int64_t>(w))), static_cast<int64_t>(w));
    }
    // "All wires" goes back to the top level.
    rows.ShowWire(c.proposed);
    if (!rows.Shown().empty() && rows.Shown().front() == kVcdAllWiresRow) {
      ASSERT_TRUE(rows.Open(0));
      EXPECT_NE(rows.Shown().front(), kVcdAllWiresRow);
    }
    EXPECT_FALSE(rows.Open(-1));
    EXPECT_EQ(rows.WireOfRow(static_cast<int>(rows.Shown().size())), -1);
  }
}

TEST_F(VcdTest, GetNextDynamicSync) {
  for (const auto& [in, out] : std::vector<std::pair<int, int>>{{15, 14}, {7, 15}, {0, 14}, {255, 14}, {12, 8}}) {
    EXPECT_EQ(import.GetNextDynamicSync(static_cast<uint8_t>(in)), out) << in;
  }
}

TEST_F(VcdTest, SyncForEveryColumnCount) {
  for (int columns = 2; columns <= 16; columns += 2) {
    import.Slots.logical = test::LogicalSlots(test::PlainFrames(4, 48, columns));
    ASSERT_EQ(import.FindSync(0), 1) << columns;
    EXPECT_EQ(import.iSyncCols, columns);
    EXPECT_EQ(import.iSyncRows, 48);
    EXPECT_EQ(import.iSyncPosition, 0) << columns;
    for (size_t k = 1; k < 73; k += 2) EXPECT_EQ(import.flgStaticSyncFound[k], 0);
  }
}

TEST_F(VcdTest, SyncInsideAFrameStartsAtTheNextWholeFrame) {
  // 50 rows x 4 columns; the capture loses the first `cut` slots.
  const auto all = test::LogicalSlots(test::PlainFrames(5, 50, 4));
  struct Case {
    int cut;
    int64_t position;
  };
  // Before row 24 the first frame's static sync is still whole, and the
  // confirming pair is frames 0 and 1; frame 0 is cut, so frame 1 is first.
  for (const Case c : {Case{0, 0}, Case{4, 196}, Case{40, 160}, Case{96, 104}, Case{100, 100}, Case{120, 80}}) {
    import.Slots.logical.assign(all.begin() + c.cut, all.end());
    ASSERT_EQ(import.FindSync(0), 1) << c.cut;
    EXPECT_EQ(import.iSyncRows, 50) << c.cut;
    EXPECT_EQ(import.iSyncPosition, c.position) << c.cut;
  }
}

TEST_F(VcdTest, SyncNeedsTheNextDynamicSync) {
  auto frames = test::PlainFrames(4, 60, 2);
  // d, e, succ(e): confirmed by the second and third.
  frames[0].cw = Cw{.code = 3, .dsync = 15}.Word();
  frames[1].cw = Cw{.code = 3, .dsync = 12}.Word();
  frames[2].cw = Cw{.code = 3, .dsync = 8}.Word();
  frames[3].cw = Cw{.code = 3, .dsync = 1}.Word();
  import.Slots.logical = test::LogicalSlots(frames);
  ASSERT_EQ(import.FindSync(0), 1);
  EXPECT_EQ(import.iSyncPosition, 120);
  EXPECT_EQ(import.iSyncRows, 60);
  EXPECT_EQ(import.iBitCounter[0], 2 * 120 + 47 * 2);

  // A dynamic sync of 0 never starts a candidate; nothing else confirms.
  for (auto& f : frames) f.cw = Cw{.code = 3, .dsync = 0}.Word();
  import.Slots.logical = test::LogicalSlots(frames);
  EXPECT_EQ(import.FindSync(0), 0);
  import.Slots.logical.clear();
  EXPECT_EQ(import.FindSync(0), 0);
}

TEST_F(VcdTest, OversizedSyncIsNoSync) {
  // Static syncs 4096 rows apart at 16 columns: 65,536 slots a frame.
  import.Slots.logical = test::LogicalSlots(test::PlainFrames(3, 4096, 16));
  EXPECT_EQ(import.FindSync(0), 0);
  import.Slots.logical = test::LogicalSlots(test::PlainFrames(3, 4095, 16));
  EXPECT_EQ(import.FindSync(0), 1);
  EXPECT_EQ(import.iSyncRows * import.iSyncCols, 65520);
}

// ---- Frames ----

class VcdFrames : public VcdTest {
 protected:
  // Synchronised at 0 on the given frames, one slot per `slotNs` ns.
  void Build(const std::vector<BusFrame>& frames, double slotNs = 40, int lanes = 1) {
    import.Slots.logical = test::LogicalSlots(frames);
    import.Slots.logical.push_back(0);  // a slot after the last frame, as the capture goes on
    import.Slots.clkStamp.clear();
    for (size_t k = 0; k < import.Slots.logical.size(); ++k) {
      import.Slots.clkStamp.push_back(static_cast<uint64_t>(static_cast<double>(k) * slotNs));
    }
    import.Slots.clkPos = import.Slots.clkStamp;
    import.Header.timeScaleNs = 1;
    import.Header.timeScaleFound = true;
    import.iNbrOfDataLanes = lanes;
    import.iSyncPosition = 0;
    import.iSyncRows = frames[0].rows;
    import.iSyncCols = frames[0].columns;
    import.BuildFrames(capture);
  }
};

TEST_F(VcdFrames, ShapeWritesChangeTheNextFrames) {
  struct Case {
    const char* what;
    uint64_t cw;
    int rows, columns;
  };
  const std::vector<Case> cases = {
      {"0x0F to 0x60", Cw{.code = 3, .reg = 0x60, .data = 0x0F, .dsync = 14}.Word(), 50, 16},
      {"0x0F to 0x70", Cw{.code = 3, .reg = 0x70, .data = 0x0F, .dsync = 14}.Word(), 50, 16},
      {"0x78 (row code 15)", Cw{.code = 3, .reg = 0x60, .data = 0x7B, .dsync = 14}.Word(), 48, 8},
      {"NAK ignored", Cw{.code = 3, .reg = 0x60, .data = 0x0F, .dsync = 14, .nak = 1}.Word(), 64, 4},
      {"read ignored", Cw{.code = 2, .reg = 0x60, .data = 0x0F, .dsync = 14}.Word(), 64, 4},
  };
  for (const auto& c : cases) {
    auto frames = test::PlainFrames(3, 64, 4);
    frames[1].cw = c.cw;
    frames[2].rows = c.rows;
    frames[2].columns = c.columns;
    Build(frames);
    ASSERT_EQ(capture.Frames.size(), 3u) << c.what;
    ASSERT_EQ(import.Slots.StartBit.size(), 3u) << c.what;
    EXPECT_EQ(import.Slots.StartBit[2], 2 * 256) << c.what;
    EXPECT_EQ(capture.Frames[2].Rows, c.rows) << c.what;
    EXPECT_EQ(capture.Frames[2].Columns, c.columns) << c.what;
    EXPECT_EQ(capture.Frames[2].iCmd, frames[2].cw) << c.what;
    EXPECT_EQ(capture.flgFileLoaded, 1);
  }
  // 0x78: 48 rows, 2 columns.
  auto frames = test::PlainFrames(3, 64, 4);
  frames[0].cw = Cw{.code = 3, .reg = 0x60, .data = 0x78, .dsync = 15}.Word();
  frames[1].rows = frames[2].rows = 48;
  frames[1].columns = frames[2].columns = 2;
  Build(frames);
  ASSERT_EQ(capture.Frames.size(), 3u);
  EXPECT_EQ(capture.Frames[1].Rows, 48);
  EXPECT_EQ(capture.Frames[1].Columns, 2);
  ASSERT_EQ(import.Slots.StartBit.size(), 3u);
  EXPECT_EQ(import.Slots.StartBit[2], 256 + 96);
  EXPECT_EQ(import.Slots.VCDPosition[2], static_cast<int64_t>(import.Slots.clkPos[256 + 96]));
}

TEST_F(VcdFrames, BusClockFromTheSlotsBetweenStarts) {
  // 96 slots in 3906 ns: a 12,288,000 Hz bus.
  Build(test::PlainFrames(3), 3906.0 / 96);
  ASSERT_EQ(capture.Frames.size(), 3u);
  EXPECT_EQ(capture.Frames[1].TimeStamp - capture.Frames[0].TimeStamp, 3906u);
  EXPECT_EQ(capture.Frames[0].BusFrequency, 12'288'000u);
  EXPECT_EQ(capture.Frames[2].BusFrequency, 0u);

  // A shape change: 96 slots to the next start, the next frame has 800.
  auto frames = test::PlainFrames(3);
  frames[0].cw = Cw{.code = 3, .reg = 0x60, .data = 0x0F, .dsync = 15}.Word();
  frames[1].rows = frames[2].rows = 50;
  frames[1].columns = frames[2].columns = 16;
  Build(frames, 3906.0 / 96);
  ASSERT_EQ(capture.Frames.size(), 3u);
  EXPECT_EQ(capture.Frames[0].BusFrequency, 12'288'000u);
  EXPECT_EQ(capture.Frames[1].BusFrequency, 12'288'000u);
}

// Two frames under one time stamp (a coarse time unit) have no measurement:
// the earlier takes the neighbouring measured clock, not 0.
TEST_F(VcdFrames, FramesSharingATimeStampTakeTheNeighbouringClock) {
  Build(test::PlainFrames(4), 3906.0 / 96);
  import.Slots.clkStamp.Set(192, import.Slots.clkStamp[96]);
  import.iSyncRows = 48;
  import.iSyncCols = 2;
  import.BuildFrames(capture);
  ASSERT_EQ(capture.Frames.size(), 4u);
  EXPECT_EQ(capture.Frames[1].TimeStamp, capture.Frames[2].TimeStamp);
  EXPECT_EQ(capture.Frames[0].BusFrequency, 12'288'000u);
  EXPECT_EQ(capture.Frames[1].BusFrequency, 12'288'000u);
  EXPECT_EQ(capture.Frames[2].BusFrequency, 6'144'000u);  // 96 slots in 2 x 3906 ns
  EXPECT_EQ(capture.Frames[3].BusFrequency, 0u);
}

TEST_F(VcdFrames, BitsParityAndControlWord) {
  auto frames = test::PlainFrames(2);
  frames[0].dots = {{0, 44, 1}, {0, 44, 0}, {3, 5, 1}, {7, 47, 0}};
  frames[0].cw = Cw{.code = 3, .reg = 0x60, .data = 0, .dsync = 15}.Word();
  Build(frames, 40, 1);
  ASSERT_EQ(capture.Frames.size(), 2u);
  const FrameContent& one = capture.Frames[0];
  EXPECT_EQ(one.Bits.size(), 49u);
  EXPECT_EQ(one.iCmd, frames[0].cw);
  EXPECT_EQ(one.Command->StaticSync, 0xB1);
  EXPECT_EQ(one.SSyncCheck, 0);
  // Slots 0-88 count into the low sum, 89-95 into the high one.
  const auto slots = test::LogicalSlots(frames);
  int low = 0;
  int high = 0;
  for (size_t k = 0; k < 96; ++k) (k < 89 ? low : high) += slots[k] & 1;
  EXPECT_EQ(one.ParitySplitLow[0], low % 2);
  EXPECT_EQ(one.ParitySplitHigh[0], high % 2);
  EXPECT_EQ(one.ComputedParity[0], one.ParitySplitLow[0]);
  EXPECT_EQ(one.Bits[44], 3u);  // the dot in column 1 and the control-word slot
  EXPECT_EQ(one.Bits[5], (frames[0].cw >> 42) & 1U);  // lane 3 is not kept with one lane

  Build(frames, 40, 2);
  const FrameContent& eight = capture.Frames[0];
  EXPECT_EQ(eight.Bits.size(), 385u);
  EXPECT_EQ(eight.Bits[3 * 48 + 5], 2u);
  EXPECT_EQ(eight.Bits[7 * 48 + 47], 1u);
  EXPECT_EQ(eight.iCmd, frames[0].cw);
}

TEST_F(VcdFrames, BuildingTakesAFrameEndingOnTheLastSlot) {
  Build(test::PlainFrames(2));
  // 193 slots: frame 1 (96-191) has one slot after it.
  EXPECT_EQ(capture.Frames.size(), 2u);
  // 192 slots: frame 1 ends on the last slot; it is built, without a clock.
  import.Slots.logical.pop_back();
  import.iSyncPosition = 0;
  import.iSyncRows = 48;
  import.iSyncCols = 2;
  import.BuildFrames(capture);
  ASSERT_EQ(capture.Frames.size(), 2u);
  EXPECT_EQ(capture.Frames[1].iCmd, test::PlainFrames(2)[1].cw);
  EXPECT_NE(capture.Frames[0].BusFrequency, 0u);
  EXPECT_EQ(capture.Frames[1].BusFrequency, 0u);
  // 191 slots: frame 1 would reach past the last slot.
  import.Slots.logical.pop_back();
  import.iSyncPosition = 0;
  import.BuildFrames(capture);
  EXPECT_EQ(capture.Frames.size(), 1u);
  // Fewer slots than one frame: nothing to build.
  import.Slots.logical.resize(50);
  import.iSyncPosition = 0;
  import.BuildFrames(capture);
  EXPECT_EQ(capture.Frames.size(), 0u);
  // A start past the slots builds nothing, whatever the sizes.
  import.iSyncPosition = 1000;
  import.BuildFrames(capture);
  EXPECT_EQ(capture.Frames.size(), 0u);
}

// ---- Whole imports ----

TEST_F(VcdTest, ImportOfAGeneratedCapture) {
  auto frames = test::PlainFrames(6);
  const auto levels = test::NrziLevels(test::LogicalSlots(frames));
  test::VcdOptions o;
  o.lanes = 2;
  ASSERT_EQ(Import(test::VcdText(levels, o)), VcdImport::kDone);
  EXPECT_EQ(import.iTask, VcdImport::kDone);
  EXPECT_EQ(capture.flgVCDLoaded, 1);
  EXPECT_EQ(capture.flgFileLoaded, 1);
  ASSERT_EQ(capture.Frames.size(), 6u);  // the last one too: it ends on the last edge
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(capture.Frames[i].iCmd, frames[i].cw) << i;
    EXPECT_EQ(capture.Frames[i].TimeStamp, 100 + 96 * 20 * i) << i;
  }
  // 96 slots in 1920 ns: 25 MHz measured, within 2 % of the 24.576 MHz root.
  EXPECT_EQ(capture.Frames[0].BusFrequency, 24'576'000u);
}

// A test bench drives the bus from reg (or logic) variables: they are
// proposed and imported like wires, after any wires of the file.
TEST_F(VcdTest, ImportOfABenchDrivingRegVariables) {
  auto frames = test::PlainFrames(6);
  const auto levels = test::NrziLevels(test::LogicalSlots(frames));
  std::string text = test::VcdText(levels);
  const auto swap = [&text](const std::string& from, const std::string& to) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  };
  swap("$var wire 1 ! SW_CLK", "$var reg 1 ! SW_CLK");
  swap("$var wire 1 \" SW_DATA0", "$var logic 1 \" SW_DATA0");
  // A wire of no use comes first in the file and stays first.
  text.insert(text.find("$var"), "$var wire 1 # enable $end\n");
  const auto path = Write(text);
  ASSERT_EQ(ReadVcdHeader(path, import.Header), kVcdOk);
  std::vector<std::string> names;
  for (const auto& w : import.Header.wires) names.push_back(w.name);
  ASSERT_EQ(names, (std::vector<std::string>{"enable", "SW_CLK", "SW_DATA0"}));
  import.Lanes = ProposeVcdLanes(names);
  EXPECT_EQ(import.Lanes.clock, 1);
  EXPECT_EQ(import.Lanes.data[0], 2);
  import.File = path;
  ASSERT_EQ(import.Run(capture), VcdImport::kDone);
  ASSERT_EQ(capture.Frames.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(capture.Frames[i].iCmd, frames[i].cw) << i;
}

// Times the frames' 64-bit nanosecond stamps cannot hold are refused with a
// status of their own, never wrapped or stamped 0.
TEST_F(VcdTest, TimesPastTheStampRangeAreRefused) {
  const auto levels = test::NrziLevels(test::LogicalSlots(test::PlainFrames(4)));
  struct Case {
    std::string timescale;
    uint64_t offset;
    std::string extra;  // appended to the body
    int64_t stage;
  };
  const std::vector<Case> cases = {
      {"1ns", 100, "", VcdImport::kDone},
      {"10 s", 100, "", VcdImport::kDone},  // 10 s units: small times still fit
      {"10 s", 1'900'000'000, "", VcdImport::kTimeRange},
      {"1ns", 100, "#123456789012345678901\n", VcdImport::kTimeRange},  // 21 digits
      {"1ps", 100, "#18446744073709551615\n", VcdImport::kDone},        // 2^64 - 1 ps fits
      {"1ns", 100, "#18446744073709551616\n", VcdImport::kTimeRange},   // 2^64
      // Marks that are not all digits, or that run back.
      {"1ns", 100, "#-5\n", VcdImport::kTimeRange},
      {"1ns", 100, "#12abc\n", VcdImport::kTimeRange},
      {"1ns", 100, "#\n", VcdImport::kTimeRange},
      {"1ns", 100, "#+7\n", VcdImport::kTimeRange},
      {"1ns", 100, "#5\n", VcdImport::kTimeRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timescale + " " + std::to_string(c.offset) + " " + c.extra);
    test::VcdOptions o;
    o.timescale = c.timescale;
    o.offset = c.offset;
    EXPECT_EQ(Import(test::VcdText(levels, o) + c.extra), c.stage);
    EXPECT_EQ(import.iTask, c.stage);
    if (c.stage == VcdImport::kTimeRange) {
      EXPECT_STREQ(VcdImport::StageText(import.iTask), "Times out of range");
      EXPECT_TRUE(capture.Frames.empty());
    }
  }
}

TEST_F(VcdTest, NoTimeScaleGivesTimesZeroNeverAnEarlierScale) {
  const auto levels = test::NrziLevels(test::LogicalSlots(test::PlainFrames(4)));
  test::VcdOptions o;
  ASSERT_EQ(Import(test::VcdText(levels, o)), VcdImport::kDone);
  EXPECT_TRUE(import.Header.timeScaleFound);
  EXPECT_GT(capture.Frames[1].TimeStamp, 0u);
  o.timescale = "1 minute";
  ASSERT_EQ(Import(test::VcdText(levels, o)), VcdImport::kDone);
  EXPECT_FALSE(import.Header.timeScaleFound);
  ASSERT_EQ(capture.Frames.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(capture.Frames[i].TimeStamp, 0u);
    EXPECT_EQ(capture.Frames[i].BusFrequency, 0u);
  }
  EXPECT_STRNE(VcdImport::kNoTimeScaleText, "");
}

TEST_F(VcdTest, NoSyncEmptiesTheCapture) {
  const auto levels = test::NrziLevels(test::LogicalSlots(test::PlainFrames(4)));
  ASSERT_EQ(Import(test::VcdText(levels)), VcdImport::kDone);
  ASSERT_FALSE(capture.Frames.empty());
  Module1::ColorUsed[256] = 7;
  Module1::ColorUsed[3] = 1;
  EXPECT_EQ(Import(Body("#10\n1!\n#20\n0!\n")), VcdImport::kNoSync);
  EXPECT_STREQ(VcdImport::StageText(import.iTask), "No sync found");
  EXPECT_TRUE(capture.Frames.empty());
  EXPECT_EQ(capture.flgFileLoaded, 0);
  EXPECT_EQ(capture.flgVCDLoaded, 1);  // kept from the import before
  EXPECT_EQ(Module1::ColorUsed[3], 0);
  EXPECT_EQ(Module1::ColorUsed[256], 7);
}

TEST_F(VcdTest, TheParserTakesTheCaptureBuiltOnTheSide) {
  TraceModel parser;
  parser.Open();
  ASSERT_EQ(Import(test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(3))))), VcdImport::kDone);
  parser.TakeCapture(capture);
  ASSERT_EQ(parser.Frames.size(), 3u);
  parser.iFilteredID = {0, 1};
  parser.iLastUsedFrame = 2;
  parser.flgFileDecoded = 1;

  TraceModel side;
  side.Open();
  ASSERT_EQ(Import(test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(6))))), VcdImport::kDone);
  const int64_t writes = capture.iNbrOfWrite;
  EXPECT_EQ(writes, 6);
  // Until the swap the parser keeps what it showed.
  EXPECT_EQ(parser.Frames.size(), 3u);
  parser.TakeCapture(capture);
  EXPECT_EQ(parser.Frames.size(), 6u);
  EXPECT_EQ(parser.Frames[5].iCmd, test::PlainFrames(6)[5].cw);
  EXPECT_EQ(parser.iNbrOfWrite, writes);
  EXPECT_EQ(parser.flgFileLoaded, 1);
  EXPECT_EQ(parser.flgVCDLoaded, 1);
  EXPECT_TRUE(parser.iFilteredID.empty());
  EXPECT_EQ(parser.iLastUsedFrame, 0);
  EXPECT_EQ(parser.flgFileDecoded, 0);
  EXPECT_EQ(parser.iCWOld, ~uint64_t{0});
  EXPECT_EQ(capture.Frames.size(), 3u);
}

// The capture names the file it was imported from, also when the import
// fails, and the parser that takes it names that file in its exports.
TEST_F(VcdTest, TheTakenCaptureNamesItsFile) {
  TraceModel parser;
  parser.Open();
  parser.TargetKtrFile = base / "earlier.ktr";
  EXPECT_EQ(Import(Body("#10\n1!\n#20\n0!\n")), VcdImport::kNoSync);
  EXPECT_EQ(capture.TargetKtrFile, base / "t.vcd");
  ASSERT_EQ(Import(test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(3))))), VcdImport::kDone);
  EXPECT_EQ(capture.TargetKtrFile, base / "t.vcd");
  EXPECT_EQ(parser.TargetKtrFile, base / "earlier.ktr");  // until the swap
  parser.TakeCapture(capture);
  EXPECT_EQ(parser.TargetKtrFile, base / "t.vcd");
  const auto full = base / "full.csv";
  ASSERT_EQ(FileSaveFullList(parser, full), 0);
  const std::string text = platform::ReadFile(full).value_or("");
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "// Full Command list of the capture " + (base / "t.vcd").string());
}

// The frames of a capture with a bus reset, a slip, frames without static
// sync or none of these, imported whole: where each frame starts and which
// frames lack their static sync.
TEST_F(VcdTest, FramesAreFoundAgainAfterAResetOrASlip) {
  const auto slots = [](const std::vector<BusFrame>& frames) { return test::LogicalSlots(frames); };
  const auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<uint8_t> reset(4096, 1);
  const auto before = slots(test::PlainFrames(4));        // 4 x 96 slots
  const auto after = slots(test::PlainFrames(4, 64, 4));  // 4 x 256 slots
  // A first frame after the reset whose row 0 is all ones (PREQ and data).
  auto preq = test::PlainFrames(4, 64, 4);
  preq[0].cw |= uint64_t{1} << 47;
  preq[0].dots = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
  // Slots put in or frames sent without static sync, after frame 2's row 46.
  auto slipped = [&](size_t extra) {
    auto s = slots(test::PlainFrames(6));
    s.insert(s.begin() + 2 * 96 + 93, extra, 0);
    return s;
  };
  auto noSync = test::PlainFrames(6);
  noSync[2].cw &= ~(uint64_t{0xFF} << 16);
  noSync[3].cw &= ~(uint64_t{0xFF} << 16);
  const int64_t b = 384 + 4096;  // the first frame after the reset
  struct Case {
    const char* what;
    std::vector<uint8_t> slots;
    std::vector<int64_t> starts;
    std::vector<size_t> lostSync;
  };
  const std::vector<Case> cases = {
      {"two frames ending on the last edge", slots(test::PlainFrames(2)), {0, 96}, {}},
      {"a bus reset", join(join(before, reset), after), {0, 96, 192, 288, b, b + 256, b + 512, b + 768}, {}},
      {"a reset and a frame beginning with ones",
       join(join(before, reset), slots(preq)),
       {0, 96, 192, 288, b, b + 256, b + 512, b + 768},
       {}},
      {"a reset and no frame after it", join(join(before, reset), std::vector<uint8_t>(10, 0)), {0, 96, 192, 288}, {}},
      // Frames 3 and 4 are cut two slots early: the search finds frame 4.
      {"two slots more in frame 2", slipped(2), {0, 96, 192, 288, 386, 482}, {3}},
      // The frames after it start on odd slots, which the search does not
      // watch: they are cut as they come.
      {"one slot more in frame 2", slipped(1), {0, 96, 192, 288, 384, 480}, {3, 4, 5}},
      {"two frames sent without static sync", slots(noSync), {0, 96, 192, 288, 384, 480}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Import(test::VcdText(test::NrziLevels(c.slots))), VcdImport::kDone);
    EXPECT_EQ(import.Slots.StartBit, c.starts);
    std::vector<size_t> lost;
    for (size_t i = 0; i < capture.Frames.size(); ++i) {
      if (capture.Frames[i].SSyncCheck == 1) lost.push_back(i);
    }
    EXPECT_EQ(lost, c.lostSync);
  }
}

// ---- Bad input ----

TEST_F(VcdTest, TruncatedMalformedAndBinaryInputEndsNormally) {
  auto frames = test::PlainFrames(4);
  test::VcdOptions o;
  o.lanes = 2;
  const std::string good = test::VcdText(test::NrziLevels(test::LogicalSlots(frames)), o);
  std::vector<std::string> inputs;
  for (size_t cut = 0; cut < good.size(); cut += 97) inputs.push_back(good.substr(0, cut));
  // QVO_FUZZ_ROUNDS runs more mutations (and another seed) by hand.
  const char* rounds = std::getenv("QVO_FUZZ_ROUNDS");
  const int n = rounds != nullptr ? std::atoi(rounds) : 150;
  std::mt19937 rng(rounds != nullptr ? static_cast<unsigned>(n) : 61U);
  for (int i = 0; i < n; ++i) {
    std::string s = good;
    const int edits = 1 + static_cast<int>(rng() % 20);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % s.size();
      switch (rng() % 4) {
        case 0: s[at] = static_cast<char>(rng() % 256); break;
        case 1: s.erase(at, rng() % 40); break;
        case 2: s.insert(at, std::string(rng() % 8, static_cast<char>(rng() % 256))); break;
        default: s.insert(at, s.substr(rng() % s.size(), rng() % 60)); break;
      }
    }
    inputs.push_back(s);
  }
  std::string binary(70000, '\0');
  for (char& c : binary) c = static_cast<char>(rng() % 256);
  inputs.push_back(binary);
  inputs.push_back(std::string(3 << 20, 'x'));  // one token of 3 MB
  inputs.push_back("$enddefinitions $end\n" + std::string(1 << 20, '#'));
  inputs.push_back("$var wire 1");
  inputs.push_back("$timescale");
  for (const auto& text : inputs) {
    const auto path = Write(text);
    VcdHeader h;
    ASSERT_EQ(ReadVcdHeader(path, h), kVcdOk);
    import.Header = h;
    import.Lanes = ProposeVcdLanes({});
    import.Lanes.clock = h.wires.empty() ? -1 : 0;
    import.Lanes.data[0] = h.wires.size() > 1 ? 1 : -1;
    import.File = path;
    const int64_t stage = import.Run(capture);
    // A damaged time mark is refused with its status.
    EXPECT_TRUE(stage == VcdImport::kDone || stage == VcdImport::kNoSync || stage == VcdImport::kTimeRange) << stage;
  }
}

}  // namespace
}  // namespace plomar
