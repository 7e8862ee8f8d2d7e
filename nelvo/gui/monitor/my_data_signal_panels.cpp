/*
 * Draws up to eight channels as spectra or scope traces beneath a common row of controls. Create
 * builds the controls, and their handlers write the user's choices into state_ and ask for a
 * repaint. OnPaint updates the plot size, brings the controls in line with state_, draws the
 * background and the selected channel's badge, then calls the derived class's DrawPlot. The
 * samples and the requested sample count live in SharedDataPanelSource, so a request made by one
 * panel is seen by the other.
 */
#include "nelvo/gui/monitor/my_data_signal_panels.h"

#include <algorithm>

#include "nelvo/backend/views/frame/top_strip.h"

// The shared base class has no wx class information of its own, so wxWindow is named as the parent
// of both panels.
wxIMPLEMENT_DYNAMIC_CLASS(MyDataFFTPanel, wxWindow);
wxIMPLEMENT_DYNAMIC_CLASS(MyDataScopePanel, wxWindow);

namespace {

using nelvo::kPlotLeft;
using nelvo::kPlotTop;

wxColour Slot(int i) {
  const nelvo::views::Rgb c = nelvo::views::SlotColour(i);
  return wxColour(c.r, c.g, c.b);
}

const wxColour kPlotBackground(20, 20, 20);
const wxColour kButtonOff(220, 220, 220);
const wxColour kGrid(80, 80, 80);

}  // namespace

// Must run before the panel is used: after default construction all control pointers are still
// null.
bool MyDataSignalPanelBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxWindow::Create(parent, id, pos, size)) return false;
  // The system no longer erases the background, so OnPaint has to clear the whole window itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  for (int i = 0; i < 8; ++i) {
    // Buttons start at x = 80, 150 and so on to 570; the last ends at 634, left of the combo box
    // at 660.
    buttons_[size_t(i)] = new wxButton(this, kDataPanelFirstChannelId + i, wxString::Format("ch %d", i + 1),
                                       wxPoint(80 + 70 * i, 2), wxSize(64, 26));
  }
  combo_ = new wxComboBox(this, kDataPanelComboId, "", wxPoint(660, 2), wxSize(120, -1), 0, nullptr, wxCB_READONLY);
  span_ = new wxSlider(this, kDataPanelSpanSliderId, 8, 0, 16, wxPoint(800, 2), wxSize(200, -1));
  level_ = new wxSlider(this, kDataPanelLevelSliderId, nelvo::kInitialLevel, 0, 24, wxPoint(10, 120), wxSize(40, 160),
                        wxSL_VERTICAL);
  offset_ = new wxSlider(this, kDataPanelOffsetSliderId, 0, 0, 800, wxPoint(50, 25), wxSize(20, 300), wxSL_VERTICAL);
  // Exists for the scope only, so linkAll_ stays null in the spectrum panel and OnLinkAll checks
  // for that.
  if (ScopeStyle()) linkAll_ = new wxCheckBox(this, kDataPanelLinkAllId, "", wxPoint(10, 290));
  Bind(wxEVT_PAINT, &MyDataSignalPanelBase::OnPaint, this);
  // The id range includes both ends: 10005 to 10012 are the channels, and the spare 10013 gives
  // index 8, which OnChannelButton rejects.
  Bind(wxEVT_BUTTON, &MyDataSignalPanelBase::OnChannelButton, this, kDataPanelFirstChannelId, kDataPanelSpareButtonId);
  Bind(
      wxEVT_COMBOBOX, [this](wxCommandEvent&) { Refresh(); }, kDataPanelComboId);
  Bind(wxEVT_SLIDER, &MyDataSignalPanelBase::OnSpanSlider, this, kDataPanelSpanSliderId);
  Bind(wxEVT_SLIDER, &MyDataSignalPanelBase::OnLevelSlider, this, kDataPanelLevelSliderId);
  Bind(wxEVT_SLIDER, &MyDataSignalPanelBase::OnOffsetSlider, this, kDataPanelOffsetSliderId);
  Bind(wxEVT_CHECKBOX, &MyDataSignalPanelBase::OnLinkAll, this, kDataPanelLinkAllId);
  return true;
}

void MyDataSignalPanelBase::LayoutChannels() {
  if (GetMinSize() != wxSize(2000, 800)) SetMinSize(wxSize(2000, 800));
  // The spectrum transforms at most kSpectrumPoints samples per channel, so it requests that many;
  // the scope keeps the count already set.
  if (!ScopeStyle()) nelvo::SharedDataPanelSource().requestCount = nelvo::kSpectrumPoints;
  const wxSize size = GetClientSize();
  if (!state_.SetClientSize(size.x, size.y)) return;
  state_.Layout(nelvo::SharedDataPanelSource().channelMask);
  for (int i = 0; i < 8; ++i) {
    buttons_[size_t(i)]->SetBackgroundColour(Slot(i));
    buttons_[size_t(i)]->Enable(state_.channels.present[size_t(i)]);
  }
  level_->SetValue(state_.level[0]);
}

void MyDataSignalPanelBase::ShowSelected() {
  offset_->SetValue(state_.selectedOffset());
  level_->SetValue(state_.selectedLevel());
}

void MyDataSignalPanelBase::OnChannelButton(wxCommandEvent& event) {
  const int c = event.GetId() - kDataPanelFirstChannelId;
  if (c < 0 || c >= 8) return;
  // Worked out before Click, which can change the state it depends on. Clicking the channel that
  // is both selected and shown greys its button; another accepted click gives the button its slot
  // colour.
  const bool hide = c == state_.channels.selected && state_.channels.shown[size_t(c)];
  if (!state_.channels.Click(c)) return;
  buttons_[size_t(c)]->SetBackgroundColour(hide ? kButtonOff : Slot(c));
  ShowSelected();
  Refresh();
}

void MyDataSignalPanelBase::OnSpanSlider(wxCommandEvent&) {
  nelvo::DataPanelSource& source = nelvo::SharedDataPanelSource();
  const uint32_t request = state_.SetSpanPosition(span_->GetValue());
  // The old count must be compared before it is overwritten, and the new one stored before the
  // callback runs. Going from 1000 to 4000 calls onMoreSamples; going back to 1000 only repaints.
  const bool more = request > source.requestCount;
  source.requestCount = request;
  if (more && onMoreSamples) onMoreSamples();
  Refresh();
}

void MyDataSignalPanelBase::OnLevelSlider(wxCommandEvent&) {
  if (state_.SetLevel(level_->GetValue())) Refresh();
}

void MyDataSignalPanelBase::OnOffsetSlider(wxCommandEvent&) {
  if (state_.SetOffset(offset_->GetValue())) Refresh();
}

void MyDataSignalPanelBase::OnLinkAll(wxCommandEvent&) {
  if (linkAll_ != nullptr) state_.linkAll = linkAll_->GetValue();
}

void MyDataSignalPanelBase::DrawInsufficient(wxDC& dc) {
  const nelvo::DataPanelSource& source = nelvo::SharedDataPanelSource();
  // Only a notice, and the callers still draw what they have: a request for 4096 with 1000
  // available shows "Req 4096 -> 1000".
  if (source.requestCount > source.samples.available()) {
    dc.DrawText(wxString::Format("Unsufficient number of samples available (Req %d -> %d)", int(source.requestCount),
                                 int(source.samples.available())),
                700, 20);
  }
}

void MyDataSignalPanelBase::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(GetBackgroundColour());
  dc.Clear();
  // Controls are changed only when their values differ: each change queues
  // another paint.
  if (GetMinSize() != wxSize(2000, 800)) SetMinSize(wxSize(2000, 800));
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  if (needsLayout_) {
    LayoutChannels();
    needsLayout_ = false;
  }
  // Done at every paint so that the plot follows a resize, whereas LayoutChannels runs only on
  // request.
  state_.SetClientSize(size.x, size.y);
  const int w = state_.plotWidth;
  const int h = state_.plotHeight;
  // The maximum is kept at 1 or more, so a plot of no height still gives the slider a valid range.
  if (offset_->GetMax() != std::max(h, 1)) offset_->SetRange(0, std::max(h, 1));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kPlotBackground));
  dc.DrawRectangle(kPlotLeft, kPlotTop, w, h);
  if (offset_->GetSize() != wxSize(20, h + 20)) offset_->SetSize(20, h + 20);
  const int c = state_.channels.selected;
  // A selection outside 0 to 7 means no channel: only the empty plot background is drawn and the
  // offset slider returns to 0.
  if (c >= 0 && c < 8) {
    dc.SetPen(wxPen(Slot(c)));
    dc.SetBrush(wxBrush(Slot(c)));
    dc.DrawRoundedRectangle(5, 7, 40, 35, 8);
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.DrawText(wxString::Format("Ch %d", c + 1), 10, 15);
    if (offset_->GetValue() != state_.offset[size_t(c)]) offset_->SetValue(state_.offset[size_t(c)]);
    DrawPlot(dc);
  } else if (offset_->GetValue() != 0) {
    offset_->SetValue(0);
  }
}

// Replaces the stored levels of one channel; an index outside 0 to 7 is ignored and leaves them
// all unchanged.
void MyDataFFTPanel::ComputeSpectrum(size_t n, int channel, size_t points) {
  if (channel < 0 || channel >= 8) return;
  const nelvo::ChannelSamples& samples = nelvo::SharedDataPanelSource().samples;
  levels_[size_t(channel)] = nelvo::SpectrumLevels(samples.data(channel), n, points);
}

void MyDataFFTPanel::DrawPlot(wxDC& dc) {
  const int w = state_.plotWidth;
  const int h = state_.plotHeight;
  dc.SetTextBackground(wxColour(240, 240, 240));
  dc.SetFont(wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetTextForeground(*wxBLACK);
  dc.SetPen(wxPen(kGrid));
  const int levelStep = std::max(h / 10, 1);
  for (int j = 0; j * levelStep <= h; ++j) {
    const int y = kPlotTop + j * levelStep;
    dc.DrawLine(kPlotLeft, y, w + kPlotLeft, y);
    dc.DrawText(wxString::Format("%d", -20 * j), 58, y - 5);
  }
  // Twenty steps up to half the sampling rate: a width of 1000 gives a line every 50 pixels, with
  // 0.250 at t = 10 and "0.5 Fs" at t = 20.
  const int freqStep = std::max(w / 20, 1);
  for (int t = 0; t * freqStep <= w; ++t) {
    const int x = kPlotLeft + t * freqStep;
    dc.DrawLine(x, kPlotTop, x, h + kPlotTop);
    dc.DrawText(t == 20 ? wxString("0.5 Fs") : wxString::Format("%.3f", t / 40.0), x - 15, h + 39);
  }
  dc.SetPen(*wxWHITE_PEN);
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.DrawText("dB", 60, 18);
  DrawInsufficient(dc);
  const nelvo::ChannelSamples& samples = nelvo::SharedDataPanelSource().samples;
  for (int i = 0; i < 8; ++i) {
    if (!state_.channels.shown[size_t(i)]) continue;
    dc.SetPen(wxPen(Slot(i), i == state_.channels.selected ? 2 : 1));
    // Recomputed for each shown channel at every paint. A channel holding fewer samples than
    // kSpectrumPoints passes its own count.
    ComputeSpectrum(std::min<size_t>(samples.count(i), nelvo::kSpectrumPoints), i);
    const std::vector<int32_t>& l = levels_[size_t(i)];
    // The loop below reads 1024 levels, so a shorter result is skipped rather than read past its
    // end.
    if (l.size() < 1024) continue;
    for (int k = 0; k < 1024; ++k) {
      // The first point has no predecessor and uses its own level, which makes the first segment
      // flat.
      const int32_t previous = l[size_t(k > 0 ? k - 1 : 0)];
      // Multiplying before dividing keeps the integer scaling accurate: k = 512 at width 1000
      // lands 500 pixels into the plot.
      dc.DrawLine(kPlotLeft + k * w / 1024, nelvo::SpectrumY(previous, h), kPlotLeft + 1 + k * w / 1024,
                  nelvo::SpectrumY(l[size_t(k)], h));
    }
  }
}

void MyDataScopePanel::DrawPlot(wxDC& dc) {
  const int w = state_.plotWidth;
  const int h = state_.plotHeight;
  for (int i = 0; i < 8; ++i) {
    if (!state_.channels.shown[size_t(i)]) continue;
    // Each shown channel gets a triangle pointing right, its tip 35 pixels below the offset value:
    // offset 100 puts the tip at (72, 135).
    const int y = state_.offset[size_t(i)] + 31;
    const wxPoint marker[3] = {wxPoint(64, y - 4), wxPoint(72, y + 4), wxPoint(64, y + 12)};
    dc.SetPen(wxPen(Slot(i)));
    dc.SetBrush(wxBrush(Slot(i)));
    dc.DrawPolygon(3, marker, 0, 0, wxODDEVEN_RULE);
  }
  dc.SetTextBackground(wxColour(240, 240, 240));
  dc.SetFont(wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetPen(wxPen(kGrid));
  // Eight rows that grow with the height, 50 pixels each at 400. As in the spectrum, the minimum
  // of 1 keeps the loop finite.
  const int rowStep = std::max(h / 8, 1);
  for (int j = 0; j * rowStep <= h; ++j)
    dc.DrawLine(kPlotLeft, kPlotTop + j * rowStep, w + kPlotLeft, kPlotTop + j * rowStep);
  // Columns stay 40 pixels wide, so a wider window shows more of them instead of stretching them.
  for (int k = 0; 40 * k <= w; ++k) dc.DrawLine(kPlotLeft + 40 * k, kPlotTop, kPlotLeft + 40 * k, h + kPlotTop);
  dc.SetPen(*wxWHITE_PEN);
  dc.SetTextForeground(*wxBLACK);
  DrawInsufficient(dc);
  dc.DrawText("link all", 5, 305);
  dc.DrawText("Amplitude", 5, 90);
  dc.DrawText(wxString::Format("%.0f dBfs", state_.GainDbfs()), 10, 105);
  dc.DrawText(wxString::Format("%.2f smpls/div", state_.SamplesPerDivision()), 250, 10);
  const nelvo::ChannelSamples& samples = nelvo::SharedDataPanelSource().samples;
  // Traces come after the grid so that they lie on top of it, and the selected channel stands out
  // by its thicker line.
  for (int i = 0; i < 8; ++i) {
    if (!state_.channels.shown[size_t(i)]) continue;
    dc.SetPen(wxPen(Slot(i), i == state_.channels.selected ? 2 : 1));
    const std::vector<nelvo::PlotPoint> trace = nelvo::ScopeTrace(state_, samples, i);
    // Starts at the second point because each segment needs a predecessor; an empty or one-point
    // trace draws nothing.
    for (size_t k = 1; k < trace.size(); ++k) dc.DrawLine(trace[k - 1].x, trace[k - 1].y, trace[k].x, trace[k].y);
  }
}
