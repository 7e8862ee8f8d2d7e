// The generated VCD file: header, frames, bus resets, wire selection, path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/vcd_writer.h"
#include "nelvo/backend/core/bus_parity.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {
namespace {

std::string Crlf(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

struct Change {
  double time;
  char id;
  int level;
  bool operator==(const Change&) const = default;
  friend void PrintTo(const Change& c, std::ostream* os) { *os << c.level << c.id << "@" << c.time; }
};

// Value changes after the header and the initial values, with the time
// stamp they follow.
std::vector<Change> Changes(const std::string& vcd) {
  std::vector<Change> out;
  const size_t body = vcd.find("$end", vcd.find("$dumpvars"));
  double t = 0;
  size_t at = body;
  int initial = 6;
  while (at < vcd.size()) {
    size_t end = vcd.find('\n', at);
    if (end == std::string::npos) end = vcd.size();
    std::string line = vcd.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '#') t = std::stod(line.substr(1));
    if (line.size() == 2 && (line[0] == '0' || line[0] == '1') && initial-- <= 0) {
      out.push_back({t, line[1], line[0] - '0'});
    }
    at = end + 1;
  }
  return out;
}

struct Slots {
  explicit Slots(size_t n) : data(n, 0), driven(n, 0), txor(n, 0), clock(n, 0), clockEn(n, 1) {
    for (size_t s = 0; s < n; ++s) clock[s] = (s & 1) ? 0 : 1;
  }
  std::vector<uint8_t> data, driven, txor, clock, clockEn;
};

class VcdFile : public ::testing::Test {
 protected:
  std::string Write(const VcdSignals& sig, const std::vector<Slots>& frames, uint32_t rows, uint32_t cols,
                    uint32_t edgePs = 0, bool reset = false) {
    const auto path = platform::BaseFolder() / "out.vcd";
    VcdWriter w;
    EXPECT_TRUE(w.Open(path, sig, 500000, edgePs, "Wed Dec 16 21:38:34 2026"));
    for (const auto& f : frames) {
      w.Frame(f.data.data(), f.driven.data(), f.txor.data(), f.clock.data(), f.clockEn.data(), rows, cols);
    }
    if (reset) w.BusReset();
    EXPECT_TRUE(w.Close());
    return platform::ReadFile(path).value_or("");
  }

  qvo::test::TempBase base_;
};

TEST_F(VcdFile, HeaderAndInitialValues) {
  const std::string vcd = Write(VcdSignals{}, {}, 48, 2);
  const std::string expected = Crlf(
      "\n$date\n\tWed Dec 16 21:38:34 2026\n$end\n"
      "\n$timescale\n    1 ps\n$end\n"
      "\n\n$scope module Vmt:Data $end\n\n\n"
      "$var wire 1 ! sw_data $end\n"
      "$var wire 1 $ sw_logical_data $end\n"
      "$var wire 1 @ sw_clock $end\n"
      "$var wire 1 = sw_clocken $end\n"
      "$var wire 1 _ sw_txen $end\n"
      "$var wire 1 % sw_txor $end\n"
      "$var wire 1 > sw_FrameSync $end\n"
      "$var wire 1 p sw_ParitySync $end\n"
      "\n$upscope $end\n"
      "\n$enddefinitions $end\n"
      "\n#0\n"
      "\n$dumpvars\n"
      "0!\n0$\n0@\n0=\n0_\n0%\n0>\n0p\n"
      "\n$end\n"
      "\n#0\n"
      "0!\n0$\n0_\n0%\n0@\n0=\n");
  EXPECT_EQ(vcd, expected);
}

TEST_F(VcdFile, ElementDecidesTheOptionalWiresAndNames) {
  struct Case {
    const char* what;
    bool element;
    bool boot, frame, parity;  // characters given in the element
    std::vector<std::string> present, absent;
  } cases[] = {
      {"no element", false, false, false, false, {"> start", "p sw_ParitySync"}, {"sb_BootSeq"}},
      {"boot only", true, true, false, false, {"B sb_BootSeq"}, {"sw_FrameSync", "sw_ParitySync"}},
      {"frame sync only", true, false, true, false, {"F start"}, {"sb_BootSeq", "sw_ParitySync"}},
      {"all three", true, true, true, true, {"B sb_BootSeq", "F start", "P sw_ParitySync"}, {}},
  };
  for (const auto& c : cases) {
    VcdNames n;
    n.element = c.element;
    if (c.boot) n.bootChar = {'B', true};
    if (c.frame) n.frameSyncChar = {'F', true};
    if (c.parity) n.parityStartChar = {'P', true};
    n.clockChar = {'c', true};
    n.frameStart = "start";
    n.module = "Top";
    const std::string vcd = Write(VcdSignals::From(n), {Slots(96)}, 48, 2);
    for (const auto& p : c.present) EXPECT_NE(vcd.find("$var wire 1 " + p + " $end"), std::string::npos) << c.what;
    for (const auto& a : c.absent) EXPECT_EQ(vcd.find(a), std::string::npos) << c.what;
    EXPECT_NE(vcd.find("$var wire 1 c sw_clock $end"), std::string::npos);
    EXPECT_NE(vcd.find("$scope module Top $end"), std::string::npos);
    bool frameSyncWritten = false;
    for (const auto& ch : Changes(vcd)) frameSyncWritten |= ch.id == (c.frame ? 'F' : '>');
    EXPECT_EQ(frameSyncWritten, !c.element || c.frame) << c.what;
  }
}

TEST_F(VcdFile, QuietFrameChangesOnlyTheClockAfterItsFirstSlot) {
  const auto changes = Changes(Write(VcdSignals{}, {Slots(96)}, 48, 2));
  std::vector<Change> other;
  int clockEdges = 0;
  for (const auto& c : changes) {
    if (c.id == '@') {
      ++clockEdges;
      EXPECT_EQ(c.level, std::fmod(c.time / 500000, 2) == 0 ? 1 : 0) << c.time;
    } else {
      other.push_back(c);
    }
  }
  EXPECT_EQ(clockEdges, 96);
  EXPECT_EQ(other, (std::vector<Change>{{0, '>', 1}, {0, '=', 1}, {500000, '>', 0}, {45000000, 'p', 1},
                                        {45500000, 'p', 0}}));
}

TEST_F(VcdFile, DataOnesToggleTheNrziLineAndSetLogicalDataOnce) {
  Slots f(96);
  f.data[2] = f.data[3] = 1;  // two ones in a row
  f.data[5] = 1;
  f.driven[2] = f.driven[3] = 1;
  f.txor[4] = 1;
  std::vector<Change> got;
  for (const auto& c : Changes(Write(VcdSignals{}, {f}, 48, 2))) {
    if (c.id != '@' && c.id != '>' && c.id != 'p' && c.id != '=') got.push_back(c);
  }
  const double t = 500000;
  EXPECT_EQ(got, (std::vector<Change>{{2 * t, '$', 1},
                                      {2 * t, '!', 1},
                                      {2 * t, '_', 1},
                                      {3 * t, '!', 0},
                                      {4 * t, '$', 0},
                                      {4 * t, '_', 0},
                                      {4 * t, '%', 1},
                                      {5 * t, '$', 1},
                                      {5 * t, '!', 1},
                                      {5 * t, '%', 0},
                                      {6 * t, '$', 0},
                                      // PAR: the line is high in 85 slots up to row 44.
                                      {90 * t, '$', 1},
                                      {90 * t, '!', 0},
                                      {91 * t, '$', 0}}));
}

TEST_F(VcdFile, ParitySlotCarriesTheComputedBitNotTheDataArray) {
  struct Case {
    const char* what;
    uint8_t flag;  // what the data array holds in the PAR slot
    bool wrong;
    int par;
  } cases[] = {
      {"valid parity, flag 1 in the array", 1, false, 0},
      {"valid parity, flag 0", 0, false, 0},
      {"wrong parity: the inverse", 0, true, 1},
  };
  for (const auto& c : cases) {
    Slots f(96);
    f.data[BusParity::ParSlot(2)] = c.flag;
    const auto path = platform::BaseFolder() / "par.vcd";
    VcdWriter w;
    ASSERT_TRUE(w.Open(path, VcdSignals{}, 500000, 0, "x"));
    w.Frame(f.data.data(), f.driven.data(), f.txor.data(), f.clock.data(), f.clockEn.data(), 48, 2, c.wrong);
    ASSERT_TRUE(w.Close());
    int logical = 0;
    for (const auto& ch : Changes(platform::ReadFile(path).value_or(""))) {
      if (ch.id == '$' && ch.time <= 90 * 500000.0) logical = ch.level;
    }
    EXPECT_EQ(logical, c.par) << c.what;
  }
}

TEST_F(VcdFile, ClockEdgeDelayMovesOnlyTheClock) {
  Slots f(96);
  f.data[1] = 1;
  for (const auto& c : Changes(Write(VcdSignals{}, {f}, 48, 2, 8000))) {
    const double inSlot = std::fmod(c.time, 500000);
    if (c.id == '@' || c.id == '=') {
      EXPECT_EQ(inSlot, 8000) << c.id << " at " << c.time;
    } else if (c.id == '!' || c.id == '$') {
      EXPECT_EQ(inSlot, 0) << c.id << " at " << c.time;
    }
  }
}

TEST_F(VcdFile, BusResetTogglesDataAndClockFor4096Slots) {
  const auto changes = Changes(Write(VcdSignals{}, {}, 48, 2, 0, true));
  int nrzi = 0, clock = 0;
  for (const auto& c : changes) {
    nrzi += c.id == '!';
    clock += c.id == '@';
  }
  EXPECT_EQ(nrzi, 4096);
  EXPECT_EQ(clock, 4096);
  EXPECT_EQ(changes.back().time, 4095 * 500000.0);
  EXPECT_EQ((changes[0]), (Change{0, '$', 1}));
}

TEST_F(VcdFile, UncreatableFileWritesNothingAndDoesNotFail) {
  VcdWriter w;
  EXPECT_FALSE(w.Open(platform::BaseFolder() / "no" / "such" / "folder" / "x.vcd", VcdSignals{}, 500000, 0));
  Slots f(96);
  w.Frame(f.data.data(), f.driven.data(), f.txor.data(), f.clock.data(), f.clockEn.data(), 48, 2);
  w.BusReset();
  EXPECT_TRUE(w.Close());
}

TEST_F(VcdFile, FileLocation) {
  const auto base = platform::BaseFolder();
  struct Case {
    const char* folder;
    const char* name;
    std::filesystem::path expected;
  } cases[] = {
      {"", "", base / "traffic.vcd"},
      {"", "gen.vcd", base / "gen.vcd"},
      {"c:\\Qvo\\ZiravOvor\\vcd", "gen.vcd", base / "vcd" / "gen.vcd"},
      {"out", "gen.vcd", base / "out" / "gen.vcd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VcdFilePath(c.folder, c.name).lexically_normal(), c.expected.lexically_normal())
        << c.folder << " | " << c.name;
  }
}

}  // namespace
}  // namespace nelvo::test
