#pragma once
// A picture box that shows a picture file scaled to fit, takes dropped files
// (and pictures dragged without a file) and offers a contextual menu built
// by its owner.
#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/window.h"

namespace plomar::ui {

class ImageWell : public Control {
 public:
  ImageWell(Window& owner, std::string name);

  // Shows the picture of the file; false, and an empty well, when the file
  // cannot be read as a picture.
  bool SetImageFile(const std::string& path);
  void ClearImage();
  bool HasImage() const { return bitmap_.IsOk(); }
  const std::string& ImageFile() const { return file_; }
  void SetAcceptDrops(bool files, bool pictures);

  // Runs the drop handlers as a drop of these files does (none for a picture
  // dragged without a file).
  void Drop(const std::vector<std::string>& files);
  // Runs the contextual menu as a secondary click at (x, y) of the well does.
  void OpenContextualMenu(int x, int y);

  // The dropped files; empty for a picture dragged without a file.
  std::function<void(const std::vector<std::string>& files)> DropObject;
  // Fills the menu; true to show it.
  std::function<bool(MenuItem& base, int x, int y)> ConstructContextualMenu;
  std::function<bool(MenuItem& hit)> ContextualMenuAction;

 private:
  wxWindow* area_;
  wxBitmap bitmap_;
  std::string file_;
};

}  // namespace plomar::ui
