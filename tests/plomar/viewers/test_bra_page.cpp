// The trace parser's "BRA Blocks" page under Xvfb: the data-port-0 stream
// rows, the choice that cuts a stream once, the class rows and their choice,
// stepping through a class with the command list and the frame view
// following, a stream filed by hand, the reset of a new load, the export
// through the File menu and a screenshot.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/trace/command_lists.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/bra_page.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/streams_page.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/trace/frame_view_fixture.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/trace/stream_toggles_trace.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/viewers/bra_frames.h"
#include "tests/plomar/viewers/page_shot.h"
#include "tests/plomar/viewers/parser_load.h"
#include "tests/plomar/viewers/parser_page_fixture.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using plomar::test::AddDevice;
using plomar::test::AddFrames;
using plomar::test::Owning;
using plomar::test::PutBits;
using ui::test::Pump;
using ui::test::PumpUntil;

constexpr uint8_t kDevice = 11;
constexpr size_t kFrames = 25;
constexpr uint32_t kBlocks = 20;

// The block frame f carries for stream 0 of device 11: reads in frames 4, 9
// and 17 (9 with a wrong header CRC), writes in 2, 5 and 8 (5 answered
// with NAK), idle elsewhere. Two data bytes: the block fills all 96 slots of
// a 48 x 2 frame.
std::vector<uint8_t> BlockBytes(size_t f) {
  const bool read = f == 4 || f == 9 || f == 17;
  const bool write = f == 2 || f == 5 || f == 8;
  if (!read && !write) return {};
  return plomar::test::ActiveBlockBytes(kDevice, write, static_cast<uint8_t>(f), {static_cast<uint8_t>(f), 0xAB},
                                        f == 9 ? 0x5A : 0, f == 5 ? 0x18 : 0x08);
}

// The CRC the header of frame f's block should carry.
uint8_t HeaderCrc(size_t f) {
  const std::vector<uint8_t> bytes = BlockBytes(f);
  return Module1::GetCRC(std::span<const uint8_t>(bytes.data(), 6));
}

class BraPageTest : public test::ParserPageTest {
 protected:
  void SetUp() override {
    OpenParser(3, {InstallFrameView, InstallStreamsPage, InstallBraPage});
    page_ = BraPageOf(*w_);
    ASSERT_NE(page_, nullptr);
  }

  // Device 3 (a port 1 stream and one port-0 stream of no frame) and device
  // 11 with three port-0 streams: 0 carries the blocks of BlockBytes, 1 owns
  // no slot, 2 has no frame. Listed as a finished load lists a trace.
  void Populate() {
    AddFrames(M(), kFrames);
    for (size_t f = 0; f < kFrames; ++f) PutBits(M().Frames[f], BlockBytes(f));
    Device& d3 = AddDevice(M(), 3, 1, {Owning(true, 0, kBlocks)});
    DataPort& p0 = d3.Ports.emplace_back();
    p0.Number = 0;
    p0.Streams = {Owning(true, 0, 0)};
    Device& d = AddDevice(M(), kDevice, 0, {Owning(true, 0, kBlocks), Owning(false, 0, kBlocks), Owning(true, 5, 5)});
    std::tie(d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5) =
        std::tuple{0x10, 0x02, 0x05, 0xAB, 0x00, 0x01};
    M().iNbrOfLanes = 1;
    M().flgFileDecoded = 1;
    M().flgResultsPending = 0;
    w_->InitFullList();
    w_->ScrollBarFull().SetRange(0, static_cast<int>(M().Frames.LastIndex()));
    Hooks().RefreshPages(*w_);
  }
  Stream& StreamOf(size_t k) { return M().CapturedDevices[1].Ports[0].Streams[k]; }

  ui::ScrollBar& Blocks() { return *w_->FindAs<ui::ScrollBar>("ScrollBarBlockCnt"); }
  std::vector<std::string> Items(const char* name) {
    std::vector<std::string> items;
    for (int i = 0; i < Popup(name).ListCount(); ++i) items.push_back(Popup(name).List(i));
    return items;
  }
  // The stream choice of device 11's stream k (rows: device 3's, then 11's).
  void Choose(int k) { Popup("PopDeviceDP0").SetListIndex(1 + k); }
  void ChooseClass(const std::string& prefix) {
    const std::vector<std::string> items = Items("PopBRAStats");
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].rfind(prefix, 0) == 0) {
        Popup("PopBRAStats").SetListIndex(static_cast<int>(i));
        return;
      }
    }
    ADD_FAILURE() << "no class row " << prefix;
  }
  std::vector<std::string> DataCells() {
    std::vector<std::string> cells;
    const ui::RowModel& rows = w_->ListboxDataBytes().Rows();
    for (int r = 0; r < rows.RowCount(); ++r)
      for (int c = 0; c < 8; ++c) cells.push_back(rows.Cell(r, c));
    return cells;
  }
  // The field labels that a reset writes, in page order.
  std::vector<std::string> FieldTexts() {
    std::vector<std::string> texts;
    for (const char* name : {"L_TargetDevice", "L_OpCode", "L_NbrOfBytes", "L_StartAddress", "L_HeaderCRC",
                             "L_HeaderResponse", "L_DataCRC", "L_FooterResponse"})
      texts.push_back(Text(name));
    return texts;
  }
  BraPage* page_ = nullptr;
};

const std::vector<std::string> kResetTexts = {"Target Device : n/a", "BRA OpCode : n/a",     "Number of bytes : n/a",
                                              "Start Address : n/a", "Header CRC n/a",       "Header Response : n/a",
                                              "Data CRC : n/a",      "Footer Response : n/a"};

TEST_F(BraPageTest, FreshPageAndStreamRows) {
  EXPECT_EQ(FieldTexts(), (std::vector<std::string>{"Target Device : n/a", "BRA Opcode : n/a", "Number of bytes : n/a",
                                                    "Start Address :n/a", "Header CRC : n/a", "Header Response : n/a",
                                                    "Data CRC : n/a", "Footer Response : n/a"}));
  EXPECT_EQ(Items("PopBRAStats"), (std::vector<std::string>{"All", "Idle", "Write", "Read", "Bad Write", "Bad Read"}));
  EXPECT_FALSE(Popup("PopBRAStats").Enabled());
  EXPECT_FALSE(Blocks().Enabled());
  EXPECT_EQ(Blocks().Maximum(), 100);
  EXPECT_EQ(Text("L_BlockCnt"), "0/1");
  EXPECT_EQ(Text("L_FrameID"), "-");
  EXPECT_TRUE(Items("PopDeviceDP0").empty());
  // No stream chosen: a step of the bar changes nothing.
  Blocks().SetEnabled(true);
  Blocks().SetValue(3);
  EXPECT_EQ(Text("L_BlockCnt"), "0/1");
  EXPECT_EQ(Text("L_FrameID"), "-");

  Populate();
  EXPECT_EQ(
      Items("PopDeviceDP0"),
      (std::vector<std::string>{"Slave 3 (Ea=0x000000000000), Stream 0", "Slave 11 (Ea=0x100205AB0001), Stream 0",
                                "Slave 11 (Ea=0x100205AB0001), Stream 1", "Slave 11 (Ea=0x100205AB0001), Stream 2"}));
  EXPECT_EQ(Popup("PopDeviceDP0").ListIndex(), -1);
  EXPECT_EQ(M().iBraSlaveID, -1);
}

TEST_F(BraPageTest, FirstChoiceCutsAndASecondDoesNot) {
  Populate();
  // The Registers page's device choice runs again after the accesses are found.
  ui::PopupMenu& devices = Popup("PopDeviceAddress");
  devices.AddRow("Slave 11: device");
  devices.SetListIndex(0);
  int reselected = 0;
  devices.Change = [&] { ++reselected; };

  Choose(0);
  Stream& s = StreamOf(0);
  EXPECT_EQ(s.flgBRA, 1);
  ASSERT_EQ(s.BRABlocks.size(), kBlocks);
  EXPECT_EQ(M().CapturedDevices[1].flgBRAExtracted, 1);
  EXPECT_EQ(reselected, 1);
  EXPECT_EQ(Items("PopBRAStats"),
            (std::vector<std::string>{"All (20)", "Idle (14)", "Active, Write (3)", "Active, Read (3)",
                                      "Active, bad Write (1)", "Active, bad Read (1)"}));
  EXPECT_EQ(Popup("PopBRAStats").ListIndex(), 0);
  EXPECT_TRUE(Popup("PopBRAStats").Enabled());
  EXPECT_TRUE(Blocks().Enabled());
  EXPECT_EQ((std::vector<int64_t>{M().iBraSlaveID, M().iBraPortID, M().iBraStreamID}), (std::vector<int64_t>{1, 0, 0}));
  EXPECT_EQ(M().iBraShow, 0);
  EXPECT_EQ(Blocks().Maximum(), 19);
  EXPECT_EQ(Text("L_BlockCnt"), "1/20");
  EXPECT_EQ(Text("L_FrameID"), "Block 1 in frame 0");
  EXPECT_EQ(Text("L_HeaderType"), "Header Type : Idle");
  EXPECT_EQ(FieldTexts(), kResetTexts);

  // Again, with the bar elsewhere: no second cut, the same rows, block 1.
  Blocks().SetValue(7);
  Choose(0);
  EXPECT_EQ(s.BRABlocks.size(), kBlocks);
  EXPECT_EQ(Items("PopBRAStats").size(), 6U);
  EXPECT_EQ(Blocks().Value(), 0);
  EXPECT_EQ(Text("L_FrameID"), "Block 1 in frame 0");
  EXPECT_EQ(reselected, 2);

  // A stream whose slots the frames never fill: idle blocks only.
  Choose(1);
  EXPECT_EQ(Items("PopBRAStats"), (std::vector<std::string>{"All (20)", "Idle (20)"}));
  EXPECT_EQ(M().iBraStreamID, 1);
}

TEST_F(BraPageTest, RowsThatNameNoStreamAreIgnored) {
  Populate();
  Choose(0);
  ui::PopupMenu& streams = Popup("PopDeviceDP0");
  // A device nobody answers to, a stream index past the port's streams (as a
  // row of an earlier trace), and no row at all.
  for (const char* row : {"Slave 9 (Ea=0x000000000000), Stream 0", "Slave 11 (Ea=0x100205AB0001), Stream 7"}) {
    streams.AddRow(row);
    streams.SetListIndex(streams.ListCount() - 1);
  }
  streams.SetListIndex(-1);
  EXPECT_EQ((std::vector<int64_t>{M().iBraSlaveID, M().iBraPortID, M().iBraStreamID}), (std::vector<int64_t>{1, 0, 0}));
  EXPECT_EQ(Items("PopBRAStats").size(), 6U);
  // While a load fills the model, a row of the previous trace is not taken.
  M().flgResultsPending = 1;
  Choose(1);
  EXPECT_EQ(M().iBraStreamID, 0);
  EXPECT_EQ(StreamOf(1).flgBRA, 0);
}

TEST_F(BraPageTest, ClassChoiceAndItsBlocks) {
  Populate();
  Choose(0);
  Blocks().SetValue(5);
  ChooseClass("Active, Read");
  EXPECT_EQ(M().iBraShow, 3);
  EXPECT_EQ(Blocks().Value(), 0);
  EXPECT_EQ(Blocks().Maximum(), 2);
  EXPECT_EQ(Text("L_BlockCnt"), "1/3");
  EXPECT_EQ(Text("L_FrameID"), "Block 5 in frame 4");
  EXPECT_EQ(Text("L_HeaderType"), "Header Type : Active");
  const std::string crc = Module1::CHex(HeaderCrc(4));
  const std::string dataCrc = Module1::CHex(Module1::GetCRC(std::vector<uint8_t>{4, 0xAB}));
  EXPECT_EQ(FieldTexts(),
            (std::vector<std::string>{"Target Device : 11", "BRA OpCode : Read", "Number of bytes : 2",
                                      "Start Address : 0x104", "Header CRC : 0x" + crc, "Header Response : 0x08 (ACK)",
                                      "Data CRC : 0x" + dataCrc, "Footer Response : 0x08 (ACK)"}));
  EXPECT_EQ(DataCells(), (std::vector<std::string>{"0x04", "0xAB", "", "", "", "", "", ""}));

  // The bad write class steps BRAWriteBad: block 6 alone.
  ChooseClass("Active, bad Write");
  EXPECT_EQ(M().iBraShow, 4);
  EXPECT_EQ(Blocks().Maximum(), 0);
  EXPECT_EQ(Text("L_BlockCnt"), "1/1");
  EXPECT_EQ(Text("L_FrameID"), "Block 6 in frame 5");
  EXPECT_EQ(Text("L_FooterResponse"), "Footer Response : 0x18 (ACK + NAK)");
  EXPECT_EQ(Text("L_OpCode"), "BRA OpCode : Write");

  // The bad read: the header CRC's error form.
  ChooseClass("Active, bad Read");
  const uint8_t good = HeaderCrc(9);
  EXPECT_EQ(Text("L_HeaderCRC"),
            "Header CRC : 0x" + Module1::CHex(good ^ 0x5A) + " (Error: should be 0x" + Module1::CHex(good) + ")");

  // A row naming no class changes nothing.
  Popup("PopBRAStats").AddRow("Something else");
  Popup("PopBRAStats").SetListIndex(Popup("PopBRAStats").ListCount() - 1);
  EXPECT_EQ(M().iBraShow, 5);
  EXPECT_EQ(Text("L_FrameID"), "Block 10 in frame 9");
}

TEST_F(BraPageTest, SteppingMovesTheListAndTheFrameView) {
  Populate();
  FrameView* view = FrameViewOf(*w_);
  ASSERT_NE(view, nullptr);
  w_->TabPanelCmd().SetValue(0);
  Choose(0);
  ChooseClass("Active, Read");
  const ui::Picture* before = view->FramePicture();
  Blocks().SetValue(1);
  EXPECT_EQ(Text("L_BlockCnt"), "2/3");
  EXPECT_EQ(Text("L_FrameID"), "Block 10 in frame 9");
  EXPECT_EQ(M().iFrameID, 9U);
  EXPECT_EQ(w_->ScrollBarFull().Value(), 9);
  EXPECT_EQ(M().iFullFrameIndex, 9);
  EXPECT_EQ(M().iFullSelected, 9);
  EXPECT_EQ(w_->ListboxFull().Rows().ListIndex(), 0);
  EXPECT_NE(view->FramePicture(), before);
  // Neither tab panel changes its page.
  EXPECT_EQ(w_->TabPanelAnalyzer().Value(), 3);
  EXPECT_EQ(w_->TabPanelCmd().Value(), 0);

  // A real click at the bar's far end: the class's last block, once.
  ChooseClass("All");
  wxWindow* bar = Blocks().Widget();
  EXPECT_TRUE(ui::test::Drawn(bar));
  qvo::test::Input sim;
  EXPECT_TRUE(sim.MouseMove(
      bar->ClientToScreen(wxPoint(bar->GetClientSize().GetWidth() - 3, bar->GetClientSize().GetHeight() / 2))));
  EXPECT_TRUE(sim.MouseClick());
  PumpUntil([this] { return Blocks().Value() != 0; });
  const int v = Blocks().Value();
  ASSERT_GT(v, 0);
  EXPECT_EQ(Text("L_BlockCnt"), std::to_string(v + 1) + "/20");
  EXPECT_EQ(M().iFrameID, static_cast<uint32_t>(v));
  EXPECT_EQ(w_->ScrollBarFull().Value(), v);
}

TEST_F(BraPageTest, StreamWithoutBlocks) {
  Populate();
  Choose(0);
  Choose(2);
  EXPECT_EQ(Items("PopBRAStats"), (std::vector<std::string>{"All (0)"}));
  EXPECT_FALSE(Blocks().Enabled());
  EXPECT_GE(Blocks().Maximum(), Blocks().Minimum());
  EXPECT_EQ(Text("L_BlockCnt"), "0/1");
  EXPECT_EQ(Text("L_FrameID"), "");
  EXPECT_EQ(Text("L_HeaderType"), "Header Type : n/a");
  EXPECT_EQ(FieldTexts(), kResetTexts);
  EXPECT_TRUE(DataCells().empty());
  // Steps of the bar show nothing that does not exist.
  Blocks().SetValue(1);
  EXPECT_EQ(Text("L_FrameID"), "");
}

TEST_F(BraPageTest, HandFiledPortZeroStreamAppears) {
  Populate();
  Popup("PopDevAddr").SetListIndex(kDevice - 1);
  Popup("PopPortNbr").SetListIndex(0);
  w_->FindAs<ui::TextField>("T_StartFrame")->SetText("10");
  w_->FindAs<ui::TextField>("T_SampleInterval")->SetText("96");
  StreamsPageOf(*w_)->B_CreateNewStream_Action();
  ASSERT_EQ(M().CapturedDevices[1].Ports[0].Streams.size(), 4U);
  EXPECT_EQ(Items("PopDeviceDP0").back(), "Slave 11 (Ea=0x100205AB0001), Stream 3");
  Choose(3);
  EXPECT_EQ(StreamOf(3).iStartFrame, 10U);
  EXPECT_EQ(StreamOf(3).BRABlocks.size(), StreamOf(3).iEndFrame - 10);
  EXPECT_EQ(Text("L_FrameID"), "Block 1 in frame 10");
}

TEST_F(BraPageTest, NewLoadResetsThePage) {
  Populate();
  Choose(0);
  ChooseClass("Active, Write");
  Blocks().SetValue(2);
  ASSERT_EQ(Text("L_FrameID"), "Block 9 in frame 8");
  // A reset, as an import starts it: no block of the old capture is shown.
  Hooks().ClearBRAControls(*w_);
  EXPECT_EQ(M().iFrameID, 8U);
  EXPECT_EQ(Text("L_FrameID"), "");

  Choose(0);
  // A capture of PINGs only, loaded through the File menu.
  std::vector<plomar::test::KtrRecord> records(6);
  for (size_t i = 0; i < records.size(); ++i) records[i].ns = static_cast<uint32_t>(7813 * (i + 1));
  ASSERT_TRUE(test::LoadThroughMenu(*w_, dialogs_, base_.path() / "pings.ktr", records));
  ASSERT_EQ(M().Frames.size(), 6U);
  EXPECT_TRUE(Items("PopDeviceDP0").empty());
  EXPECT_TRUE(Items("PopBRAStats").empty());
  EXPECT_FALSE(Popup("PopBRAStats").Enabled());
  EXPECT_FALSE(Blocks().Enabled());
  EXPECT_EQ(Blocks().Value(), 0);
  EXPECT_EQ(Text("L_BlockCnt"), "0/1");
  EXPECT_EQ(Text("L_FrameID"), "");
  EXPECT_EQ(FieldTexts(), kResetTexts);
  EXPECT_TRUE(DataCells().empty());
  // The header type of the last block shown goes with the other details.
  EXPECT_EQ(Text("L_HeaderType"), "Header Type : n/a");
  EXPECT_EQ(M().iBraSlaveID, -1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BraPageTest, ImportEndingAfterAChoiceResetsIt) {
  Populate();
  // An import keeps the old capture until its end, and its rows stay
  // offered meanwhile: a choice then names a stream of the replaced capture.
  Hooks().ClearBRAControls(*w_);
  Choose(0);
  ASSERT_EQ(M().iBraSlaveID, 1);
  Hooks().RefreshPages(*w_);
  EXPECT_EQ(M().iBraSlaveID, -1);
  EXPECT_TRUE(Items("PopBRAStats").empty());
  EXPECT_FALSE(Blocks().Enabled());
  EXPECT_EQ(Text("L_FrameID"), "");
  EXPECT_EQ(Items("PopDeviceDP0").size(), 4U);
}

TEST_F(BraPageTest, ExportThroughTheFileMenu) {
  Populate();
  const fs::path file = base_.path() / "blocks.csv";
  // No stream chosen: no dialog.
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentBRABlocks"));
  EXPECT_TRUE(dialogs_.requests().empty());

  Choose(0);
  ChooseClass("Idle");
  dialogs_.QueuePath(file.string());
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentBRABlocks"));
  ASSERT_EQ(dialogs_.requests().size(), 1U);
  const auto& save = dialogs_.requests()[0];
  EXPECT_EQ(save.kind, "save");
  EXPECT_EQ(save.proposed_name, "BRA_Blocks.csv");
  ASSERT_EQ(save.types.size(), 1U);
  EXPECT_EQ(save.types[0].name, "BRA Block Content");
  EXPECT_EQ(save.types[0].extensions, (std::vector<std::string>{"csv", "txt"}));
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every block of the stream, whatever class is chosen.
  EXPECT_EQ(text.rfind("Block,1,20\r\nFrame,0\r\nHeader Type,0,Idle\r\nBlock,2,20\r\n", 0), 0U);
  size_t blocks = 0;
  for (size_t at = 0; (at = text.find("\r\nBlock,", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks + 1, kBlocks);
  EXPECT_NE(text.find("Header CRC,0x" + Module1::CHex(HeaderCrc(9) ^ 0x5A) + ",Invalid,0x" +
                      Module1::CHex(HeaderCrc(9)) + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(Messages().empty());

  // A selection left naming no stream: the message, and the file as it was.
  M().iBraStreamID = 9;
  dialogs_.QueuePath(file.string());
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentBRABlocks"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(kWriteFailureMessage)}));
  std::ifstream again(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), text);
  // A folder that is not there: the same message.
  M().iBraStreamID = 0;
  dialogs_.QueuePath((base_.path() / "gone" / "blocks.csv").string());
  ASSERT_TRUE(w_->Menu().Dispatch("FileExportCurrentBRABlocks"));
  EXPECT_EQ(Messages().size(), 2U);
  // No file given.
  EXPECT_EQ(Hooks().FileSaveBRABlocks(*w_, fs::path()), -1);
}

// The page without the Data Streams page, whose list describes every stream.
class BraPageManyStreams : public test::ParserPageTest {
 protected:
  void SetUp() override { OpenParser(3, {InstallFrameView, InstallBraPage}); }
  std::vector<std::string> Items(const char* name) {
    std::vector<std::string> items;
    for (int i = 0; i < Popup(name).ListCount(); ++i) items.push_back(Popup(name).List(i));
    return items;
  }
};

// The toggle trace, 50,000 port-0 streams: the pop-up offers them in ranges
// of rows, opens at once, and the last stream, picked through it with the
// keyboard, shows its own blocks.
TEST_F(BraPageManyStreams, LastOfFiftyThousandStreamsPickedThroughThePopup) {
  const fs::path path = base_.path() / "toggles.ktr";
  const std::vector<uint64_t> commands = plomar::test::ToggleCommands(100000);
  ASSERT_TRUE(plomar::test::WriteToggleTrace(path, commands));
  dialogs_.QueuePath(path.string());
  ASSERT_TRUE(w_->Menu().Dispatch("FileOpenKTRCapture"));
  ASSERT_TRUE(PumpUntil([&] {
    return w_->TaskLoadKtr().GetState() == ui::Thread::State::NotRunning && M().Frames.size() == commands.size() &&
           M().flgResultsPending == 0 && !w_->L_ProgressImport().Visible();
  }));
  ASSERT_EQ(M().CapturedDevices.size(), 1U);
  const auto& ports = M().CapturedDevices[0].Ports;
  int64_t port = -1;
  for (size_t p = 0; p < ports.size(); ++p)
    if (ports[p].Number == 0) port = static_cast<int64_t>(p);
  ASSERT_GE(port, 0);
  const auto& streams = ports[static_cast<size_t>(port)].Streams;
  ASSERT_EQ(streams.size(), 50000U);
  const int64_t last = static_cast<int64_t>(streams.size()) - 1;
  ASSERT_LE(static_cast<size_t>(Popup("PopDeviceDP0").ListCount()), kDP0RowsShown);

  ui::PopupMenu& pop = Popup("PopDeviceDP0");
  ASSERT_TRUE(pop.Widget()->IsShownOnScreen());
  auto* combo = static_cast<GtkWidget*>(pop.Widget()->GetHandle());
  ASSERT_TRUE(GTK_IS_COMBO_BOX(combo));
  const auto popup_shown = [combo] {
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    return shown == TRUE;
  };
  qvo::test::Input sim;
  // The keyboard opens the pop-up, End and Return pick its last row. The
  // pointer stands clear of the menu: a click's release, or the pointer
  // under the opening menu, read late on a busy machine, would pick another.
  const auto pick_last_row = [&] {
    wxWindow* widget = pop.Widget();
    const wxRect screen = wxGetClientDisplayRect();
    const int left = widget->GetScreenPosition().x;
    const int away = left - screen.x > screen.GetRight() - (left + widget->GetSize().x) ? screen.x + 2 : screen.GetRight() - 2;
    ASSERT_TRUE(sim.MouseMove(away, screen.y + 2));
    widget->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == widget; }));
    ASSERT_TRUE(sim.Char(WXK_SPACE));
    ASSERT_TRUE(PumpUntil(popup_shown));
    ASSERT_TRUE(sim.Char(WXK_END));
    ASSERT_TRUE(sim.Char(WXK_RETURN));
    ASSERT_TRUE(PumpUntil([&] { return !popup_shown(); }));
  };
  // The last range first, then the last stream of it.
  pick_last_row();
  ASSERT_TRUE(PumpUntil([&] { return pop.ListCount() > 0 && pop.List(0) == kDP0AllStreamsRow; }));
  EXPECT_EQ(pop.List(pop.ListCount() - 1), "Slave 2 (Ea=0x000000000000), Stream 49999");
  EXPECT_EQ(M().iBraStreamID, -1);
  pick_last_row();
  ASSERT_TRUE(PumpUntil([&] { return M().iBraStreamID == last; })) << M().iBraStreamID;
  EXPECT_EQ(M().iBraPortID, port);
  const Stream& s = streams[static_cast<size_t>(last)];
  ASSERT_FALSE(s.BRABlocks.empty());
  EXPECT_EQ(Items("PopBRAStats").front(), "All (" + std::to_string(s.BRABlocks.size()) + ")");
  EXPECT_EQ(Text("L_BlockCnt"), "1/" + std::to_string(s.BRABlocks.size()));
  EXPECT_EQ(Text("L_FrameID"), "Block 1 in frame " + std::to_string(s.iStartFrame));
  // The chosen stream's row, and the caption beside it, read whole.
  EXPECT_TRUE(ui::test::Drawn(pop.Widget()));
  EXPECT_EQ(ui::test::WholeTextCut(pop.Widget()), "") << pop.Text();
  EXPECT_EQ(ui::test::WholeTextCut(w_->Find("Label6")->Widget()), "");
  EXPECT_TRUE(test::ShootAnalyzerPages(*w_, "bra_page_many_streams.png").image.IsOk());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BraPageTest, Screenshot) {
  Populate();
  Choose(0);
  ChooseClass("Active, bad Read");
  const test::PageShot shot = test::ShootAnalyzerPages(*w_, "bra_page.png");
  ASSERT_TRUE(shot.image.IsOk());
  // The first data cell holds dark text on the list's light ground.
  wxWindow* body = w_->ListboxDataBytes().Body();
  const wxPoint cell = shot.At(body);
  const int width = body->GetClientSize().GetWidth() / 8;
  EXPECT_GT(test::DarkPixels(shot.image, cell.x, cell.y, width, w_->ListboxDataBytes().RowHeight()), 5);
}

// A block whose header CRC is wrong: its header type, target, opcode, byte
// count and "(Err)" CRC read whole, as do the page's pop-ups and lists.
TEST_F(BraPageTest, EveryTextReadableAtABlockWithACorruptedCrc) {
  ui::test::DrawnTextLog drawn;
  Populate();
  Choose(0);
  ChooseClass("Active, bad Read");
  ASSERT_TRUE(PumpUntil([&] { return Text("L_HeaderCRC").find("Error") != std::string::npos; }))
      << Text("L_HeaderCRC");
  drawn.SetContext("BRA page");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  // The field labels read whole, and no separator line lies over them.
  const char* const fields[] = {"L_HeaderType", "L_TargetDevice", "L_OpCode", "L_NbrOfBytes", "L_StartAddress",
                                "L_HeaderCRC", "L_HeaderResponse", "L_DataCRC", "L_FooterResponse", "L_FrameID"};
  for (const char* name : fields) {
    wxWindow* label = w_->Find(name)->Widget();
    EXPECT_EQ(ui::test::WholeTextCut(label), "") << name;
    for (const char* line : {"Separator1", "Separator2", "Separator3", "Separator4", "Separator5"}) {
      wxWindow* separator = w_->Find(line)->Widget();
      EXPECT_FALSE(label->GetRect().Intersects(separator->GetRect()))
          << name << " " << Text(name) << " under " << line;
    }
  }
  // On top for the picture, which waits until it is drawn.
  w_->Frame()->Raise();
  EXPECT_TRUE(test::ShootAnalyzerPages(*w_, "readable_parser_bra_page.png").image.IsOk());
}

}  // namespace
}  // namespace plomar::viewers
