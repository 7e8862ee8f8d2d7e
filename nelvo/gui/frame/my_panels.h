#pragma once
// The right-hand panel: its preset page of play buttons in sets (the recent
// files, and sets read from preset-button files), shown beside the canvas
// at the width of the page the top strip opened. A page taller than the
// room of the row it stands in scrolls.
// The top strip is MyTopLabels.
#include <wx/wx.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "nelvo/backend/views/frame/preset_file.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/gui/frame/data_config_page.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyRightLabels : public wxPanel, public nelvo::gui::RecentFilesPanel {
 public:
  static constexpr int kIdEdit = 6002;
  static constexpr int kIdPreset0 = 5000;
  static constexpr int kIdHistory = 6015;  // then TG, XML, KTR, Data Cfg, Platform
  static constexpr int kIdPrevPage = 6021;
  static constexpr int kIdNextPage = 6022;

  // The preset buttons and the pages run `frame`'s commands.
  MyRightLabels(wxWindow* parent, nelvo::gui::FrameHost& frame, wxWindowID id, const wxPoint& pos,
                const wxSize& size);
  void RefreshPresetPage() override;

  // The panel is as high as the room of the row it stands in.
  void SetHeightSource(std::function<int()> height) { height_ = std::move(height); }
  // Switches to a page (1 presets, 2 data configuration, 3 filter, 4
  // inject); the page already shown stays as it is.
  void SetPanelMode(int page);
  // Gives the panel the width of a page, 0 the collapsed panel.
  void SetPanelWidth(int page);
  // After its row changed its height: lets the page scroll,
  // or no longer; true when the panel wants another size.
  bool RefitPage();
  // The page last switched to, -1 before the first.
  int mode() const { return mode_; }
  // How far the shown page is scrolled up, in pixels; 0 where it fits.
  int scrolled() const { return scrolled_; }
  wxScrollBar* scroll_bar() const { return bar_; }

  // Fills the preset buttons with page `page` of set `set`.
  void LoadPresetSet(int page, int set);
  // After the user chose a set's file: that set at its first page.
  void ReloadSet(int set);
  // The button clicks, as the toolkit sends them.
  void OnSelectSet(int set);
  void OnPrevPage();
  void OnNextPage();
  void OnEditOrClear();
  void OnPresetButton(int id);

  int current_set() const { return current_set_; }
  int set_page(int set) const { return set_page_[static_cast<size_t>(set)]; }
  int set_pages(int set) const { return set_pages_[static_cast<size_t>(set)]; }
  bool edit_mode() const { return edit_mode_; }
  wxButton* preset_button(int k) const { return presets_[static_cast<size_t>(k)]; }
  wxButton* control(int id) const { return dynamic_cast<wxButton*>(FindWindow(id)); }
  const std::string& slot_path(int k) const { return slots_[static_cast<size_t>(k)].path; }
  bool linked(int k) const { return slots_[static_cast<size_t>(k)].linked; }
  // The page's number text, "page/pages".
  wxString PageText() const;
  nelvo::gui::FilterPage& filter_page() { return *filter_; }
  nelvo::gui::DataConfigPage& data_config_page() { return *data_config_; }
  nelvo::gui::InjectPage& inject_page() { return *inject_; }

 private:
  void ClearPresetButtons();
  void ShowPresetControls(bool show);
  void MarkSetButton(int set);
  void ShowSlot(int k, const nelvo::views::PresetSlot& slot);
  void ConfigurePreset();
  void WritePresetTemp();
  void LayoutButtons();
  // Lets the shown page scroll when it is taller than the panel's room, and
  // gives the panel its page's width and that room.
  void FitPage();
  // The lowest pixel row of the shown controls, as if not scrolled.
  int PageBottom() const;
  // Moves the page's controls for a page scrolled up by `y` pixels.
  void ScrollPageTo(int y);
  void OnWheel(wxMouseEvent& event);
  void OnButton(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);

  nelvo::gui::FrameHost& frame_;
  std::function<int()> height_;
  int mode_ = -1;
  std::array<wxButton*, nelvo::views::kPresetButtons> presets_{};
  std::array<nelvo::views::PresetSlot, nelvo::views::kPresetButtons> slots_{};
  std::array<int, nelvo::views::kPresetSets> set_page_{};
  std::array<int, nelvo::views::kPresetSets> set_pages_{0, 0, 1, 0, 0, 0};
  int current_set_ = nelvo::views::kSetHistory;
  bool edit_mode_ = false;
  int buttons_per_page_ = 0;  // buttons of the loaded page
  int slots_per_page_ = 0;    // slot lines per page in the set's file
  int selected_slot_ = -1;
  int layout_height_ = 0;
  int width_page_ = nelvo::views::kPanelClosed;  // the page whose width the panel has
  int fit_room_ = 0;                              // the room FitPage last fitted the page into
  int scrolled_ = 0;
  int wheel_rotation_ = 0;  // of a turn too small for a line yet
  wxScrollBar* bar_ = nullptr;
  std::unique_ptr<nelvo::gui::FilterPage> filter_;
  std::unique_ptr<nelvo::gui::DataConfigPage> data_config_;
  std::unique_ptr<nelvo::gui::InjectPage> inject_;
};
