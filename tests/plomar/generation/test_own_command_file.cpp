// The program's own command files: the line parser, the command table over
// a recording main window, the generation of codes 8 and 10 on the real
// store, and the server's tick with its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "generation_fixture.h"
#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/block_expansion.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/generation/own_command_file.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/foreign_names.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"
#include "tests/plomar/generation/taking_analyzer.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;
using generation::ExecRemoteCommand;
using generation::FileRef;
using generation::OwnBusyFile;
using generation::OwnCommandFile;
using generation::OwnCommandTick;
using generation::OwnStatusFile;
using generation::ParseRemoteLine;
using Strings = std::vector<std::string>;

// The text before the first comma is ignored, but a line without a comma can itself be the code,
// as "3" shows. The code is decimal, so "010" is 10, and blanks around it are allowed. A signed,
// fractional, mixed or oversized code gives 0, while the fields behind it are still split.
TEST(RemoteLine, NameIgnoredCodeDecimalFieldsUntrimmed) {
  struct Case {
    std::string line;
    int64_t code;
    Strings fields;
  };
  // A trailing comma makes an empty field: "x,4," has one and "x,4" has none. Eleven fields are
  // kept, so the row of code 13 loses its values 11 and 12. Code 15 is not split, since its text
  // holds commas of its own.
  const Case cases[] = {
      {"LoadScript,004,/a b.lst", 4, {"/a b.lst"}},
      {"x,010", 10, {}},
      {"x,10", 10, {}},
      {"x,4,", 4, {""}},
      {"3", 3, {}},
      {"", 0, {}},
      {"no code", 0, {}},
      {"a,b", 0, {}},
      {",5, x ,y", 5, {" x ", "y"}},
      {"x,12,1,1,0", 12, {"1", "1", "0"}},
      {"x,14,,,d,", 14, {"", "", "d", ""}},
      {"x, 7 ,f", 7, {"f"}},
      {"x,7a,f", 0, {"f"}},
      {"x,-5", 0, {}},
      {"x,1.5", 0, {}},
      {"x,99999999999999999999999,f", 0, {"f"}},
      {"x,13,0,1,2,3,4,5,6,7,8,9,10,11,12", 13, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      // Script variables are a list of their own: the rest of the line.
      {"x,015,DEV=1,REG=0x0020", 15, {"DEV=1,REG=0x0020"}},
      {"x,15, A = 1 ,,B=2,", 15, {" A = 1 ,,B=2,"}},
      {"x,015,", 15, {""}},
  };
  for (const Case& c : cases) {
    const generation::RemoteLine got = ParseRemoteLine(c.line);
    EXPECT_EQ(got.code, c.code) << c.line;
    EXPECT_EQ(got.fields, c.fields) << c.line;
  }
  // Asking for a field past the last one gives an empty text instead of failing, so a caller need
  // not check the count first.
  EXPECT_EQ(ParseRemoteLine("x,4").Field(3), "");
}

// The main window as the command table sees it; every call is recorded
// with the state of flgRemoteCommandRunning at that moment.
class RecordingHost : public generation::RemoteCommandHost {
 public:
  // Sets the flag without recording a call, so the lists hold just the window's actions; Note
  // reads the flag for each of them.
  void SetRemoteCommandRunning(bool on) override { running = on; }
  // The comma operator records the call and then yields the fixed answer. Fixed answers let a case
  // see that the window's own result comes back from the command table unchanged.
  int64_t VersionCode() const override { return Note("version"), 66084; }
  int64_t FileLoad(const fs::path& file, bool append) override {
    // Throws before anything is recorded, so a failed load leaves no call behind.
    if (throw_in_load) throw std::runtime_error("damaged");
    Note("load " + file.string() + (append ? " append" : ""));
    return load_result;
  }
  // Left unrecorded, because the save tests compare the list of calls exactly and a mere lookup
  // would appear in it.
  FileRef FileToSave() const override { return file_to_save; }
  void SetFileToSave(const fs::path& file) override {
    Note("target " + file.string());
    file_to_save = file;
  }
  int64_t FileSave(const fs::path& file) override { return Note("save " + file.string()), 0; }
  int64_t ImportAndGenerate(const std::string& file, const std::string& address) override {
    return Note("import " + file + " [" + address + "]"), -4;
  }
  // Also drops the save target, which is what makes a later Save without a name fail.
  int64_t NewEventList() override {
    file_to_save.reset();
    return Note("new"), 0;
  }
  int64_t FileDefinitionLoad(const fs::path& file) override { return Note("definition " + file.string()), 0; }
  void SetPingInsertion(bool on, const std::string& period, int64_t ssp) override {
    Note("ping " + std::to_string(on) + " [" + period + "] " + std::to_string(ssp));
  }
  int64_t LoadStreamLibrary(const fs::path& file) override { return Note("library " + file.string()), -2; }
  void SetSupportFiles(const std::array<FileRef, 4>& files) override {
    std::string text = "support";
    for (const FileRef& f : files) text += " [" + (f ? f->string() : std::string("none")) + "]";
    Note(text);
  }
  void SetScriptVariables(const std::string& text) override {
    Note("vars [" + text + "]");
    vars = text;
  }
  std::string ScriptVariables() const override { return vars; }
  // Makes the field's text the variables in use and returns it, so after code 10 both hold the
  // same text.
  std::string TakeScriptVariablesField() override { return vars = field; }
  // Calls the real TakeSnapshot on the real store, so codes 8 and 10 run a whole generation behind
  // a window that otherwise just records.
  generation::GenerationSnapshot Snapshot(const std::string& scriptVar) override {
    Note("snapshot [" + scriptVar + "]");
    return generation::TakeSnapshot(settings, false, scriptVar);
  }
  generation::AnalyzerPolling HandOverPolling() const override { return polling; }

  // The two vectors grow together, one flag state per call, which is what Exec relies on when it
  // checks the flag. They are mutable because const queries are recorded too.
  void Note(const std::string& call) const {
    calls.push_back(call);
    running_during.push_back(running);
  }

  mutable Strings calls;
  mutable std::vector<bool> running_during;
  bool running = false;
  bool throw_in_load = false;
  int64_t load_result = 0;
  FileRef file_to_save;
  std::string vars, field;
  generation::GenerationSettings settings;
  generation::AnalyzerPolling polling;
};

class RemoteCommands : public GenerationTest {
 protected:
  // Handing a line over means waiting for an analyzer. A period of 0 and three polls keep that
  // wait short, and the callback after each sleep plays the analyzer that takes the line.
  void SetUp() override {
    GenerationTest::SetUp();
    fs::create_directories(platform::Folder("tmp"));
    host.polling.periodMs = 0;
    host.polling.handOverPolls = 3;
    host.polling.afterSleep = plomar::test::TakeHandedOverLine;
  }
  void TearDown() override {
    Module1::ResetGlobals();
    GenerationTest::TearDown();
  }
  // Both records are cleared first, so a case sees the calls of its own command only. The flag
  // must be up during each recorded call and down afterwards whatever the result, and checking it
  // here covers each command the tests send this way.
  int64_t Exec(const std::string& line) {
    host.calls.clear();
    host.running_during.clear();
    const int64_t result = ExecRemoteCommand(host, line);
    EXPECT_FALSE(host.running) << line;
    for (bool during : host.running_during) EXPECT_TRUE(during) << line;
    return result;
  }

  // The fixture's members are constructed before SetUp runs, so the temporary base folder is in
  // place when SetUp creates tmp.
  qvo::test::TempBase base;
  RecordingHost host;
};

TEST_F(RemoteCommands, EachCodeCallsTheWindowWithItsFields) {
  // Code 11 calls the window for a file that exists; the missing path in the table is answered 0
  // without a call.
  const std::string existing = (base.path() / "auto.txt").string();
  std::ofstream(existing) << "x";
  const std::string scripts = (base.path() / "scripts").string();
  struct Case {
    std::string line;
    int64_t result;
    Strings calls;
  };
  // The answer to a missing file name depends on the code: -4 for 4, 6, 7 and 13, -3 for 8, and 0
  // without a call for 11. Codes with no command behind them are answered 0 as well. In code 12
  // the switch is read from its leading digits, so "1x" counts as 1, while the period passes on as
  // text, blanks included.
  const Case cases[] = {
      {"Version,003", 66084, {"version"}},
      {"Version,3,junk", 66084, {"version"}},
      {"Load,004", -4, {}},
      {"Load,004,", -4, {}},
      {"Load,004,/s/a.lst", 0, {"load /s/a.lst"}},
      // Fields keep their blanks; Windows paths of the base folder are mapped.
      {"Load,4, a.lst", 0, {"load  a.lst"}},
      {"Load,4,c:\\Qvo\\ZiravOvor\\scripts\\b.lst", 0, {"load " + scripts + "/b.lst"}},
      {"Append,006", -4, {}},
      {"Append,006,", -4, {}},
      {"Append,006,/s/b.lst", 0, {"load /s/b.lst append"}},
      {"Import,007", -4, {}},
      {"Import,007,/r.csv", -4, {"import /r.csv []"}},
      {"Import,007,/r.csv,0x03", -4, {"import /r.csv [0x03]"}},
      {"XML,008", -3, {}},
      {"XML,008,", -3, {}},
      {"Definition,011", 0, {}},
      {"Definition,011,/no/such/file.txt", 0, {}},
      {"Definition,011," + existing, 0, {"definition " + existing}},
      {"Ping,012,1,1,0", 0, {"ping 1 [1] 0"}},
      {"Ping,012,0,5,2", 0, {"ping 0 [5] 2"}},
      {"Ping,012,1x, 7,1", 0, {"ping 1 [ 7] 1"}},
      {"Ping,012", 0, {"ping 0 [] 0"}},
      {"Library,013", -4, {}},
      {"Library,013,/l.ssl", -2, {"library /l.ssl"}},
      {"Support,014,/u.msg,,/u.dll", 0, {"support [/u.msg] [none] [/u.dll] [none]"}},
      {"Support,014", 0, {"support [none] [none] [none] [none]"}},
      {"Vars,015,A=1", 0, {"vars [A=1]"}},
      {"Vars,015,DEV=1,REG=0x0020", 0, {"vars [DEV=1,REG=0x0020]"}},
      {"Vars,015", 0, {"vars []"}},
      {"Other,099,/s/a.lst", 0, {}},
      {"Other,2", 0, {}},
      {"Other,16", 0, {}},
      {"Other,0", 0, {}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exec(c.line), c.result) << c.line;
    EXPECT_EQ(host.calls, c.calls) << c.line;
  }
  // The loader's own result comes back.
  host.load_result = -1;
  EXPECT_EQ(Exec("Load,4,/s/a.lst"), -1);
}

TEST_F(RemoteCommands, SaveGoesToTheNamedFileThenToTheCurrentOne) {
  // The save looks at its file first: it names one in an existing folder.
  const std::string file = (base.path() / "c.lst").string();
  EXPECT_EQ(Exec("New,009"), 0);
  // No name is given and New has left no target, so the answer is -3 and the window is not asked
  // to save.
  EXPECT_EQ(Exec("Save,005"), -3);
  EXPECT_EQ(host.calls, Strings{});
  EXPECT_EQ(Exec("Save,005," + file), 0);
  // The target is set ahead of the save, and it is what the plain Save below falls back on.
  EXPECT_EQ(host.calls, (Strings{"target " + file, "save " + file}));
  EXPECT_EQ(Exec("Save,005"), 0);
  EXPECT_EQ(host.calls, Strings{"save " + file});
  EXPECT_EQ(Exec("New,9"), 0);
  EXPECT_EQ(Exec("Save,5,"), -3);
}

TEST_F(RemoteCommands, AnErrorInsideACommandClearsTheFlagAndAnswersNegative) {
  host.throw_in_load = true;
  // The exception stops inside ExecRemoteCommand and becomes a number. That number has to be
  // negative to stay apart from 0 and from the version code.
  EXPECT_EQ(Exec("Load,004,/s/a.lst"), generation::kRemoteFailed);
  EXPECT_LT(generation::kRemoteFailed, 0);
  EXPECT_FALSE(host.running);
}

// ---- Codes 8 and 10 on the store.

constexpr char kOwnCommandFileTransactions[] =
    "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x1000\" NV=\"1\">\n<ValueList>\n1\n2\n3\n</ValueList>\n"
    "</BRA>\n</Transactions>\n";

// Adds a script, a BRA stream and two contents to the command fixture, so codes 8 and 10 write
// real files below the base folder. The second operation has the name DATA as its data, which a
// script variable has to turn into a number.
class RemoteGeneration : public RemoteCommands {
 protected:
  void SetUp() override {
    RemoteCommands::SetUp();
    SetUpBraStream();
    Messages::EventList = {FS(), W("0x0010", "DATA", "1 - Device 1"), FS(), R()};
    Messages::ChannelContent.resize(2);
    Messages::ChannelContent[1].Name = "Set TG Stream";
  }
  // With write false the content still names its transaction file, but the file does not exist.
  fs::path AddBra(const std::string& name, const std::string& stream = "A0 - BRA", bool write = true) {
    const fs::path txn = base.path() / name;
    if (write) std::ofstream(txn, std::ios::binary) << kOwnCommandFileTransactions;
    AddBraContent(txn.string(), stream);
    return txn;
  }
  // The output name is the transaction file's stem plus the stream set: t.xml with "A0 - BRA"
  // gives t-A0.bra.
  fs::path Bra(const std::string& stem, const std::string& set = "A0") const {
    return base.path() / (stem + "-" + set + ".bra");
  }
  static std::string Command() { return platform::ReadFile(generation::AnalyzerCommandFile()).value_or("<none>"); }
  std::string Xml() const { return (base.path() / "out.xml").string(); }
};

TEST_F(RemoteGeneration, CodeEightWritesTheXmlAndEveryBraFileWithTheScriptVariables) {
  AddBra("t.xml");
  Messages::ChannelContent.back().flgFileIsGenerated = 1;
  EXPECT_EQ(Exec("Vars,015,DATA=0x1B"), 0);
  ASSERT_EQ(Exec("XML,008," + Xml()), 0);
  EXPECT_EQ(host.calls, Strings{"snapshot [DATA=0x1B]"});
  EXPECT_TRUE(fs::exists(Xml()));
  ASSERT_EQ(Messages::BlockList.size(), 4u);
  EXPECT_EQ(Messages::BlockList[1].ParameterValue[2], "0x1B");
  EXPECT_EQ(Command(), "<none>");
  // Written although the content says its file was generated, and again on
  // the next run even when it is newer than its transactions; the flag is
  // neither read nor changed.
  const std::string first = platform::ReadFile(Bra("t")).value_or("");
  // Without this check, a missing file would read as "" here and could compare equal to another
  // missing file below.
  ASSERT_FALSE(first.empty());
  std::ofstream(Bra("t"), std::ios::binary) << "stale";
  ASSERT_EQ(Exec("XML,8," + Xml()), 0);
  EXPECT_EQ(platform::ReadFile(Bra("t")).value_or(""), first);
  EXPECT_EQ(Messages::ChannelContent.back().flgFileIsGenerated, 1);
  Messages::ChannelContent.back().flgFileIsGenerated = 0;
  std::ofstream(Bra("t"), std::ios::binary) << "stale";
  ASSERT_EQ(Exec("XML,8," + Xml()), 0);
  EXPECT_EQ(platform::ReadFile(Bra("t")).value_or(""), first);
  EXPECT_EQ(Messages::ChannelContent.back().flgFileIsGenerated, 0);
}

TEST_F(RemoteGeneration, CodeTenTakesTheFieldsVariablesAndHandsTheXmlOver) {
  // The variables in use and the field differ on purpose: the expansion shows that code 10 takes
  // the field, which then replaces the older text.
  host.vars = "DATA=0x01";
  host.field = "DATA=0x2C";
  ASSERT_EQ(Exec("Send,010"), 0);
  EXPECT_EQ(host.calls, Strings{"snapshot [DATA=0x2C]"});
  EXPECT_EQ(host.vars, "DATA=0x2C");
  EXPECT_EQ(Messages::BlockList[1].ParameterValue[2], "0x2C");
  EXPECT_TRUE(fs::exists(generation::DefaultXmlFile()));
  // The XML is written to DefaultXmlFile, but the line names it by its Windows path, since that is
  // the form the analyzer is given.
  EXPECT_EQ(Command(), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
}

// With no analyzer to take the line, code 10 says so instead of answering 0,
// and the line stays for an analyzer that comes later.
TEST_F(RemoteGeneration, CodeTenNobodyTakesAnswersAFailure) {
  host.polling.afterSleep = nullptr;
  // With no callback nobody removes the line, so the wait for an answer runs out after these three
  // polls.
  host.polling.answerPolls = 3;
  EXPECT_EQ(Exec("Send,010"), generation::kLinkNoAnswer);
  EXPECT_EQ(Command(), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
}

TEST_F(RemoteGeneration, BraFailuresCountSixteenfoldAndStopTheHandOver) {
  // A stream the library does not hold stops the XML writer at its streams
  // stage (5) as well as the BRA stage (-1).
  constexpr int64_t kNoSuchStream = 5 + 16 * -1;
  struct Case {
    const char* what;
    std::function<void()> contents;
    int64_t result;
    bool secondWritten;
  };
  // The answer is the XML stage plus 16 times the BRA stage. A missing transaction file gives 0 +
  // 16 * -4 = -64, an unknown stream 5 - 16 = -11, and both with the missing file last 5 - 64 =
  // -59. A failing content does not stop the ones after it: kept.xml still gets its .bra.
  const Case cases[] = {
      {"the first transaction file missing",
       [this] {
         AddBra("gone.xml", "A0 - BRA", false);
         AddBra("kept.xml");
       },
       -64, true},
      {"a stream that does not exist",
       [this] {
         AddBra("e.xml", "E0 - BRA");
         AddBra("kept.xml");
       },
       kNoSuchStream, true},
      {"index beyond the set", [this] { AddBra("i.xml", "A5 - BRA"); }, kNoSuchStream, false},
      {"missing after a stream error: the last failing content decides",
       [this] {
         AddBra("e.xml", "E0 - BRA");
         AddBra("gone.xml", "A0 - BRA", false);
       },
       5 + 16 * -4, false},
      {"a stream error after a missing file",
       [this] {
         AddBra("gone.xml", "A0 - BRA", false);
         AddBra("e.xml", "E0 - BRA");
       },
       kNoSuchStream, false},
  };
  for (const Case& c : cases) {
    // Cuts off the contents the previous case added. The next two lines remove its files, which
    // would otherwise be taken for this case's output.
    Messages::ChannelContent.resize(2);
    fs::remove(Bra("kept"));
    platform::Remove(generation::AnalyzerCommandFile());
    c.contents();
    EXPECT_EQ(Exec("Send,010"), c.result) << c.what;
    EXPECT_EQ(Command(), "<none>") << c.what;
    EXPECT_EQ(fs::exists(Bra("kept")), c.secondWritten) << c.what;
    EXPECT_EQ(Exec("XML,008," + Xml()), c.result) << c.what;
  }
}

// A read-only .bra is a failed BRA file for codes 8 and 10: its bytes and
// mode stay, and code 10 hands nothing over.
TEST_F(RemoteGeneration, AReadOnlyBraFileIsKeptAndCountsAsABraFailure) {
  AddBra("t.xml");
  std::ofstream(Bra("t"), std::ios::binary) << "kept" << std::flush;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(Bra("t"), readOnly);
  EXPECT_EQ(Exec("XML,008," + Xml()), 16 * -4);
  EXPECT_EQ(Exec("Send,010"), 16 * -4);
  EXPECT_EQ(Command(), "<none>");
  EXPECT_EQ(platform::ReadFile(Bra("t")).value_or(""), "kept");
  EXPECT_EQ(fs::status(Bra("t")).permissions() & fs::perms::all, readOnly);
}

TEST_F(RemoteGeneration, AnOpenOrNestedBlockAnswersNonZeroAndHandsNothingOver) {
  const MsgEvent begin = Make(Messages::F_BlockBegin);
  const MsgEvent end = Make(Messages::F_BlockEnd);
  const std::vector<MsgEvent> script = Messages::EventList;
  // The first script leaves a block open, the second opens another inside it. Both end at the
  // operations stage, ahead of any writing, so the XML file must be absent as well as the command
  // line.
  const std::vector<std::vector<MsgEvent>> faults = {
      {script[0], begin, script[1], script[2], script[3]},
      {script[0], begin, script[1], begin, script[2], end, end, script[3]},
  };
  for (size_t k = 0; k < faults.size(); ++k) {
    Messages::EventList = faults[k];
    EXPECT_EQ(Exec("Send,010"), generation::kStageOperations) << k;
    EXPECT_EQ(Command(), "<none>") << k;
    EXPECT_FALSE(fs::exists(generation::DefaultXmlFile())) << k;
    EXPECT_EQ(Exec("XML,008," + Xml()), generation::kStageOperations) << k;
    EXPECT_FALSE(fs::exists(Xml())) << k;
  }
  // The same blocks closed generate.
  Messages::EventList = {script[0], begin, script[1], end, script[2], script[3]};
  EXPECT_EQ(Exec("XML,008," + Xml()), 0);
}

TEST_F(RemoteGeneration, AnXmlFileThatCannotBeWrittenIsNoSuccess) {
  const fs::path xml = base.path() / "no" / "such" / "x.xml";
  EXPECT_NE(Exec("XML,008," + xml.string()), 0);
  EXPECT_FALSE(fs::exists(xml));
}

// Command 10 on a full disk: the traffic XML fails, the earlier file stays
// as it was, no temporary file is left, and the status file says so.
TEST_F(RemoteGeneration, CodeTenOnAFullDiskKeepsTheEarlierXmlAndAnswers) {
  const fs::path tmp = platform::Folder("tmp");
  fs::create_directories(tmp);
  // Mounting needs rights the test may not have, so it is skipped without them. The 64 KiB size
  // makes the disk quick to fill.
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + tmp.string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no tmpfs mount here";
  // Unmounts on every return from the test, a failed ASSERT included. Being a local, it goes
  // before the fixture's members, so the mount is gone when the temporary folder is taken down.
  struct Unmount {
    fs::path at;
    ~Unmount() { std::system(("umount '" + at.string() + "'").c_str()); }
  } unmount{tmp};
  // These 400 writes make the XML outgrow the 12 KiB left free below.
  for (int i = 0; i < 400; ++i) Messages::EventList.push_back(W("0x0010", "0x2C", "1 - Device 1"));
  const fs::path xml = generation::DefaultXmlFile();
  std::ofstream(xml, std::ios::binary) << "earlier";
  // The command and the earlier XML are written while there is room; on the full disk they would
  // not fit.
  std::ofstream(OwnCommandFile(), std::ios::binary) << "Send,010";
  // Fill the disk, then free three pages: the busy file, the status file
  // and a little of the XML fit, not the whole XML.
  const fs::path filler = tmp / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string page(4096, 'x');
    while (out.write(page.data(), static_cast<std::streamsize>(page.size()))) {
    }
  }
  // The integer division rounds the size down to whole 4096-byte pages, and three pages are then
  // given back: 3 * 4096 = 12288 bytes.
  fs::resize_file(filler, fs::file_size(filler) / 4096 * 4096 - 3 * 4096);

  ASSERT_TRUE(OwnCommandTick([&](const std::string& line) { return ExecRemoteCommand(host, line); }));
  EXPECT_TRUE(platform::ReadFile(xml).value_or("<none>") == "earlier") << "the earlier XML is kept whole";
  const std::string status = platform::ReadFile(OwnStatusFile()).value_or("<none>");
  EXPECT_NE(status, "<none>");
  EXPECT_NE(status, "0\r\n");
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
  EXPECT_EQ(Command(), "<none>") << "nothing handed over";
  // Directory order is unspecified, so the names are sorted. The list is compared whole, and a
  // leftover temporary file or an unremoved command file would show as an extra name.
  Strings left;
  for (const auto& entry : fs::directory_iterator(tmp)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Strings{OwnStatusFile().filename().string(), "default.xml", "filler"}));
}

TEST_F(RemoteGeneration, AHandOverThatCannotBeMadeAnswersTheAnalyzersNumbers) {
  // The analyzer keeps its busy flag through the bounded wait.
  platform::AtomicWrite(generation::AnalyzerBusyFile(), "BUSY");
  int polls = 0;
  // Replaces the callback that takes the line. This one just counts, so the busy flag stays and
  // the wait ends after the three polls of handOverPolls.
  host.polling.afterSleep = [&] { ++polls; };
  EXPECT_EQ(Exec("Send,010"), generation::kLinkBusy);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(Command(), "<none>");
  EXPECT_TRUE(fs::exists(generation::DefaultXmlFile()));

  // The flag goes while the command waits, and so does the tmp folder.
  host.polling.afterSleep = [] {
    // Removing the flag lets the wait end well, but a file then stands where the tmp folder was,
    // so the line cannot be written. The answer has to tell this apart from a busy analyzer.
    platform::Remove(generation::AnalyzerBusyFile());
    fs::remove_all(platform::Folder("tmp"));
    platform::AtomicWrite(platform::Folder("tmp"), "a file where the folder was");
  };
  EXPECT_EQ(Exec("Send,010"), generation::kLinkNotWritable);
}

// ---- The tick.

class OwnCommandServer : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(platform::Folder("tmp")); }
  // A test that stops at a failed ASSERT can leave the generation claimed, and the ticks of later
  // tests would then leave their commands alone.
  void TearDown() override {
    if (generation::GenerationActive()) generation::EndGeneration();
  }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& file) { return platform::ReadFile(file).value_or("<none>"); }
  // A tick whose command records what the client would see meanwhile.
  bool Tick(int64_t result = 0) {
    // The command itself looks at the files, because the order matters: by the time it runs, the
    // busy file is written, the command file is gone and the generation is claimed.
    return OwnCommandTick([this, result](const std::string& line) {
      lines.push_back(line);
      busy_during.push_back(Read(OwnBusyFile()));
      command_gone_during.push_back(!platform::Exists(OwnCommandFile()));
      claimed_during.push_back(generation::GenerationActive());
      return result;
    });
  }

  qvo::test::TempBase base;
  Strings lines, busy_during;
  std::vector<bool> command_gone_during, claimed_during;
};

TEST_F(OwnCommandServer, ATickServesTheFirstLineInItsOrder) {
  EXPECT_FALSE(Tick());
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
  EXPECT_FALSE(fs::exists(OwnStatusFile()));

  // Three lines go in and one is served. The other two disappear with the file, which is why the
  // tick at the end of this part finds nothing.
  Write(OwnCommandFile(), "Load,004,/a.lst\r\nNew,009\r\nNew,009\r\n");
  ASSERT_TRUE(Tick(66084));
  EXPECT_EQ(lines, Strings{"Load,004,/a.lst"});
  EXPECT_EQ(busy_during, Strings{"BUSY\r\n"});
  EXPECT_EQ(command_gone_during, std::vector<bool>{true});
  EXPECT_EQ(claimed_during, std::vector<bool>{true});
  EXPECT_FALSE(generation::GenerationActive());
  EXPECT_EQ(Read(OwnStatusFile()), "66084\r\n");
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
  EXPECT_FALSE(fs::exists(OwnCommandFile()));
  EXPECT_FALSE(Tick());

  // A status the client left is replaced, never added to; LF and lone line
  // ends end the first line too; an empty file is an empty line.
  Write(OwnCommandFile(), "x,5\nx,9");
  ASSERT_TRUE(Tick(-4));
  EXPECT_EQ(Read(OwnStatusFile()), "-4\r\n");
  Write(OwnCommandFile(), "");
  ASSERT_TRUE(Tick(0));
  EXPECT_EQ(Read(OwnStatusFile()), "0\r\n");
  EXPECT_EQ(lines, (Strings{"Load,004,/a.lst", "x,5", ""}));
}

TEST_F(OwnCommandServer, ACommandWaitsUntouchedWhileAGenerationRuns) {
  // Claims the generation as a running one would. A tick must then return before it touches any
  // file, so that the command is still there once the claim is released.
  ASSERT_TRUE(generation::TryBeginGeneration());
  Write(OwnCommandFile(), "x,10");
  EXPECT_FALSE(Tick());
  EXPECT_FALSE(Tick());
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Read(OwnCommandFile()), "x,10");
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
  generation::EndGeneration();
  EXPECT_TRUE(Tick());
  EXPECT_EQ(lines, Strings{"x,10"});
}

TEST_F(OwnCommandServer, ACommandFileThatStaysIsNotRun) {
  Write(OwnCommandFile(), "New,009");
  // An immutable file can be read but not deleted, even by root.
  const std::string file = OwnCommandFile().string();
  if (std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr here";
  const bool tick = Tick();
  const bool again = Tick();
  // The attribute is cleared ahead of the checks, since the temporary folder could not be removed
  // with an immutable file in it.
  std::system(("chattr -i '" + file + "'").c_str());
  // The tick returns true because it answered, although the command did not run. If it ran while
  // its file stayed, the next tick would find the same command and run it again.
  EXPECT_TRUE(tick);
  EXPECT_TRUE(again);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Read(OwnStatusFile()), "-3\r\n");
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
}

TEST_F(OwnCommandServer, ACommandFileThatCannotBeReadIsAnsweredAndRemoved) {
  // A folder of that name: it exists, cannot be read as text and goes.
  fs::create_directories(OwnCommandFile());
  // The unreadable entry has to be removed as well as answered, or each later tick would meet it
  // again.
  ASSERT_TRUE(Tick());
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Read(OwnStatusFile()), "-3\r\n");
  EXPECT_FALSE(fs::exists(OwnCommandFile()));
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
}

TEST_F(OwnCommandServer, ABusyFileThatCannotBeWrittenLeavesTheCommandForLater) {
  Write(OwnCommandFile(), "x,3");
  // A folder with something in it cannot be replaced by a file, so the busy file cannot be made.
  // The tick then returns false and keeps the command, which runs once the folder is gone.
  fs::create_directories(OwnBusyFile() / "sub");
  EXPECT_FALSE(Tick());
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Read(OwnCommandFile()), "x,3");
  fs::remove_all(OwnBusyFile());
  EXPECT_TRUE(Tick());
  EXPECT_EQ(lines, Strings{"x,3"});
}

TEST_F(OwnCommandServer, AnErrorInTheCommandStillAnswersAndRemovesTheBusyFile) {
  RecordingHost host;
  host.throw_in_load = true;
  Write(OwnCommandFile(), "Load,004,/a.lst");
  ASSERT_TRUE(OwnCommandTick([&](const std::string& line) { return ExecRemoteCommand(host, line); }));
  EXPECT_FALSE(host.running);
  EXPECT_EQ(Read(OwnStatusFile()), std::to_string(generation::kRemoteFailed) + "\r\n");
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
  EXPECT_FALSE(generation::GenerationActive());
  // Also when the error passes the table by.
  Write(OwnCommandFile(), "x");
  // This callback does not go through ExecRemoteCommand, so the tick itself has to catch the
  // exception, write the answer and release both the busy file and the claim.
  ASSERT_TRUE(OwnCommandTick([](const std::string&) -> int64_t { throw std::logic_error("x"); }));
  EXPECT_EQ(Read(OwnStatusFile()), std::to_string(generation::kRemoteFailed) + "\r\n");
  EXPECT_FALSE(fs::exists(OwnBusyFile()));
  EXPECT_FALSE(generation::GenerationActive());
}

// The busy file given a dangling link, a link to a file outside the base
// folder and a FIFO: the command is served with a busy file of its own and
// answered, nothing outside is written, and the tick never waits.
TEST_F(OwnCommandServer, TheBusyFileIsNeverWrittenThroughALinkOrIntoAFifo) {
  for (const qvo::test::Foreign kind : qvo::test::kForeignInputs) {
    SCOPED_TRACE(qvo::test::ForeignName(kind));
    lines.clear();
    busy_during.clear();
    qvo::test::ForeignNames names;
    ASSERT_TRUE(names.ok());
    ASSERT_TRUE(names.Place(OwnBusyFile(), kind));
    Write(OwnCommandFile(), "x,3");
    std::atomic<bool> done{false}, ticked{false};
    // Opening a FIFO that nobody reads blocks. On a thread of its own, a tick that did so fails
    // the bounded wait below instead of hanging the test program.
    std::thread tick([&] {
      ticked.store(Tick(323));
      done.store(true);
    });
    EXPECT_TRUE(qvo::test::WaitUntil([&] { return done.load(); })) << "the tick waits";
    // Has to come before the join: it frees a tick that is blocked on the FIFO, and without it the
    // join could wait for ever.
    names.ReleaseFifos();
    tick.join();
    EXPECT_TRUE(ticked.load());
    EXPECT_EQ(lines, Strings{"x,3"});
    EXPECT_EQ(busy_during, Strings{"BUSY\r\n"});
    EXPECT_EQ(Read(OwnStatusFile()), "323\r\n");
    // symlink_status looks at the name itself. A plain exists follows the link, and would report a
    // dangling one as gone while it is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(OwnBusyFile())));
    EXPECT_EQ(names.Outside(), names.expected());
  }
}

}  // namespace
}  // namespace plomar::test
