// Stream definitions from the register writes of a script and a directive.
#include <gtest/gtest.h>

#include "plomar/script/stream_library_upkeep.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::scriptfile::test {
namespace {

// Builds short event lists of register writes and frame-shape commands and checks the stream
// GetStreamInfo derives from them for one slave, one port and a directive string. Writes set up a
// bank, and a later SET FRAME SHAPE makes its values count, so the order of events in each list
// matters. The reported start frame is an index into that list, so adding or moving an event
// changes the expected numbers.
MsgEvent StreamLibraryDirectivesWrite(const std::string& device, const std::string& address, const std::string& data) {
  return MakeEvent("WRITE", "1", {{"Device Address (DA)", device}, {"Register Address (RA)", address},
                                  {"Register Data (RD)", data}});
}

MsgEvent StreamLibraryDirectivesShape(const std::string& bank, const std::string& row = "0", const std::string& column = "1") {
  return MakeEvent("SET FRAME SHAPE", "3", {{"Device Address (DA)", "15 - Broadcast"}, {"Select Bank (BANK)", bank},
                                            {"Row Control (ROW)", row}, {"Column Control (COL)", column}});
}

TEST(StreamDirectives, BankZeroChannelsThenFrameShape) {
  // Address 0x220 names port 2 with offset 0x20. Data 0x03 has two bits set, hence port enable 3
  // and two channels.
  const std::vector<MsgEvent> events = {StreamLibraryDirectivesWrite("1", "0x220", "0x03"), MakeEvent("Comment", "8", {}),
                                        StreamLibraryDirectivesShape("0", "5 - 64 Rows", "1 - 4 Columns")};
  const Stream s = GetStreamInfo(events, 1, 2, "");
  EXPECT_EQ(s.iPortEnable, 3);
  EXPECT_EQ(s.iNbrOfChannels, 2);
  EXPECT_EQ(s.Name, "Slave 1, Port 2");
  // The Comment event counts too: the frame shape sits at index 2 of the list.
  EXPECT_EQ(s.iStartFrame, 2u);
  // The leading code of "5 - 64 Rows" is kept, not the row count 64.
  EXPECT_EQ(s.iFrameRows, 5);
  EXPECT_EQ(s.iFrameCols, 1);
  // Another slave or port sees nothing of it.
  EXPECT_EQ(GetStreamInfo(events, 2, 2, "").Name, "");
  EXPECT_EQ(GetStreamInfo(events, 1, 3, "").Name, "");
}

TEST(StreamDirectives, InvertedBankBroadcastAndAllPorts) {
  // Device 15 reaches slave 1 and port digit F reaches port 2. The shape selects bank 0, yet the
  // values written at 0x30 and 0x32 are the ones that take effect.
  const std::vector<MsgEvent> events = {StreamLibraryDirectivesWrite("15 - Broadcast", "0xF30", "0x0F"), StreamLibraryDirectivesWrite("1", "0x202", "0x10"),
                                        StreamLibraryDirectivesWrite("1", "0x232", "0x7F"), StreamLibraryDirectivesShape("0")};
  const Stream s = GetStreamInfo(events, 1, 2, "");
  EXPECT_EQ(s.iNbrOfChannels, 4);  // the bank-1 values
  // The interval register holds the value less one: 0x7F gives 0x80.
  EXPECT_EQ(s.iSampleInterval, 0x80);
}

TEST(StreamDirectives, DirectiveItemsOverrideAndStay) {
  const std::vector<MsgEvent> events = {StreamLibraryDirectivesWrite("1", "0x220", "0x01"), StreamLibraryDirectivesShape("0"), StreamLibraryDirectivesShape("0")};
  // The register alone would enable one channel; item 32=2 turns that into two channels and the
  // mask 3.
  const Stream s = GetStreamInfo(events, 1, 2, "32=2;");
  EXPECT_EQ(s.iNbrOfChannels, 2);
  EXPECT_EQ(s.iPortEnable, 3);
  // Built streams A, A: the last one.
  EXPECT_EQ(s.iStartFrame, 2u);
}

TEST(StreamDirectives, ResultIsTheLastChange) {
  // The second write changes the interval between the two pairs of shapes, so the stream changes
  // at index 4 and the repeat at index 5 does not move the start frame.
  const std::vector<MsgEvent> events = {StreamLibraryDirectivesWrite("1", "0x220", "0x01"), StreamLibraryDirectivesShape("0"), StreamLibraryDirectivesShape("0"), StreamLibraryDirectivesWrite("1", "0x222", "0x3F"),
                                        StreamLibraryDirectivesShape("0"), StreamLibraryDirectivesShape("0")};
  EXPECT_EQ(GetStreamInfo(events, 1, 2, "").iStartFrame, 4u);  // A, A, B, B: the first B
}

TEST(StreamDirectives, PresetWithoutFrameControl) {
  const Stream preset = GetStreamInfo({}, 1, 2, "2=0x00;33=1;");
  EXPECT_EQ(preset.Name, "Preset");
  // Item 33 also holds the value less one, so 33=1 gives a count of 2.
  EXPECT_EQ(preset.iBlockGroupCount, 2);
  EXPECT_EQ(preset.iStartFrame, 0u);
  EXPECT_EQ(preset.iFrameRows, 0);
  // The item after the last ";" is never applied.
  EXPECT_EQ(GetStreamInfo({}, 1, 2, "33=1;33=3").iBlockGroupCount, 2);
  EXPECT_EQ(GetStreamInfo({}, 1, 2, "").Name, "");
  // A PDM word length from a directive: sample length 1.
  EXPECT_EQ(GetStreamInfo({}, 1, 2, "3=0;").iSampleLength, 1);
  // Frame-control writes without enabled channels still count for the preset.
  const Stream afterShape = GetStreamInfo({StreamLibraryDirectivesShape("0", "2")}, 1, 2, "33=0;");
  EXPECT_EQ(afterShape.iFrameRows, 2);
  EXPECT_EQ(afterShape.iFrameCols, 1);
}

TEST(StreamDirectives, AddressesOutsideThePortPage) {
  // Port 15 is asked for because 0xFFF carries F as its port digit. 0x1020 has the channel-enable
  // offset 0x20, but its upper digits make 16, not 15.
  for (const char* address : {"0xFFF", "0xFF", "0x1020"}) {
    const std::vector<MsgEvent> events = {StreamLibraryDirectivesWrite("1", address, "0x03"), StreamLibraryDirectivesShape("0")};
    EXPECT_EQ(GetStreamInfo(events, 1, 15, "").Name, "") << address;
  }
}

}  // namespace
}  // namespace plomar::scriptfile::test
