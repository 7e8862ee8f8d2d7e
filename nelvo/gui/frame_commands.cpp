#include "nelvo/gui/frame_commands.h"

#include <system_error>

#include "nelvo/backend/canvas_backend.h"
#include "nelvo/backend/vsf.h"
#include "nelvo/gui/globals.h"
#include "nelvo/gui/my_canvas.h"
#include "nelvo/gui/my_frame.h"
#include "platform/files.h"

namespace nelvo::gui {

namespace {

// Operations whose windows are not in this program yet.
constexpr int kNotServed = -2;

canvas::Backend* Backend() { return TheCanvas != nullptr ? &TheCanvas->backend() : nullptr; }

}  // namespace

void FrameCommands::StartFullRecording() {
  if (TheFrame == nullptr || TheCanvas == nullptr) return;
  TheCanvas->ClearTempFiles();
  TheFrame->StartRecording();
}

void FrameCommands::StartMessageRecording() {
  if (TheFrame != nullptr && TheCanvas != nullptr) TheFrame->StartLiveView();
}

void FrameCommands::StopRecording() {
  if (TheFrame != nullptr && TheCanvas != nullptr) TheFrame->StopCapture();
}

std::filesystem::path FrameCommands::CurrentTracePath() { return ProgramNames().current_trace_path; }

int FrameCommands::SaveTraceAs(const std::filesystem::path& target) {
  canvas::Backend* backend = Backend();
  if (canvas::LiveViewRunning || (backend != nullptr && backend->ActivityState() == 3)) {
    return kNotServed;
  }
  std::filesystem::path to = target;
  if (to.extension() != ".ktr") to += ".ktr";
  std::filesystem::path from = platform::Resolve(ProgramNames().current_trace_path);
  std::error_code ec;
  if (std::filesystem::equivalent(from, to, ec)) return 0;
  // Copied under a temporary name first, so a failed copy leaves no stub.
  std::optional<std::string> bytes = platform::ReadFile(from);
  if (!bytes || !platform::AtomicWrite(to, *bytes)) return -3;
  return 0;
}

int FrameCommands::OpenTrace(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::ImportVcd(const std::filesystem::path&, const std::string&, const std::string&) {
  return kNotServed;
}

int FrameCommands::ExportData(const DataExportRequest&) { return kNotServed; }

int FrameCommands::ExportMessages(const MessageExportRequest&) { return kNotServed; }

int FrameCommands::LoadTrafficFile(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::OpenTraffic(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::PlayTrafficFile() { return kNotServed; }

int FrameCommands::InjectFile(const std::filesystem::path&) { return kNotServed; }

int FrameCommands::InjectWord(uint32_t, uint32_t) { return kNotServed; }

}  // namespace nelvo::gui
