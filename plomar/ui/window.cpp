#include "plomar/ui/window.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include <wx/checkbox.h>
#include <wx/icon.h>

#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

Control::Control(Window& owner, std::string name) : owner_(owner), name_(std::move(name)) {
  tab_ = owner.current_tab_;
  page_ = owner.current_page_;
}

Control::~Control() = default;

bool Control::Building() const { return owner_.IsBuilding(); }

wxWindow* Control::ParentWidget() const {
  if (tab_) {
    if (wxWindow* page = tab_->Page(page_)) return page;
  }
  return owner_.Content();
}

void Control::Attach(wxWindow* widget) {
  widget_ = widget;
  // The control's name also names its widget (seen by tests and inspectors).
  if (widget_ && !name_.empty()) widget_->SetName(WxText(name_));
}

bool Control::Enabled() const { return widget_ && widget_->IsEnabled(); }
void Control::SetEnabled(bool enabled) {
  if (widget_) widget_->Enable(enabled);
}
bool Control::Visible() const { return widget_ && widget_->IsShown(); }
void Control::SetVisible(bool visible) {
  if (widget_) widget_->Show(visible);
}

void Control::SetHelpTag(const std::string& text) {
  if (widget_) widget_->SetToolTip(WxText(text));
}

void Control::SetLocks(unsigned locks) { locks_ = locks; }

void Control::SetBounds(int x, int y, int w, int h) {
  x_ = x;
  y_ = y;
  w_ = std::max(w, 0);
  h_ = std::max(h, 0);
  // Locks keep the distances measured from the current place.
  if (tab_) {
    design_parent_w_ = tab_->PageWidth();
    design_parent_h_ = tab_->PageHeight();
  } else {
    design_parent_w_ = owner_.ContentWidth();
    design_parent_h_ = owner_.ContentHeight();
  }
  Layout(design_parent_w_, design_parent_h_);
}

void Control::Layout(int parent_w, int parent_h) {
  if (!widget_) return;
  int x = x_, y = y_, w = w_, h = h_;
  int dw = parent_w - design_parent_w_;
  int dh = parent_h - design_parent_h_;
  if (locks_ & kLockRight) {
    if (locks_ & kLockLeft) w += dw;
    else x += dw;
  }
  if (locks_ & kLockBottom) {
    if (locks_ & kLockTop) h += dh;
    else y += dh;
  }
  // Window coordinates become the page's own for controls on a tab page.
  if (tab_) {
    x -= tab_->PageOriginX();
    y -= tab_->PageOriginY();
  }
  // A check box narrower than its box and caption makes GTK complain on
  // every layout and clips the caption: it gets at least that width.
  if (dynamic_cast<wxCheckBox*>(widget_) != nullptr) w = std::max(w, widget_->GetBestSize().GetWidth());
  widget_->SetSize(x, y, std::max(w, 0), std::max(h, 0));
}

namespace {
std::map<int64_t, std::function<void()>>& PendingDeletes() {
  static std::map<int64_t, std::function<void()>> pending;
  return pending;
}
}  // namespace

void DeleteLater(std::function<void()> deleter) {
  static int64_t next = 0;
  const int64_t id = next++;
  PendingDeletes()[id] = std::move(deleter);
  if (!wxTheApp) return;
  wxTheApp->CallAfter([id] {
    auto it = PendingDeletes().find(id);
    if (it == PendingDeletes().end()) return;
    auto deleter = std::move(it->second);
    PendingDeletes().erase(it);
    deleter();
  });
}

void RunPendingDeletes() {
  while (!PendingDeletes().empty()) {
    auto it = PendingDeletes().begin();
    auto deleter = std::move(it->second);
    PendingDeletes().erase(it);
    deleter();
  }
}

Window::Window(const std::string& title, int width, int height, const FrameSettings& settings)
    : design_w_(width), design_h_(height), min_(settings.min), max_(settings.max) {
  long style = settings.style;
  // A window manager grants no maximize to a fixed size: the hints say so too.
  if (min_ != wxDefaultSize && min_ == max_) style &= ~wxMAXIMIZE_BOX;
  frame_ = new wxFrame(settings.parent, wxID_ANY, WxText(title), wxDefaultPosition, wxDefaultSize, style);
  content_ = new wxPanel(frame_, wxID_ANY);
  frame_->SetClientSize(width, height);
  content_->SetSize(0, 0, width, height);
  ApplySizeLimits();
  content_->Bind(wxEVT_SIZE, [this, alive = std::weak_ptr<bool>(alive_)](wxSizeEvent& e) {
    e.Skip();
    if (alive.lock()) OnSize();
  });
  std::weak_ptr<bool> alive = alive_;
  frame_->Bind(wxEVT_CLOSE_WINDOW, [this, alive](wxCloseEvent& e) {
    if (!alive.lock()) {
      e.Skip();
      return;
    }
    if (e.CanVeto() && Fire(on_cancel_close)) {
      e.Veto();
      return;
    }
    Fire(on_close);
    frame_->Destroy();
  });
  frame_->Bind(wxEVT_DESTROY, [this, alive](wxWindowDestroyEvent& e) {
    e.Skip();
    if (!alive.lock() || e.GetEventObject() != frame_) return;
    for (auto& c : controls_) c->widget_ = nullptr;
    frame_ = nullptr;
    content_ = nullptr;
    auto hooks = on_destroyed;
    for (auto& h : hooks) h();
  });
}

Window::~Window() {
  *alive_ = false;
  alive_.reset();
  if (frame_) {
    for (auto& c : controls_) c->widget_ = nullptr;
    // The controls go now, so no late event reaches their handlers; the
    // frame itself is deleted by wx when it is idle.
    frame_->Hide();
    content_->Destroy();
    frame_->Destroy();
    frame_ = nullptr;
  }
}

void Window::EndBuild() {
  if (building_ > 0) --building_;
}

void Window::BeginTab(TabPanel& tabs, int page) {
  current_tab_ = &tabs;
  current_page_ = page;
}

void Window::EndTab() {
  current_tab_ = nullptr;
  current_page_ = -1;
}

void Window::Register(std::unique_ptr<Control> c, int x, int y, int w, int h) {
  Control* raw = c.get();
  controls_.push_back(std::move(c));
  if (!raw->Name().empty()) by_name_[raw->Name()] = raw;
  raw->SetBounds(x, y, w, h);
}

Control* Window::Find(const std::string& name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

void Window::RunOpen() {
  if (opened_) return;
  opened_ = true;
  Fire(on_open);
}

void Window::Show() {
  if (!frame_) return;
  RunOpen();
  if (!frame_) return;
  frame_->Show();
  ApplyLocks();  // tab pages have their real place now
  frame_->Raise();
  frame_->Refresh();
  frame_->Update();
}

void Window::Hide() {
  if (frame_) frame_->Hide();
}

bool Window::IsVisible() const { return frame_ && frame_->IsShown(); }

bool Window::Close() {
  if (!frame_) return true;
  return frame_->Close(false);
}

int Window::Left() const { return content_ ? content_->GetScreenPosition().x : 0; }
int Window::Top() const { return content_ ? content_->GetScreenPosition().y : 0; }

void Window::SetPosition(int left, int top) {
  if (!frame_) return;
  wxPoint inset = content_->GetScreenPosition() - frame_->GetScreenPosition();
  frame_->Move(left - inset.x, top - inset.y);
}

bool Window::SetIconFile(const std::string& path) {
  if (!frame_) return false;
  wxImage image;
  if (!LoadImageFile(image, path)) return false;
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  frame_->SetIcon(icon);
  return true;
}

std::string Window::Title() const { return frame_ ? frame_->GetTitle().utf8_string() : std::string(); }
void Window::SetTitle(const std::string& title) {
  if (frame_) frame_->SetTitle(WxText(title));
}

void Window::SetMinimumSize(int w, int h) {
  min_ = wxSize(w, h);
  ApplySizeLimits();
}
void Window::SetMaximumSize(int w, int h) {
  max_ = wxSize(w, h);
  ApplySizeLimits();
}
void Window::ApplySizeLimits() {
  if (!frame_) return;
  // The frame keeps its limits as outer sizes: they follow the border that
  // a menu bar adds around the content. Both are set at once, as the toolkit
  // refuses a minimum above the maximum it holds.
  const wxSize min = min_ != wxDefaultSize ? frame_->ClientToWindowSize(min_) : wxDefaultSize;
  const wxSize max = max_ != wxDefaultSize ? frame_->ClientToWindowSize(max_) : wxDefaultSize;
  frame_->SetSizeHints(min, max);
}

void Window::SetContentSize(int w, int h) {
  if (!frame_) return;
  frame_->SetClientSize(w, h);
  content_->SetSize(0, 0, w, h);
  ApplyLocks();
}

int Window::ContentWidth() const { return content_ ? content_->GetSize().GetWidth() : 0; }
int Window::ContentHeight() const { return content_ ? content_->GetSize().GetHeight() : 0; }

void Window::ApplyLocks() {
  if (!content_) return;
  int w = ContentWidth(), h = ContentHeight();
  // Tab panels come before the controls on their pages, as they were added.
  for (auto& c : controls_) {
    if (c->tab_) c->Layout(c->tab_->PageWidth(), c->tab_->PageHeight());
    else c->Layout(w, h);
  }
}

void Window::OnSize() {
  ApplyLocks();
  if (!IsBuilding()) Fire(on_resized);
}

}  // namespace plomar::ui
