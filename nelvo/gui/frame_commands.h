#pragma once
// The analyzer's operations as the command executor calls them: the main
// frame's capture commands, the board thread and the trace files.
#include "nelvo/backend/command_executor.h"

namespace nelvo::gui {

class FrameCommands : public CommandBackend {
 public:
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
  void RequestGeneratorStop() override;
  bool BoardIsOpen() override;
  void ApplyHardwareConfig(const CommandHardwareConfig& config) override;
  CommandHardwareConfig HardwareConfig() override;
  uint32_t ActionStatus() override;
  uint32_t BusStatusWord() override;
  bool CloseBoard() override;
  int InjectFile(const std::filesystem::path& path) override;
  int InjectWord(uint32_t high, uint32_t low) override;
};

}  // namespace nelvo::gui
