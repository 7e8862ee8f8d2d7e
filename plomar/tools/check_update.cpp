/*
 * Checks a server for a newer version and downloads the archive it offers. Opening the window
 * starts a background request; PageReceived compares the answer with the installed version, fills
 * the labels and keeps the archive's address, name and hash. B_Download_Action asks for a target
 * file and hands these to ArchiveDownload, which keeps one Download in a global, apart from the
 * window, so that it goes on after the window closes. Both transfers take their options from the
 * same static, set through SetTransferOptions.
 */
#include "plomar/tools/check_update.h"

#include <wx/frame.h>
#include <wx/progdlg.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

#include "platform/files.h"
#include "plomar/tools/about.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/wx_text.h"
#include "plomar/workspace/file_commands.h"

namespace plomar::tools {

namespace {

// Each transfer copies these options when it starts, so a change affects later transfers and not
// one under way.
workspace::TransferOptions& Options() {
  static workspace::TransferOptions options;
  return options;
}

}  // namespace

void CheckUpdate::SetTransferOptions(const workspace::TransferOptions& options) { Options() = options; }
const workspace::TransferOptions& CheckUpdate::TransferOptions() { return Options(); }

CheckUpdate& CheckUpdate::Instance() { return ui::SingleInstance<CheckUpdate>::Get(); }
CheckUpdate* CheckUpdate::IfOpen() { return ui::SingleInstance<CheckUpdate>::Peek(); }

// Resizable, with close and minimise only.
CheckUpdate::CheckUpdate()
    : ui::Window("Check for Updates", 515, 422,
                 {.style = wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX, .min = {515, 422}, .max = {32000, 32000}}) {
  // The controls are added between BeginBuild and EndBuild; the handlers for opening and closing
  // are set afterwards.
  BeginBuild();
  Add<ui::Label>("Label1", 14, 14, 180, 20, "Current installed version:");
  current_ = &Add<ui::Label>("L_CurrentVersion", 200, 14, 150, 20, "-");
  available_ = &Add<ui::Label>("L_NewVersion", 200, 38, 150, 20, "-");
  Add<ui::Label>("Label2", 14, 38, 180, 20, "Server available version:");
  auto& separator = Add<ui::Canvas>("Separator1", 14, 64, 487, 2);
  separator.Paint = [](ui::Graphics& g) {
    g.SetForeColor(ui::Color::RGB(0xA0A0A0));
    g.FillRect(0, 0, g.Width(), 1);
    g.SetForeColor(ui::Color::RGB(0xFFFFFF));
    g.FillRect(0, 1, g.Width(), 1);
  };
  Add<ui::Label>("Label3", 14, 74, 200, 20, "New Features");
  features_ = &Add<ui::TextArea>("TextArea_Features", 14, 96, 487, 120);
  fixes_ = &Add<ui::TextArea>("TextArea_Fix", 14, 248, 487, 122);
  Add<ui::Label>("Label4", 14, 226, 200, 20, "Bug Fixes");
  download_ = &Add<ui::BevelButton>("B_Download", 14, 382, 90, 26, "Download");
  cancel_ = &Add<ui::BevelButton>("B_Cancel", 411, 382, 90, 26, "Cancel");
  message_ = &Add<ui::Label>("L_Msg", 114, 378, 287, 36, "");
  features_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockRight);
  // Locked on all four sides, this text area takes up the height gained when the window grows; the
  // features area above is not locked at the bottom and keeps its height.
  fixes_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockRight | ui::kLockBottom);
  download_->SetLocks(ui::kLockLeft | ui::kLockBottom);
  cancel_->SetLocks(ui::kLockRight | ui::kLockBottom);
  message_->SetLocks(ui::kLockLeft | ui::kLockRight | ui::kLockBottom);
  download_->SetAcceptFocus(false);
  cancel_->SetAcceptFocus(false);
  download_->Action = [this] { B_Download_Action(); };
  cancel_->Action = [this] { Close(); };
  EndBuild();
  on_open = [this] { Event_Open(); };
  // A request still under way is cancelled; its answer is dropped.
  on_close = [this] {
    closed_ = true;
    request_.Cancel();
  };
}

CheckUpdate::~CheckUpdate() = default;

void CheckUpdate::Event_Open() {
  const std::string server = workspace::ReadUpdateServer();
  const std::string address = workspace::UpdateTextAddress(server);
  if (address.empty()) {
    // No server set, or one that is not https: the check is off, which is
    // no unreachable server.
    current_->SetText(workspace::VersionText(InstalledVersion()));
    message_->SetText(std::string(server.empty() ? workspace::kUpdateCheckOff : workspace::kUpdateServerNotHttps));
    download_->SetEnabled(false);
    return;
  }
  const workspace::TransferOptions options = Options();
  // The request's first function captures only copies and touches nothing of the window. The
  // second one uses the window and therefore tests closed_ first.
  request_.Start(
      [address, options](const std::atomic<bool>& cancel, workspace::TransferJob&) {
        return workspace::FetchUpdateText(address, options, &cancel);
      },
      [this](const workspace::TransferResult& reply) {
        if (!closed_) PageReceived(reply);
      });
}

void CheckUpdate::Socket1_Error() {
  ui::GetDialogs().MessageBox(std::string(workspace::kCantReachServer), "Check for Updates", ui::MsgButtons::Ok,
                              ui::MsgIcon::Caution);
}

// A failed transfer and a text that cannot be read take the same path: text stays empty, the error
// is shown and the fields keep what they had.
void CheckUpdate::PageReceived(const workspace::TransferResult& reply) {
  const auto text =
      reply.status == workspace::TransferStatus::kOk ? workspace::ReadUpdateText(reply.body) : std::nullopt;
  // Anything but a version text is an unreachable server.
  if (!text) {
    Socket1_Error();
    return;
  }
  const workspace::UpdateView view = workspace::CompareVersions(*text, InstalledVersion());
  strDownloadPath = text->path;
  strArchiveName = text->name;
  // Offered only for an https folder and a plain zip name.
  strDownloadName = view.archiveAddress;
  // Taken from the same reply as the address, so that the download is given the hash that belongs
  // to this archive.
  sha256_ = view.sha256;
  available_->SetText(view.available);
  current_->SetText(view.current);
  download_->SetEnabled(view.download);
  features_->SetText(view.features);
  fixes_->SetText(view.fixes);
  message_->SetText(view.message);
}

void CheckUpdate::B_Download_Action() {
  // An empty name means that no archive is on offer, so the button merely closes the window.
  if (strDownloadName.empty()) {
    Close();
    return;
  }
  const std::string file =
      ui::GetDialogs().SaveFile("Save new software release", {ui::FileType{"ZIP Archive", {"zip"}}}, strArchiveName,
                                wxStandardPaths::Get().GetDocumentsDir().utf8_string());
  // An empty path means the dialog was cancelled; the window stays open.
  if (file.empty()) return;
  // As the main window's saves: a device or a pipe chosen here is never
  // replaced by the archive, and the window stays for another choice.
  if (!platform::CanWriteFile(file)) {
    ui::MsgBox(workspace::kUnavailableForWrite);
    return;
  }
  ArchiveDownload::Start(strDownloadName, file, sha256_);
  Close();
}

// ---- The archive download ----

namespace {

// One download with its progress dialog. The job's worker stores byte counts in the job, and a
// timer reads them every 100 ms to move the bar, because wx windows must not be touched from a
// worker thread.
class Download {
 public:
  Download(const std::string& address, const std::filesystem::path& target, const std::string& sha256) {
    const wxString message = ui::WxText("Downloading " + target.filename().string());
    dialog_ = new wxProgressDialog("Save new software release", message, 1000, nullptr,
                                   wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_SMOOTH);
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(100);
    const workspace::TransferOptions options = Options();
    job_.Start(
        [=](const std::atomic<bool>& cancel, workspace::TransferJob& job) {
          return workspace::DownloadArchive(address, target, sha256, options, &cancel,
                                            [&job](uint64_t received, uint64_t expected) {
                                              job.received = received;
                                              job.expected = expected;
                                            });
        },
        [this](const workspace::TransferResult& r) { Finish(r); });
  }
  ~Download() {
    timer_.Stop();
    // A wx top-level window is removed with Destroy, not delete. The pointer is already null if
    // Finish has run.
    if (dialog_) dialog_->Destroy();
  }
  void Cancel() { job_.Cancel(); }
  bool Running() const { return job_.Running(); }

 private:
  void Tick() {
    if (!dialog_) return;
    const uint64_t expected = job_.expected, received = job_.received;
    // The scale ends at 999, below the dialog's maximum of 1000: without wxPD_AUTO_HIDE, reaching
    // the maximum makes the dialog wait for the user to close it. With 3,000,000 of 12,000,000
    // bytes the value is 249. An unknown size, 0, keeps the bar at 0 and avoids dividing by zero.
    const int value = expected > 0 ? static_cast<int>(received * 999 / expected) : 0;
    // Update returns false once the user has pressed Cancel. That only requests the stop; the
    // dialog is taken down in Finish.
    if (!dialog_->Update(value)) job_.Cancel();
  }
  void Finish(const workspace::TransferResult& r);

  wxProgressDialog* dialog_ = nullptr;
  wxTimer timer_;
  workspace::TransferJob job_;
};

std::unique_ptr<Download> g_download;
// Kept outside the download object, so LastMessage can still return it once that object is gone.
std::string g_last_message;

void Download::Finish(const workspace::TransferResult& r) {
  // The timer stops before the dialog goes, so no further Tick is due for it. Clearing the pointer
  // keeps the destructor from destroying the dialog a second time.
  timer_.Stop();
  if (dialog_) {
    dialog_->Destroy();
    dialog_ = nullptr;
  }
  g_last_message = workspace::DownloadMessage(r);
  // Read before the box opens: a modal box handles events, so the reset queued below can run while
  // it is still up, and no member may be used after that.
  const bool ok = r.status == workspace::TransferStatus::kOk;
  // The download object goes once its end is reported.
  wxTheApp->CallAfter([] { g_download.reset(); });
  ui::GetDialogs().MessageBox(g_last_message, "Check for Updates", ui::MsgButtons::Ok,
                              ok ? ui::MsgIcon::Note : ui::MsgIcon::Caution);
}

}  // namespace

bool ArchiveDownload::Start(const std::string& address, const std::filesystem::path& target,
                            const std::string& sha256) {
  // One download at a time: a running one is left alone and false is returned.
  if (g_download && g_download->Running()) return false;
  g_download = std::make_unique<Download>(address, target, sha256);
  return true;
}

bool ArchiveDownload::Running() { return g_download && g_download->Running(); }
void ArchiveDownload::Cancel() {
  if (g_download) g_download->Cancel();
}
// Unlike Cancel, which asks the job to stop and leaves the object in place, this destroys the
// object at once; its destructor then takes down the timer and the dialog.
void ArchiveDownload::Abandon() { g_download.reset(); }
std::string ArchiveDownload::LastMessage() { return g_last_message; }

}  // namespace plomar::tools
