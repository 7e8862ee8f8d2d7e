#include "nelvo/gui/frame/frame_commands.h"

#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"

namespace nelvo::gui {

MyFrame* FrameCommands::Frame() const {
  return frame_ != nullptr && frame_->canvas() != nullptr ? frame_ : nullptr;
}

// The capture commands go through the strip's handlers, as its buttons do,
// so its labels and indicators follow.
void FrameCommands::StartFullRecording() {
  MyFrame* frame = Frame();
  if (frame != nullptr && frame->top_labels() != nullptr) frame->top_labels()->StartFullRecording();
}

void FrameCommands::StartMessageRecording() {
  MyFrame* frame = Frame();
  if (frame != nullptr && frame->top_labels() != nullptr) frame->top_labels()->StartMessageRecording();
}

void FrameCommands::StopRecording() {
  MyFrame* frame = Frame();
  if (frame != nullptr && frame->top_labels() != nullptr) frame->top_labels()->StopRecording();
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

void FrameCommands::ShowJob(const std::filesystem::path& path, int view) {
  MyFrame* frame = Frame();
  if (frame == nullptr) return;
  frame->ShowFileTitle(path.string());
  frame->canvas()->ResetCounters();
  if (frame->top_labels() != nullptr) frame->top_labels()->ApplyMode();
  frame->ShowView(view);
}

}  // namespace nelvo::gui
