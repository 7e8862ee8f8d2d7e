// Stream list upkeep and filing streams into the library.
#include <gtest/gtest.h>

#include "platform/services.h"
#include "plomar/model/module1.h"
#include "plomar/script/stream_library_upkeep.h"
#include "tests/plomar/script/recording_view.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::scriptfile::test {
namespace {

using plomar::test::RecordingRows;

// Checks how stream list entries and stream sets stay in step: parsing references, refreshing
// entries from their definitions, deleting entries, and filing new streams into a set. Each list
// starts with the two PDM port entries, so the first reference given lands at index 2. RowsFor
// then makes one grid row per entry, which lets a row number double as an index into the contents.
// The filing tests work on StreamSets directly and end with a full set going through save and
// load.
std::vector<Content> Contents(std::vector<std::string> references) {
  std::vector<Content> contents(2);
  contents[0].Name = "Set PDM Input Port";
  contents[1].Name = "Set PDM Output Port";
  for (const std::string& ref : references) {
    Content c;
    c.Name = "Set TG Stream";
    c.ParameterCount = 4;
    c.ParameterValue[0] = ref;
    c.ParameterValue[2] = "kept";
    contents.push_back(c);
  }
  return contents;
}

RecordingRows RowsFor(const std::vector<Content>& contents) {
  RecordingRows rows;
  for (size_t i = 0; i < contents.size(); ++i) rows.AddFolderRow(std::to_string(i));
  return rows;
}

TEST(StreamLibraryUpkeep, ReferencesReadTheFullIndex) {
  struct Case {
    const char* ref;
    bool ok;
    int64_t set;
    int64_t stream;
  };
  // Valid sets are the capitals A to D followed by at least one digit. E and @ lie just outside
  // that range on either side, and "B - x" has a set but no index.
  const Case cases[] = {{"A12 - Mic", true, 0, 12}, {"D0", true, 3, 0}, {"none", false, 0, 0}, {"", false, 0, 0},
                        {"E1 - x", false, 0, 0},    {"@1", false, 0, 0},  {"B - x", false, 0, 0}};
  for (const Case& c : cases) {
    int64_t set = 0;
    int64_t stream = 0;
    size_t length = 0;
    EXPECT_EQ(ParseStreamReference(c.ref, set, stream, length), c.ok) << c.ref;
    // The outputs are checked only on success; nothing here fixes what they hold after a failed
    // parse.
    if (c.ok) {
      EXPECT_EQ(set, c.set);
      EXPECT_EQ(stream, c.stream);
    }
  }
}

TEST(StreamLibraryUpkeep, RefreshFollowsTheDefinition) {
  StreamSets sets = RichScript().Streams;
  // Streams 10 and 1 get different names, so reading only the first digit of A10 would show up as
  // "A1 - One".
  sets[0].DataStream[10].Name = "Renamed";
  sets[0].DataStream[10].iNbrOfChannels = 4;
  sets[0].DataStream[1].Name = "One";
  sets[0].DataStream[1].iNbrOfChannels = 20;
  std::vector<Content> contents = Contents({"A10 - Old", "A1 - Old", "B1 - x", "None", "F0"});
  RecordingRows rows = RowsFor(contents);
  rows.Expand(2, 3);
  StreamListRefresh(contents, sets, rows);
  EXPECT_EQ(contents[2].ParameterValue[0], "A10 - Renamed");  // not repointed to stream 1
  // Four channels plus two leading parameters make 6, so the feeds occupy indexes 2 to 5.
  EXPECT_EQ(contents[2].ParameterCount, 6);
  EXPECT_EQ(contents[2].ParameterName[5], "Channel 4 feed (Ch4)");
  EXPECT_EQ(contents[2].ParameterValue[2], "kept");
  // Index 3 was already within the old count of 4 but had no value, so it gets the default feed,
  // while "kept" at index 2 survives.
  EXPECT_EQ(contents[2].ParameterValue[3], "Sine: 1kHz; -3dBFs");
  EXPECT_EQ(rows.CellText(2, 2), contents[2].Summary());
  EXPECT_TRUE(rows.IsExpanded(2));
  EXPECT_EQ(contents[3].ParameterValue[0], "A1 - One");
  // 20 channels would need 22 parameters, but the count stops at 16.
  EXPECT_EQ(contents[3].ParameterCount, 16);  // 20 channels, 14 feeds fit
  EXPECT_EQ(contents[4].ParameterValue[0], "B1 - x");  // set B holds one stream
  EXPECT_EQ(contents[4].ParameterCount, 4);
  EXPECT_EQ(contents[6].ParameterValue[0], "F0");
}

TEST(StreamLibraryUpkeep, DeleteRemovesFromTheHighestIndexAndRenumbers) {
  std::vector<Content> contents = Contents({"c2", "c3", "c4", "c5"});
  RecordingRows rows = RowsFor(contents);
  // Index 0 is a port entry and stays although selected. Removing 2 first would move c4 to index
  // 3, and the later removal at 4 would then take c5 instead.
  DeleteSelectedStreams(contents, rows, {2, 4, 0}, 2);
  ASSERT_EQ(contents.size(), 4u);
  EXPECT_EQ(contents[2].ParameterValue[0], "c3");
  EXPECT_EQ(contents[3].ParameterValue[0], "c5");
  ASSERT_EQ(rows.RowCount(), 4);
  for (int64_t r = 0; r < 4; ++r) EXPECT_EQ(rows.CellText(r, 0), std::to_string(r));
  DeleteSelectedStreams(contents, rows, {2}, 2);
  EXPECT_EQ(contents.size(), 3u);
  // With c3 gone, c5 moves up to row 2 and the selection is on it.
  EXPECT_TRUE(rows.rows[2].selected);
}

TEST(StreamLibraryUpkeep, FilingChoosesTheSetByFrameShape) {
  Module1::ResetGlobals();
  StreamSets sets;
  sets[0].iFrameRows = 0;  // 48 rows, 2 columns
  sets[0].DataStream.push_back(Stream());
  sets[0].iNumberOfStream = 1;
  sets[1].iFrameRows = 3;
  sets[1].iFrameColumns = 3;
  sets[1].DataStream.push_back(Stream());
  sets[1].iNumberOfStream = 1;
  // The odd frequency shows whether set C is initialised when the first stream of a new shape is
  // filed there.
  sets[2].iBusFrequency = 5;
  Stream s;
  s.Name = "New";
  s.iFrameRows = 1;
  s.iFrameCols = 2;
  int64_t shownSet = -1;
  // A and B hold streams of other shapes, so the 1 by 2 stream takes the first set without
  // streams, C, and the callback receives that set's index.
  EXPECT_EQ(AddStreamToLibrary(sets, s, [&shownSet](int64_t set, int64_t) { shownSet = set; }), "C0");
  EXPECT_EQ(shownSet, 2);
  EXPECT_EQ(sets[2].iBusFrequency, 12288000);
  EXPECT_EQ(Module1::GetRows(sets[2].iFrameRows), Module1::GetRows(1));
  EXPECT_EQ(sets[2].iFrameColumns, 2);
  // Set C now has the matching shape, so the same stream is appended to it rather than opening set
  // D.
  EXPECT_EQ(AddStreamToLibrary(sets, s), "C1");
  EXPECT_EQ(sets[2].DataStream[1].ID, 1);
  EXPECT_EQ(sets[2].iNumberOfStream, 2);
  // A matching set without streams keeps its bus frequency.
  sets[3].iFrameRows = 7;
  sets[3].iBusFrequency = 77;
  s.iFrameRows = 7;
  s.iFrameCols = 0;
  EXPECT_EQ(AddStreamToLibrary(sets, s), "D0");
  EXPECT_EQ(sets[3].iBusFrequency, 77);
  s.iFrameRows = 9;
  s.iFrameCols = 5;
  EXPECT_EQ(AddStreamToLibrary(sets, s), "");  // every set holds streams
}

// Catches messages for as long as the object lives. The destructor is needed because the sink is a
// global pointer that would otherwise outlive the log; it installs null rather than any earlier
// sink.
struct MessageLog : platform::MessageSink {
  MessageLog() { platform::SetMessageSink(this); }
  ~MessageLog() override { platform::SetMessageSink(nullptr); }
  void Message(const std::string& text, const std::string&) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

TEST(StreamLibraryUpkeep, AFullSetRefusesAnotherStreamAndStillLoads) {
  Module1::ResetGlobals();
  FillPalette();
  StreamSets sets;
  Stream s;
  s.iFrameRows = 5;
  s.iFrameCols = 3;
  // The first stream gives set A its shape and the rest match it, filling indexes 0 to 256. The
  // sample length repeats the index so that a stream can be recognised after loading.
  for (int64_t j = 0; j < kMaxStreamsPerSet; ++j) {
    s.Name = "S" + std::to_string(j);
    s.iSampleLength = j;
    ASSERT_EQ(AddStreamToLibrary(sets, s), "A" + std::to_string(j));
  }
  // Created only after the filling loop, so the single message expected below belongs to the
  // refused stream.
  MessageLog log;
  s.Name = "One too many";
  EXPECT_EQ(AddStreamToLibrary(sets, s), "");
  ASSERT_EQ(log.texts.size(), 1u);
  EXPECT_NE(log.texts[0].find("Set A"), std::string::npos);
  EXPECT_NE(log.texts[0].find("One too many"), std::string::npos);
  EXPECT_EQ(sets[0].iNumberOfStream, kMaxStreamsPerSet);
  EXPECT_EQ(sets[0].DataStream.size(), 257u);
  EXPECT_EQ(sets[1].iNumberOfStream, 0);  // not filed elsewhere either

  // The full set saves and loads again, alone and inside a script.
  StreamSets loaded;
  ASSERT_EQ(StreamLibraryFromLines(StreamLibraryToLines(sets), loaded).Result, kLibraryOk);
  ASSERT_EQ(loaded[0].DataStream.size(), 257u);
  EXPECT_EQ(loaded[0].DataStream[256].Name, "S256");
  EXPECT_EQ(loaded[0].DataStream[256].iSampleLength, 256);
  ScriptDocument doc = BlankScript();
  doc.Streams = sets;
  ScriptDocument back;
  ASSERT_EQ(LinesToScript(ScriptToLines(doc), back).Result, kLoadOk);
  ASSERT_EQ(back.Streams[0].DataStream.size(), 257u);
  EXPECT_EQ(back.Streams[0].DataStream[256].Name, "S256");

  // A set that grew past the limit by other means, or whose count claims
  // streams it does not hold, still saves what loads again.
  sets[0].DataStream.push_back(sets[0].DataStream.back());
  // Set A now holds and claims 258 streams, and set B below claims 3 but holds one. They load back
  // as 257, the limit, and 1, the number really held.
  sets[0].iNumberOfStream = 258;
  sets[1].DataStream.push_back(s);
  sets[1].iNumberOfStream = 3;
  ASSERT_EQ(StreamLibraryFromLines(StreamLibraryToLines(sets), loaded).Result, kLibraryOk);
  EXPECT_EQ(loaded[0].iNumberOfStream, 257);
  EXPECT_EQ(loaded[1].iNumberOfStream, 1);
  doc.Streams = sets;
  EXPECT_EQ(LinesToScript(ScriptToLines(doc), back).Result, kLoadOk);
}

}  // namespace
}  // namespace plomar::scriptfile::test
