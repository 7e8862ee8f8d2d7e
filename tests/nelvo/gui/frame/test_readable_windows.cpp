// Every window of the analyzer readable at the toolkit's real sizes: the
// real program on the simulated unit with a recorded trace open, each strip
// page, right-hand page, monitor item and notebook page, the export and
// preference dialogs; no clipped label or value, no slider below the
// toolkit's minimum, no control on a shown sibling unless stacked on
// purpose, painted texts inside their boxes, and no toolkit complaint.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/notebook.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/component_panel.h"
#include "nelvo/backend/views/exploded_list.h"
#include "nelvo/backend/views/list_rows.h"
#include "nelvo/backend/views/monitor_items.h"
#include "nelvo/backend/views/top_strip.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_pref_dlg.h"
#include "nelvo/gui/monitor/map_panel.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/nelvo/gui/readable_check.h"

namespace fs = std::filesystem;
namespace v = nelvo::views;
using nelvo::gui_test::Frame;
using nelvo::gui_test::Pump;

namespace {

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
  // The canvas's paint shows the strip page of its view.
  void Settle() {
    Pump();
    frame_->canvas()->Refresh();
    frame_->canvas()->Update();
    Pump();
    Monitor()->Refresh();
    Monitor()->Update();
    frame_->Refresh();
    frame_->Update();
    Pump();
  }
  // Records a short traffic with a parity error and unanswered writes,
  // saves it and opens it again.
  void RecordAndOpen() {
    const auto write = [](int dev, const char* reg, const char* data) {
      return "opcode=\"write\" DeviceAddress=\"" + std::to_string(dev) + "\" RegisterAddress=\"" + reg +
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
                 Frame(write(1, "0x0012", "0x33"), "Parity=\"invalid\"") + Frame(ping) +
                 Frame(write(2, "0x0030", "0x22")) + Frame(write(1, "0x0070", "0x00")) + Frame(ping) +
                 "</Generate>\r\n"));
    prompts_.answers = {xml.string()};
    MenuAndWait(kIdOpenTraffic);
    Strip(v::kIdRec);
    nelvo::BoardThread* board = frame_->canvas()->backend().board_thread();
    ASSERT_TRUE(TickUntil([&] { return board->Recording(); }));
    Settle();
    Shot(Top(), "strip_recording.png");
    // What the strip shows while recording: the indicator in front of REC.
    const wxImage strip = nelvo::gui_test::Screenshot(Top());
    const wxRect dot = Top()->control(v::kIdRecIndicator)->GetRect();
    EXPECT_TRUE(Top()->control(v::kIdRecIndicator)->IsShownOnScreen());
    EXPECT_TRUE(nelvo::gui_test::Near(strip, dot.x + dot.width / 2, dot.y + dot.height / 2, wxColour(255, 0, 0), 40))
        << "the REC indicator is not seen over its button";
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
  void Expect(wxWindow* root, const std::string& where) {
    for (const std::string& fault : nelvo::gui_test::UnreadableControls(root, kStacked))
      ADD_FAILURE() << where << ": " << fault;
  }
  void Shot(wxWindow* w, const char* name) {
    const char* dir = std::getenv("QVO_SHOT_DIR");
    if (dir != nullptr) nelvo::gui_test::Screenshot(w).SaveFile(std::string(dir) + "/" + name, wxBITMAP_TYPE_PNG);
  }
  // The painted list: each text inside its box, no box on another.
  void ExpectListReadable(const std::string& where) {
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
    if (v::g_listState.listKind != v::kListEnumeration && v::g_listState.listKind != v::kListInterrupt)
      EXPECT_GT(texts, 0) << where;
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

  // A painted picture's texts, each in its own font, lie apart.
  void ExpectPictureTextsApart(const v::MapPicture& picture) {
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
    }
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const auto& d) { return d.second == "Manufact.:"; }));
    for (size_t a = 0; a < drawn.size(); ++a)
      for (size_t b = a + 1; b < drawn.size(); ++b)
        EXPECT_FALSE(drawn[a].first.Intersects(drawn[b].first))
            << "\"" << drawn[a].second << "\" runs into \"" << drawn[b].second << "\"";
  }

  std::unique_ptr<nelvo::gui_test::ToolkitComplaints> complaints_;
};

}  // namespace

TEST_F(ReadableWindows, EveryWindowAndPageHoldsItsTexts) {
  frame_->SetClientSize(1550, 1100);
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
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
    if (kind == v::kIdErrors) Shot(Monitor(), "errors_L.png");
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
  }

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
      if (book->GetCurrentPage() == Monitor()->component_panel()) {
        Shot(book, "component_panel.png");
        ExpectPictureTextsApart(Monitor()->component_panel()->last_picture());
      }
    }
  }

  // The dialogs, shown where the program shows them.
  ExportDialogRunner() = [&](wxDialog& dialog) {
    dialog.Show();
    Pump();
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
    Pump();
    wxBookCtrlBase* book = preferences.GetBookCtrl();
    for (size_t page = 0; page < book->GetPageCount(); ++page) {
      book->SetSelection(page);
      Pump();
      Expect(&preferences, "preferences page " + book->GetPageText(page).utf8_string());
      Shot(&preferences, "preferences.png");
    }
    preferences.Hide();
  }
}
