/*
 * Checks the way from VCD text to 12-byte sample records and on to bus frames. Small hand-written
 * dumps go through Samples, which opens them with Vcd2Sig, writes the .si1 file and returns its
 * records; VcdTokenReader is also driven directly, with blocks small enough to force refills. The
 * import tests turn a known bit stream into a dump with one clock edge per bit, then compare the
 * frames that Sig2Bin writes to the .ktr trace with that stream. ReadSamples works only after a
 * successful Open. The list behind VcdSignals is shared state that a later Open replaces.
 */
#include "nelvo/backend/convert/vcd2sig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nelvo/backend/convert/sig2bin.h"
#include "nelvo/backend/convert/vcd_tokens.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

// One sample record: the line levels in state, and the time split into whole milliseconds and the
// nanoseconds left over. In state the clock is worth 4 and the data 2, so 6 is both high and 4 is
// clock high with data low.
struct Rec {
  uint32_t state, ms, ns;
  bool operator==(const Rec& o) const { return state == o.state && ms == o.ms && ns == o.ns; }
};

// Lets a failed comparison print the records as numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
  return os << "{" << r.state << "," << r.ms << "," << r.ns << "}";
}

// Decodes the records as three little-endian 32-bit words each. The loop condition drops an
// incomplete record at the end, and a read that yields no value gives an empty list, so a size
// check alone does not tell a missing file from an empty one.
std::vector<Rec> ReadSi1(const std::filesystem::path& p) {
  std::string bytes = platform::ReadFile(p).value_or("");
  std::vector<Rec> out;
  for (size_t i = 0; i + 12 <= bytes.size(); i += 12) {
    auto* u = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    out.push_back(Rec{GetLe32(u), GetLe32(u + 4), GetLe32(u + 8)});
  }
  return out;
}

// Binary mode keeps "\r\n" and "\r" exactly as the test wrote them. The stream is a temporary, so
// the file is flushed and closed when the statement ends, before a reader opens it.
void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Opens the VCD text, takes the named identifiers (or the defaults) and
// returns the sample records.
std::vector<Rec> Samples(const qvo::test::TempBase& base, const std::string& vcd, const char* data = nullptr,
                         const char* clock = nullptr, int result = 1) {
  // The file names are fixed, so a second call with the same base overwrites the files of the
  // first.
  WriteText(base / "in.vcd", vcd);
  Vcd2Sig reader;
  EXPECT_EQ(reader.Open(base / "in.vcd"), 1);
  if (data != nullptr) reader.SetDataSignalId(data);
  if (clock != nullptr) reader.SetClockSignalId(clock);
  EXPECT_EQ(reader.ReadSamples(base / "in.si1"), result);
  // The error text must agree with the result: empty after 1, set after 0.
  EXPECT_EQ(reader.last_error().empty(), result == 1);
  reader.Close();
  return ReadSi1(base / "in.si1");
}

// The data identifier "!" is a prefix of the clock identifier "!!", so a reader that compares only
// the start of an identifier mixes up the two lines.
const char* kHeader =
    "$date today $end\n"
    "$timescale\n  1ns\n$end\n"
    "$scope module top $end\n"
    "$var wire 1 ! sw_data $end\n"
    "$var wire 1 !! sw_clock $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

// Three of the declarations qualify: the wire, the tri1 and the reg of width 1. The one in the
// comment, the 8- and 32-bit ones, the real, the one without identifier and the one after
// $enddefinitions must stay out. A declaration may span lines, and a bit index after the name
// belongs to the name.
TEST(Vcd2Sig, HeaderListsOneBitSignalsWithDefaults) {
  qvo::test::TempBase base;
  WriteText(base / "h.vcd",
            "junk before the header\r\n"
            "$comment\r\n a $var wire 1 q fake $end\r\n"
            "$timescale 10 us $end\r\n"
            "$scope module tb $end\r\n"
            "$var reg 8 # bus [7:0] $end\r\n"
            "$var wire 1 #a sw_clock $end\r\n"
            "$scope module dut $end\r\n"
            "$var integer 32 %% count $end\r\n"
            "$var tri1 1 x1 line [3] $end\r\n"
            "$var reg 1 ab\r\n  sw_data\r\n $end\r\n"
            "$var real 1 rr level $end\r\n"
            "$var wire 1 $end\r\n"
            "$upscope $end $upscope $end\r\n"
            "$enddefinitions $end\r\n"
            "#0\r\n$var wire 1 late after_header $end\r\n");
  Vcd2Sig reader;
  ASSERT_EQ(reader.Open(base / "h.vcd"), 1);
  const VcdSignalList& list = VcdSignals();
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.names, (std::vector<std::string>{"sw_clock", "line [3]", "sw_data"}));
  EXPECT_EQ(list.ids, (std::vector<std::string>{"#a", "x1", "ab"}));
  EXPECT_EQ(list.default_clock, 0);
  EXPECT_EQ(list.default_data, 2);
  EXPECT_EQ(reader.clock_id(), "#a");
  EXPECT_EQ(reader.data_id(), "ab");
  EXPECT_EQ(reader.timescale_exponent(), 6);
  EXPECT_EQ(reader.timescale_number(), 10);
  reader.SetDataSignal(1);
  EXPECT_EQ(reader.data_id(), "x1");
  reader.SetClockSignal(7);  // not in the list: kept
  EXPECT_EQ(reader.clock_id(), "#a");
  reader.Close();
}

// No name here matches a default, so both default indexes are 0, which is also the index of a real
// signal. The empty data_id is what tells "none found" from "the first one".
TEST(Vcd2Sig, HeaderKeepsFirst500SignalsAndCutsLongNames) {
  qvo::test::TempBase base;
  std::ostringstream vcd;
  vcd << "$timescale 1ps $end\n";
  for (int i = 0; i < 600; ++i) vcd << "$var wire 1 s" << i << " sig_" << i << " $end\n";
  vcd << "$var wire 1 L " << std::string(200000, 'n') << " $end\n";
  vcd << "$enddefinitions $end\n";
  WriteText(base / "many.vcd", vcd.str());
  Vcd2Sig reader;
  ASSERT_EQ(reader.Open(base / "many.vcd"), 1);
  const VcdSignalList& list = VcdSignals();
  ASSERT_EQ(list.count(), 500);
  EXPECT_EQ(list.names[499], "sig_499");
  EXPECT_EQ(list.ids[0], "s0");
  EXPECT_EQ(list.default_data, 0);
  EXPECT_EQ(list.default_clock, 0);
  EXPECT_TRUE(reader.data_id().empty());

  // In the first file the long name comes after the 500 signals that are kept, so it never reaches
  // the list. A header with that signal alone shows the cut.
  std::ostringstream small;
  small << "$var wire 1 L " << std::string(200000, 'n') << " $end $enddefinitions $end";
  WriteText(base / "long.vcd", small.str());
  ASSERT_EQ(reader.Open(base / "long.vcd"), 1);
  // list is a reference to the shared list, so it now shows the second file: the count went from
  // 500 to 1.
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.names[0].size(), VcdSignalList::kMaxName);
  reader.Close();
}

// Products are split into ms and ns: 2500000 steps of 10 ns are 25000000 ns, or 25 ms and 0 ns.
// Fractions of a nanosecond are cut off, so 2500000 fs gives 2 ns. Times too large for the 32-bit
// millisecond field stop at 0xFFFFFFFF.
TEST(Vcd2Sig, TimeStampsFollowTheTimescale) {
  struct Case {
    const char* timescale;
    const char* time;
    uint32_t ms, ns;
  } cases[] = {
      {"$timescale\n ns\n$end", "2500000", 2, 500000},
      {"$timescale\n ps\n$end", "2500000", 0, 2500},
      {"$timescale 1 ps $end", "2500000", 0, 2500},
      {"$timescale 10ns $end", "2500000", 25, 0},
      {"$timescale 100 us $end", "3", 0, 300000},
      {"$timescale 1ms $end", "7", 7, 0},
      {"$timescale 1 s $end", "2", 2000, 0},
      {"$timescale 1fs $end", "2500000", 0, 2},
      {"", "1234567", 1, 234567},  // no timescale: nanoseconds
      {"$timescale 1ns $end", "12345678", 12, 345678},
      {"$timescale 1ns $end", "1234567x89", 1, 234567},  // the digits before the first other character
      {"$timescale 1ns $end", "99999999999999999999999999999", 0xFFFFFFFFu, 0},
      // Around the widths that 64-bit arithmetic holds.
      {"$timescale 1ns $end", "4294967295999999", 0xFFFFFFFFu, 999999},
      {"$timescale 100 s $end", "999999999999999999", 0xFFFFFFFFu, 0},
      {"$timescale 1ps $end", "4294967295999999000", 0xFFFFFFFFu, 999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timescale);
    qvo::test::TempBase base;
    // The clock counts as low from the start, so "0c" at time 0 is no edge. The single record
    // comes from "1c" and carries the time under test.
    std::string vcd = std::string(c.timescale) +
                      "\n$var wire 1 d sw_data $end\n$var wire 1 c sw_clock $end\n$enddefinitions $end\n"
                      "#0\n0c\n#" + c.time + "\n1c\n";
    auto recs = Samples(base, vcd);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].ms, c.ms);
    // A row with the highest ms and an ns of 0 stands for a time beyond the range, where only ms
    // is fixed. The rows with 999999 ns are the last time that still fits and are compared in
    // full.
    if (c.ms != 0xFFFFFFFFu || c.ns != 0) { EXPECT_EQ(recs[0].ns, c.ns); }
  }
}

// Reads every token as the VCD reader does: time stamps by NextTimeStamp where
// it takes them, else whole by Next; returns the times and the other tokens.
void ReadTokens(const std::filesystem::path& p, std::vector<std::string>& times, std::vector<std::string>& others) {
  // A failed ASSERT leaves only this helper, not the calling test; the caller then fails on its
  // own comparison with the empty lists.
  std::FILE* f = std::fopen(p.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  VcdTokenReader in(f, 0);  // the smallest block: refills come early
  uint64_t value = 0;
  std::string_view token;
  for (;;) {
    // A refused time stamp must stay unread, since Next is expected to return that same token
    // whole, with its "#". Values taken here lose leading zeros when printed, so "#007" comes back
    // as "7".
    if (in.NextTimeStamp(value)) {
      times.push_back(std::to_string(value));
      continue;
    }
    if (!in.Next(token)) break;
    if (token[0] == '#') {
      // The token is a view, so its text is copied into the list before the next read.
      times.emplace_back(token.substr(1));
    } else {
      others.emplace_back(token);
    }
  }
  std::fclose(f);
}

TEST(VcdTokenReader, TimeStampsCutByARefillKeepTheirValue) {
  // Lines of one length after 0..17 leading blanks: the first refill cuts
  // each byte of a line in one of the cases.
  constexpr size_t kLines = 20000;  // more than two of the smallest blocks
  // A line is 18 bytes: "#", 13 digits, a line end, "1!" and another line end. Pads of 0 to 17
  // therefore move the block boundary across every position in it. The number keeps 13 digits for
  // all values of i, which keeps the lines equally long.
  for (int pad = 0; pad < 18; ++pad) {
    SCOPED_TRACE(pad);
    qvo::test::TempBase base;
    std::string text(static_cast<size_t>(pad), ' ');
    for (size_t i = 0; i < kLines; ++i) text.append("#").append(std::to_string(1000000000000ull + i)).append("\n1!\n");
    WriteText(base / "t.vcd", text);
    std::vector<std::string> times, others;
    ReadTokens(base / "t.vcd", times, others);
    ASSERT_EQ(times.size(), kLines);
    for (size_t i = 0; i < kLines; ++i) ASSERT_EQ(times[i], std::to_string(1000000000000ull + i)) << i;
    EXPECT_EQ(others, std::vector<std::string>(kLines, "1!"));
  }
}

TEST(VcdTokenReader, TimeStampsOfEveryLengthKeepTheirValue) {
  qvo::test::TempBase base;
  std::string text;
  std::vector<std::string> want;
  for (const char* digits : {"123456789012345678", "987654321098765432", "999999999999999999", "100000000000000001"}) {
    // Takes the first n digits of each pattern. None begins with 0, so printing the parsed value
    // gives back the same text. Odd lengths end in "\n" and even ones in "\r\n".
    for (size_t n = 1; n <= 18; ++n) {
      want.emplace_back(digits, n);
      text.append("#").append(want.back()).append(n % 2 != 0 ? "\n" : "\r\n");
    }
  }
  WriteText(base / "t.vcd", text);
  std::vector<std::string> times, others;
  ReadTokens(base / "t.vcd", times, others);
  EXPECT_EQ(times, want);
  EXPECT_TRUE(others.empty());
}

// "/" and ":" stand just before "0" and just after "9" in ASCII, and 0xB0 is "0" with the top bit
// set. The 19-digit number must survive too, and the last token ends with the file.
TEST(VcdTokenReader, TimeStampsNotOfDigitsOnlyAreReadWhole) {
  qvo::test::TempBase base;
  // Characters next to the digits in the code table end a number as well.
  WriteText(base / "t.vcd", "# #12a 1!\n#1234567890123456789\r\n#007 #999999999999999999\t#12345678/ #9: #1\xB0 #5");
  std::vector<std::string> times, others;
  ReadTokens(base / "t.vcd", times, others);
  const std::vector<std::string> want = {
      "", "12a", "1234567890123456789", "7", "999999999999999999", "12345678/", "9:", "1\xB0", "5"};
  EXPECT_EQ(times, want);
  EXPECT_EQ(others, std::vector<std::string>{"1!"});
}

// A record holds the new clock level and the data level known at that point in the text, so order
// within a time stamp matters. At 20 the clock falls before the data does, which gives 2 (data
// still high); the low data first shows at 40 as 4. The "z!" at 70 leaves the data high, so the
// edge at 80 gives 2.
TEST(Vcd2Sig, OneRecordPerClockEdgeWithTheDataSeenSoFar) {
  qvo::test::TempBase base;
  std::string vcd = std::string(kHeader) +
                    "#0\n$dumpvars\n0!\n0!!\n$end\n"
                    "#10\n1!\n1!!\n"      // data before the edge: seen
                    "#20\n0!!\n0!\n"      // data after the edge: next record
                    "#30\nx!!\n"          // unknown clock: no edge
                    "#40\n1!!\n"
                    "#50\nb0 !!\nb1 !\n"  // vector form
                    "#60\npU 0 6 !!\n"    // port form
                    "#70\nz!\n1!!!\n"     // another identifier that contains ours
                    "$comment 1!! $end\n"
                    "#80\n0!!\n";
  auto recs = Samples(base, vcd);
  const std::vector<Rec> want = {
      {6, 0, 10}, {2, 0, 20}, {4, 0, 40}, {0, 0, 50}, {6, 0, 60}, {2, 0, 80},
  };
  EXPECT_EQ(recs, want);
}

// Here the clock is "!" and the data is the quote character. At 5 the data change stands before
// the clock change on the same line, so the record is 6 and not 4.
TEST(Vcd2Sig, ChangesOnOneLineAndEveryLineEnd) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    qvo::test::TempBase base;
    std::string vcd = "$timescale 1 ns $end $scope module x $end $var wire 1 ! sw_clock $end";
    vcd += eol;
    vcd += "$var wire 1 \" sw_data $end $upscope $end $enddefinitions $end";
    vcd += eol;
    vcd += std::string("#0 0! 0\"") + eol + "#5 1\" 1!" + eol + "#10 0!" + eol;
    auto recs = Samples(base, vcd);
    const std::vector<Rec> want = {{6, 0, 5}, {2, 0, 10}};
    EXPECT_EQ(recs, want);
  }
}

// ReadSamples returns 0 when no edge has a time above zero, yet the records are still written. The
// second call yields 2 records, not 5, so the sample file is replaced and not appended to.
TEST(Vcd2Sig, EdgesAllAtTimeZeroAreReported) {
  qvo::test::TempBase base;
  auto recs = Samples(base, std::string(kHeader) + "#0\n1!!\n0!!\n1!!\n", nullptr, nullptr, 0);
  EXPECT_EQ(recs.size(), 3u);
  recs = Samples(base, std::string(kHeader) + "1!!\n0!!\n", nullptr, nullptr, 0);  // no time stamp at all
  EXPECT_EQ(recs.size(), 2u);
}

TEST(Vcd2Sig, IdentifiersThatMatchNothingGiveAnEmptySampleFile) {
  qvo::test::TempBase base;
  auto recs = Samples(base, std::string(kHeader) + "#0\n1!\n1!!\n", "?", "??", 0);
  EXPECT_TRUE(recs.empty());
  Sig2Bin conv;
  // ConvertSamples takes the path without extension: it reads in.si1 and would write in.ktr.
  // Without samples no trace file may be left behind.
  EXPECT_EQ(conv.ConvertSamples((base / "in").string()), kSigNoSamples);
  EXPECT_FALSE(std::filesystem::exists(base / "in.ktr"));
}

TEST(Vcd2Sig, OpenAndCloseHandleFilesOfTheTempFolder) {
  qvo::test::TempBase base;
  Vcd2Sig reader;
  EXPECT_EQ(reader.Open(base / "missing.vcd"), 0);
  EXPECT_EQ(reader.Open(base / "tmp"), 0);  // a folder
  // No file is open after the two failed calls, so this must fail and not touch an earlier input.
  EXPECT_EQ(reader.ReadSamples(base / "x.si1"), 0);
  WriteText(base / "a.vcd", kHeader);
  WriteText(platform::Folder("tmp") / "dos.vcd", "stale");
  ASSERT_EQ(reader.Open(base / "a.vcd"), 1);
  EXPECT_TRUE(std::filesystem::exists(platform::Folder("tmp") / "in.sig"));
  EXPECT_EQ(reader.ReadSamples(base / "no_folder" / "x.si1"), 0);
  reader.Close();
  EXPECT_FALSE(std::filesystem::exists(platform::Folder("tmp") / "dos.vcd"));
  reader.Close();  // twice is harmless
}

// 1500000 ns is 1 ms and 500000 ns. The last time stamp, 3000001, has no change after it and still
// ends the window, so the window can be longer than the span of the records.
TEST(Vcd2Sig, FirstAndLastTimeStampsGiveTheTimeWindow) {
  qvo::test::TempBase base;
  WriteText(base / "w.vcd", std::string(kHeader) + "#1500000\n1!!\n#2750000\n0!!\n#3000001\n");
  Vcd2Sig reader;
  ASSERT_EQ(reader.Open(base / "w.vcd"), 1);
  EXPECT_FALSE(reader.first_time_seen());
  ASSERT_EQ(reader.ReadSamples(base / "w.si1"), 1);
  EXPECT_TRUE(reader.first_time_seen());
  EXPECT_EQ(reader.first_time().ms, 1u);
  EXPECT_EQ(reader.first_time().ns, 500000u);
  EXPECT_EQ(reader.last_time().ms, 3u);
  EXPECT_EQ(reader.last_time().ns, 1u);
}

// The data line is never set in this dump and counts as low, so the states are 4 and 0 only. The
// time 7000123 ns splits into 7 ms and 123 ns.
TEST(Vcd2Sig, ChangeThatEndsTheFileWithoutALineEndCounts) {
  qvo::test::TempBase base;
  const auto recs = Samples(base, std::string(kHeader) + "#5\n1!!\n#6\n0!!\n#7000123\n1!!");
  const std::vector<Rec> want = {{4, 0, 5}, {0, 0, 6}, {4, 7, 123}};
  EXPECT_EQ(recs, want);
}

// A dump of known frames: the data line changes half a slot before each
// clock edge, as a bus driver launches it.
std::string FramesVcd(const std::vector<uint8_t>& bits, const char* eol) {
  std::ostringstream v;
  v << "$timescale 1ps $end" << eol << "$scope module bus $end" << eol
    << "$var wire 1 % sw_data $end" << eol << "$var wire 1 %% sw_clock $end" << eol
    << "$var wire 4 & nibble [3:0] $end" << eol << "$upscope $end" << eol << "$enddefinitions $end" << eol
    << "#0" << eol << "$dumpvars" << eol << "0%" << eol << "0%%" << eol << "bx &" << eol << "$end" << eol;
  int clock = 0;
  int prev = 0;
  const auto levels = test::Nrzi(bits);
  for (size_t i = 0; i < levels.size(); ++i) {
    const uint64_t t = i * 500000;  // 500 ns slots
    // The data line is written only when its level changes. The 4-bit vector that changes with it
    // is a bystander that the reader has to skip.
    if (levels[i] != prev) v << "#" << t + 250000 << eol << levels[i] << "%" << eol << "b" << (i & 1) << "01 &" << eol;
    prev = levels[i];
    clock ^= 1;
    // The clock toggles once per bit, at the end of its slot: bit 0 has its edge at 500 ns, bit 1
    // at 1000 ns.
    v << "#" << t + 500000 << eol << clock << "%%" << eol;
  }
  return v.str();
}

TEST(Vcd2Sig, DumpOfKnownFramesImportsToThoseFrames) {
  for (const char* eol : {"\n", "\r\n"}) {
    qvo::test::TempBase base;
    test::Stream s;
    // AddRun returns the next index into the dynamic sync table, and passing it on keeps the sync
    // sequence unbroken across the runs. The write to 0x60 goes out in the old 2 by 48 shape; the
    // 4 by 75 frames begin after it.
    int dyn = s.AddRun(3, 2, 48, test::CwPing(), 1);
    dyn = s.AddRun(1, 2, 48, test::Write(0x60, 0x21), dyn);
    s.AddRun(5, 4, 75, test::CwPing(), dyn);
    WriteText(base / "frames.vcd", FramesVcd(s.bits, eol));
    Vcd2Sig reader;
    ASSERT_EQ(reader.Open(base / "frames.vcd"), 1);
    ASSERT_EQ(reader.ReadSamples(base / "frames.si1"), 1);
    reader.Close();
    Sig2Bin conv;
    ASSERT_EQ(conv.ConvertSamples((base / "frames").string()), 0);
    auto rb = test::ReadTrace(base / "frames.ktr");
    auto frames = rb.Kind(kKindFrame);
    ASSERT_EQ(frames.size(), s.frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].head.columns, s.frames[i].cols);
      EXPECT_EQ(frames[i].head.flags, 0u);
      // Frame 1 starts at bit 96, so its time is 96 * 500 + 500 = 48500 ns.
      const uint64_t t = s.starts[i] * 500 + 500;  // the frame's first clock edge
      EXPECT_EQ(frames[i].head.timeMs * 1000000ull + frames[i].head.timeNs, t) << i;
    }
  }
}

// The layout of the analyzer's own generated dump: nine wires with one-
// character identifiers (among them "$" and "p"), the unit on the line after
// $timescale, and data and clock changing on the same time stamp, data first.
std::string GeneratedLayoutVcd(const std::vector<uint8_t>& bits, int cols) {
  std::ostringstream v;
  v << "\n$date\n\tWed Dec 16 10:00:00 2026\n$end\n\n$timescale\n    1 ps\n$end\n\n\n$scope module ziravovor $end\n\n\n"
    << "$var wire 1 ! sw_data $end\n$var wire 1 $ sw_logical_data $end\n$var wire 1 @ sw_clock $end\n"
    << "$var wire 1 = sw_clocken $end\n$var wire 1 _ sw_txen $end\n$var wire 1 % sw_txor $end\n"
    << "$var wire 1 > sw_FrameSync $end\n$var wire 1 p sw_ParitySync $end\n"
    << "\n$upscope $end\n\n$enddefinitions $end\n\n#0\n\n$dumpvars\n0!\n0$\n0@\n0=\n0_\n0%\n0>\n0p\n\n$end\n"
    << "\n#0\n0!\n0$\n0_\n0%\n0@\n0=\n";
  int nrzi = 0, logical = 0, clock = 0;
  double t = 0;
  const double slot = 500000;
  for (size_t s = 0; s < bits.size(); ++s) {
    char stamp[64];
    // The same time is written up to three times: at the end of the previous slot, before the data
    // and before the clock. A repeated time stamp must not disturb the levels already read.
    std::snprintf(stamp, sizeof stamp, "\n#%.0f\n", t);
    v << stamp;
    // Marks a frame every cols * 48 bits, so the marker line is right only for streams of 48-row
    // frames.
    const bool frame_start = s % static_cast<size_t>(cols * 48) == 0;
    if (frame_start) v << "1>\n";
    // A 1 toggles the NRZI line and a 0 leaves it, while the logical line follows the bit itself.
    // Only the NRZI line is the one to import.
    if (bits[s]) {
      if (!logical) v << "1$\n";
      logical = 1;
      nrzi ^= 1;
      v << nrzi << "!\n";
    } else if (logical) {
      logical = 0;
      v << "0$\n";
    }
    v << stamp;
    // Even bits raise the clock and odd bits lower it. With the clock low at the start, each bit
    // has exactly one edge, the first at time 0.
    clock = s % 2 == 0 ? 1 : 0;
    v << clock << "@\n";
    if (s == 0) v << "1=\n";
    t += slot;
    std::snprintf(stamp, sizeof stamp, "\n#%.0f\n", t);
    v << stamp;
    if (frame_start) v << "0>\n";
  }
  return v.str();
}

TEST(Vcd2Sig, GeneratedLayoutImportsToItsFrames) {
  qvo::test::TempBase base;
  test::Stream s;
  s.AddRun(20, 2, 48, test::CwPing(), 1);
  WriteText(base / "traffic.vcd", GeneratedLayoutVcd(s.bits, 2));
  Vcd2Sig reader;
  ASSERT_EQ(reader.Open(base / "traffic.vcd"), 1);
  EXPECT_EQ(reader.data_id(), "!");
  EXPECT_EQ(reader.clock_id(), "@");
  // Includes the wire whose identifier is a bare "$", which must not be taken for a keyword.
  EXPECT_EQ(VcdSignals().count(), 8);
  ASSERT_EQ(reader.ReadSamples(base / "traffic.si1"), 1);
  reader.Close();
  Sig2Bin conv;
  ASSERT_EQ(conv.ConvertSamples((base / "traffic").string()), 0);
  auto frames = test::ReadTrace(base / "traffic.ktr").Kind(kKindFrame);
  ASSERT_EQ(frames.size(), s.frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].head.flags, 0u) << i;
    // There is no extra slot here, unlike in FramesVcd, because the edge of a bit stands at the
    // start of its slot: frame 1 begins at 96 * 500 = 48000 ns. The payload is 2 * 48 = 96 bits.
    EXPECT_EQ(frames[i].head.timeMs * 1000000ull + frames[i].head.timeNs, s.starts[i] * 500) << i;
    EXPECT_EQ(frames[i].payload, std::vector<uint8_t>(s.bits.begin() + static_cast<long>(s.starts[i]),
                                                      s.bits.begin() + static_cast<long>(s.starts[i] + 96)));
  }
}

}  // namespace
}  // namespace nelvo
