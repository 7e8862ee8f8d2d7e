#pragma once
// The analyzer's operations as the command executor calls them: the board
// thread's share comes with the back end, the capture commands go through
// the main frame, the trace files through the canvas.
#include "nelvo/backend/command_board_backend.h"

namespace nelvo::gui {

class FrameCommands : public BoardCommandBackend {
 public:
  using BoardCommandBackend::BoardCommandBackend;

  void StartFullRecording() override;
  void StartMessageRecording() override;
  void StopRecording() override;
  std::filesystem::path CurrentTracePath() override;
  int SaveTraceAs(const std::filesystem::path& target) override;
  int OpenTrace(const std::filesystem::path& path) override;
  int ImportVcd(const std::filesystem::path& vcd, const std::string& dataId,
                const std::string& clockId) override;
  int ExportData(const DataExportRequest& request) override;
  int ExportMessages(const MessageExportRequest& request) override;
  int LoadTrafficFile(const std::filesystem::path& path) override;
  int OpenTraffic(const std::filesystem::path& path) override;
  int PlayTrafficFile() override;
  int InjectFile(const std::filesystem::path& path) override;
  int InjectWord(uint32_t high, uint32_t low) override;
};

}  // namespace nelvo::gui
