#pragma once
// Windows of the script builder: named controls placed at fixed coordinates,
// edge locks re-applied on resize, built hidden and opened later. Every
// handler runs with the program lock held; change handlers do not run while
// the window is being built.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace plomar::ui {

class Window;
class TabPanel;

enum Lock : unsigned { kLockLeft = 1, kLockTop = 2, kLockRight = 4, kLockBottom = 8 };

// Runs a handler with the program lock held; exceptions are not caught here.
template <class F, class... A>
auto Fire(const F& handler, A&&... args) -> decltype(handler(std::forward<A>(args)...));

class Control {
 public:
  Control(Window& owner, std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  Window& Owner() const { return owner_; }
  wxWindow* Widget() const { return widget_; }

  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  // Position in the window's content coordinates.
  int Left() const { return x_; }
  int Top() const { return y_; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  void SetBounds(int x, int y, int w, int h);
  unsigned Locks() const { return locks_; }
  void SetLocks(unsigned locks);
  void SetHelpTag(const std::string& text);

 protected:
  // The wx parent for a new control: the window's content or a tab page.
  wxWindow* ParentWidget() const;
  void Attach(wxWindow* widget);
  bool Building() const;

 private:
  friend class Window;
  friend class TabPanel;
  void Layout(int parent_w, int parent_h);

  Window& owner_;
  std::string name_;
  wxWindow* widget_ = nullptr;
  TabPanel* tab_ = nullptr;  // the tab panel the control sits on, if any
  int page_ = -1;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  int design_parent_w_ = 0, design_parent_h_ = 0;
  unsigned locks_ = kLockLeft | kLockTop;
};

// What the window manager is told of a frame: its title-bar boxes and
// whether the user can resize it (a wx frame style), the window it is held
// in front of, and the limits of its content size. GTK sends the hints from
// the style the frame is made with; a style changed afterwards never reaches
// them, so all of it is given here.
struct FrameSettings {
  long style = wxDEFAULT_FRAME_STYLE;
  // Only for a window that floats on another (with wxFRAME_FLOAT_ON_PARENT).
  wxWindow* parent = nullptr;
  // Smallest and largest content size; wxDefaultSize leaves them free.
  wxSize min = wxDefaultSize;
  wxSize max = wxDefaultSize;
};

class Window {
 public:
  // Builds the frame hidden, with its content at the given design size and
  // the frame settings it keeps. A window of one fixed size (minimum equal
  // to maximum) carries no maximize box.
  Window(const std::string& title, int width, int height, const FrameSettings& settings = {});
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  wxFrame* Frame() const { return frame_; }
  wxPanel* Content() const { return content_; }

  // Controls made between BeginBuild and EndBuild run no change handler.
  void BeginBuild() { ++building_; }
  void EndBuild();
  bool IsBuilding() const { return building_ > 0; }

  // Places new controls on this tab page until EndTab (coordinates stay
  // those of the window's content).
  void BeginTab(TabPanel& tabs, int page);
  void EndTab();

  template <class C, class... A>
  C& Add(const std::string& name, int x, int y, int w, int h, A&&... args) {
    auto c = std::make_unique<C>(*this, name, std::forward<A>(args)...);
    C& ref = *c;
    Register(std::move(c), x, y, w, h);
    return ref;
  }
  Control* Find(const std::string& name) const;
  template <class C>
  C* FindAs(const std::string& name) const {
    return dynamic_cast<C*>(Find(name));
  }

  // Runs the opening step once (on_open); shows the window.
  void RunOpen();
  void Show();
  void Hide();
  bool IsVisible() const;
  // Asks to close: on_cancel_close may refuse; true when the window closed.
  bool Close();

  // The content's top-left corner on the screen.
  int Left() const;
  int Top() const;
  void SetPosition(int left, int top);
  // The window icon from an .ico (or any image) file; false when unreadable.
  bool SetIconFile(const std::string& path);
  std::string Title() const;
  void SetTitle(const std::string& title);
  // Size limits of the content; a window whose height follows its content
  // changes them while open. They are applied again when a menu bar changes
  // the frame's border around the content.
  void SetMinimumSize(int w, int h);
  void SetMaximumSize(int w, int h);
  void ApplySizeLimits();
  // Size of the content area.
  void SetContentSize(int w, int h);
  int ContentWidth() const;
  int ContentHeight() const;
  int DesignWidth() const { return design_w_; }
  int DesignHeight() const { return design_h_; }
  // Re-applies the edge locks of every control to the current content size.
  void ApplyLocks();

  std::function<void()> on_open;
  std::function<bool()> on_cancel_close;  // true: stay open
  std::function<void()> on_close;
  std::function<void()> on_resized;
  // Called when the frame is destroyed (single-instance accessors use it).
  std::vector<std::function<void()>> on_destroyed;

 private:
  friend class Control;
  void Register(std::unique_ptr<Control> c, int x, int y, int w, int h);
  void OnSize();

  wxFrame* frame_ = nullptr;
  wxPanel* content_ = nullptr;
  int design_w_, design_h_;
  wxSize min_ = wxDefaultSize, max_ = wxDefaultSize;
  int building_ = 0;
  bool opened_ = false;
  bool closing_ = false;
  TabPanel* current_tab_ = nullptr;
  int current_page_ = -1;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<std::string, Control*> by_name_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Runs `deleter` once the events of this turn are done; the program's exit
// runs those still waiting (RunPendingDeletes), so a window that closes
// with the program is freed too.
void DeleteLater(std::function<void()> deleter);
void RunPendingDeletes();

// A window reached through an accessor that makes it on first use; IsOpen
// asks without making one. W is built by its constructor.
template <class W>
class SingleInstance {
 public:
  static W& Get() {
    if (!instance_) {
      instance_ = new W();
      instance_->on_destroyed.push_back([] {
        W* gone = instance_;
        instance_ = nullptr;
        // The window object may still be on the stack of its own close.
        DeleteLater([gone] { delete gone; });
      });
      instance_->RunOpen();
    }
    return *instance_;
  }
  static bool IsOpen() { return instance_ != nullptr; }
  static W* Peek() { return instance_; }

 private:
  static inline W* instance_ = nullptr;
};

}  // namespace plomar::ui

#include "plomar/ui/core/program_lock.h"

namespace plomar::ui {
template <class F, class... A>
auto Fire(const F& handler, A&&... args) -> decltype(handler(std::forward<A>(args)...)) {
  using R = decltype(handler(std::forward<A>(args)...));
  ProgramLockGuard hold;
  if (!handler) return R();
  return handler(std::forward<A>(args)...);
}
}  // namespace plomar::ui
