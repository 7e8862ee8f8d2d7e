// The support files window, the about box and the update check window under
// Xvfb, with pictures of the three windows read from the X server.
#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "plomar/tools/about.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/support_files.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/message_library.h"
#include "plomar/workspace/update_check.h"
#include "plomar/workspace/workspace_files.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/workspace/https_test_server.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_base.h"

namespace plomar::tools::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dialogs_ = &ui::GetDialogs();
    ui::SetDialogs(&dialogs_);
    workspace::SetProgramFolder(base_ / "program");
    fs::create_directories(base_ / "program");
  }
  void TearDown() override {
    for (ui::Window* w :
         std::initializer_list<ui::Window*>{SupportFiles::IfOpen(), About::IfOpen(), CheckUpdate::IfOpen()})
      if (w) w->Close();
    PumpUntil([] { return !SupportFiles::IfOpen() && !About::IfOpen() && !CheckUpdate::IfOpen(); });
    ui::SetDialogs(old_dialogs_);
    workspace::SetProgramFolder({});
  }
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  static wxColour Colour(ui::TextField& f) { return f.Widget()->GetForegroundColour(); }
  bool Messaged(const std::string& text) const {
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message" && r.text == text) return true;
    return false;
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::Dialogs* old_dialogs_ = nullptr;
};

const wxColour kBlack(0, 0, 0), kRed(255, 0, 0);

TEST_F(ToolsTest, SupportFilesWindow) {
  workspace::MainProperties props;
  std::array<DebugMessageLibrary, 2> tables;
  int loads = 0;
  SupportFiles::Bind(&props, [&] {
    ++loads;
    workspace::LoadSupportFiles(props, tables);
  });
  const fs::path user = base_ / "user.txt";
  Write(user, "#device 3\r\n#registeraddress 0x10\r\n0,\"Mine\"\r\n");
  props.fileUserMsg = user;
  props.fileI2CScript = base_ / "gone.csv";
  props.flgFileReload = 1;

  SupportFiles& w = SupportFiles::Instance();
  w.Show();  // as its menu item does
  EXPECT_EQ(&w, &SupportFiles::Instance()) << "one window";
  EXPECT_EQ(w.Title(), "Support files");
  EXPECT_EQ(w.T_UserMsg().Text(), user.string());
  EXPECT_EQ(Colour(w.T_UserMsg()), kBlack);
  EXPECT_EQ(w.T_I2CScript().Text(), (base_ / "gone.csv").string());
  EXPECT_EQ(Colour(w.T_I2CScript()), kRed) << "a missing file stays chosen, in red";
  EXPECT_EQ(w.T_UserDLL().Text(), "");
  EXPECT_TRUE(w.CB_Reload().Value());
  EXPECT_EQ(w.B_BrowseMsg().Caption(), "Browse");

  // Typed one key at a time: each prefix is looked up and coloured.
  const std::string typed = (base_ / "x.dll").string();
  auto* field = static_cast<wxTextCtrl*>(w.T_UserDLL().Widget());
  for (size_t n = 1; n <= typed.size(); ++n) {
    field->WriteText(wxString::FromUTF8(typed.substr(n - 1, 1)));
    Pump(1);
    const std::string prefix = typed.substr(0, n);
    ASSERT_TRUE(props.fileUserDLL) << prefix;
    EXPECT_EQ(props.fileUserDLL->string(), prefix);
    EXPECT_EQ(Colour(w.T_UserDLL()), fs::exists(prefix) ? kBlack : kRed) << prefix;
  }
  // Emptied: none, and the colour stays.
  w.T_UserDLL().SetText("");
  EXPECT_FALSE(props.fileUserDLL);
  EXPECT_EQ(Colour(w.T_UserDLL()), kRed);
  w.T_UserDLL().SetText("-");
  ASSERT_TRUE(props.fileUserDLL) << "a lone - is a path here";

  // Browse sets the row from the chosen file, with its own file type.
  const fs::path reg = base_ / "regs.csv";
  Write(reg, "x");
  dialogs_.QueuePath(reg.string());
  w.B_BrowseReg().Push();
  ASSERT_EQ(dialogs_.requests().size(), 1u);
  EXPECT_EQ(dialogs_.requests()[0].types.at(0).name, "User Register Definition");
  EXPECT_EQ(dialogs_.requests()[0].types.at(0).extensions.at(0), "csv");
  ASSERT_TRUE(props.fileUserRegister);
  EXPECT_EQ(*props.fileUserRegister, reg);
  EXPECT_EQ(w.T_UserReg().Text(), reg.string());
  EXPECT_EQ(Colour(w.T_UserReg()), kBlack);
  w.B_BrowseReg().Push();  // cancelled: the row keeps its file
  EXPECT_EQ(*props.fileUserRegister, reg);

  w.CB_Reload().SetValue(false);
  EXPECT_EQ(props.flgFileReload, 0);
  w.CB_Reload().SetValue(true);
  EXPECT_EQ(props.flgFileReload, 1);

  EXPECT_TRUE(SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_support_files.png")));

  // Closing reloads the libraries: the user's texts are in use.
  EXPECT_EQ(tables[1].Texts[0], "");
  w.B_Close().Push();
  ASSERT_TRUE(PumpUntil([] { return !SupportFiles::IfOpen(); }));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(tables[1].Texts[0], "Mine");
  EXPECT_EQ(tables[1].RegID, 0x10);

  // A new window shows the properties afresh; a flag other than 1 opens
  // unchecked; the title bar's close reloads too.
  props.flgFileReload = 5;
  SupportFiles& again = SupportFiles::Instance();
  EXPECT_FALSE(again.CB_Reload().Value());
  EXPECT_EQ(again.T_UserReg().Text(), reg.string());
  again.Frame()->Close();
  ASSERT_TRUE(PumpUntil([] { return !SupportFiles::IfOpen(); }));
  EXPECT_EQ(loads, 2);
  SupportFiles::Bind(nullptr, nullptr);
}

TEST_F(ToolsTest, AboutBox) {
  About& box = About::Instance();
  box.Show();  // as its menu item does
  EXPECT_EQ(&box, &About::Instance()) << "one box";
  EXPECT_EQ(box.Title(), "About");
  EXPECT_EQ(box.T_Product().Text(), "Plomar");
  EXPECT_EQ(box.T_Version().Text(), "1.2.36 (64-bit)");
  EXPECT_EQ(box.T_ReleaseDate().Text(), wxDateTime(16, wxDateTime::Nov, 2018).FormatDate().utf8_string());
  EXPECT_EQ(box.T_ReleaseDate().Text().find("11:06"), std::string::npos) << "the date alone";
  EXPECT_FALSE(box.Frame()->HasFlag(wxRESIZE_BORDER));
  EXPECT_TRUE(SaveWindowShot(box.Frame(), ui::test::ShotPath("plomar_about.png")));
  box.PushButton1().Push();
  ASSERT_TRUE(PumpUntil([] { return !About::IfOpen(); }));
  EXPECT_EQ(About::Instance().T_Version().Text(), "1.2.36 (64-bit)") << "a new box reads the values again";
}

std::string VersionText(const std::string& version, const std::string& folder = "https://dl.example.test/rel/",
                        const std::string& sha = "") {
  std::string t = "[Path]\r\n" + folder + "\r\n[Name]\r\nPlomar_" + version + ".zip\r\n";
  if (!sha.empty()) t += "[SHA256]\r\n" + sha + "\r\n";
  return t + "[Version]\r\n" + version + "\r\n[Feature]\r\nNew list view\r\nFaster saving\r\n[BugFix:]\r\n" +
         "Crash on close mended\r\n";
}

// No server set: the check is off, says so and shows the installed version
// (no unreachable server); a scripted reply is then shown like one from the
// server.
TEST_F(ToolsTest, CheckUpdateWindowShowsAReply) {
  CheckUpdate& w = CheckUpdate::Instance();
  w.Show();  // as its menu item does
  EXPECT_EQ(w.Title(), "Check for Updates");
  // Opening asks no server: what it shows is there once the window is.
  ASSERT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  EXPECT_FALSE(Messaged("Can't reach server..."));
  EXPECT_EQ(w.L_NewVersion().Text(), "-");
  EXPECT_EQ(w.L_CurrentVersion().Text(), "1.2.36");
  EXPECT_EQ(w.L_Msg().Text(), std::string(workspace::kUpdateCheckOff));
  EXPECT_FALSE(w.B_Download().Enabled());

  w.PageReceived({workspace::TransferStatus::kOk, 200, VersionText("1.2.37")});
  EXPECT_EQ(w.L_CurrentVersion().Text(), "1.2.36");
  EXPECT_EQ(w.L_NewVersion().Text(), "1.2.37");
  EXPECT_EQ(w.TextArea_Features().Text(), "New list view\nFaster saving\n");
  EXPECT_EQ(w.TextArea_Fix().Text(), "Crash on close mended\n");
  EXPECT_TRUE(w.B_Download().Enabled());
  EXPECT_EQ(w.L_Msg().Text(), std::string(workspace::kArchiveNotVerified));
  EXPECT_EQ(w.strDownloadName, "https://dl.example.test/rel/Plomar_1.2.37.zip");
  EXPECT_TRUE(SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_check_update.png")));

  // A [SHA256] that cannot be checked, an http folder: no Download, and why.
  w.PageReceived({workspace::TransferStatus::kOk, 200,
                  VersionText("1.2.37", "https://dl.example.test/rel/", std::string(63, 'a') + "g")});
  EXPECT_FALSE(w.B_Download().Enabled());
  EXPECT_EQ(w.L_Msg().Text(), std::string(workspace::kArchiveBadSha256));
  w.PageReceived({workspace::TransferStatus::kOk, 200, VersionText("1.2.37", "http://dl.example.test/rel/")});
  EXPECT_FALSE(w.B_Download().Enabled());
  EXPECT_EQ(w.L_Msg().Text(), std::string(workspace::kArchiveNotHttps));

  w.PageReceived({workspace::TransferStatus::kOk, 200, VersionText("1.2.36")});
  EXPECT_FALSE(w.B_Download().Enabled());
  EXPECT_EQ(w.L_Msg().Text(), "Your software\nis up to date");

  // The save dialog cancelled: the window stays open.
  w.B_Download_Action();
  EXPECT_TRUE(CheckUpdate::IfOpen());
  ASSERT_FALSE(dialogs_.requests().empty());
  EXPECT_EQ(dialogs_.requests().back().kind, "save");
  EXPECT_EQ(dialogs_.requests().back().text, "Save new software release");
  EXPECT_EQ(dialogs_.requests().back().proposed_name, "Plomar_1.2.36.zip");

  const size_t before = dialogs_.requests().size();
  w.PageReceived({workspace::TransferStatus::kOk, 200, "<html>maintenance</html>"});
  EXPECT_EQ(dialogs_.requests().size(), before + 1);
  EXPECT_EQ(dialogs_.requests().back().text, "Can't reach server...");
  EXPECT_EQ(w.L_NewVersion().Text(), "1.2.36") << "the window stays as it was";
}

// Against the local HTTPS server: the window's request, then the archive
// downloaded behind its progress dialog and verified.
TEST_F(ToolsTest, CheckUpdateDownloadsFromTheServer) {
  const fs::path root = base_ / "www";
  fs::create_directories(root / "tools");
  fs::create_directories(root / "rel");
  const std::string archive(200000, 'Z');
  Write(root / "rel/Plomar_1.2.37.zip", archive);
  qvo::test::HttpsTestServer server;
  ASSERT_TRUE(server.Start(base_ / "", root));
  Write(root / "tools/ZiravOvor_Plomar.txt", VersionText("1.2.37", server.Url() + "/rel/", qvo::test::Sha256(archive)));
  ASSERT_TRUE(workspace::WriteUpdateServer(server.Url()));
  workspace::TransferOptions options;
  options.caFile = server.CaFile();
  CheckUpdate::SetTransferOptions(options);

  CheckUpdate& w = CheckUpdate::Instance();
  ASSERT_TRUE(PumpUntil([&] { return w.L_NewVersion().Text() != "-"; }));
  EXPECT_EQ(w.L_NewVersion().Text(), "1.2.37");
  EXPECT_TRUE(w.B_Download().Enabled());

  const fs::path target = base_ / "saved.zip";
  dialogs_.QueuePath(target.string());
  w.B_Download().Push();
  ASSERT_TRUE(PumpUntil([] { return !CheckUpdate::IfOpen(); }));
  ASSERT_TRUE(PumpUntil([&] { return Messaged("The new software archive was saved."); }));
  EXPECT_EQ(qvo::test::Sha256(archive),
            qvo::test::Sha256(
                std::string(std::istreambuf_iterator<char>(std::ifstream(target, std::ios::binary).rdbuf()), {})));
  CheckUpdate::SetTransferOptions({});
}

// The settings file names a server the check will not ask: the window says
// why. Blanks after an https address are dropped and the server is asked.
TEST_F(ToolsTest, CheckUpdateNamesAServerThatIsNotHttps) {
  for (const char* server : {"http://updates.example.test", "ftp://updates.example.test/", "updates.example.test"}) {
    SCOPED_TRACE(server);
    ASSERT_TRUE(workspace::WriteUpdateServer(server));
    CheckUpdate& w = CheckUpdate::Instance();
    w.Show();  // as its menu item does
    ASSERT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }, 60000));
    EXPECT_EQ(w.L_Msg().Text(), std::string(workspace::kUpdateServerNotHttps));
    EXPECT_EQ(w.L_CurrentVersion().Text(), "1.2.36");
    EXPECT_FALSE(w.B_Download().Enabled());
    EXPECT_FALSE(Messaged("Can't reach server..."));
    EXPECT_TRUE(SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_check_update_http.png")));
    w.Close();
    ASSERT_TRUE(PumpUntil([] { return !CheckUpdate::IfOpen(); }));
  }

  const fs::path root = base_ / "www";
  fs::create_directories(root / "tools");
  qvo::test::HttpsTestServer server;
  ASSERT_TRUE(server.Start(base_ / "", root));
  Write(root / "tools/ZiravOvor_Plomar.txt", VersionText("1.2.37", server.Url() + "/rel/"));
  ASSERT_TRUE(workspace::WriteUpdateServer(server.Url() + " \t"));
  workspace::TransferOptions options;
  options.caFile = server.CaFile();
  CheckUpdate::SetTransferOptions(options);
  CheckUpdate& w = CheckUpdate::Instance();
  ASSERT_TRUE(PumpUntil([&] { return w.L_NewVersion().Text() != "-" || Messaged("Can't reach server..."); }));
  EXPECT_EQ(w.L_NewVersion().Text(), "1.2.37");
  CheckUpdate::SetTransferOptions({});
}

// The progress dialog's Cancel and a wrong hash: the end is reported and no
// file is left beside the chosen one.
TEST_F(ToolsTest, ArchiveDownloadCancelledOrMismatched) {
  const fs::path root = base_ / "www";
  fs::create_directories(root / "rel");
  Write(root / "rel/P.zip", std::string(1000, 'Z'));
  qvo::test::HttpsTestServer server;
  ASSERT_TRUE(server.Start(base_ / "", root));
  workspace::TransferOptions options;
  options.caFile = server.CaFile();
  CheckUpdate::SetTransferOptions(options);
  const fs::path out = base_ / "out";
  fs::create_directories(out);

  // The progress box names the archive whole, letters outside ASCII too.
  const std::string name = "\u7248\u672c \u00e9\u00df.zip";
  ASSERT_TRUE(ArchiveDownload::Start(server.Url() + "/stall", out / name, ""));
  wxString shown;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* progress = dynamic_cast<wxProgressDialog*>(w)) shown = progress->GetMessage();
  EXPECT_EQ(shown.utf8_string(), "Downloading " + name);
  EXPECT_FALSE(ArchiveDownload::Start(server.Url() + "/rel/P.zip", out / "b.zip", "")) << "one at a time";
  // Cancelled with its partial file beside the chosen one.
  ASSERT_TRUE(PumpUntil([&] { return !fs::is_empty(out); })) << "the download never began";
  ArchiveDownload::Cancel();
  ASSERT_TRUE(PumpUntil([&] { return Messaged("The download was cancelled: nothing was saved."); }));
  EXPECT_TRUE(fs::is_empty(out));

  ASSERT_TRUE(PumpUntil([] { return !ArchiveDownload::Running(); }));
  ASSERT_TRUE(ArchiveDownload::Start(server.Url() + "/rel/P.zip", out / "a.zip", std::string(64, '0')));
  ASSERT_TRUE(PumpUntil([&] { return Messaged("The archive does not match its SHA-256 checksum: it was deleted."); }));
  EXPECT_TRUE(fs::is_empty(out));
  CheckUpdate::SetTransferOptions({});
}

}  // namespace
}  // namespace plomar::tools::test
