#include "nelvo/gui/frame/frame_commands.h"

#include "nelvo/gui/frame/globals.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"

namespace nelvo::gui {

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
  if (TheFrame == nullptr || TheCanvas == nullptr) return;
  TheFrame->ShowFileTitle(path.string());
  TheCanvas->ResetCounters();
  if (TheTopLabels != nullptr) TheTopLabels->ApplyMode();
  TheFrame->ShowView(view);
}

}  // namespace nelvo::gui
