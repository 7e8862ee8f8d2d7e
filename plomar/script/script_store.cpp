/*
 * Holds the script's global lists, their counts and the prototypes, together with the lock that
 * guards them. CreatePrototypes builds each prototype from a table of name, value and edit code,
 * and EnsurePrototypes does so only when the flag says they are absent. ResetStore empties
 * everything and clears that flag, so the next EnsurePrototypes fills them again.
 */
#include "plomar/script/script_store.h"

#include <string>
#include <utility>

namespace plomar::Messages {

std::vector<MsgEvent> EventList;
int64_t EventItemCount = 0;
std::vector<MsgEvent> ScriptList;
int64_t ScriptListCount = 0;
std::vector<Content> ChannelContent;
int64_t iStreamCount = 0;
std::vector<MsgEvent> CopyList;
std::vector<MsgEvent> BlockList;
std::vector<ChannelLog> DataLog;

Frame DumSSP;
Frame DumPause;
Frame DumWrite;
Frame DumRead;
Frame DumPingCmd;
MsgEvent DumPing;
MsgEvent DumFrame;

namespace {

bool prototypes_created = false;

struct Row {
  const char* name;
  const char* value;
  int64_t edit;
};

// A template because both Frame and MsgEvent carry these parameter fields. A row's position
// becomes its parameter index: in DumWrite, 0 is the device address, 1 the register address and 2
// the data. The record's arrays need a slot for every row, ten for DumFrame.
template <typename Record>
void FillRows(Record& record, std::initializer_list<Row> rows) {
  record.ParameterCount = static_cast<int64_t>(rows.size());
  size_t i = 0;
  for (const Row& row : rows) {
    record.ParameterName[i] = row.name;
    record.ParameterValue[i] = row.value;
    record.ParameterEdit[i] = row.edit;
    ++i;
  }
}

// Shared by DumPingCmd and DumPing, so both start with the same parameters. At namespace scope the
// list's backing array lives as long as the program.
const std::initializer_list<Row> kPingRows = {{"Stream Sync Point (SSP)", "0 - No", 1},
                                              {"Bus Request (BREQ)", "0 - No", 1},
                                              {"Bus Release (BREL)", "0 - No", 1},
                                              {"Slv_Stat Override (OVR)", "None", 0}};

}  // namespace

std::recursive_mutex& StoreLock() {
  // Constructed on the first call, so the lock is usable even during static initialisation
  // elsewhere.
  static std::recursive_mutex lock;
  return lock;
}

void CreatePrototypes() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  // Assigning a fresh record first drops whatever an earlier call left in it.
  DumSSP = Frame("Set SSP");
  FillRows(DumSSP, {{"Period (P)", "0", 1}});

  DumPause = Frame("Clock Pause");
  FillRows(DumPause, {{"Restart Delay in frames (RD)", "1", 1}, {"Stopping Frame (SF)", "1 - Yes", 1}});

  DumWrite = Frame("WRITE");
  FillRows(DumWrite, {{"Device Address (DA)", "0", 1}, {"Register Address (RA)", "0x0000", 1}, {"Register Data (D)", "0x00", 1}});

  DumRead = Frame("READ");
  FillRows(DumRead, {{"Device Address (DA)", "0", 1}, {"Register Address (RA)", "0x0000", 1}, {"Clash Data (CD)", "0x00", 1}});

  DumPingCmd = Frame("PING");
  FillRows(DumPingCmd, kPingRows);

  DumPing = MsgEvent("PING");
  DumPing.Code = "1";
  FillRows(DumPing, kPingRows);
  DumPing.FrameCount = 0;

  DumFrame = MsgEvent("Frame Start");
  DumFrame.Code = "2";
  FillRows(DumFrame, {{"Repeat", "1", 1},
                      {"Row Control (ROW)", "0 - 48 Rows", 0},
                      {"Column Control (COL)", "0 - 2 Columns", 0},
                      {"Ping Request (PREQ)", "0 - No", 0},
                      {"Static Sync (SS)", "0xB1", 1},
                      {"Select PHY (PHY)", "Repeat - previous value", 0},
                      {"Dynamic Sync (DS)", "Valid", 1},
                      {"Parity (P)", "Valid", 0},
                      {"Negative Acknowledgment (NAK)", "0 - No", 1},
                      {"Positive Acknowledgment (ACK)", "0 - No", 1}});
  DumFrame.FrameCount = 0;
  prototypes_created = true;
}

void EnsurePrototypes() {
  // Test and fill happen under one hold, so two threads cannot both fill. CreatePrototypes locks
  // again on the same thread, which the recursive mutex allows.
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  if (!prototypes_created) CreatePrototypes();
}

bool PrototypesCreated() { return prototypes_created; }

void ResetStore() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  EventList.clear();
  // The counts are separate variables that do not follow the vectors, so each is zeroed by hand.
  EventItemCount = 0;
  ScriptList.clear();
  ScriptListCount = 0;
  ChannelContent.clear();
  iStreamCount = 0;
  CopyList.clear();
  BlockList.clear();
  DataLog.clear();
  DumSSP = Frame();
  DumPause = Frame();
  DumWrite = Frame();
  DumRead = Frame();
  DumPingCmd = Frame();
  DumPing = MsgEvent();
  DumFrame = MsgEvent();
  prototypes_created = false;
}

}  // namespace plomar::Messages
