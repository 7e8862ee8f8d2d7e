// Stream library file (.ssl): round trip, header results, damaged files keep
// the library held before.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "plomar/files/stream_library.h"
#include "tests/plomar/script/test_script_file_fixtures.h"
#include "tests/support/temp_base.h"

namespace plomar::scriptfile::test {
namespace {

namespace fs = std::filesystem;

// Writes the four stream sets of the rich script to library lines and reads them back, from memory
// and from disk. The round trip compares the result with the source sets, the golden file and the
// rates a script file load gives. The other tests feed hand-made or shortened lines to the reader
// and check its result code, and that a refused load leaves the caller's sets untouched.
StreamSets RichSets() { return RichScript().Streams; }

TEST(StreamLibrary, FileRoundTripsAndMatchesGolden) {
  FillPalette();
  const std::vector<std::string> lines = StreamLibraryToLines(RichSets());
  EXPECT_EQ(lines[0], "[ZiravOvor][Plomar][Rev 1.2.36] Stream Library");
  // One header, four lines for each of the four sets, and 15 lines for each of the 12 streams: 197
  // lines.
  ASSERT_EQ(lines.size(), 1u + 16 + 15 * 12);
  // The rewrite happens before the comparison, so a run with the variable set accepts whatever the
  // writer produces.
  if (std::getenv("QVO_WRITE_GOLDEN") != nullptr) {
    std::ofstream(kFiles / "rich.ssl", std::ios::binary) << Joined(lines);
  }
  EXPECT_EQ(Joined(lines), ReadBytes(kFiles / "rich.ssl"));

  qvo::test::TempBase base;
  const fs::path file = base / "lib.ssl";
  ASSERT_EQ(SaveStreamLibrary(&file, RichSets()), kLibraryOk);
  StreamSets loaded;
  const LibraryLoad load = LoadStreamLibrary(&file, loaded);
  ASSERT_EQ(load.Result, kLibraryOk);
  // ExpectSameScript compares whole documents, so the sets are wrapped in two otherwise blank
  // ones.
  ScriptDocument a;
  ScriptDocument b;
  a.Streams = RichSets();
  b.Streams = loaded;
  ExpectSameScript(a, b);
  // Slot colours follow a stream's position within its own set, so set 1 starts again at the first
  // palette entry.
  EXPECT_EQ(loaded[0].DataStream[5].SlotColor, Module1::ColorSet[5]);
  EXPECT_EQ(loaded[1].DataStream[0].SlotColor, Module1::ColorSet[0]);
  EXPECT_EQ(loaded[0].DataStream[5].Enable, 1);
  // The file stores no rate: each stream's comes from its set's bus clock,
  // as a script file's does.
  ScriptDocument script;
  ASSERT_EQ(LinesToScript(ScriptToLines(a), script).Result, kLoadOk);
  for (size_t set = 0; set < 4; ++set) {
    ASSERT_EQ(loaded[set].DataStream.size(), script.Streams[set].DataStream.size());
    for (size_t k = 0; k < loaded[set].DataStream.size(); ++k) {
      const Stream& s = loaded[set].DataStream[k];
      EXPECT_DOUBLE_EQ(s.fSampleRate, script.Streams[set].DataStream[k].fSampleRate) << set << " " << k;
      // A zero in any of these three gives no meaningful rate, so only the remaining streams must
      // have a positive one.
      if (s.iSampleInterval != 0 && loaded[set].iBusFrequency != 0 && s.iBlockGroupCount != 0) {
        EXPECT_GT(s.fSampleRate, 0.0) << set << " " << k;
      }
    }
  }
  // With a group count of 1, a bus frequency of 24576000 and an interval of 256 this gives 0.002 *
  // 24576000 / 256 = 192.
  EXPECT_DOUBLE_EQ(loaded[0].DataStream[5].fSampleRate,
                   0.002 * static_cast<double>(loaded[0].DataStream[5].iBlockGroupCount) *
                       static_cast<double>(loaded[0].iBusFrequency) /
                       static_cast<double>(loaded[0].DataStream[5].iSampleInterval));
  EXPECT_EQ(Joined(StreamLibraryToLines(loaded)), Joined(lines));
}

TEST(StreamLibrary, HeaderResultsLeaveTheLibraryAlone) {
  struct Case {
    const char* header;
    int64_t result;
    bool headerOnly;
  };
  // A header without a revision counts as success but sets HeaderOnly, so callers must check both
  // fields before they take the sets as loaded.
  const Case cases[] = {
      {"[ZiravOvor][Plomar][Rev 1.2.36] Event List", kLibraryFormat, false},
      {"[Plomar] Stream Library", kLibraryFormat, false},
      {"[ZiravOvor][Plomar][Rev 2.0.0] Stream Library", kLibraryRevision, false},
      {"[ZiravOvor][Plomar][Rev] Stream Library", kLibraryRevision, false},
      {"[ZiravOvor][Plomar] Stream Library", kLibraryOk, true},
  };
  for (const Case& c : cases) {
    StreamSets sets = RichSets();
    const LibraryLoad load = StreamLibraryFromLines({c.header, "0", "1", "2", "3"}, sets);
    EXPECT_EQ(load.Result, c.result) << c.header;
    EXPECT_EQ(load.HeaderOnly, c.headerOnly) << c.header;
    EXPECT_EQ(sets[0].DataStream.size(), 11u);
  }
  // 10.0.0 has to load although 2.0.0 is refused above, so the accepted revisions are not a simple
  // numeric range.
  for (const char* accepted : {"1.0.0", "1.99.7", "10.0.0"}) {
    StreamSets sets;
    const std::string header = std::string("[ZiravOvor][Plomar][Rev ") + accepted + "] Stream Library";
    std::vector<std::string> lines{header};
    // The smallest complete library: four sets of four lines, each with a stream count of 0 and 7
    // in its other fields.
    for (int i = 0; i < 16; ++i) lines.push_back(i % 4 == 0 ? "0" : "7");
    EXPECT_EQ(StreamLibraryFromLines(lines, sets).Result, kLibraryOk) << accepted;
    EXPECT_EQ(sets[3].iFrameRows, 7);
  }
  qvo::test::TempBase base;
  StreamSets sets;
  EXPECT_EQ(LoadStreamLibrary(nullptr, sets).Result, kLibraryNotFound);
  const fs::path missing = base / "none.ssl";
  EXPECT_EQ(LoadStreamLibrary(&missing, sets).Result, kLibraryNotFound);
  EXPECT_EQ(SaveStreamLibrary(nullptr, sets), kLibraryNoFileSave);
}

TEST(StreamLibrary, DamagedFileKeepsTheOldLibrary) {
  const StreamSets rich = RichSets();
  const std::vector<std::string> good = StreamLibraryToLines(rich);
  // Cut short anywhere inside the sets, or one set claiming 258 streams.
  for (size_t keep = 1; keep < good.size(); ++keep) {
    StreamSets sets = rich;
    const LibraryLoad load =
        StreamLibraryFromLines(std::vector<std::string>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep)),
                               sets);
    EXPECT_EQ(load.Result, kLibraryDamaged) << keep;
    EXPECT_EQ(sets[0].DataStream.size(), 11u);
    EXPECT_EQ(sets[1].DataStream[0].Name, "  Mic, left  ");
  }
  std::vector<std::string> many = good;
  // The line after the header is the stream count of set 0.
  many[1] = "258";
  StreamSets sets = RichSets();
  EXPECT_EQ(StreamLibraryFromLines(many, sets).Result, kLibraryDamaged);
  EXPECT_EQ(sets[0].iNumberOfStream, 11);
}

TEST(StreamLibrary, LineValues) {
  // Set 0 claims -2 streams, which is kept as the count but brings no stream lines, so set 1
  // begins four lines later. Its single stream takes the name, the colour, the ID and the twelve
  // numbers added below; the last eight zeros are sets 2 and 3.
  std::vector<std::string> lines{"[ZiravOvor][Plomar][Rev 1.2.36] Stream Library", "-2", "1", "2", "3", "1", "5",
                                 "6", "7", "  name with blanks  ", "not a colour", "300"};
  for (int i = 0; i < 12; ++i) lines.push_back(std::to_string(-i));
  for (int i = 0; i < 8; ++i) lines.push_back("0");
  StreamSets sets;
  ASSERT_EQ(StreamLibraryFromLines(lines, sets).Result, kLibraryOk);
  EXPECT_EQ(sets[0].iNumberOfStream, -2);
  EXPECT_TRUE(sets[0].DataStream.empty());
  ASSERT_EQ(sets[1].DataStream.size(), 1u);
  EXPECT_EQ(sets[1].DataStream[0].Name, "  name with blanks  ");
  // Only the low byte of the ID is kept: 300 - 256 = 44.
  EXPECT_EQ(sets[1].DataStream[0].ID, 44);
  EXPECT_EQ(sets[1].DataStream[0].iDataType, -11);
  EXPECT_EQ(LineInteger("-1"), -1);
  // Leading blanks are skipped and reading stops at the first character that is not a digit; an
  // empty line counts as 0.
  EXPECT_EQ(LineInteger(" 12abc"), 12);
  EXPECT_EQ(LineInteger(""), 0);
}

}  // namespace
}  // namespace plomar::scriptfile::test
