/*
 * Paints the stream property and signal panels from shared view state and sizes the child window
 * of the value panel. A paint gathers the selected stream and its settings into an input struct,
 * lets a builder turn that into a Drawing, paints it and keeps it in last_. The signal panel also
 * publishes its height in SignalPanelHeight, which the value panel adds to its parent's height to
 * size its child.
 */
#include "nelvo/gui/monitor/my_data_stream_panels.h"

#include <algorithm>

#include "nelvo/backend/views/data/data_panel_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/monitor/drawing_painter.h"

// Creation by class name runs the default constructor first and Create later, so the constructors
// only bind events and the child pointers stay null until Create has run.
wxIMPLEMENT_DYNAMIC_CLASS(MyDataPropPanel, wxWindow);
wxIMPLEMENT_DYNAMIC_CLASS(MyDataSignalPanel, wxWindow);
wxIMPLEMENT_DYNAMIC_CLASS(MyDataValuePanel, wxWindow);

namespace views = nelvo::views;

namespace {

// A negative selection becomes stream 0 and one past the end becomes kNoStream, which is not a
// valid table index: test for it before indexing, as SelectedActive does.
int SelectedStream() { return std::clamp(views::g_channelSlots.selectedChannel, 0, views::kNoStream); }

// A stored colour of 0 means none was set, so the stream falls back to its slot colour, as does an
// index outside 0 to 180.
uint32_t StreamColour(int stream) {
  const views::ChannelSlots& s = views::g_channelSlots;
  return stream >= 0 && stream < 181 && s.channelColour[size_t(stream)] != 0 ? s.channelColour[size_t(stream)]
                                                                          : views::PackedColour(views::SlotColour(stream));
}

bool SelectedActive() {
  const int s = SelectedStream();
  return s < views::kNoStream && views::StreamPropertyTable()[size_t(s)].active != 0;
}

}  // namespace

// --- stream properties ---

MyDataPropPanel::MyDataPropPanel() { Bind(wxEVT_PAINT, &MyDataPropPanel::OnPaint, this); }

void MyDataPropPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Cleared before the early return, so last_drawing() is empty while the panels are switched off.
  last_ = {};
  if (!views::PanelsEnabled.load()) return;
  views::StreamPropertyInput in;
  in.selected = SelectedStream();
  in.table = &views::StreamPropertyTable();
  in.rootFrequency = views::PropRootFrequency.load();
  in.clockGear = views::PropClockGear.load();
  for (int t = 0; t < 181; ++t) in.streamColours[size_t(t)] = StreamColour(t);
  in.frameNumber = frameNumber, in.controlWidth = controlWidth, in.subframeLength = subframeLength;
  in.markedBit = markedBit;
  in.slotList1 = views::g_channelSlots.slotSelected;
  in.slotList2 = views::g_channelSlots.slotHighlightCode;
  last_ = views::BuildStreamProperties(in);
  const views::Drawing shape = views::BuildFrameShape(in);
  // The frame shape's steps go after the property steps, so both views are painted and kept as one
  // drawing.
  last_.steps.insert(last_.steps.end(), shape.steps.begin(), shape.steps.end());
  nelvo::gui::PaintDrawing(dc, last_, widths_);
}

// --- signal ---

MyDataSignalPanel::MyDataSignalPanel() {
  Bind(wxEVT_PAINT, &MyDataSignalPanel::OnPaint, this);
  // One handler serves the id range 11109 to 11111, so the three button ids must stay consecutive.
  Bind(wxEVT_BUTTON, &MyDataSignalPanel::OnMode, this, kSignalSpectrumButtonId, kSignalBlankButtonId);
  Bind(wxEVT_COMBOBOX, &MyDataSignalPanel::OnCombo, this, kSignalComboId);
}

bool MyDataSignalPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxWindow::Create(parent, id, pos, size)) return false;
  amplitude_ = new wxButton(this, kSignalAmplitudeButtonId, "Ampl", wxPoint(10, 7), wxSize(48, 22));
  spectrum_ = new wxButton(this, kSignalSpectrumButtonId, "FFT", wxPoint(60, 7), wxSize(48, 22));
  blank_ = new wxButton(this, kSignalBlankButtonId, "Off", wxPoint(110, 7), wxSize(48, 22));
  wxArrayString counts;
  for (const char* c : {"64", "128", "256", "512", "1024"}) counts.Add(c);
  combo_ = new wxComboBox(this, kSignalComboId, "512", wxPoint(160, 7), wxSize(70, -1), counts, wxCB_READONLY);
  // Set by hand to match the initial text: OnCombo runs only when the user picks an entry.
  comboValue = 512;
  amplitude_->SetBackgroundColour(wxColour(200, 200, 100));
  spectrum_->SetBackgroundColour(*wxWHITE);
  return true;
}

void MyDataSignalPanel::OnMode(wxCommandEvent& event) {
  if (event.GetId() == kSignalSpectrumButtonId) {
    mode = 0;
    // Create makes the buttons together, so testing one pointer covers both.
    if (spectrum_ != nullptr) spectrum_->SetBackgroundColour(wxColour(200, 200, 100)), amplitude_->SetBackgroundColour(*wxWHITE);
  } else if (event.GetId() == kSignalAmplitudeButtonId) {
    mode = 1;
    if (spectrum_ != nullptr) amplitude_->SetBackgroundColour(wxColour(200, 200, 100)), spectrum_->SetBackgroundColour(*wxWHITE);
  } else {
    mode = 2;
  }
  Refresh();
}

void MyDataSignalPanel::OnCombo(wxCommandEvent&) {
  long v = 0;
  if (combo_ != nullptr && combo_->GetValue().ToLong(&v)) comboValue = static_cast<int>(v);
  Refresh();
}

void MyDataSignalPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize outer = GetSize();
  const int wide = GetParent() != nullptr ? GetParent()->GetSize().x : outer.x;
  // Set only on a difference, so a paint does not keep asking for a new layout.
  if (GetMinSize() != wxSize(wide, outer.y)) SetMinSize(wxSize(wide, outer.y));
  views::SignalPanelHeight = outer.y;
  if (amplitude_ != nullptr) {
    // The controls keep to the right edge: at a width of 800 the combo box sits at 540 and the
    // buttons at 620, 670 and 720.
    amplitude_->Move(outer.x - 180, 7);
    spectrum_->Move(outer.x - 130, 7);
    blank_->Move(outer.x - 80, 7);
    combo_->Move(outer.x - 260, 7);
  }
  const wxSize c = GetClientSize();
  views::SignalViewInput in;
  in.width = c.x;
  in.height = c.y;
  in.active = SelectedActive();
  in.colour = StreamColour(SelectedStream());
  in.sampleCount = sampleCount;
  in.presenceRate = presenceRate;
  // Zero-filled, so with fewer than 512 samples the rest of the trace reads as 0. The input only
  // points at this local array, so the builders must run before it goes out of scope.
  std::array<double, 512> samples{};
  const nelvo::ChannelSamples& source = nelvo::SharedDataPanelSource().samples;
  for (uint32_t i = 0; i < 512 && i < source.count(0); ++i) samples[i] = source.real(0, i);
  in.samples = samples.data();
  in.levels = levels.data();
  last_ = mode == 0 ? views::BuildSpectrumView(in) : mode == 1 ? views::BuildAmplitudeView(in) : views::Drawing{};
  dc.SetFont(widths_.Font(7, false));
  nelvo::gui::PaintDrawing(dc, last_, widths_);
}

// --- value ---

MyDataValuePanel::MyDataValuePanel() { Bind(wxEVT_PAINT, &MyDataValuePanel::OnPaint, this); }

bool MyDataValuePanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxWindow::Create(parent, id, pos, size)) return false;
  value_ = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(400, size.y));
  return true;
}

void MyDataValuePanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!show || value_ == nullptr) return;
  const int below = GetParent() != nullptr ? GetParent()->GetClientSize().y : 0;
  // With a signal panel 300 high and a parent client height of 500 the child becomes 800 high; the
  // result is kept to at least 1.
  const int height = std::max(1, views::SignalPanelHeight.load() + below);
  if (value_->GetSize() != wxSize(400, height)) value_->SetSize(400, height);
  if (GetMinSize() != wxSize(400, height)) SetMinSize(wxSize(400, height)), SetMaxSize(wxSize(400, height));
}
