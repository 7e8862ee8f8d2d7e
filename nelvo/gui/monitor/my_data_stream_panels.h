#pragma once
// The stream property panel and the signal and value panels: registered by
// class name and created by name; nothing places them. Their views are laid
// out by the headless builders.
#include <wx/wx.h>

#include <array>

#include "nelvo/backend/views/data/stream_panels.h"
#include "nelvo/gui/monitor/screen_painter.h"

enum {
  kSignalSpectrumButtonId = 11109,
  kSignalAmplitudeButtonId = 11110,
  kSignalBlankButtonId = 11111,
  kSignalComboId = 11112,
};

class MyDataPropPanel : public wxWindow {
 public:
  MyDataPropPanel();
  // What the frame-shape view shows; nothing in the program sets them.
  int32_t frameNumber = 0, controlWidth = 0, subframeLength = 0, markedBit = 1536;
  // The views of the last paint (tests).
  const nelvo::views::Drawing& last_drawing() const { return last_; }

 private:
  void OnPaint(wxPaintEvent& event);
  nelvo::views::Drawing last_;
  nelvo::gui::TextWidthCache widths_;
  wxDECLARE_DYNAMIC_CLASS(MyDataPropPanel);
};

class MyDataSignalPanel : public wxWindow {
 public:
  MyDataSignalPanel();
  // Creates the window with its buttons and combo box.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(800, 300));

  int mode = 1;  // 0 spectrum, 1 amplitude, 2 blank
  int comboValue = 0;
  int32_t sampleCount = 0;
  double presenceRate = 0;
  std::array<int32_t, 512> levels{};
  const nelvo::views::Drawing& last_drawing() const { return last_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMode(wxCommandEvent& event);
  void OnCombo(wxCommandEvent& event);
  wxButton* spectrum_ = nullptr;
  wxButton* amplitude_ = nullptr;
  wxButton* blank_ = nullptr;
  wxComboBox* combo_ = nullptr;
  nelvo::views::Drawing last_;
  nelvo::gui::TextWidthCache widths_;
  wxDECLARE_DYNAMIC_CLASS(MyDataSignalPanel);
};

class MyDataValuePanel : public wxWindow {
 public:
  MyDataValuePanel();
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 300));
  bool show = false;
  wxWindow* value_window() const { return value_; }

 private:
  void OnPaint(wxPaintEvent& event);
  wxWindow* value_ = nullptr;
  wxDECLARE_DYNAMIC_CLASS(MyDataValuePanel);
};
