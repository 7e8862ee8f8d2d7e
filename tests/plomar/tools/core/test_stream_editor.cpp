/*
 * Drives the stream editor without a window: the tests call its handlers as controls would and
 * read back the control state in c, the stream under edit in DumStream and the stored sets.
 * FakeMainWindow stands in for the main window and logs what the editor asks of it, so the order
 * of refreshes can be checked. Edits stay in DumStream until AddOrUpdate files them into the shown
 * set. Tests fill the sets and then call Open, which loads the first set into the controls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/tools/core/stream_editor.h"

namespace plomar::streameditor {
namespace {

// The calls are logged in one list, which lets a test compare their order as well as their number.
// Operations and contents are handed out by reference, so the editor rewrites the very entries the
// test looks at afterwards.
class FakeMainWindow : public EditorHost {
 public:
  std::vector<MsgEvent>& Operations() override { return operations; }
  std::vector<Content>& GeneratorContents() override { return contents; }
  void StreamListRefresh() override { calls.push_back("StreamListRefresh"); }
  void UpdateEventList() override { calls.push_back("UpdateEventList"); }
  void EventListRefresh() override { calls.push_back("EventListRefresh"); }
  void SetMacroParameters(MsgEvent& operation) override { calls.push_back("SetMacroParameters " + operation.Name); }
  bool ConfirmDeletion(const std::string& question) override {
    calls.push_back("Confirm");
    // The question is kept for the test to read; an empty string means that nothing was asked.
    asked = question;
    return confirm;
  }

  std::vector<MsgEvent> operations;
  std::vector<Content> contents;
  std::vector<std::string> calls;
  std::string asked;
  bool confirm = true;
};

// Holds five sets, the fake main window and an editor working on both. SetUp renews the sets and
// the editor but not the host, so a test that runs it again keeps the operations and calls logged
// so far.
class StreamEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ColorSet.assign(257, 0);
    // Entry i is (i + 1) times a fixed step, so a stream that keeps the colour of its old position
    // after a renumbering is noticed.
    for (size_t i = 0; i < 256; ++i) Module1::ColorSet[i] = static_cast<Color>(0x010203 * (i + 1));
    for (auto& set : sets) set = std::make_unique<StreamCollection>();
    editor = std::make_unique<StreamEditor>(sets, &host);
  }

  // Fills set 0 with streams whose ID, name and colour all follow their index. They cover the same
  // slots, as they differ in nothing that places them. The tests call it before Open, so that the
  // editor finds the streams when it shows the set.
  void AddStreams(int n) {
    for (int i = 0; i < n; ++i) {
      Stream s;
      s.iSampleInterval = 32;
      s.iSampleLength = 4;
      s.ID = static_cast<uint8_t>(i);
      s.Name = "S" + std::to_string(i);
      s.Enable = 1;
      s.SlotColor = Module1::ColorSet[static_cast<size_t>(i)];
      sets[0]->DataStream.push_back(s);
    }
    // The count is stored apart from the list and has to be kept equal to its size.
    sets[0]->iNumberOfStream = static_cast<int64_t>(sets[0]->DataStream.size());
  }

  // The slot is the index of the parameter that names the stream: 0 for the start and stop
  // operations, 4 for the data port configuration.
  static MsgEvent Operation(const std::string& name, int slot, const std::string& value) {
    MsgEvent e(name);
    e.ParameterValue[static_cast<size_t>(slot)] = value;
    return e;
  }

  std::vector<std::unique_ptr<StreamCollection>> sets = std::vector<std::unique_ptr<StreamCollection>>(5);
  FakeMainWindow host;
  // Declared last and so destroyed first, while the host it points to still exists.
  std::unique_ptr<StreamEditor> editor;
};

// Set 2 has a clock of its own and must keep it; the others start without one and get 12288000.
TEST_F(StreamEditorTest, OpeningGivesEverySetWithoutAClockTheDefault) {
  sets[2]->iBusFrequency = 24576000;
  editor->Open();
  EXPECT_EQ(sets[0]->iBusFrequency, 12288000);
  EXPECT_EQ(sets[1]->iBusFrequency, 12288000);
  EXPECT_EQ(sets[2]->iBusFrequency, 24576000);
  EXPECT_EQ(sets[3]->iBusFrequency, 12288000);
  EXPECT_EQ(editor->DumStream.ID, 255);
  EXPECT_EQ(editor->DumStream.SlotColor, 0xFF0000u);
  EXPECT_EQ(editor->c.busFrequency, "12.288");
  // Two bits pass per clock: 2 * 12288000 / (48 * 2) gives 256000 frames a second, shown in kHz.
  EXPECT_EQ(editor->c.frameRate, "256");
  EXPECT_FALSE(editor->c.counterVisible);
}

// Each case acts on a freshly opened editor and then checks the controls and DumStream. Pop-up
// handlers take the zero-based index of the choice, so SetGroupCount(1) means a group count of 2
// and SetChannels(2) means 3 channels. Text handlers take what was typed.
TEST_F(StreamEditorTest, TransportHandlersStoreWhatTheRulesGive) {
  struct Case {
    const char* what;
    void (*act)(StreamEditor&);
    void (*check)(const StreamEditor&);
  };
  const Case cases[] = {
      {"interval 3 with group count 2 stores 6, group count 4 then 12",
       [](StreamEditor& e) {
         e.SetGroupCount(1);
         e.SetSampleInterval("3");
         // The typed 3 is multiplied by the group count 2. The sample rate follows the typed
         // value, 24576 / 3 = 8192, and the payload rate the stored one, 24576 / 6 = 4096. A frame
         // of 96 slots holds 96 / 6 = 16 blocks.
         EXPECT_EQ(e.DumStream.iSampleInterval, 6);
         EXPECT_EQ(e.c.sampleRate, "8192 KHz");
         EXPECT_EQ(e.c.payloadRate, "4096 KHz (interval=6)");
         EXPECT_EQ(e.c.sampleWarning, "16 DataBlocks span over 1 frames");
         e.SetGroupCount(3);
       },
       [](const StreamEditor& e) {
         // The new group count is applied to the typed 3, not to the stored 6, so the result is 3
         // * 4 = 12 and the sample rate stays the same.
         EXPECT_EQ(e.DumStream.iSampleInterval, 12);
         EXPECT_EQ(e.c.sampleRate, "8192 KHz");
         EXPECT_EQ(e.c.payloadRate, "2048 KHz (interval=12)");
         EXPECT_EQ(e.c.sampleWarning, "8 DataBlocks span over 1 frames");
       }},
      {"an empty interval stores the group count",
       [](StreamEditor& e) {
         e.SetGroupCount(2);
         e.SetSampleInterval("");
       },
       [](const StreamEditor& e) {
         // Empty text counts as an interval of 1, which the group count 3 turns into 3.
         EXPECT_EQ(e.DumStream.iSampleInterval, 3);
         EXPECT_EQ(e.c.sampleRate, "24576 KHz");
       }},
      {"a typed 10^9 is clamped", [](StreamEditor& e) { e.SetSampleInterval("1000000000"); },
       [](const StreamEditor& e) { EXPECT_EQ(e.DumStream.iSampleInterval, 65536); }},
      {"a negative interval is clamped", [](StreamEditor& e) { e.SetSampleInterval("-40"); },
       [](const StreamEditor& e) { EXPECT_EQ(e.DumStream.iSampleInterval, 1); }},
      {"interval 65536 with group count 4 stays within the bound",
       [](StreamEditor& e) {
         e.SetSampleInterval("65536");
         e.SetGroupCount(3);
       },
       [](const StreamEditor& e) { EXPECT_EQ(e.DumStream.iSampleInterval, 65536); }},
      {"an empty sample length is red and stores 1", [](StreamEditor& e) { e.SetSampleSize(""); },
       [](const StreamEditor& e) {
         EXPECT_TRUE(e.c.sampleSizeRed);
         EXPECT_EQ(e.DumStream.iSampleLength, 1);
         // The field stays empty although 1 is stored, so the user can go on typing.
         EXPECT_EQ(e.c.sampleSize, "");
       }},
      {"65 shows 64 in black", [](StreamEditor& e) { e.SetSampleSize("65"); },
       [](const StreamEditor& e) {
         EXPECT_FALSE(e.c.sampleSizeRed);
         EXPECT_EQ(e.DumStream.iSampleLength, 64);
         EXPECT_EQ(e.c.sampleSize, "64");
       }},
      {"-3 is kept", [](StreamEditor& e) { e.SetSampleSize("-3"); },
       [](const StreamEditor& e) {
         EXPECT_FALSE(e.c.sampleSizeRed);
         // Only the upper end is limited here; a negative length is stored as typed.
         EXPECT_EQ(e.DumStream.iSampleLength, -3);
       }},
      {"3 channels give mask 7", [](StreamEditor& e) { e.SetChannels(2); },
       [](const StreamEditor& e) {
         // The mask has one bit per channel from bit 0 up: three channels give 1 + 2 + 4 = 7.
         EXPECT_EQ(e.DumStream.iPortEnable, 7);
         EXPECT_EQ(e.DumStream.iNbrOfChannels, 3);
       }},
      {"8 channels give mask 255", [](StreamEditor& e) { e.SetChannels(7); },
       [](const StreamEditor& e) { EXPECT_EQ(e.DumStream.iPortEnable, 255); }},
      {"Block-per-Channel forces group count 1, back to Block-per-Port zeroes the sub-block offset",
       [](StreamEditor& e) {
         e.SetGroupCount(2);
         e.SetSubBlockOffset("5");
         e.SetPackingMode(1);
         EXPECT_TRUE(e.c.subBlockLineVisible);
         EXPECT_EQ(e.c.groupCount, 0);
         EXPECT_FALSE(e.c.groupEnabled);
         EXPECT_EQ(e.DumStream.iBlockGroupCount, 1);
         // The offset typed earlier still counts in Block-per-Channel mode.
         EXPECT_EQ(e.DumStream.iSubBlockOffset, 5);
         e.SetPackingMode(0);
       },
       [](const StreamEditor& e) {
         EXPECT_FALSE(e.c.subBlockLineVisible);
         EXPECT_TRUE(e.c.groupEnabled);
         // The group count of 3 chosen before is not brought back; the pop-up is only enabled
         // again.
         EXPECT_EQ(e.c.groupCount, 0);
         EXPECT_EQ(e.DumStream.iSubBlockOffset, 0);
         // Only the stored offset is zeroed. The text keeps the 5, so the field and DumStream
         // differ from here on.
         EXPECT_EQ(e.c.subBlockOffset, "5");
       }},
      {"BTP / BRA forces the four pop-ups, Audio frees them",
       [](StreamEditor& e) {
         // The pop-ups are first moved off index 0, or the forcing below would not show.
         e.SetPackingMode(1);
         e.SetFlowMode(2);
         e.SetChannels(3);
         e.SetDataType(1);
         EXPECT_EQ(e.c.packingMode, 0);
         EXPECT_EQ(e.c.groupCount, 0);
         EXPECT_EQ(e.c.flowMode, 0);
         EXPECT_EQ(e.c.channels, 0);
         EXPECT_FALSE(e.c.packingEnabled || e.c.groupEnabled || e.c.flowEnabled || e.c.channelsEnabled);
         EXPECT_FALSE(e.c.subBlockLineVisible);
         EXPECT_TRUE(e.c.braLineVisible);
         EXPECT_EQ(e.c.sr1, "Max BRA net bandwidth");
         EXPECT_EQ(e.DumStream.iPortEnable, 1);
         EXPECT_EQ(e.DumStream.iPortFlowMode, 0);
         EXPECT_EQ(e.DumStream.iBlockPackingMode, 0);
         e.SetDataType(0);
       },
       [](const StreamEditor& e) {
         EXPECT_TRUE(e.c.packingEnabled && e.c.groupEnabled && e.c.flowEnabled && e.c.channelsEnabled);
         EXPECT_FALSE(e.c.braLineVisible);
         EXPECT_EQ(e.c.sr1, "Sampling Rate");
         EXPECT_EQ(e.DumStream.iDataType, 0);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The framework runs SetUp once per test, so it is called again to give each case new sets and
    // a new editor.
    SetUp();
    editor->Open();
    k.act(*editor);
    k.check(*editor);
    // The handlers change DumStream only; nothing reaches the set without AddOrUpdate.
    EXPECT_TRUE(sets[0]->DataStream.empty());
  }
}

TEST_F(StreamEditorTest, ClocksUnderEitherSeparator) {
  struct Case {
    const char* decimal;
    const char* text;
    int64_t hz;
  };
  // Comma and point are both read as the decimal sign, whichever one the locale uses: "12,288"
  // under "." is 12.288 MHz and not 12288 MHz. The last case needs all six decimals to keep single
  // hertz.
  const Case cases[] = {{".", "12,288", 12288000}, {".", "12.288", 12288000}, {",", "12,288", 12288000},
                        {",", "12.288", 12288000}, {".", "1.001", 1001000},   {".", "12.345678", 12345678}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " under " + k.decimal);
    SetUp();
    editor->decimal = k.decimal;
    // The thousands sign is the other of the two, as in a real locale, and both are set before
    // Open formats the first clock.
    editor->thousand = std::string(k.decimal) == "," ? "." : ",";
    editor->Open();
    editor->SetBusFrequency(k.text);
    EXPECT_EQ(sets[0]->iBusFrequency, k.hz);
    // Showing the set again keeps its clock to the hertz.
    editor->ChooseSet(1);
    editor->ChooseSet(0);
    EXPECT_EQ(sets[0]->iBusFrequency, k.hz);
  }
}

// Row code 1 stands for 50 rows and column code 1 for 4 columns, so the rate is 2 * 24576000 / 200
// = 245760 Hz, or 245.76 kHz.
TEST_F(StreamEditorTest, FrameRateOfA50By4FrameAt24576) {
  editor->Open();
  editor->SetRows(1);
  editor->SetColumns(1);
  editor->SetBusFrequency("24.576");
  EXPECT_EQ(editor->c.frameRate, "245.76");
  EXPECT_DOUBLE_EQ(sets[0]->fFrameRate, 245.76);
  // The set stores the pop-up codes, not the counts of rows and columns.
  EXPECT_EQ(sets[0]->iFrameRows, 1);
  EXPECT_EQ(sets[0]->iFrameColumns, 1);
  EXPECT_EQ(editor->DumStream.iHStart, 1);
  EXPECT_EQ(editor->c.hOptions, 4);
}

TEST_F(StreamEditorTest, ASetSwitchWithTheSameShapeRunsNoChangeHandler) {
  editor->Open();
  // Opening may have logged handlers of its own; the list is cleared so that it holds only what
  // the switch runs.
  editor->handlersRun.clear();
  editor->ChooseSet(1);
  // Both sets have the same row and column codes, so those pop-ups do not change and only the set
  // switch itself is logged.
  EXPECT_EQ(editor->handlersRun, std::vector<std::string>{"SegCtrlLibrarySet_Action"});
}

// Row code 15 is reserved and counts 48 rows: no zero-row frame.
TEST_F(StreamEditorTest, ReservedRowCodeCounts48Rows) {
  sets[1]->iFrameRows = 15;
  editor->Open();
  editor->ChooseSet(1);
  EXPECT_EQ(editor->iFrameRows, 48);
  // With 48 rows the rate is that of the default frame, 256 kHz; zero rows would leave nothing to
  // divide by.
  EXPECT_EQ(editor->c.frameRate, "256");
  EXPECT_EQ(RowOptions()[15], "15 - Reserved");
  EXPECT_EQ(RowOptions()[10], "10 - 120 rows");
  EXPECT_EQ(ColumnOptions()[7], "7 - 16 columns");
}

// Loading a stream into the controls never rewrites it, whatever the
// controls showed before.
TEST_F(StreamEditorTest, LoadingAStreamKeepsItAsStored) {
  AddStreams(2);
  Stream& odd = sets[0]->DataStream[1];
  // An interval of 7 is no multiple of the group count 2. Shown as 7 / 2 = 3, it would come back
  // as 3 * 2 = 6 if the interval handler ran during loading.
  odd.iSampleInterval = 7;
  odd.iBlockGroupCount = 2;
  odd.iSubBlockOffset = 5;  // with Block-per-Port
  odd.iSampleLength = 0;
  odd.fSampleRate = 1.5;
  // Mask 5 enables two channels that are not adjacent. The channel handler would replace it with
  // 3, the mask for the first two.
  odd.iPortEnable = 5;
  odd.iNbrOfChannels = 2;
  // A copy is taken because odd refers to the stream inside the set and would change along with
  // it.
  const Stream stored = odd;
  editor->Open();
  // These edits leave other values in the controls, so the click has to change them and would set
  // off their handlers if loading did not hold them back.
  editor->SetSampleInterval("11");
  editor->SetPackingMode(1);
  editor->SetSampleSize("9");
  editor->handlersRun.clear();
  editor->ClickStream(1);
  EXPECT_TRUE(editor->handlersRun.empty());
  const Stream& d = editor->DumStream;
  EXPECT_EQ(d.iSampleInterval, 7);
  EXPECT_EQ(d.iBlockGroupCount, 2);
  EXPECT_EQ(d.iSubBlockOffset, 5);
  EXPECT_EQ(d.iSampleLength, 0);
  EXPECT_EQ(d.fSampleRate, 1.5);
  EXPECT_EQ(d.iPortEnable, 5);
  // The stream under edit has a highlight colour of its own; it does not take the stored slot
  // colour.
  EXPECT_EQ(d.SlotColor, 0xFFA0A0u);
  EXPECT_EQ(editor->c.sampleInterval, "3");
  EXPECT_EQ(editor->c.groupCount, 1);
  EXPECT_EQ(editor->c.packingMode, 0);
  EXPECT_FALSE(editor->c.subBlockLineVisible);
  EXPECT_EQ(editor->c.addCaption, "Update");
  EXPECT_EQ(odd.iSampleInterval, stored.iSampleInterval);
  EXPECT_EQ(odd.iSubBlockOffset, stored.iSubBlockOffset);
  EXPECT_EQ(odd.fSampleRate, stored.fSampleRate);
}

// A reference starts with the set letter and the stream index, so "A2 - S2" is stream 2 of set 0.
// Once stream 0 is gone the higher indices of set A drop by one, in the operations and in the
// generator contents alike, and the names behind them stay. References to set B must not move.
TEST_F(StreamEditorTest, DeletingRenumbersTheSetAndTheScriptsReferences) {
  AddStreams(3);
  host.operations.push_back(Operation("Start Stream", 0, "A2 - S2"));
  host.operations.push_back(Operation("CONFIGURE DATA PORT", 4, "A1 - S1"));
  host.operations.push_back(Operation("Stop Stream", 0, "B2 - other set"));
  Content generator;
  generator.Name = "Set TG Stream";
  generator.ParameterValue[0] = "A2 - S2";
  host.contents.push_back(generator);
  editor->Open();
  EXPECT_TRUE(editor->KeyDown(0, 127, false));
  EXPECT_EQ(host.asked, "");  // stream 0 is named nowhere
  ASSERT_EQ(sets[0]->DataStream.size(), 2u);
  EXPECT_EQ(sets[0]->iNumberOfStream, 2);
  for (size_t i = 0; i < 2; ++i) {
    // ID and colour belong to the position and are given out anew; the name travels with the
    // stream.
    EXPECT_EQ(sets[0]->DataStream[i].ID, i);
    EXPECT_EQ(sets[0]->DataStream[i].SlotColor, Module1::ColorSet[i]);
  }
  EXPECT_EQ(sets[0]->DataStream[0].Name, "S1");
  EXPECT_EQ(host.operations[0].ParameterValue[0], "A1 - S2");
  EXPECT_EQ(host.operations[1].ParameterValue[4], "A0 - S1");
  EXPECT_EQ(host.operations[2].ParameterValue[0], "B2 - other set");
  EXPECT_EQ(host.contents[0].ParameterValue[0], "A1 - S2");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateEventList", "EventListRefresh", "StreamListRefresh"}));
}

TEST_F(StreamEditorTest, DeletingAStreamTheScriptUsesAsksFirst) {
  AddStreams(3);
  host.operations.push_back(Operation("Start Stream", 0, "A1 - S1"));
  editor->Open();
  host.confirm = false;
  // A refusal has to come before any change: the list and the script are both as they were.
  EXPECT_FALSE(editor->DeleteStream(1));
  EXPECT_EQ(sets[0]->DataStream.size(), 3u);
  EXPECT_EQ(host.operations[0].ParameterValue[0], "A1 - S1");
  EXPECT_NE(host.asked.find("A1 - S1"), std::string::npos);
  host.confirm = true;
  EXPECT_TRUE(editor->DeleteStream(1));
  EXPECT_EQ(sets[0]->DataStream.size(), 2u);
  // The reference to the deleted stream becomes "NONE". Left as it was, it would name the stream
  // that moved up to index 1.
  EXPECT_EQ(host.operations[0].ParameterValue[0], "NONE");
}

TEST_F(StreamEditorTest, BackspaceDeletesOnlyOutsideTheCellEditor) {
  AddStreams(2);
  editor->Open();
  // While a cell is being edited, backspace belongs to the text. Row -1 means no selection, and
  // other keys are not handled.
  EXPECT_FALSE(editor->KeyDown(0, 8, true));
  EXPECT_FALSE(editor->KeyDown(-1, 8, false));
  EXPECT_FALSE(editor->KeyDown(0, 'x', false));
  EXPECT_EQ(sets[0]->DataStream.size(), 2u);
  EXPECT_TRUE(editor->KeyDown(1, 8, false));
  EXPECT_EQ(sets[0]->DataStream.size(), 1u);
}

TEST_F(StreamEditorTest, RenamingRefreshesTheMainWindowInOrder) {
  AddStreams(1);
  editor->Open();
  editor->RenameStream(0, "Mic");
  EXPECT_EQ(sets[0]->DataStream[0].Name, "Mic");
  // Storing the name does not tell the main window; the refreshes wait for RenameDone.
  EXPECT_TRUE(host.calls.empty());
  editor->RenameDone();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StreamListRefresh", "UpdateEventList", "EventListRefresh"}));
}

TEST_F(StreamEditorTest, EnaTogglesTheStreamsSlots) {
  AddStreams(1);
  editor->Open();
  auto owned = [&] {
    int64_t n = 0;
    // The holder is the index of the stream in its set, so comparing with 0 counts the slots of
    // the first stream. The frame is built again on each call and shows the current state.
    for (int32_t h : editor->BuildShownFrame(0).holder) n += h == 0;
    return n;
  };
  // Three blocks of four rows in one column give 12 slots.
  EXPECT_EQ(owned(), 12);
  editor->SetStreamEnabled(0, false);
  EXPECT_EQ(sets[0]->DataStream[0].Enable, 0);
  EXPECT_EQ(owned(), 0);
  editor->SetStreamEnabled(0, true);
  EXPECT_EQ(owned(), 12);
}

TEST_F(StreamEditorTest, AddOnAnEmptySetAndTheLimitOf256) {
  editor->Open();
  editor->SetSampleInterval("40");
  // With no stream selected the call appends DumStream to the set, and the new stream takes its
  // ID, name and colour from its index.
  ASSERT_TRUE(editor->AddOrUpdate());
  ASSERT_EQ(sets[0]->DataStream.size(), 1u);
  const Stream& s = sets[0]->DataStream[0];
  EXPECT_EQ(s.Name, "Stream 0");
  EXPECT_EQ(s.SlotColor, Module1::ColorSet[0]);
  EXPECT_EQ(s.ID, 0);
  EXPECT_EQ(s.Enable, 1);
  EXPECT_EQ(s.iSampleInterval, 40);
  EXPECT_EQ(editor->flgLibraryWasEdited, 1);
  // An interval of 40 in 96 slots repeats after 40 / 8 = 5 frames, and with more than one frame
  // the counter appears.
  EXPECT_EQ(editor->iMaxNbFrames, 5);
  EXPECT_TRUE(editor->c.counterVisible);
  EXPECT_EQ(editor->c.counter, "Frame 1/5");
  // No operation can refer to a stream that was just added, so the main window is not called.
  EXPECT_TRUE(host.calls.empty());
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(editor->AddOrUpdate());
  // Index 255 is the last one; a further add returns false and leaves the set as it is.
  EXPECT_FALSE(editor->AddOrUpdate());
  EXPECT_EQ(sets[0]->DataStream.size(), 256u);
  EXPECT_EQ(sets[0]->DataStream[255].SlotColor, Module1::ColorSet[255]);
}

TEST_F(StreamEditorTest, UpdateBringsTheScriptUpToDateInOrder) {
  AddStreams(2);
  host.operations.push_back(MsgEvent("Start Stream"));
  host.operations.push_back(MsgEvent("SEND MESSAGE"));
  editor->Open();
  // The selection makes AddOrUpdate replace stream 1 instead of adding a third.
  editor->ClickStream(1);
  editor->SetSampleInterval("48");
  ASSERT_TRUE(editor->AddOrUpdate());
  const Stream& s = sets[0]->DataStream[1];
  EXPECT_EQ(s.iSampleInterval, 48);
  EXPECT_EQ(s.flgWasModified, 1);
  EXPECT_EQ(s.ID, 1);
  // The highlight colour of DumStream must not end up in the set, so the stream gets the colour of
  // its index back.
  EXPECT_EQ(s.SlotColor, Module1::ColorSet[1]);
  // The parameters are set anew for each operation, in script order, after the event list is
  // updated and before it is redrawn.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateEventList", "SetMacroParameters Start Stream",
                                                  "SetMacroParameters SEND MESSAGE", "EventListRefresh",
                                                  "StreamListRefresh"}));
  // The update ends the selection, so pressing the button again would add a stream.
  EXPECT_EQ(editor->iSelectedStream, -1);
  EXPECT_EQ(editor->c.addCaption, "Add");
}

TEST_F(StreamEditorTest, TestOverlaysTheStreamUnderEditAsOwner127) {
  AddStreams(1);
  editor->Open();
  editor->ClickStream(0);
  int64_t drawn_mode = -1;
  // The hook receives the drawing mode: 1 while the test button is held, 0 after its release.
  editor->onDrawStreams = [&](int64_t mode) { drawn_mode = mode; };
  editor->TestPressed();
  EXPECT_EQ(drawn_mode, 1);
  const SlotMap& map = editor->BuildShownFrame(1);
  // The click loaded a copy of stream 0, so both cover slot 1 and the one laid last holds it, with
  // the conflict marked.
  EXPECT_EQ(map.holder[1], kUnderEdit);
  EXPECT_EQ(EntryOwner(map.bits[1]), kTestOwner);
  EXPECT_TRUE(EntryConflict(map.bits[1]));
  editor->TestReleased();
  EXPECT_EQ(drawn_mode, 0);
  EXPECT_EQ(editor->BuildShownFrame(0).holder[1], 0);
}

TEST_F(StreamEditorTest, FrameCounterFollowsThePattern) {
  AddStreams(2);
  sets[0]->DataStream[0].iSampleInterval = 64;
  sets[0]->DataStream[1].iSampleInterval = 40;
  editor->Open();
  EXPECT_EQ(editor->iMaxNbFrames, 5);
  editor->SetFrame(2);
  // Frames count from 0 inside the editor and from 1 in the counter, so the scroll bar ends at 5 -
  // 1 = 4.
  EXPECT_EQ(editor->c.counter, "Frame 3/5");
  EXPECT_EQ(editor->c.scrollMaximum, 4);
  editor->DeleteStream(1);
  // Only the interval of 64 is left, which repeats after 2 frames. Frame 2 no longer exists, and
  // the view goes back to the first.
  EXPECT_EQ(editor->iMaxNbFrames, 2);
  EXPECT_EQ(editor->iFrameID, 0);
  EXPECT_EQ(editor->c.counter, "Frame 1/2");
}

// A library read from a file shows the shown set again from its first
// frame, even when the frame shown lies within the new pattern.
TEST_F(StreamEditorTest, ALoadedLibraryShowsTheFirstFrame) {
  AddStreams(2);
  sets[0]->DataStream[0].iSampleInterval = 64;
  sets[0]->DataStream[1].iSampleInterval = 40;
  editor->Open();
  editor->SetFrame(2);
  // The set is changed behind the editor's back, as a file load would do, and LibraryLoaded has to
  // pick it up.
  sets[0]->DataStream[1].Name = "Loaded";
  editor->LibraryLoaded();
  EXPECT_EQ(editor->iMaxNbFrames, 5);
  EXPECT_EQ(editor->iFrameID, 0);
  EXPECT_EQ(editor->c.counter, "Frame 1/5");
  EXPECT_EQ(editor->c.scrollMaximum, 4);
}

// A stream filed elsewhere shows its set as a program change: the set
// switch's handler, which only the user runs, does not run.
TEST_F(StreamEditorTest, AStreamFiledElsewhereShowsItsSet) {
  editor->Open();
  Stream s;
  s.iSampleInterval = 64;
  s.Enable = 1;
  // The stream goes straight into the set without AddOrUpdate, so the editor learns of it from
  // ShowFiledStream alone.
  sets[2]->DataStream.push_back(s);
  sets[2]->iNumberOfStream = 1;
  editor->handlersRun.clear();
  editor->ShowFiledStream(2, 64);
  EXPECT_EQ(editor->iSetIndex, 2);
  EXPECT_EQ(editor->c.segment, 2);
  EXPECT_EQ(editor->iMaxNbFrames, 2);
  EXPECT_EQ(editor->c.counter, "Frame 1/2");
  EXPECT_TRUE(std::find(editor->handlersRun.begin(), editor->handlersRun.end(), "SegCtrlLibrarySet_Action") ==
              editor->handlersRun.end());
  // No set past D.
  editor->ShowFiledStream(4, 64);
  // Index 4 is the fifth set, which the editor does not show; the call leaves the shown set alone.
  EXPECT_EQ(editor->iSetIndex, 2);
}

}  // namespace
}  // namespace plomar::streameditor
