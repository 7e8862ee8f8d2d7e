/*
 * Shows one data-port stream in its own window: a table of sample blocks, a bit usage chart,
 * waveforms and a spectrum, with exports from the menu. Opening starts a worker that fills
 * samples_, and a timer on the window's side polls it and brings the controls up to date once it
 * has ended; decimation runs the same way with a second task and timer. Since workers write
 * samples_ in the background, drawing, exporting and scrolling go through Busy() first. The table
 * holds just the rows that fit its height, refilled from iSampleIndex on each move. The parser's
 * model is shared both ways: the viewer finds its stream there and leaves the frame and block to
 * be shown in it.
 */
#include "plomar/viewers/data_stream_view.h"

#include <wx/app.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <tuple>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/bit_usage.h"
#include "plomar/trace/command_lists.h"
#include "plomar/trace/sample_exports.h"
#include "plomar/trace/spectrum.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/keys.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/stream_plots.h"

namespace plomar::viewers {

namespace {

using ui::kLockBottom;
using ui::kLockLeft;
using ui::kLockRight;
using ui::kLockTop;
constexpr unsigned kLockAll = kLockLeft | kLockTop | kLockRight | kLockBottom;
constexpr unsigned kLeftBottom = kLockLeft | kLockBottom;
constexpr unsigned kRightBottom = kLockRight | kLockBottom;

// The stream the next viewer opens on, set just before it is made.
StreamRef g_pending;

// Looked up afresh at each use and not kept; every caller tests the result for nullptr and leaves
// out the parser's part.
KtrParser* ParserForStreams() { return ui::SingleInstance<KtrParser>::Peek(); }

// Channel swatch colours before the window opens, and the channel colours.
constexpr std::array<uint32_t, 8> kCreationColors = {0x80FF80, 0xFFFF80, 0xFFCCFF, 0x80FFFF,
                                                     0xFFBE7D, 0xFFF4E8, 0xFF9F9F, 0xE6FFBF};
// Event_Open puts these in place of the creation colours. The peak level bars take the same
// values, so a bar matches the swatch of its channel.
constexpr std::array<uint32_t, 8> kChannelColors = {0x80FF80, 0xFFFF80, 0xFFCCFF, 0x80FFFF,
                                                    0xFFBE80, 0xFFF4E8, 0xFFA0A0, 0xE8FFBE};

}  // namespace

// The order counts: the controls come first, then the menu bar, which changes the room for the
// content, then the plots, which are given the finished window, and last the window's own events.
DataStreamView::DataStreamView()
    : ui::Window("Data Stream View", 824, 720, {.min = {824, 720}, .max = {32000, 32000}}) {
  Layout();
  BeginBuild();
  CreateControls0();
  CreateControls1();
  EndBuild();
  CreateMenuBar();
  // The menu bar takes its height from the frame: the content keeps its
  // size, and its smallest size is set again below the bar.
  SetContentSize(824, 720);
  Layout();
  plots_ = std::make_unique<StreamPlots>(*this);
  on_open = [this] { Event_Open(); };
  on_cancel_close = [this] { return Event_CancelClose(); };
  on_resized = [this] { Event_Resized(); };
}

DataStreamView::~DataStreamView() {
  // The workers write the sample arrays: they end before the arrays go.
  for (ui::Task* task : {process_task_.get(), decimate_task_.get()}) {
    if (task == nullptr || task->GetState() == ui::Thread::State::NotRunning) continue;
    // Kill asks the worker to end and Join waits until it has; without the wait it could still be
    // writing while the members are destroyed.
    task->Kill();
    task->Join();
  }
  if (timer1_) timer1_->SetMode(ui::Timer::Mode::Off);
  if (timer2_) timer2_->SetMode(ui::Timer::Mode::Off);
}

void DataStreamView::Layout() {
  // The limits the window was made with, measured below its menu bar.
  ApplySizeLimits();
}

// Builds the two tab pages and the stream information box. Controls added between BeginTab and
// EndTab belong to that page, but their positions still count from the window's corner: the panel
// starts at x 210 and the list inside it at 221.
void DataStreamView::CreateControls0() {
  tab_signal_ = &Add<ui::TabPanel>("TabPanelSignal", 210, 14, 594, 686,
                                   std::vector<std::string>{"Data Blocks", "Waveforms"});
  tab_signal_->SetLocks(kLockAll);

  BeginTab(*tab_signal_, 0);
  list_ = &Add<ui::VirtualListBox>("ListboxData", 221, 52, 553, 473, 10);
  list_->SetLocks(kLockAll);
  // Ten widths: two leading columns and eight channels. Event_Open later cuts the column count to
  // the stream's channels and sets the widths by the font.
  list_->SetColumnWidths("80,30,80,80,80,80,80,80,80,80");
  list_->SetHasHeading(true);
  list_->SetRowHeight(20);
  // Eight channels of PCM words are wider than the list.
  list_->SetHorizontalScrollBar(true);
  bit_usage_ = &Add<ui::Canvas>("CanvasBitUsage", 212, 537, 588, 160);
  bit_usage_->SetLocks(kLockLeft | kLockRight | kLockBottom);
  // The list has just the visible rows, so this separate bar carries the position in the stream.
  // Its 0 to 100 range holds until EndOfProcessing knows the last row.
  scroll_samples_ = &Add<ui::ScrollBar>("ScrollBarSamples", 773, 52, 17, 473, true);
  scroll_samples_->SetLocks(kLockTop | kLockRight | kLockBottom);
  scroll_samples_->SetRange(0, 100);
  scroll_samples_->SetSteps(1, 20);
  EndTab();

  BeginTab(*tab_signal_, 1);
  zoom_ = &Add<ui::Canvas>("CanvasZoom", 212, 38, 588, 64);
  zoom_->SetLocks(kLockLeft | kLockTop | kLockRight);
  fft_ = &Add<ui::Canvas>("CanvasFFT", 212, 103, 588, 300);
  fft_->SetLocks(kLockAll);
  waveform_ = &Add<ui::Canvas>("CanvasWaveForm", 212, 439, 588, 226);
  waveform_->SetLocks(kLockLeft | kLockRight | kLockBottom);
  Add<ui::Label>("L_FFT", 223, 409, 52, 20, "FFT Size").SetLocks(kLeftBottom);
  fft_size_ = &Add<ui::PopupMenu>("PopFFTSize", 280, 408, 80, 19);
  // Rows for the time before the samples are known; FillFFTSizes replaces them with choices that
  // depend on the number of samples.
  fft_size_->AddRows({"Auto", "256", "512", "1024", "2048", "4096", "8192", "16384"});
  fft_size_->SetListIndex(0);
  fft_size_->SetLocks(kLeftBottom);
  Add<ui::CheckBox>("CB_XScaleLog", 376, 409, 87, 20, "X Scale Log").SetLocks(kLeftBottom);
  Add<ui::CheckBox>("CB_Average", 475, 409, 98, 20, "Average").SetLocks(kLeftBottom);
  freq_ = &Add<ui::Label>("L_Freq", 575, 409, 114, 20, "-");
  freq_->SetLocks(kRightBottom);
  amplitude_ = &Add<ui::Label>("L_Amplitude", 697, 409, 100, 20, "-");
  amplitude_->SetLocks(kRightBottom);
  Add<ui::Label>("Label1", 212, 671, 60, 20, "Time span").SetLocks(kLeftBottom);
  time_span_ = &Add<ui::PopupMenu>("popTimeSpan", 280, 670, 80, 22);
  time_span_->AddRows({"0.25", "0.5", "1", "2", "4", "8", "16", "32"});
  // Rows count from 0, so index 2 picks "1", a span of 1 ms.
  time_span_->SetListIndex(2);
  time_span_->SetLocks(kLeftBottom);
  Add<ui::Label>("Label101", 367, 671, 28, 20, "ms").SetLocks(kLeftBottom);
  Add<ui::CheckBox>("CB_ShowPoints", 400, 671, 130, 20, "Show sample points").SetLocks(kLeftBottom);
  Add<ui::CheckBox>("CB_ShowCursors", 539, 671, 108, 20, "Show cursors").SetLocks(kLeftBottom);
  Add<ui::Label>("Label3", 669, 671, 55, 20, "Zoom Y").SetLocks(kRightBottom);
  Add<ui::BevelButton>("B_ZoomPlus", 728, 670, 30, 21, "+").SetLocks(kRightBottom);
  Add<ui::BevelButton>("B_ZoomMinus", 758, 670, 30, 21, "-").SetLocks(kRightBottom);
  EndTab();

  // 10 px wider than the group box below, into the room before the tab
  // panel: the bit rate's field holds five digits with its unit beside it.
  Add<ui::GroupBox>("GroupBox1", 20, 20, 180, 221, "Stream Information");
  slave_addr_ = &Add<ui::Label>("L_SlaveAddr", 40, 45, 100, 20, "Slave : 1");
  // The device ID's 12 hex digits need more than 100 px: the label reaches
  // into the free room of its row, as wide as the channel rate below.
  slave_ea_ = &Add<ui::Label>("L_SlaveEA", 40, 61, 144, 16, "(0x000000000000)");
  port_nbr_ = &Add<ui::Label>("L_PortNbr", 40, 77, 100, 20, "Data Port : 1");
  channel_rate_ = &Add<ui::Label>("L_ChannelRate", 40, 109, 144, 20, "Channel Rate : 384 kHz");
  block_size_ = &Add<ui::Label>("L_BlockSize", 40, 174, 130, 20, "Block Size : 32 bits");
  // Its rectangle runs 4 px under the field beside it: the narrow face keeps
  // the colon clear of the field's frame.
  sample_rate_caption_ = &Add<ui::Label>("L_SampleRate", 40, 142, 78, 20, "Sample Rate :");
  sample_rate_caption_->SetCondensed(true);
  sample_rate_ = &Add<ui::TextField>("T_SampleRate", 114, 141, 48, 22);
  sample_rate_->SetText("176.4");
  sample_rate_->SetReadOnly(true);
  Add<ui::Label>("Label100", 166, 142, 28, 20, "kHz");
}

// Builds the rest of the left column, then the tasks and timers, and binds the events last.
// Neither task nor timer starts here: Event_Open and CB_ConvertPDM_Action do that.
void DataStreamView::CreateControls1() {
  sample_size_ = &Add<ui::Label>("L_SampleSize", 40, 206, 130, 20, "Sample Size : 32 bits");
  stream_color_ = &Add<ui::Rectangle>("Rect_StreamColor", 145, 77, 25, 20);
  Add<ui::GroupBox>("GroupBox2", 20, 253, 170, 288, "Channel Display Options");
  for (int i = 0; i < 8; ++i) {
    // Rows are 32 px apart: the last swatch starts at 279 + 7 * 32 = 503 and ends at 523, inside
    // the group box, which ends at 541.
    ui::Rectangle& r = Add<ui::Rectangle>("RectChannel" + std::to_string(i), 40, 279 + 32 * i, 30, 20);
    r.SetFillColor(ui::Color::RGB(kCreationColors[static_cast<size_t>(i)]));
    r.SetBorderWidth(2);
    r.SetTopLeftColor(ui::Color::RGB(0xC0C0C0));
    r.SetBottomRightColor(ui::Color::RGB(0x616161));
    rect_channel_.Add(r);
  }
  for (int i = 0; i < 8; ++i) {
    ui::CheckBox& box =
        Add<ui::CheckBox>("CB_Channel" + std::to_string(i), 82, 279 + 32 * i, 51, 20, "Ch " + std::to_string(i + 1));
    cb_channel_.Add(box);
  }
  convert_pdm_ = &Add<ui::CheckBox>("CB_ConvertPDM", 20, 553, 170, 20, "Show decimated traces");
  convert_pdm_->SetVisible(false);
  test_mode_ = &Add<ui::Label>("L_TestMode", 20, 577, 170, 20, "PRBS Test Mode enabled");
  test_mode_->SetBold(true);
  progress_ = &Add<ui::ProgressBar>("ProgressBarActivity", 20, 687, 170, 10);
  progress_->SetLocks(kLeftBottom);
  progress_->SetMaximum(100);
  progress_->SetValue(50);
  progress_->SetVisible(false);
  activity_ = &Add<ui::Label>("L_Activity", 20, 662, 170, 20, "-");
  activity_->SetLocks(kLeftBottom);
  activity_->SetVisible(false);
  errors_ = &Add<ui::Label>("L_Errors", 20, 596, 170, 20, "Number of errors: 0");
  errors_->SetVisible(false);
  scroll_errors_ = &Add<ui::ScrollBar>("ScrollBarSampleID", 20, 620, 170, 17, false);
  scroll_errors_->SetLocks(kLockLeft | kLockRight | kLockBottom);
  scroll_errors_->SetRange(0, 100);
  scroll_errors_->SetSteps(1, 20);
  scroll_errors_->SetVisible(false);
  sample_id_ = &Add<ui::Label>("L_SampleID", 20, 641, 170, 20, "0");
  sample_id_->SetVisible(false);

  process_task_ = std::make_unique<ui::Task>();
  timer1_ = std::make_unique<ui::Timer>();
  timer1_->SetPeriod(50);
  timer1_->Action = [this] { Timer1_Action(); };
  timer2_ = std::make_unique<ui::Timer>();
  timer2_->SetPeriod(50);
  timer2_->Action = [this] { Timer2_Action(); };
  decimate_task_ = std::make_unique<ui::Task>();

  // The table shows the rows ShowSamples last filled, nothing per block.
  list_->Rows().count = [this] { return TableRows(); };
  list_->Rows().texts = [this](int64_t row, std::vector<std::string>& cells) { cells = RowCells(row); };
  // Does no sorting: row i must stay block iSampleIndex + i, or the selection and the scroll
  // position would no longer fit the rows.
  list_->SortColumn = [](int) { return true; };
  list_->KeyDown = [this](int key) { return ListboxData_KeyDown(key); };
  list_->MouseWheel = [this](int, int, int, int delta) { return ListboxData_MouseWheel(delta); };
  list_->CellClick = [this](int64_t row, int, int, int) { return ListboxData_CellClick(row); };
  list_->ConstructContextualMenu = [this](ui::MenuItem& base, int x, int y) {
    return ListboxData_ConstructContextualMenu(base, x, y);
  };
  list_->ContextualMenuAction = [this](ui::MenuItem& hit) { return ListboxData_ContextualMenuAction(hit); };
  tab_signal_->Change = [this] { TabPanelSignal_Change(); };
  scroll_samples_->ValueChanged = [this] { ScrollBarSamples_ValueChanged(); };
  scroll_errors_->ValueChanged = [this] { ScrollBarSampleID_ValueChanged(); };
  convert_pdm_->Action = [this] { CB_ConvertPDM_Action(); };
  // Bound after the first SetListIndex(0) in CreateControls0, because the handler uses plots_
  // without a test and the constructor makes plots_ only after the controls.
  fft_size_->Change = [this] { PopFFTSize_Change(); };
}

// An item's name ties three places together: the Append here, its Bind, and for exports the list
// in EnableMenuItems. A renamed item has to change in all of them.
void DataStreamView::CreateMenuBar() {
  auto root = std::make_unique<ui::MenuItem>();
  ui::MenuItem& file = root->Append("FileMenu", "&File");
  file.Append("FileExportDataBlocks", "Export Data Blocks in CSV");
  file.Append("FileExportDataBlocksinBinary", "ExportData Blocks in Binary");
  file.Append("FileExportSamples", "Export Samples in CSV");
  file.Append("FileExportSamplesinBinary", "Export Samples in Binary");
  file.Append("UntitledSeparator0", "-");
  file.Append("FileExportTraces", "Export Time Data");
  file.Append("FileExportFFTdata", "Export Frequency Data");
  file.Append("UntitledSeparator", "-");
  file.Append("FileQuit", "E&xit");
  menu_ = std::make_unique<ui::MenuBar>(*this, std::move(root));
  // The handlers run long after this method has returned, so they capture these lists by value.
  const std::vector<std::string> csv = {"csv", "txt"};
  const std::vector<std::string> bin = {"bin"};
  menu_->Bind("FileExportDataBlocks",
              [this, csv] { return Export("Data Blocks (HEX format)", csv, "DataBlocks.csv", &FileSaveDataBlocks); });
  menu_->Bind("FileExportSamples",
              [this, csv] { return Export("Samples (HEX format)", csv, "Samples.csv", &FileSaveSamples); });
  menu_->Bind("FileExportTraces",
              [this, csv] { return Export("Time Domain Data", csv, "AnalogTraces.csv", &FileSaveTraces); });
  menu_->Bind("FileExportFFTdata",
              [this, csv] { return Export("Frequency Domain Data", csv, "FFTTraces.csv", &FileSaveFFT); });
  menu_->Bind("FileExportSamplesinBinary",
              [this, bin] { return Export("Samples (binary format)", bin, "Samples.bin", &FileSaveSamplesBin); });
  menu_->Bind("FileExportDataBlocksinBinary", [this, bin] {
    return Export("Data Blocks (binary format)", bin, "bin.csv", &FileSaveDataBlocksBin);
  });
  // The program's quit: the main window closes, and everything with it.
  menu_->Bind("FileQuit", [] {
    if (wxTheApp != nullptr && wxTheApp->GetTopWindow() != nullptr) wxTheApp->GetTopWindow()->Close();
    return true;
  });
  menu_->EnableMenuItems = [this] { EnableMenuItems(); };
  EnableMenuItems();
}

void DataStreamView::EnableMenuItems() {
  // The writers read the arrays that a worker fills.
  const bool ready = !Busy();
  // The exit item is not in this list and stays usable while a worker runs.
  for (const char* name : {"FileExportDataBlocks", "FileExportDataBlocksinBinary", "FileExportSamples",
                           "FileExportSamplesinBinary", "FileExportTraces", "FileExportFFTdata"}) {
    menu_->SetEnabled(name, ready);
  }
}

// Guards samples_: true while either worker may be writing it. Workers are started only by the
// window's own event handlers, so a false result holds for as long as a handler keeps control. A
// task not yet made counts as idle.
bool DataStreamView::Busy() const {
  for (const ui::Task* task : {process_task_.get(), decimate_task_.get()}) {
    if (task != nullptr && task->GetState() != ui::Thread::State::NotRunning) return true;
  }
  return false;
}

// Asks for a file and hands samples_ to the writer. Returns false only after the failure message;
// a cancelled dialog or a running worker counts as handled and gives true.
bool DataStreamView::Export(const std::string& typeName, const std::vector<std::string>& extensions,
                            const std::string& proposed,
                            int64_t (*writer)(const StreamSamples&, const std::filesystem::path&)) {
  // Tested here as well as in EnableMenuItems, so the export does not depend on how recently the
  // menu's state was set.
  if (Busy()) return true;
  const std::string file = ui::GetDialogs().SaveFile("", {{typeName, extensions}}, proposed, "");
  if (file.empty()) return true;
  // A writer can fail in two ways, by a negative result or by an exception; both end in the same
  // message. Zero and above count as success.
  int64_t result = kExportWriteFailed;
  try {
    result = writer(samples_, file);
  } catch (const std::exception&) {
    result = kExportWriteFailed;
  }
  if (result >= 0) return true;
  ui::MsgBox(std::string(kWriteFailureMessage));
  return false;
}

// ---- Opening and closing ----

void DataStreamView::SetIcon() {
  // A missing resources folder or icon leaves the window without its own.
  const std::filesystem::path& folder = Module1::ResourcesFolder();
  if (folder.empty()) return;
  const std::filesystem::path icon = folder / "Plomar.ico";
  if (platform::Exists(icon)) SetIconFile(icon.string());
}

void DataStreamView::SetChannelColor() {
  for (size_t i = 0; i < 8; ++i) cChannelColor[i] = kChannelColors[i];
}

// Ties the window to its stream, sets up the controls from what is known before processing, and
// starts the worker. With no parser, or when the stream can't be found, it stops early: the window
// stays open, but no worker or timer runs.
void DataStreamView::Event_Open() {
  SetIcon();
  SetChannelColor();
  for (int i = 0; i < 8; ++i) {
    rect_channel_.At(i)->SetFillColor(ui::Color::RGB(cChannelColor[static_cast<size_t>(i)]));
    TraceBold[static_cast<size_t>(i)] = 0;
  }
  // Copied, so that this viewer keeps its own stream reference. RefreshStreamInfo and the
  // contextual menu use it to find the stream again in the model.
  ref_ = g_pending;
  KtrParser* parser = ParserForStreams();
  if (parser == nullptr) return;
  TraceModel& model = parser->Model();
  const StreamPlace place = FindStream(model, ref_);
  if (place.stream == nullptr) return;
  stream_ = place.stream;
  const Stream& s = *stream_;
  samples_.Open(s);
  iStartFrame = s.iStartFrame;
  // A start frame beyond the captured frames, or a duration of zero or less, leaves fFrameDuration
  // at the value it had.
  if (s.iStartFrame < model.Frames.size()) {
    const double duration = FrameDuration(s.iFrameRows, s.iFrameCols, model.Frames[s.iStartFrame].BusFrequency);
    if (duration > 0) fFrameDuration = duration;
  }
  const std::string mode = TestModeText(samples_.iDataMode);
  test_mode_->SetText(mode.empty() ? "-" : mode);
  test_mode_->SetVisible(!mode.empty());

  InitSampleTable();
  const bool pcm = samples_.flgPCM > 0;
  // Two leading columns plus one for each channel: a stream with 2 channels gets 4 columns.
  list_->SetColumnCount(static_cast<int>(samples_.iNbrOfChannels + 2));
  convert_pdm_->SetVisible(!pcm);
  // Disabled until the processing has ended: a decimation beside it would
  // fill the same arrays.
  convert_pdm_->SetEnabled(false);
  // The value columns hold the widest value at the font the list draws with.
  ui::Picture probe(1, 1);
  list_->SetColumnWidths(StreamListColumnWidths(pcm, probe.GetGraphics().StringWidth(pcm ? "0xFFFFFFFF" : "1")));
  list_->SetHeadings(StreamListHeadings(samples_.iPortEnable));
  // Each bit of iPortEnable stands for one channel. With 0x05, bits 0 and 2 are set, so Ch 1 and
  // Ch 3 are enabled and ticked, while the other six stay disabled.
  for (int j = 0; j < 8; ++j) {
    ui::CheckBox* box = cb_channel_.At(j);
    box->SetEnabled(false);
    rect_channel_.At(j)->SetEnabled(false);
    if (Module1::Bit_Test(samples_.iPortEnable, j) != 0) {
      box->SetEnabled(true);
      box->SetValue(true);
      rect_channel_.At(j)->SetEnabled(true);
    }
  }
  // The same 45 px come off in CB_ConvertPDM_Action; the two places must agree, or the spectrum
  // grid would change size with the first decimation.
  iFFTGridWidth = fft_->Width() - 45;
  iFFTGridHeight = fft_->Height() - 45;
  freq_->SetText("");
  amplitude_->SetText("");
  RefreshStreamInfo();
  activity_->SetVisible(true);
  progress_->SetVisible(true);

  Stream* stream = stream_;
  // Runs on the worker's thread, so it touches samples_ and the stream but no control. Progress
  // goes the other way through flgActivity, iSampleMaximum and iSampleUpdate, which PollWorker
  // loads on each tick.
  process_task_->OnRun = [this, stream](ui::Task& task) {
    samples_.Worker = &task;
    ProcessStreamSamples(samples_, *stream);
  };
  // The task starts before its timer because PollWorker takes a task that isn't running for a
  // finished one; a tick before the start would run EndOfProcessing on samples not yet built.
  // CB_ConvertPDM_Action keeps the same order.
  process_task_->Start();
  timer1_->SetMode(ui::Timer::Mode::Multiple);
}

// Ends the workers, stops the timers and takes this viewer's marks out of the parser's model. It
// returns false, so the close goes ahead. Join makes the window wait until a running worker has
// ended.
bool DataStreamView::Event_CancelClose() {
  // No worker writes into the window once it has gone.
  for (ui::Task* task : {process_task_.get(), decimate_task_.get()}) {
    if (task->GetState() == ui::Thread::State::NotRunning) continue;
    task->Kill();
    task->Join();
  }
  // The tasks have ended by now, so a later tick would take them for finished and run the closing
  // steps on a window that is going away.
  timer1_->SetMode(ui::Timer::Mode::Off);
  timer2_->SetMode(ui::Timer::Mode::Off);
  if (KtrParser* parser = ParserForStreams()) {
    TraceModel& m = parser->Model();
    if (m.flgShowBlockInFrame == 1) {
      // Cleared before ShowFrame, so that the frame is redrawn without the block. The redraw is
      // needed only if the displayed frame lies in the block's range: for frames 10 to 12, frame
      // 11 is drawn again and frame 13 is left alone.
      m.flgShowBlockInFrame = 0;
      const int64_t shown = m.iFrameID;
      if (m.iShowFrameID <= shown && shown <= m.iShowEndFrameID) parser->ShowFrame(m.iFrameID);
    }
    m.flgShowDataStream = 0;
  }
  return false;
}

void DataStreamView::RefreshStreamInfo() {
  KtrParser* parser = ParserForStreams();
  if (parser == nullptr) return;
  // The stream this viewer shows, whatever the parser has selected since.
  const StreamPlace place = FindStream(parser->Model(), ref_);
  if (place.stream == nullptr) return;
  const StreamInfoTexts t =
      StreamInfo(*place.device, *place.port, *place.stream, samples_.iFlowMode, samples_.fSampleRate);
  slave_addr_->SetText(t.slave);
  slave_ea_->SetText(t.deviceId);
  port_nbr_->SetText(t.port);
  // Fill and both borders take one colour, so the swatch shows as a plain patch without an edge.
  stream_color_->SetFillColor(ui::Color::RGB(t.color));
  stream_color_->SetBottomRightColor(ui::Color::RGB(t.color));
  stream_color_->SetTopLeftColor(ui::Color::RGB(t.color));
  channel_rate_->SetText(t.channelRate);
  sample_rate_caption_->SetText(t.rateCaption);
  sample_rate_->SetText(t.rate);
  sample_rate_->SetReadOnly(t.rateReadOnly);
  block_size_->SetText(t.blockSize);
  sample_size_->SetText(t.sampleSize);
}

// The table is sized anew before it is filled, as the row count follows the list's height. While a
// worker runs, the new rows stay blank and the chart keeps its old picture; the timer's closing
// steps fill the table afterwards.
void DataStreamView::Event_Resized() {
  if (samples_.flgPCM == 1 && !Busy()) DrawBitUsage();
  if (plots_) plots_->Resized();
  InitSampleTable();
  ShowSamples();
}

// Draws the chart into a new picture and makes it the canvas's backdrop, so it needs a fresh call
// when the size or the samples change. LayoutBitUsage does the measuring; this method only paints,
// and an area of no width or height is skipped.
void DataStreamView::DrawBitUsage() {
  // The live widget's size counts once there is one, since the window may have been resized;
  // before that the control's own size serves.
  const int width = bit_usage_->Widget() ? bit_usage_->Widget()->GetSize().GetWidth() : bit_usage_->Width();
  const int height = bit_usage_->Widget() ? bit_usage_->Widget()->GetSize().GetHeight() : bit_usage_->Height();
  if (width <= 0 || height <= 0) return;
  const BitUsageChart t = LayoutBitUsage(width, height, samples_.iPortEnable, samples_.iSampleBitUsage,
                                         samples_.fValMax, samples_.iNbrOfChannels);
  auto picture = std::make_shared<ui::Picture>(width, height);
  ui::Graphics& g = picture->GetGraphics();
  const auto b = static_cast<int>(t.b);
  const auto c = static_cast<int>(t.c);
  g.SetForeColor(ui::Color::RGB(0xE7E7E7));
  g.FillRect(0, 0, width, height);
  // Four tinted bands lie behind the 32 bit cells, one for each byte, in two alternating colours.
  for (int band = 0; band < 4; ++band) {
    g.SetForeColor(ui::Color::RGB(band % 2 == 0 ? 0xE6D9E6 : 0xD9E6E6));
    g.FillRect(8 * b * band + 35, 5, 8 * b, height - 10);
  }
  g.SetForeColor(ui::Color::RGB(0x000000));
  const std::vector<std::tuple<const char*, int, int>> headers = {
      {"MSB", 37, 15},          {"31", 37, 30},          {"24", 8 * b + 20, 30},  {"23", 8 * b + 37, 30},
      {"16", 16 * b + 20, 30},  {"15", 16 * b + 37, 30}, {"8", 24 * b + 24, 30},  {"7", 24 * b + 39, 30},
      {"0", 32 * b + 25, 30},   {"LSB", 32 * b + 12, 15}, {"Peak Level", 32 * b + 42, 15},
      {"(dBFs)", 32 * b + 52, 28}};
  for (const auto& [text, x, y] : headers) g.DrawString(text, x, y);
  const ui::Color grey = ui::Color::RGB(0xA0A0A0);
  const ui::Color outline = ui::Color::RGB(0x707070);
  for (int i = 0; i < 8; ++i) {
    const BitUsageSlot& slot = t.slots[static_cast<size_t>(i)];
    g.SetForeColor(slot.enabled ? ui::Color::RGB(0x000000) : grey);
    g.DrawString("Ch " + std::to_string(i + 1), 5, c * (i + 1) + 30);
    g.DrawString(slot.levelText, 32 * b + 48, c * (i + 1) + 30);
    // The leftmost cell is bit 31 and the rightmost bit 0. A usage of 0xFFFF0000 gives 16 green
    // cells on the left and 16 grey ones on the right. Channels that are not enabled get outlines
    // only, so the band shows through.
    for (int l = 0; l < 32; ++l) {
      const int x = 36 + b * l;
      const int y = 35 + c * i;
      if (slot.enabled) {
        g.SetForeColor(ui::Color::RGB(((slot.usage >> (31 - l)) & 1U) != 0 ? 0x00FF00 : 0xD0D0D0));
        g.FillRect(x, y, b - 3, c - 3);
        g.SetForeColor(outline);
      } else {
        g.SetForeColor(grey);
      }
      g.DrawRect(x, y, b - 3, c - 3);
    }
  }
  if (t.bars) {
    const auto x0 = static_cast<int>(t.x0);
    // The frame keeps the colour of the last cell outline.
    g.DrawRect(x0, 32, static_cast<int>(t.w) + 1, static_cast<int>(t.h));
    for (int j = 0; j < 8; ++j) {
      const BitUsageSlot& slot = t.slots[static_cast<size_t>(j)];
      // A channel whose bar has no length is left out, and its row in the level area stays empty.
      if (slot.bar <= 0) continue;
      g.SetForeColor(ui::Color::RGB(cChannelColor[static_cast<size_t>(j)]));
      g.FillRect(x0, 35 + c * j, static_cast<int>(slot.bar), c - 3);
    }
    g.SetForeColor(grey);
    for (size_t n = 0; n < t.gridX.size(); ++n) {
      const auto px = static_cast<int>(t.gridX[n]);
      g.DrawLine(px, 32, px, 32 + static_cast<int>(t.h));
      g.DrawString(std::to_string(t.gridValue[n]), px - 5, 30);
    }
  }
  pBitUsage = picture;
  bit_usage_->SetBackdrop(picture);
}

// ---- Processing ----

bool DataStreamView::PollWorker(const ui::Task& task, bool decimationTimer) {
  // The label changes only with the stage; the bar on every tick.
  const int64_t stage = samples_.flgActivity.load();
  // The stage is remembered even when it has no text; the label then keeps the words of the stage
  // before.
  if (stage != flgActivityOld) {
    const std::string text = StageText(stage, decimationTimer);
    if (!text.empty()) activity_->SetText(text);
    flgActivityOld = stage;
  }
  progress_->SetMaximum(static_cast<int>(samples_.iSampleMaximum.load()));
  progress_->SetValue(static_cast<int>(samples_.iSampleUpdate.load()));
  return task.GetState() == ui::Thread::State::NotRunning;
}

void DataStreamView::Timer1_Action() {
  if (PollWorker(*process_task_, false)) EndOfProcessing();
}

// Runs once, when the processing worker has ended, and so may read samples_ freely. The scroll
// range and position are set before ShowErrors, which may move the table to the first error; the
// decimation box is released last.
void DataStreamView::EndOfProcessing() {
  timer1_->SetMode(ui::Timer::Mode::Off);
  activity_->SetVisible(false);
  progress_->SetVisible(false);
  // LastSampleRow can lie below zero, for which the bar gets the range 0 to 0.
  scroll_samples_->SetRange(0, static_cast<int>(std::max<int64_t>(LastSampleRow(samples_), 0)));
  scroll_samples_->SetValue(0);
  FillFFTSizes();
  plots_->RebuildSpectrumGrid();
  fft_size_->SetListIndex(0);
  if (samples_.flgPCM == 1) DrawBitUsage();
  ShowErrors();
  // The panel again, now with the flow mode and rate the processing found.
  RefreshStreamInfo();
  // Without errors nothing before this has filled the table, as setting the bar to a value it
  // already has can't be relied on to do so.
  ShowSamples();
  convert_pdm_->SetEnabled(true);
}

// The old rows go first, or the sizes would be listed twice. The selection goes with them, so both
// callers choose row 0 afterwards.
void DataStreamView::FillFFTSizes() {
  fft_size_->DeleteAllRows();
  fft_size_->AddRows(FFTSizeChoices(samples_.iNbrOfSamples, samples_.flgPCM == 1, samples_.iPdmMode));
}

void DataStreamView::PopFFTSize_Change() { plots_->PopFFTSize_Change(); }

// Shows the test error controls and goes to the first error, or hides them when no test mode is on
// or nothing was found. The label gives the counter, while the bar steps through the stored
// entries.
void DataStreamView::ShowErrors() {
  const auto& errors = samples_.TestErrors;
  if (samples_.iDataMode > 0 && !errors.empty()) {
    errors_->SetText(ErrorCountText(samples_.iTestErrorCount));
    errors_->SetVisible(true);
    // The list is not empty here, so size() - 1 can't wrap round.
    scroll_errors_->SetRange(0, static_cast<int>(errors.size() - 1));
    scroll_errors_->SetValue(0);
    scroll_errors_->SetVisible(true);
    iErrorID = 0;
    const uint64_t first = errors.front();
    // An entry keeps the block number above its three lowest bits: 42 >> 3 is block 5, with 2 left
    // in the low bits. ErrorBlockText gets the whole entry. The selection is set before the move,
    // because ShowSamples highlights the row whose block equals it.
    iSelectedSample = static_cast<int64_t>(first >> 3);
    MoveListTo(iSelectedSample);
    sample_id_->SetText(ErrorBlockText(first));
    sample_id_->SetVisible(true);
    return;
  }
  errors_->SetVisible(false);
  scroll_errors_->SetVisible(false);
  sample_id_->SetVisible(false);
}

// Rebuilds the samples in a worker, with mode 1 when the box is ticked and 0 when it isn't. The
// box stays disabled until Timer2_Action, so a second run can't start over the same arrays.
void DataStreamView::CB_ConvertPDM_Action() {
  if (Busy()) return;
  const int64_t mode = convert_pdm_->Value() ? 1 : 0;
  convert_pdm_->SetEnabled(false);
  // The spectrum's zoom and pan start afresh at the canvas's present size.
  const wxSize canvas = fft_->Widget() ? fft_->Widget()->GetSize() : wxSize(fft_->Width(), fft_->Height());
  iFFTGridWidth = canvas.GetWidth() - 45;
  iFFTGridHeight = canvas.GetHeight() - 45;
  plots_->iFFTXoffset = 0;
  plots_->iFFTYoffset = 0;
  freq_->SetText("");
  amplitude_->SetText("");
  iAverage = 1;
  activity_->SetVisible(true);
  progress_->SetVisible(true);
  progress_->SetValue(0);
  // The mode was read from the box beforehand and is captured by value, so the worker does not
  // touch the control.
  decimate_task_->OnRun = [this, mode](ui::Task& task) {
    samples_.Worker = &task;
    samples_.BuildSamples(mode);
  };
  decimate_task_->Start();
  timer2_->SetMode(ui::Timer::Mode::Multiple);
}

void DataStreamView::Timer2_Action() {
  if (!PollWorker(*decimate_task_, true)) return;
  timer2_->SetMode(ui::Timer::Mode::Off);
  convert_pdm_->SetEnabled(true);
  activity_->SetVisible(false);
  progress_->SetVisible(false);
  // Refills the table even if it already stands at block 0, since the cells still show the samples
  // from before this run.
  MoveListTo(0);
  FillFFTSizes();
  plots_->RebuildSpectrumGrid();
  fft_size_->SetListIndex(0);
}

// ---- Sample table ----

const std::vector<std::string>& DataStreamView::RowCells(int64_t row) const {
  // Static, so that the reference returned for a row outside the table stays valid after the call.
  // References to real rows last only until the cells are assigned again.
  static const std::vector<std::string> kNone;
  return row >= 0 && row < TableRows() ? cells_[static_cast<size_t>(row)] : kNone;
}

// Gives the table as many rows as fit the list's height, each with one empty cell. An empty first
// cell marks a row without a block, which the click and the contextual menu test for.
void DataStreamView::InitSampleTable() {
  const int height = list_->Widget() ? list_->Widget()->GetSize().GetHeight() : list_->Height();
  cells_.assign(static_cast<size_t>(SampleTableRowCount(height, list_->RowHeight())), std::vector<std::string>{""});
  list_->Rows().ClearSelection();
  list_->RowsChanged();
}

void DataStreamView::ShowSamples() {
  // While a worker fills the arrays the rows stay as they are.
  if (Busy()) return;
  ui::VirtualRows& rows = list_->Rows();
  for (int64_t i = 0; i < TableRows(); ++i) {
    const int64_t block = iSampleIndex + i;
    // The selection belongs to a block and not to a row: with iSampleIndex 100 and block 103
    // selected, row 3 is highlighted, and after scrolling to 102 it is row 1. A row for which no
    // cells are made keeps its selection state.
    if (SampleRowCells(samples_, block, cells_[static_cast<size_t>(i)])) rows.SetSelected(i, block == iSelectedSample);
  }
  list_->RowsChanged();
}

// Brings a block to the top of the table and keeps the bar in step. A changed bar value refills
// the table through ScrollBarSamples_ValueChanged; when the bar already stands there no such event
// is due, so ShowSamples is called directly.
void DataStreamView::MoveListTo(int64_t index) {
  iSampleIndex = index;
  if (scroll_samples_->Value() != index) {
    // An index beyond the present range widens it first, so that the bar can take the value.
    if (scroll_samples_->Maximum() < index) scroll_samples_->SetRange(0, static_cast<int>(index));
    scroll_samples_->SetValue(static_cast<int>(index));
  } else {
    ShowSamples();
  }
}

void DataStreamView::ScrollBarSamples_ValueChanged() {
  iSampleIndex = scroll_samples_->Value();
  ShowSamples();
}

void DataStreamView::ScrollBarSampleID_ValueChanged() {
  iErrorID = scroll_errors_->Value();
  const auto& errors = samples_.TestErrors;
  // The bar starts with a range of 0 to 100 that has nothing to do with the errors, so the value
  // is checked before it is used as an index.
  if (iErrorID < 0 || static_cast<size_t>(iErrorID) >= errors.size()) return;
  const uint64_t entry = errors[static_cast<size_t>(iErrorID)];
  iSelectedSample = static_cast<int64_t>(entry >> 3);
  MoveListTo(iSelectedSample);
  sample_id_->SetText(ErrorBlockText(entry));
}

// On return to the "Data Blocks" page, the table goes to the block that holds the sample last
// shown in the traces. The other page needs nothing here.
void DataStreamView::TabPanelSignal_Change() {
  if (tab_signal_->Value() != 0 || Busy()) return;
  MoveListTo(BlockOfTraceSample(samples_, iShowBlockID));
}

// Any key may change the selected block; Escape also removes the highlight and takes the block's
// mark off the parser's frame. The result is false on every path.
bool DataStreamView::ListboxData_KeyDown(int key) {
  iSelectedSample = SelectionAfterKey(iSelectedSample, key);
  if (key != ui::kKeyEscape) return false;
  list_->Rows().ClearSelection();
  list_->Invalidate();
  KtrParser* parser = ParserForStreams();
  if (parser == nullptr) return false;
  TraceModel& m = parser->Model();
  m.flgShowBlockInFrame = 0;
  const int64_t shown = m.iFrameID;
  if (m.iShowFrameID <= shown && shown <= m.iShowEndFrameID) parser->ShowFrame(m.iFrameID);
  return false;
}

bool DataStreamView::ListboxData_MouseWheel(int delta) {
  if (Busy()) return true;
  // No index back means there is nowhere to move, and the table stays as it is.
  if (const auto index = WheelSampleIndex(iSampleIndex, delta, LastSampleRow(samples_))) MoveListTo(*index);
  // The list has no rows to scroll of its own.
  return true;
}

bool DataStreamView::ListboxData_CellClick(int64_t row) {
  const std::vector<std::string>& cells = RowCells(row);
  // The first cell holds the block number as text. Keeping that number, and not the row, lets the
  // selection survive scrolling.
  if (!cells.empty() && !cells[0].empty()) iSelectedSample = std::stoll(cells[0]);
  return false;
}

// Finds where the clicked block lies in the capture, stores that in the model and in iShowPos, and
// adds the items. ListboxData_ContextualMenuAction reads these values, so they must be set before
// an item is chosen. False means there is no menu: no parser, a running worker, a row without a
// block, or a block that can't be located.
bool DataStreamView::ListboxData_ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  KtrParser* parser = ParserForStreams();
  const int64_t row = list_->RowFromXY(x, y);
  const std::vector<std::string>& cells = RowCells(row);
  if (parser == nullptr || Busy() || cells.empty() || cells[0].empty()) return false;
  // The menu acts on the row under the pointer: the highlight goes there too.
  if (list_->Rows().ListIndex() != row || list_->Rows().SelCount() != 1) {
    list_->Rows().SetListIndex(row);
    list_->Invalidate();
  }
  TraceModel& m = parser->Model();
  const StreamPlace place = FindStream(m, ref_);
  if (place.stream == nullptr) return false;
  const auto target = LocateBlock(*place.stream, std::stoll(cells[0]), list_->ColumnFromXY(x, y),
                                  parser->ScrollFrame().Maximum(), static_cast<int64_t>(m.Frames.size()));
  if (!target) return false;
  m.iShowFrameID = target->frame;
  m.iShowEndFrameID = target->endFrame;
  m.iShowBlockID = target->block;
  m.iShowBGC = target->group;
  // Only some clicks name a channel; otherwise the model keeps the one from before.
  if (target->channel) m.iShowChannelID = *target->channel;
  iShowPos = target->scrollPos;
  for (size_t i = 0; i < target->items.size(); ++i) base.Append("Item" + std::to_string(i), target->items[i]);
  return true;
}

// Takes the parser to the frame stored when the menu was built. An item whose caption contains
// "show", in any letter case, also has the block marked; any other item clears the mark and just
// goes there.
bool DataStreamView::ListboxData_ContextualMenuAction(ui::MenuItem& hit) {
  KtrParser* parser = ParserForStreams();
  if (parser == nullptr) return false;
  TraceModel& m = parser->Model();
  // Checked again, as the stored frame number is used as a position in the frame list.
  if (m.iShowFrameID < 0 || m.iShowFrameID >= static_cast<int64_t>(m.Frames.size())) return false;
  std::string caption = hit.caption;
  // toupper is undefined for negative values other than EOF, which a plain char above 127 may
  // have; hence the cast to unsigned char.
  for (char& c : caption) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ui::PopupMenu& lanes = parser->PopupLaneSelect();
  if (m.iStreamLane >= 0 && m.iStreamLane < lanes.ListCount()) lanes.SetListIndex(static_cast<int>(m.iStreamLane));
  // Set before ShowFrame below, which draws the frame with the flag as it then stands.
  m.flgShowBlockInFrame = caption.find("SHOW") != std::string::npos ? 1 : 0;
  const auto frame = static_cast<uint32_t>(m.iShowFrameID);
  parser->TabPanelCmd().SetValue(1);
  m.iFrameID = frame;
  parser->MoveFullListTo(frame);
  parser->TabPanelAnalyzer().SetValue(0);
  parser->ShowFrame(frame);
  // Comes after ShowFrame, so the position found for the block is the one that remains. A disabled
  // bar is left alone.
  if (parser->ScrollFrame().Enabled()) parser->ScrollFrame().SetValue(static_cast<int>(iShowPos));
  // The parser's list takes the focus with its page: the viewer stays in
  // front all the same.
  if (Frame() != nullptr) Frame()->Raise();
  return false;
}

// ---- Accessors ----

DataStreamView* DataStreamViewIfOpen() { return ui::SingleInstance<DataStreamView>::Peek(); }

bool DataStreamViewOpen() { return ui::SingleInstance<DataStreamView>::IsOpen(); }

// There is one viewer at a time. If it is already open, it keeps its stream and is only shown
// again, and ref is not used. For a new one, g_pending has to be set before Get, because
// Event_Open takes the stream from it.
DataStreamView& ShowDataStreamView(KtrParser&, StreamRef ref) {
  if (!DataStreamViewOpen()) g_pending = ref;
  DataStreamView& w = ui::SingleInstance<DataStreamView>::Get();
  w.Show();
  return w;
}

void CloseDataStreamView() {
  if (DataStreamView* w = DataStreamViewIfOpen()) w->Close();
}

// Lets the parser start and close this viewer through its hooks. The close hook ignores which
// parser calls, as there is a single viewer, and does nothing when none is open.
void InstallDataStreamViewHooks() {
  Hooks().StartSampleExtraction = [](KtrParser& parser) { parser.StartSampleExtraction(); };
  Hooks().CloseDataStreamView = [](KtrParser&) { CloseDataStreamView(); };
}

}  // namespace plomar::viewers
