// Every writer of a file the user names (a save dialog, the own command
// file, the automator's target folder), each reached as a user reaches it,
// given in turn a device node, a FIFO, a link to a device node, a regular
// file and a link to one. What is no regular file, links followed, is
// refused with the writer's message or a negative answer and stays as it
// was; the regular file and the link to one are saved (the link replaced by
// the file, as Save Script As replaces it).
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/devices/device_editor.h"
#include "plomar/generation/own_command_file.h"
#include "plomar/script/catalogue.h"
#include "plomar/tools/automator_window.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/data_file_generator.h"
#include "plomar/tools/search_panel.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/bra_page.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/register_page.h"
#include "plomar/viewers/streams_page.h"
#include "plomar/workspace/file_commands.h"
#include "plomar/workspace/update_check.h"
#include "tests/plomar/generation/automator_fixture.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/viewers/bra_frames.h"
#include "tests/plomar/viewers/data_stream_view_fixture.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/plomar/workspace/https_test_server.h"
#include "tests/support/sha256.h"

namespace plomar::mainwindow::test {
namespace {

// The test's loop names each kind itself, so a new kind has to be added there as well as to the
// switches in `KindName` and `MakeTarget` and, if it is to be refused, to `KindRefused`.
enum class TargetKind { kNode, kFifo, kLinkToNode, kRegular, kLinkToRegular };

// The result serves both as the trace label and as the folder name under `targets`, so the names
// must differ from each other and hold no slash. A value outside the enumerators falls through to
// "?".
const char* KindName(TargetKind g) {
  switch (g) {
    case TargetKind::kNode:
      return "node";
    case TargetKind::kFifo:
      return "fifo";
    case TargetKind::kLinkToNode:
      return "link to node";
    case TargetKind::kRegular:
      return "regular";
    case TargetKind::kLinkToRegular:
      return "link to regular";
  }
  return "?";
}

// This splits the expectations: a kind listed here must be refused and left as it was, and a kind
// not listed is expected to be saved.
bool KindRefused(TargetKind g) {
  return g == TargetKind::kNode || g == TargetKind::kFifo || g == TargetKind::kLinkToNode;
}

// A save is recognised by the content no longer being this text. A writer whose output happened to
// be exactly "old" would count as not having written.
constexpr const char* kOldContent = "old";

// The node is the system's zero device (char 1, 5); the other end of every
// link stands beside the target.
void MakeTarget(TargetKind g, const fs::path& target) {
  // The test builds the same name to look at the other end, so the suffix must match there:
  // `S10.lst` gets `S10.lst.other`. For the kinds that are no links nothing is made under that
  // name.
  const fs::path beside = target.string() + ".other";
  switch (g) {
    case TargetKind::kNode:
      // Making a device node takes the CAP_MKNOD privilege on Linux; without it this assertion
      // fails.
      ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0) << target;
      return;
    case TargetKind::kFifo:
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0) << target;
      return;
    case TargetKind::kLinkToNode:
      ASSERT_EQ(::mknod(beside.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0) << beside;
      fs::create_symlink(beside, target);
      return;
    case TargetKind::kRegular:
      // The temporary stream is closed at the end of the statement, so the content is in the file
      // before a writer gets to see it.
      std::ofstream(target, std::ios::binary) << kOldContent;
      return;
    case TargetKind::kLinkToRegular:
      std::ofstream(beside, std::ios::binary) << kOldContent;
      fs::create_symlink(beside, target);
      return;
  }
}

// What `stat` tells of a name and, for a link, of what it names.
struct TargetLook {
  mode_t mode = 0;
  dev_t rdev = 0;
  // The inode tells a file left alone from one deleted and made again with the same type and
  // permissions, which mode and device number alone would not show.
  ino_t inode = 0;
  std::string link;
  mode_t named_mode = 0;
  dev_t named_rdev = 0;
  ino_t named_inode = 0;
  // The defaulted comparison takes in each field, so one added later is compared too. Size and
  // content are not part of the look.
  bool operator==(const TargetLook&) const = default;
};

// `lstat` describes the name itself and `stat` what a link leads to. A name that does not exist
// gives the all-zero look, so two looks at a missing file are equal; a dangling link keeps its
// text but leaves the `named_` fields zero.
TargetLook LookAtTarget(const fs::path& p) {
  TargetLook l;
  struct stat s {};
  if (::lstat(p.c_str(), &s) != 0) return l;
  l.mode = s.st_mode;
  l.rdev = s.st_rdev;
  l.inode = s.st_ino;
  if (S_ISLNK(s.st_mode)) {
    l.link = fs::read_symlink(p).string();
    if (::stat(p.c_str(), &s) == 0) {
      l.named_mode = s.st_mode;
      l.named_rdev = s.st_rdev;
      l.named_inode = s.st_ino;
    }
  }
  return l;
}

// Declared ahead because the two types need each other: `ChosenWriter` holds pointers to members
// of `ChosenTargets`, which in turn is parameterised by `ChosenWriter`.
class ChosenTargets;

// A writer: what the user opens first, then the save onto `target`, which
// answers the refusal it met (a box's text, or the command file's negative
// status), or nothing when it saved.
struct ChosenWriter {
  // Becomes the last part of the test's name, so googletest needs it unique within the table and
  // made of letters, digits and underscores.
  const char* name;
  // The target's file name. Some save steps pass on just the target's folder and leave the name to
  // the writer; for those this must be exactly the name the writer gives its output, or the
  // prepared target is never met.
  const char* file;
  // Runs once per test, while `save` runs once for each target kind. What a save uses up, it has
  // to set up again itself.
  void (ChosenTargets::*open)();
  std::optional<std::string> (ChosenTargets::*save)(const fs::path& target);
  std::string refusal;  // how the answer begins
};

// googletest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const ChosenWriter& writer, std::ostream* out) { *out << writer.name; }

class ChosenTargets : public MainWindowTest, public ::testing::WithParamInterface<ChosenWriter> {
 protected:
  // Each test opens just some of these windows, so they are looked up here rather than taken from
  // the member pointers. After a close the event loop is pumped until the window is gone, and the
  // main window's own teardown comes last.
  void TearDown() override {
    tools::CloseAutomator();
    PumpUntil([] { return tools::AutomatorWindow::IfOpen() == nullptr; });
    if (tools::DataFileGeneratorOpen()) {
      tools::CloseDataFileGenerator();
      PumpUntil([] { return !tools::DataFileGeneratorOpen(); });
    }
    if (devices::DeviceEditor* editor = devices::DeviceEditor::IfOpen()) {
      editor->Close();
      PumpUntil([] { return devices::DeviceEditor::IfOpen() == nullptr; });
    }
    if (tools::CheckUpdate* update = tools::CheckUpdate::IfOpen()) {
      update->Close();
      PumpUntil([] { return tools::CheckUpdate::IfOpen() == nullptr; });
    }
    // The options are static and would otherwise carry this test's certificate file over into
    // later tests.
    tools::CheckUpdate::SetTransferOptions({});
    if (auto* panel = tools::SearchPanel::IfOpen()) {
      panel->Close();
      PumpUntil([] { return tools::SearchPanel::IfOpen() == nullptr; });
    }
    if (viewers::DataStreamViewOpen()) {
      viewers::CloseDataStreamView();
      PumpUntil([] { return !viewers::DataStreamViewOpen(); });
    }
    if (viewers::KtrParserOpen()) plomar::test::CloseParserAndReset();
    MainWindowTest::TearDown();
  }

  // The message boxes shown since `from`, joined.
  std::optional<std::string> SaidSince(size_t from) const {
    const std::vector<std::string> said = Messages();
    // No new box means the writer said nothing, which the callers take as saved.
    if (said.size() <= from) return std::nullopt;
    std::string text;
    // With `from` 2 and four boxes in all, the last two come back as "third|fourth". The refusal
    // is compared with the start of this text, so it has to be the first new box.
    for (size_t i = from; i < said.size(); ++i) text += (i > from ? "|" : "") + said[i];
    return text;
  }

  // The steps the table names.
 public:
  // ---- the main window and its command file ----

  void OpenMain() {
    // Does nothing to a main window that is already up, so the other open steps and
    // `SaveOnClosing` can call it freely.
    if (!MainWindowExists()) main_ = &Start({"/opt/Plomar"});
    fs::create_directories(platform::Folder("tmp"));
  }
  std::optional<std::string> Negative(int64_t status) {
    // Zero is a save and a negative status a refusal, so -4 becomes "status -4". A positive status
    // fails the test here but is still returned as a save.
    if (status >= 0) {
      EXPECT_EQ(status, 0);
      return std::nullopt;
    }
    return "status " + std::to_string(status);
  }
  std::optional<std::string> SaveScriptCommand(const fs::path& target) {
    return Negative(SendOwnCommand("Save,005," + target.string()));
  }
  std::optional<std::string> SaveXmlCommand(const fs::path& target) {
    return Negative(SendOwnCommand("Xml,008," + target.string()));
  }
  // Closing with an edited script: Yes, and the file chosen.
  std::optional<std::string> SaveOnClosing(const fs::path& target) {
    // A save that succeeded in the round before has closed the main window, so it may have to be
    // started again: the regular file's round ends without one and the link's round needs it.
    OpenMain();
    main_->Props().FileToSave.reset();
    main_->Props().flgScriptWasEdited = 1;
    // With three boxes before, the question is number 3 counted from zero and a refusal number 4,
    // so counting starts at 4.
    const size_t from = Messages().size() + 1;  // after the question
    dialogs_.QueueResult(ui::MsgResult::Yes);
    dialogs_.QueuePath(target.string());
    // A refused save leaves the window open and `main_` valid for the next round. After a real
    // close the pointer would dangle, so it is cleared once the window has gone.
    if (main_->Close()) {
      EXPECT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
      main_ = nullptr;
      Pump(20);
    }
    return SaidSince(from);
  }

  // ---- the automator ----

  void OpenAutomator() {
    OpenMain();
    fs::create_directories(templates_);
    // The one template of the run. Its name decides the names in the target folder: the copy is
    // `S10.lst` and the XML `S10.xml`, as the table's rows expect.
    ASSERT_TRUE(platform::AtomicWrite(templates_ / "S10.lst", plomar::test::TemplateScript("%DA1", "%RA1", "%RD1")));
    EXPECT_TRUE(main_->MenuBar1().Dispatch("ToolsAutomator"));
    automator_ = tools::AutomatorWindow::IfOpen();
    ASSERT_NE(automator_, nullptr);
    EXPECT_TRUE(PumpUntil([this] { return automator_->Frame()->IsShownOnScreen(); }));
  }
  std::optional<std::string> SaveDefinition(const fs::path& target) {
    const size_t from = Messages().size();
    dialogs_.QueuePath(target.string());
    automator_->B_SaveDefinition().Push();
    return SaidSince(from);
  }
  // A run into the target's folder, with or without the XML.
  std::optional<std::string> Run(const fs::path& target, bool xml) {
    Module1::TemplateDir = templates_;
    Module1::TemplateDirItemCount = 1;
    // The automator is given the folder alone; which of its outputs meets the prepared target
    // depends on the row's file name.
    Module1::TargetDir = target.parent_path();
    automator_->CB_GenerateXML().SetValue(xml);
    main_->Props().flgScriptWasEdited = 0;
    const size_t from = Messages().size();
    automator_->B_Generate().Push();
    // The run goes on after the button's push returns, so its boxes are read only once it has
    // ended and the main window is enabled again.
    EXPECT_TRUE(PumpUntil([this] { return !automator_->Running() && main_->Frame()->IsEnabled(); }));
    return SaidSince(from);
  }
  // The table's member pointers take a path and nothing else, so these two wrappers fix the XML
  // choice.
  std::optional<std::string> RunCopy(const fs::path& target) { return Run(target, false); }
  std::optional<std::string> RunXml(const fs::path& target) { return Run(target, true); }

  // ---- the data file generator and the search window ----

  void OpenDataFileGenerator() {
    OpenMain();
    EXPECT_TRUE(main_->MenuBar1().Dispatch("ToolsDataFileGenerator"));
    ASSERT_TRUE(tools::DataFileGeneratorOpen());
    generator_ = &tools::DataFileGeneratorWindow();
    EXPECT_TRUE(PumpUntil([this] { return ui::test::ShownOnScreen(generator_); }));
  }
  std::optional<std::string> GenerateDataFile(const fs::path& target) {
    const size_t from = Messages().size();
    dialogs_.QueuePath(target.string());
    generator_->B_Generate().Push();
    // Writing may outlast the push; reading the boxes earlier could miss a refusal and pass it off
    // as a save.
    EXPECT_TRUE(PumpUntil([this] { return !generator_->Writing(); }));
    return SaidSince(from);
  }

  void OpenSearch() {
    OpenMain();
    // Before `::` name lookup considers only namespaces and types, so this is the script's
    // `Messages` and not the fixture's `Messages()` that returns the boxes shown. The second
    // command gives the search for "ping" something to leave out: one hit is expected from two
    // commands.
    Messages::F_Ping();
    Messages::F_Write();
    EXPECT_TRUE(main_->MenuBar1().Dispatch("EditSearch"));
    tools::SearchPanel* panel = tools::SearchPanel::IfOpen();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(PumpUntil([panel] { return ui::test::ShownOnScreen(panel); }));
    panel->T_Search().SetText("ping");
    panel->B_Search().Push();
    ASSERT_EQ(panel->SearchListbox().Rows().RowCount(), 1);
  }
  // The hit list's contextual menu, as its right click builds and answers it.
  std::optional<std::string> SaveSearch(const fs::path& target) {
    tools::SearchPanel& panel = *tools::SearchPanel::IfOpen();
    ui::ListBox& list = panel.SearchListbox();
    ui::MenuItem base;
    EXPECT_TRUE(list.ConstructContextualMenu(base, 4, 4));
    ui::MenuItem* save = base.Find("SaveSearchContent");
    if (save == nullptr) {
      ADD_FAILURE() << "no save item";
      // This answer fits neither outcome: it is no refusal the table knows, and for a regular
      // target it counts as an unexpected message.
      return "no save item";
    }
    const size_t from = Messages().size();
    dialogs_.QueuePath(target.string());
    list.ContextualMenuAction(*save);
    return SaidSince(from);
  }

  // ---- the device library editor's export ----

  // One device and no library folder: the export asks for a folder.
  void OpenDeviceEditor() {
    OpenMain();
    Module1::Devices = {Device("Amp")};
    fs::remove_all(platform::Folder("libs"));
    EXPECT_TRUE(main_->MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
    devices::DeviceEditor* editor = devices::DeviceEditor::IfOpen();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(PumpUntil([editor] { return editor->Frame()->IsShownOnScreen(); }));
  }
  // File > Export Device into the target's folder.
  std::optional<std::string> ExportDevice(const fs::path& target) {
    const size_t from = Messages().size();
    // The dialog is answered with a folder; the export makes up the file name itself, which the
    // table has as `Dev_0000_0000.xml`.
    dialogs_.QueuePath(target.parent_path().string());
    devices::DeviceEditor::IfOpen()->MenuBar3().Dispatch("FileExportDevice");
    return SaidSince(from);
  }

  // ---- the update check's download ----

  // A newer release on a local HTTPS server, as the update check finds it.
  void OpenUpdateServer() {
    OpenMain();
    const fs::path root = base_ / "www";
    fs::create_directories(root / "tools");
    fs::create_directories(root / "rel");
    const std::string archive(5000, 'Z');
    std::ofstream(root / "rel/Plomar_1.2.37.zip", std::ios::binary) << archive;
    // The server is started before the description file is written because that file quotes the
    // server's URL. The digest in it is taken from the same string as the archive, so the two
    // agree.
    ASSERT_TRUE(server_.Start(base_ / "", root));
    std::ofstream(root / "tools/ZiravOvor_Plomar.txt", std::ios::binary)
        << "[Path]\r\n"
        << server_.Url() << "/rel/\r\n[Name]\r\nPlomar_1.2.37.zip\r\n[SHA256]\r\n"
        << qvo::test::Sha256(archive)
        << "\r\n[Version]\r\n1.2.37\r\n[Feature]\r\nNew list view\r\n[BugFix:]\r\nNone\r\n";
    ASSERT_TRUE(workspace::WriteUpdateServer(server_.Url()));
    workspace::TransferOptions options;
    options.caFile = server_.CaFile();
    tools::CheckUpdate::SetTransferOptions(options);
  }
  // Help > Check for Updates, then Download; a download that ran ends with
  // its own message, which tells whether the archive was saved.
  std::optional<std::string> Download(const fs::path& target) {
    EXPECT_TRUE(main_->MenuBar1().Dispatch("HelpCheckForUpdate"));
    tools::CheckUpdate* w = tools::CheckUpdate::IfOpen();
    if (w == nullptr) return "no window";
    // The download needs the version information first. The boxes are counted only after it has
    // arrived, so that one shown during the check is not taken for the download's answer.
    EXPECT_TRUE(PumpUntil([w] { return w->L_NewVersion().Text() == "1.2.37"; }));
    const size_t from = Messages().size();
    dialogs_.QueuePath(target.string());
    w->B_Download().Push();
    EXPECT_TRUE(PumpUntil([&] { return Messages().size() > from; }));
    std::optional<std::string> said = SaidSince(from);
    // A finished download also shows a box, unlike the other writers. Dropping exactly this text
    // turns it into "saved"; other texts are kept as the answer.
    if (said == "The new software archive was saved.") said.reset();
    // Looked up afresh instead of using `w`, as the window may have gone while events were pumped.
    // Closing it lets the next round start with a new check.
    if (tools::CheckUpdate* open = tools::CheckUpdate::IfOpen()) {
      open->Close();
      PumpUntil([] { return tools::CheckUpdate::IfOpen() == nullptr; });
    }
    return said;
  }

  // ---- the trace parser and its data stream viewer ----

  void OpenParser() {
    ui::SetMenuPresenter(&menus_);
    // The hooks are shared by the whole program. They are emptied and filled again before the
    // parser window is asked for, so that it works with just this set.
    viewers::Hooks() = {};
    for (void (*install)() : {viewers::InstallFrameView, viewers::InstallStreamsPage, viewers::InstallBraPage,
                              viewers::InstallRegisterPage, viewers::InstallDataStreamViewHooks})
      install();
    parser_ = &viewers::KtrParserWindow();
    EXPECT_TRUE(PumpUntil([this] { return parser_->IsVisible(); }));
  }
  // Device 11 with one data-port-0 stream whose frames carry BRA blocks,
  // listed as a finished load lists it; its stream chosen on the BRA page.
  void OpenParserWithBlocks() {
    OpenParser();
    TraceModel& m = parser_->Model();
    plomar::test::AddFrames(m, 12);
    for (size_t f : {2U, 5U, 8U})
      plomar::test::PutBits(m.Frames[f], plomar::test::ActiveBlockBytes(11, f != 5, static_cast<uint8_t>(f), {7, 9}));
    plomar::test::AddDevice(m, 11, 0, {plomar::test::Owning(true, 0, 12)});
    m.iNbrOfLanes = 1;
    m.flgFileDecoded = 1;
    m.flgResultsPending = 0;
    // Frames 0, 3, 6 and 9 of the twelve are listed, so the filtered list and the full list have
    // different rows to save.
    for (uint32_t f = 0; f < 12; f += 3) m.iFilteredID.push_back(f);
    parser_->InitFullList();
    parser_->ScrollBarFull().SetRange(0, static_cast<int>(m.Frames.LastIndex()));
    viewers::Hooks().RefreshPages(*parser_);
    parser_->FindAs<ui::PopupMenu>("PopDeviceDP0")->SetListIndex(0);
    // -1 stands for no stream chosen. Setting the popup's index has to reach the model through the
    // popup's own handling, and the BRA export relies on that choice.
    ASSERT_NE(m.iBraSlaveID, -1);
    parser_->FindAs<ui::PopupMenu>("PopDeviceAddress")->SetListIndex(0);
    ASSERT_EQ(m.iRegSlaveID, 0);
  }
  // A PCM stream extracted into the viewer through Tools > Data Stream Viewer.
  void OpenStreamView() {
    OpenParser();
    TraceModel& m = parser_->Model();
    m.ResetCapture();
    m.CapturedDevices.clear();
    Device d;
    d.Address = 3;
    DataPort& port = d.Ports.emplace_back();
    port.Number = 5;
    port.Streams.push_back(viewers::stream_view_test::AddPcmStream(m, {}));
    m.CapturedDevices.push_back(std::move(d));
    parser_->ListboxDataPort().Rows().RemoveAllRows();
    parser_->ListboxDataPort().Rows().AddRow("stream");
    parser_->ListboxDataPort().Rows().SetListIndex(0);
    // These are positions in the lists, not addresses: the device with address 3 and its port
    // number 5 are both the first, hence 0. They must agree with the row selected above.
    m.iAxSlaveID = 0;
    m.iAxPortID = 0;
    m.iAxStreamID = 0;
    EXPECT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
    EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(viewers::DataStreamViewIfOpen()); }));
    view_ = viewers::DataStreamViewIfOpen();
    ASSERT_NE(view_, nullptr);
    // The window shows before the extraction is done; the exports need its result.
    EXPECT_TRUE(PumpUntil([this] { return !view_->Busy(); }));
  }
  std::optional<std::string> Menu(ui::MenuBar& menu, const char* item, const fs::path& target) {
    const size_t from = Messages().size();
    // The path is queued before the dispatch because the dialog asks for it while the menu item
    // runs. Nothing is pumped afterwards, so an export used here must show its refusal before
    // `Dispatch` returns.
    dialogs_.QueuePath(target.string());
    menu.Dispatch(item);
    return SaidSince(from);
  }
  std::optional<std::string> FilteredList(const fs::path& t) {
    return Menu(parser_->Menu(), "FileSaveFilteredListasCSV", t);
  }
  std::optional<std::string> FullList(const fs::path& t) { return Menu(parser_->Menu(), "FileSaveFullListasCSV", t); }
  std::optional<std::string> RegisterList(const fs::path& t) {
    return Menu(parser_->Menu(), "FileExportCurrentRegisterList", t);
  }
  std::optional<std::string> BraBlocks(const fs::path& t) {
    return Menu(parser_->Menu(), "FileExportCurrentBRABlocks", t);
  }
  std::optional<std::string> DataBlocks(const fs::path& t) { return Menu(view_->Menu(), "FileExportDataBlocks", t); }
  std::optional<std::string> DataBlocksBin(const fs::path& t) {
    return Menu(view_->Menu(), "FileExportDataBlocksinBinary", t);
  }
  std::optional<std::string> Samples(const fs::path& t) { return Menu(view_->Menu(), "FileExportSamples", t); }
  std::optional<std::string> SamplesBin(const fs::path& t) {
    return Menu(view_->Menu(), "FileExportSamplesinBinary", t);
  }
  std::optional<std::string> Traces(const fs::path& t) { return Menu(view_->Menu(), "FileExportTraces", t); }
  std::optional<std::string> Spectrum(const fs::path& t) { return Menu(view_->Menu(), "FileExportFFTdata", t); }

 protected:
  // These pointers own nothing. They refer to windows that the open steps bring up and `TearDown`
  // closes.
  Window1* main_ = nullptr;
  tools::AutomatorWindow* automator_ = nullptr;
  tools::DataFileGenerator* generator_ = nullptr;
  viewers::KtrParser* parser_ = nullptr;
  viewers::DataStreamView* view_ = nullptr;
  ui::ScriptedMenus menus_;
  qvo::test::HttpsTestServer server_;
  // Evaluated when the fixture is constructed, before `SetUp` runs, so it takes the value `base_`
  // has at that moment.
  fs::path templates_ = base_ / "templates";
};

TEST_P(ChosenTargets, OnlyARegularFileOrALinkToOneIsWritten) {
  const ChosenWriter& writer = GetParam();
  (this->*writer.open)();
  // An assertion that fails inside the open step returns from that step alone; without this check
  // the loop would go on with pointers still null.
  ASSERT_FALSE(HasFatalFailure());
  for (TargetKind given : {TargetKind::kNode, TargetKind::kFifo, TargetKind::kLinkToNode, TargetKind::kRegular,
                           TargetKind::kLinkToRegular}) {
    SCOPED_TRACE(KindName(given));
    // A folder of its own for each: the automator writes beside the target.
    const fs::path folder = base_ / "targets" / KindName(given);
    fs::create_directories(folder);
    const fs::path target = folder / writer.file;
    MakeTarget(given, target);
    // Both looks have to be taken before the save, as they are what the state afterwards is
    // compared with.
    const TargetLook before = LookAtTarget(target);
    const TargetLook other = LookAtTarget(target.string() + ".other");
    const std::optional<std::string> said = (this->*writer.save)(target);
    if (KindRefused(given)) {
      // `rfind` with position 0 asks whether the answer begins with the refusal. A writer that
      // said nothing is compared as "saved", which then shows in the failure.
      EXPECT_EQ(said.value_or("saved").rfind(writer.refusal, 0), 0U) << said.value_or("saved");
      EXPECT_EQ(LookAtTarget(target), before);
    } else {
      EXPECT_FALSE(said.has_value()) << *said;
      struct stat s {};
      // `lstat` and not `stat`: a link still standing in the target's place must fail here even if
      // it leads to a regular file.
      ASSERT_EQ(::lstat(target.c_str(), &s), 0);
      EXPECT_TRUE(S_ISREG(s.st_mode));
      // A file that cannot be read is given the old content, so it fails the next check instead of
      // passing as changed.
      const std::string written = platform::ReadFile(target).value_or(kOldContent);
      EXPECT_NE(written, kOldContent);
      EXPECT_FALSE(written.empty());
    }
    // What a link named is never written through.
    EXPECT_EQ(LookAtTarget(target.string() + ".other"), other);
    // The look holds no content, so writing into the linked file in place would leave it equal;
    // the text is therefore read as well.
    if (given == TargetKind::kLinkToRegular) {
      EXPECT_EQ(platform::ReadFile(target.string() + ".other"), kOldContent);
    }
    // Saved or refused, a writer must leave no temporary file beside the target. Just the file
    // name is searched, so a ".tmp" in the folder's path does not matter.
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

const std::string kUnavailableBox = workspace::kUnavailableForWrite;

// A refusal is given only as far as it is fixed. The automator's rows differ by the output that
// meets the target: with `S10.lst` taken the copy fails (0 copied, 1 failed), with `S10.xml` the
// copy succeeds and the XML fails, and with `Automator.xmp` both succeed and only that last file
// fails.
INSTANTIATE_TEST_SUITE_P(
    Writers, ChosenTargets,
    ::testing::Values(ChosenWriter{"FilteredList", "FilteredCommandList.csv", &ChosenTargets::OpenParserWithBlocks,
                                   &ChosenTargets::FilteredList, kUnavailableBox},
                      ChosenWriter{"FullList", "FullCommandList.csv", &ChosenTargets::OpenParserWithBlocks,
                                   &ChosenTargets::FullList, kUnavailableBox},
                      ChosenWriter{"RegisterList", "RegisterList.csv", &ChosenTargets::OpenParserWithBlocks,
                                   &ChosenTargets::RegisterList, kUnavailableBox},
                      ChosenWriter{"BraBlocks", "BRA_Blocks.csv", &ChosenTargets::OpenParserWithBlocks,
                                   &ChosenTargets::BraBlocks, kUnavailableBox},
                      ChosenWriter{"StreamDataBlocks", "DataBlocks.csv", &ChosenTargets::OpenStreamView,
                                   &ChosenTargets::DataBlocks, kUnavailableBox},
                      ChosenWriter{"StreamDataBlocksBinary", "bin.csv", &ChosenTargets::OpenStreamView,
                                   &ChosenTargets::DataBlocksBin, kUnavailableBox},
                      ChosenWriter{"StreamSamples", "Samples.csv", &ChosenTargets::OpenStreamView,
                                   &ChosenTargets::Samples, kUnavailableBox},
                      ChosenWriter{"StreamSamplesBinary", "Samples.bin", &ChosenTargets::OpenStreamView,
                                   &ChosenTargets::SamplesBin, kUnavailableBox},
                      ChosenWriter{"StreamTimeData", "AnalogTraces.csv", &ChosenTargets::OpenStreamView,
                                   &ChosenTargets::Traces, kUnavailableBox},
                      ChosenWriter{"StreamFrequencyData", "FFTTraces.csv", &ChosenTargets::OpenStreamView,
                                   &ChosenTargets::Spectrum, kUnavailableBox},
                      ChosenWriter{"AutomatorSaveDefinition", "Automator.adf", &ChosenTargets::OpenAutomator,
                                   &ChosenTargets::SaveDefinition, kUnavailableBox},
                      ChosenWriter{"AutomatorCopy", "S10.lst", &ChosenTargets::OpenAutomator, &ChosenTargets::RunCopy,
                                   "1 files processed: 0 copied, 1 failed:\nS10.lst: could not be copied"},
                      ChosenWriter{"AutomatorXml", "S10.xml", &ChosenTargets::OpenAutomator, &ChosenTargets::RunXml,
                                   "1 files processed: 1 copied, 0 XML written, 1 failed:\nS10.lst: no XML, "},
                      ChosenWriter{
                          "AutomatorXmp", "Automator.xmp", &ChosenTargets::OpenAutomator, &ChosenTargets::RunXml,
                          "1 files processed: 1 copied, 1 XML written, 1 failed:\nAutomator.xmp: could not be written"},
                      ChosenWriter{"DataFileGenerator", "DataFile.txt", &ChosenTargets::OpenDataFileGenerator,
                                   &ChosenTargets::GenerateDataFile, "The data file could not be written:\n"},
                      ChosenWriter{"SearchContent", "Search.txt", &ChosenTargets::OpenSearch,
                                   &ChosenTargets::SaveSearch, "File Access Error : "},
                      ChosenWriter{"DeviceExport", "Dev_0000_0000.xml", &ChosenTargets::OpenDeviceEditor,
                                   &ChosenTargets::ExportDevice, "File Access Error : "},
                      ChosenWriter{"UpdateDownload", "Plomar_1.2.37.zip", &ChosenTargets::OpenUpdateServer,
                                   &ChosenTargets::Download, kUnavailableBox},
                      ChosenWriter{"ScriptSaveOnClosing", "EventList.lst", &ChosenTargets::OpenMain,
                                   &ChosenTargets::SaveOnClosing, kUnavailableBox},
                      ChosenWriter{"CommandFileSaveScript", "script.lst", &ChosenTargets::OpenMain,
                                   &ChosenTargets::SaveScriptCommand, "status -4"},
                      ChosenWriter{"CommandFileWriteXml", "traffic.xml", &ChosenTargets::OpenMain,
                                   &ChosenTargets::SaveXmlCommand, "status -1"}),
    [](const ::testing::TestParamInfo<ChosenWriter>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plomar::mainwindow::test
