/*
 * Appends ready-made script operations to EventList. Each F_ function hands one set of default
 * parameters and prototype frames to Build, which does all the work: under the store lock it
 * creates the event, copies parameters and frames into it, expands the frames where asked, adds a
 * row if there is a view and updates EventItemCount. Last of all it calls InsertIfSelected, which
 * may move the event from the end to the place behind the selected row. The operations with code
 * "5" are the ones that bring frames; the others pass an empty frame list.
 */
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"

namespace plomar::Messages {

namespace {

// Build copies the three members to ParameterName, ParameterValue and ParameterEdit at one index,
// so the place of a Param in its list is the index under which other code finds it.
struct Param {
  const char* name;
  const char* value;
  int64_t edit;
};

struct Operation {
  const char* name;
  const char* code;
  int64_t count;  // parameters in use; a builder may write more entries
  std::vector<Param> params;
  // An initializer_list does not own its elements: the array behind it lives only as long as the
  // Operation temporary, so Build must finish with it before returning and may not keep it.
  std::initializer_list<const Frame*> frames;
  bool expand;  // fill the frames from the defaults at once
};

// The common steps of every builder.
void Build(const Operation& op) {
  // The mutex has to be recursive, because InsertIfSelected takes the same lock again while this
  // guard still holds it.
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  // Has to precede the frame loop, which copies from the prototypes.
  EnsurePrototypes();
  EventList.emplace_back(op.name);
  // The new operation is the last one whatever the count said.
  const size_t n = EventList.size() - 1;
  MsgEvent& e = EventList[n];
  e.Code = op.code;
  e.ParameterCount = op.count;
  size_t i = 0;
  // Runs over the entries given, not over the count: Start Stream has a count of 1 but fills
  // indexes 0 to 8.
  for (const Param& p : op.params) {
    e.ParameterName[i] = p.name;
    e.ParameterValue[i] = p.value;
    e.ParameterEdit[i] = p.edit;
    ++i;
  }
  for (const Frame* prototype : op.frames) {
    // Each event gets its own Frame filled from the prototype, and the same prototype may be
    // listed several times. The pointer itself is not kept.
    e.Frames.emplace_back(std::string());
    e.Frames.back().CopyFrom(*prototype);
  }
  e.FrameCount = static_cast<int64_t>(e.Frames.size());
  // Expansion needs the parameters and the frame copies in place, and it comes before the row is
  // added so that Summary() is taken from the expanded event.
  if (op.expand) SetMacroParameters(e);

  if (ScriptView* view = View()) {
    // Operations with nothing to show get a row without expander.
    AddEntryRow(view->EventRows(), e.ParameterCount > 0 || e.FrameCount > 0, static_cast<int64_t>(n), 2, e.Name, e.Summary());
  }
  EventItemCount = static_cast<int64_t>(n) + 1;
  // Must stay the last step. It expects the new operation at the end of both the list and the
  // rows, where it drops the last row after inserting one at the new place. After a move, e refers
  // to a different operation.
  InsertIfSelected();
}

constexpr Param kDeviceAddress{"Device Address (DA)", "1 - Device 1", 1};

// The given rows followed by the eight channel rows, all with one value.
std::vector<Param> WithChannels(std::vector<Param> rows, const char* value) {
  static constexpr const char* kNames[8] = {"Channel 1 (Ch1)", "Channel 2 (Ch2)", "Channel 3 (Ch3)", "Channel 4 (Ch4)",
                                            "Channel 5 (Ch5)", "Channel 6 (Ch6)", "Channel 7 (Ch7)", "Channel 8 (Ch8)"};
  // The channel rows follow whatever was given, so their first index is the number of given rows:
  // with two of them Channel 1 is at index 2 and Channel 8 at 9.
  for (const char* name : kNames) rows.push_back({name, value, 1});
  return rows;
}

}  // namespace

void F_Write() {
  // The order of the rows matters: feeds::GetFrameShape looks for events named "WRITE" and reads
  // index 1 as the register address and index 2 as the data.
  Build({"WRITE", "1", 3,
         {{"Device Address (DA)", "0 - Not Enumerated", 1}, {"Register Address (RA)", "0x0000", 1}, {"Register Data (D)", "0x00", 1}},
         {}, false});
}

void F_Read() {
  Build({"READ", "1", 3,
         {{"Device Address (DA)", "0 - Not Enumerated", 1}, {"Register Address (RA)", "0x0000", 1}, {"Clash Data (CD)", "0x00", 1}},
         {}, false});
}

void F_Ping() {
  Build({"PING", "1", 4,
         {{"Stream Sync Point (SSP)", "0 - No", 1},
          {"Bus Request (BREQ)", "0 - No", 1},
          {"Bus Release (BREL)", "0 - No", 1},
          {"Slv_Stat Override (OVR)", "None", 0}},
         {}, false});
}

void F_UserDef() {
  Build({"USER DEFINED", "1", 3, {{"Opcode (CODE)", "1", 1}, {"Reserved 1 (RSV1)", "0", 1}, {"Reserved 2 (RSV2)", "0", 1}}, {}, false});
}

void F_FrameBegin() {
  Build({"Frame Start", "2", 10,
         {{"Repeat", "1", 1},
          {"Row Control (ROW)", "0 - 48 Rows", 1},
          {"Column Control (COL)", "0 - 2 Columns", 1},
          {"Ping Request (PREQ)", "0 - No", 1},
          {"Static Sync (SS)", "0xB1", 1},
          {"Select PHY (PHY)", "Repeat - previous value", 0},
          {"Dynamic Sync (DS)", "Valid", 1},
          {"Parity (P)", "Valid", 0},
          {"Negative Acknowledgment (NAK)", "0 - No", 1},
          {"Positive Acknowledgment (ACK)", "0 - No", 1}},
         {}, false});
}

void F_LoopBegin() { Build({"Loop Begin", "6", 1, {{"Repeat (CNT)", "1", 1}}, {}, false}); }

// With neither parameters nor frames, the row gets no expander; Block End and Log End behave
// alike.
void F_LoopEnd() { Build({"Loop End", "6", 0, {}, {}, false}); }

// The default of 2048 is the smallest number of cycles that the kShortBusReset message accepts for
// a slave hard reset.
void F_BusReset() { Build({"RESET", "6", 1, {{"Number of clock cycles (NBC)", "2048", 1}}, {}, false}); }

void F_StartStream() {
  // The channel entries lie above the count: they are ready for the stream
  // chosen later, whose channel count raises it.
  Build({"Start Stream", "3", 1,
         WithChannels({{"Stream Definition", "None", 1}}, "1 - Activate"),
         {}, false});
}

void F_StopStream() { Build({"Stop Stream", "3", 1, {{"Stream Definition", "None", 1}}, {}, false}); }

void F_AddComment() { Build({"Comment", "4", 1, {{"Text", "", 1}}, {}, false}); }

// feeds::GetFrameShape finds this operation by its name, ignoring case, so a new name has to be
// changed there too.
void F_SetPDM() { Build({"PDM Enable", "3", 1, {{"PDM Interface Status (PxM)", "1 - Enabled", 1}}, {}, false}); }

void F_SetSSP() { Build({"Set SSP", "7", 1, {{"Period (P)", "0", 1}}, {}, false}); }

void F_ClockPause() {
  Build({"Clock Pause", "6", 2, {{"Restart Delay in frames (RD)", "1", 1}, {"Stopping Frame (SF)", "0 - No", 1}}, {}, false});
}

void F_BlockBegin() { Build({"Block Begin", "8", 1, {{"Block Definition (DEF)", "None", 1}}, {}, false}); }

void F_BlockEnd() { Build({"Block End", "8", 0, {}, {}, false}); }

void F_LogBegin() {
  Build({"Log Begin", "3", 3,
         {kDeviceAddress, {"Data Port (DP)", "1 - Data Port 1", 1}, {"Compare to (CMP)", "PRBS", 0}},
         {}, false});
}

void F_LogEnd() { Build({"Log End", "3", 0, {}, {}, false}); }

void F_SetFrameShape() {
  Build({"SET FRAME SHAPE", "5", 5,
         {{"Device Address (DA)", "15 - Broadcast", 1},
          {"Select Bank (BSEL)", "0 - Bank 0", 1},
          {"Row Control (ROW)", "0 - 48 rows", 1},
          {"Column Control (COL)", "0 - 2 columns", 1},
          {"SSP Period (P)", "0", 1}},
         {&DumWrite, &DumSSP}, true});
}

void F_DataPortSetup() {
  // Not expanded here: the frames stay template copies until a stream is chosen.
  Build({"CONFIGURE DATA PORT", "5", 8,
         {kDeviceAddress,
          {"Data Port (DP)", "1 - Data Port 1", 1},
          {"Select Bank (BSEL)", "0 - Bank 0", 1},
          {"Data Lane (L)", "0 - Primary Data Lane 0", 1},
          {"Stream Definition (S)", "None", 1},
          {"Next Invert Bank (INV)", "0 - Current Bank", 1},
          {"Port Data Mode (MODE)", "0 - Normal", 1},
          {"Port Direction (DIR)", "0 - Source or Undefined", 1}},
         {&DumWrite, &DumWrite, &DumWrite, &DumWrite, &DumWrite, &DumWrite, &DumWrite, &DumWrite, &DumWrite, &DumWrite},
         false});
}

void F_DeviceEnumeration() {
  // Seven frames: six reads, then one write. The order is the order of the event's Frames.
  Build({"DEVICE ENUMERATION", "5", 8,
         {kDeviceAddress,
          {"Group ID (GID)", "0 - None", 1},
          {"DevID_0", "0x00", 1},
          {"DevID_1", "0x00", 1},
          {"DevID_2", "0x00", 1},
          {"DevID_3", "0x00", 1},
          {"DevID_4", "0x00", 1},
          {"DevID_5", "0x00", 1}},
         {&DumRead, &DumRead, &DumRead, &DumRead, &DumRead, &DumRead, &DumWrite}, true});
}

void F_PrepareChannels() {
  // The count covers all entries here: two given rows plus eight channels make 10.
  Build({"PREPARE CHANNELS", "5", 10,
         WithChannels({kDeviceAddress, {"Data Port (DP)", "1 - Data Port 1", 1}}, "0 - Deactivate"),
         {&DumWrite}, true});
}

// The single write frame stays a plain copy of the prototype, as expand is false.
void F_SendMessage() { Build({"SEND MESSAGE", "5", 1, {{"Message Text", "", 0}}, {&DumWrite}, false}); }

void F_SetPageAddress() {
  Build({"SET PAGE ADDRESS", "5", 2, {kDeviceAddress, {"Page Address (Addr)", "0x0000", 1}}, {&DumWrite, &DumWrite}, true});
}

void F_PrepareClockStop() {
  Build({"PREPARE CLOCK STOP", "5", 1, {{"Clock Stop Mode (M)", "0 - ClockStopMode0", 1}}, {&DumWrite}, true});
}

void F_ActivateClockStop() {
  // The restart delay is stored but not listed: expansion hands it to the
  // clock pause frame.
  Build({"ACTIVATE CLOCK STOP", "5", 0, {{"Restart Delay in frames (RD)", "0", 0}}, {&DumWrite, &DumPause}, true});
}

void F_ChangeClockGear() {
  Build({"CHANGE CLOCK GEAR", "5", 1, {{"Bus Frequency Divider (CG)", "1 - Nominal Frequency", 0}}, {&DumWrite}, true});
}

void F_ConfigureChannels() {
  // Expanded at once: generation without script variables plays the frame as
  // it stands, and it must be the write the row shows.
  Build({"CONFIGURE CHANNELS", "5", 11,
         WithChannels({kDeviceAddress, {"Data Port (DP)", "1 - Date Port 1", 1}, {"Select Bank (BSEL)", "0 - Bank 0", 1}},
                      "0 - Deactivate"),
         {&DumWrite}, true});
}

void F_SetPcmoClock() {
  Build({"SET PCMO CLOCK", "5", 2,
         {{"Stream Definition (S)", "None", 1}, {"Select Bank (BSEL)", "0 - Bank 0", 1}},
         {&DumWrite, &DumWrite, &DumWrite, &DumWrite}, true});
}

}  // namespace plomar::Messages
