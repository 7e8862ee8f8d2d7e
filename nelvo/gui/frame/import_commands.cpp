#include "nelvo/gui/frame/import_commands.h"

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/app/library_import.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo::gui {
namespace {

constexpr int kNoFile = -4;

}  // namespace

bool ImportSignalData(FrameHost& frame, MyTopLabels* strip, const std::filesystem::path& raw) {
  ProgramCommandBackend* commands = frame.commands();
  MyCanvas* canvas = frame.canvas();
  if (commands == nullptr || canvas == nullptr) return false;
  const std::string name = raw.string();
  if (!platform::Exists(raw)) {
    Prompts().Tell(&frame.window(),
                   wxString::Format("The signal data file %s is missing.", WxText(name)).utf8_string(),
                   "Import Signal data");
    return false;
  }
  // Nothing is reset for an import that cannot start now.
  BoardThread* thread = canvas->backend().board_thread();
  if (commands->FileThreadBusy() || canvas::LiveViewRunning.load() ||
      (thread != nullptr && (thread->Recording() || thread->LiveView()))) {
    Prompts().Tell(&frame.window(), kBusyMessage, name);
    return false;
  }
  canvas->ClearDeviceFlags();
  canvas->ResetCounters();
  canvas::AnalyzerMode.store(0);
  if (strip != nullptr) strip->ApplyMode();
  const int result = commands->ImportSignalData(raw);
  if (result != 0) {
    Prompts().Tell(&frame.window(), result == kNoFile ? "The signal data file is missing." : kBusyMessage, name);
    return false;
  }
  frame.ShowFileTitle("grab.vmt");
  if (strip != nullptr) strip->Refresh();
  frame.window().Refresh();
  canvas->Update();
  return true;
}

void BindImportCommands(FrameHost& frame, MyTopLabels* strip) {
  frame.window().Bind(
      wxEVT_MENU,
      [&frame, strip](wxCommandEvent&) { ImportSignalData(frame, strip, platform::Folder("tmp") / "grab.raw"); },
      kIdImportSignalData);
  // The tables it fills change nothing that is shown or written.
  frame.window().Bind(wxEVT_MENU, [](wxCommandEvent&) { ImportLibraries(); }, kIdImportLibraries);
}

}  // namespace nelvo::gui
