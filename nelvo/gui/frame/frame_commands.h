#pragma once
// The analyzer's operations as the command executor calls them: the back
// end serves the unit, trace files, traffic and injection; the capture
// commands go through the main frame, as its buttons do.
#include "nelvo/backend/app/command_program_backend.h"

namespace nelvo::gui {

class FrameCommands : public ProgramCommandBackend {
 public:
  using ProgramCommandBackend::ProgramCommandBackend;

  void StartFullRecording() override;
  void StartMessageRecording() override;
  void StopRecording() override;
  int OpenTrace(const std::filesystem::path& path) override;
  int OpenTraffic(const std::filesystem::path& path) override;

 private:
  // A queued job shows its file in the title and the view it fills.
  void ShowJob(const std::filesystem::path& path, int view);
};

}  // namespace nelvo::gui
