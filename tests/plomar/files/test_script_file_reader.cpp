// Script file reader: round trips, results, append, damaged files.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <locale>

#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "tests/plomar/script/test_script_file_fixtures.h"
#include "tests/support/temp_base.h"

namespace plomar::scriptfile::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> GoldenLines(const std::string& name) {
  return platform::SplitLines(ReadBytes(kFiles / name));
}

// Sets the program's locale for one test and puts the old one back.
class ScopedLocale {
 public:
  // The old locale is stored before the change. An unknown name makes the std::locale constructor
  // throw before global() runs, so the program's locale is then unchanged and active_ stays false.
  explicit ScopedLocale(const char* name) : old_(std::locale()) {
    try {
      std::locale::global(std::locale(name));
      active_ = true;
    } catch (const std::runtime_error&) {
    }
  }
  // Runs on the early return of a failed ASSERT as well, so a comma locale can't leak into later
  // tests.
  ~ScopedLocale() { std::locale::global(old_); }
  bool active() const { return active_; }

 private:
  std::locale old_;
  bool active_ = false;
};

TEST(ScriptFileReader, RoundTripUnderBothDecimalSeparators) {
  FillPalette();
  for (const char* locale : {"C", "de_DE.utf8"}) {
    ScopedLocale scoped(locale);
    // The German locale may not be installed on the machine; that round is then skipped, while "C"
    // is always available.
    if (!scoped.active()) continue;
    SCOPED_TRACE(locale);
    ScriptDocument loaded;
    const LoadResult result = LinesToScript(GoldenLines("rich.lst"), loaded);
    ASSERT_EQ(result.Result, kLoadOk);
    // The revision is 1 * 10000 + 2 * 100 + 36 for the header's 1.2.36.
    EXPECT_EQ(result.Revision, 10236);
    ExpectSameScript(RichScript(), loaded);
    // The loaded streams take the palette colours and a sample rate.
    EXPECT_EQ(loaded.Streams[1].DataStream[0].Enable, 1);
    // Comes to 384: 12288000 / 64 is 192000, times 0.002.
    EXPECT_DOUBLE_EQ(loaded.Streams[0].DataStream[0].fSampleRate, 0.002 * 1 * 12288000 / 64);
    // Compared byte for byte, so a number written with a decimal comma under the German locale
    // would fail here.
    EXPECT_EQ(Joined(ScriptToLines(loaded)), ReadBytes(kFiles / "rich.lst"));
  }
}

TEST(ScriptFileReader, BlankScriptRoundTripsAndAnyLineEndReads) {
  std::string text = ReadBytes(kFiles / "blank.lst");
  // Loading over a filled script shows what a load replaces and what it leaves: anything the
  // reader failed to reset would still hold rich values.
  ScriptDocument loaded = RichScript();
  ASSERT_EQ(LinesToScript(platform::SplitLines(text), loaded).Result, kLoadOk);
  ScriptDocument blank = BlankScript();
  blank.Devices = RichScript().Devices;  // "-1" keeps the devices held before
  blank.ScriptDef = "";
  ExpectSameScript(blank, loaded);
  std::string lf;
  for (char c : text) {
    // Drops the carriage returns, so the same text is read with bare line feeds. Writing it again
    // must still give the bytes of the fixture.
    if (c != '\r') lf.push_back(c);
  }
  ScriptDocument fromLf;
  ASSERT_EQ(LinesToScript(platform::SplitLines(lf), fromLf).Result, kLoadOk);
  EXPECT_EQ(Joined(ScriptToLines(fromLf)), text);
}

TEST(ScriptFileReader, HeaderResults) {
  struct Case {
    const char* header;
    int64_t result;
    int64_t revision;
  };
  const Case cases[] = {
      {"[ZiravOvor][Plomar][Rev 2.0.0] Event List", kLoadRevision, 0},
      {"[ZiravOvor] only", kLoadFormat, 0},
      {"[Plomar] Event List", kLoadFormat, 0},
      {"", kLoadFormat, 0},
      {"[ZiravOvor][Plomar] Event List", kLoadOk, 0},
      {"[ZiravOvor][Plomar][Rev] Event List", kLoadRevision, 0},
  };
  for (const Case& c : cases) {
    ScriptDocument doc = RichScript();
    // The two lines after the header are no valid body. Even the header without a revision, which
    // is accepted with revision 0, must leave the script untouched, so they are not taken as
    // content.
    const LoadResult result = LinesToScript({c.header, "1", "2"}, doc);
    EXPECT_EQ(result.Result, c.result) << c.header;
    EXPECT_EQ(result.Revision, c.revision) << c.header;
    ExpectSameScript(RichScript(), doc);
  }
  EXPECT_EQ(RevisionOf("1.2.36"), 10236);
  EXPECT_EQ(RevisionOf("1.0.5"), 10005);
  // The middle part is multiplied by 100 and not limited to one digit: 10000 + 10 * 100 + 3 =
  // 11003.
  EXPECT_EQ(RevisionOf("1.10.3"), 11003);
  EXPECT_EQ(RevisionOf("12.0.0"), 10000);
  ScriptDocument doc;
  std::vector<std::string> lines = GoldenLines("blank.lst");
  // The two tags may come in either order with spaces between them, and blanks around the version
  // number are ignored.
  lines[0] = "[Plomar] [ZiravOvor] [Rev   1.2.36  ] whatever";
  EXPECT_EQ(LinesToScript(lines, doc).Revision, 10236);
}

TEST(ScriptFileReader, MissingFileIsReportedAndNothingChanges) {
  qvo::test::TempBase base;
  ScriptDocument doc = RichScript();
  // A null path and a path to nothing give the same result, and neither changes the script.
  EXPECT_EQ(LoadScriptFile(nullptr, doc).Result, kLoadNotFound);
  const fs::path missing = base / "none.lst";
  EXPECT_EQ(LoadScriptFile(&missing, doc).Result, kLoadNotFound);
  ExpectSameScript(RichScript(), doc);
  const fs::path golden = kFiles / "rich.lst";
  ScriptDocument loaded;
  EXPECT_EQ(LoadScriptFile(&golden, loaded).Result, kLoadOk);
  ExpectSameScript(RichScript(), loaded);
}

// Every cut of the file either loads (the closing sections end at the end of
// the file) or is refused whole: the script held before stays untouched.
TEST(ScriptFileReader, TruncatedFileNeverLeavesAHalfLoadedScript) {
  const std::vector<std::string> lines = GoldenLines("rich.lst");
  const ScriptDocument before = BlankScript();
  size_t refused = 0;
  // Runs from the header alone up to one line short of the whole file. The whole file is covered
  // by the round trip.
  for (size_t keep = 1; keep < lines.size(); ++keep) {
    const std::vector<std::string> cut(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(keep));
    ScriptDocument doc = before;
    const LoadResult result = LinesToScript(cut, doc);
    if (result.Result == kLoadDamaged) {
      ++refused;
      // A refusal must name a line, since the message shown to the user is built from it.
      EXPECT_GT(result.FailedLine, 0);
      ASSERT_NO_FATAL_FAILURE(ExpectSameScript(before, doc)) << keep;
    } else {
      EXPECT_EQ(result.Result, kLoadOk) << keep;
    }
  }
  // Guards against a reader that accepts cut files too readily: more than half of the cuts have to
  // be refused.
  EXPECT_GT(refused, lines.size() / 2);
}

TEST(ScriptFileReader, DamagedCountsAreRefused) {
  const std::vector<std::string> golden = GoldenLines("rich.lst");
  // Returns the index of the first line that equals the text, or golden.size() when there is none.
  // The cases reach the line they damage by an offset from such a landmark.
  auto find = [&golden](const std::string& line, size_t from = 0) {
    for (size_t i = from; i < golden.size(); ++i) {
      if (golden[i] == line) return i;
    }
    return golden.size();
  };
  struct Case {
    const char* what;
    size_t line;
    const char* value;
  };
  const size_t fullOp = find("USER DEFINED");
  const size_t frameStart = find("Frame Start");
  // Each case changes one line. The stream count sits at index 26 + 1 + 9 + 2 + 18 + 0 = 56. In
  // the slot case, a line's second value is stored nine slots after its first, so parameter 7
  // would need slot 7 + 9 = 16, past the last one, 15. In a criterion line the first number picks
  // the operation and the second the frame, where -1 is accepted.
  const Case cases[] = {
      {"content with 17 parameters", find("Set PDM Input Port") + 1, "17"},
      {"operation with 17 parameters", fullOp + 2, "17"},
      {"frame with 10 parameters", find("P0") - 1, "10"},
      {"set of 258 streams", 26 + 1 + 3 * 3 + 2 + (3 + 3 * 5) + 2 * 0, "258"},
      {"huge operation count", frameStart - 1, "999999999999"},
      {"second value past slot 15", fullOp + 3 + 3 * 7 + 1, "1,2"},
      {"criterion of a missing operation", find("2,-1,0,14,0,1,255"), "99,-1,0,14,0,1,255"},
      {"criterion of a missing frame", find("2,-1,0,14,0,1,255"), "2,5,0,14,0,1,255"},
      {"block entry of a missing operation", find("6:A=1,B=2"), "42:x"},
      {"date with two parts", find("5/3/2019"), "5/3"},
  };
  for (const Case& c : cases) {
    // The index must lie inside the list before the line is overwritten below.
    ASSERT_LT(c.line, golden.size()) << c.what;
    std::vector<std::string> lines = golden;
    lines[c.line] = c.value;
    ScriptDocument doc = BlankScript();
    const LoadResult result = LinesToScript(lines, doc);
    EXPECT_EQ(result.Result, kLoadDamaged) << c.what;
    // The damage may sit far down the file, after much has been read well, and still none of it
    // may reach the script.
    ExpectSameScript(BlankScript(), doc);
  }
}

TEST(ScriptFileReader, AppendAddsAfterTheCurrentScript) {
  ScriptDocument doc = BlankScript();
  doc.Settings.iSWLevel = 1234;
  doc.Settings.iClockGear = 3;
  // Two operations are held before the append, so the file's operation n must end up at n + 2.
  doc.EventList = {MakeEvent("Loop Begin", "6", {{"Repeat (CNT)", "5"}}), MakeEvent("Loop End", "6", {})};
  doc.EventList[0].TestCriterions.push_back({0, 12, 0, 0, 255});
  doc.EventList[0].strBlockData = {"keep"};
  doc.ScriptCriterions = {{0, 1, 2, 3, 255}};
  doc.ChannelContent.resize(2);
  doc.ChannelContent[0].Name = "Set PDM Input Port";
  doc.Streams[2].iBusFrequency = 777;
  doc.ScriptVar = "X=1";
  ReadOptions append;
  append.Append = true;
  ASSERT_EQ(LinesToScript(GoldenLines("rich.lst"), doc, append).Result, kLoadOk);
  const ScriptDocument rich = RichScript();
  // Settings, contents, library and post-processing options stay.
  EXPECT_EQ(doc.Settings.iSWLevel, 1234);
  EXPECT_EQ(doc.Settings.iClockGear, 3);
  EXPECT_EQ(doc.ChannelContent.size(), 2u);
  EXPECT_EQ(doc.Streams[2].iBusFrequency, 777);
  EXPECT_EQ(doc.iInsertPing, 0);
  ASSERT_EQ(doc.EventList.size(), 2 + rich.EventList.size());
  EXPECT_EQ(doc.EventList[0].TestCriterions.size(), 1u);
  EXPECT_EQ(doc.EventList[0].strBlockData, std::vector<std::string>{"keep"});
  // The file numbers operations from its own start. Its criteria for operation 2 belong at index 4
  // and its block data for operation 6 at index 8; without the shift they would land on the wrong
  // operations.
  EXPECT_EQ(doc.EventList[2 + 2].TestCriterions, rich.EventList[2].TestCriterions);
  EXPECT_EQ(doc.EventList[2 + 6].strBlockData, rich.EventList[6].strBlockData);
  ASSERT_EQ(doc.ScriptCriterions.size(), 1 + rich.ScriptCriterions.size());
  EXPECT_EQ(doc.ScriptCriterions[0].Parameter, 1);
  // Index 0 is the criterion held before, so index 2 is the second one from the file.
  EXPECT_EQ(doc.ScriptCriterions[2].Parameter, 17);
  // The file's devices and variables replace those held before.
  EXPECT_EQ(doc.Devices.size(), rich.Devices.size());
  EXPECT_EQ(doc.ScriptVar, rich.ScriptVar);
}

TEST(ScriptFileReader, OperationValueRuleForFilesWithoutEscapes) {
  std::vector<std::string> lines = GoldenLines("rich.lst");
  // Finds the name line of a parameter; its value is on the line after it, which the cases
  // overwrite.
  size_t text = 0;
  while (lines[text] != "Text (T)") ++text;
  ScriptDocument doc;
  struct Case {
    const char* line;
    const char* first;
    const char* second;
  };
  // A comma splits the line into slots 0 and 9, and both parts are trimmed: " a , b " gives "a"
  // and "b". A third part is dropped, so "a,b,c" gives the same. Without a comma nothing is
  // trimmed and "  keep  " stays as it is.
  const Case cases[] = {
      {" a , b ", "a", "b"}, {"a,b,c", "a", "b"}, {",b,c", "", "b"}, {"a,", "a", ""}, {"  keep  ", "  keep  ", ""},
  };
  for (const Case& c : cases) {
    lines[text + 1] = c.line;
    ASSERT_EQ(LinesToScript(lines, doc).Result, kLoadOk);
    EXPECT_EQ(doc.EventList[3].ParameterValue[0], c.first) << c.line;
    EXPECT_EQ(doc.EventList[3].ParameterValue[9], c.second) << c.line;
  }
}

TEST(ScriptFileReader, AutomatorTagsAreReplacedInValueLines) {
  std::vector<std::string> lines = GoldenLines("rich.lst");
  size_t row = 0;
  while (lines[row] != "Row Control (ROW)") ++row;
  // Carries a tag and a second value in one line, so the test sees that replacing the tag leaves
  // the split at the comma intact.
  lines[row + 1] = "%ROW1,1";
  size_t da = 0;
  while (lines[da] != "Value, with comma") ++da;
  da -= 2;  // the WRITE frame's device address
  lines[da] = "%DA1 %DA1";
  ReadOptions options;
  // An entry replaces one occurrence, in list order: "%DA1 %DA1" becomes "7 %DA1" and then "7 9".
  // The entry without a percent sign is passed over; if it were used, the second tag would turn
  // into "%x" and the last entry would find nothing.
  options.AutomatorTags = {{"%DA1", "7"}, {"DA1", "x"}, {"%ROW1", "0 - 48 Rows"}, {"%DA1", "9"}};
  int expanded = 0;
  options.ExpandMacro = [&expanded](MsgEvent&, const ScriptDocument&) { ++expanded; };
  ScriptDocument doc;
  ASSERT_EQ(LinesToScript(lines, doc, options).Result, kLoadOk);
  // With AutomatorReplace at its default the tags stay as text and the macro callback isn't
  // called, though both are supplied.
  EXPECT_EQ(doc.EventList[0].ParameterValue[1], "%ROW1");
  EXPECT_EQ(expanded, 0);
  options.AutomatorReplace = 1;
  ASSERT_EQ(LinesToScript(lines, doc, options).Result, kLoadOk);
  EXPECT_EQ(doc.EventList[0].ParameterValue[1], "0 - 48 Rows");
  // The tag has become the first value, and the 1 after the comma sits nine slots further on, at
  // 10.
  EXPECT_EQ(doc.EventList[0].ParameterValue[10], "1");
  EXPECT_EQ(doc.EventList[2].Frames[0].ParameterValue[0], "7 9");
  // The first load added nothing to the counter, so these ten calls belong to the second load
  // alone.
  EXPECT_EQ(expanded, 10);
}

}  // namespace
}  // namespace plomar::scriptfile::test
