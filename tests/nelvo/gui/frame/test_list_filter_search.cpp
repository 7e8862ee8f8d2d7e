// The main road through the lists, in the real program on the simulated
// unit, driven through its windows: traffic compiled, played and recorded,
// saved and opened again; the Synthetic, Detailed and Bank/SSP lists; the filter
// page's Include and Off; the strip's search field. What the lists show is
// held against an independent reading of the decoder's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"

namespace fs = std::filesystem;
namespace v = nelvo::views;
using nelvo::gui_test::Frame;
using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
  }
  return out;
}

std::vector<uint32_t> Numbers(const std::string& text) {
  std::vector<uint32_t> out;
  std::istringstream in(text);
  for (uint32_t n; in >> n;) out.push_back(n);
  return out;
}

// Reads sf.idx with Python's struct: "writes DEV" gives the frame numbers
// of the frame records that write to device DEV; "at" the frame numbers of
// the records at the byte offsets read from standard input.
constexpr const char* kReader =
    "import struct,sys\n"
    "sf=open(sys.argv[1],'rb').read()\n"
    "frame=lambda o: struct.unpack_from('<I',sf,o+16)[0]\n"
    "if sys.argv[2]=='writes':\n"
    "  dev=int(sys.argv[3])\n"
    "  for o in range(0,len(sf)-135,136):\n"
    "    flags=struct.unpack_from('<I',sf,o+0x20)[0]; cls=struct.unpack_from('<I',sf,o+0x1c)[0]\n"
    "    if sf[o+8]==2 and flags&0x10 and cls&(1<<dev): print(frame(o))\n"
    "elif sys.argv[2]=='frames':\n"
    "  for o in range(0,len(sf)-135,136):\n"
    "    if sf[o+8]==2: print(frame(o))\n"
    "elif sys.argv[2]=='messages':\n"
    "  for o in range(0,len(sf)-135,136):\n"
    "    flags,=struct.unpack_from('<I',sf,o+0x20); cls,=struct.unpack_from('<I',sf,o+0x1c)\n"
    "    hi,lo=struct.unpack_from('<II',sf,o+0x38); t='%u%06u'%(hi,lo)\n"
    "    dev=(cls&0xffff).bit_length()-1\n"
    "    if sf[o+8]!=2: continue\n"
    "    if flags&0x4: print('Ping '+t)\n"
    "    elif flags&0x10: print('Write 0x%x %s'%(dev,t))\n"
    "    elif flags&0x8: print('Read 0x%x %s'%(dev,t))\n"
    "else:\n"
    "  for line in sys.stdin:\n"
    "    if line.strip(): print(frame(int(line)))\n";

class ListsOnUnit : public nelvo::gui_test::FileMenuOnUnit {
 protected:
  MyTopLabels* Top() { return frame_->top_labels(); }
  MyMonitorPanel* Monitor() { return frame_->monitor_panel(); }
  // What the press queued runs before the next step; what it starts off the
  // window is waited for by the caller.
  void Press(wxWindow* parent, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(parent->FindWindow(id));
    parent->GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  void Strip(int id) { Press(Top(), id); }
  void Tick(int id) {
    auto* box = dynamic_cast<wxCheckBox*>(frame_->right_labels()->filter_page().control(id));
    ASSERT_NE(box, nullptr);
    box->SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(1);
    box->GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  // Waits for the filter or search worker and the repaint it asks for; what
  // the delivery queued runs before the frame is asked for.
  void Settle() {
    ASSERT_TRUE(TickUntil([&] { return !frame_->canvas()->index_jobs_busy(); }));
    Pump(1);
    nelvo::gui_test::Redraw(Monitor());
  }
  std::vector<uint32_t> Heads() {
    std::vector<uint32_t> out;
    for (const v::Item& i : Monitor()->last_screen().items)
      if (i.shape == v::Shape::kRowHead && i.label.find("Frame") != std::string::npos)
        out.push_back(static_cast<uint32_t>(std::stoul(i.value)));
    return out;
  }
  std::vector<std::string> Values(const std::string& label) {
    std::vector<std::string> out;
    for (const v::Item& i : Monitor()->last_screen().items)
      if (i.label == label) out.push_back(i.value);
    return out;
  }
  std::string Reader(const std::string& args, const std::string& input = "", const char* file = "sf.idx") {
    const fs::path script = Base("reader.py");
    std::ofstream(script) << kReader;
    const fs::path sf = base_.path() / "tmp" / file;
    return Shell(input + "/usr/bin/python3 " + script.string() + " " + sf.string() + " " + args);
  }
  static std::string Css(const wxImage& shot, int x, int y) {
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y))
        .GetAsString(wxC2S_CSS_SYNTAX)
        .utf8_string();
  }
  void Save(const wxImage& shot, const char* name) {
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) shot.SaveFile(std::string(dir) + "/" + name, wxBITMAP_TYPE_PNG);
  }
};

}  // namespace

TEST_F(ListsOnUnit, RecordedTraceThroughTheListsTheFilterAndTheSearch) {
  frame_->SetClientSize(1500, 1150);  // the whole trace on one page
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const auto write = [](int dev, const char* reg, const char* data) {
    return "opcode=\"write\" DeviceAddress=\"" + std::to_string(dev) + "\" RegisterAddress=\"" + reg + "\" Data=\"" +
           data + "\"";
  };
  const auto read = [](int dev, const char* reg) {
    return "opcode=\"read\" DeviceAddress=\"" + std::to_string(dev) + "\" RegisterAddress=\"" + reg +
           "\" Data=\"0x00\"";
  };
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  // Writes and reads to devices 1 and 2, a bank switch (register 0x70), an
  // enumeration read (0x50) and a write sent with a wrong parity bit. The
  // switch writes 0x00, the shape every frame here has (48 rows, 2 columns):
  // the value written to a frame control register is the shape of the frames
  // that follow, and the unit frames them by it.
  const fs::path xml = Base("traffic.xml");
  ASSERT_TRUE(platform::AtomicWrite(
      xml,
      "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n"
      "</Init>\r\n" +
          Frame(ping) + Frame(write(1, "0x0010", "0x11")) + Frame(read(2, "0x0020")) +
          Frame(write(1, "0x0012", "0x33"), "Parity=\"invalid\"") + Frame(ping) + Frame(write(2, "0x0030", "0x22")) +
          Frame(read(1, "0x0050")) + Frame(write(1, "0x0070", "0x00")) + Frame(ping) + "</Generate>\r\n"));
  prompts_.answers = {xml.string()};
  MenuAndWait(kIdOpenTraffic);

  Strip(v::kIdRec);
  nelvo::BoardThread* board = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return board->Recording(); }));
  Strip(v::kIdPlay);
  ASSERT_TRUE(TickUntil([&] { return nelvo::GeneratorStopped.load() == 1; }));
  Strip(v::kIdClear);
  ASSERT_TRUE(TickUntil([&] { return Top()->info_text() == "CLEAR" && Files().Pending() == 0; }));
  prompts_.answers = {Base("recorded").string()};
  Menu(kIdSaveTrace);
  ASSERT_TRUE(platform::Exists(Base("recorded.ktr")));
  prompts_.answers = {Base("recorded.ktr").string()};
  MenuAndWait(kIdOpenTrace);
  ASSERT_EQ(Files().LastResult(), 0);
  ASSERT_TRUE(prompts_.told.empty());

  // Synthetic: one row per frame in play order. A trace opens on its last
  // page; Home goes to its start.
  ASSERT_EQ(v::g_listState.listKind, v::kListSynthetic);
  frame_->canvas()->OnKey(WXK_HOME);
  Settle();
  ASSERT_TRUE(Monitor()->shown());
  // Every frame the unit played, in play order.
  const std::vector<uint32_t> all = Heads();
  ASSERT_EQ(all, Numbers(Reader("frames")));
  EXPECT_EQ(all.size(), 9u);
  for (size_t n = 0; n < all.size(); ++n) EXPECT_EQ(all[n], n + 1);
  const std::vector<std::string> played = {"0 Ping",  "3 Write", "2 Read",  "3 Write", "0 Ping",
                                           "3 Write", "2 Read",  "3 Write", "0 Ping"};
  EXPECT_EQ(Values("Opcode"), played);
  const int line = v::MetricsForSize(nelvo::settings::ListText().text_size).lineHeight;
  std::optional<v::Item> firstHead;  // a copy: the next paint replaces the screen
  for (const v::Item& i : Monitor()->last_screen().items)
    if (i.shape == v::Shape::kRowHead && !firstHead) firstHead = i;
  ASSERT_TRUE(firstHead);
  const wxImage listShot = nelvo::gui_test::Screenshot(Monitor());
  Save(listShot, "lists_synthetic.png");
  EXPECT_EQ(Css(listShot, firstHead->x + 4, firstHead->y + line), "rgb(0, 0, 255)");

  // Detailed: two rows per frame, the same frames.
  Strip(v::kIdDetailed);
  Settle();
  EXPECT_EQ(v::g_listState.listKind, v::kListDetailed);
  EXPECT_EQ(Heads().front(), 1u);

  // Bank/SSP: the pings (each with its SSP) and the switch to bank 1, the
  // bank cell of the device it addressed in the addressed colour.
  Strip(v::kIdBankSsp);
  Settle();
  EXPECT_EQ(v::g_listState.listKind, v::kListBankSsp);
  const std::vector<uint32_t> bankRows = {1, 5, 8, 9};
  EXPECT_EQ(Heads(), bankRows);
  EXPECT_EQ(Numbers(Reader("frames", "", "ssp.idx")), bankRows);
  EXPECT_EQ(Values("BANK SWITCH"), std::vector<std::string>{"--> 1"});
  EXPECT_EQ(Values("Ping ").size(), bankRows.size() - 1);
  EXPECT_EQ(Values("SSP").size(), bankRows.size() - 1);  // the badges
  std::optional<v::Item> bankCell;
  {
    const std::vector<v::Item>& items = Monitor()->last_screen().items;
    const auto tag = std::find_if(items.begin(), items.end(), [](const v::Item& i) { return i.label == "BANK SWITCH"; });
    ASSERT_NE(tag, items.end());
    const auto cell = std::find_if(tag, items.end(), [](const v::Item& i) { return i.label == "1"; });
    ASSERT_NE(cell, items.end());
    bankCell = *cell;
  }
  EXPECT_TRUE(bankCell->style == 92 || bankCell->style == 94) << bankCell->style;
  const wxImage bankShot = nelvo::gui_test::Screenshot(Monitor());
  Save(bankShot, "lists_bank_ssp.png");
  EXPECT_EQ(Css(bankShot, bankCell->x + 2, bankCell->y + line + 2), "rgb(200, 255, 0)");

  // The filter page: "Write", device "1", "Include" leave device 1's writes.
  Strip(v::kIdSynthetic);
  Strip(v::kIdFilter);
  nelvo::gui::FilterPage& page = frame_->right_labels()->filter_page();
  Tick(6068);  // "Write"
  Press(frame_->right_labels(), v::kIdFilterDevice0 + 1);
  Press(frame_->right_labels(), v::kIdFilterInclude);
  EXPECT_EQ(page.state().mode, v::kFilterInclude);
  Settle();
  const std::vector<uint32_t> device1Writes = Numbers(Reader("writes 1"));
  ASSERT_FALSE(device1Writes.empty());
  EXPECT_EQ(device1Writes, (std::vector<uint32_t>{2, 4, 8}));
  EXPECT_TRUE(v::g_listState.filterOn);
  EXPECT_EQ(Heads(), device1Writes);
  for (const std::string& d : Values("Device Address")) EXPECT_EQ(d, "1 (0x1)");
  const wxImage filteredShot = nelvo::gui_test::Screenshot(Monitor());
  Save(filteredShot, "lists_filtered.png");
  // The parity error keeps its red band in the filtered list, above the
  // second row.
  std::optional<v::Item> band, parity;
  for (const v::Item& i : Monitor()->last_screen().items) {
    if (i.shape == v::Shape::kBand) band = i;
    if (i.shape == v::Shape::kRowHead && i.value == "4") parity = i;
  }
  ASSERT_TRUE(band && parity);
  EXPECT_EQ(band->y + 2, parity->y);
  EXPECT_EQ(Css(filteredShot, band->x + band->w / 2, band->y + 1), "rgb(255, 100, 100)");

  // Off: the whole trace again, from the time the filtered list showed.
  Press(frame_->right_labels(), v::kIdFilterOff);
  Settle();
  EXPECT_FALSE(v::g_listState.filterOn);
  EXPECT_EQ(Heads(), std::vector<uint32_t>(all.begin() + 1, all.end()));
  // A trace opened while the filter is on shows all of its records.
  Press(frame_->right_labels(), v::kIdFilterInclude);
  Settle();
  ASSERT_EQ(Heads(), device1Writes);
  prompts_.answers = {Base("recorded.ktr").string()};
  MenuAndWait(kIdOpenTrace);
  ASSERT_EQ(Files().LastResult(), 0);
  ASSERT_TRUE(prompts_.told.empty()) << prompts_.told.front();
  frame_->canvas()->OnKey(WXK_HOME);
  Settle();
  EXPECT_FALSE(v::g_listState.filterOn);
  EXPECT_EQ(page.state().mode, v::kFilterOff);
  EXPECT_EQ(page.control(v::kIdFilterDevice0 + 1)->GetBackgroundColour(), wxColour(230, 230, 230));
  EXPECT_EQ(Heads(), all);

  // "write" and Enter in the search field: the Search list holds exactly
  // the lines grep finds in search.txt.
  auto* field = dynamic_cast<wxTextCtrl*>(Top()->control(v::kIdSearchField));
  ASSERT_NE(field, nullptr);
  field->SetValue("write");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, v::kIdSearchField);
  enter.SetEventObject(field);
  Top()->GetEventHandler()->ProcessEvent(enter);
  Settle();
  EXPECT_EQ(v::g_listState.listKind, v::kListSearch);
  const fs::path txt = base_.path() / "tmp" / "search.txt";
  const std::vector<uint32_t> grepped =
      Numbers(Reader("at", "cut -c17-24,26- " + txt.string() + " | grep -F write | cut -c1-8 | "));
  ASSERT_FALSE(grepped.empty());
  EXPECT_EQ(Heads(), grepped);
  const wxImage searchShot = nelvo::gui_test::Screenshot(Monitor());
  Save(searchShot, "lists_search.png");
  EXPECT_EQ(Css(searchShot, Monitor()->GetClientSize().x - 40, Monitor()->GetClientSize().y - 40),
            "rgb(200, 200, 190)");

  // File > Export Msg with the dialog's defaults: one CSV line per ping,
  // read and write, as Python reads them from sf.idx.
  const fs::path csv = Base("messages.csv");
  ExportDialogRunner() = [&](wxDialog& dialog) {
    if (auto* msg = dynamic_cast<ExportMsgDlg*>(&dialog)) msg->path()->SetValue(csv.string());
    return wxID_OK;
  };
  Menu(kIdExportMsg);
  ExportDialogRunner() = nullptr;
  ASSERT_TRUE(prompts_.told.empty() || prompts_.told.back().find("rror") == std::string::npos);
  std::string exported, writeLine;
  std::istringstream lines(platform::ReadFile(csv).value_or(""));
  for (std::string l; std::getline(lines, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();  // the file has DOS line ends
    if (l.empty() || l[0] == ';') continue;
    std::vector<std::string> f;
    std::istringstream cells(l);
    for (std::string c; std::getline(cells, c, ',');) f.push_back(c.substr(c.find_first_not_of(' ')));
    if (f.front() == "Write" && writeLine.empty()) writeLine = l;
    exported += f.front() == "Ping" ? "Ping " + f.back() + "\n" : f.front() + " " + f[1] + " " + f.back() + "\n";
  }
  EXPECT_EQ(exported, Reader("messages"));
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), static_cast<long>(all.size()));
  EXPECT_EQ(writeLine.substr(0, 22), "Write,0x1,0x0010,0x11,");
}
