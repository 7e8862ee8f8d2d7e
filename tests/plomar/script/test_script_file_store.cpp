// Scripts built by the operation catalogue go through the file unchanged, and
// the reader takes the store's prototypes and port contents.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/scriptfile_store.h"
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

}  // namespace
}  // namespace plomar::scriptfile::test
