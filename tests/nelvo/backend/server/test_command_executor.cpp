/*
 * Drives CommandExecutor the way a client does: a line goes into the command file, one Tick runs
 * it, and the answer is read back from the status files and, for a configuration query, from the
 * reply file. A fake backend takes the place of the hardware, notes the operations that reach it
 * and returns the results a test sets, so both the answer and the effect of a line are checked.
 * The executor also takes lines from a Batch, which runs on a clock the tests move and leaves no
 * status. Number limits are tested with fixed tables and with seeded random lines compared to a
 * model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/server/batch.h"
#include "nelvo/backend/server/command_executor.h"

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/server/command_files.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace {

namespace fs = std::filesystem;
using namespace nelvo;

// Stands in for the board thread, playback, capture and the file thread: it
// records every call and answers with the results a test sets.
class FakeBackend : public CommandBackend {
 public:
  // Holds the operations in the order they came, each with its arguments after a blank. Pure
  // queries such as BoardIsOpen, HardwareConfig or ActionStatus are not noted, so an expected list
  // names only what acts. The list grows until a test clears it.
  std::vector<std::string> calls;
  bool boardOpen = true;
  bool closeTaken = true;
  bool threadBusy = false;  // the board thread takes no request
  uint32_t actionStatus = 0;
  uint32_t busStatus = 0x12345678;
  fs::path currentTrace;
  std::map<std::string, int> results;  // per operation name; 0 when absent
  CommandHardwareConfig config;
  DataExportRequest dataExport;
  MessageExportRequest messageExport;

  int StartFullRecording() override { return Call("StartFullRecording", ""); }
  int StartMessageRecording() override { return Call("StartMessageRecording", ""); }
  int StopRecording() override {
    calls.push_back("StopRecording");
    return stopResult;
  }
  // StopRecording answers with this value and does not look into results, so an entry under its
  // name there has no effect.
  int stopResult = 0;
  fs::path CurrentTracePath() override { return currentTrace; }
  int SaveTraceAs(const fs::path& target) override { return Call("SaveTraceAs", target.string()); }
  int OpenTrace(const fs::path& path) override { return Call("OpenTrace", path.string()); }
  int ImportVcd(const fs::path& vcd, const std::string& dataId, const std::string& clockId) override {
    return Call("ImportVcd", vcd.string() + " " + dataId + " " + clockId);
  }
  int ExportData(const DataExportRequest& r) override {
    // The whole request is kept for comparison field by field; the noted call only tells whether
    // the busy file existed while the export ran.
    dataExport = r;
    return Call("ExportData", BusyNote());
  }
  int ExportMessages(const MessageExportRequest& r) override {
    messageExport = r;
    return Call("ExportMessages", BusyNote());
  }
  int LoadTrafficFile(const fs::path& path) override { return Call("LoadTrafficFile", path.string()); }
  int OpenTraffic(const fs::path& path) override { return Call("OpenTraffic", path.string()); }
  int PlayTrafficFile() override { return Call("PlayTrafficFile", ""); }
  bool RequestGeneratorStop() override {
    calls.push_back("RequestGeneratorStop");
    return !threadBusy;
  }
  bool BoardIsOpen() override { return boardOpen; }
  bool ApplyHardwareConfig(const CommandHardwareConfig& c) override {
    // Stored before the answer is decided, so the configuration changes even when threadBusy makes
    // the call fail. In turn, an unchanged config proves that a line never got this far.
    config = c;
    calls.push_back("ApplyHardwareConfig");
    return !threadBusy;
  }
  CommandHardwareConfig HardwareConfig() override { return config; }
  uint32_t ActionStatus() override { return actionStatus; }
  uint32_t BusStatusWord() override { return busStatus; }
  bool CloseBoard() override {
    calls.push_back("CloseBoard");
    // A refused close leaves the unit open, which lets a test tell "not taken" from "closed" by
    // boardOpen alone.
    if (closeTaken) boardOpen = false;
    return closeTaken;
  }
  int InjectFile(const fs::path& path) override { return Call("InjectFile", path.string()); }
  int InjectWord(uint32_t high, uint32_t low) override {
    // Both words are noted as unsigned decimals, so a client's -2147483648 appears as 2147483648.
    return Call("InjectWord", std::to_string(high) + " " + std::to_string(low));
  }

 private:
  int Call(const std::string& name, const std::string& args) {
    // Noted before the result is looked up, so a call that is set to fail still appears in the
    // list. A name with no entry in results succeeds with 0.
    calls.push_back(args.empty() ? name : name + " " + args);
    auto it = results.find(name);
    return it == results.end() ? 0 : it->second;
  }
  // Exports run while the client is told the analyzer is busy.
  static std::string BusyNote() { return fs::exists(BusyFilePath()) ? "(busy)" : "(not busy)"; }
};

class CommandExecutorTest : public ::testing::Test {
 protected:
  // The batch reads now_ at the time of each call, so a test moves time by assigning to it. The
  // executor works on the same batch_ object that the tests open files on.
  CommandExecutorTest() : batch_([this] { return now_; }), executor_(backend_, batch_) {}

  fs::path Base() const { return base_.path(); }
  std::string B(const std::string& rel) const { return (Base() / rel).string(); }
  void Put(const fs::path& path, const std::string& text) { ASSERT_TRUE(platform::AtomicWrite(path, text)); }
  std::string Get(const fs::path& path) { return platform::ReadFile(path).value_or("<missing>"); }

  // One command through the command file and one tick: the status answered.
  std::string Exchange(const std::string& line) {
    // The two checks after the tick hold for each exchange: the command file has been consumed,
    // and the busy file is gone by the time the answer can be read.
    Put(CommandFilePath(), line);
    executor_.Tick();
    EXPECT_FALSE(fs::exists(CommandFilePath()));
    EXPECT_FALSE(fs::exists(BusyFilePath()));
    std::string status = Get(StatusFilePath());
    EXPECT_EQ(Get(Status2FilePath()), status);
    // Removed so that a later tick that answers nothing reads as "<missing>" and not as this old
    // status. The second status file stays and is overwritten by the next answer.
    platform::Remove(StatusFilePath());
    return status;
  }

  // Declared first, so the folder exists before the members below are built and outlives them.
  qvo::test::TempBase base_;
  int64_t now_ = 0;
  FakeBackend backend_;
  Batch batch_;
  CommandExecutor executor_;
};

// A line for the command file, the state of the unit before it, the status to be answered and the
// exact backend calls. An empty list demands that no operation was noted.
struct CodeCase {
  const char* line;
  bool boardOpen;
  int expected;
  std::vector<std::string> calls;
};

// Every code of the table through the command file, with the unit open and
// closed where that matters.
TEST_F(CommandExecutorTest, CodeTable) {
  // The files are stored in one letter case and asked for in another: TMP\X.KTR has to reach the
  // backend as tmp/x.ktr, and directhex.txt as DirectHEX.txt. The drive and folder prefix used in
  // the lines maps to the base folder, whatever its case.
  Put(Base() / "tmp" / "grabdata.ktr", "trace");
  Put(Base() / "tmp" / "DirectHEX.txt", "0000000000000000");
  Put(Base() / "tmp" / "x.ktr", "trace");
  const std::string tmp = (Base() / "tmp").string();
  // In this table -2 answers a line that is not served, be it for its code or for having none, and
  // -1 a command that needs the unit open while it is closed. "x,0070" is cut to 007 and starts a
  // recording, just as "x,7" does. An empty traffic file name after LoadTG answers -4, not -2.
  const CodeCase cases[] = {
      {"Open,001", true, 0, {}},
      {"Close,002", true, 0, {}},
      {"GetSWVersion,003", false, 323, {}},
      {"GetHWid,006", true, 0, {}},
      {"StartRecordFull,007", true, 0, {"StartFullRecording"}},
      {"StopRecordFull,008", true, 0, {"StopRecording"}},
      {"StartRecordMessages,009", true, 0, {"StartMessageRecording"}},
      {"StopRecordMessages,010", true, 0, {"StopRecording"}},
      {"PollLiveViewMessageCounter,011", true, -2, {}},
      {"GetLiveViewMessage,012", true, -2, {}},
      {"SaveAsKTR,013,c:\\Qvo\\ZiravOvor\\tmp\\copy", true, 0, {"SaveTraceAs " + tmp + "/copy"}},
      {"OpenKTR,014,C:\\QVO\\ZIRAVOVOR\\TMP\\X.KTR", true, 0, {"OpenTrace " + tmp + "/x.ktr"}},
      {"ImportVcd,015,c:\\Qvo\\ZiravOvor\\tmp\\a.vcd,!,#", true, 0, {"ImportVcd " + tmp + "/a.vcd ! #"}},
      {"export,016,1,2,3,1,0,r.bin", true, -2, {}},
      {"ExportData,017,1,10,20,1,179,2,c:\\Qvo\\ZiravOvor\\tmp\\d.csv", true, 0, {"ExportData (busy)"}},
      {"ExportMsg,018,0,10,20,1,65535,7,c:\\Qvo\\ZiravOvor\\tmp\\m.csv", true, 0, {"ExportMessages (busy)"}},
      {"LoadTG,019,c:\\Qvo\\ZiravOvor\\tmp\\g.tg", true, 0, {"LoadTrafficFile " + tmp + "/g.tg"}},
      {"LoadTG,019,", true, -4, {}},
      {"LoadXML,020,c:\\Qvo\\ZiravOvor\\tmp\\default.xml", true, 0, {"OpenTraffic " + tmp + "/default.xml"}},
      {"TGPLAY,021", true, 0, {"PlayTrafficFile"}},
      {"TGSTOP,022", true, 0, {"RequestGeneratorStop"}},
      {"HWSetConfig,023,120,60,1,0,0,1,0,0,180", true, 0, {"ApplyHardwareConfig"}},
      {"HWIsConnected,025", true, 0, {}},
      {"HWIsConnected,025", false, -1, {}},
      {"GetActionStatus,026", true, 0, {}},
      {"GetZiravOvorStatus,027", true, 0x12345678, {}},
      {"GetZiravOvorStatus,027", false, -1, {}},
      {"HWRESET,028", true, 0, {"CloseBoard"}},
      {"HWRESET,028", false, -1, {}},
      {"REPORT_ACTIVE_DATA_CHANNELS,029", true, -2, {}},
      {"REPORT_DATA_CHANNEL_HISTORY,030,1", true, -2, {}},
      {"REPORT_ALL_DATA_CHANNELS_HISTORY,031", true, -2, {}},
      {"REPORT_DATA_CHANNEL_HISTORY_2_CSV,032,1,h.csv", true, -2, {}},
      {"REPORT_ALL_DATA_CHANNELS_HISTORY_2_CSV,033,h.csv", true, -2, {}},
      {"Inject,038,c:\\Qvo\\ZiravOvor\\tmp\\directhex.txt", true, 0, {"InjectFile " + tmp + "/DirectHEX.txt"}},
      {"Inject,038,c:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt", false, -1, {}},
      {"Word,039,4294967295,17", true, 0, {"InjectWord 4294967295 17"}},
      {"Word,039,1,2", false, -1, {}},
      {"delay,100,5", true, -2, {}},
      {"x,004", true, -2, {}},
      {"x,005", true, -2, {}},
      {"x,034", true, -2, {}},
      {"x,999", true, -2, {}},
      {"x,-01", true, -2, {}},
      // The code is the first three characters of its field; the name is ignored.
      {"Anything,007", true, 0, {"StartFullRecording"}},
      {"x,7", true, 0, {"StartFullRecording"}},
      {"x,0070", true, 0, {"StartFullRecording"}},
      {"x,abc", true, 0, {}},  // no digits read as 0: nop
      // Lines that carry no command.
      {"Open", true, -2, {}},
      {"Open,", true, -2, {}},
      {"", true, -2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // State is set anew for each case because cases change it: HWRESET,028 closes the unit, and
    // without the reset the next line would find it closed.
    backend_.calls.clear();
    backend_.boardOpen = c.boardOpen;
    backend_.currentTrace = Base() / "tmp" / "grabdata.ktr";
    EXPECT_EQ(Exchange(c.line), std::to_string(c.expected));
    EXPECT_EQ(backend_.calls, c.calls);
  }
}

TEST_F(CommandExecutorTest, HardwareConfigRoundTrip) {
  EXPECT_EQ(Exchange("HWSetConfig,023,120,60,5,24576000,258,3,1,0,65535"), "0");
  // What is stored is not always what was sent: the flag 5 becomes true and returns as 1 in the
  // reply, and 258 keeps only its low 8 bits, 258 - 256 = 2. 65535 is the highest level accepted.
  CommandHardwareConfig want{120, 60, true, 24576000, 2, 3, true, false, 65535};
  EXPECT_EQ(backend_.config, want);
  EXPECT_EQ(Exchange("HWGetConfig,024"), "0");
  EXPECT_EQ(Get(ReplyFilePath()), "120,60,1,24576000,2,3,1,0,65535");
  // Levels and clocks the unit cannot hold are refused; nothing changes.
  for (const char* line : {"HWSetConfig,023,-120,60,5,24576000,258,3,1,0,180",
                           "HWSetConfig,023,120,65536,5,24576000,258,3,1,0,180",
                           "HWSetConfig,023,120,60,5,-1,258,3,1,0,180",
                           "HWSetConfig,023,120,60,5,24576000,258,3,1,0,-180"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Exchange(line), "-2");
    // The fake stores whatever it is given, so an unchanged config shows that the line was refused
    // before the backend was called.
    EXPECT_EQ(backend_.config, want);
  }
}

// A refusal names the command and why in the status note; a status word
// with its top bit set is an answer, not a refusal.
TEST_F(CommandExecutorTest, RefusalsSayWhyInTheStatusNote) {
  // The note lives outside the fixture, so text left by an earlier command could otherwise be read
  // here.
  SetStatusNote("");
  EXPECT_EQ(Exchange("ExportData,017,0,0,0,1,180,0,d.csv"), "-2");
  EXPECT_EQ(StatusNote(), "ExportData: data port 180 does not exist");
  EXPECT_EQ(Exchange("ExportData,017,0,0,0,1,0,9,d.csv"), "-2");
  EXPECT_EQ(StatusNote(), "ExportData: channel 9 does not exist");
  EXPECT_EQ(Exchange("HWSetConfig,023,1,2"), "-2");
  EXPECT_EQ(StatusNote(), "HWSetConfig: arguments missing");
  // A capture start while the other kind runs.
  backend_.results["StartFullRecording"] = kOtherCaptureRuns;
  // Both start commands get the same result, kOtherCaptureRuns, from the backend. The note is
  // worded by the command that was refused: a full recording can only be blocked by a live view,
  // and the other way round.
  EXPECT_EQ(Exchange("StartRecordFull,007"), "-2");
  EXPECT_EQ(StatusNote(), "StartRecordFull: a live view runs");
  backend_.results["StartMessageRecording"] = kOtherCaptureRuns;
  EXPECT_EQ(Exchange("StartRecordMessages,009"), "-2");
  EXPECT_EQ(StatusNote(), "StartRecordMessages: a recording runs");
  SetStatusNote("");
  backend_.boardOpen = true;
  // As a signed 32-bit number this word is -2, the same text as a refusal. The note cleared above
  // stays empty, and that is the only difference a client can see.
  backend_.busStatus = 0xFFFFFFFE;
  EXPECT_EQ(Exchange("GetZiravOvorStatus,027"), "-2");
  EXPECT_EQ(StatusNote(), "");
}

TEST_F(CommandExecutorTest, ReplyForCode24WithOnlyNameAndCode) {
  backend_.config = {120, 60, true, 0, 0, 1, false, false, 180};
  EXPECT_EQ(Exchange("HWGetConfig,024"), "0");
  EXPECT_EQ(Get(ReplyFilePath()), "120,60,1,0,0,1,0,0,180");
}

TEST_F(CommandExecutorTest, ReplyThatCannotBeWrittenFails) {
  // A folder at the reply path makes the write fail on purpose. The status file can still be
  // written, so the client learns of the failure through -3.
  fs::create_directory(ReplyFilePath());
  EXPECT_EQ(Exchange("HWGetConfig,024"), "-3");
}

TEST_F(CommandExecutorTest, ExportsFillTheirSettings) {
  EXPECT_EQ(Exchange("ExportData,017,5,10,20,2,179,8,c:\\Qvo\\ZiravOvor\\tmp\\d.csv"), "0");
  // The first number is stored with 4 added, so 5 becomes kind 9. The fourth number, 2, gives
  // false here, so it is not a plain test for nonzero as the flags of HWSetConfig are.
  DataExportRequest data{9, 10, 20, false, 179, 8, Base() / "tmp" / "d.csv"};
  EXPECT_EQ(backend_.dataExport, data);

  EXPECT_EQ(Exchange("ExportMsg,018,2,-1,7,1,65535,6,out.htm"), "0");
  // The request has one more flag, after the sixth number, than the line has fields for; it is
  // derived from the line. A bare name such as out.htm is passed on as written, while a path with
  // the folder prefix is mapped to the base folder.
  MessageExportRequest all{2, -1, 7, true, 0xFFFF, 6, true, "out.htm"};
  EXPECT_EQ(backend_.messageExport, all);
  EXPECT_EQ(Exchange("ExportMsg,018,0,0,0,0,5,1,out.csv"), "0");
  MessageExportRequest some{0, 0, 0, false, 5, 1, false, "out.csv"};
  EXPECT_EQ(backend_.messageExport, some);

  // The writer's failure reaches the client.
  backend_.results["ExportData"] = -9;
  EXPECT_EQ(Exchange("ExportData,017,5,0,0,1,0,0,x.bin"), "-9");
}

// A data port or channel that does not exist answers -2 and exports
// nothing: cut to its low 8 bits it named another, empty port.
TEST_F(CommandExecutorTest, DataPortOrChannelOutOfRangeIsRefused) {
  // 400 shows why the range must be checked on the full number: its low 8 bits are 144, which is
  // below 180 and would pass as an existing port.
  for (const char* line : {"ExportData,017,0,0,0,1,180,0,d.csv", "ExportData,017,0,0,0,1,400,0,d.csv",
                           "ExportData,017,0,0,0,1,-1,0,d.csv", "ExportData,017,0,0,0,1,0,9,d.csv",
                           "ExportData,017,0,0,0,1,0,300,d.csv", "ExportData,017,0,0,0,1,0,-1,d.csv"}) {
    SCOPED_TRACE(line);
    backend_.calls.clear();
    EXPECT_EQ(Exchange(line), "-2");
    EXPECT_TRUE(backend_.calls.empty());
  }
  // The ends of both ranges still run: port 0 with channel 0, and port 179 with channel 8.
  EXPECT_EQ(Exchange("ExportData,017,0,0,0,1,0,0,d.csv"), "0");
  EXPECT_EQ(Exchange("ExportData,017,0,0,0,1,179,8,d.csv"), "0");
}

TEST_F(CommandExecutorTest, MissingArgumentsAreNotServed) {
  // Each line is exactly one argument short: ImportVcd lacks its third, the exports lack the file
  // name after six numbers, HWSetConfig has eight of nine numbers and Word one of two.
  for (const char* line : {"SaveAsKTR,013", "OpenKTR,014", "ImportVcd,015,a.vcd,!", "ExportData,017,0,1,2,1,0,0",
                           "ExportMsg,018,0,1,2,1,0,0", "LoadXML,020", "HWSetConfig,023,1,2,3,4,5,6,7,8",
                           "Inject,038", "Word,039,1"}) {
    SCOPED_TRACE(line);
    backend_.calls.clear();
    EXPECT_EQ(Exchange(line), "-2");
    EXPECT_TRUE(backend_.calls.empty());
  }
}

TEST_F(CommandExecutorTest, OverLongLineIsNotRun) {
  // The line has 12 + 520 = 532 characters. A path that is merely not found would answer -4, so -2
  // shows that the line was refused before its path was looked up.
  EXPECT_EQ(Exchange("OpenKTR,014," + std::string(520, 'p')), "-2");
  EXPECT_TRUE(backend_.calls.empty());
}

TEST_F(CommandExecutorTest, ActionStatusBits) {
  // Recording counts 1 and live view 2, so both together give 3. The last case sets bit 0x1 as
  // well, and the answer stays 3.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "0"}, {kActionRecording, "1"}, {kActionLiveView, "2"}, {kActionRecording | kActionLiveView | 0x1, "3"}};
  for (const auto& [bits, answer] : cases) {
    backend_.actionStatus = bits;
    EXPECT_EQ(Exchange("GetActionStatus,026"), answer);
  }
}

// Results that used to be 0 although the command did nothing.
TEST_F(CommandExecutorTest, CommandsReportWhatTheyCouldNotDo) {
  // No trace to save.
  backend_.currentTrace.clear();
  // The fake would answer 0 to SaveTraceAs, so this -4 comes from the executor itself. An empty
  // current trace and one whose file is gone are treated alike.
  EXPECT_EQ(Exchange("SaveAsKTR,013,a.ktr"), "-4");
  backend_.currentTrace = Base() / "tmp" / "gone.ktr";
  EXPECT_EQ(Exchange("SaveAsKTR,013,a.ktr"), "-4");
  // Saving is refused during live view.
  Put(Base() / "tmp" / "grabdata.ktr", "trace");
  backend_.currentTrace = Base() / "tmp" / "grabdata.ktr";
  // Here the trace exists, so the call reaches the backend and its -2 is handed to the client
  // unchanged.
  backend_.results["SaveTraceAs"] = -2;
  EXPECT_EQ(Exchange("SaveAsKTR,013,a.ktr"), "-2");

  // A trace that does not exist, and a file thread that queues nothing.
  EXPECT_EQ(Exchange("OpenKTR,014,missing.ktr"), "-4");
  Put(Base() / "tmp" / "t.ktr", "trace");
  // The trace file has to exist for this: a missing one is answered with -4 without asking the
  // backend, and the -8 would never be seen.
  backend_.results["OpenTrace"] = -8;
  EXPECT_EQ(Exchange("OpenKTR,014,c:\\qvo\\ziravovor\\tmp\\t.ktr"), "-8");

  // No generator file to play.
  backend_.results["PlayTrafficFile"] = -4;
  EXPECT_EQ(Exchange("TGPLAY,021"), "-4");

  // The board thread did not take the close: the unit stays open.
  backend_.closeTaken = false;
  // The status -8 stands for a request that the other thread did not take; the stop and
  // configuration commands below answer the same while threadBusy is set.
  EXPECT_EQ(Exchange("HWRESET,028"), "-8");
  EXPECT_TRUE(backend_.boardOpen);
  backend_.closeTaken = true;
  EXPECT_EQ(Exchange("HWRESET,028"), "0");
  EXPECT_FALSE(backend_.boardOpen);

  // A board thread that takes no request.
  backend_.threadBusy = true;
  EXPECT_EQ(Exchange("TGSTOP,022"), "-8");
  EXPECT_EQ(Exchange("HWSetConfig,023,1,2,3,4,5,6,7,8,9"), "-8");
  backend_.threadBusy = false;

  // No injection file.
  backend_.boardOpen = true;
  backend_.calls.clear();
  EXPECT_EQ(Exchange("Inject,038,c:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt"), "-4");
  // A comma that ends the line opens no further field, so this is a missing argument, -2, and not
  // a missing file, -4.
  EXPECT_EQ(Exchange("Inject,038,"), "-2");
  EXPECT_TRUE(backend_.calls.empty());
}

TEST_F(CommandExecutorTest, NoCommandFileNoAnswer) {
  executor_.Tick();
  EXPECT_FALSE(fs::exists(StatusFilePath()));
  EXPECT_FALSE(fs::exists(BusyFilePath()));
}

TEST_F(CommandExecutorTest, OneCommandPerTick) {
  Put(CommandFilePath(), "StartRecordFull,007");
  executor_.Tick();
  // The first tick consumed the command file, so the second finds nothing to run and the recording
  // starts once.
  executor_.Tick();
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"StartFullRecording"});
}

TEST_F(CommandExecutorTest, CommandIsNotRepeatedWhenItsStatusCannotBeWritten) {
  // A folder at this path makes the status impossible to write. If the command file were kept
  // until its answer was out, the second tick would start the recording again.
  fs::create_directory(StatusFilePath());
  Put(CommandFilePath(), "StartRecordFull,007");
  executor_.Tick();
  executor_.Tick();
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"StartFullRecording"});
  EXPECT_FALSE(fs::exists(CommandFilePath()));
  EXPECT_FALSE(fs::exists(BusyFilePath()));
}

TEST_F(CommandExecutorTest, UnreadableCommandFileRunsNothing) {
  // A good command first, so that its line sits in the executor's buffer.
  EXPECT_EQ(Exchange("StartRecordFull,007"), "0");
  // The path exists but cannot be read as a file. The single call expected below is the one from
  // the exchange before; a second would mean that the old line was run again.
  fs::create_directory(CommandFilePath());
  executor_.Tick();
  EXPECT_EQ(Get(StatusFilePath()), "-3");
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"StartFullRecording"});
}

// Batch lines go through the same table: keywords, arguments as written,
// delays, and no answer to anybody.
struct BatchCase {
  const char* batchLine;
  std::vector<std::string> calls;
};

TEST_F(CommandExecutorTest, BatchKeywordsRunTheirCommands) {
  fs::create_directory(Base() / "Traces");
  Put(Base() / "Traces" / "Run1.KTR", "trace");
  fs::create_directory(Base() / "Traces" / "My Runs");
  Put(Base() / "Traces" / "My Runs" / "Run 2.KTR", "trace");
  Put(Base() / "tmp" / "grabdata.ktr", "trace");
  backend_.currentTrace = Base() / "tmp" / "grabdata.ktr";
  const std::string traces = (Base() / "Traces").string();
  const std::string tmp = (Base() / "tmp").string();
  // Keywords with an empty list are accepted by the batch but lead to no backend operation. The
  // exports note "(not busy)" here and "(busy)" through the command file: a batch line runs
  // without the busy file, as no client waits for it.
  const BatchCase cases[] = {
      {"nop", {}},
      {"open", {}},
      {"close", {}},
      {"rec_start", {"StartFullRecording"}},
      {"REC_STOP", {"StopRecording"}},
      {"lv_start", {"StartMessageRecording"}},
      {"lv_stop", {"StopRecording"}},
      {"save_ktr,c:\\qvo\\ziravovor\\traces\\copy", {"SaveTraceAs " + traces + "/copy"}},
      {"Load_KTR,C:\\Qvo\\ZiravOvor\\Traces\\Run1.KTR", {"OpenTrace " + traces + "/Run1.KTR"}},
      // A path keeps its blanks and its case; letter case still does not
      // matter to finding the file.
      {"load_ktr, c:\\qvo\\ziravovor\\Traces\\My Runs\\run 2.ktr ", {"OpenTrace " + traces + "/My Runs/Run 2.KTR"}},
      {"save_ktr,C:\\Qvo\\ZiravOvor\\Traces\\My Runs\\Copy A", {"SaveTraceAs " + traces + "/My Runs/Copy A"}},
      {"import_vcd,c:\\qvo\\ziravovor\\tmp\\a.vcd,!,#", {"ImportVcd " + tmp + "/a.vcd ! #"}},
      {"export_raw,1,2,3,1,0,r.bin", {}},
      {"export_data,0,1,2,1,3,0,d.csv", {"ExportData (not busy)"}},
      {"export_msg,0,1,2,1,65535,7,m.csv", {"ExportMessages (not busy)"}},
      {"load_tg,c:\\qvo\\ziravovor\\tmp\\g.tg", {"LoadTrafficFile " + tmp + "/g.tg"}},
      {"load_xml,c:\\qvo\\ziravovor\\tmp\\default.xml", {"OpenTraffic " + tmp + "/default.xml"}},
      {"tg_play", {"PlayTrafficFile"}},
      {"tg_stop", {"RequestGeneratorStop"}},
      {"hw_config,120,60,1,0,0,1,0,0,180", {"ApplyHardwareConfig"}},
      {"hw_reset", {"CloseBoard"}},
      {"delay,1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batchLine);
    backend_.calls.clear();
    backend_.boardOpen = true;
    Put(Base() / "run.bat", std::string(c.batchLine) + "\r\n");
    ASSERT_EQ(batch_.Open(Base() / "run.bat"), 1);
    executor_.Tick();
    EXPECT_EQ(backend_.calls, c.calls);
    // Nothing is answered for a batch line.
    EXPECT_FALSE(fs::exists(StatusFilePath()));
    EXPECT_FALSE(fs::exists(BusyFilePath()));
  }
}

TEST_F(CommandExecutorTest, BatchDelayAndTheCommandFileOfTheSameTick) {
  Put(Base() / "run.bat", "rec_start\r\ndelay,2\r\ntg_play\r\nrec_stop\r\n");
  ASSERT_EQ(batch_.Open(Base() / "run.bat"), 1);
  Put(CommandFilePath(), "GetActionStatus,026");
  std::vector<std::vector<std::string>> perTick;
  // The clock moves after each tick, so tick n runs at n * 200 ms. Ticks 0 and 1 take rec_start
  // and the delay, tick 11 falls exactly on 2200 ms, and the ticks after 12 find the batch ended.
  for (int tick = 0; tick < 16; ++tick, now_ += 200) {
    backend_.calls.clear();
    executor_.Tick();
    perTick.push_back(backend_.calls);
  }
  // The batch line runs first and the command file is still answered.
  EXPECT_EQ(Get(StatusFilePath()), "0");
  EXPECT_EQ(perTick[0], std::vector<std::string>{"StartFullRecording"});
  // delay,2 at 200 ms holds the batch until 2200 ms.
  for (int tick = 1; tick < 11; ++tick) EXPECT_TRUE(perTick[tick].empty()) << tick;
  EXPECT_EQ(perTick[11], std::vector<std::string>{"PlayTrafficFile"});
  EXPECT_EQ(perTick[12], std::vector<std::string>{"StopRecording"});
  EXPECT_FALSE(batch_.running());
}

TEST_F(CommandExecutorTest, BatchGoesOnAfterAFailingCommand) {
  backend_.results["PlayTrafficFile"] = -4;
  // Inject exists as code 038 for the command file, but the batch has no such keyword, so
  // rec_start behind it is not reached.
  Put(Base() / "run.bat", "tg_play\r\ninject\r\nrec_start\r\n");
  ASSERT_EQ(batch_.Open(Base() / "run.bat"), 1);
  executor_.Tick();
  executor_.Tick();  // "inject" is no keyword: the batch ends here
  executor_.Tick();
  EXPECT_EQ(backend_.calls, std::vector<std::string>{"PlayTrafficFile"});
}

// Numbers that do not fit the integer the command takes (or whose sum
// would not) make the line fail as a missing argument does; the limits
// themselves still run.
TEST_F(CommandExecutorTest, NumbersBeyondTheirRangeAreNotServed) {
  struct Case {
    const char* line;
    const char* answer;
    std::vector<std::string> calls;
  };
  // ExportData adds 4 to its first number, so 2147483643 is the largest that fits and 2147483644
  // is refused. 4294967297 and 18446744073709551617 would both wrap to 1 if cut to 32 or 64 bits,
  // and so must be refused as written. Word takes the signed and the unsigned 32-bit range
  // together, from -2147483648 to 4294967295.
  const Case cases[] = {
      {"ExportData,017,2147483647,0,0,0,0,0,d.csv", "-2", {}},
      {"ExportData,017,2147483644,0,0,0,0,0,d.csv", "-2", {}},
      {"ExportData,017,2147483643,0,0,0,0,0,d.csv", "0", {"ExportData (busy)"}},
      {"ExportData,017,-2147483648,-2147483648,2147483647,1,179,0,d.csv", "0", {"ExportData (busy)"}},
      {"ExportData,017,0,2147483648,0,0,0,0,d.csv", "-2", {}},
      {"ExportData,017,0,0,-2147483649,0,0,0,d.csv", "-2", {}},
      {"ExportData,017,0,0,0,4294967297,0,0,d.csv", "-2", {}},
      {"ExportData,017,0,0,0,0,9223372036854775808,0,d.csv", "-2", {}},
      {"ExportData,017,0,0,0,0,0,-9223372036854775809,d.csv", "-2", {}},
      {"ExportMsg,018,99999999999999999999999999,0,0,0,0,0,m.csv", "-2", {}},
      {"ExportMsg,018,0,0,0,0,4294967295,0,m.csv", "-2", {}},
      {"ExportMsg,018,-2147483648,0,0,0,2147483647,-2147483648,m.csv", "0", {"ExportMessages (busy)"}},
      {"HWSetConfig,023,1,2,3,4,5,6,7,8,2147483648", "-2", {}},
      {"HWSetConfig,023,-2147483649,2,3,4,5,6,7,8,9", "-2", {}},
      {"HWSetConfig,023,2147483647,-2147483648,3,4,5,6,7,8,9", "-2", {}},
      {"HWSetConfig,023,65535,0,3,2147483647,-2147483648,6,7,8,9", "0", {"ApplyHardwareConfig"}},
      {"Word,039,4294967296,0", "-2", {}},
      {"Word,039,0,-2147483649", "-2", {}},
      {"Word,039,18446744073709551617,1", "-2", {}},
      {"Word,039,4294967295,-2147483648", "0", {"InjectWord 4294967295 2147483648"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    backend_.calls.clear();
    EXPECT_EQ(Exchange(c.line), c.answer);
    EXPECT_EQ(backend_.calls, c.calls);
  }
  // The status alone does not show which value arrived, so the stored fields are compared at both
  // ends of the range: 2147483643 + 4 is just INT32_MAX.
  EXPECT_EQ(Exchange("ExportData,017,2147483643,0,0,0,0,0,d.csv"), "0");
  EXPECT_EQ(backend_.dataExport.kind, INT32_MAX);
  EXPECT_EQ(Exchange("ExportData,017,-2147483648,0,0,0,0,0,d.csv"), "0");
  EXPECT_EQ(backend_.dataExport.kind, INT32_MIN + 4);
  EXPECT_EQ(Exchange("HWSetConfig,023,65535,0,3,2147483647,5,6,7,8,9"), "0");
  EXPECT_EQ(backend_.config.phyLevel, 65535);
  EXPECT_EQ(backend_.config.auxClock, INT32_MAX);

  // The same from a batch file: the line runs nothing.
  Put(Base() / "run.bat", "export_data,2147483647,0,0,0,0,0,d.csv\r\nhw_config,1,2,3,4,5,6,7,8,2147483648\r\n");
  ASSERT_EQ(batch_.Open(Base() / "run.bat"), 1);
  backend_.calls.clear();
  executor_.Tick();
  executor_.Tick();
  EXPECT_TRUE(backend_.calls.empty());
}

// Random lines of every code that takes numbers, with the integer limits and
// long digit strings among the numbers, through the command file's and the
// batch file's path. A line runs its command exactly when all its numbers
// fit, and then with the numbers as written.
TEST_F(CommandExecutorTest, RandomNumbersAtTheIntegerLimits) {
  // Apart from the limits, the tokens test the reading itself: " 12abc" counts as 12, an empty
  // token and "x" as 0. The -1 padded with zeros is longer than any 64-bit number yet fits, so the
  // count of digits must not decide.
  const std::vector<std::string> tokens = {
      "0", "1", "-1", "5", "255", "256", "65535", "+7", " 12abc", "", "x", "-0",
      "2147483647", "-2147483648", "2147483648", "-2147483649", "2147483643", "2147483644", "4294967295",
      "4294967296", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
      "-9223372036854775809", "18446744073709551616", "99999999999999999999999999999999999999",
      "-0000000000000000000000000001", std::string(40, '9')};
  // A second, independent reading of a token: blanks, one sign, then digits up to the first other
  // character. long double takes even the 40 nines without overflow, so the range can be compared
  // after the conversion.
  auto value = [](const std::string& t) -> long double {
    std::string digits;
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) digits += t[i++];
    const long double v = digits.empty() ? 0 : std::stold(digits);
    return negative ? -v : v;
  };
  auto fits = [](long double v) { return v >= INT32_MIN && v <= INT32_MAX; };
  // The parts of one line: name and code for the command file, keyword for the batch file, then
  // how many random numbers follow and the fixed text after them. A null keyword marks a command
  // with no batch form.
  struct Command {
    const char* name;
    const char* code;
    const char* keyword;
    int numbers;
    const char* tail;
  };
  const Command commands[] = {{"ExportRaw", "016", "export_raw", 5, ",r.bin"},
                              {"ExportData", "017", "export_data", 6, ",d.csv"},
                              {"ExportMsg", "018", "export_msg", 6, ",m.csv"},
                              {"HWSetConfig", "023", "hw_config", 9, ""},
                              {"Word", "039", nullptr, 2, ""},
                              {"Delay", "100", "delay", 1, ""}};
  // The fixed seed gives the same 400 lines on each run, so a failure can be repeated. The
  // unsigned product wraps by definition, and the low 8 bits are dropped because they repeat after
  // short periods in such a generator.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 400; ++round) {
    const Command& c = commands[next() % std::size(commands)];
    std::vector<std::string> args;
    std::string argText;
    for (int i = 0; i < c.numbers; ++i) {
      args.push_back(tokens[next() % tokens.size()]);
      argText += "," + args.back();
    }
    // An empty last field after a comma that ends the line does not exist.
    const bool lastMissing = std::string(c.tail).empty() && args.back().empty();
    // For the commands with an empty tail, an empty last token leaves a line such as
    // "Word,039,5,", which holds one argument too few.
    argText += c.tail;
    std::vector<long double> v;
    for (const std::string& a : args) v.push_back(value(a));
    // Stays false for ExportRaw and Delay, which have no branch below: through the command file
    // both answer -2 whatever their numbers are.
    bool runs = false;
    std::string call;
    if (lastMissing) {
      runs = false;
    } else if (std::string(c.code) == "017") {
      // The data port (0-179) and the channel (0-8) must exist.
      runs = std::all_of(v.begin(), v.end(), fits) && v[0] <= INT32_MAX - 4 && v[4] >= 0 && v[4] < 180 &&
             v[5] >= 0 && v[5] <= 8;
      call = "ExportData (busy)";
    } else if (std::string(c.code) == "018") {
      runs = std::all_of(v.begin(), v.end(), fits);
      call = "ExportMessages (busy)";
    } else if (std::string(c.code) == "023") {
      // Levels (16 bits) and the clock (32 bits) must be what the unit holds.
      auto level = [](long double x) { return x >= 0 && x <= 65535; };
      runs = std::all_of(v.begin(), v.end(), fits) && level(v[0]) && level(v[1]) && v[3] >= 0 && level(v[8]);
      call = "ApplyHardwareConfig";
    } else if (std::string(c.code) == "039") {
      runs = std::all_of(v.begin(), v.end(), [](long double x) { return x >= INT32_MIN && x <= UINT32_MAX; });
      if (runs) {
        // The step through int64_t is needed because converting a negative floating value straight
        // to uint32_t is undefined. From int64_t it wraps as wanted: -1 becomes 4294967295.
        auto word = [](long double x) { return std::to_string(static_cast<uint32_t>(static_cast<int64_t>(x))); };
        call = "InjectWord " + word(v[0]) + " " + word(v[1]);
      }
    }
    const std::string line = std::string(c.name) + "," + c.code + argText;
    SCOPED_TRACE(line);
    backend_.calls.clear();
    const std::string answer = Exchange(line);
    if (runs) {
      EXPECT_EQ(answer, "0");
      EXPECT_EQ(backend_.calls, std::vector<std::string>{call});
      if (std::string(c.code) == "017") {
        // The cast and the sum cannot overflow, as runs is true only when the number fits and is
        // at most INT32_MAX - 4.
        EXPECT_EQ(backend_.dataExport.kind, static_cast<int32_t>(v[0]) + 4);
      }
      if (std::string(c.code) == "018") {
        EXPECT_EQ(backend_.messageExport.firstFrame, static_cast<int32_t>(v[1]));
      }
      if (std::string(c.code) == "023") {
        EXPECT_EQ(backend_.config.extClockLevel, static_cast<int32_t>(v[8]));
      }
    } else {
      EXPECT_EQ(answer, "-2");
      EXPECT_TRUE(backend_.calls.empty());
    }

    if (c.keyword == nullptr) continue;
    // The batch path; a delay line holds the batch only for a delay that
    // fits, and never past the next line for more than it says.
    backend_.calls.clear();
    // The second line is a probe. After a delay line, the second tick plays it exactly when
    // nothing is held; for the other commands only one tick follows, so it must not show up in the
    // calls.
    Put(Base() / "run.bat", std::string(c.keyword) + argText + "\r\ntg_play\r\n");
    ASSERT_EQ(batch_.Open(Base() / "run.bat"), 1);
    executor_.Tick();
    if (std::string(c.code) == "100") {
      executor_.Tick();
      // now_ stays 0 in this test, so the hold ends at the delay in milliseconds. A 5 holds until
      // 5000, while 9223372036854775807 s exceeds 64 bits once multiplied and holds nothing, as do
      // 0 and negative numbers.
      const bool holds = v[0] > 0 && v[0] * 1000 <= static_cast<long double>(INT64_MAX);
      EXPECT_EQ(backend_.calls.empty(), holds);
      backend_.calls.clear();
    } else if (runs) {
      EXPECT_EQ(backend_.calls.size(), 1u);
      if (!backend_.calls.empty()) {
        // Only the first 8 characters are compared because call says "(busy)" and the batch path
        // notes "(not busy)". They are enough to tell the three commands apart: ExportDa, ExportMe
        // and ApplyHar.
        EXPECT_EQ(backend_.calls[0].substr(0, 8), call.substr(0, 8));
      }
    } else {
      EXPECT_TRUE(backend_.calls.empty());
    }
    // Opening a file that does not exist drops what is left of this batch. Otherwise the tick in
    // the next round's Exchange could run the waiting tg_play and add a call that the model does
    // not expect.
    batch_.Open(Base() / "none.bat");
  }
}

// An empty field between commas is kept, but a comma at the end adds none. At most 16 fields come
// out: the last line has 18, and 16 and 17 are dropped. The code is read from the second field,
// and a line without one gives -1.
TEST(CommandLineFields, SplitAndCode) {
  struct {
    const char* line;
    std::vector<std::string> fields;
    int code;
  } cases[] = {
      {"Open,001", {"Open", "001"}, 1},
      {"a,7,", {"a", "7"}, 7},
      {"a,007,,x", {"a", "007", "", "x"}, 7},
      {"a", {"a"}, -1},
      {"a,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17",
       {"a", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto fields = SplitCommandLine(c.line);
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(CommandCode(fields), c.code);
  }
}

}  // namespace
