#include <gtest/gtest.h>

#include <string>

#include "nelvo/backend/compiler/traffic_tags.h"
#include "platform/numbers.h"

namespace nelvo {
namespace {

TEST(CompilerTagTable, HasNinetyFiveEntriesWithSharedHandlers) {
  EXPECT_EQ(kTrafficTags.size(), 95u);
  EXPECT_EQ(kTrafficTags.front().name, "generate");
  EXPECT_EQ(kTrafficTags.back().name, "user_message");
  EXPECT_EQ(kTrafficTags[10].kind, TagKind::ClockPause);
  EXPECT_EQ(kTrafficTags[11].kind, TagKind::ClockPause);
  int commands = 0;
  for (const auto& t : kTrafficTags) commands += t.name == "command";
  EXPECT_EQ(commands, 2);
}

struct TagCase {
  const char* line;
  const char* name;  // nullptr: no match
  bool start;
  bool selfClosing;
};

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
    const std::string lower = platform::ToLower(c.line);
    const auto m = FindTrafficTag(lower);
    if (c.name == nullptr) {
      EXPECT_FALSE(m.has_value()) << c.line;
      continue;
    }
    ASSERT_TRUE(m.has_value()) << c.line;
    EXPECT_EQ(kTrafficTags[m->index].name, c.name) << c.line;
    EXPECT_EQ(m->start, c.start) << c.line;
    EXPECT_EQ(m->selfClosing, c.selfClosing) << c.line;
  }
}

TEST(CompilerTagAttributes, WholeNamesOnly) {
  const std::string w =
      "<Structure SubOffset=\"7\" Offset=\"3\" /><PDM GpiEnable=\"0x10\" Enable=\"1\" RowsX=\"9\" rows=\"5\" >";
  const std::string l = platform::ToLower(w);
  const TagAttributes a(l, w);
  uint32_t v = 0;
  ASSERT_TRUE(a.GetUInt("offset", v));
  EXPECT_EQ(v, 3u);
  ASSERT_TRUE(a.GetUInt("suboffset", v));
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(a.Lower("enable").value_or("?"), "1");
  ASSERT_TRUE(a.GetUInt("gpienable", v));
  EXPECT_EQ(v, 0x10u);
  ASSERT_TRUE(a.GetUInt("rows", v));
  EXPECT_EQ(v, 5u);
  EXPECT_FALSE(a.Has("able"));
  // The channel id of a content element is found as a plain "id=".
  const std::string c = "<content chid=\"6\" wave=\"sine\" />";
  const TagAttributes ca(c, c);
  EXPECT_EQ(ca.NumberAt(ca.FindSubstring("id=")), 6u);
  EXPECT_FALSE(ca.Has("id"));
}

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
    uint32_t v = 7;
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
  EXPECT_EQ(flag, 1);
  uint8_t byte = 0;
  ASSERT_TRUE(a.GetByte("b", byte));
  EXPECT_EQ(byte, 0xFF);
  char ch = 0;
  ASSERT_TRUE(a.GetChar("c", ch));
  EXPECT_EQ(ch, 'Z');
  EXPECT_EQ(a.GetInt("missing"), -1);
  uint32_t untouched = 5;
  EXPECT_FALSE(a.GetUInt("missing", untouched));
  EXPECT_EQ(untouched, 5u);
}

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
    double v = -1;
    ASSERT_TRUE(a.GetReal("freq", v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.expect) << c.text;
  }
}

TEST(CompilerTagAttributes, TextKeepsTheWrittenCase) {
  const std::string w = "<Output Format=\"VCD\" FileName=\"D:\\Traces\\Run.vcd\" />";
  const std::string l = platform::ToLower(w);
  const TagAttributes a(l, w);
  EXPECT_EQ(a.Text("filename").value_or(""), "D:\\Traces\\Run.vcd");
  EXPECT_EQ(a.Lower("format").value_or(""), "vcd");
  // A value whose closing quote is missing runs to the end.
  const std::string cut = "<x name=\"abc";
  const TagAttributes b(cut, cut);
  EXPECT_EQ(b.Text("name").value_or("?"), "abc");
}

}  // namespace
}  // namespace nelvo
