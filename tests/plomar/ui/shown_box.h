#pragma once
// Message boxes as GTK puts them on the screen: the real box is shown,
// measured once it is mapped and answered with its first button, so a test
// sees where it stood, how tall it was and which window it belonged to.
#include <string>
#include <vector>

#include <wx/window.h>

#include "plomar/ui/app.h"
#include "plomar/ui/core/dialogs.h"

namespace plomar::ui::test {

struct ShownBox {
  std::string text;
  wxWindow* owner = nullptr;  // the window GTK keeps the box above
  int x = 0, y = 0, width = 0, height = 0;
  int button_bottom = 0;  // screen row below the box's lowest button
  bool mapped = false;
};

// Message boxes and folder dialogs are real (each measured, then answered
// with OK or Cancel); file dialogs are scripted.
class ShownBoxes : public ScriptedDialogs {
 public:
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  std::string SelectFolder(const std::string& title, const std::string& initial_folder) override;
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  // The titles of the folder dialogs as the screen showed them.
  const std::vector<std::string>& folder_titles() const { return folder_titles_; }

 private:
  WxDialogs real_;
  std::vector<ShownBox> boxes_;
  std::vector<std::string> folder_titles_;
};

}  // namespace plomar::ui::test
