/*
 * Shows one picture, shrunk if needed and centred in a framed area, and passes drops and menu
 * requests to the owner's callbacks. SetImageFile empties the well before it loads, so a failed
 * load leaves neither picture nor path. The drop target gathers file paths and hands them to Drop,
 * which callers may also use directly.
 */
#include "plomar/ui/image_well.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/log.h>

#include "plomar/ui/graphics.h"

namespace plomar::ui {

namespace {

class WellDrop : public wxDropTarget {
 public:
  WellDrop(ImageWell& well, bool files, bool pictures) : well_(well) {
    auto* composite = new wxDataObjectComposite;
    // The true marks the preferred format. The composite owns the objects added to it, so files_
    // is a borrowed pointer.
    if (files) composite->Add(files_ = new wxFileDataObject, true);
    if (pictures) composite->Add(new wxBitmapDataObject, !files);
    SetDataObject(composite);
  }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override {
    if (!GetData()) return wxDragNone;
    std::vector<std::string> paths;
    auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
    // Another format leaves the list empty, which is how a picture without a file is reported.
    if (files_ && composite->GetReceivedFormat() == wxDataFormat(wxDF_FILENAME)) {
      for (const wxString& f : files_->GetFilenames()) paths.push_back(f.utf8_string());
    }
    well_.Drop(paths);
    return def;
  }

 private:
  ImageWell& well_;
  wxFileDataObject* files_ = nullptr;
};

}  // namespace

ImageWell::ImageWell(Window& owner, std::string name) : Control(owner, std::move(name)) {
  area_ = new wxWindow(ParentWidget(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE);
  // wxAutoBufferedPaintDC requires this style, since the handler paints the background itself.
  area_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  Attach(area_);
  area_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(area_);
    const wxSize s = area_->GetClientSize();
    dc.SetBackground(wxBrush(area_->GetParent()->GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(128, 128, 128)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, s.GetWidth(), s.GetHeight());
    if (bitmap_.IsOk()) {
      dc.DrawBitmap(bitmap_, (s.GetWidth() - bitmap_.GetWidth()) / 2, (s.GetHeight() - bitmap_.GetHeight()) / 2,
                    true);
    }
  });
  area_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    wxPoint p = e.GetPosition();
    // A menu asked for from the keyboard has no position and opens at the top left corner.
    p = p == wxDefaultPosition ? wxPoint(0, 0) : area_->ScreenToClient(p);
    OpenContextualMenu(p.x, p.y);
  });
}

bool ImageWell::SetImageFile(const std::string& path) {
  ClearImage();
  wxImage image;
  {
    // A file that is no picture leaves the well empty, without a message.
    wxLogNull quiet;
    if (!LoadImageFile(image, path)) return false;
  }
  // Scaled down to fit inside the frame line, keeping its proportions.
  const int room_w = std::max(1, Width() - 4), room_h = std::max(1, Height() - 4);
  if (image.GetWidth() > room_w || image.GetHeight() > room_h) {
    // One factor serves both sides: 400 x 200 in a room of 100 x 100 gives 0.25, so 100 x 50.
    const double f = std::min(static_cast<double>(room_w) / image.GetWidth(),
                              static_cast<double>(room_h) / image.GetHeight());
    image.Rescale(std::max(1, static_cast<int>(image.GetWidth() * f)),
                  std::max(1, static_cast<int>(image.GetHeight() * f)), wxIMAGE_QUALITY_HIGH);
  }
  bitmap_ = wxBitmap(image);
  file_ = path;
  area_->Refresh(false);
  return true;
}

void ImageWell::ClearImage() {
  bitmap_ = wxBitmap();
  file_.clear();
  area_->Refresh(false);
}

void ImageWell::SetAcceptDrops(bool files, bool pictures) {
  // The window takes ownership of the target and deletes the former one; nullptr ends dropping.
  area_->SetDropTarget(files || pictures ? new WellDrop(*this, files, pictures) : nullptr);
}

void ImageWell::Drop(const std::vector<std::string>& files) { Fire(DropObject, files); }

void ImageWell::OpenContextualMenu(int x, int y) {
  MenuItem base;
  if (!Fire(ConstructContextualMenu, base, x, y) || base.children.empty()) return;
  MenuPresenter* presenter = GetMenuPresenter();
  if (presenter == nullptr) return;
  MenuItem* hit = presenter->Popup(area_, base, x, y);
  if (hit == nullptr) return;
  // The item's own action comes first; ContextualMenuAction hears of the choice unless that action
  // returned true.
  if (hit->action && Fire(hit->action)) return;
  Fire(ContextualMenuAction, *hit);
}

}  // namespace plomar::ui
