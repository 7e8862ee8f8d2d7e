// Scripts built by the operation catalogue go through the file unchanged, and
// the reader takes the store's prototypes and port contents.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"
#include "plomar/script/scriptfile_store.h"
#include "tests/plomar/script/library_streams.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::scriptfile::test {
namespace {

class ScriptFileStore : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
    Messages::SetView(nullptr);
    Messages::CreatePrototypes();
  }
  void TearDown() override { Messages::ResetStore(); }
};

TEST_F(ScriptFileStore, EveryOperationKindRoundTrips) {
  using namespace Messages;
  ResetChannelContents();
  F_AddStream();
  for (auto builder : {F_Write, F_Read, F_Ping, F_UserDef, F_FrameBegin, F_LoopBegin, F_LoopEnd, F_BusReset,
                       F_StartStream, F_StopStream, F_AddComment, F_SetPDM, F_SetSSP, F_ClockPause, F_BlockBegin,
                       F_BlockEnd, F_LogBegin, F_LogEnd, F_SetFrameShape, F_DataPortSetup, F_DeviceEnumeration,
                       F_PrepareChannels, F_SendMessage, F_SetPageAddress, F_PrepareClockStop, F_ActivateClockStop,
                       F_ChangeClockGear, F_ConfigureChannels, F_SetPcmoClock}) {
    builder();
  }
  ASSERT_GE(EventList.size(), 29u);
  EventList[4].ParameterValue[11] = "1";  // COL of the Frame Start forced
  ScriptDocument written = BlankScript();
  ScriptFromStore(written);
  ASSERT_EQ(written.EventList.size(), EventList.size());
  const std::vector<std::string> lines = ScriptToLines(written);
  ScriptDocument read = BlankScript();
  ASSERT_EQ(LinesToScript(lines, read, StoreReadOptions(0, {})).Result, kLoadOk);
  ExpectSameScript(written, read);
  EXPECT_EQ(ScriptToLines(read), lines);

  ScriptToStore(std::move(read));
  EXPECT_EQ(EventItemCount, static_cast<int64_t>(written.EventList.size()));
  EXPECT_EQ(iStreamCount, 3);
  ASSERT_EQ(Module1::Streams.size(), 5u);
  EXPECT_NE(Module1::Streams[3], nullptr);
}

TEST_F(ScriptFileStore, OldLayoutGetsTheStorePortsAndPrototypes) {
  Messages::ResetChannelContents();
  Messages::F_AddStream();
  const std::vector<std::string> lines = platform::SplitLines(ReadBytes(kFiles / "rev_1_0_2.lst"));
  ScriptDocument doc = BlankScript();
  ASSERT_EQ(LinesToScript(lines, doc, StoreReadOptions(0, {})).Result, kLoadOk);
  ASSERT_EQ(doc.ChannelContent.size(), 3u);
  EXPECT_EQ(doc.ChannelContent[0].Name, "Set PDM Input Port");
  EXPECT_EQ(doc.ChannelContent[0].ParameterCount, 14);
  EXPECT_EQ(doc.ChannelContent[1].Name, "Set PDM Output Port");
  EXPECT_EQ(doc.EventList[1].Frames[1].Name, Messages::DumPingCmd.Name);
  EXPECT_EQ(doc.EventList[1].Frames[1].ParameterCount, Messages::DumPingCmd.ParameterCount);
  // Building the ports aside leaves the store's own contents alone.
  EXPECT_EQ(Messages::iStreamCount, 3);
  EXPECT_EQ(Messages::ChannelContent.size(), 3u);
}

// With literal replacement on, a replacing load expands its macros from the
// file's own library, connector mode and clock source, over a program whose
// library lacks the stream and whose set-up differs; an appending load skips
// those blocks and expands from the program's.
TEST_F(ScriptFileStore, ReplacementExpandsFromWhatTheFileGave) {
  Stream s;
  s.Name = "S";
  s.iSampleInterval = 96;
  s.iSampleLength = 16;
  plomar::test::AddLibraryStream(0, s);
  MacroSettings file;
  file.iPDMSetup = 4;
  file.iPCMClockMode = 2;
  file.iPCMDivider = 4;
  Messages::F_DataPortSetup();
  Messages::EventList.back().ParameterValue[4] = "A0 - S";
  Messages::F_SetPcmoClock();
  Messages::EventList.back().ParameterValue[0] = "A0 - S";
  for (MsgEvent& e : Messages::EventList) ASSERT_EQ(SetMacroParameters(e, file), MacroResult::kDone) << e.Name;
  ScriptDocument written = BlankScript();
  ScriptFromStore(written);
  written.Settings.iPDMSetup = file.iPDMSetup;
  written.Settings.iPCMClockMode = file.iPCMClockMode;
  const std::vector<std::string> lines = ScriptToLines(written);
  ASSERT_EQ(written.EventList[0].Frames[0].ParameterValue[1], "0x0102");
  ASSERT_NE(written.EventList[1].Frames[0].ParameterValue[2], "0x00");

  // The program: no stream in its library, another connector mode and
  // clock source; the MCLK divider, which no script carries, the same.
  Module1::Streams.clear();
  Module1::Streams.resize(5);
  MacroSettings program = file;
  program.iPDMSetup = 0;
  program.iPCMClockMode = 0;
  ScriptDocument read = BlankScript();
  ScriptFromStore(read);
  ASSERT_EQ(LinesToScript(lines, read, StoreReadOptions(1, program)).Result, kLoadOk);
  ASSERT_EQ(read.EventList.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.EventList[i].ParameterValue, written.EventList[i].ParameterValue) << i;
    ASSERT_EQ(read.EventList[i].Frames.size(), written.EventList[i].Frames.size()) << i;
    for (size_t k = 0; k < read.EventList[i].Frames.size(); ++k)
      EXPECT_EQ(read.EventList[i].Frames[k].ParameterValue, written.EventList[i].Frames[k].ParameterValue)
          << i << " frame " << k;
  }

  Messages::ResetStore();
  ScriptDocument appended = BlankScript();
  ScriptFromStore(appended);
  ReadOptions append = StoreReadOptions(1, program);
  append.Append = true;
  ASSERT_EQ(LinesToScript(lines, appended, append).Result, kLoadOk);
  ASSERT_EQ(appended.EventList.size(), 2u);
  EXPECT_EQ(appended.EventList[0].ParameterValue[4], "None");
  EXPECT_EQ(appended.EventList[1].Frames[0].ParameterValue[2], "0x00") << "no PCM mode: no clock code";
  EXPECT_EQ(appended.Settings.iPDMSetup, 0);
}

}  // namespace
}  // namespace plomar::scriptfile::test
