#pragma once
// What the monitor panel's pages (the port detail view, the trigger and PxM
// monitor pages) use of the panel that owns them: its window and controls by
// id, the canvas and strip beside it, and the few list and notebook steps the
// port detail view drives. The panel implements it, so the pages include
// this and not the panel.
#include <wx/wx.h>

#include <cstdint>
#include <vector>

class MyCanvas;
class MyDataMemoryPanel;
class wxNotebook;
namespace nelvo::views {
class GpiTables;
}

namespace nelvo::gui {

class MonitorStrip;

class MonitorPageHost {
 public:
  // The panel itself: the pages' events bind to it and it repaints.
  virtual wxWindow& window() = 0;
  // Every control made with a window id, in creation order.
  virtual const std::vector<wxWindow*>& controls(int id) const = 0;
  virtual MyCanvas* canvas() const = 0;
  virtual MonitorStrip* strip() const = 0;

  // For the port detail view.
  virtual wxNotebook* data_notebook() const = 0;
  virtual MyDataMemoryPanel* memory_panel() const = 0;
  virtual wxScrollBar* scroll_bar() const = 0;
  virtual int64_t ListStart() const = 0;
  virtual int list_area_height() const = 0;
  virtual const views::GpiTables& gpi_tables() const = 0;
  virtual void RefreshItem() = 0;
  virtual void LayoutNotebook() = 0;
  virtual void RefreshVisiblePage() = 0;
  virtual void SyncAndRepaint() = 0;
  // The device and port the register views' button rows picked.
  virtual void PickDevice(int device) = 0;
  virtual void PickPort(int port) = 0;
  // A new set of streams: the script and view lists start again at 0.
  virtual void RestartViewLists() = 0;
  // The scroll bar's thumb as the port detail view last set it.
  virtual void KeepScrollThumb(int thumb) = 0;

 protected:
  ~MonitorPageHost() = default;
};

}  // namespace nelvo::gui
