#include "nelvo/gui/frame/import_commands.h"

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/library_import.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo::gui {
namespace {

constexpr int kNoFile = -4;

}  // namespace

bool ImportSignalData(MyFrame& frame, const std::filesystem::path& raw) {
  FrameCommands* commands = frame.commands();
  MyCanvas* canvas = frame.canvas();
  if (commands == nullptr || canvas == nullptr) return false;
  const std::string name = raw.string();
  if (!platform::Exists(raw)) {
    Prompts().Tell(&frame, wxString::Format("The signal data file %s is missing.", wxString::FromUTF8(name)).utf8_string(),
                   "Import Signal data");
    return false;
  }
  // Nothing is reset for an import that cannot start now.
  BoardThread* thread = canvas->backend().board_thread();
  if (commands->FileThreadBusy() || canvas::LiveViewRunning.load() ||
      (thread != nullptr && (thread->Recording() || thread->LiveView()))) {
    Prompts().Tell(&frame, kBusyMessage, name);
    return false;
  }
  canvas->ClearDeviceFlags();
  canvas->ResetCounters();
  canvas::AnalyzerMode.store(0);
  MyTopLabels* top = frame.top_labels();
  if (top != nullptr) top->ApplyMode();
  const int result = commands->ImportSignalData(raw);
  if (result != 0) {
    Prompts().Tell(&frame, result == kNoFile ? "The signal data file is missing." : kBusyMessage, name);
    return false;
  }
  frame.ShowFileTitle("grab.vmt");
  if (top != nullptr) top->Refresh();
  frame.Refresh();
  canvas->Update();
  return true;
}

void BindImportCommands(MyFrame& frame) {
  frame.Bind(
      wxEVT_MENU, [&frame](wxCommandEvent&) { ImportSignalData(frame, platform::Folder("tmp") / "grab.raw"); },
      kIdImportSignalData);
  // The tables it fills change nothing that is shown or written.
  frame.Bind(wxEVT_MENU, [](wxCommandEvent&) { ImportLibraries(); }, kIdImportLibraries);
}

}  // namespace nelvo::gui
