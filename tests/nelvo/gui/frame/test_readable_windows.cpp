// Every window of the analyzer readable at the toolkit's real sizes: the
// real program on the simulated unit with a recorded trace open, each strip
// page, right-hand page, monitor item and notebook page, the export and
// preference dialogs; no clipped label or value, no slider below the
// toolkit's minimum, no control on a shown sibling unless stacked on
// purpose, painted texts inside their boxes, and no toolkit complaint.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/data/component_panel.h"
#include "nelvo/backend/views/lists/exploded_list.h"
#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_pref_dlg.h"
#include "nelvo/gui/frame/file_menu.h"
#include "nelvo/gui/frame/preset_dialogs.h"
#include "nelvo/gui/monitor/map_panel.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "nelvo/gui/monitor/my_data_ports_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/nelvo/gui/readable_check.h"

namespace fs = std::filesystem;
namespace v = nelvo::views;
using nelvo::gui_test::Frame;
using nelvo::gui_test::Pump;
using nelvo::gui_test::PumpUntil;

namespace {

// Boxes of a register screen too narrow for their text by the screen's
// design, each with why; the painter shortens the text with an ellipsis, and
// the whole text is the box's tooltip (checked). Any other shortened text is
// a cut text.
struct CutOnPurpose {
  const char* where;
  const char* text;
  const char* reason;
};
const CutOnPurpose kCutOnPurpose[] = {
    {"Registers item 0", "Next Invert Blank",
     "a 1-bit field's box: the name needs more than its width even at the smallest point size"},
    {"memory decoded", "Next Invert Blank",
     "a 1-bit field's box: the name needs more than its width even at the smallest point size"},
};

// The indicators lie over the left of REC and LiveView.
const std::vector<nelvo::gui_test::Stacked> kStacked = {{v::kIdRec, v::kIdRecIndicator},
                                                        {v::kIdLiveView, v::kIdLiveIndicator}};

class ReadableWindows : public nelvo::gui_test::FileMenuOnUnit {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    complaints_ = std::make_unique<nelvo::gui_test::ToolkitComplaints>();
    FileMenuOnUnit::SetUp();
  }
  void TearDown() override {
    FileMenuOnUnit::TearDown();
    EXPECT_TRUE(complaints_->lines().empty()) << ::testing::PrintToString(complaints_->lines());
    complaints_.reset();
  }
  MyTopLabels* Top() { return frame_->top_labels(); }
  MyMonitorPanel* Monitor() { return frame_->monitor_panel(); }
  void Press(wxWindow* parent, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(parent->FindWindow(id));
    parent->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  void Strip(int id) { Press(Top(), id); }
  // The windows drawn after a change: the canvas's paint shows the strip
  // page of its view, queued to run after the paint, which the turn of
  // events after the frame runs; the layout it starts is waited for by
  // Expect.
  void Settle() {
    frame_->canvas()->Refresh();
    Monitor()->Refresh();
    nelvo::gui_test::Redraw(frame_);
    Pump(1);
  }
  // Records a short traffic with a parity error and unanswered writes,
  // saves it and opens it again.
  void RecordAndOpen() {
    const auto write = [](int dev, const char* reg, const char* data) {
      return "opcode=\"write\" DeviceAddress=\"" + std::to_string(dev) + "\" RegisterAddress=\"" + reg +
             "\" Data=\"" + data + "\"";
    };
    const auto read = [](int dev, const char* reg, const char* data) {
      return "opcode=\"read\" DeviceAddress=\"" + std::to_string(dev) + "\" RegisterAddress=\"" + reg +
             "\" Data=\"" + data + "\"";
    };
    const std::string ping = "opcode=\"ping\" ssp=\"1\"";
    // Ports 1 and 2 of device 1 on lanes 0 and 2, a stream into the first:
    // the trace has data channels for the RAW and DATA pages.
    std::string setup;
    for (int port : {1, 2}) {
      const int p = port << 8;
      char reg[16];
      const auto at = [&](int r) {
        std::snprintf(reg, sizeof reg, "0x%04x", p + r);
        return std::string(reg);
      };
      setup += Frame(write(1, at(0x03).c_str(), "0x07")) + Frame(write(1, at(0x22).c_str(), "0x2f")) +
               Frame(write(1, at(0x26).c_str(), "0x11")) + Frame(write(1, at(0x28).c_str(), port == 2 ? "0x02" : "0x00")) +
               Frame(write(1, at(0x20).c_str(), "0x01"));
      if (port == 2) setup += Frame(write(1, at(0x24).c_str(), "0x08"));
    }
    const std::string stream =
        "<DataStream Id=\"A1\">\r\n  <Structure Channels=\"1\" Interval=\"48\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" "
        "Length=\"8\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
        "  <Content ChID=\"0\" Wave=\"sine\" Freq=\"1000\" />\r\n</DataStream>\r\n";
    const std::string start =
        "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" >\r\n<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x01\" />\r\n"
        "</DataStream>\r\n</Swframe>\r\n";
    const fs::path xml = Base("traffic.xml");
    ASSERT_TRUE(platform::AtomicWrite(
        xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n" +
                 stream + "</Init>\r\n" + setup + start + Frame(ping) + Frame(write(1, "0x0010", "0x11")) +
                 Frame(write(1, "0x0012", "0x33"), "Parity=\"invalid\"") + Frame(read(1, "0x0010", "0x11")) + Frame(ping) +
                 Frame(write(2, "0x0030", "0x22")) + Frame(write(1, "0x0070", "0x00")) + Frame(ping) +
                 "</Generate>\r\n"));
    prompts_.answers = {xml.string()};
    MenuAndWait(kIdOpenTraffic);
    Strip(v::kIdRec);
    nelvo::BoardThread* board = frame_->canvas()->backend().board_thread();
    ASSERT_TRUE(TickUntil([&] { return board->Recording(); }));
    Settle();
    ExpectIndicatorSeen(v::kIdRecIndicator, v::kIdRec);
    Shot(Top(), "strip_recording.png");
    Strip(v::kIdPlay);
    ASSERT_TRUE(TickUntil([&] { return nelvo::GeneratorStopped.load() == 1; }));
    Strip(v::kIdClear);
    ASSERT_TRUE(TickUntil([&] { return Top()->info_text() == "CLEAR" && Files().Pending() == 0; }));
    prompts_.answers = {Base("recorded").string()};
    Menu(kIdSaveTrace);
    prompts_.answers = {Base("recorded.ktr").string()};
    MenuAndWait(kIdOpenTrace);
    ASSERT_EQ(Files().LastResult(), 0);
    frame_->canvas()->OnKey(WXK_HOME);
    Settle();
  }
  // What the strip shows while recording: the indicator shown and painted
  // in front of its button (the button's own colour is not red).
  void ExpectIndicatorSeen(int indicator, int button) {
    wxWindow* dot = Top()->control(indicator);
    EXPECT_TRUE(dot->IsShownOnScreen()) << indicator;
    const wxRect r = dot->GetRect();
    EXPECT_TRUE(r.Intersects(Top()->control(button)->GetRect())) << indicator;
    EXPECT_TRUE(PumpUntil([&] {
      return nelvo::gui_test::Near(nelvo::gui_test::Screenshot(Top()), r.x + r.width / 2, r.y + r.height / 2,
                                   wxColour(255, 0, 0), 40);
    })) << "indicator " << indicator << " is not seen over its button";
    // The button's label starts right of the dot, at least 4 columns of the
    // button's own colour between them: grey ink (the dot's edge is reddish) on the
    // button's rows, from the dot's right edge on (the dot is a button with
    // a border of its own).
    const wxImage shot = nelvo::gui_test::Screenshot(Top());
    const wxRect b = Top()->control(button)->GetRect();
    const wxColour back(shot.GetRed(b.x + 3, b.y + 3), shot.GetGreen(b.x + 3, b.y + 3), shot.GetBlue(b.x + 3, b.y + 3));
    int ink = -1;
    for (int x = r.GetRight() + 1; x < b.GetRight() - 2 && ink < 0; ++x)
      for (int y = b.y + 3; y < b.GetBottom() - 2; ++y) {
        const int red = shot.GetRed(x, y), green = shot.GetGreen(x, y), blue = shot.GetBlue(x, y);
        const bool grey = std::abs(red - green) < 30 && std::abs(green - blue) < 30;
        const int off = std::abs(red - back.Red()) + std::abs(green - back.Green()) + std::abs(blue - back.Blue());
        if (grey && off > 90) {
          ink = x;
          break;
        }
      }
    EXPECT_GE(ink, r.GetRight() + 1 + 4) << "the label of " << button << " starts at " << ink
                                         << ", within 4 pixels of its indicator's right edge " << r.GetRight();
  }
  void Expect(wxWindow* root, const std::string& where) {
    // The toolkit lays controls out in a pass of its own, later under load.
    std::string pending;
    EXPECT_TRUE(PumpUntil([&] { return nelvo::gui_test::LaidOut(root, &pending); })) << where << ": " << pending;
    for (const std::string& fault : nelvo::gui_test::UnreadableControls(root, kStacked))
      ADD_FAILURE() << where << ": " << fault;
  }
  void Shot(wxWindow* w, const char* name) {
    const char* dir = std::getenv("QVO_SHOT_DIR");
    if (dir != nullptr) nelvo::gui_test::Screenshot(w).SaveFile(std::string(dir) + "/" + name, wxBITMAP_TYPE_PNG);
  }
  // The painted list: each text inside its box, no box on another.
  void ExpectListReadable(const std::string& where) {
    // The list's rows come from the trace's index, built beside the
    // window: wait for a paint that has them (the trace has no enumeration
    // and no interrupt).
    const bool rows = v::g_listState.listKind != v::kListEnumeration && v::g_listState.listKind != v::kListInterrupt;
    const bool exploded = v::g_listState.listKind == v::kListExploded;
    EXPECT_TRUE(PumpUntil([&] {
      Monitor()->Refresh();
      Monitor()->Update();
      const auto& shown = Monitor()->last_screen().items;
      const bool texts = std::any_of(shown.begin(), shown.end(), [](const v::Item& i) {
        const bool boxed = i.shape == v::Shape::kCell || i.shape == v::Shape::kRowHead || i.shape == v::Shape::kTag ||
                           i.shape == v::Shape::kPill || i.shape == v::Shape::kPillPair;
        return boxed && !(i.label.empty() && i.value.empty());
      });
      return (!rows || texts) && (!exploded || !Monitor()->last_bit_diagram().boxes.empty());
    })) << where << ": no rows painted";
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    nelvo::gui::TextWidthCache widths;
    const std::vector<v::Item>& items = Monitor()->last_screen().items;
    int texts = 0;
    for (size_t n = 0; n < items.size(); ++n) {
      const v::Item& i = items[n];
      auto fits = [&](const std::string& text, int room) {
        if (text.empty()) return;
        ++texts;
        const int w = widths.Get(dc, text, i.points, i.bold);
        EXPECT_LE(w, room) << where << ": \"" << text << "\" in a box of " << i.w << " at (" << i.x << ", " << i.y
                           << ")";
      };
      switch (i.shape) {
        case v::Shape::kCell:
        case v::Shape::kRowHead:
          fits(i.label, i.w - 2);
          fits(i.value, i.w - 2);
          break;
        case v::Shape::kTag:
          fits(i.label, i.w - 2);
          fits(i.value, i.w - 2);
          break;
        case v::Shape::kPill:
          fits(i.label, i.w - 10);
          break;
        case v::Shape::kPillPair:
          fits(i.label, i.w - 10);
          fits(i.value, i.w - 10);
          break;
        default:
          continue;
      }
      // Neighbours share a border line at most.
      for (size_t m = n + 1; m < items.size(); ++m) {
        const v::Item& j = items[m];
        if (j.shape == v::Shape::kBand || j.shape == v::Shape::kBanner || j.shape == v::Shape::kLogo) continue;
        const int across = std::min(i.x + i.w, j.x + j.w) - std::max(i.x, j.x);
        const int down = std::min(i.y + i.h, j.y + j.h) - std::max(i.y, j.y);
        EXPECT_FALSE(across > 2 && down > 2)
            << where << ": \"" << j.label << "\" lies on \"" << i.label << "|" << i.value << "\" at (" << i.x << ", "
            << i.y << ")";
      }
    }
    // The trace has no enumeration and no interrupt.
    if (v::g_listState.listKind != v::kListEnumeration && v::g_listState.listKind != v::kListInterrupt) {
      EXPECT_GT(texts, 0) << where;
    }
    // The Exploded list's diagram: labels and digits inside their boxes.
    if (v::g_listState.listKind != v::kListExploded) return;
    const v::BitDiagram& diagram = Monitor()->last_bit_diagram();
    ASSERT_FALSE(diagram.boxes.empty()) << where;
    for (const v::BitFieldBox& b : diagram.boxes) {
      EXPECT_LE(4 + widths.Get(dc, b.label, b.points, false), b.width) << where << ": \"" << b.label << "\"";
      for (const v::BitDigits& d : diagram.digits) {
        if (d.x < b.x || d.x >= b.x + b.width) continue;
        EXPECT_LE(d.x + widths.Get(dc, d.text, d.points, false), b.x + b.width)
            << where << ": \"" << d.text << "\" under \"" << b.label << "\"";
      }
    }
  }

  // The Port Properties page of a port the trace set up: every cell's text
  // whole in its cell, the bank line's comment too.
  void ExpectPortPropertiesWhole(wxWindow* page) {
    auto* device = dynamic_cast<wxComboBox*>(page->FindWindow(9293));
    auto* port = dynamic_cast<wxComboBox*>(page->FindWindow(9294));
    ASSERT_TRUE(device != nullptr && port != nullptr);
    for (auto [combo, n] : {std::pair{device, 1}, std::pair{port, 1}}) {
      combo->SetSelection(n);
      wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
      chosen.SetEventObject(combo);
      combo->GetEventHandler()->ProcessEvent(chosen);
    }
    wxGrid* grid = nullptr;
    for (wxWindow* child : page->GetChildren())
      if (auto* g = dynamic_cast<wxGrid*>(child)) grid = g;
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
      Settle();
      return grid->GetCellValue(0, 3).StartsWith("Indicated Bank (") && grid->GetCellValue(11, 3) == "Info not available";
    })) << grid->GetCellValue(0, 3);
    Expect(frame_, "notebook page Port Properties of port 1");
    for (const std::string& fault : nelvo::gui_test::CutGridCells(grid)) ADD_FAILURE() << "Port Properties: " << fault;
    Shot(page, "port_properties.png");
    // At the frame's own size too, where the notebook is narrower.
    const wxSize walked = frame_->GetClientSize();
    frame_->SetClientSize(1200, 1000);
    wxWindow* book = page->GetParent();
    EXPECT_TRUE(PumpUntil([&] {
      Settle();
      return frame_->GetClientSize() == wxSize(1200, 1000) && book->GetSize().x == Monitor()->GetClientSize().x - 20;
    })) << book->GetSize().x;
    Expect(frame_, "notebook page Port Properties at 1200 x 1000");
    for (const std::string& fault : nelvo::gui_test::CutGridCells(grid))
      ADD_FAILURE() << "Port Properties at 1200 x 1000: " << fault;
    Shot(frame_, "port_properties_1200.png");
    frame_->SetClientSize(walked);
    EXPECT_TRUE(PumpUntil([&] {
      Settle();
      return frame_->GetClientSize() == walked && book->GetSize().x == Monitor()->GetClientSize().x - 20;
    }));
  }

  // A painted picture's texts, each in its own font, lie apart and inside
  // the window.
  void ExpectPictureTextsApart(const v::MapPicture& picture, wxSize room, const std::string& where) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    nelvo::gui::TextWidthCache fonts;
    std::vector<std::pair<wxRect, std::string>> drawn;
    for (const v::MapStep& s : picture.steps) {
      if (s.kind != v::MapStep::kText || s.text.empty()) continue;
      dc.SetFont(fonts.Font(s.points, s.bold));
      const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(s.text));
      // Lines of one block are as far apart as the font is high.
      drawn.push_back({wxRect(s.x, s.y, extent.x, std::max(1, extent.y - 4)), s.text});
      EXPECT_TRUE(wxRect(room).Contains(drawn.back().first)) << where << ": \"" << s.text << "\" outside " << room.x
                                                             << "x" << room.y;
    }
    EXPECT_FALSE(drawn.empty()) << where;
    for (size_t a = 0; a < drawn.size(); ++a)
      for (size_t b = a + 1; b < drawn.size(); ++b)
        EXPECT_FALSE(drawn[a].first.Intersects(drawn[b].first))
            << where << ": \"" << drawn[a].second << "\" runs into \"" << drawn[b].second << "\"";
  }

  // A register screen's boxes hold their texts whole as painted (a text the
  // painter had to shorten with an ellipsis is cut, whatever point size it
  // was shrunk to), the values lie in the box they are drawn on, apart from
  // each other. Boxes cut on purpose are listed in kCutOnPurpose.
  void ExpectRegisterScreenReadable(wxWindow* painted, const v::RegisterScreen& screen, const std::string& where) {
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    auto drawnRect = [&](const std::string& text, int x, int y, double points, bool bold, int room,
                         bool condensed = false) {
      const nelvo::gui::FittedRegisterText fitted =
          nelvo::gui::FitRegisterText(dc, text, points, bold, room, condensed);
      dc.SetFont(nelvo::gui::RegisterScreenFont(fitted.points, bold, condensed));
      return wxRect(wxPoint(x, y), dc.GetTextExtent(fitted.text));
    };
    std::vector<std::string> cut;
    int cuts = 0;
    auto expectWhole = [&](const std::string& text, int points, bool bold, int room, const std::string& box,
                           wxPoint inside) {
      const nelvo::gui::FittedRegisterText fitted = nelvo::gui::FitRegisterText(dc, text, points, bold, room);
      const std::string shown = fitted.text.utf8_string();
      if (shown == text && !EndsInEllipsis(text)) return;
      if (const CutOnPurpose* listed = ListedCut(where, text)) {
        cutOnPurpose_.insert(listed);
        // The mouse over it shows the whole text.
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(inside);
        move.SetEventObject(painted);
        painted->GetEventHandler()->ProcessEvent(move);
        EXPECT_EQ(painted->GetToolTipText().utf8_string(), text) << where << ": the tooltip of " << box;
        return;
      }
      const std::string line = "\"" + text + "\" reads \"" + shown + "\" at " + std::to_string(fitted.points) +
                               " pt in " + box;
      if (cut.size() < 40 && std::find(cut.begin(), cut.end(), line) == cut.end()) cut.push_back(line);
      ++cuts;
    };
    EXPECT_FALSE(screen.boxes.empty()) << where;
    for (const v::RegisterBox& b : screen.boxes) {
      for (int line = 0; line < 2; ++line) {
        const std::string& text = line == 0 ? b.text : b.second;
        if (text.empty()) continue;
        const int room = nelvo::gui::RegisterBoxTextRoom(b);
        const wxRect r = drawnRect(text, b.x + b.textInset, b.y, 8 + b.fontOffset, false, room);
        EXPECT_LE(r.GetRight(), b.x + b.width)
            << where << ": \"" << text << "\" in a box of " << b.width << " at (" << b.x << ", " << b.y << ")";
        expectWhole(text, 8 + b.fontOffset, false, room,
                    "a box of " + std::to_string(b.width) + " at (" + std::to_string(b.x) + ", " + std::to_string(b.y) +
                        ")",
                    wxPoint(b.x + b.textInset + 2, b.y + 12 * line + 4));
      }
    }
    std::vector<std::pair<wxRect, std::string>> drawn;
    for (const v::RegisterValueText& t : screen.values) {
      const v::RegisterBox* under = nullptr;
      for (const v::RegisterBox& b : screen.boxes)
        if (t.x >= b.x && t.x < b.x + b.width && t.y >= b.y && t.y < b.y + b.height) under = &b;
      const wxRect text = drawnRect(t.text, t.x, t.y, t.pointSize, t.bold, t.room, t.condensed);
      if (under != nullptr) {
        EXPECT_LE(text.GetRight(), under->x + under->width)
            << where << ": value \"" << t.text << "\" at (" << t.x << ", " << t.y << ")";
      }
      expectWhole(t.text, t.pointSize, t.bold, t.room,
                  "a room of " + std::to_string(t.room) + " at (" + std::to_string(t.x) + ", " + std::to_string(t.y) +
                      ")",
                  wxPoint(t.x + 1, t.y + 4));
      for (const auto& [other, name] : drawn)
        EXPECT_FALSE(other.Intersects(text)) << where << ": value \"" << t.text << "\" at (" << t.x << ", " << t.y
                                             << ") on \"" << name << "\"";
      drawn.push_back({text, t.text});
    }
    std::string lines;
    for (const std::string& line : cut) lines += "\n  " + line;
    EXPECT_EQ(cuts, 0) << where << ": " << cuts << " texts cut, among them:" << lines;
  }
  // Each box listed as cut on purpose was met cut: the list stays true.
  void ExpectListedCutsMet() {
    for (const CutOnPurpose& c : kCutOnPurpose)
      EXPECT_TRUE(cutOnPurpose_.count(&c)) << c.where << ": \"" << c.text << "\" is listed as cut but was not met cut";
  }
  static bool EndsInEllipsis(const std::string& text) {
    static const std::string kEllipsis = "\xE2\x80\xA6";
    return text.size() >= kEllipsis.size() && text.compare(text.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
  }
  static const CutOnPurpose* ListedCut(const std::string& where, const std::string& text) {
    for (const CutOnPurpose& c : kCutOnPurpose)
      if (where == c.where && text == c.text) return &c;
    return nullptr;
  }

  // The listed cuts met.
  std::set<const CutOnPurpose*> cutOnPurpose_;

  // A dialog the program shows modally, walked while it is up; its painted
  // captions stay clear of its controls.
  int ExpectDialog(wxDialog& dialog, const std::vector<DialogCaption>& captions, const char* shot) {
    dialog.Show();
    EXPECT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); })) << dialog.GetTitle();
    const std::string where = dialog.GetTitle().utf8_string();
    Expect(&dialog, where);
    wxClientDC dc(&dialog);
    dc.SetFont(DialogCaptionFont());
    const wxRect client(dialog.GetClientSize());
    for (const DialogCaption& c : captions) {
      const wxRect text(c.at, dc.GetTextExtent(c.text));
      EXPECT_TRUE(client.Contains(text)) << where << ": \"" << c.text << "\"";
      for (wxWindow* child : dialog.GetChildren())
        EXPECT_FALSE(child->IsShown() && text.Intersects(child->GetRect()))
            << where << ": \"" << c.text << "\" under " << nelvo::gui_test::Describe(child);
    }
    Shot(&dialog, shot);
    dialog.Hide();
    return wxID_CANCEL;
  }

  std::unique_ptr<nelvo::gui_test::ToolkitComplaints> complaints_;
};

}  // namespace

TEST_F(ReadableWindows, EveryWindowAndPageHoldsItsTexts) {
  frame_->SetClientSize(1550, 1100);
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  // A message recording shows its indicator over LiveView.
  Strip(v::kIdLiveView);
  ExpectIndicatorSeen(v::kIdLiveIndicator, v::kIdLiveView);
  Shot(Top(), "strip_liveview.png");
  Strip(v::kIdClear);
  ASSERT_TRUE(TickUntil([&] {
    return !Top()->control(v::kIdLiveIndicator)->IsShown() && Top()->control(v::kIdRec)->IsEnabled() &&
           Files().Pending() == 0;
  }));
  ASSERT_NO_FATAL_FAILURE(RecordAndOpen());
  Expect(frame_, "after the load");

  // The strip's views, each with its page.
  const struct {
    int button;
    const char* name;
  } views[] = {{v::kIdMsg5, "MSG"}, {v::kIdRaw3, "RAW"}, {v::kIdData, "DATA"}, {v::kIdConfigure, "Configure"}};
  for (const auto& view : views) {
    Strip(view.button);
    Expect(frame_, view.name);
    if (view.button == v::kIdRaw3) Shot(Top(), "strip_raw.png");
  }

  // The right-hand pages, each over the MSG page.
  Strip(v::kIdMsg5);
  for (int page : {v::kIdPresets, v::kIdDataCfg, v::kIdFilter}) {
    Strip(page);
    Expect(frame_, "right-hand page " + std::to_string(page));
    if (page == v::kIdFilter) Shot(frame_->right_labels(), "filter_page.png");
    Strip(page);
  }

  // The preset page's dialogs: a new preset file, then a play button's
  // editor in edit mode.
  const fs::path presets = Base("readable.tgp");
  int dialogs = 0;
  prompts_.modal = [&](wxDialog& dialog) {
    ++dialogs;
    auto& create = dynamic_cast<CreatePresetFileDlg&>(dialog);
    ExpectDialog(dialog, CreatePresetFileDlg::captions(), "preset_file_dialog.png");
    create.file_field()->SetValue(presets.string());
    create.pages_field()->SetValue("1");
    Press(&dialog, CreatePresetFileDlg::kIdCreate);
    return wxID_OK;
  };
  Menu(nelvo::gui::kIdCreatePresetFile);
  ASSERT_TRUE(fs::exists(presets));
  Strip(v::kIdPresets);
  prompts_.answers = {presets.string()};
  Menu(nelvo::gui::kIdOpenTgPresets);
  Press(frame_->right_labels(), MyRightLabels::kIdEdit);
  prompts_.modal = [&](wxDialog& dialog) {
    ++dialogs;
    return ExpectDialog(dialog, TGPlayDlg::captions(), "play_button_dialog.png");
  };
  Press(frame_->right_labels(), MyRightLabels::kIdPreset0);
  prompts_.modal = nullptr;
  EXPECT_EQ(dialogs, 2);
  Press(frame_->right_labels(), MyRightLabels::kIdEdit);
  Strip(v::kIdPresets);

  // Each list kind, at text size L.
  Press(frame_->status_bar(), 3011);
  Expect(frame_->status_bar(), "status bar");
  // The text size buttons leave field 3's text alone.
  wxRect field3;
  ASSERT_TRUE(frame_->status_bar()->GetFieldRect(3, field3));
  for (int id : {3009, 3010, 3011})
    EXPECT_FALSE(field3.Intersects(frame_->status_bar()->FindWindow(id)->GetRect())) << "text size button " << id;
  Shot(frame_->status_bar(), "status_bar.png");
  for (int kind = v::kIdErrors; kind <= v::kIdApplication; ++kind) {
    Strip(kind);
    const std::string where = "list " + std::to_string(kind);
    Expect(frame_, where);
    ExpectListReadable(where);
    if (kind == v::kIdErrors) {
      Shot(Monitor(), "errors_L.png");
      // The error-kind choice holds each of its items whole.
      auto* kinds = dynamic_cast<wxComboBox*>(Top()->control(v::kIdErrorKind));
      ASSERT_NE(kinds, nullptr);
      EXPECT_TRUE(kinds->IsShownOnScreen());
      // The chosen item shows in the box's entry, inside its border and
      // padding; a longer text would be scrolled, its end cut off.
      GtkWidget* view = gtk_bin_get_child(GTK_BIN(kinds->GetHandle()));
      ASSERT_TRUE(GTK_IS_ENTRY(view));
      GtkStyleContext* style = gtk_widget_get_style_context(view);
      GtkBorder padding, border;
      gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
      gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
      const int room = gtk_widget_get_allocated_width(view) - padding.left - padding.right - border.left - border.right;
      const int kept = kinds->GetSelection();
      for (unsigned n = 0; n < kinds->GetCount(); ++n) {
        kinds->SetSelection(n);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(view)), &w, &h);
        EXPECT_LE(w, room) << "error kind \"" << kinds->GetString(n) << "\"";
        nelvo::gui_test::Redraw(Top());
        Shot(Top(), ("strip_error_kind_" + std::to_string(n) + ".png").c_str());
      }
      kinds->SetSelection(kept);
    }
    if (kind == v::kIdApplication) Shot(Monitor(), "application_L.png");
    if (kind == v::kIdExploded) Shot(Monitor(), "exploded_L.png");
  }

  // The configuration items of the Configure page.
  Strip(v::kIdConfigure);
  for (int item = v::kIdHwConfig; item <= v::kIdDebug; ++item) {
    if (!Top()->control(item)->IsEnabled()) continue;
    Strip(item);
    Expect(frame_, "configuration item " + std::to_string(item));
    if (item == v::kIdPxmMonitor) Shot(Monitor(), "pxm_monitor.png");
    if (item == v::kIdGpiConfig) Shot(Monitor(), "gpi_page.png");
  }

  // The Registers items: the system and total maps and the overview grid,
  // whose every row shows without scrolling.
  Strip(v::kIdItemGroup1 + 3);
  for (int sub = 0; sub < 3; ++sub) {
    Strip(v::kIdItemSub0 + sub);
    const std::string where = "Registers item " + std::to_string(sub);
    Expect(frame_, where);
    if (sub == 2) break;
    // The device the trace wrote to, with values to draw.
    Press(Monitor(), 8767 + 1);
    ExpectRegisterScreenReadable(Monitor(), Monitor()->last_register_screen(), where);
    Shot(Monitor(), sub == 0 ? "register_list.png" : "register_map.png");
  }
  // The grid is filled as the panel paints: the control port and sixteen
  // data ports.
  wxGrid* grid = Monitor()->info_grid();
  ASSERT_TRUE(PumpUntil([&] {
    Settle();
    return grid->IsShownOnScreen() && grid->GetNumberRows() == 17;
  }));
  Expect(frame_, "overview grid");
  const wxSize cells = grid->GetGridWindow()->GetClientSize();
  int height = 0, width = 0;
  for (int r = 0; r < grid->GetNumberRows(); ++r) height += grid->GetRowSize(r);
  for (int c = 0; c < grid->GetNumberCols(); ++c) width += grid->GetColSize(c);
  EXPECT_LE(height, cells.y) << "the overview grid's rows scroll";
  EXPECT_LE(width, cells.x) << "the overview grid's columns scroll";
  Shot(grid, "overview_grid.png");

  // The DATA view's port detail view and every page of both notebooks; two
  // devices on the bus for the component page, one in each row.
  for (int d : {1, 7}) {
    nelvo::DeviceEntry& e = nelvo::g_busTables.devices[d];
    e.present = 1;
    e.manufacturerId = 0x1234;
    e.partId = 0xabcd;
    e.uniqueId = 0x5a;
  }
  Strip(v::kIdData);
  Expect(frame_, "port detail view");
  Shot(Monitor(), "port_detail_view.png");
  for (wxNotebook* book : {Monitor()->data_notebook(), Monitor()->overview_notebook()}) {
    if (book == nullptr || !book->IsShownOnScreen()) continue;
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
      book->SetSelection(page);
      Settle();
      Expect(frame_, "notebook page " + book->GetPageText(page).utf8_string());
      wxWindow* shown = book->GetCurrentPage();
      if (book->GetPageText(page) == "Port Properties") ExpectPortPropertiesWhole(shown);
      if (shown == Monitor()->component_panel() || shown == Monitor()->ports_panel()) {
        auto* map = static_cast<MyDataMapPanel*>(shown);
        const int paints = map->paints();
        map->RepaintNow();
        ASSERT_TRUE(PumpUntil([&] { return map->paints() > paints; }));
        const bool component = shown == Monitor()->component_panel();
        Shot(book, component ? "component_panel.png" : "ports_panel.png");
        ExpectPictureTextsApart(map->last_picture(), map->GetClientSize(), component ? "component" : "ports");
        if (component) {
          EXPECT_NE(map->last_picture().FindText("Manufact.:"), nullptr);
        }
      }
      if (shown == Monitor()->memory_panel()) {
        // The device the trace wrote to, so that values are drawn too.
        MyDataMemoryPanel* memory = Monitor()->memory_panel();
        memory->ShowDevice(1);
        const int paints = memory->paints();
        memory->Refresh();
        memory->Update();
        ASSERT_TRUE(PumpUntil([&] { return memory->paints() > paints; }));
        Shot(book, "memory_panel.png");
        ExpectRegisterScreenReadable(memory, memory->last_screen(), "memory RAW");
        // The decoded rows, as chosen in the view selector.
        memory->view_selector()->SetSelection(1);
        wxCommandEvent chosen(wxEVT_COMBOBOX, memory->view_selector()->GetId());
        chosen.SetEventObject(memory->view_selector());
        memory->view_selector()->GetEventHandler()->ProcessEvent(chosen);
        const int decodedPaints = memory->paints();
        memory->Refresh();
        memory->Update();
        ASSERT_TRUE(PumpUntil([&] { return memory->paints() > decodedPaints; }));
        EXPECT_EQ(memory->state().view(), v::kMemoryDecoded);
        Shot(book, "memory_panel_decoded.png");
        ExpectRegisterScreenReadable(memory, memory->last_screen(), "memory decoded");
      }
    }
  }

  ExpectListedCutsMet();

  // A port's traces: the gain slider beside them.
  Strip(v::kIdChannel0 + 1);
  wxWindow* gain = Monitor()->controls(9145).front();
  ASSERT_TRUE(PumpUntil([&] {
    Settle();
    return gain->IsShownOnScreen();
  }));
  Expect(frame_, "port detail view with traces");
  Shot(Monitor(), "port_detail_traces.png");

  // The dialogs, shown where the program shows them.
  ExportDialogRunner() = [&](wxDialog& dialog) {
    dialog.Show();
    EXPECT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); })) << dialog.GetTitle();
    Expect(&dialog, dialog.GetTitle().utf8_string());
    dialog.Hide();
    return wxID_CANCEL;
  };
  RunExportMsg(frame_);
  RunExportData(frame_);
  RunExportStats(frame_);
  ExportDialogRunner() = nullptr;
  {
    MyPrefDlg preferences(frame_);
    preferences.Show();
    EXPECT_TRUE(PumpUntil([&] { return preferences.IsShownOnScreen(); }));
    wxBookCtrlBase* book = preferences.GetBookCtrl();
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
      book->SetSelection(page);
      // Once shown, the dialog grows to the height the page's rows need.
      EXPECT_TRUE(PumpUntil([&] {
        wxWindow* shown = book->GetCurrentPage();
        return shown->IsShownOnScreen() && shown->GetSize().y >= shown->GetBestSize().y;
      })) << page;
      nelvo::gui_test::Redraw(&preferences);
      Expect(&preferences, "preferences page " + book->GetPageText(page).utf8_string());
      Shot(&preferences, "preferences.png");
    }
    preferences.Hide();
  }
}
