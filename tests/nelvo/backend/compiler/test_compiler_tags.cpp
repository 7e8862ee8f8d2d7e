/*
 * Tests the two lookups the compiler uses on a line of XML: FindTrafficTag, which picks an entry
 * of kTrafficTags, and TagAttributes, which finds attributes and converts their values.
 * Hand-written cases fix the expected answers for awkward names, numbers and quotes.
 * CompilerTagLookup then compares both lookups with slow but simple versions of the same rules on
 * 20000 random lines. Names are matched in lower case, so mixed-case input goes through ToLower
 * first, and TagAttributes takes the lowered text followed by the text as written.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "nelvo/backend/compiler/traffic_tags.h"
#include "platform/numbers.h"

namespace nelvo {
namespace {

// The order of the table is part of its meaning, because the first matching entry wins. Adding,
// removing or moving an entry can change these numbers and also which tag a line is taken for.
TEST(CompilerTagTable, HasNinetyFiveEntriesWithSharedHandlers) {
  EXPECT_EQ(kTrafficTags.size(), 95u);
  EXPECT_EQ(kTrafficTags.front().name, "generate");
  EXPECT_EQ(kTrafficTags.back().name, "user_message");
  EXPECT_EQ(kTrafficTags[10].kind, TagKind::ClockPause);
  EXPECT_EQ(kTrafficTags[11].kind, TagKind::ClockPause);
  int commands = 0;
  for (const auto& t : kTrafficTags) commands += t.name == "command";
  // Two entries have the same name, so a search by name in table order stops at the first of them.
  EXPECT_EQ(commands, 2);
}

// For a line without a match, `start` and `selfClosing` are not looked at.
struct TagCase {
  const char* line;
  const char* name;  // nullptr: no match
  bool start;
  bool selfClosing;
};

// A table name matches as a prefix of the element name, which is why "<ClockToggle" counts as
// "clock". The quoted "a/>b" and "a>b" cases make sure that a bracket inside a value does not end
// the element.
TEST(CompilerTagTable, FindsTheFirstEntryInTableOrder) {
  const TagCase cases[] = {
      {"<Generate protocol=\"ZiravOvor\" version=\"1.1\" >", "generate", true, false},
      {"</Generate>", "generate", false, false},
      // "clock" stands before "clocktoggle", "clockpause" before "clock".
      {"<ClockToggle a=\"1\" />", "clock", true, true},
      {"<ClockPause Restart=\"1\" Stopping=\"0\"/>", "clockpause", true, true},
      {"   <Clock CG=\"2\" />", "clock", true, true},
      // A start and its end on one line: only the start.
      {"<Loop Repeat=\"3\" ></Loop>", "loop", true, false},
      {"</Loop>", "loop", false, false},
      {"<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" >", "swframe", true, false},
      {"<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\"/>", "swframe", true, true},
      {"<Swframe Repeat=\"1\" Note=\"a/>b\" >", "swframe", true, false},
      {"<Loop Note=\"a>b\" />", "loop", true, true},
      {"   <controlword opcode=\"3\" DeviceAddress=\"1\" />", "controlword", true, true},
      {"       <EData StartSlot=\"1\" EndSlot=\"2\" Val=\"1\" />", "edata", true, true},
      {"       <ETxEN StartSlot=\"1\" EndSlot=\"2\" Val=\"1\" />", "etxen", true, true},
      {"   <Error>", "error", true, false},
      {"        <Creator=\"Me\" />", "creator", true, true},
      {"<Command>", "command", true, false},
      {"      <Stop/>", "stop", true, true},
      {"      <Start ChannelEnable=\"0x03\" />", "start", true, true},
      {"   <User_Msg FileName=\"x\" />", nullptr, true, false},
      {"<!-- Event #5 : Frame Start -->", nullptr, true, false},
      {"    <!-- Output Format=\"VCD\" FileName=\"x.vcd\" /-->", nullptr, true, false},
      {"<Device File=\"Dev_0000_0000.xml\">", nullptr, true, false},
      {"no tag here", nullptr, true, false},
  };
  // Many stray '<' before the element do not hide it.
  const std::string noisy = std::string(300, '<') + "<reset nbc=\"4\" />";
  const auto r = FindTrafficTag(noisy);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(kTrafficTags[r->index].name, "reset");
  for (const auto& c : cases) {
    // The table names are in lower case, so the line is lowered before the search. Messages print
    // the line as written.
    const std::string lower = platform::ToLower(c.line);
    const auto m = FindTrafficTag(lower);
    if (c.name == nullptr) {
      EXPECT_FALSE(m.has_value()) << c.line;
      continue;
    }
    ASSERT_TRUE(m.has_value()) << c.line;
    EXPECT_EQ(kTrafficTags[m->index].name, c.name) << c.line;
    EXPECT_EQ(m->start, c.start) << c.line;
    // EndsSelfClosing is asked about start tags alone; an end tag such as "</Loop>" counts as not
    // self-closing.
    EXPECT_EQ(m->start && EndsSelfClosing(lower, m->position), c.selfClosing) << c.line;
  }
}

TEST(CompilerTagAttributes, WholeNamesOnly) {
  const std::string w =
      "<Structure SubOffset=\"7\" Offset=\"3\" /><PDM GpiEnable=\"0x10\" Enable=\"1\" RowsX=\"9\" rows=\"5\" >";
  const std::string l = platform::ToLower(w);
  const TagAttributes a(l, w);
  uint32_t v = 0;
  // "SubOffset" comes first on the line and ends in the same letters, so a plain text search would
  // give 7 here.
  ASSERT_TRUE(a.GetUInt("offset", v));
  EXPECT_EQ(v, 3u);
  ASSERT_TRUE(a.GetUInt("suboffset", v));
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(a.Lower("enable").value_or("?"), "1");
  ASSERT_TRUE(a.GetUInt("gpienable", v));
  EXPECT_EQ(v, 0x10u);
  ASSERT_TRUE(a.GetUInt("rows", v));
  EXPECT_EQ(v, 5u);
  // "able" ends both "GpiEnable" and "Enable" but is not a whole name on the line.
  EXPECT_FALSE(a.Has("able"));
  // A long name is not taken for a short one that starts or ends it, whatever
  // its length.
  const std::string longNames =
      "<x rows" + std::string(255, 'w') + "s=\"1\" " + std::string(300, 'q') + "data=\"2\" />";
  // The first long name has 4 + 255 + 1 = 260 characters. A length cut to 8 bits would be 260 -
  // 256 = 4, the length of "rows", whose letters it also starts with.
  const TagAttributes b(longNames, longNames);
  EXPECT_FALSE(b.Has("rows"));
  EXPECT_FALSE(b.Has("data"));
  // The channel id of a content element is found as a plain "id=".
  const std::string c = "<content chid=\"6\" wave=\"sine\" />";
  const TagAttributes ca(c, c);
  // FindSubstring ignores name borders and so finds "id=" inside "chid=", while Has keeps to whole
  // names and finds no "id".
  EXPECT_EQ(ca.NumberAt(ca.FindSubstring("id=")), 6u);
  EXPECT_FALSE(ca.Has("id"));
}

// Reading stops at the first character that is not a digit, so "1a" gives 1 and a value without
// leading digits gives 0. Numbers too large for 32 bits become 0xFFFFFFFF instead of wrapping
// round.
TEST(CompilerTagAttributes, NumberForms) {
  struct Case {
    const char* value;
    uint32_t expect;
  };
  const Case cases[] = {
      {"12", 12},         {"0x1F", 0x1F},        {"0X1f", 0x1F},       {"1a", 1},
      {"", 0},            {"abc", 0},            {"4294967295", 0xFFFFFFFF},
      {"99999999999999999999", 0xFFFFFFFF},      {"0x123456789", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    const std::string w = std::string("<x n=\"") + c.value + "\" />";
    const TagAttributes a(w, w);
    // Starts at a value that no case expects, so a call that leaves v alone fails, even for the
    // empty value that must give 0.
    uint32_t v = 7;
    // True means that the attribute is there, not that its value is a number: "abc" succeeds with
    // 0.
    ASSERT_TRUE(a.GetUInt("n", v)) << c.value;
    EXPECT_EQ(v, c.expect) << c.value;
  }
  const std::string w = "<x s=\"-12\" f=\"0x100\" g=\"0\" b=\"0x1FF\" c=\"Zed\" >";
  const TagAttributes a(w, w);
  int32_t s = 0;
  ASSERT_TRUE(a.GetSigned("s", s));
  EXPECT_EQ(s, -12);
  uint8_t flag = 9;
  ASSERT_TRUE(a.GetFlag("f", flag));
  EXPECT_EQ(flag, 0);  // the low byte of 0x100 is 0
  ASSERT_TRUE(a.GetFlag("b", flag));
  // The low byte of 0x1FF is 0xFF, and a flag turns any such non-zero byte into 1. GetByte below
  // keeps the 0xFF itself.
  EXPECT_EQ(flag, 1);
  uint8_t byte = 0;
  ASSERT_TRUE(a.GetByte("b", byte));
  EXPECT_EQ(byte, 0xFF);
  char ch = 0;
  ASSERT_TRUE(a.GetChar("c", ch));
  EXPECT_EQ(ch, 'Z');
  EXPECT_EQ(a.GetInt("missing"), -1);
  uint32_t untouched = 5;
  // A missing attribute returns false and leaves the variable as it was, so a caller can set a
  // default beforehand.
  EXPECT_FALSE(a.GetUInt("missing", untouched));
  EXPECT_EQ(untouched, 5u);
}

// A comma works as the decimal point, so "1000,25" is 1000.25, and a trailing unit is dropped.
// Text that can't be used, such as "inf" or a value of 24 digits, gives 0 while the call still
// returns true.
TEST(CompilerTagAttributes, RealNumbers) {
  struct Case {
    const char* text;
    double expect;
  };
  const Case cases[] = {
      {"<c freq=\"1000\" />", 1000.0},
      {"<c freq=\"1000.5\" />", 1000.5},
      {"<c freq=\"1000,25\" />", 1000.25},
      {"<c freq=\"12kHz\" />", 12.0},
      {"<c freq=\"123456789012345678901234\" />", 0.0},  // no closing quote within 20
      {"<c freq=\"inf\" />", 0.0},
  };
  for (const auto& c : cases) {
    const TagAttributes a(c.text, c.text);
    // No case expects -1, so a result of 0 must have been written by the call.
    double v = -1;
    ASSERT_TRUE(a.GetReal("freq", v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.expect) << c.text;
  }
}

TEST(CompilerTagAttributes, TextKeepsTheWrittenCase) {
  const std::string w = "<Output Format=\"VCD\" FileName=\"D:\\Traces\\Run.vcd\" />";
  const std::string l = platform::ToLower(w);
  const TagAttributes a(l, w);
  // The name is looked up in the lowered text and the value taken from the original, which keeps
  // the capitals of a file path.
  EXPECT_EQ(a.Text("filename").value_or(""), "D:\\Traces\\Run.vcd");
  EXPECT_EQ(a.Lower("format").value_or(""), "vcd");
  // A value whose closing quote is missing runs to the end.
  const std::string cut = "<x name=\"abc";
  const TagAttributes b(cut, cut);
  EXPECT_EQ(b.Text("name").value_or("?"), "abc");
}

// The tag and attribute lookups against their plain definitions, on lines
// pieced together from names, prefixes of names, quotes, slashes and stray
// characters: several tags on a line, names inside values, names that start
// other names, a crowded line of more names than are kept inline.
class CompilerTagLookup : public ::testing::Test {
 protected:
  // First entry of the table found as "<name" anywhere, else as "</name".
  static std::optional<TagMatch> PlainTag(std::string_view lower) {
    // The table is the outer loop, so the order of entries beats the position on the line: in
    // "<clock><clockpause>" the answer is "clockpause" at 7, because it stands earlier in the
    // table.
    for (size_t i = 0; i < kTrafficTags.size(); ++i) {
      const std::string name(kTrafficTags[i].name);
      if (const size_t p = lower.find("<" + name); p != std::string_view::npos) {
        return TagMatch{i, kTrafficTags[i].kind, true, p};
      }
      // Reached when the entry has no start form anywhere on the line, so "</loop><loop>" gives
      // the start tag at 7 and not the end tag at 0.
      if (const size_t p = lower.find("</" + name); p != std::string_view::npos) {
        return TagMatch{i, kTrafficTags[i].kind, false, p};
      }
    }
    return std::nullopt;
  }
  // `name="` at a position not after a name character, from `from` on.
  static size_t PlainFind(std::string_view lower, std::string_view name, size_t from) {
    auto nameChar = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
             c == ':' || c == '.';
    };
    for (size_t p = lower.find(name, from); p != std::string_view::npos; p = lower.find(name, p + 1)) {
      // Looks at the character before the match even when it lies before `from`, so a search that
      // begins in the middle of "xrows" does not take "rows" for a whole name.
      if (p > 0 && nameChar(lower[p - 1])) continue;
      // Returns the position of the first character of the value: for "rows" in '<x rows="5"' that
      // is 3 + 4 + 2 = 9. A name without an equals sign and quote after it is passed over and the
      // search goes on.
      if (lower.compare(p + name.size(), 2, "=\"") == 0) return p + name.size() + 2;
    }
    return std::string_view::npos;
  }

  std::string RandomLine(std::mt19937& rng) {
    static const char* const kPieces[] = {"<", "</", "/>", ">", "\"", "=\"", " ", "=", "-", ":", "x", "s", "c",
                                          "data", "rows", "min", "max", "repeat", "clock", "clockpause", "pause",
                                          "start", "start_full_record", "stop", "eclk", "eclken", "msg", "msgresp",
                                          "swframe", "controlword", "loop", "generate", "!--", "command", "id"};
    // The standard fixes the numbers of mt19937 but not how a distribution uses them, so another
    // standard library may build other lines from the same seed.
    std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(1, 60);
    std::string line;
    // Pieces are joined without separators, so they also form longer names such as "xrows" or
    // "clockpause".
    for (int n = length(rng); n > 0; --n) line += kPieces[piece(rng)];
    return line;
  }
};

TEST_F(CompilerTagLookup, AgreesWithThePlainDefinitions) {
  std::mt19937 rng(2024);
  static const char* const kNames[] = {"data", "rows", "min", "max", "repeat", "x", "s", "c", "id", "clock"};
  int tags = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = RandomLine(rng);
    const auto want = PlainTag(line);
    const auto got = FindTrafficTag(line);
    // Comparing presence first lets the checks below read both results once `want` is known to
    // hold a match.
    ASSERT_EQ(got.has_value(), want.has_value()) << line;
    if (want) {
      ++tags;
      ASSERT_EQ(got->index, want->index) << line;
      ASSERT_EQ(got->start, want->start) << line;
      ASSERT_EQ(got->position, want->position) << line;
    }
    const TagAttributes a(line, line);
    for (const char* name : kNames) {
      // Starting a third or half of the way in puts the search inside names and values as well as
      // between them.
      for (size_t from : {size_t{0}, line.size() / 3, line.size() / 2}) {
        ASSERT_EQ(a.Find(name, from), PlainFind(line, name, from)) << name << " from " << from << " in " << line;
      }
    }
  }
  // Guards the test itself: if fewer than about a quarter of the lines held a tag, the comparison
  // above would mostly be between two empty results.
  EXPECT_GT(tags, 5000);
}

TEST_F(CompilerTagLookup, CrowdedLineFindsEveryName) {
  std::string line = "<x";
  // Each value is three times its number, so a7 holds 21 and a mix-up of names shows. Many names
  // start others, as a1 starts a10 to a19.
  for (int i = 0; i < 100; ++i) line += " a" + std::to_string(i) + "=\"" + std::to_string(i * 3) + "\"";
  line += " />";
  const TagAttributes a(line, line);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.GetInt("a" + std::to_string(i)), i * 3) << i;
  // "a10" is on the line and starts this name, but must not be taken for it.
  EXPECT_FALSE(a.Has("a100"));
}

}  // namespace
}  // namespace nelvo
