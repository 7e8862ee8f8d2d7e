#pragma once
// The analyzer's operations as the command executor calls them: the back
// end serves the unit, trace files, traffic and injection; the capture
// commands go through the strip's handlers, as its buttons do.
#include "nelvo/backend/app/command_program_backend.h"

class MyTopLabels;

namespace nelvo::gui {

class FrameHost;

class FrameCommands : public ProgramCommandBackend {
 public:
  // Without a frame and its strip the capture commands do nothing and a
  // queued job shows nowhere.
  FrameCommands(BoardThread& thread, FileThread* files, FrameHost* frame = nullptr, MyTopLabels* strip = nullptr)
      : ProgramCommandBackend(thread, files), frame_(frame), strip_(strip) {}

  int StartFullRecording() override;
  int StartMessageRecording() override;
  int StopRecording() override;
  int OpenTrace(const std::filesystem::path& path) override;
  int OpenTraffic(const std::filesystem::path& path) override;
  // As the menu's import without the label selector: the window shows the
  // imported trace.
  int ImportVcd(const std::filesystem::path& vcd, const std::string& dataId, const std::string& clockId) override;
  // As the strip's capture kind says, from the start to the STOP press.
  std::string RunningCapture() override;

 private:
  // A queued job shows its file in the title and the view it fills.
  void ShowJob(const std::filesystem::path& path, int view);
  // The frame with its canvas, or null when either is missing.
  FrameHost* Frame() const;

  FrameHost* frame_;
  MyTopLabels* strip_;
};

}  // namespace nelvo::gui
