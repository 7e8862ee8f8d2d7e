// The data stream viewer under Xvfb: the trace parser's extraction opens it on
// a stream of a capture built here; the sample table, the stream panel, the
// pattern errors, browsing, the context menu into the parser, decimation,
// exports and closing while a worker runs.
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/viewers/data_stream_view_fixture.h"
#include "tests/support/wait.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

using stream_view_test::DataStreamViewTest;
using stream_view_test::PcmSpec;
using stream_view_test::AddPcmStream;
using stream_view_test::AddPdmStream;
namespace fs = std::filesystem;
using ui::test::PumpUntil;

TEST_F(DataStreamViewTest, MenuItemExtractsAndOpensThePcmStream) {
  PcmSpec spec;
  spec.value = [](int b, int k) { return k == 0 ? static_cast<uint32_t>(b == 0 ? 0 : 0x8000 + b) : 0x7FFFU; };
  File({AddPcmStream(Model(), spec)});
  Module1::SetResourcesFolder(base_.path() / "no such folder");

  ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  EXPECT_EQ(parser_->L_ProgressImport().Text(), "Sample Extraction...");
  EXPECT_TRUE(parser_->L_ProgressImport().Visible());
  ASSERT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(DataStreamViewIfOpen()); }));
  DataStreamView& v = *DataStreamViewIfOpen();
  WaitReady(v);

  EXPECT_EQ(parser_->Timer2().GetMode(), ui::Timer::Mode::Off);
  EXPECT_FALSE(parser_->L_ProgressImport().Visible());
  EXPECT_EQ(Model().flgShowDataStream, 1);
  EXPECT_EQ(StreamOf(0).flgPCM, 1);
  EXPECT_EQ(v.Title(), "Data Stream View");

  ui::VirtualListBox& list = v.ListboxData();
  ASSERT_EQ(list.ColumnCount(), 4);
  EXPECT_EQ(list.Heading(0), "Block ID");
  EXPECT_EQ(list.Heading(1), "RT");
  EXPECT_EQ(list.Heading(2), "Ch 1");
  EXPECT_EQ(list.Heading(3), "Ch 3");
  EXPECT_EQ(list.ColumnWidthsActual(), (std::vector<int>{80, 30, 74, 74}));
  for (int j = 0; j < 8; ++j) {
    const bool on = j == 0 || j == 2;
    EXPECT_EQ(v.CB_Channel(j)->Enabled(), on) << j;
    EXPECT_EQ(v.CB_Channel(j)->Value(), on) << j;
    EXPECT_EQ(v.RectChannel(j)->Enabled(), on) << j;
    EXPECT_EQ(v.iTraceEnable[static_cast<size_t>(j)], on ? 1 : 0) << j;
  }
  EXPECT_EQ(v.CB_Channel(8), nullptr);
  EXPECT_FALSE(v.CB_ConvertPDM().Visible());
  EXPECT_FALSE(v.L_TestMode().Visible());
  EXPECT_FALSE(v.L_Errors().Visible());

  // 473 pixels of 20-pixel rows: 22 rows from block 0, which is selected.
  EXPECT_EQ(v.TableRows(), 22);
  EXPECT_EQ(v.RowCells(0), (std::vector<std::string>{"0", "RT", "0x0", "0x7FFF0000"}));
  EXPECT_EQ(v.RowCells(1), (std::vector<std::string>{"1", "RT", "0x80010000", "0x7FFF0000"}));
  EXPECT_TRUE(list.Rows().Selected(0));
  EXPECT_EQ(v.ScrollBarSamples().Maximum(), 63);
  EXPECT_EQ(v.PopFFTSize().ListCount(), 2);

  EXPECT_EQ(v.L_SlaveAddr().Text(), "Slave : 3");
  EXPECT_EQ(v.L_SlaveEA().Text(), "(0x01004A000000)");
  EXPECT_EQ(v.L_PortNbr().Text(), "Data Port : 5");
  EXPECT_EQ(v.L_SampleRate().Text(), "Sample Rate :");
  EXPECT_EQ(v.T_SampleRate().Text(), "48");
  EXPECT_TRUE(v.T_SampleRate().ReadOnly());
  EXPECT_EQ(v.L_BlockSize().Text(), "Block Size : 32 bits");
  EXPECT_EQ(v.L_SampleSize().Text(), "Sample Size : 16 bits");

  // What the screen shows: the channel swatches in their colours and the
  // stream's colour beside the port number.
  const wxBitmap shot = ui::test::Grab(v.Frame());
  shot.SaveFile(ui::test::ShotPath("data_stream_view_pcm.png"), wxBITMAP_TYPE_PNG);
  EXPECT_EQ(PixelAt(ScreenOf(v.RectChannel(0)->Widget(), 15, 10)), 0x80FF80U);
  EXPECT_EQ(PixelAt(ScreenOf(v.RectChannel(2)->Widget(), 15, 10)), 0xFFCCFFU);
  EXPECT_EQ(PixelAt(ScreenOf(v.Rect_StreamColor().Widget(), 12, 10)), 0x2060E0U);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DataStreamViewTest, FlowControlledStreamKeepsItsOwnStreamWhenTheSelectionMoves) {
  PcmSpec spec;
  spec.flowMode = 1;
  spec.flow = [](int b) { return static_cast<uint8_t>(b == 1 ? 1 : (b == 2 ? 2 : (b == 3 ? 0 : 3))); };
  spec.value = [](int b, int) { return static_cast<uint32_t>(b); };
  PcmSpec other;
  other.enable = 0b1;
  other.length = 8;
  File({AddPcmStream(Model(), spec), AddPcmStream(Model(), other)});

  ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  // The user picks another row while the extraction runs.
  Select(1);
  ASSERT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(DataStreamViewIfOpen()); }));
  DataStreamView& v = *DataStreamViewIfOpen();
  WaitReady(v);
  EXPECT_EQ(v.Shown(), (StreamRef{0, 0, 0}));
  EXPECT_EQ(StreamOf(1).flgPCM, 0);
  EXPECT_EQ(v.ListboxData().Heading(3), "Ch 3");
  EXPECT_EQ(v.L_PortNbr().Text(), "Data Port : 5");
  // Filled again after processing: flow bits in the block, the measured
  // rate (61 valid blocks of 64) and an editable field.
  EXPECT_EQ(v.L_BlockSize().Text(), "Block Size : 34 bits");
  EXPECT_EQ(v.T_SampleRate().Text(), "45.75");
  EXPECT_FALSE(v.T_SampleRate().ReadOnly());
  EXPECT_EQ(v.RowCells(1)[1], "-T");
  EXPECT_EQ(v.RowCells(2)[1], "R-");
  EXPECT_EQ(v.RowCells(3)[1], "--");
  EXPECT_EQ(v.RowCells(4)[1], "RT");

  // A second extraction while the viewer is open brings the same window to
  // the front, still on its stream.
  ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  ASSERT_TRUE(PumpUntil([this] { return parser_->Timer2().GetMode() == ui::Timer::Mode::Off; }));
  EXPECT_EQ(DataStreamViewIfOpen(), &v);
  EXPECT_EQ(v.Shown(), (StreamRef{0, 0, 0}));
  EXPECT_EQ(StreamOf(1).flgPCM, 1);
  EXPECT_EQ(Model().flgShowDataStream, 1);
}

TEST_F(DataStreamViewTest, PdmStreamShowsItsBitsAndDecimatesOnRequest) {
  File({AddPdmStream(Model(), 2, 2000)});
  DataStreamView& v = Extract();
  EXPECT_TRUE(v.CB_ConvertPDM().Visible());
  EXPECT_TRUE(v.CB_ConvertPDM().Enabled());
  EXPECT_EQ(v.ListboxData().ColumnWidthsActual(), (std::vector<int>{80, 30, 36, 36}));
  EXPECT_EQ(v.L_SampleRate().Text(), "Bit Rate :");
  EXPECT_EQ(v.L_SampleSize().Text(), "Sample Size : 1 bit");
  // 2000 frames of 64 bits over two channels: 64000 bits each.
  EXPECT_EQ(v.Samples().iNbrOfSamples, 64000);
  EXPECT_EQ(v.RowCells(0), (std::vector<std::string>{"0", "", "1", "1"}));
  EXPECT_EQ(v.RowCells(1), (std::vector<std::string>{"1", "", "0", "0"}));
  std::vector<std::string> sizes;
  for (int i = 0; i < v.PopFFTSize().ListCount(); ++i) sizes.push_back(v.PopFFTSize().List(i));
  EXPECT_EQ(sizes, (std::vector<std::string>{"Auto", "4096", "8192", "16384", "32768"}));
  EXPECT_EQ(v.Samples().iNbrOfFFTPts, 32768);

  // A real click ticks the box: the decimation runs on its own worker.
  qvo::test::Input sim;
  wxWindow* box = v.CB_ConvertPDM().Widget();
  sim.MouseMove(box->GetScreenPosition() + wxPoint(8, box->GetSize().GetHeight() / 2));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&v] { return v.Samples().iPdmMode == 1; }));
  WaitReady(v);
  EXPECT_TRUE(v.CB_ConvertPDM().Enabled());
  EXPECT_EQ(v.Samples().iNbrOfSamples, 1000);
  sizes.clear();
  for (int i = 0; i < v.PopFFTSize().ListCount(); ++i) sizes.push_back(v.PopFFTSize().List(i));
  EXPECT_EQ(sizes, (std::vector<std::string>{"Auto", "256", "512"}));
  // The table still lists the bits.
  EXPECT_EQ(v.RowCells(0)[2], "1");
}

TEST_F(DataStreamViewTest, FailedExtractionReportsOnceAndOpensNothing) {
  Stream s = AddPcmStream(Model(), PcmSpec{});
  s.iEndFrame += 10;  // past the last frame
  File({s});
  ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  ASSERT_TRUE(PumpUntil([this] { return parser_->Timer2().GetMode() == ui::Timer::Mode::Off; }));
  // The message names the frames the trace lacks.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"An error happened during the sample extraction: the stream's "
                                                  "frames " + std::to_string(s.iStartFrame) + " to " +
                                                  std::to_string(s.iEndFrame - 1) +
                                                  " run past the trace, whose last frame is " +
                                                  std::to_string(Model().Frames.size() - 1)}));
  EXPECT_FALSE(DataStreamViewOpen());
  EXPECT_EQ(Model().flgShowDataStream, 0);
  EXPECT_FALSE(parser_->L_ProgressImport().Visible());
}

TEST_F(DataStreamViewTest, CachedStreamOpensWithoutASecondWalkAndNoStreamIsRefused) {
  Stream s = AddPcmStream(Model(), PcmSpec{});
  // Words held from an earlier extraction differ from the frames: they are
  // what the viewer shows.
  s.iSamplesPCM = {0x12340000, 0x56780000};
  s.flgPCM = 1;
  File({s});
  DataStreamView& v = Extract();
  EXPECT_EQ(v.RowCells(0), (std::vector<std::string>{"0", "RT", "0x12340000", "0x56780000"}));
  EXPECT_EQ(v.RowCells(1)[0], "");
  CloseDataStreamView();
  ASSERT_TRUE(PumpUntil([] { return !DataStreamViewOpen(); }));
  EXPECT_EQ(Model().flgShowDataStream, 0);

  // A selection that names no stream starts nothing.
  Model().iAxStreamID = 4;
  EXPECT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  EXPECT_EQ(parser_->Timer2().GetMode(), ui::Timer::Mode::Off);
  EXPECT_FALSE(parser_->L_ProgressImport().Visible());
  EXPECT_FALSE(DataStreamViewOpen());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DataStreamViewTest, RunningExtractionBlocksASecondStartAndEndsBeforeTheParserCloses) {
  File({AddPcmStream(Model(), PcmSpec{})});
  {
    // Held, the program lock keeps the worker from its first step.
    ui::ProgramLockGuard hold;
    ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
    EXPECT_TRUE(parser_->SampleExtractionRunning());
    EXPECT_FALSE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
    parser_->StartSampleExtraction();
    CloseKtrParser();
  }
  ASSERT_TRUE(PumpUntil([] { return !KtrParserOpen(); }));
  EXPECT_FALSE(DataStreamViewOpen());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DataStreamViewTest, PatternErrorsLeadTheTableToTheirBlocks) {
  PcmSpec spec;
  spec.enable = 0b111;
  spec.dataMode = 3;
  spec.value = [](int b, int k) {
    const bool bad = (b == 10 && k == 1) || (b == 20 && k == 0) || (b == 30 && k == 2);
    return bad ? 0xFFFEU : 0xFFFFU;
  };
  File({AddPcmStream(Model(), spec)});
  DataStreamView& v = Extract();
  EXPECT_TRUE(v.L_TestMode().Visible());
  EXPECT_EQ(v.L_TestMode().Text(), "Static1 Test Mode enabled");
  EXPECT_TRUE(v.L_Errors().Visible());
  EXPECT_EQ(v.L_Errors().Text(), "Number of meaningful errors: 3");
  EXPECT_TRUE(v.ScrollBarSampleID().Visible());
  EXPECT_EQ(v.ScrollBarSampleID().Maximum(), 2);
  EXPECT_EQ(v.ScrollBarSampleID().Value(), 0);
  EXPECT_EQ(v.L_SampleID().Text(), "Data Block 10, Channel 2");
  EXPECT_EQ(v.RowCells(0)[0], "10");
  EXPECT_TRUE(v.ListboxData().Rows().Selected(0));
  EXPECT_EQ(v.iSelectedSample, 10);

  v.ScrollBarSampleID().SetValue(2);
  EXPECT_EQ(v.L_SampleID().Text(), "Data Block 30, Channel 3");
  EXPECT_EQ(v.RowCells(0)[0], "30");
  EXPECT_EQ(v.iSelectedSample, 30);
}

TEST_F(DataStreamViewTest, WheelKeysAndClicksBrowseTheTable) {
  File({AddPcmStream(Model(), PcmSpec{})});
  DataStreamView& v = Extract();
  ui::VirtualListBox& list = v.ListboxData();
  list.TurnWheel(10, 40, -3);
  EXPECT_EQ(v.iSampleIndex, 0);
  list.TurnWheel(10, 40, 5);
  EXPECT_EQ(v.iSampleIndex, 5);
  EXPECT_EQ(v.ScrollBarSamples().Value(), 5);
  EXPECT_EQ(v.RowCells(0)[0], "5");
  list.TurnWheel(10, 40, 500);
  EXPECT_EQ(v.iSampleIndex, 63);
  EXPECT_EQ(v.RowCells(0)[0], "63");
  EXPECT_EQ(v.RowCells(1)[0], "");
  v.ScrollBarSamples().SetValue(0);

  // A real click on the third row, then the arrow keys.
  qvo::test::Input sim;
  wxWindow* body = list.Body();
  sim.MouseMove(body->GetScreenPosition() + wxPoint(20, 2 * list.RowHeight() + 8));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&v] { return v.iSelectedSample == 2; }));
  sim.Char(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&v] { return v.iSelectedSample == 3; }));
  sim.Char(WXK_UP);
  sim.Char(WXK_UP);
  ASSERT_TRUE(PumpUntil([&v] { return v.iSelectedSample == 1; }));

  // Escape clears the selection and the parser's highlight, and redraws the
  // parser's frame only when it shows a highlighted frame.
  Model().flgShowBlockInFrame = 1;
  Model().iShowFrameID = 4;
  Model().iShowEndFrameID = 6;
  Model().iFrameID = 9;
  frames_shown_.clear();
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&v] { return v.iSelectedSample == -1; }));
  EXPECT_EQ(Model().flgShowBlockInFrame, 0);
  EXPECT_TRUE(frames_shown_.empty());
  EXPECT_EQ(list.Rows().SelCount(), 0);
  Model().flgShowBlockInFrame = 1;
  Model().iFrameID = 6;
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([this] { return Model().flgShowBlockInFrame == 0; }));
  EXPECT_EQ(frames_shown_, (std::vector<uint32_t>{6}));
}

TEST_F(DataStreamViewTest, ContextMenuSendsTheParserToTheBlocksFrame) {
  // Ten frames of something else first: the stream starts at frame 10.
  PcmSpec lead;
  lead.frames = 10;
  AddPcmStream(Model(), lead);
  File({AddPcmStream(Model(), PcmSpec{})});
  Model().iStreamLane = 0;
  DataStreamView& v = Extract();
  ui::VirtualListBox& list = v.ListboxData();
  const auto cellPoint = [&](int row, int column) {
    int x = 0;
    const std::vector<int> widths = list.ColumnWidthsActual();
    for (int c = 0; c < column; ++c) x += widths[static_cast<size_t>(c)];
    return list.Body()->GetScreenPosition() + wxPoint(x + 10, row * list.RowHeight() + 8);
  };
  qvo::test::Input sim;
  const auto rightClick = [&](int row, int column) {
    EXPECT_TRUE(sim.MouseMove(cellPoint(row, column)));
    EXPECT_TRUE(sim.MouseClick(wxMOUSE_BTN_RIGHT));
  };

  list.Rows().SetListIndex(0);
  menus_.QueueChoice("Item1");
  frames_shown_.clear();
  rightClick(3, 0);
  // The right click selects the row it acts on.
  EXPECT_EQ(list.Rows().ListIndex(), 3);
  EXPECT_EQ(list.Rows().SelCount(), 1);
  ASSERT_EQ(menus_.offered.size(), 1U);
  EXPECT_EQ(menus_.offered[0], (std::vector<std::string>{"Go to Frame 13.", "Show Data Block in Frame 13."}));
  EXPECT_EQ(Model().iShowFrameID, 13);
  EXPECT_EQ(Model().iShowEndFrameID, 13);
  EXPECT_EQ(Model().iShowChannelID, -1);
  EXPECT_EQ(Model().flgShowBlockInFrame, 1);
  EXPECT_EQ(parser_->TabPanelCmd().Value(), 1);
  EXPECT_EQ(parser_->TabPanelAnalyzer().Value(), 0);
  EXPECT_EQ(Model().iFullFrameIndex, 13);
  EXPECT_EQ(Model().iFullSelected, 13);
  EXPECT_TRUE(parser_->ListboxFull().Rows().Selected(0));
  EXPECT_EQ(Model().iFrameID, 13U);
  EXPECT_EQ(frames_shown_, (std::vector<uint32_t>{13}));

  // The "Ch 3" column names channel 3; the flow column offers the frame
  // item alone, which turns the highlight off.
  menus_.QueueChoice("Item1");
  rightClick(2, 3);
  EXPECT_EQ(list.Rows().ListIndex(), 2);
  ASSERT_EQ(menus_.offered.size(), 2U);
  EXPECT_EQ(menus_.offered[1], (std::vector<std::string>{"Go to Frame 12.", "Show Channel 3 in Frame 12."}));
  EXPECT_EQ(Model().iShowChannelID, 3);
  menus_.QueueChoice("Item0");
  rightClick(2, 1);
  ASSERT_EQ(menus_.offered.size(), 3U);
  EXPECT_EQ(menus_.offered[2], (std::vector<std::string>{"Go to Frame 12."}));
  EXPECT_EQ(Model().flgShowBlockInFrame, 0);
  EXPECT_EQ(Model().iShowChannelID, 3);

  // A row past the last block offers nothing.
  list.TurnWheel(10, 40, 63);
  rightClick(5, 0);
  EXPECT_EQ(menus_.offered.size(), 3U);
}

TEST_F(DataStreamViewTest, ClosingWhileAWorkerRunsEndsItFirst) {
  Stream s = AddPdmStream(Model(), 4, 2, 1);
  // A long capture held from an earlier extraction.
  s.iSamplesPDM.assign(4 * 40000, 0x6A6A6A6AU);
  s.flgPDM = 1;
  File({s});
  {
    ui::ProgramLockGuard hold;
    ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  }
  {
    // A worker runs only while it holds the program lock. Taken once the
    // extraction's own worker has ended and before the viewer opens, it keeps
    // the viewer's worker from its first step until the close, however fast
    // that work would be.
    ASSERT_TRUE(qvo::test::WaitUntil([this] { return !parser_->SampleExtractionRunning(); }));
    ui::ProgramLockGuard gate;
    ASSERT_TRUE(PumpUntil([] { return DataStreamViewIfOpen() != nullptr; }));
    DataStreamView& v = *DataStreamViewIfOpen();
    EXPECT_TRUE(v.Busy());
    // No decimation beside the processing.
    EXPECT_TRUE(v.CB_ConvertPDM().Visible());
    EXPECT_FALSE(v.CB_ConvertPDM().Enabled());
    // Nothing reads the arrays meanwhile: no export, no rows.
    EXPECT_FALSE(v.Menu().Dispatch("FileExportSamples"));
    v.Event_Resized();
    EXPECT_EQ(v.RowCells(0), (std::vector<std::string>{""}));
    v.Close();
  }
  ASSERT_TRUE(PumpUntil([] { return !DataStreamViewOpen(); }));
  EXPECT_EQ(Model().flgShowDataStream, 0);

  // Again, closing during the decimation of four channels.
  DataStreamView& w = Extract();
  {
    ui::ProgramLockGuard hold;
    w.CB_ConvertPDM().SetValue(true);
    EXPECT_TRUE(w.Busy());
    EXPECT_FALSE(w.CB_ConvertPDM().Enabled());
    w.Close();
  }
  ASSERT_TRUE(PumpUntil([] { return !DataStreamViewOpen(); }));

  // Closing the parser closes the processing viewer first.
  {
    ui::ProgramLockGuard hold;
    ASSERT_TRUE(parser_->Menu().Dispatch("ToolsDataStreamViewer"));
  }
  {
    ASSERT_TRUE(qvo::test::WaitUntil([this] { return !parser_->SampleExtractionRunning(); }));
    ui::ProgramLockGuard gate;
    ASSERT_TRUE(PumpUntil([] { return DataStreamViewIfOpen() != nullptr; }));
    EXPECT_TRUE(DataStreamViewIfOpen()->Busy());
    CloseKtrParser();
  }
  ASSERT_TRUE(PumpUntil([] { return !DataStreamViewOpen() && !KtrParserOpen(); }));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DataStreamViewTest, BitUsageChartShowsTheBitsAndLevelsOfEachChannel) {
  PcmSpec spec;
  // Channel 1 is negative in one block (bit 31); channel 3 only ever sets
  // its top 8 bits. Peaks of 63 x 256 / 32768: -6.3 dBFS.
  spec.value = [](int b, int k) { return k == 0 ? (b == 5 ? 0xFF00U : static_cast<uint32_t>(b * 0x100)) : 0x3F00U; };
  File({AddPcmStream(Model(), spec)});
  DataStreamView& v = Extract();
  ASSERT_TRUE(v.pBitUsage);
  ui::Picture& chart = *v.pBitUsage;
  ASSERT_EQ(chart.Width(), 588);
  ASSERT_EQ(chart.Height(), 160);
  chart.Save(ui::test::ShotPath("data_stream_bit_usage.png"));
  const auto cell = [&](int slot, int column) { return chart.Pixel(36 + 15 * column + 5, 35 + 15 * slot + 5).Value(); };
  EXPECT_EQ(chart.Pixel(2, 2).Value(), 0xE7E7E7U);
  EXPECT_EQ(chart.Pixel(40, 154).Value(), 0xE6D9E6U);
  EXPECT_EQ(chart.Pixel(8 * 15 + 40, 154).Value(), 0xD9E6E6U);
  EXPECT_EQ(cell(0, 0), 0x00FF00U);   // bit 31 of channel 1
  EXPECT_EQ(cell(0, 31), 0xD0D0D0U);  // bit 0 never set
  EXPECT_EQ(cell(2, 0), 0xD0D0D0U);   // channel 3's sign bit
  EXPECT_EQ(cell(2, 2), 0x00FF00U);   // 0x3F00 left-aligned: bits 29 to 24
  EXPECT_EQ(cell(2, 8), 0xD0D0D0U);
  EXPECT_EQ(cell(1, 0), 0xE6D9E6U);   // a disabled slot shows the band

  // Wider than 668 pixels: the level bars in the channel colours.
  v.SetContentSize(924, 720);
  ASSERT_TRUE(PumpUntil([&v] { return v.pBitUsage && v.pBitUsage->Width() == 688; }));
  ui::Picture& wide = *v.pBitUsage;
  EXPECT_EQ(wide.Pixel(586, 40).Value(), 0x80FF80U);
  EXPECT_EQ(wide.Pixel(586, 35 + 30 + 5).Value(), 0xFFCCFFU);
  EXPECT_EQ(wide.Pixel(586, 35 + 15 + 5).Value(), 0xE7E7E7U);
}

TEST_F(DataStreamViewTest, EightChannelsScrollSidewaysInTheTable) {
  PcmSpec spec;
  spec.enable = 0xFF;
  spec.length = 8;
  spec.value = [](int b, int k) { return static_cast<uint32_t>((b + k) & 0xFF); };
  File({AddPcmStream(Model(), spec)});
  DataStreamView& v = Extract();
  ui::VirtualListBox& list = v.ListboxData();
  ASSERT_EQ(list.ColumnCount(), 10);
  EXPECT_EQ(list.Heading(9), "Ch 8");
  EXPECT_EQ(v.RowCells(1)[9], "0x8000000");
  // 80 + 30 + 8 x 74 = 702 pixels of columns in a narrower list.
  list.SetHorizontalPosition(1000);
  const int page = list.Body()->GetClientSize().GetWidth();
  EXPECT_EQ(list.HorizontalPosition(), 702 - page);
  EXPECT_EQ(list.ColumnFromXY(page - 5, 30), 9);
  ui::test::Grab(v.Frame()).SaveFile(ui::test::ShotPath("data_stream_view_eight.png"), wxBITMAP_TYPE_PNG);
}

TEST_F(DataStreamViewTest, ResizeFollowsTheEdgeLocksAndRebuildsTheTable) {
  File({AddPcmStream(Model(), PcmSpec{})});
  DataStreamView& v = Extract();
  const wxSize list = v.ListboxData().Widget()->GetSize();
  const wxSize errors = v.ScrollBarSampleID().Widget()->GetSize();
  const wxPoint activity = v.L_Activity().Widget()->GetPosition();
  const wxPoint group = v.L_SlaveAddr().Widget()->GetPosition();
  v.SetContentSize(924, 800);
  ASSERT_TRUE(PumpUntil([&] { return v.ListboxData().Widget()->GetSize().GetHeight() == list.GetHeight() + 80; }));
  EXPECT_EQ(v.ListboxData().Widget()->GetSize().GetWidth(), list.GetWidth() + 100);
  EXPECT_EQ(v.ScrollBarSampleID().Widget()->GetSize().GetWidth(), errors.GetWidth() + 100);
  EXPECT_EQ(v.L_Activity().Widget()->GetPosition(), activity + wxPoint(0, 80));
  EXPECT_EQ(v.L_SlaveAddr().Widget()->GetPosition(), group);
  // 553 pixels of 20-pixel rows, filled again from the same block.
  EXPECT_EQ(v.TableRows(), 26);
  EXPECT_EQ(v.RowCells(25)[0], "25");
  EXPECT_TRUE(v.ListboxData().Rows().Selected(0));

  // The design size is the smallest the window manager is asked to allow.
  EXPECT_EQ(v.Frame()->GetMinClientSize(), wxSize(824, 720));
}

TEST_F(DataStreamViewTest, MenuExportsAndAFailedWriteKeepsTheOldFile) {
  File({AddPcmStream(Model(), PcmSpec{})});
  DataStreamView& v = Extract();
  ui::MenuItem* file = v.Menu().Find("FileMenu");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> captions;
  for (const auto& item : file->children) {
    captions.push_back(item->caption);
    EXPECT_TRUE(item->shortcut.empty());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Export Data Blocks in CSV", "ExportData Blocks in Binary",
                                                "Export Samples in CSV", "Export Samples in Binary", "-",
                                                "Export Time Data", "Export Frequency Data", "-", "E&xit"}));

  const fs::path good = base_.path() / "out.csv";
  dialogs_.QueuePath(good.string());
  EXPECT_TRUE(v.Menu().Dispatch("FileExportDataBlocks"));
  EXPECT_TRUE(fs::exists(good));
  EXPECT_EQ(dialogs_.requests().back().proposed_name, "DataBlocks.csv");
  dialogs_.QueuePath("");
  EXPECT_TRUE(v.Menu().Dispatch("FileExportDataBlocksinBinary"));
  EXPECT_EQ(dialogs_.requests().back().proposed_name, "bin.csv");
  ASSERT_EQ(dialogs_.requests().back().types.size(), 1U);
  EXPECT_EQ(dialogs_.requests().back().types[0].name, "Data Blocks (binary format)");
  EXPECT_TRUE(Messages().empty());

  // A target that cannot be created (its folder is a file): the message
  // once, and nothing else is touched.
  const fs::path notFolder = base_.path() / "plain";
  ASSERT_TRUE(platform::AtomicWrite(notFolder, "old"));
  dialogs_.QueuePath((notFolder / "Samples.csv").string());
  EXPECT_FALSE(v.Menu().Dispatch("FileExportSamples"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(kWriteFailureMessage)}));
  EXPECT_EQ(platform::ReadFile(notFolder).value_or(""), "old");

  // A read-only folder keeps the file it holds.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: nothing is read-only";
  const fs::path locked = base_.path() / "locked";
  fs::create_directory(locked);
  ASSERT_TRUE(platform::AtomicWrite(locked / "Samples.csv", "old"));
  ::chmod(locked.c_str(), 0555);
  dialogs_.QueuePath((locked / "Samples.csv").string());
  EXPECT_FALSE(v.Menu().Dispatch("FileExportSamples"));
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(Messages().size(), 2U);
  EXPECT_EQ(platform::ReadFile(locked / "Samples.csv").value_or(""), "old");
}

// The viewer on top, as the X server shows it.
void ShotOfViewer(DataStreamView& v, const std::string& name) {
  v.Frame()->Raise();
  EXPECT_TRUE(ui::test::Drawn(v.Frame()));
  const wxPoint at = v.Frame()->GetScreenPosition();
  const wxSize size = v.Frame()->GetSize();
  const wxImage shot = mainwindow::test::GrabScreen(at.x, at.y, size.GetWidth(), size.GetHeight());
  EXPECT_TRUE(shot.IsOk() && shot.SaveFile(ui::test::ShotPath(name), wxBITMAP_TYPE_PNG)) << name;
}

// A 16-bit PCM stream: every sample in the table reads whole ("0x280D0000",
// not a shorter number), and so do the bit-usage headings, the spectrum's
// level axis ("-190" in its 29-pixel strip) and every label of both pages.
TEST_F(DataStreamViewTest, SampleTableAndSpectrumReadable) {
  ui::test::DrawnTextLog drawn;
  drawn.KeepAll(true);  // the spectrum's grid may be drawn before its page shows
  PcmSpec spec;
  spec.enable = 0xFF;
  spec.value = [](int b, int k) { return static_cast<uint32_t>(0x280D + 0x1111 * k + b); };
  // The channel rate of interval 511 at 12.288 MHz has no end.
  Stream stream = AddPcmStream(Model(), spec);
  stream.fSampleRate = 0.002 * 12'288'000.0 / 511;
  File({stream});
  drawn.SetContext("sample table");
  DataStreamView& v = Extract();
  ASSERT_EQ(v.RowCells(0)[2], "0x280D0000");
  EXPECT_EQ(v.L_ChannelRate().Text(), "Channel Rate : 48.094 kHz");
  std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << "sample table: " << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  // The device ID reads whole, not cut short with the rest in a tooltip.
  EXPECT_EQ(ui::test::WholeTextCut(v.L_SlaveEA().Widget()), "");
  ShotOfViewer(v, "readable_sample_table.png");

  // The spectrum's axis labels, drawn into their strips, on both scales:
  // none leaves its strip, none runs into another.
  const auto axis_labels = [&] {
    std::vector<ui::DrawnText> axes;
    for (const ui::DrawnText& t : drawn.Drawn())
      if (t.area_width == 29 || t.area_height == 29) axes.push_back(t);
    return axes;
  };
  drawn.SetContext("spectrum");
  v.TabPanelSignal().SetValue(1);
  WaitReady(v);
  cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << "spectrum: " << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  std::vector<ui::DrawnText> linear = axis_labels();
  EXPECT_GT(linear.size(), 10U);
  cut = ui::test::CrowdedTexts(linear, "linear scale");
  EXPECT_TRUE(cut.empty()) << ui::test::Joined(cut);
  ShotOfViewer(v, "readable_spectrum.png");
  drawn.ClearDrawn();
  v.FindAs<ui::CheckBox>("CB_XScaleLog")->SetValue(true);
  WaitReady(v);
  cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << "spectrum, log scale: " << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  const std::vector<ui::DrawnText> log = axis_labels();
  EXPECT_GT(log.size(), 10U);
  cut = ui::test::CrowdedTexts(log, "log scale");
  EXPECT_TRUE(cut.empty()) << ui::test::Joined(cut);
  ShotOfViewer(v, "readable_spectrum_log.png");
}

// The rates of the panel read whole beside their unit: a 1-bit stream at
// interval 1 on a 12.288 MHz bus, 24576 kHz in the Bit Rate field and in the
// channel rate.
TEST_F(DataStreamViewTest, HighBitRateReadsWholeBesideItsUnit) {
  ui::test::DrawnTextLog drawn;
  Stream stream = AddPdmStream(Model(), 1, 64);
  stream.fSampleRate = 0.002 * 12'288'000.0;
  File({stream});
  drawn.SetContext("bit rate 24576 kHz");
  DataStreamView& v = Extract();
  ASSERT_EQ(v.T_SampleRate().Text(), "24576");
  EXPECT_EQ(v.L_ChannelRate().Text(), "Channel Rate : 24576 kHz");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  wxWindow* field = v.T_SampleRate().Widget();
  EXPECT_EQ(ui::test::WholeTextCut(field), "");
  // The unit stands clear of the field, inside the group box.
  wxWindow* unit = v.Find("Label100")->Widget();
  wxWindow* box = v.Find("GroupBox1")->Widget();
  EXPECT_GE(unit->GetScreenPosition().x, field->GetScreenRect().GetRight() + 1);
  EXPECT_LE(unit->GetScreenRect().GetRight(), box->GetScreenRect().GetRight());
  ShotOfViewer(v, "readable_bit_rate.png");
}

}  // namespace
}  // namespace plomar::viewers
