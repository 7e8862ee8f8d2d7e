#include "nelvo/gui/frame/frame_commands.h"

#include <wx/busyinfo.h>

#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/views/my_canvas.h"

namespace nelvo::gui {

FrameHost* FrameCommands::Frame() const {
  return frame_ != nullptr && frame_->canvas() != nullptr ? frame_ : nullptr;
}

// The capture commands go through the strip's handlers, as its buttons do,
// so its labels and indicators follow; as those buttons are disabled while
// the other kind of capture runs, such a start is refused.
int FrameCommands::StartFullRecording() {
  if (Frame() != nullptr && strip_ != nullptr && !strip_->StartFullRecording()) return kOtherCaptureRuns;
  return 0;
}

int FrameCommands::StartMessageRecording() {
  if (Frame() != nullptr && strip_ != nullptr && !strip_->StartMessageRecording()) return kOtherCaptureRuns;
  return 0;
}

// A stop with nothing running leaves the trace and the temporary files: a
// client's stop after the tick stopped the recording by its limit must not
// clear what that recording left. After a recording that a failed write
// stopped, the next stop answers -3, once.
int FrameCommands::StopRecording() {
  if (Frame() != nullptr && strip_ != nullptr) strip_->StopRunningCapture();
  return nelvo::RecordWriteFailureUnanswered.exchange(false) ? -3 : 0;
}

std::string FrameCommands::RunningCapture() {
  if (strip_ == nullptr) return ProgramCommandBackend::RunningCapture();
  switch (strip_->model().capture()) {
    case nelvo::views::TopStrip::Capture::kRecording:
      return "a recording runs";
    case nelvo::views::TopStrip::Capture::kLiveView:
      return "a live view runs";
    default:
      return {};
  }
}

int FrameCommands::OpenTrace(const std::filesystem::path& path) {
  const int result = ProgramCommandBackend::OpenTrace(path);
  if (result == 0) ShowJob(path, 5);
  return result;
}

int FrameCommands::OpenTraffic(const std::filesystem::path& path) {
  const int result = ProgramCommandBackend::OpenTraffic(path);
  if (result == 0) ShowJob(path, 8);
  return result;
}

int FrameCommands::ImportVcd(const std::filesystem::path& vcd, const std::string& dataId, const std::string& clockId) {
  FrameHost* frame = Frame();
  // While a file job or a capture writes the lists the back end refuses,
  // and the window stays on them.
  if (frame == nullptr || FileThreadBusy() || !RunningCapture().empty()) {
    return ProgramCommandBackend::ImportVcd(vcd, dataId, clockId);
  }
  int result;
  {
    wxBusyInfo busy("Importing VCD data, please wait...", &frame->window());
    result = ProgramCommandBackend::ImportVcd(vcd, dataId, clockId);
  }
  // Shown once its trace was decoded; a file or signals that gave no trace
  // leave the window on the trace it shows.
  std::filesystem::path trace = vcd;
  trace.replace_extension(".ktr");
  if (nelvo::CurrentTracePath() == trace) {
    frame->ShowFileTitle(vcd.string());
    frame->ShowImported(true);
  }
  return result;
}

void FrameCommands::ShowJob(const std::filesystem::path& path, int view) {
  FrameHost* frame = Frame();
  if (frame == nullptr) return;
  frame->ShowFileTitle(path.string());
  frame->canvas()->ResetCounters();
  if (strip_ != nullptr) strip_->ApplyMode();
  frame->ShowView(view);
}

}  // namespace nelvo::gui
