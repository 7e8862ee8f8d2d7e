/*
 * Passes the recording commands on to the main frame, doing nothing unless both frame and canvas
 * exist.
 */
#include "nelvo/gui/frame_commands.h"

#include "nelvo/gui/globals.h"
#include "nelvo/gui/my_canvas.h"
#include "nelvo/gui/my_frame.h"

namespace nelvo::gui {

void FrameCommands::StartFullRecording() {
  if (TheFrame == nullptr || TheCanvas == nullptr) return;
  // Cleared before recording starts, and only once the frame is known to exist.
  TheCanvas->ClearTempFiles();
  TheFrame->StartRecording();
}

void FrameCommands::StartMessageRecording() {
  if (TheFrame != nullptr && TheCanvas != nullptr) TheFrame->StartLiveView();
}

void FrameCommands::StopRecording() {
  if (TheFrame != nullptr && TheCanvas != nullptr) TheFrame->StopCapture();
}

}  // namespace nelvo::gui
