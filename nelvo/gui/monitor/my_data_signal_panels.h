#pragma once
// The spectrum and scope panels: level spectra and time traces of up to
// eight channels of the chosen data channel, from the samples the data view
// copied. Registered by class name and created by name; nothing places them.
#include <wx/wx.h>

#include <array>
#include <functional>
#include <vector>

#include "nelvo/backend/views/data/data_panel_state.h"

enum {
  kDataPanelComboId = 10000,
  kDataPanelFirstChannelId = 10005,
  kDataPanelSpareButtonId = 10013,
  kDataPanelSpanSliderId = 10014,
  kDataPanelLevelSliderId = 10015,
  kDataPanelOffsetSliderId = 10016,
  kDataPanelLinkAllId = 10017,
};

// The channel buttons, combo box and sliders both panels share.
class MyDataSignalPanelBase : public wxWindow {
 public:
  // Creates the window and its controls (after default construction by name).
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(2000, 800));

  // Lays the channels out again at the next paint.
  void RequestLayout() { needsLayout_ = true; }
  // Runs when a span change asks for more samples than before, so that the
  // owner can redraw the data view that copies them.
  std::function<void()> onMoreSamples;

  const nelvo::DataPanelState& state() const { return state_; }
  wxButton* channelButton(int i) const { return buttons_[size_t(i)]; }
  wxSlider* spanSlider() const { return span_; }
  wxSlider* levelSlider() const { return level_; }
  wxSlider* offsetSlider() const { return offset_; }

  void LayoutChannels();

 protected:
  virtual bool ScopeStyle() const = 0;
  virtual void DrawPlot(wxDC& dc) = 0;
  void OnPaint(wxPaintEvent& event);
  void OnChannelButton(wxCommandEvent& event);
  void OnSpanSlider(wxCommandEvent& event);
  void OnLevelSlider(wxCommandEvent& event);
  void OnOffsetSlider(wxCommandEvent& event);
  void OnLinkAll(wxCommandEvent& event);
  void ShowSelected();
  void DrawInsufficient(wxDC& dc);

  nelvo::DataPanelState state_;
  bool needsLayout_ = true;
  std::array<wxButton*, 8> buttons_{};
  wxComboBox* combo_ = nullptr;
  wxSlider* span_ = nullptr;
  wxSlider* level_ = nullptr;
  wxSlider* offset_ = nullptr;
  wxCheckBox* linkAll_ = nullptr;
};

class MyDataFFTPanel : public MyDataSignalPanelBase {
 public:
  MyDataFFTPanel() = default;
  // Levels of channel c from its first n samples with an N-point transform.
  void ComputeSpectrum(size_t n, int channel, size_t points = nelvo::kSpectrumPoints);
  const std::vector<int32_t>& levels(int channel) const { return levels_[size_t(channel)]; }

 protected:
  bool ScopeStyle() const override { return false; }
  void DrawPlot(wxDC& dc) override;

 private:
  std::array<std::vector<int32_t>, 8> levels_;
  wxDECLARE_DYNAMIC_CLASS(MyDataFFTPanel);
};

class MyDataScopePanel : public MyDataSignalPanelBase {
 public:
  MyDataScopePanel() = default;

 protected:
  bool ScopeStyle() const override { return true; }
  void DrawPlot(wxDC& dc) override;

 private:
  wxDECLARE_DYNAMIC_CLASS(MyDataScopePanel);
};
