#pragma once
// The about box: product, version, build date and logo.
#include <memory>
#include <string>

#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/update_check.h"

class wxDateTime;

namespace plomar::tools {

// The version this build carries: the application object's numbers when the
// program's application object runs, else the build's own.
workspace::Version InstalledVersion();
// The moment the program was built (a constant of the build).
wxDateTime BuildDate();
// "Logo Very Low Res.jpg" of the program's resources, loaded once; null
// while it cannot be loaded.
std::shared_ptr<ui::Picture> LogoVeryLowRes();

class About : public ui::Window {
 public:
  About();
  static About& Instance();
  static About* IfOpen();

  ui::Label& T_Product() const { return *product_; }
  ui::Label& T_Version() const { return *version_; }
  ui::Label& T_ReleaseDate() const { return *date_; }
  ui::BevelButton& PushButton1() const { return *ok_; }
  ui::Canvas& Canvas1() const { return *canvas_; }

 private:
  void Event_Open();
  ui::Label* product_ = nullptr;
  ui::Label* version_ = nullptr;
  ui::Label* date_ = nullptr;
  ui::BevelButton* ok_ = nullptr;
  ui::Canvas* canvas_ = nullptr;
};

}  // namespace plomar::tools
