#pragma once
// The monitor panel's port-detail item: the data view above the data
// notebook with its toolbar (channel buttons, "All", "None", row switches,
// register combo box, zoom and gain sliders, "Link all"), and the notebook's
// grid pages (Statistics, Port Properties, Samples, Registers, Streams) with
// their device and port combo boxes. The layouts come from the headless
// builders; this class binds the controls and paints.
#include <wx/grid.h>
#include <wx/wx.h>

#include <array>
#include <memory>

#include "nelvo/backend/views/data/data_view.h"
#include "nelvo/backend/views/data/data_view_toolbar.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "nelvo/gui/monitor/monitor_page_host.h"


namespace nelvo::gui {

class PortDetailView {
 public:
  explicit PortDetailView(MonitorPageHost& panel);

  // The paint of the port-detail item.
  void Draw(wxDC& dc);
  // Fills the grid of a notebook page (1, 5-8); other pages are not ours.
  void FillPage(int page);
  void Enter();
  void Leave();
  // A new trace or data channel: zoom and gains 1, channels from the mask.
  void ShowActiveStreams();
  // After a new trace, once: ShowActiveStreams (the views' paints run it).
  void TakeReload();
  // The device and port of the three page pairs.
  void SetPageValues(int device, int port);
  void SetPageDevice(int device);

  // For tests.
  int page_device() const { return pageDevice_; }
  int page_port() const { return pagePort_; }
  const nelvo::DataViewToolbar& toolbar() const { return toolbar_; }
  const nelvo::views::DataViewOutput& last_output() const { return last_; }
  wxGrid* grid(int page) const;
  wxComboBox* device_combo(int page) const;
  wxComboBox* port_combo(int page) const;

 private:
  void FindPageControls();
  void Bind();
  void ApplyChannelButtons();
  void ShowToolbar(bool show);
  void PutGainSlider();
  void SyncAndRepaint();
  void OnChannelButton(wxCommandEvent& event);
  void OnAllChannels(wxCommandEvent& event);
  void OnNoChannels(wxCommandEvent& event);
  void OnRowToggle(wxCommandEvent& event);
  void OnPortRegisterChosen(wxCommandEvent& event);
  void OnZoomSlider(wxCommandEvent& event);
  void OnGainSlider(wxCommandEvent& event);
  void OnLinkAll(wxCommandEvent& event);
  void OnPageComboChosen(wxCommandEvent& event);
  // The device and port button rows of the register views.
  void OnDeviceButton(wxCommandEvent& event);
  void OnPortButton(wxCommandEvent& event);

  void FillStatistics();
  void FillPortProperties();
  void FillSamples();
  void FillRegisters();
  void FillStreams();
  // The history snapshot the pages show (the first frame the views drew).
  void LoadShown();

  MonitorPageHost& panel_;
  nelvo::DataViewToolbar toolbar_;
  nelvo::views::DataViewState state_;
  nelvo::views::DataViewOutput last_;
  std::unique_ptr<nelvo::views::ShownHistory> shownPtr_;
  const nelvo::views::ShownHistory& shown() const { return *shownPtr_; }
  TextWidthCache widths_;
  int pageDevice_ = 0, pagePort_ = 0;
  // Pages 1 (two grids), 5, 6, 7, 8.
  wxGrid* statsLeft_ = nullptr;
  wxGrid* statsRight_ = nullptr;
  std::array<wxGrid*, 9> grids_{};
  std::array<wxComboBox*, 9> deviceCombos_{}, portCombos_{};
};

}  // namespace nelvo::gui
