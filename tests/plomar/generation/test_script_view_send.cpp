// The finalized script window's saves and sends without a window: the XML's
// proposed name, what the saves write or refuse, and what each send leaves in
// default.xml and the analyzer's command file, and says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/generation/script_view_send.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/generation/script_view_send_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;
using generation::SendResult;

// Mode with no write bit for anyone. A file set to it can still be read back by
// ScriptViewSendBytes, so a test can show both that a save was refused and that the old bytes are
// still there.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// A file that can't be read gives "<missing>" and not an empty string. The tests below compare
// with "" to prove that an empty file was really written, which an absent file must not satisfy.
std::string ScriptViewSendBytes(const fs::path& file) { return platform::ReadFile(file).value_or("<missing>"); }

TEST(ProposedXmlName, TheScriptFilesNameWithItsFirstLstReplaced) {
  // The match ignores case and takes the first "lst" anywhere in the file name, not just the
  // extension: "lst_demo.lst" becomes "xml_demo.lst" and keeps its ending. Without a script path
  // the name is the fixed "script.xml".
  const struct {
    std::optional<fs::path> script;
    std::string proposed;
  } cases[] = {
      {fs::path("/scripts/Demo.lst"), "Demo.xml"},
      {fs::path("/scripts/Demo.LST"), "Demo.xml"},
      {fs::path("/scripts/lst_demo.lst"), "xml_demo.lst"},
      {fs::path("/scripts/demo.txt"), "demo.txt"},
      // The folder's name plays no part.
      {fs::path("/lst/demo.txt"), "demo.txt"},
      {std::nullopt, "script.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(generation::ProposedXmlName(c.script), c.proposed) << c.proposed;
}

class ScriptViewSend : public GenerationTest {
 protected:
  // Messages is static state that the sends read, so the channel contents and the script are set
  // here for each test. The resize must come before the write to index 1, and the script is one
  // frame with one WRITE.
  void SetUp() override {
    GenerationTest::SetUp();
    Messages::ChannelContent.resize(2);
    Messages::ChannelContent[1].Name = "Set TG Stream";
    Messages::EventList = {FS(), W("0x0010", "0x1B")};
  }

  // The texts said so far, with the newest last; the tests use the size as a mark and back() as
  // the latest message. The test:: prefix is needed, since a bare Shown would find this member,
  // which takes no argument.
  std::vector<std::string> Shown() const { return test::Shown(ui_.dialogs); }

  // Members are built in the order they are declared, so base_ exists before xml_ and command_ ask
  // for their paths, and it is destroyed after them.
  qvo::test::TempBase base_;
  DialogScope ui_;
  FakeScriptViewMain main_;
  const fs::path xml_ = generation::DefaultXmlFile();
  const fs::path command_ = generation::AnalyzerCommandFile();
};

TEST_F(ScriptViewSend, SavesOfferTheirTypeAndNameAndCancelWritesNothing) {
  // No path is queued, so both dialogs end as cancelled, and a cancel still returns true. The
  // script path feeds the XML's proposed name, while the script save proposes its fixed
  // "EventList.lst".
  main_.fileToSave = base_.path() / "Demo.lst";
  EXPECT_TRUE(generation::SaveAsScriptFile(main_));
  EXPECT_TRUE(generation::SaveXmlScript(main_, {"<Generate>"}));
  const auto& asked = ui_.dialogs.requests();
  // Both requests are indexed below, so a wrong count has to end the test here. The order is that
  // of the calls: 0 is the script save, 1 the XML save.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, "save");
  EXPECT_EQ(asked[0].proposed_name, "EventList.lst");
  ASSERT_EQ(asked[0].types.size(), 1u);
  EXPECT_EQ(asked[0].types[0].name, "Event List");
  EXPECT_EQ(asked[0].types[0].extensions, (std::vector<std::string>{"lst", "txt"}));
  EXPECT_EQ(asked[1].proposed_name, "Demo.xml");
  ASSERT_EQ(asked[1].types.size(), 1u);
  EXPECT_EQ(asked[1].types[0].name, "XML Script");
  EXPECT_EQ(asked[1].types[0].extensions, std::vector<std::string>{"xml"});
  // Nothing written, nothing said, the script still unsaved.
  EXPECT_TRUE(fs::is_empty(base_.path() / "tmp"));
  EXPECT_FALSE(fs::exists(base_.path() / "Demo.xml"));
  EXPECT_TRUE(main_.files.messages.empty());
  EXPECT_TRUE(main_.files.edited);
}

TEST_F(ScriptViewSend, SavedFilesAreCreatedAnewWithCrLfAndNoByteOrderMark) {
  const fs::path xml = base_.path() / "out.xml", script = base_.path() / "out.lst";
  // The old file is longer than what replaces it. A save that wrote over it in place would leave
  // its tail behind, and the byte comparison after the save would show that.
  ASSERT_TRUE(platform::AtomicWrite(xml, "an older and much longer file\r\n\r\n\r\n"));
  ui_.dialogs.QueuePath(xml.string());
  EXPECT_TRUE(generation::SaveXmlScript(main_, {"<Generate>", "", "</Generate>"}));
  EXPECT_EQ(ScriptViewSendBytes(xml), "<Generate>\r\n\r\n</Generate>\r\n");
  // Before any generation the file is empty.
  ui_.dialogs.QueuePath(xml.string());
  EXPECT_TRUE(generation::SaveXmlScript(main_, {}));
  EXPECT_EQ(ScriptViewSendBytes(xml), "");

  ui_.dialogs.QueuePath(script.string());
  EXPECT_TRUE(generation::SaveAsScriptFile(main_));
  const std::string text = ScriptViewSendBytes(script);
  ASSERT_GT(text.size(), 4u);
  // These three bytes are the UTF-8 byte order mark.
  EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(text.substr(text.size() - 6), "++++\r\n");
  // A completed script save clears the edited flag, whereas a cancelled one leaves it set. Both
  // return true, so the flag is what tells the two apart.
  EXPECT_FALSE(main_.files.edited);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(ScriptViewSend, AReadOnlyTargetIsReportedOnceAndNotAtAllDuringARemoteCommand) {
  const fs::path locked = base_.path() / "locked.xml";
  // The two saves take different arguments. Lambdas without captures convert to plain function
  // pointers, which gives both the same signature and lets one loop run them.
  const struct {
    const char* what;
    bool (*save)(generation::ScriptViewMain&);
  } actions[] = {
      {"script file", [](generation::ScriptViewMain& m) { return generation::SaveAsScriptFile(m); }},
      {"XML", [](generation::ScriptViewMain& m) { return generation::SaveXmlScript(m, {"<Generate>"}); }},
  };
  for (const auto& a : actions) {
    for (bool remote : {false, true}) {
      ASSERT_TRUE(platform::AtomicWrite(locked, "kept"));
      fs::permissions(locked, kReadOnly);
      main_.files.remote = remote;
      // Messages pile up over the four rounds, so the count before the save marks where this
      // round's own messages begin.
      const size_t before = Shown().size();
      ui_.dialogs.QueuePath(locked.string());
      EXPECT_FALSE(a.save(main_)) << a.what;
      const std::vector<std::string> shown = Shown();
      const std::vector<std::string> added(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end());
      // During a remote command the refusal has no message. The false result is then the caller's
      // one sign that nothing was written, so it is checked in both modes.
      EXPECT_EQ(added, remote ? std::vector<std::string>{}
                              : std::vector<std::string>{generation::kSaveUnavailableMessage})
          << a.what << " remote " << remote;
      EXPECT_EQ(ScriptViewSendBytes(locked), "kept") << a.what;
      EXPECT_TRUE(main_.files.messages.empty()) << a.what;
      // Each round writes the same path again before locking it, so the permissions are put back
      // at the end of the round.
      fs::permissions(locked, fs::perms::owner_all);
    }
  }
  // The loop compares with the constant and would pass whatever text it held; this pins the
  // wording itself.
  EXPECT_EQ(std::string(generation::kSaveUnavailableMessage),
            "The file is unavailble for write transactions.  Check if it is not Read-Only or locked by another "
            "application.");
}

TEST_F(ScriptViewSend, TheButtonWritesTheLinesItIsGivenAndTheCommand) {
  // The second round passes no lines: default.xml is then written empty, and the command is still
  // sent.
  for (const std::vector<std::string>& lines : {std::vector<std::string>{"<Generate>", "</Generate>"},
                                                std::vector<std::string>{}}) {
    // Removed first, so that a command found after the send must come from this round and not from
    // the one before.
    platform::Remove(command_);
    EXPECT_EQ(generation::SendXmlButton(main_, lines), SendResult::kSent);
    std::string want;
    for (const std::string& l : lines) want += l + "\r\n";
    EXPECT_EQ(ScriptViewSendBytes(xml_), want);
    EXPECT_EQ(ScriptViewSendBytes(command_), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
    // The twelve characters of "LoadXML,020," and the 32 of the path make 44, so the command has
    // no line end after it.
    EXPECT_EQ(ScriptViewSendBytes(command_).size(), 44u);
  }
  EXPECT_EQ(main_.commandFile, command_);
  EXPECT_TRUE(Shown().empty());
  // The button regenerates nothing.
  EXPECT_TRUE(Messages::ScriptList.empty());
}

TEST_F(ScriptViewSend, ASendThatCannotWriteSaysSoAndLeavesNoCommand) {
  // The XML is written before the command, and each of the two files can stop the send with a
  // message and result of its own.
  const struct {
    const char* what;
    fs::path locked;
    const char* message;
    SendResult result;
  } cases[] = {
      {"default.xml read-only", xml_, generation::kDefaultXmlUnavailableMessage, SendResult::kXmlNotWritable},
      {"command file read-only", command_, generation::kCommandFileUnavailableMessage,
       SendResult::kCommandNotWritable},
  };
  EXPECT_EQ(std::string(generation::kDefaultXmlUnavailableMessage),
            "The file C:\\Qvo\\ZiravOvor\\tmp\\default.xml is unavailble for write transactions.  Check if it is "
            "not Read-Only or locked by another application.");
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::AtomicWrite(c.locked, "kept"));
    fs::permissions(c.locked, kReadOnly);
    const size_t before = Shown().size();
    EXPECT_EQ(generation::SendXmlButton(main_, {"<Generate>"}), c.result) << c.what;
    ASSERT_EQ(Shown().size(), before + 1) << c.what;
    EXPECT_EQ(Shown().back(), c.message) << c.what;
    EXPECT_EQ(ScriptViewSendBytes(c.locked), "kept") << c.what;
    fs::permissions(c.locked, fs::perms::owner_all);
    platform::Remove(c.locked);
    // The locked file has just been removed. In the first round that was default.xml, so a command
    // file found here would tell the analyzer to load XML that was not written.
    EXPECT_FALSE(platform::Exists(command_)) << c.what;
  }
  // An analyzer that keeps an untaken command gets no second one.
  main_.analyzerTakes = false;
  ASSERT_TRUE(platform::AtomicWrite(command_, "Stop,010"));
  EXPECT_EQ(generation::SendXmlButton(main_, {"<Generate>"}), SendResult::kAnalyzerBusy);
  EXPECT_EQ(Shown().back(), generation::kAnalyzerBusyMessage);
  EXPECT_EQ(ScriptViewSendBytes(command_), "Stop,010");
  // No analyzer takes the line: said, and the line is left for one.
  platform::Remove(command_);
  EXPECT_EQ(generation::SendXmlButton(main_, {"<Generate>"}), SendResult::kAnalyzerNoTake);
  EXPECT_EQ(Shown().back(), generation::kAnalyzerNotTakenLine);
  EXPECT_EQ(ScriptViewSendBytes(command_), generation::kLoadDefaultXmlLine);
}

TEST_F(ScriptViewSend, TheMenuRegeneratesClosesTheWindowThenSends) {
  const std::vector<MsgEvent> script = {FS(), W("0x0010", "0x1B"), FS(), W("0x0020", "0x2C")};
  Messages::EventList = script;
  // Starts as true, the value the test rejects, so the check below passes only if the close
  // callback ran and found no command file at that moment.
  bool commandAtClose = true;
  int closed = 0;
  EXPECT_EQ(generation::SendXmlMenu(main_,
                                    [&] {
                                      ++closed;
                                      commandAtClose = platform::Exists(command_);
                                    }),
            SendResult::kSent);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(commandAtClose);
  EXPECT_EQ(ScriptViewSendBytes(command_), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
  EXPECT_EQ(main_.commandFile, command_);
  // strXML and default.xml hold the new generation; the flat list stands in Messages.
  ASSERT_FALSE(main_.strXML.empty());
  // The same lines in memory and on disk: splitting the file at its line ends must give back
  // strXML exactly.
  EXPECT_EQ(platform::SplitLines(ScriptViewSendBytes(xml_)), main_.strXML);
  EXPECT_EQ(Tokens(Messages::ScriptList), (std::vector<std::string>{"F1", "WRITE@0x0010", "F1", "WRITE@0x0020"}));
  EXPECT_FALSE(generation::GenerationActive());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(ScriptViewSend, TheMenuDoesNothingWhileAnotherGenerationRuns) {
  // The test takes the generation slot itself, so the menu's own attempt is refused before it
  // closes the window, touches a file or fills a list. The slot is shared state and is given back
  // before the checks, so that a later generation can start.
  ASSERT_TRUE(generation::TryBeginGeneration());
  int closed = 0;
  EXPECT_EQ(generation::SendXmlMenu(main_, [&] { ++closed; }), SendResult::kGenerationActive);
  generation::EndGeneration();
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{generation::kGenerationActiveMessage});
  EXPECT_FALSE(platform::Exists(xml_));
  EXPECT_FALSE(platform::Exists(command_));
  EXPECT_TRUE(Messages::ScriptList.empty());
  EXPECT_TRUE(main_.strXML.empty());
}

TEST_F(ScriptViewSend, AMenuSendWhoseGenerationFailedSendsNothingAndSaysWhy) {
  MsgEvent open = Make(Messages::F_BlockBegin);
  open.strBlockData = {"X=1"};
  MsgEvent noStream = Make(Messages::F_StartStream);
  noStream.ParameterValue[0] = "None";
  const std::vector<MsgEvent> good = {FS(), W("0x0010", "0x1B")};
  // The operation numbers in the messages count from 0: in W, open, W the unclosed Block Begin is
  // operation 1, and in the nested script operation 2 opens inside the block of operation 0.
  const struct {
    const char* what;
    std::vector<MsgEvent> script;
    bool noCreationDate;
    bool xmlLocked;
    std::string message;
    SendResult result;
  } cases[] = {
      {"default.xml read-only", good, false, true, generation::kDefaultXmlUnavailableMessage,
       SendResult::kXmlNotWritable},
      {"a stage of the XML", {FS(), noStream}, false, false,
       "The XML generation failed at stage 6: The Start Stream operation names no stream (\"None\"). Nothing was "
       "sent to the traffic generator.",
       SendResult::kGenerationFailed},
      {"the first stage", good, true, false,
       "The XML generation failed at stage 1: The script has no creation date. Nothing was sent to the traffic "
       "generator.",
       SendResult::kGenerationFailed},
      {"an unclosed Block Begin", {W(), open, W()}, false, false,
       "The script could not be generated: Block Begin at operation 1 has no Block End. Nothing was sent to the "
       "traffic generator.",
       SendResult::kGenerationFailed},
      {"a nested Block Begin", {open, W(), open, W(), Make(Messages::F_BlockEnd)}, false, false,
       "The script could not be generated: Block Begin at operation 2 opens inside the block of operation 0. "
       "Nothing was sent to the traffic generator.",
       SendResult::kGenerationFailed},
  };
  for (const auto& c : cases) {
    // The analyzer holds default.xml of an earlier send and has taken its line.
    ASSERT_TRUE(platform::AtomicWrite(xml_, "earlier"));
    if (c.xmlLocked) fs::permissions(xml_, kReadOnly);
    platform::Remove(command_);
    Messages::EventList = c.script;
    // main_ lives through all the cases, so the date is set again or cleared in each round;
    // otherwise the case without a date would make every later one fail at stage 1.
    main_.xml.dCreationDate = c.noCreationDate ? std::nullopt : std::optional<scriptfile::Date>(scriptfile::Date{});
    // A count these five cases do not reach, so a callback that was not called fails the check on
    // the order. In the first case the window closes with 0 messages shown, and 1 stands
    // afterwards.
    size_t shownAtClose = 99;
    EXPECT_EQ(generation::SendXmlMenu(main_, [&] { shownAtClose = Shown().size(); }), c.result) << c.what;
    const std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty()) << c.what;
    EXPECT_EQ(shown.back(), c.message) << c.what;
    // Closed first, then the message; no line for the analyzer.
    EXPECT_EQ(shownAtClose, shown.size() - 1) << c.what;
    EXPECT_FALSE(platform::Exists(command_)) << c.what;
    // A failed generation leaves the earlier default.xml as it was, even when the failure comes as
    // late as stage 6 of the XML.
    EXPECT_EQ(ScriptViewSendBytes(xml_), "earlier") << c.what;
    EXPECT_FALSE(generation::GenerationActive()) << c.what;
    fs::permissions(xml_, fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace plomar::test
