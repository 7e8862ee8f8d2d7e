// Stream references ("A12 - Mic") mean one stream to every reader: the
// macros, the stream list and the files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library_streams.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/files/script_file.h"
#include "plomar/script/stream_library_upkeep.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

TEST(StreamReference, ReadsEveryDigitOfTheIndex) {
  struct Case {
    const char* text;
    int64_t set;
    int64_t stream;
    size_t length;
    bool hasIndex;
  };
  const Case cases[] = {
      {"A0 - Mic", 0, 0, 2, true},
      {"A12 - Mic", 0, 12, 3, true},
      {"D256", 3, 256, 4, true},
      {"B010 - x", 1, 10, 4, true},
      {"None", 'N' - 'A', 0, 1, false},
      {"a3", 'a' - 'A', 3, 2, true},
      {"C", 2, 0, 1, false},
      {"C x", 2, 0, 1, false},
      {"", -1, 0, 0, false},
      // Too many digits for any set: the index saturates, never wraps.
      {"A99999999999999999999999", 0, INT64_MAX, 24, true},
  };
  for (const Case& c : cases) {
    const StreamReference ref = ReadStreamReference(c.text);
    EXPECT_EQ(ref.Set, c.set) << c.text;
    EXPECT_EQ(ref.Stream, c.stream) << c.text;
    EXPECT_EQ(ref.Length, c.length) << c.text;
    EXPECT_EQ(ref.HasIndex, c.hasIndex) << c.text;
  }
}

// Set A holds 13 streams, each recognisable by its values; the references
// are the ones filing answers.
class StreamsTenAndAbove : public StoreTest {
 protected:
  static Stream Numbered(int64_t j) {
    Stream s;
    s.Name = "S" + std::to_string(j);
    s.iFrameRows = 5;
    s.iFrameCols = 3;
    s.iSampleLength = j + 2;  // CONFIGURE DATA PORT frame 1: j + 1
    s.iBlockGroupCount = 1;
    s.iNbrOfChannels = j % 8 + 1;
    // 48 kHz at stream 10, 32 kHz elsewhere, a distinct clock code; a script
    // file gives the rate back from the interval on 12.288 MHz.
    s.iSampleInterval = j == 10 ? 512 : 768;
    s.fSampleRate = j == 10 ? 48.0 : 32.0;
    return s;
  }
  void SetUp() override {
    StoreTest::SetUp();
    Module1::ColorSet.assign(257, 0);
    for (int64_t j = 0; j < 13; ++j) refs.push_back(scriptfile::AddStreamToLibrary(sets, Numbered(j)));
    ASSERT_EQ(refs[12], "A12");
    settings.iPDMSetup = 4;
  }
  // The library of the document becomes the program's library.
  static void UseLibrary(const scriptfile::StreamSets& library) {
    for (size_t i = 0; i < 4; ++i) Module1::Streams[i] = std::make_unique<StreamCollection>(library[i]);
  }
  static MsgEvent DataPort(const std::string& reference) {
    Messages::F_DataPortSetup();
    MsgEvent e = Messages::EventList.back();
    e.ParameterValue[1] = "1 - Data Port 1";
    e.ParameterValue[4] = reference;
    return e;
  }
  static MsgEvent PcmoClock(const std::string& reference) {
    Messages::F_SetPcmoClock();
    MsgEvent e = Messages::EventList.back();
    e.ParameterValue[0] = reference;
    return e;
  }
  static MsgEvent StartStream(const std::string& reference) {
    Messages::F_StartStream();
    MsgEvent e = Messages::EventList.back();
    e.ParameterValue[0] = reference;
    return e;
  }
  // What each operation shows of the stream it names.
  void ExpectStreams(std::vector<MsgEvent>& events) {
    ASSERT_EQ(events.size(), 3u);
    for (MsgEvent& e : events) ASSERT_EQ(SetMacroParameters(e, settings), MacroResult::kDone) << e.Name;
    EXPECT_EQ(events[0].ParameterValue[4], "A12 - S12");
    EXPECT_EQ(events[0].Frames[1].ParameterValue[2], "0x0D");  // sample length 14 - 1
    EXPECT_EQ(events[1].ParameterValue[0], "A10 - S10");
    EXPECT_EQ(events[1].Frames[0].ParameterValue[2], "0xB3");  // 48 kHz on 12.288 MHz
    EXPECT_EQ(events[2].ParameterCount, 11 % 8 + 1 + 1);      // stream 11's channels
  }

  scriptfile::StreamSets sets;
  std::vector<std::string> refs;
  MacroSettings settings;
};

TEST_F(StreamsTenAndAbove, MacrosTakeTheStreamTheReferenceNames) {
  UseLibrary(sets);
  std::vector<MsgEvent> events = {DataPort(refs[12] + " - S12"), PcmoClock(refs[10] + " - S10"),
                                  StartStream(refs[11] + " - S11")};
  ExpectStreams(events);
}

TEST_F(StreamsTenAndAbove, AScriptWrittenAndReadAgainKeepsItsStreams) {
  scriptfile::ScriptDocument doc;
  doc.Streams = sets;
  doc.EventList = {DataPort(refs[12] + " - S12"), PcmoClock(refs[10] + " - S10"), StartStream(refs[11] + " - S11")};
  Module1::ColorSet.assign(257, 0);
  Content tg;
  tg.Name = "Set TG Stream";
  tg.ParameterCount = 2;
  tg.ParameterValue[0] = refs[12] + " - old name";
  doc.ChannelContent = {Content(), Content(), tg};

  scriptfile::ScriptDocument loaded;
  ASSERT_EQ(scriptfile::LinesToScript(scriptfile::ScriptToLines(doc), loaded).Result, scriptfile::kLoadOk);
  UseLibrary(loaded.Streams);
  ExpectStreams(loaded.EventList);
  // The stream list upkeep reads the same stream as the macros.
  RecordingRows rows;
  for (int64_t k = 0; k < 3; ++k) rows.AddFolderRow(std::to_string(k));
  scriptfile::StreamListRefresh(loaded.ChannelContent, loaded.Streams, rows);
  EXPECT_EQ(loaded.ChannelContent[2].ParameterValue[0], "A12 - S12");
  EXPECT_EQ(loaded.ChannelContent[2].ParameterCount, 12 % 8 + 1 + 2);
}

}  // namespace
}  // namespace plomar::test
