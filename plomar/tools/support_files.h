#pragma once
// The support files window: the main window's four support-file paths and
// the reload flag, edited in place; every close reloads the message
// libraries.
#include <functional>
#include <string>

#include "plomar/ui/controls.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::tools {

class SupportFiles : public ui::Window {
 public:
  SupportFiles();

  // The main window's properties and its library loader; set before the
  // first use of the accessor.
  static void Bind(workspace::MainProperties* props, std::function<void()> load_support_files);
  // The single window, made (and filled) on first use.
  static SupportFiles& Instance();
  static SupportFiles* IfOpen();

  void RefreshControls();

  ui::Label& Label1() const { return *label1_; }
  ui::TextField& T_UserMsg() const { return *rows_[0].field; }
  ui::BevelButton& B_BrowseMsg() const { return *rows_[0].browse; }
  ui::BevelButton& B_BrowseI2C() const { return *rows_[1].browse; }
  ui::TextField& T_I2CScript() const { return *rows_[1].field; }
  ui::BevelButton& B_BrowseDLL() const { return *rows_[2].browse; }
  ui::TextField& T_UserDLL() const { return *rows_[2].field; }
  ui::BevelButton& B_BrowseReg() const { return *rows_[3].browse; }
  ui::TextField& T_UserReg() const { return *rows_[3].field; }
  ui::BevelButton& B_Close() const { return *close_; }
  ui::CheckBox& CB_Reload() const { return *reload_; }

 private:
  struct Row {
    ui::TextField* field = nullptr;
    ui::BevelButton* browse = nullptr;
    workspace::FileRef workspace::MainProperties::*property = nullptr;
    std::string type_name, extension;
  };
  workspace::FileRef& Property(const Row& row) const;
  void ShowRow(Row& row);
  void TextChange(Row& row);
  void Browse(Row& row);
  void Colour(Row& row);

  Row rows_[4];
  ui::Label* label1_ = nullptr;
  ui::BevelButton* close_ = nullptr;
  ui::CheckBox* reload_ = nullptr;
};

}  // namespace plomar::tools
