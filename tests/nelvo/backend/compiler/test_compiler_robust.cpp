/*
 * Runs the whole traffic compiler on a sound file and on broken, oversized, truncated and random
 * XML, then checks what it leaves on disk. The tests on sound input pin exact numbers or compare
 * whole outputs, while those on damaged input ask mainly that the compile returns and still leaves
 * a traffic file of at least 415 bytes. The fixture's Compile does the work and hands back copies
 * of the output. Anything else is read from compiler_ and host_; compiler_ belongs to the latest
 * Compile, so such reads must come before the next one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace nelvo::test {
namespace {

std::string Fixture() {
  // A file that can't be read gives an empty string, so tests that rely on the fixture must check
  // for that themselves.
  return platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/compiler/traffic.xml").value_or("");
}

using CompilerRobust = CompilerFixture;

TEST_F(CompilerRobust, FixtureCompilesAsExpected) {
  const Compiled c = Compile(Fixture());
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  // Must be an ASSERT: U32 below reads without a bounds check, and an image of this size proves
  // that tg is long enough for offsets 21 to 32.
  ASSERT_EQ(c.image.size(), 3642u);
  ASSERT_EQ(c.tg[20], 1);
  EXPECT_EQ(U32(c.tg, 21), 2922u);
  EXPECT_EQ(U32(c.tg, 25), 2154u);
  EXPECT_EQ(U32(c.tg, 29), 4u);
  EXPECT_EQ(compiler_->framesEmitted(), 11u);
  EXPECT_EQ(host_.hardware.BusClock, 12288000u);
  EXPECT_EQ(host_.registers.TrackSlave, 3u);
  EXPECT_EQ(compiler_->vcd().clock, "clk");
  EXPECT_FALSE(compiler_->vcd().enabled);  // the output line is commented out
}

// A real XML tool's reformatting (indentation, attributes joined on one line,
// empty elements closed with "/>", an XML declaration) compiles to the same
// image and script files.
TEST_F(CompilerRobust, ReformattedByXmllintCompilesToTheSameImage) {
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  // This compile also creates the tmp folder that the two paths below need. Its results are
  // copies, so the second compile can overwrite the script files without changing them.
  const Compiled original = Compile(Fixture());
  ASSERT_EQ(original.errors, 0);
  const auto in = base_ / "tmp/original.xml";
  const auto formatted = base_ / "tmp/formatted.xml";
  ASSERT_TRUE(platform::AtomicWrite(in, Fixture()));
  // The single quotes keep a base folder with spaces in its name one shell argument.
  const std::string command = "xmllint --format '" + in.string() + "' > '" + formatted.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = platform::ReadFile(formatted).value_or("");
  ASSERT_NE(text.find("<Board SBLevel=\"1800\" TrigLevel"), std::string::npos);  // it did reformat
  const Compiled again = Compile(text);
  EXPECT_EQ(again.errors, 0) << again.errorLog;
  EXPECT_EQ(again.tg, original.tg);
  EXPECT_EQ(again.sws, original.sws);
  EXPECT_EQ(again.idx, original.idx);
}

TEST_F(CompilerRobust, MalformedInputGivesErrorLinesNotCrashes) {
  struct Case {
    const char* name;
    std::string xml;
    int minErrors;
  };
  // At 26 digits this is far beyond 32 bits, so wherever it stands for a count or size the reader
  // has to cope with overflow.
  const std::string huge = "99999999999999999999999999";
  // minErrors is a lower bound. With 0 the case demands no error line, just that the compile ends
  // and leaves a file within the size limits checked below.
  const Case cases[] = {
      {"unclosed tags", "<Generate>\n<Init>\n<Board SBLevel=\"1800\"\n<Swframe rows=\"48\" cols=\"2\"\n<Loop", 0},
      {"unknown elements", Doc("<Wibble a=\"1\">\n<Header x=\"2\" />\n<<<>>>\n</Wibble>\n"), 0},
      {"huge numbers",
       // The pause and the reset last: the image they outgrow ends the compile.
       Doc("<Swframe rows=\"" + huge + "\" cols=\"2\" >\n</Swframe>\n<Clock CG=\"" + huge + "\" Freq=\"" + huge +
           "\" />\n<Swframe rows=\"48\" cols=\"2\" Repeat=\"" + huge + "\" >\n</Swframe>\n<Loop Repeat=\"" + huge +
           "\" >\n</Loop>\n<ClockPause Restart=\"" + huge + "\" Stopping=\"1\" />\n<Reset Nbc=\"" + huge +
           "\" />\n"),
       3},
      {"end tags without starts", "</Swframe>\n</Loop>\n</DataStream>\n</Init>\n</Generate>\n", 1},
      {"stream elements outside a stream",
       Doc("<Structure Interval=\"4\" />\n<Content ChID=\"0\" Wave=\"sine\" />\n<Start ChannelEnable=\"0xFF\" />\n"
           "<Stop/>\n"),
       0},
      {"unterminated attribute values", Doc("<Swframe rows=\"48 cols=\"2 Repeat=\"1\n>\n</Swframe>\n"), 0},
      {"a line longer than the reader takes", Doc(std::string(5000, 'x') + "<Reset Nbc=\"4\" />\n"), 0},
  };
  for (const auto& mc : cases) {
    const Compiled c = Compile(mc.xml);
    EXPECT_GE(c.errors, mc.minErrors) << mc.name << c.errorLog;
    EXPECT_GE(c.tg.size(), 415u) << mc.name;
    EXPECT_LE(c.image.size(), kMaxImageBytes) << mc.name;
  }
}

// Repeats of a frame that outgrow the image the loader keeps stop the
// compile at once: nothing of that element, nothing after it. Neither
// frames of a few bytes nor large ones are walked through.
TEST_F(CompilerRobust, AFrameTheImageCannotHoldStopsTheCompileAtOnce) {
  const std::string first = "<Swframe rows=\"48\" cols=\"2\" >\n</Swframe>\n";
  const std::string after = "<Swframe rows=\"48\" cols=\"2\" >\n</Swframe>\n<Reset />\n";
  // Both repeat counts fit in 32 bits, so it is the total size that can't be held, not the number
  // itself. The two frames differ in size to cover large and tiny steps.
  const std::string frames[] = {
      "<Clock CG=\"8\" />\n<Swframe rows=\"256\" cols=\"16\" Repeat=\"4294967295\" >\n</Swframe>\n",
      "<Swframe rows=\"1\" cols=\"2\" Repeat=\"4000000000\" >\n</Swframe>\n",
  };
  for (const std::string& frame : frames) {
    const Compiled c = Compile(Doc(first + frame + after));
    EXPECT_EQ(c.errors, 1) << frame << c.errorLog;
    EXPECT_NE(c.errorLog.find("Generator image full"), std::string::npos) << frame;
    EXPECT_EQ(compiler_->framesEmitted(), 1u) << frame;
    // The 48 bytes are the one frame from `first`, at one byte per row. A frame from `after`, or a
    // single repeat of the huge one, would make the image larger than 58.
    EXPECT_EQ(c.image.size(), 10u + 48u) << frame;
  }
}

TEST_F(CompilerRobust, FileCutAnywhereStillCompiles) {
  const std::string full = Fixture();
  // An empty fixture would skip the loop below, and the test would pass without compiling
  // anything.
  ASSERT_FALSE(full.empty());
  // The first cut is 0, an empty file. The odd step lets later cuts land at varying places: inside
  // names, values and line ends.
  for (size_t cut = 0; cut < full.size(); cut += 89) {
    const Compiled c = Compile(full.substr(0, cut));
    EXPECT_GE(c.tg.size(), 415u) << cut;
    // The check for an empty list avoids calling back() on it. However early the text stops, the
    // script must still be closed with its end record.
    EXPECT_EQ(c.records.empty() ? 0 : c.records.back().kind, kScriptEnd) << cut;
  }
}

TEST_F(CompilerRobust, RandomBytes) {
  // A fixed seed makes this engine give the same bytes on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::string junk(4000, '\0');
    for (auto& ch : junk) {
      // Out of 16 values, 3 give '<', 2 a quote, 1 '>' and 1 a newline; the other 9 give a random
      // byte, which may be zero. Plain random bytes would seldom form anything like a tag.
      const int r = static_cast<int>(rng() % 16);
      ch = r < 3 ? '<' : r < 5 ? '"' : r < 6 ? '>' : r < 7 ? '\n' : static_cast<char>(rng() & 0xFF);
    }
    const std::string xml = Doc(junk);
    const Compiled c = Compile(xml);
    EXPECT_GE(c.tg.size(), 415u);
  }
}

}  // namespace
}  // namespace nelvo::test
