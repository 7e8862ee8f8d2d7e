#pragma once
// The update check window: asks the update server for its version text off
// the UI thread, shows the installed and the available version with the
// release notes, and downloads a newer archive into a chosen file behind a
// progress dialog.
#include <memory>
#include <string>

#include "plomar/ui/controls.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/update_check.h"
#include "plomar/workspace/update_transfer.h"

namespace plomar::tools {

class CheckUpdate : public ui::Window {
 public:
  CheckUpdate();
  ~CheckUpdate() override;
  static CheckUpdate& Instance();
  static CheckUpdate* IfOpen();
  // Tests give the transfers their CA here.
  static void SetTransferOptions(const workspace::TransferOptions& options);
  static const workspace::TransferOptions& TransferOptions();

  // The version text's arrival (Socket1_PageReceived), or its failure.
  void PageReceived(const workspace::TransferResult& reply);
  void Socket1_Error();
  void B_Download_Action();

  std::string strDownloadPath, strDownloadName, strArchiveName;

  ui::Label& L_CurrentVersion() const { return *current_; }
  ui::Label& L_NewVersion() const { return *available_; }
  ui::TextArea& TextArea_Features() const { return *features_; }
  ui::TextArea& TextArea_Fix() const { return *fixes_; }
  ui::BevelButton& B_Download() const { return *download_; }
  ui::BevelButton& B_Cancel() const { return *cancel_; }
  ui::Label& L_Msg() const { return *message_; }

 private:
  void Event_Open();
  ui::Label* current_ = nullptr;
  ui::Label* available_ = nullptr;
  ui::TextArea* features_ = nullptr;
  ui::TextArea* fixes_ = nullptr;
  ui::BevelButton* download_ = nullptr;
  ui::BevelButton* cancel_ = nullptr;
  ui::Label* message_ = nullptr;
  std::string sha256_;
  bool closed_ = false;
  workspace::TransferJob request_;
};

// The archive download started by the window; it outlives the window. Its
// progress dialog stays until the end, which is reported in a message box.
class ArchiveDownload {
 public:
  static bool Start(const std::string& address, const std::filesystem::path& target, const std::string& sha256);
  static bool Running();
  static void Cancel();
  // The program ends: the download is cancelled, its dialog goes and its
  // worker is joined now, with no message.
  static void Abandon();
  // The message of the last download's end.
  static std::string LastMessage();
};

}  // namespace plomar::tools
