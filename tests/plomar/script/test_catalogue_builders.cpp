// Every builder of the catalogue on an empty store: the operation it appends,
// the frames it copies and the row it adds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plomar/script/catalogue.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

// Expected content of one parameter slot; edit is compared with the slot's ParameterEdit flag.
struct Param {
  std::string name;
  std::string value;
  int64_t edit;
};

// One row of the builder table: the function to call, the operation it must append and the list
// row it must add. The frame summaries and frame names are parallel lists and need the same
// length, because the test indexes both with one counter.
struct BuilderCase {
  void (*build)();
  std::string name;
  std::string code;
  // Expected ParameterCount, which can be smaller than the number of slots written. Start Stream
  // counts 1 but fills nine slots, and ACTIVATE CLOCK STOP counts 0 but fills one.
  int64_t count;
  std::vector<Param> params;  // every entry written, also those above count
  std::vector<std::string> frames;  // Frame::Summary of each frame, by name
  std::vector<std::string> frameNames;
  // Text expected from the operation in column 3 of its row; it covers only the counted
  // parameters.
  std::string summary;
  // Whether the row is a folder row. This does not follow from the count: Loop End and ACTIVATE
  // CLOCK STOP both count 0, yet only the second gets a folder row.
  bool folder;
};

const Param kDA1{"Device Address (DA)", "1 - Device 1", 1};
// Builds the expected slot for a channel that is off: kOff(3) is named "Channel 3 (Ch3)" and holds
// "0 - Deactivate". kOn differs only in the value.
const Param kOff(int ch) { return {"Channel " + std::to_string(ch) + " (Ch" + std::to_string(ch) + ")", "0 - Deactivate", 1}; }
const Param kOn(int ch) { return {"Channel " + std::to_string(ch) + " (Ch" + std::to_string(ch) + ")", "1 - Activate", 1}; }
// Summary of a WRITE frame that still holds the values of its prototype. Macros whose frames are
// not filled in at insertion are expected to show it for each such frame.
const std::string kBlankWrite = "DA=0, RA=0x0000, D=0x00";

// The summaries follow from the parameter table. The short name in parentheses is followed by the
// value up to " - ", so "Device Address (DA)" with "1 - Device 1" gives DA=1. A name without
// parentheses gives the bare value: Frame Start begins with "1" for Repeat, and the DevID slots
// give 0x00. A value without " - " appears whole, as in OVR=None. When a builder gets another
// parameter, its count, slots and summary have to change together.
std::vector<BuilderCase> Cases() {
  return {
      {Messages::F_Write, "WRITE", "1", 3,
       {{"Device Address (DA)", "0 - Not Enumerated", 1}, {"Register Address (RA)", "0x0000", 1}, {"Register Data (D)", "0x00", 1}},
       {}, {}, "DA=0, RA=0x0000, D=0x00", true},
      {Messages::F_Read, "READ", "1", 3,
       {{"Device Address (DA)", "0 - Not Enumerated", 1}, {"Register Address (RA)", "0x0000", 1}, {"Clash Data (CD)", "0x00", 1}},
       {}, {}, "DA=0, RA=0x0000, CD=0x00", true},
      {Messages::F_Ping, "PING", "1", 4,
       {{"Stream Sync Point (SSP)", "0 - No", 1}, {"Bus Request (BREQ)", "0 - No", 1}, {"Bus Release (BREL)", "0 - No", 1},
        {"Slv_Stat Override (OVR)", "None", 0}},
       {}, {}, "SSP=0, BREQ=0, BREL=0, OVR=None", true},
      {Messages::F_UserDef, "USER DEFINED", "1", 3,
       {{"Opcode (CODE)", "1", 1}, {"Reserved 1 (RSV1)", "0", 1}, {"Reserved 2 (RSV2)", "0", 1}},
       {}, {}, "CODE=1, RSV1=0, RSV2=0", true},
      {Messages::F_FrameBegin, "Frame Start", "2", 10,
       {{"Repeat", "1", 1}, {"Row Control (ROW)", "0 - 48 Rows", 1}, {"Column Control (COL)", "0 - 2 Columns", 1},
        {"Ping Request (PREQ)", "0 - No", 1}, {"Static Sync (SS)", "0xB1", 1}, {"Select PHY (PHY)", "Repeat - previous value", 0},
        {"Dynamic Sync (DS)", "Valid", 1}, {"Parity (P)", "Valid", 0}, {"Negative Acknowledgment (NAK)", "0 - No", 1},
        {"Positive Acknowledgment (ACK)", "0 - No", 1}},
       {}, {}, "1, ROW=0, COL=0, PREQ=0, SS=0xB1, PHY=Repeat, DS=Valid, P=Valid, NAK=0, ACK=0", true},
      {Messages::F_LoopBegin, "Loop Begin", "6", 1, {{"Repeat (CNT)", "1", 1}}, {}, {}, "CNT=1", true},
      {Messages::F_LoopEnd, "Loop End", "6", 0, {}, {}, {}, "", false},
      {Messages::F_BusReset, "RESET", "6", 1, {{"Number of clock cycles (NBC)", "2048", 1}}, {}, {}, "NBC=2048", true},
      {Messages::F_StartStream, "Start Stream", "3", 1,
       {{"Stream Definition", "None", 1}, kOn(1), kOn(2), kOn(3), kOn(4), kOn(5), kOn(6), kOn(7), kOn(8)},
       {}, {}, "None", true},
      {Messages::F_StopStream, "Stop Stream", "3", 1, {{"Stream Definition", "None", 1}}, {}, {}, "None", true},
      {Messages::F_AddComment, "Comment", "4", 1, {{"Text", "", 1}}, {}, {}, "", true},
      {Messages::F_SetPDM, "PDM Enable", "3", 1, {{"PDM Interface Status (PxM)", "1 - Enabled", 1}}, {}, {}, "PxM=1", true},
      {Messages::F_SetSSP, "Set SSP", "7", 1, {{"Period (P)", "0", 1}}, {}, {}, "P=0", true},
      {Messages::F_ClockPause, "Clock Pause", "6", 2,
       {{"Restart Delay in frames (RD)", "1", 1}, {"Stopping Frame (SF)", "0 - No", 1}}, {}, {}, "RD=1, SF=0", true},
      {Messages::F_BlockBegin, "Block Begin", "8", 1, {{"Block Definition (DEF)", "None", 1}}, {}, {}, "DEF=None", true},
      {Messages::F_BlockEnd, "Block End", "8", 0, {}, {}, {}, "", false},
      {Messages::F_LogBegin, "Log Begin", "3", 3,
       {kDA1, {"Data Port (DP)", "1 - Data Port 1", 1}, {"Compare to (CMP)", "PRBS", 0}}, {}, {}, "DA=1, DP=1, CMP=PRBS", true},
      {Messages::F_LogEnd, "Log End", "3", 0, {}, {}, {}, "", false},
      {Messages::F_SetFrameShape, "SET FRAME SHAPE", "5", 5,
       {{"Device Address (DA)", "15 - Broadcast", 1}, {"Select Bank (BSEL)", "0 - Bank 0", 1}, {"Row Control (ROW)", "0 - 48 rows", 1},
        {"Column Control (COL)", "0 - 2 columns", 1}, {"SSP Period (P)", "0", 1}},
       {"DA=15, RA=0x0060, D=0x00", "P=0"}, {"WRITE", "Set SSP"}, "DA=15, BSEL=0, ROW=0, COL=0, P=0", true},
      {Messages::F_DataPortSetup, "CONFIGURE DATA PORT", "5", 8,
       {kDA1, {"Data Port (DP)", "1 - Data Port 1", 1}, {"Select Bank (BSEL)", "0 - Bank 0", 1},
        {"Data Lane (L)", "0 - Primary Data Lane 0", 1}, {"Stream Definition (S)", "None", 1},
        {"Next Invert Bank (INV)", "0 - Current Bank", 1}, {"Port Data Mode (MODE)", "0 - Normal", 1},
        {"Port Direction (DIR)", "0 - Source or Undefined", 1}},
       std::vector<std::string>(10, kBlankWrite), std::vector<std::string>(10, "WRITE"),
       "DA=1, DP=1, BSEL=0, L=0, S=None, INV=0, MODE=0, DIR=0", true},
      {Messages::F_DeviceEnumeration, "DEVICE ENUMERATION", "5", 8,
       {kDA1, {"Group ID (GID)", "0 - None", 1}, {"DevID_0", "0x00", 1}, {"DevID_1", "0x00", 1}, {"DevID_2", "0x00", 1},
        {"DevID_3", "0x00", 1}, {"DevID_4", "0x00", 1}, {"DevID_5", "0x00", 1}},
       {"DA=0, RA=0x0050, CD=0x00", "DA=0, RA=0x0051, CD=0x00", "DA=0, RA=0x0052, CD=0x00", "DA=0, RA=0x0053, CD=0x00",
        "DA=0, RA=0x0054, CD=0x00", "DA=0, RA=0x0055, CD=0x00", "DA=0, RA=0x0046, D=0x01"},
       {"READ", "READ", "READ", "READ", "READ", "READ", "WRITE"},
       "DA=1, GID=0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00", true},
      {Messages::F_PrepareChannels, "PREPARE CHANNELS", "5", 10,
       {kDA1, {"Data Port (DP)", "1 - Data Port 1", 1}, kOff(1), kOff(2), kOff(3), kOff(4), kOff(5), kOff(6), kOff(7), kOff(8)},
       {"DA=1, RA=0x0105, D=0x00"}, {"WRITE"}, "DA=1, DP=1, Ch1=0, Ch2=0, Ch3=0, Ch4=0, Ch5=0, Ch6=0, Ch7=0, Ch8=0", true},
      {Messages::F_SendMessage, "SEND MESSAGE", "5", 1, {{"Message Text", "", 0}}, {kBlankWrite}, {"WRITE"}, "", true},
      {Messages::F_SetPageAddress, "SET PAGE ADDRESS", "5", 2, {kDA1, {"Page Address (Addr)", "0x0000", 1}},
       {"DA=1, RA=0x0048, D=0x00", "DA=1, RA=0x0049, D=0x00"}, {"WRITE", "WRITE"}, "DA=1, Addr=0x0000", true},
      {Messages::F_PrepareClockStop, "PREPARE CLOCK STOP", "5", 1, {{"Clock Stop Mode (M)", "0 - ClockStopMode0", 1}},
       {"DA=15, RA=0x0045, D=0x01"}, {"WRITE"}, "M=0", true},
      {Messages::F_ActivateClockStop, "ACTIVATE CLOCK STOP", "5", 0, {{"Restart Delay in frames (RD)", "0", 0}},
       {"DA=15, RA=0x0044, D=0x02", "RD=0, SF=1"}, {"WRITE", "Clock Pause"}, "", true},
      {Messages::F_ChangeClockGear, "CHANGE CLOCK GEAR", "5", 1, {{"Bus Frequency Divider (CG)", "1 - Nominal Frequency", 0}},
       {"DA=14, RA=0x01C4, D=0x00"}, {"WRITE"}, "CG=1", true},
      {Messages::F_ConfigureChannels, "CONFIGURE CHANNELS", "5", 11,
       {kDA1, {"Data Port (DP)", "1 - Date Port 1", 1}, {"Select Bank (BSEL)", "0 - Bank 0", 1}, kOff(1), kOff(2), kOff(3),
        kOff(4), kOff(5), kOff(6), kOff(7), kOff(8)},
       {"DA=1, RA=0x0120, D=0x00"}, {"WRITE"}, "DA=1, DP=1, BSEL=0, Ch1=0, Ch2=0, Ch3=0, Ch4=0, Ch5=0, Ch6=0, Ch7=0, Ch8=0", true},
      {Messages::F_SetPcmoClock, "SET PCMO CLOCK", "5", 2,
       {{"Stream Definition (S)", "None", 1}, {"Select Bank (BSEL)", "0 - Bank 0", 1}},
       std::vector<std::string>(4, kBlankWrite), std::vector<std::string>(4, "WRITE"), "S=None, BSEL=0", true},
  };
}

using CatalogueBuilders = StoreTest;

// Runs the whole table in one test, so the fixture's setup and teardown, which the framework calls
// once per test, are repeated by hand for each case.
TEST_F(CatalogueBuilders, EveryBuilderOnAnEmptyStore) {
  for (const BuilderCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Empties the store and registers the view again, so each builder appends operation 0 and its
    // row is row 0.
    SetUp();
    c.build();

    ASSERT_EQ(Messages::EventList.size(), 1u);
    EXPECT_EQ(Messages::EventItemCount, 1);
    const MsgEvent& e = Messages::EventList[0];
    EXPECT_EQ(e.Name, c.name);
    EXPECT_EQ(e.Code, c.code);
    EXPECT_EQ(e.ParameterCount, c.count);
    // Goes through all slots, not just the counted ones. Slots past the listed parameters must be
    // empty with edit flag 0, so a builder that writes too many entries fails here.
    for (size_t i = 0; i < MsgEvent::kParameterSlots; ++i) {
      SCOPED_TRACE(i);
      const Param expected = i < c.params.size() ? c.params[i] : Param{"", "", 0};
      EXPECT_EQ(e.ParameterName[i], expected.name);
      EXPECT_EQ(e.ParameterValue[i], expected.value);
      EXPECT_EQ(e.ParameterEdit[i], expected.edit);
    }
    // FrameCount is stored beside the list, so both are checked. The list size is asserted, since
    // the loop below would otherwise index past its end.
    EXPECT_EQ(e.FrameCount, static_cast<int64_t>(c.frames.size()));
    ASSERT_EQ(e.Frames.size(), c.frames.size());
    for (size_t k = 0; k < c.frames.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(e.Frames[k].Name, c.frameNames[k]);
      EXPECT_EQ(e.Frames[k].Summary(), c.frames[k]);
      // Frames copied into a macro start out editable and without test criteria, whichever macro
      // they belong to.
      EXPECT_EQ(e.Frames[k].Editable, 1);
      EXPECT_TRUE(e.Frames[k].TestCriterions.empty());
    }
    EXPECT_TRUE(e.TestCriterions.empty());
    // A new operation starts outside any block and carries no block data.
    EXPECT_EQ(e.InBlock, 0);
    EXPECT_TRUE(e.strBlockData.empty());

    ASSERT_EQ(view.events.rows.size(), 1u);
    const auto& row = view.events.rows[0];
    // Column 0 holds the operation's index as text, column 2 its name in bold and column 3 its
    // summary; column 1 stays empty.
    EXPECT_EQ(row.cells[0], "0");
    EXPECT_EQ(row.cells[1], "");
    EXPECT_EQ(row.cells[2], c.name);
    EXPECT_TRUE(row.bold[2]);
    EXPECT_EQ(row.cells[3], c.summary);
    EXPECT_EQ(row.folder, c.folder);
    EXPECT_TRUE(view.edited);
    // One insertion triggers exactly one error check, as the recording view reports error spotting
    // as switched on.
    EXPECT_EQ(view.checks, 1);
    EXPECT_EQ(view.events.top_row, 0);
    TearDown();
    // TearDown leaves the recorded rows and counters in place. Without a fresh view the next case
    // would find two rows and two checks.
    view = RecordingView();
  }
}

// Checks the prototypes directly, since the macro builders copy their frames from them and a wrong
// value here would reach several operations.
TEST_F(CatalogueBuilders, PrototypesHoldTheirTables) {
  Messages::CreatePrototypes();
  struct Case {
    const Frame* frame;
    std::string name;
    std::vector<Param> params;
  };
  // Shared by two prototypes: the PING frame in the table below and the PING operation checked
  // after it.
  const std::vector<Param> ping = {{"Stream Sync Point (SSP)", "0 - No", 1},
                                   {"Bus Request (BREQ)", "0 - No", 1},
                                   {"Bus Release (BREL)", "0 - No", 1},
                                   {"Slv_Stat Override (OVR)", "None", 0}};
  // The Clock Pause prototype has its stopping frame set to "1 - Yes", while the Clock Pause
  // builder writes "0 - No". ACTIVATE CLOCK STOP shows the former as SF=1 in its second frame, so
  // the two defaults must not be merged.
  const Case frames[] = {
      {&Messages::DumSSP, "Set SSP", {{"Period (P)", "0", 1}}},
      {&Messages::DumPause, "Clock Pause", {{"Restart Delay in frames (RD)", "1", 1}, {"Stopping Frame (SF)", "1 - Yes", 1}}},
      {&Messages::DumWrite, "WRITE",
       {{"Device Address (DA)", "0", 1}, {"Register Address (RA)", "0x0000", 1}, {"Register Data (D)", "0x00", 1}}},
      {&Messages::DumRead, "READ",
       {{"Device Address (DA)", "0", 1}, {"Register Address (RA)", "0x0000", 1}, {"Clash Data (CD)", "0x00", 1}}},
      {&Messages::DumPingCmd, "PING", ping},
  };
  for (const Case& c : frames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.frame->Name, c.name);
    // For these frames every listed parameter is counted, so the count comes from the table size,
    // unlike in the builder table.
    EXPECT_EQ(c.frame->ParameterCount, static_cast<int64_t>(c.params.size()));
    EXPECT_EQ(c.frame->Editable, 1);
    EXPECT_TRUE(c.frame->TestCriterions.empty());
    for (size_t i = 0; i < Frame::kParameterSlots; ++i) {
      const Param expected = i < c.params.size() ? c.params[i] : Param{"", "", 0};
      EXPECT_EQ(c.frame->ParameterName[i], expected.name);
      EXPECT_EQ(c.frame->ParameterValue[i], expected.value);
      EXPECT_EQ(c.frame->ParameterEdit[i], expected.edit);
    }
  }
  // This prototype is a whole operation, not a frame, so it also has a code. The four PING
  // parameters must match those of the frame.
  EXPECT_EQ(Messages::DumPing.Name, "PING");
  EXPECT_EQ(Messages::DumPing.Code, "1");
  EXPECT_EQ(Messages::DumPing.ParameterCount, 4);
  for (size_t i = 0; i < ping.size(); ++i) {
    EXPECT_EQ(Messages::DumPing.ParameterName[i], ping[i].name);
    EXPECT_EQ(Messages::DumPing.ParameterValue[i], ping[i].value);
    EXPECT_EQ(Messages::DumPing.ParameterEdit[i], ping[i].edit);
  }
  // The flattener's Frame Start: row, column and ping request are menu values.
  const MsgEvent& f = Messages::DumFrame;
  EXPECT_EQ(f.Name, "Frame Start");
  EXPECT_EQ(f.Code, "2");
  EXPECT_EQ(f.ParameterCount, 10);
  EXPECT_EQ(f.Summary(), "1, ROW=0, COL=0, PREQ=0, SS=0xB1, PHY=Repeat, DS=Valid, P=Valid, NAK=0, ACK=0");
  // Slots 1 to 3 are 0 here but 1 in the operation made by the Frame Start builder. The summary is
  // the same for both, so only these flags tell them apart.
  const int64_t edits[10] = {1, 0, 0, 0, 1, 0, 1, 0, 1, 1};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(f.ParameterEdit[i], edits[i]) << i;
  EXPECT_EQ(f.ParameterValue[10], "");
  EXPECT_EQ(f.ParameterValue[11], "");
  EXPECT_EQ(f.FrameCount, 0);
  EXPECT_TRUE(f.Frames.empty());
}

// Each insertion must own its frames. If two operations shared them, or an operation shared them
// with a prototype, editing one macro would change others in the script.
TEST_F(CatalogueBuilders, InsertsShareNoFrameAndLeaveThePrototypesAlone) {
  // The catalogue entries whose table lists at least one frame; a new macro with frames belongs
  // here too.
  void (*const macros[])() = {Messages::F_SetFrameShape,     Messages::F_DataPortSetup,   Messages::F_DeviceEnumeration,
                              Messages::F_PrepareChannels,   Messages::F_SendMessage,     Messages::F_SetPageAddress,
                              Messages::F_PrepareClockStop,  Messages::F_ActivateClockStop, Messages::F_ChangeClockGear,
                              Messages::F_ConfigureChannels, Messages::F_SetPcmoClock};
  Messages::CreatePrototypes();
  // Copies by value, taken before the first insertion, to compare the prototypes with at the end.
  const Frame write = Messages::DumWrite;
  const Frame read = Messages::DumRead;
  const Frame pause = Messages::DumPause;
  const Frame ssp = Messages::DumSSP;
  for (auto build : macros) {
    // Two insertions of the same macro stand last in the list. Nothing is selected in the view, so
    // neither is moved elsewhere.
    build();
    build();
    MsgEvent& first = Messages::EventList[Messages::EventList.size() - 2];
    MsgEvent& second = Messages::EventList.back();
    SCOPED_TRACE(first.Name);
    ASSERT_EQ(first.Frames.size(), second.Frames.size());
    // Snapshot of the second operation's frames before the first operation is changed.
    const std::vector<Frame> before = second.Frames;
    // Changes a value, a name and the criteria of every frame in the first operation, so sharing
    // of any of these would show in the second.
    for (Frame& f : first.Frames) {
      f.ParameterValue[0] = "changed";
      f.ParameterName[1] = "changed";
      f.TestCriterions.push_back(Criterion{1, 2, 3, 4, 0x0F});
    }
    for (size_t k = 0; k < before.size(); ++k) {
      EXPECT_EQ(second.Frames[k].ParameterValue, before[k].ParameterValue);
      EXPECT_EQ(second.Frames[k].ParameterName, before[k].ParameterName);
      EXPECT_TRUE(second.Frames[k].TestCriterions.empty());
    }
  }
  // Pairs each live prototype with its earlier copy. The criteria pushed above must not have
  // reached the prototypes either.
  for (const auto& [now, then] : {std::pair{&Messages::DumWrite, &write}, std::pair{&Messages::DumRead, &read},
                                  std::pair{&Messages::DumPause, &pause}, std::pair{&Messages::DumSSP, &ssp}}) {
    EXPECT_EQ(now->Name, then->Name);
    EXPECT_EQ(now->ParameterValue, then->ParameterValue);
    EXPECT_EQ(now->ParameterName, then->ParameterName);
    EXPECT_TRUE(now->TestCriterions.empty());
  }
}

// The store has to work with no view registered: operations are still appended and counted, and
// the detached view receives no row.
TEST_F(CatalogueBuilders, WithoutAViewOnlyTheStoreChanges) {
  Messages::SetView(nullptr);
  Messages::F_Write();
  // A second builder, one without parameters, shows that appending also works on a list that
  // already holds an operation.
  Messages::F_LoopEnd();
  ASSERT_EQ(Messages::EventList.size(), 2u);
  EXPECT_EQ(Messages::EventItemCount, 2);
  EXPECT_EQ(Messages::EventList[1].Name, "Loop End");
  EXPECT_TRUE(view.events.rows.empty());
}

// The position of the new operation has to come from the list and not from the stored count.
TEST_F(CatalogueBuilders, ACountOutOfStepWithTheListStillReachesTheNewOperation) {
  Messages::F_Write();
  // The list holds one operation at this point. Counting on from 7 would give 8 and point far past
  // the end; taking the size after the append gives count 2 and row number 1.
  Messages::EventItemCount = 7;  // a writer broke the invariant
  Messages::F_Read();
  ASSERT_EQ(Messages::EventList.size(), 2u);
  EXPECT_EQ(Messages::EventList[1].Name, "READ");
  EXPECT_EQ(Messages::EventList[1].ParameterCount, 3);
  EXPECT_EQ(Messages::EventItemCount, 2);
  EXPECT_EQ(view.events.rows[1].cells[0], "1");
}

}  // namespace
}  // namespace plomar::test
