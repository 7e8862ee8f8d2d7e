#include "plomar/tools/data_file_generator.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/wx_text.h"

namespace plomar::tools {

using namespace plomar::ui;

namespace {

using Instance = SingleInstance<DataFileGenerator>;

constexpr const char* kTitle = "Data File Generator";
constexpr int kProgressSteps = 1000;

// The line between the window's two columns.
class VerticalSeparator : public Control {
 public:
  VerticalSeparator(Window& owner, std::string name) : Control(owner, std::move(name)) {
    Attach(new wxStaticLine(ParentWidget(), wxID_ANY, wxDefaultPosition, wxSize(2, 20), wxLI_VERTICAL));
  }
};

const std::vector<std::string> kRows = {
    "0 - 48 rows",   "1 - 50 rows",   "2 - 60 rows",   "3 - 64 rows",   "4 - 75 rows",   "5 - 80 rows",
    "6 - 125 rows",  "7 - 147 rows",  "8 - 96 rows",   "9 - 100 rows",  "10 - 120 rows", "11 - 128 rows",
    "12 - 150 rows", "13 - 160 rows", "14 - 250 rows", "15 - Reserved", "16 - 192 rows", "17 - 200 rows",
    "18 - 240 rows", "19 - 256 rows", "20 - 72 rows",  "21 - 144 rows", "22 - 90 rows",  "23 - 180 rows"};
const std::vector<std::string> kColumns = {"0 - 2 columns",  "1 - 4 columns",  "2 - 6 columns",  "3 - 8 columns",
                                           "4 - 10 columns", "5 - 12 columns", "6 - 14 columns", "7 - 16 columns"};

}  // namespace

WrappingCheckBox::WrappingCheckBox(Window& owner, std::string name, const std::string& caption)
    : Control(owner, std::move(name)), caption_(caption) {
  auto* panel = new wxPanel(ParentWidget(), wxID_ANY);
  box_ = new wxCheckBox(panel, wxID_ANY, wxString());
  text_ = new wxStaticText(panel, wxID_ANY, ui::WxText(caption), wxDefaultPosition, wxDefaultSize,
                           wxST_NO_AUTORESIZE);
  Attach(panel);
  panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    Arrange();
  });
  text_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
    if (box_->IsEnabled()) box_->SetValue(!box_->GetValue());
  });
}

bool WrappingCheckBox::Value() const { return box_->GetValue(); }
void WrappingCheckBox::SetValue(bool value) { box_->SetValue(value); }
std::string WrappingCheckBox::Caption() const { return caption_; }
void WrappingCheckBox::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Arrange();
}

void WrappingCheckBox::Arrange() {
  if (Widget() == nullptr) return;
  const wxSize all = Widget()->GetClientSize();
  const wxSize box = box_->GetBestSize();
  const int line = text_->GetCharHeight();
  box_->SetSize(0, std::max((line - box.y) / 2, 0), box.x, box.y);
  const int left = box.x + 4;
  text_->SetSize(left, 0, std::max(all.x - left, 0), all.y);
  // Wrap breaks the text it is given, so it starts from the whole caption.
  text_->SetLabel(ui::WxText(caption_));
  text_->Wrap(std::max(all.x - left, 1));
}

DataFileGenerator::DataFileGenerator() : ui::Window(kTitle, 600, 411, {.min = {64, 64}, .max = {32000, 32000}}) {
  BeginBuild();
  CreateControls();
  EndBuild();
  on_open = [this] { Event_Open(); };
  // Closing discards the window; a run in progress stops and writes nothing.
  on_close = [this] { StopWriting(); };
  progress_timer_.Action = [this] { ShowProgress(); };
}

DataFileGenerator::~DataFileGenerator() {
  StopWriting();
  if (task_) task_->Join();
}

void DataFileGenerator::CreateControls() {
  auto label = [this](const char* name, const std::string& text, int x, int y, int w, int h = 20) -> Label& {
    return Add<Label>(name, x, y, w, h, text);
  };
  auto field = [this](const char* name, const std::string& text, int x, int y, int w) -> TextField& {
    TextField& f = Add<TextField>(name, x, y, w, 26);
    f.SetText(text);
    return f;
  };
  auto popup = [this](const char* name, const std::vector<std::string>& items, int x, int y, int w) -> PopupMenu& {
    PopupMenu& p = Add<PopupMenu>(name, x, y, w, 30);
    p.AddRows(items);
    p.SetListIndex(0);
    return p;
  };
  // Creation order is the focus order. Left column: caption, value, unit;
  // right column: the source above, the file build below.
  constexpr int kL = 10, kV = 116, kU = 220;        // left column: caption, value, unit
  constexpr int kR = 306, kIndent = 324, kW = 290;  // right column
  label("Label1", "Port Data Mode", kL, 14, 105);
  popup("PopDataMode", {"Normal", "PRBS", "Static_0", "Static_1"}, kV, 8, 181);
  label("Label2", "Port Flow Mode", kL, 46, 105);
  popup("PopFlowMode", {"Normal (Isochronous)", "Tx Controlled (Push)", "Rx Controlled (Pull)"}, kV, 40, 181);
  Add<Separator>("Separator1", kL, 76, 286, 2);
  label("Label3", "Bus Frequency", kL, 88, 105);
  field("T_BusFreq", "12.288", kV, 84, 98);
  label("Label4", "MHz", kU, 88, 60);
  popup("PopRows", kRows, kV, 116, 181);
  label("Label5", "Frame Rows", kL, 122, 105);
  popup("PopColumns", kColumns, kV, 148, 181);
  label("Label6", "Frame Columns", kL, 154, 105);
  label("L_FrameRate", "Frame Rate : ", kL, 184, 286);
  Add<Separator>("Separator2", kL, 212, 286, 2);
  label("L_ChannelRate", "Channel Rate :", kL, 370, 286);
  label("Label9", "Sample Rate", kL, 328, 105);
  field("T_SampleRate", "48", kV, 324, 98);
  label("Label10", "kHz", kU, 328, 60);
  Add<RadioButton>("RB_Source0", kR, 120, 150, 22, "DC Value", source_, 0);
  Add<RadioButton>("RB_Source1", kR, 6, kW, 22, "From Tone Generator", source_, 1).SetValue(true);
  Add<VerticalSeparator>("Separator3", 300, 8, 2, 390);
  label("Label11", "Sample Size", kL, 260, 105);
  field("T_SampleSize", "24", kV, 256, 98);
  label("Label12", "Bits", kU, 260, 60);
  label("Label13", "Channels", kL, 294, 105);
  popup("PopChannels", {"1"}, kV, 288, 98);
  Add<Separator>("Separator4", kR, 150, kW, 2);
  label("Label14", "Sine Wave Frequency", kIndent, 36, 142);
  field("T_SineFreq", "1000", 468, 32, 78);
  label("Label16", "Hz", 552, 36, 44);
  label("Label17", "Sine Wave Amplitude", kIndent, 66, 142);
  field("T_SineAmpl", "-6", 468, 62, 78);
  label("Label18", "dBFs", 552, 66, 44);
  Add<BevelButton>("B_Generate", kR, 362, 160, 34, "Generate Data File");
  label("Label21", "Build", kR, 220, 38);
  TextField& blocks = field("T_NbBlocks", "1", 346, 216, 50);
  if (wxWindow* w = blocks.Widget()) w->SetWindowStyleFlag(w->GetWindowStyleFlag() | wxTE_CENTRE);
  // The figures may take a second line.
  label("L_FramesInLoop", "block(s) of 15 frames", 400, 220, 196, 36);
  label("L_DataBlocks", "A block contains 720 samples", kR, 256, kW, 36);
  label("Label23", "Sample Interval", kL, 226, 105);
  field("T_SampleInterval", "512", kV, 222, 98);
  label("Label24", "Bits", kU, 226, 60);
  label("L_ValidSamples", "A block contains 720 samples", kR, 290, kW, 36);
  Add<WrappingCheckBox>("CB_EmptyFrames", kR, 156, kW, 36, "Add 16 empty frames at the beginning").SetValue(true);
  label("L_FrameCycle", "(it corresponds to 16 frames)", kIndent, 194, 272);
  Add<CheckBox>("CB_AddDither", kIndent, 92, 272, 22, "Add dithering").SetValue(true);
  label("L_SSP", "SSP can be set every 32 frames", kR, 324, kW, 36);
  field("T_DCValue", "0x00000000", 468, 118, 120);
  // The run's progress and its cancel, shown only while a file is written.
  BevelButton& cancel = Add<BevelButton>("B_Cancel", 472, 362, 124, 34, "Cancel");
  cancel.SetVisible(false);
  Add<ProgressBar>("ProgressGenerate", kR, 400, kW, 8).SetVisible(false);

  PopDataMode().Change = [this] { PopDataMode_Change(); };
  PopChannels().Change = [this] { PopChannels_Change(); };
  for (PopupMenu* p : {&PopFlowMode(), &PopRows(), &PopColumns()}) p->Change = [this] { Recompute(); };
  for (TextField* f : {&T_BusFreq(), &T_SampleRate(), &T_SampleSize(), &T_SineFreq(), &T_SineAmpl(),
                       &T_SampleInterval(), &T_DCValue()})
    f->TextChange = [this] { Recompute(); };
  B_Generate().Action = [this] { B_Generate_Action(); };
  cancel.Action = [this] { B_Cancel_Action(); };
}

// GetValues writes its own input controls; the change events that raises
// end at once, so the chosen channel count survives the refilled pop-up.
void DataFileGenerator::PopDataMode_Change() {
  if (in_get_values_) return;
  timing_.iDataMode = PopDataMode().ListIndex();
  GetValues();
}

void DataFileGenerator::PopChannels_Change() {
  if (in_get_values_) return;
  timing_.iNbrOfChannels = PopChannels().ListIndex() + 1;
  GetValues();
}

void DataFileGenerator::Recompute() {
  if (in_get_values_) return;
  GetValues();
}

void DataFileGenerator::Event_Open() { GetValues(); }

void DataFileGenerator::GetValues() {
  if (in_get_values_ || Frame() == nullptr) return;
  in_get_values_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{in_get_values_};

  TimingFields f;
  f.busMHz = T_BusFreq().Text();
  f.rowItem = PopRows().Text();
  f.columnItem = PopColumns().Text();
  f.sampleInterval = T_SampleInterval().Text();
  f.sampleSize = T_SampleSize().Text();
  f.sampleRateKHz = T_SampleRate().Text();
  f.toneHz = T_SineFreq().Text();
  f.toneDbfs = T_SineAmpl().Text();
  f.flowMode = PopFlowMode().ListIndex();
  f.dataMode = PopDataMode().ListIndex();
  f.channels = timing_.iNbrOfChannels;
  timing_ = ComputeTiming(ReadTimingFields(f));
  ++runs_;

  const TimingTexts x = TimingCaptions(timing_);
  Caption("L_FrameRate").SetText(x.frameRate);
  if (timing_.intervalClamped) T_SampleInterval().SetText(std::to_string(timing_.iSampleInterval));
  Caption("L_ChannelRate").SetText(x.channelRate);
  if (timing_.sizeClamped) T_SampleSize().SetText(std::to_string(timing_.iSampleSize));
  PopupMenu& channels = PopChannels();
  channels.DeleteAllRows();
  for (int64_t i = 1; i <= timing_.channelLimit; ++i) channels.AddRow(std::to_string(i));
  channels.SetListIndex(static_cast<int>(timing_.iNbrOfChannels) - 1);
  if (channels.Widget() != nullptr) channels.Widget()->Refresh();
  if (timing_.iFlowMode == 0) T_SampleRate().SetText(x.sampleRate);
  T_SampleRate().SetEnabled(timing_.iFlowMode != 0);
  Caption("L_FramesInLoop").SetText(x.framesInLoop);
  Caption("L_DataBlocks").SetText(x.dataBlocks);
  Caption("L_ValidSamples").SetText(x.validSamples);
  CB_EmptyFrames().SetCaption(x.emptyFrames);
  Caption("L_FrameCycle").SetText(x.frameCycle);
  Caption("L_SSP").SetText(x.ssp);
  // An undefined frame block has no file to write.
  B_Generate().SetEnabled(timing_.computed && !writing_);
}

void DataFileGenerator::B_Generate_Action() {
  if (writing_ || !timing_.computed) return;
  DataFileFields f;
  f.frameBlocks = T_NbBlocks().Text();
  f.dcValue = T_DCValue().Text();
  f.nilBlocks = CB_EmptyFrames().Value();
  f.dither = CB_AddDither().Value();
  f.toneSource = RB_Source(1).Value();
  const std::string path = GetDialogs().SaveFile("", {FileType{"Data file", {"txt"}}}, "DataFile.txt", "");
  if (path.empty()) return;
  bool corrected = false;
  const DataFileRun run = ReadDataFileFields(timing_, f, corrected);
  if (corrected) T_NbBlocks().SetText("1");
  const int64_t bytes = DataFileBytes(run);
  if (bytes > kLargeDataFileBytes &&
      GetDialogs().MessageBox(LargeDataFileQuestion(DataFileLines(run), bytes), kTitle, MsgButtons::OkCancel,
                              MsgIcon::Question) != MsgResult::Ok) {
    return;
  }
  StartWriting(run, path);
}

void DataFileGenerator::B_Cancel_Action() {
  cancel_.store(true);
  B_Cancel().SetEnabled(false);
}

void DataFileGenerator::StartWriting(const DataFileRun& run, const std::filesystem::path& file) {
  if (task_) task_->Join();  // the last run has ended; its thread may still be leaving
  cancel_.store(false);
  done_.store(0);
  total_lines_ = DataFileLines(run);
  file_ = file;
  writing_ = true;
  B_Generate().SetEnabled(false);
  Progress().SetMaximum(kProgressSteps);
  Progress().SetValue(0);
  Progress().SetVisible(true);
  B_Cancel().SetEnabled(true);
  B_Cancel().SetVisible(true);

  task_ = std::make_unique<Task>();
  task_->OnRun = [this, run, file](Task&) {
    DataFileResult r = DataFileResult::kWriteFailed;
    try {
      // The writer touches nothing shared: UI handlers run meanwhile.
      ProgramUnlocked unlocked;
      r = WriteDataFile(run, file, &cancel_, &done_);
    } catch (const std::exception&) {
      r = DataFileResult::kWriteFailed;
    }
    result_ = r;
  };
  task_->OnFinished = [this] { Finished(); };
  progress_timer_.SetPeriod(100);
  progress_timer_.SetMode(Timer::Mode::Multiple);
  task_->Start();
}

void DataFileGenerator::ShowProgress() {
  if (!writing_ || Frame() == nullptr) return;
  const int64_t done = done_.load();
  Progress().SetValue(total_lines_ > 0 ? static_cast<int>(done * kProgressSteps / total_lines_) : 0);
}

void DataFileGenerator::Finished() {
  progress_timer_.SetMode(Timer::Mode::Off);
  writing_ = false;
  last_result_ = result_;
  if (Frame() == nullptr) return;  // closed while writing
  Progress().SetVisible(false);
  B_Cancel().SetVisible(false);
  B_Generate().SetEnabled(timing_.computed);
  if (last_result_ == DataFileResult::kWriteFailed)
    GetDialogs().MessageBox("The data file could not be written:\n" + file_.string(), kTitle, MsgButtons::Ok,
                            MsgIcon::Stop);
}

void DataFileGenerator::StopWriting() {
  cancel_.store(true);
  progress_timer_.SetMode(Timer::Mode::Off);
}

DataFileGenerator& DataFileGeneratorWindow() { return Instance::Get(); }

DataFileGenerator& ShowDataFileGenerator() {
  DataFileGenerator& w = Instance::Get();
  w.Show();
  if (w.Frame() != nullptr) w.Frame()->Raise();
  return w;
}

bool DataFileGeneratorOpen() { return Instance::IsOpen(); }

void CloseDataFileGenerator() {
  if (DataFileGenerator* w = Instance::Peek()) w->Close();
}

}  // namespace plomar::tools
