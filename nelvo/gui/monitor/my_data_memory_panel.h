#pragma once
// The Memory page of the monitor panel's notebook: one device's registers
// over a chosen range, as a RAW grid or decoded with names and bit fields.
// The choices and the layout are the headless MemoryPanelState's and
// BuildMemoryScreen's; this window holds the selectors and paints.
#include <wx/wx.h>

#include <functional>

#include "nelvo/backend/views/data/memory_panel.h"

class MyDataMemoryPanel : public wxWindow {
 public:
  MyDataMemoryPanel();
  MyDataMemoryPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // After a new decode: refills the selectors, keeping the range and rows.
  // (Named apart from wxWindow::Update, which flushes paints.)
  void UpdateSelectors();
  void OnPaint(wxPaintEvent& event);
  // Asked for with each device chosen here (the monitor panel's device).
  void SetDeviceChosen(std::function<void(int)> chosen) { deviceChosen_ = std::move(chosen); }
  // Follows a device chosen elsewhere, without asking back.
  void ShowDevice(int device);

  const nelvo::views::MemoryPanelState& state() const { return state_; }
  wxComboBox* device_selector() const { return devices_; }
  wxComboBox* range_selector() const { return ranges_; }
  wxComboBox* view_selector() const { return views_; }
  wxScrollBar* scroll_bar() const { return scroll_; }
  int paints() const { return paints_; }
  // What the last paint laid out.
  const nelvo::views::RegisterScreen& last_screen() const { return lastScreen_; }

 private:
  void RefillDeviceSelector();
  void RefillSelectors();
  void ApplySelection();
  void Draw(wxDC& dc);
  void OnDeviceSelected(wxCommandEvent& event);
  void OnRangeSelected(wxCommandEvent& event);
  void OnScroll(wxScrollEvent& event);

  wxComboBox* views_ = nullptr;
  wxComboBox* devices_ = nullptr;
  wxComboBox* ranges_ = nullptr;
  wxScrollBar* scroll_ = nullptr;
  nelvo::views::MemoryPanelState state_;
  std::function<void(int)> deviceChosen_;
  int paints_ = 0;
  nelvo::views::RegisterScreen lastScreen_;

  wxDECLARE_DYNAMIC_CLASS(MyDataMemoryPanel);
  wxDECLARE_EVENT_TABLE();
};
