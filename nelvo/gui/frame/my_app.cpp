#include "nelvo/gui/frame/my_app.h"

#include <wx/display.h>
#include <wx/sysopt.h>

#include "nelvo/backend/views/frame/frame_size.h"

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/decode/message_library.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/gui/frame/control_style.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/wx_services.h"
#include "platform/base.h"
#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// On the simulated unit the placeholder bit file beside the program stands in
// for the unit's FPGA image when the library folder has none.
void InstallSimulatedBitFile(const std::filesystem::path& libs) {
  const char* unit = std::getenv("QVO_UNIT_LIBRARY");
  if (unit != nullptr && *unit != '\0') return;
  std::error_code ec;
  if (platform::Exists(libs / "qvo.bit")) return;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const auto bits = platform::ReadFile(exe.parent_path() / "qvo.bit");
  if (!bits) return;
  // Only a new file: whatever already stands at the name, a link too, stays.
  std::FILE* f = platform::CreateNewFile(libs / "qvo.bit");
  if (f == nullptr) return;
  const bool whole = std::fwrite(bits->data(), 1, bits->size(), f) == bits->size();
  if (std::fclose(f) != 0 || !whole) platform::Remove(libs / "qvo.bit");
}

}  // namespace

void MyApp::InitDefaults() {
  // Every status tick ends in an idle round over all of the frame's windows;
  // none of them handles idle or update-UI events, so none is sent one.
  wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  // The HTML pages (release notes, help book) take their type from wx's own
  // table: the desktop's type look-up does not give .htm as HTML here, and
  // the viewer would show the page's source.
  wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
  nelvo::gui::ApplyControlStyle();
  nelvo::Component().ClearDevices();
  nelvo::settings::StartupPaths paths = nelvo::settings::InitDefaults();
  nelvo::g_debugMessageTable.Clear();
  nelvo::LoadDebugMessageLibrary(paths.libs / "qvo.msg", nelvo::g_debugMessageTable);
  nelvo::gui::InstallWxServices();
}

bool MyApp::OnInit() {
  // A release build shows the bench engineer no toolkit assertions or debug
  // chatter.
  wxDISABLE_ASSERTS_IN_RELEASE_BUILD();
  wxLog::SetLogLevel(wxLOG_Info);
  SetVendorName("Qvo");
  SetAppName("Kestrix Traffic Generator");
  InitDefaults();
  InstallSimulatedBitFile(platform::Folder("libs"));
  nelvo::canvas::SetBackendFactory(&nelvo::MakeProgramBackend);
  ShowMainFrame();
  return true;
}

MyFrame* MyApp::ShowMainFrame(const wxRect& workArea) {
  auto* frame = new MyFrame();
  wxTheApp->Yield();
  frame->Show(true);
  frame->Maximize(false);
  namespace v = nelvo::views;
  const wxRect area = workArea.IsEmpty() ? wxDisplay(frame).GetClientArea() : workArea;
  const wxSize border = frame->GetSize() - frame->GetClientSize();
  // On a small screen the fixed size would hide the status bar.
  if (v::FrameFits(v::kFrameClientWidth, v::kFrameClientHeight, border.x, border.y,
                   {area.x, area.y, area.width, area.height}))
    frame->SetClientSize(v::kFrameClientWidth, v::kFrameClientHeight);
  else
    frame->SetSize(area);
  nelvo::SetDefaultNames();
  return frame;
}

MyApp::~MyApp() {
  platform::SetBeeper(nullptr);
  platform::SetMessageSink(nullptr);
}
