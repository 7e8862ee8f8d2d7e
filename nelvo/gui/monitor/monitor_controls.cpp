// The monitor panel's controls, made once by the constructor, each hidden
// at its fixed place with its fixed window id.
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/slider.h>

#include <algorithm>
#include <iterator>

#include "nelvo/backend/views/data/port_properties.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "nelvo/gui/monitor/my_data_panels.h"
#include "nelvo/gui/monitor/my_data_ports_panel.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"

namespace {

wxArrayString MonitorControlsChoices(std::initializer_list<const char*> items) {
  wxArrayString a;
  for (const char* s : items) a.Add(s);
  return a;
}

wxArrayString MonitorControlsNumbers(int first, int last) {
  wxArrayString a;
  for (int i = first; i <= last; ++i) a.Add(wxString::Format("%d", i));
  return a;
}

const wxColour kPanelGrey(210, 210, 210);

}  // namespace

void MyMonitorPanel::CreateControls() {
  const wxSize dflt = wxDefaultSize;
  auto combo = [&](int id, const wxArrayString& choices, const char* initial, wxPoint at, int width,
                   bool editable = false) {
    auto* c = new wxComboBox(this, id, initial, at, wxSize(width, -1), choices,
                             editable ? 0 : wxCB_READONLY | wxCB_DROPDOWN);
    return Keep(id, c);
  };
  auto text = [&](int id, const char* value, wxPoint at, wxSize size) {
    return Keep(id, new wxTextCtrl(this, id, value, at, size, wxTE_PROCESS_ENTER));
  };
  auto button = [&](int id, const wxString& label, wxPoint at, wxSize size) {
    return Keep(id, new wxButton(this, id, label, at, size));
  };
  auto check = [&](int id, const char* label, wxPoint at, wxSize size = wxDefaultSize) {
    // A box without text is 14 wide, the pitch of the rows of them.
    if (*label == '\0' && size == wxDefaultSize) size = wxSize(14, -1);
    return Keep(id, new wxCheckBox(this, id, label, at, size));
  };

  // Device and port rows.
  Keep(5105, new wxStaticText(this, 5105, "Device", wxPoint(30, 20)));
  Keep(5105, new wxStaticText(this, 5105, "Port", wxPoint(30, 50), dflt, wxALIGN_CENTRE_HORIZONTAL));
  for (int n = 0; n < 16; ++n) button(8767 + n, wxString::Format("%d", n), wxPoint(80 + 60 * n, 20), wxSize(60, 20))->Disable();
  auto* port0 = button(8784, wxString::Format("Control + DP %d", 0), wxPoint(80, 50), wxSize(120, 20));
  port0->Disable();
  port0->SetBackgroundColour(wxColour(200, 200, 100));
  for (int n = 1; n < 16; ++n)
    button(8784 + n, wxString::Format("DP %d", n), wxPoint(160 + 40 * n, 50), wxSize(40, 20))->Disable();

  // Hardware configuration.
  text(8899, "3.30", wxPoint(100, 70), wxSize(60, 20));
  check(8915, "50 Ohm", wxPoint(100, 100));
  check(8916, "Bypass Bus Clock", wxPoint(100, 120));
  combo(9156, MonitorControlsChoices({"Internal", "External"}), "Internal", wxPoint(190, 157), 90);
  combo(9157,
        MonitorControlsChoices({"2.048", "2.400", "2.8824", "3.072", "4.096", "4.800", "5.6448", "6.144", "8.192", "9.6", "11.2896",
                 "12.288"}),
        "2.048", wxPoint(190, 187), 90, true);
  combo(9158, MonitorControlsChoices({"Bus Clock", "Auxilary"}), "Bus Clock", wxPoint(190, 217), 90);
  text(8898, "1.80", wxPoint(360, 70), wxSize(60, 20));
  check(8914, "Data Bus Hold", wxPoint(360, 100));
  text(8900, "3.30", wxPoint(580, 70), wxSize(60, 20));
  button(8920, "Reset HW", wxPoint(100, 310), wxSize(110, 20));

  // Triggers: two groups, the second 280 pixels lower.
  static const struct {
    int k, x, y;
  } kBoxes[] = {{0, 65, 235},  {1, 115, 235}, {2, 165, 235}, {4, 235, 235}, {5, 275, 235}, {6, 315, 235},
                {7, 385, 235}, {8, 425, 235}, {9, 465, 235}, {14, 319, 160}, {15, 385, 160}, {16, 425, 160},
                {17, 465, 160}, {18, 425, 90}, {19, 465, 90}, {25, 680, 103}};
  for (int t = 0; t < 2; ++t) {
    const int base = t == 0 ? 9234 : 9260, dy = 280 * t;
    for (int k = 0; k < 26; ++k) check(base + k, "", wxPoint(10, 10))->Disable();
    for (const auto& b : kBoxes) byId_[base + b.k][0]->Move(b.x, b.y + dy);
    static const char* const kActions[] = {"Start Recording", nullptr, nullptr, "Execute sys cmd", "Call DLL function"};
    const int ys[] = {25, 55, 85, 115, 175};
    for (int a = 0; a < 5; ++a) {
      auto* box = static_cast<wxCheckBox*>(byId_[base + 20 + a][0]);
      wxString label = kActions[a] ? kActions[a] : "";
      if (a == 1) label = t == 0 ? "Pulse TRIG 1 OUT" : "Pulse TRIG 2 OUT";
      if (a == 2) label = t == 0 ? "Beep 1" : "Beep 2";
      box->SetLabel(label);
      box->SetSize(740, ys[a] + dy, 160, 20);
      box->SetBackgroundColour(kPanelGrey);
      if (a == 1) box->SetValue(true);
    }
  }
  for (int t = 0; t < 2; ++t) {
    const int dy = 280 * t, actionBase = t == 0 ? 9227 : 9230;
    text(actionBase, "", wxPoint(750, 145 + dy), wxSize(150, 20));
    text(actionBase + 1, "filename.dll", wxPoint(750, 205 + dy), wxSize(150, 20));
    text(actionBase + 2, "function", wxPoint(750, 235 + dy), wxSize(150, 20));
  }
  text(9233, "0", wxPoint(640, 315), wxSize(60, 20));
  for (int t = 0; t < 2; ++t) {
    const int base = t == 0 ? 9181 : 9200, dy = 280 * t;
    for (int n = 0; n < 12; ++n)
      button(base + n, wxString::Format("%d", n), wxPoint(40 + 30 * (n % 3), 30 + 30 * (n / 3) + dy), wxSize(30, 30))
          ->Disable();
    const char* labels[] = {"GroupId 12", "GroupId 13", "Monitor", "Broadcast"};
    for (int i = 0; i < 4; ++i) button(base + 12 + i, labels[i], wxPoint(130, 30 + 22 * i + dy), wxSize(90, 22))->Disable();
    button(base + 16, "Clear", wxPoint(130, 118 + dy), wxSize(45, 32))->Disable();
    button(base + 17, "All", wxPoint(175, 118 + dy), wxSize(45, 32))->Disable();
  }
  const wxArrayString counts = MonitorControlsChoices({"none", "1", "2", "3", "4", "5", "6"});
  const wxArrayString edges = MonitorControlsChoices({"Rising edge", "Falling edge"});
  wxArrayString areas = MonitorControlsChoices({"All", "Manual entry", "System Area", "User space", "Control Port", "Enumeration",
                                 "Bank Selection"});
  for (int p = 0; p <= 15; ++p) areas.Add(wxString::Format("Data Port %d", p));
  areas.Add("Extended Class information");
  combo(9289, counts, "none", wxPoint(540, 64), 55)->Disable();
  combo(9291, counts, "none", wxPoint(540, 64 + 280), 55)->Disable();
  combo(9290, edges, "Rising edge", wxPoint(605, 64), 90)->Disable();
  combo(9292, edges, "Rising edge", wxPoint(605, 64 + 280), 90)->Disable();
  for (int t = 0; t < 2; ++t) {
    const int dy = 280 * t, fields = t == 0 ? 9219 : 9223;
    combo(t == 0 ? 9287 : 9288, areas, "All", wxPoint(230, 30 + dy), 120)->Disable();
    text(fields, "0", wxPoint(290, 58 + dy), wxSize(60, 20));
    text(fields + 1, "0", wxPoint(290, 78 + dy), wxSize(60, 20));
    text(fields + 2, "0", wxPoint(310, 110 + dy), wxSize(40, 20));
    text(fields + 3, "0", wxPoint(310, 130 + dy), wxSize(40, 20));
  }
  auto* sof = check(9286, "Pulse TRIG 2 at Start Of Frame", wxPoint(740, 553));
  sof->SetBackgroundColour(kPanelGrey);
  sof->Disable();

  // PxM monitor.
  Keep(8802, new wxRadioButton(this, 8802, "", wxPoint(480, 40)))->Disable();
  auto* r8804 = Keep(8804, new wxRadioButton(this, 8804, "", wxPoint(300, 40)));
  r8804->SetValue(true);
  r8804->Disable();
  wxArrayString oneTo15 = MonitorControlsNumbers(1, 13);
  oneTo15.Add("15");
  combo(8805, oneTo15, "1", wxPoint(480, 100), 120)->Disable();
  combo(8805, MonitorControlsNumbers(1, 14), "1", wxPoint(480, 160), 120)->Disable();
  for (int n = 0; n < 16; ++n) {
    auto* b = button(8814 + n, "", wxPoint(40, 65 + 25 * n), wxSize(100, 25));
    b->SetLabel(wxString::Format("Dev %d Port %d", (n + 1) / 12, (n + 1) % 14));
    b->SetToolTip("tooltip");
    b->Disable();
  }
  Keep(8807, new wxRadioButton(this, 8807, "", wxPoint(640, 70), dflt, wxRB_GROUP))->Disable();
  Keep(8808, new wxRadioButton(this, 8808, "", wxPoint(640, 170)))->Disable();
  Keep(8809, new wxRadioButton(this, 8809, "", wxPoint(640, 250)))->Disable();
  // The toolkit keeps one button of a group checked: a hidden fourth takes
  // that, so no reference is chosen until the user picks one.
  auto* noReference = new wxRadioButton(this, wxID_ANY, "", wxPoint(640, 250));
  noReference->SetValue(true);
  noReference->Hide();
  text(8810, "12288000", wxPoint(730, 97), wxSize(60, 20));
  text(8811, "48000", wxPoint(730, 117), wxSize(60, 20));
  text(8812, "48000", wxPoint(730, 197), wxSize(60, 20));
  combo(8805, MonitorControlsChoices({"1", "2", "3", "4", "6", "8", "12", "16", "24", "25", "32", "48", "50", "64", "96", "100"}), "1",
        wxPoint(730, 277), 60)
      ->Disable();
  combo(9160, MonitorControlsChoices({"Block per Port", "Block per Channel"}), "Block per Port", wxPoint(300, 100), 130)->Disable();
  combo(9159, MonitorControlsChoices({"1", "2", "3", "4"}), "1", wxPoint(300, 160), 130)->Disable();
  for (int n = 0; n < 8; ++n) check(9169 + n, "", wxPoint(300 + 14 * n, 235))->Disable();
  combo(9168, MonitorControlsNumbers(0, 6), "0", wxPoint(400, 267), 40)->Disable();
  text(9167, "1", wxPoint(400, 297), wxSize(40, 20))->Disable();
  text(9163, "0", wxPoint(400, 317), wxSize(40, 20))->Disable();
  combo(9161, MonitorControlsNumbers(0, 15), "0", wxPoint(400, 347), 40)->Disable();
  combo(9162, MonitorControlsNumbers(0, 15), "0", wxPoint(400, 377), 40)->Disable();
  text(9165, "0", wxPoint(400, 410), wxSize(40, 20))->Disable();
  text(9166, "0", wxPoint(400, 430), wxSize(40, 20))->Disable();
  button(9177, "Monitor", wxPoint(860, 40), wxSize(140, 40))->Disable();

  // GPI configuration.
  static const wxColour kGpiColours[7] = {{144, 144, 0}, {176, 0, 128}, {0, 128, 128}, {0, 96, 0},
                                          {192, 192, 0}, {0, 0, 240},  {240, 0, 192}};
  static const char* const kWires[7] = {"1 wire signal", "2 wire bus", "3 wire bus", "4 wire bus",
                                        "5 wire bus",    "6 wire bus", "7 wire bus"};
  for (int n = 0; n < 7; ++n) {
    const int x0 = 20 + 145 * n;
    gpi_.names[n] = wxString::Format("GPI %d", n + 1).utf8_string();
    gpi_.colours[n] = nelvo::views::Bgr(kGpiColours[n].Red(), kGpiColours[n].Green(), kGpiColours[n].Blue());
    check(8831 + n, "Enable", wxPoint(x0, 17))->Disable();
    auto* colour = button(8839 + n, "Color", wxPoint(x0 + 60, 10), wxSize(60, 30));
    colour->SetBackgroundColour(kGpiColours[n]);
    colour->SetForegroundColour(*wxWHITE);
    colour->Disable();
    Keep(8847 + n, new wxTextCtrl(this, 8847 + n, wxString::Format("GPI %d", n + 1), wxPoint(x0, 45), wxSize(120, 20)))
        ->Disable();
    wxArrayString wires;
    for (int w = 0; w < 7 - n; ++w) wires.Add(kWires[w]);
    combo(8855 + n, wires, "1 wire signal", wxPoint(x0, 75), 120)->Disable();
    button(8871 + n, "Load", wxPoint(x0, 105), wxSize(40, 22))->Disable();
    button(8879 + n, "Save", wxPoint(x0 + 40, 105), wxSize(40, 22))->Disable();
    button(8887 + n, "Clear", wxPoint(x0 + 80, 105), wxSize(40, 22))->Disable();
    auto* grid = Keep(8863 + n, new wxGrid(this, 8863 + n, wxPoint(x0, 145), wxSize(125, 32), wxWANTS_CHARS));
    grid->CreateGrid(2 * (n + 1), 2);
    grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid->SetDefaultCellFont(wxFont(wxFontInfo(8)));
    grid->SetDefaultRowSize(16, true);
    grid->SetRowLabelSize(0);
    grid->SetColLabelSize(0);
    grid->SetColSize(0, 30);
    grid->SetColSize(1, 95);
    grid->SetCellValue(0, 0, "0");
    grid->SetCellValue(1, 0, "1");
    grid->SetCellValue(0, 1, "Off");
    grid->SetCellValue(1, 1, "On");
    grid->Disable();
  }

  CreateNotebooks();

  // Data-view toolbar.
  for (int n = 0; n < 8; ++n) button(9116 + n, wxString::Format("ch %d", n + 1), wxPoint(244 + 37 * n, 10), wxSize(37, 27));
  button(9146, "All", wxPoint(170, 10), wxSize(37, 27));
  button(9147, "None", wxPoint(207, 10), wxSize(37, 27));
  button(9148, "SSP", wxPoint(540, 10), wxSize(45, 27));
  button(9149, "Bank", wxPoint(585, 10), wxSize(45, 27));
  button(9150, "Config", wxPoint(630, 10), wxSize(45, 27));
  button(9151, "Frame Shape", wxPoint(675, 10), wxSize(80, 27));
  button(9153, "GPI", wxPoint(755, 10), wxSize(45, 27));
  auto* reg = Keep(9154, new wxComboBox(this, 9154, "None", wxPoint(800, 11), wxSize(110, 25),
                                         MonitorControlsChoices({"None", "IntStat", "IntClear", "IntLastAccessed", "IntMask", "PortCtrl",
                                                  "BlockCtrl1", "Prepare_Status", "Prepare_Ctrl", "ChannelEn",
                                                  "BlockCtrl2", "SampleCtrl1", "SampleCtrl2", "OffsetCtrl1",
                                                  "OffsetCtrl2", "HCtrl", "BlockCtrl3", "LaneCtrl", "Inverted Bank",
                                                  "Port Data Mode", "Port Flow Mode", "BPT Payload Type", "Word Length",
                                                  "Block Packing Mode", "Block Grouping Control", "Sampling Interval",
                                                  "Offset", "HStart", "HStop", "HWidth", "Channel Enable",
                                                  "Channel Prepare", "Channel Ready"}),
                                         wxCB_READONLY));
  (void)reg;
  Keep(9144, new wxSlider(this, 9144, 0, 0, 15, wxPoint(60, 10), wxSize(80, 20), wxSL_HORIZONTAL));
  Keep(9145, new wxSlider(this, 9145, 0, 0, 13, wxPoint(10, 80), wxSize(20, 80), wxSL_VERTICAL | wxSL_AUTOTICKS));
  check(9155, "", wxPoint(10, 200));

  // Statistics criteria.
  const wxArrayString criteria = MonitorControlsChoices({" Not set", " =", " > (num)", " > (%)", " < (num)", " < (%)", " > X < (num)",
                                          " > X < (%)"});
  for (int r = 0; r < 13; ++r) {
    Keep(9303 + r, new wxComboBox(this, 9303 + r, " Not set", wxPoint(0, 0), wxSize(90, 22), criteria, wxCB_READONLY));
    Keep(9319 + r, new wxTextCtrl(this, 9319 + r, "", wxPoint(0, 0), wxSize(50, 22), wxTE_PROCESS_ENTER));
    Keep(9335 + r, new wxTextCtrl(this, 9335 + r, "", wxPoint(0, 0), wxSize(50, 22), wxTE_PROCESS_ENTER));
  }
}

namespace {

wxPanel* EmptyPage(wxWindow* parent) {
  return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

void Title(wxWindow* page, const char* text) {
  auto* t = new wxStaticText(page, 5105, text, wxPoint(5, 0));
  t->SetFont(wxFont(wxFontInfo(14)));
  // In its own font, on one line.
  int w = 0, h = 0;
  const wxFont font = t->GetFont();
  t->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
  t->SetSize(w + 4, h + 2);
}

wxGrid* PageGrid(wxWindow* page, wxPoint at, wxSize size, int font, int cols, int rows, int rowLabel, int colLabel,
                 int rowHeight) {
  auto* g = new wxGrid(page, wxID_ANY, at, size);
  g->CreateGrid(rows, cols);
  g->SetDefaultCellFont(wxFont(wxFontInfo(font)));
  // Labels in the control font's normal weight: the bold one runs past the
  // label widths the pages give.
  wxFont labels = g->GetLabelFont();
  labels.SetWeight(wxFONTWEIGHT_NORMAL);
  g->SetLabelFont(labels);
  g->SetRowLabelSize(rowLabel);
  g->SetColLabelSize(colLabel);
  g->SetDefaultRowSize(rowHeight, true);
  return g;
}

void Labels(wxGrid* g, std::initializer_list<const char*> rows, std::initializer_list<const char*> cols) {
  int i = 0;
  for (const char* r : rows) g->SetRowLabelValue(i++, r);
  i = 0;
  for (const char* c : cols) g->SetColLabelValue(i++, c);
}

void Widths(wxGrid* g, std::initializer_list<int> widths) {
  int i = 0;
  for (int w : widths) g->SetColSize(i++, w);
}

// The widest comment the Port Properties page writes, the bank line, in
// the grid's cell font: both ports' kinds, every register bit clear and set.
int PortCommentWidth(wxGrid* g) {
  const wxFont font = g->GetDefaultCellFont();
  int widest = 0;
  for (uint8_t fill : {uint8_t{0}, uint8_t{0xff}}) {
    nelvo::RegisterImage image;
    std::fill(std::begin(image.bytes), std::end(image.bytes), fill);
    for (int port : {0, 1}) {
      const nelvo::PortPropertyGrid grid = nelvo::BuildPortProperties(image, port, {1, 1, 1}, 64);
      for (const auto& row : grid.cells) {
        if (!row[3].text) continue;
        int w = 0, h = 0;
        g->GetTextExtent(nelvo::gui::WxText(*row[3].text), &w, &h, nullptr, nullptr, &font);
        widest = std::max(widest, w);
      }
    }
  }
  // The renderer keeps a pixel free each side; a few more for air.
  return widest + 8;
}

wxArrayString DeviceChoices() {
  wxArrayString a;
  for (int d = 0; d < 12; ++d) a.Add(wxString::Format("%d. Device %d", d, d));
  a.Add("");
  return a;
}

wxArrayString PortChoices() {
  wxArrayString a;
  for (int p = 0; p < 16; ++p) a.Add(wxString::Format("Port %d", p));
  a.Add("");
  return a;
}

void Selectors(wxWindow* page, int deviceId) {
  auto* d = new wxComboBox(page, deviceId, "", wxPoint(300, 0), wxSize(200, 22), DeviceChoices(),
                           wxCB_READONLY | wxCB_DROPDOWN);
  d->SetSelection(0);
  auto* p = new wxComboBox(page, deviceId + 1, "", wxPoint(510, 0), wxSize(200, 22), PortChoices(),
                           wxCB_READONLY | wxCB_DROPDOWN);
  p->SetSelection(0);
}

}  // namespace

void MyMonitorPanel::CreateNotebooks() {
  overviewNotebook_ = Keep(8897, new wxNotebook(this, 8897, wxPoint(10, 10), wxSize(1000, 500), wxNB_BOTTOM));
  overviewNotebook_->AddPage(EmptyPage(overviewNotebook_), "Overview", false);
  overviewNotebook_->SetSelection(0);
  overviewPage_ = 0;

  dataNotebook_ = Keep(8896, new wxNotebook(this, 8896, wxPoint(10, 390), wxSize(1000, 500), wxNB_BOTTOM));
  wxNotebook* nb = dataNotebook_;
  nb->AddPage(EmptyPage(nb), "Hide", false);

  wxPanel* stats = EmptyPage(nb);
  Title(stats, "Statistics");
  wxGrid* left = PageGrid(stats, wxPoint(5, 26), wxSize(180, 276), 7, 1, 6, 100, 20, 15);
  Labels(left, {"Lost Frames", "Frames", "Sync lost", "Paritiy error", "Ping", "Invalid Opcode"}, {"Number"});
  Widths(left, {80});
  wxGrid* right = PageGrid(stats, wxPoint(190, 26), wxSize(560, 276), 7, 5, 17, 160, 20, 15);
  right->SetRowLabelValue(0, "Total");
  for (int s = 0; s < 12; ++s) right->SetRowLabelValue(1 + s, wxString::Format("Slave %2d", s));
  const char* tail[] = {"Group ID 12", "Group ID 13", "Monitor", "Broadcast"};
  for (int i = 0; i < 4; ++i) right->SetRowLabelValue(13 + i, tail[i]);
  Labels(right, {}, {"Write", "Read", "NAK", "ACK", "No Response"});
  nb->AddPage(stats, "Statistics", false);

  memoryPanel_ = new MyDataMemoryPanel(nb, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
  nb->AddPage(memoryPanel_, "Memory", false);
  memoryPanel_->SetDeviceChosen([this](int device) { SetPortValue(device); });
  componentPanel_ = new MyDataComponentPanel(nb, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
  nb->AddPage(componentPanel_, "Component", false);
  portsPanel_ = new MyDataPortsPanel(nb, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
  nb->AddPage(portsPanel_, "Ports", false);

  wxPanel* props = EmptyPage(nb);
  Title(props, "Port properties");
  Selectors(props, 9293);
  wxGrid* pg = PageGrid(props, wxPoint(5, 26), wxSize(760, 279), 8, 4, 16, 140, 22, 16);
  Labels(pg,
         {"Used Bank", "Port Data Mode", "Port Flow Mode", "BPT Payload Type", "Word Length", "Block Packing Mode",
          "Block Grouping Control", "Sampling Interval", "Offset", "HStart", "HStop", "Sample Rate", "Channel Enable",
          "Channel Prepare", "Channel Ready", "Lane"},
         {"Common", "Bank 0", "Bank 1", "Comment"});
  Widths(pg, {110, 110, 110, 290});
  // The Comment column holds its widest line whole, the grid with it.
  if (const int comment = PortCommentWidth(pg); comment > pg->GetColSize(3)) {
    pg->SetSize(pg->GetSize().x + comment - pg->GetColSize(3), pg->GetSize().y);
    pg->SetColSize(3, comment);
  }
  nb->AddPage(props, "Port Properties", false);

  wxPanel* samples = EmptyPage(nb);
  Title(samples, "Data samples");
  Selectors(samples, 9295);
  wxGrid* sg = PageGrid(samples, wxPoint(5, 26), wxSize(920, 292), 7, 12, 256, 0, 22, 13);
  Labels(sg, {}, {"Frame", "Bit Offset", "Sample Length", "Flow Control", "Chan 1", "Chan 2", "Chan 3", "Chan 4",
                  "Chan 5", "Chan 6", "Chan 7", "Chan 8"});
  Widths(sg, {80, 80, 90, 90, 70, 70, 70, 70, 70, 70, 70, 70});
  nb->AddPage(samples, "Samples", false);

  wxPanel* regs = EmptyPage(nb);
  Title(regs, "Port registers");
  Selectors(regs, 9297);
  wxGrid* rg = PageGrid(regs, wxPoint(5, 26), wxSize(760, 298), 7, 4, 17, 140, 22, 16);
  Labels(rg,
         {"IntStat", "IntClear", "IntLastAccessed", "IntMask", "PortCtrl", "BlockCtrl1", "Prepare_Status",
          "Prepare_Ctrl", "ChannelEn", "BlockCtrl2", "SampleCtrl1", "SampleCtrl2", "OffsetCtrl1", "OffsetCtrl2",
          "HCtrl", "BlockCtrl3", "LaneCtrl"},
         {"Common", "Bank 0", "Bank 1", "Comment"});
  Widths(rg, {140, 140, 140, 200});
  nb->AddPage(regs, "Registers", false);

  wxPanel* streams = EmptyPage(nb);
  Title(streams, "Stream mapping");
  wxGrid* st = PageGrid(streams, wxPoint(5, 26), wxSize(781, 288), 8, 16, 11, 40, 22, 17);
  st->SetColLabelValue(0, "Device");
  st->SetColSize(0, 140);
  for (int p = 0; p < 15; ++p) {
    st->SetColLabelValue(1 + p, wxString::Format("DP %d", p));
    st->SetColSize(1 + p, 40);
  }
  for (int r = 0; r < 11; ++r) st->SetRowSize(r, 24);
  nb->AddPage(streams, "Streams", false);

  notebookCollapsed_ = true;
  nb->SetSelection(0);
  notebookPage_ = 0;
}
