// The Data File Generator window under Xvfb: its opening state, the figures
// recomputed at every change of a bound control and only then, the channel
// count kept through the refilled pop-up, and the data file written on a
// worker through the save dialog, with the large-file question, a cancel and
// a failed write.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/tools/data_file_generator.h"
#include "plomar/ui/core/dialogs.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"

namespace plomar::tools {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

// A selection made as the user makes it: the control's own event.
void Choose(ui::PopupMenu& pop, int index) {
  // wxChoice raises no event when its selection is set from code, so the event is built and
  // processed by hand. ProcessEvent runs the handler before it returns, and a test can check the
  // results on the next line.
  auto* choice = static_cast<wxChoice*>(pop.Widget());
  choice->SetSelection(index);
  wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
  e.SetEventObject(choice);
  e.SetInt(index);
  choice->GetEventHandler()->ProcessEvent(e);
}

// Typing over the selected text: the field's own change event for every
// keystroke, the first replacing what the field held.
void Type(ui::TextField& field, const std::string& text) {
  // Both SetValue and AppendText raise the text event, so a text of n characters gives n changes
  // and an empty text gives one. If the window rewrites the field between two characters, the next
  // one is appended to the rewritten text.
  auto* t = static_cast<wxTextCtrl*>(field.Widget());
  if (text.empty()) {
    t->SetValue("");
    return;
  }
  t->SetValue(wxString(text[0]));
  for (size_t i = 1; i < text.size(); ++i) t->AppendText(wxString(text[i]));
}

std::vector<std::string> Items(const ui::PopupMenu& pop) {
  std::vector<std::string> items;
  for (int i = 0; i < pop.ListCount(); ++i) items.push_back(pop.List(i));
  return items;
}

// Splits at CR LF pairs. A text that ends with a pair gives no empty last line, and a last line
// without one is kept: "a\r\nb\r\n" and "a\r\nb" both give "a" and "b". A lone line feed stays
// inside its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Each test gets its own scripted dialogs and its own temporary folder. The window itself is
// shared through free functions, so it has to be closed between tests or the next one would start
// with changed controls.
class GeneratorWindow : public ::testing::Test {
 protected:
  void SetUp() override { ui::SetDialogs(&dialogs_); }
  // The order matters: the window closes while the scripted dialogs are still installed, events
  // are pumped until it is gone, and the pointer is then cleared, because dialogs_ is destroyed
  // with the fixture and the pointer would dangle.
  void TearDown() override {
    if (DataFileGeneratorOpen()) {
      CloseDataFileGenerator();
      PumpUntil([] { return !DataFileGeneratorOpen(); });
    }
    Pump(20);
    ui::SetDialogs(nullptr);
  }

  // Uses EXPECT because the ASSERT macros return without a value, which a function returning a
  // reference cannot do.
  DataFileGenerator& Open() {
    DataFileGenerator& w = ShowDataFileGenerator();
    EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
    return w;
  }
  // Every computed text, to show that a change left them all alone.
  static std::vector<std::string> Computed(const DataFileGenerator& w) {
    std::vector<std::string> texts;
    for (const char* name :
         {"L_FrameRate", "L_ChannelRate", "L_FramesInLoop", "L_DataBlocks", "L_ValidSamples", "L_FrameCycle", "L_SSP"})
      texts.push_back(w.Caption(name).Text());
    texts.push_back(w.CB_EmptyFrames().Caption());
    texts.push_back(w.T_SampleRate().Text());
    return texts;
  }
  // Writing() turns false through events handled on this thread, so the wait has to pump them. The
  // result tells whether the run ended in time; callers assert it before they read the file.
  bool WaitForRun(DataFileGenerator& w) {
    const bool ended = PumpUntil([&w] { return !w.Writing(); });
    // A frame drawn since: what the run sent on its way out is shown.
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    return ended;
  }
  // The request log also holds the save dialogs, which are filtered out here. It grows for the
  // whole test, so a later count includes the earlier messages.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  // Files in the base folder other than those the test made.
  std::vector<std::string> FilesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    // Reads this one folder without its subfolders. Directory order is unspecified, so with more
    // than one expected name the lists would have to be sorted before comparing.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
  }

  // Answers are queued before the button is pushed, in the order in which the dialogs will ask.
  // With no path queued, a save dialog counts as cancelled.
  ui::ScriptedDialogs dialogs_;
  qvo::test::TempBase base_;
};

TEST_F(GeneratorWindow, OpensWithTheInitialControlsAndTheirComputedFigures) {
  DataFileGenerator& w = Open();
  EXPECT_EQ(w.Title(), "Data File Generator");
  // Filling the controls at opening must not count as user changes: one computation serves the
  // whole window.
  EXPECT_EQ(w.GetValuesRuns(), 1);
  // Channels share a 64-bit word, so samples of 24 bits leave room for two.
  EXPECT_EQ(Items(w.PopChannels()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(w.PopChannels().ListIndex(), 0);
  EXPECT_FALSE(w.T_SampleRate().Enabled());
  EXPECT_EQ(w.T_SampleRate().Text(), "48");
  EXPECT_EQ(Items(w.PopDataMode()), (std::vector<std::string>{"Normal", "PRBS", "Static_0", "Static_1"}));
  EXPECT_EQ(Items(w.PopFlowMode()),
            (std::vector<std::string>{"Normal (Isochronous)", "Tx Controlled (Push)", "Rx Controlled (Pull)"}));
  ASSERT_EQ(w.PopRows().ListCount(), 24);
  EXPECT_EQ(w.PopRows().List(15), "15 - Reserved");
  EXPECT_EQ(w.PopRows().List(23), "23 - 180 rows");
  EXPECT_EQ(Items(w.PopColumns()).back(), "7 - 16 columns");
  EXPECT_EQ(w.T_BusFreq().Text(), "12.288");
  EXPECT_EQ(w.T_SampleInterval().Text(), "512");
  EXPECT_EQ(w.T_SineAmpl().Text(), "-6");
  EXPECT_EQ(w.T_DCValue().Text(), "0x00000000");
  EXPECT_EQ(w.T_NbBlocks().Text(), "1");
  EXPECT_TRUE(w.T_NbBlocks().Widget()->HasFlag(wxTE_CENTRE));
  EXPECT_TRUE(w.RB_Source(1).Value());
  EXPECT_FALSE(w.RB_Source(0).Value());
  EXPECT_TRUE(w.CB_AddDither().Value());
  EXPECT_TRUE(w.CB_EmptyFrames().Value());
  EXPECT_TRUE(w.B_Generate().Enabled());
  EXPECT_FALSE(w.B_Cancel().Visible());
  EXPECT_FALSE(w.Progress().Visible());
  // The figures hang together. 12.288 MHz gives 24,576,000 bits a second: divided by the interval
  // of 512 that is 48 kHz, and at 256 kHz a frame has 96 bits. 3840 frames x 96 / 512 = 720 data
  // blocks. Frames and blocks line up again after 1536 bits, which is 16 frames or 3 blocks, and
  // 3840 / 16 = 240.
  EXPECT_EQ(Computed(w), (std::vector<std::string>{
                             "Frame Rate : 256 kHz", "Channel Rate : 48 kHz", "block(s) of 3840 frames",
                             "A frame block contains 720 Data Blocks", "A frame block contains 720 valid samples",
                             "(it corresponds to 16 frames)", "SSP can be set every 16 (max 240) frames",
                             "Add an extra 3 nil data block(s) at the beginning", "48"}));
  EXPECT_EQ(w.Figures().iBusFrequency, 12'288'000);
  EXPECT_EQ(w.Figures().iBlockCycle, 3);
  // The same window while it is open.
  EXPECT_EQ(&ShowDataFileGenerator(), &w);
  EXPECT_EQ(w.GetValuesRuns(), 1);
}

TEST_F(GeneratorWindow, FlowModesEnableTheSampleRateAndNormalWritesTheChannelRate) {
  DataFileGenerator& w = Open();
  Choose(w.PopFlowMode(), 1);
  EXPECT_TRUE(w.T_SampleRate().Enabled());
  Type(w.T_SampleRate(), "44.1");
  // 44.1 to 48 reduces to 147 to 160: of 160 data blocks, 147 carry a sample. The loop must hold
  // whole periods of 160, so it doubles to 7680 frames, or 1440 blocks, and 1440 x 147 / 160 =
  // 1323 valid samples.
  EXPECT_EQ(w.Figures().iRepeatPeriod, 160);
  EXPECT_EQ(w.Figures().iNbrValid, 147);
  EXPECT_EQ(w.Caption("L_FramesInLoop").Text(), "block(s) of 7680 frames");
  EXPECT_EQ(w.Caption("L_ValidSamples").Text(), "A frame block contains 1323 valid samples");
  EXPECT_EQ(w.Caption("L_SSP").Text(), "SSP can be set every 16 (max 480) frames");
  EXPECT_EQ(Items(w.PopChannels()), (std::vector<std::string>{"1", "2"}));
  Choose(w.PopFlowMode(), 2);
  EXPECT_TRUE(w.T_SampleRate().Enabled());
  // Going from one controlled mode to the other keeps the typed rate; Normal replaces it with the
  // channel rate.
  EXPECT_EQ(w.T_SampleRate().Text(), "44.1");
  const int64_t runs = w.GetValuesRuns();
  Choose(w.PopFlowMode(), 0);
  EXPECT_FALSE(w.T_SampleRate().Enabled());
  EXPECT_EQ(w.T_SampleRate().Text(), "48");
  EXPECT_EQ(w.Figures().iNbrOfFramesInLoop, 3840);
  // Writing the sample-rate field ran no second computation.
  EXPECT_EQ(w.GetValuesRuns(), runs + 1);
}

TEST_F(GeneratorWindow, EveryKeystrokeRecomputesOnceAndClampedFieldsAreRewritten) {
  DataFileGenerator& w = Open();
  int64_t runs = w.GetValuesRuns();
  Type(w.T_SineFreq(), "997");  // 9, 99, 997
  EXPECT_EQ(w.GetValuesRuns(), runs + 3);
  // 768000 frames at 256 kHz last 3 seconds, which hold 2991 whole cycles of 997 Hz, so the block
  // can be looped without a break in the tone. For 1000 Hz, 15 ms with 15 cycles is enough.
  EXPECT_EQ(w.Caption("L_FramesInLoop").Text(), "block(s) of 768000 frames");
  EXPECT_EQ(w.Caption("L_SSP").Text(), "SSP can be set every 16 (max 48000) frames");
  Type(w.T_SineFreq(), "1000");

  runs = w.GetValuesRuns();
  Type(w.T_SampleInterval(), "");  // a cleared field reads 0: "1" at once
  EXPECT_EQ(w.T_SampleInterval().Text(), "1");
  runs = w.GetValuesRuns();
  Type(w.T_SampleInterval(), "0");
  EXPECT_EQ(w.T_SampleInterval().Text(), "1");
  EXPECT_EQ(w.GetValuesRuns(), runs + 1);  // the rewrite raised no second run
  // With an interval of 1 each bit of the 96-bit frame is a data block, and the channel rate is
  // the full 24,576,000 bits a second.
  EXPECT_EQ(w.Figures().iBlockCycle, 96);
  EXPECT_EQ(w.Caption("L_ChannelRate").Text(), "Channel Rate : 24576 kHz");
  // The first four keystrokes, up to 7000, are within range; the fifth goes over the limit and is
  // cut to 65536.
  Type(w.T_SampleInterval(), "70000");
  EXPECT_EQ(w.T_SampleInterval().Text(), "65536");
  // Frames of 96 bits and blocks of 65536 bits meet again after 196608 bits, which is 2048 frames.
  EXPECT_EQ(w.Caption("L_SSP").Text(), "SSP can be set every 2048 (max 15) frames");
  Type(w.T_SampleInterval(), "512");
  Type(w.T_SampleSize(), "99");
  EXPECT_EQ(w.T_SampleSize().Text(), "64");
  // A sample of 64 bits fills the word, so one channel is left.
  EXPECT_EQ(Items(w.PopChannels()), (std::vector<std::string>{"1"}));
  Type(w.T_SampleSize(), "24");

  // A bus clock of zero leaves the frame block undefined: "-" and no file.
  Type(w.T_BusFreq(), "0");
  EXPECT_EQ(w.Caption("L_FramesInLoop").Text(), "block(s) of - frames");
  EXPECT_EQ(w.Caption("L_SSP").Text(), "SSP can be set every - (max -) frames");
  EXPECT_FALSE(w.B_Generate().Enabled());
  // A comma is read as the decimal sign, so this is 12.288 MHz again and the figures return.
  Type(w.T_BusFreq(), "12,288");
  EXPECT_TRUE(w.B_Generate().Enabled());
  EXPECT_EQ(w.Figures().iBusFrequency, 12'288'000);
  EXPECT_EQ(w.Caption("L_FramesInLoop").Text(), "block(s) of 3840 frames");

  // A reserved row entry can still be chosen and computes with 48 rows, so the figures stay
  // defined.
  Choose(w.PopRows(), 15);
  EXPECT_EQ(w.Figures().iFrameRows, 48);
  Choose(w.PopRows(), 7);
  // Both counts exceed 4,294,967,295, so they need 64-bit arithmetic from start to end. They agree
  // at 294 bits a frame: 80248162560 x 294 / 512 = 46079999595.
  EXPECT_EQ(w.Caption("L_FramesInLoop").Text(), "block(s) of 80248162560 frames");
  EXPECT_EQ(w.Caption("L_DataBlocks").Text(), "A frame block contains 46079999595 Data Blocks");
}

TEST_F(GeneratorWindow, TheChosenChannelCountSurvivesTheRefilledPopup) {
  DataFileGenerator& w = Open();
  Type(w.T_SampleSize(), "8");
  EXPECT_EQ(w.PopChannels().ListCount(), 8);
  int64_t runs = w.GetValuesRuns();
  // The channel count is the list index plus one.
  Choose(w.PopChannels(), 2);
  EXPECT_EQ(w.iNbrOfChannels(), 3);
  EXPECT_EQ(w.GetValuesRuns(), runs + 1);
  runs = w.GetValuesRuns();
  Choose(w.PopFlowMode(), 1);
  EXPECT_EQ(w.GetValuesRuns(), runs + 1);
  // The controlled modes take some bits of the word for themselves, so 8-bit samples fit seven
  // times instead of eight. Restoring the selection after the refill must not start a second
  // computation.
  EXPECT_EQ(w.PopChannels().ListCount(), 7);
  EXPECT_EQ(w.PopChannels().ListIndex(), 2);
  EXPECT_EQ(w.iNbrOfChannels(), 3);
  Choose(w.PopFlowMode(), 0);
  // Typed as 3 and then 32. Three channels still fit at 3 bits, but at 32 bits just two do, and
  // the count is lowered to the largest that fits.
  Type(w.T_SampleSize(), "32");
  EXPECT_EQ(w.iNbrOfChannels(), 2);
  EXPECT_EQ(w.PopChannels().ListIndex(), 1);
  Choose(w.PopFlowMode(), 2);
  EXPECT_EQ(w.iNbrOfChannels(), 1);
  EXPECT_EQ(Items(w.PopChannels()), (std::vector<std::string>{"1"}));
  // No channel fits: empty pop-up, count 0, and still 0 with room again.
  Type(w.T_SampleSize(), "63");
  EXPECT_EQ(w.PopChannels().ListCount(), 0);
  EXPECT_EQ(w.iNbrOfChannels(), 0);
  Type(w.T_SampleSize(), "24");
  EXPECT_EQ(Items(w.PopChannels()), (std::vector<std::string>{"1", "2"}));
  // A count of 0 is kept rather than raised to 1, so the pop-up shows no selection until the user
  // picks an entry.
  EXPECT_EQ(w.PopChannels().ListIndex(), -1);
  EXPECT_EQ(w.iNbrOfChannels(), 0);
  Choose(w.PopChannels(), 1);
  EXPECT_EQ(w.iNbrOfChannels(), 2);
  // Another data mode leaves the channel count as it was chosen.
  Choose(w.PopDataMode(), 3);
  EXPECT_EQ(w.iDataMode(), 3);
  EXPECT_EQ(w.iNbrOfChannels(), 2);
}

TEST_F(GeneratorWindow, SourceAndFileSettingsRecomputeNothing) {
  DataFileGenerator& w = Open();
  const std::vector<std::string> before = Computed(w);
  const int64_t runs = w.GetValuesRuns();
  // These settings matter when the file is written, not for the figures, so changing them must
  // leave the run counter alone.
  Type(w.T_NbBlocks(), "5");
  w.CB_EmptyFrames().SetValue(false);
  w.CB_AddDither().SetValue(false);
  w.RB_Source(0).SetValue(true);
  EXPECT_FALSE(w.RB_Source(1).Value());
  EXPECT_EQ(w.GetValuesRuns(), runs);
  EXPECT_EQ(Computed(w), before);
  // The DC value runs the computation, which comes out the same.
  Type(w.T_DCValue(), "7");
  EXPECT_EQ(w.GetValuesRuns(), runs + 1);
  EXPECT_EQ(Computed(w), before);
}

// Captions that the toolkit would need more room for than their control has.
std::vector<std::string> Cramped(const DataFileGenerator& w) {
  std::vector<std::string> cramped;
  for (const char* name :
       {"Label1",      "Label2",         "Label3",       "Label4",         "Label5",       "Label6",
        "L_FrameRate", "L_ChannelRate",  "Label9",       "Label10",        "RB_Source0",   "RB_Source1",
        "Label11",     "Label12",        "Label13",      "Label14",        "Label16",      "Label17",
        "Label18",     "B_Generate",     "Label21",      "L_FramesInLoop", "L_DataBlocks", "Label23",
        "Label24",     "L_ValidSamples", "L_FrameCycle", "CB_AddDither",   "L_SSP",        "B_Cancel",
        "PopDataMode", "PopFlowMode",    "PopRows",      "PopColumns",     "PopChannels"}) {
    const ui::Control* c = w.Find(name);
    // A missing control is reported by name, so the list goes on and the failure shows the others
    // too.
    if (c == nullptr) {
      cramped.push_back(std::string(name) + " missing");
      continue;
    }
    // A label's best size stays that of its first text: measure the text,
    // which wraps onto a second line where the label has room for one.
    int need = c->Widget()->GetBestSize().x;
    int room = c->Width();
    if (const auto* label = dynamic_cast<const ui::Label*>(c)) {
      need = c->Widget()->GetTextExtent(wxString::FromUTF8(label->Text())).x;
      // Text breaks between words, so two lines are not filled to the edge: 60 pixels are held
      // back. A label 200 pixels wide with room for two lines may take 340.
      if (c->Height() >= 2 * c->Widget()->GetCharHeight()) room = 2 * room - 60;
    }
    if (need > room) cramped.push_back(std::string(name) + " needs " + std::to_string(need));
  }
  // The nil-block caption may take its box's two lines.
  const WrappingCheckBox& nil = w.CB_EmptyFrames();
  const int text = nil.Widget()->GetTextExtent(wxString::FromUTF8(nil.Caption())).x;
  // 40 pixels of each line are set aside for the tick box and its gap: a width of 240 allows 400
  // pixels of text.
  if (text > 2 * (nil.Width() - 40)) cramped.push_back("CB_EmptyFrames needs " + std::to_string(text));
  return cramped;
}

TEST_F(GeneratorWindow, EveryCaptionFitsItsControlAlsoWithTheLongestFigures) {
  DataFileGenerator& w = Open();
  // Comparing with an empty list makes a failure print the names and the widths needed.
  EXPECT_EQ(Cramped(w), std::vector<std::string>{});
  Choose(w.PopRows(), 7);
  Choose(w.PopFlowMode(), 1);
  Type(w.T_SampleRate(), "44.1");
  EXPECT_EQ(Cramped(w), std::vector<std::string>{});
  Type(w.T_SampleInterval(), "1");
  EXPECT_EQ(Cramped(w), std::vector<std::string>{});
}

TEST_F(GeneratorWindow, ResizingMovesNoControl) {
  DataFileGenerator& w = Open();
  const wxPoint generate = w.B_Generate().Widget()->GetPosition();
  const wxSize size = w.Caption("L_SSP").Widget()->GetSize();
  w.SetContentSize(900, 700);
  // The new size arrives with later events; checking at once could pass before any layout had run.
  PumpUntil([&w] { return w.ContentWidth() == 900 && w.ContentHeight() == 700; });
  EXPECT_EQ(w.B_Generate().Widget()->GetPosition(), generate);
  EXPECT_EQ(w.Caption("L_SSP").Widget()->GetSize(), size);
}

TEST_F(GeneratorWindow, GenerateWritesTheFileChosenInTheSaveDialog) {
  DataFileGenerator& w = Open();
  const fs::path file = base_ / "DataFile.txt";
  Choose(w.PopDataMode(), 1);  // PRBS: no dither, the same file every time
  // Zero blocks would give no data; the field ends up as 1, checked below.
  Type(w.T_NbBlocks(), "0");
  dialogs_.QueuePath(file.string());
  w.B_Generate().Push();
  ASSERT_TRUE(WaitForRun(w));
  ASSERT_EQ(dialogs_.requests().size(), 1U);
  const auto& save = dialogs_.requests()[0];
  EXPECT_EQ(save.kind, "save");
  EXPECT_EQ(save.proposed_name, "DataFile.txt");
  ASSERT_EQ(save.types.size(), 1U);
  EXPECT_EQ(save.types[0].name, "Data file");
  EXPECT_EQ(save.types[0].extensions, (std::vector<std::string>{"txt"}));
  EXPECT_EQ(w.T_NbBlocks().Text(), "1");
  EXPECT_EQ(w.LastResult(), DataFileResult::kWritten);
  EXPECT_TRUE(w.B_Generate().Enabled());
  EXPECT_FALSE(w.B_Cancel().Visible());
  const std::string text = platform::ReadFile(file).value_or("");
  // 720 data blocks and 3 nil lines make 723 lines. Each has 16 hex digits, for 64 bits, and a CR
  // LF, which is 18 bytes.
  EXPECT_EQ(text.size(), 723U * 18);
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 723U);
  // The nil lines come first. A 24-bit sample takes the leading six digits of its line and the
  // unused bits stay zero.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
            (std::vector<std::string>{"0000000000000000", "0000000000000000", "0000000000000000", "C88DB80000000000",
                                      "B32D930000000000", "AAED690000000000", "FE6F740000000000"}));
  // The sequence repeats after 85 samples of 24 bits, counted from the first line after the nil
  // ones.
  EXPECT_EQ(lines[3 + 85], lines[3]);

  // The DC word on two channels, no nil lines, two frame blocks.
  Choose(w.PopDataMode(), 0);
  Choose(w.PopChannels(), 1);
  w.RB_Source(0).SetValue(true);
  Type(w.T_DCValue(), "0x12345678");
  w.CB_EmptyFrames().SetValue(false);
  Type(w.T_NbBlocks(), "2");
  dialogs_.QueuePath(file.string());
  w.B_Generate().Push();
  ASSERT_TRUE(WaitForRun(w));
  const std::vector<std::string> dc = SplitLines(platform::ReadFile(file).value_or(""));
  // The top 24 bits of the DC word, 123456, stand once for each channel, followed by 16 zero bits.
  // Two blocks of 720 give 1440 lines. The dither box is still ticked, yet the value comes out
  // exact.
  EXPECT_EQ(dc, std::vector<std::string>(1440, "1234561234560000"));
  // A small file is written without a question, and success raises no message.
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(FilesIn(base_.path()), (std::vector<std::string>{"DataFile.txt"}));
}

// Data that uses no tone is written whatever the tone field says, 0 Hz too.
TEST_F(GeneratorWindow, PrbsWithAToneOfZeroHertzGenerates) {
  DataFileGenerator& w = Open();
  const fs::path file = base_ / "DataFile.txt";
  Choose(w.PopDataMode(), 1);
  Type(w.T_SineFreq(), "0");
  ASSERT_TRUE(w.Figures().computed);
  EXPECT_TRUE(w.B_Generate().Enabled());
  EXPECT_NE(w.Caption("L_FramesInLoop").Text(), "block(s) of - frames");
  dialogs_.QueuePath(file.string());
  w.B_Generate().Push();
  ASSERT_TRUE(WaitForRun(w));
  EXPECT_EQ(w.LastResult(), DataFileResult::kWritten);
  EXPECT_FALSE(SplitLines(platform::ReadFile(file).value_or("")).empty());
}

TEST_F(GeneratorWindow, CancelledDialogsAndRunsWriteNothingAndAFailedWriteIsReported) {
  DataFileGenerator& w = Open();
  const fs::path file = base_ / "DataFile.txt";
  // The existing content shows later whether a cancelled run touched the target.
  ASSERT_TRUE(platform::AtomicWrite(file, "old"));

  // The save dialog cancelled: no file, no question.
  w.B_Generate().Push();
  EXPECT_FALSE(w.Writing());
  EXPECT_EQ(dialogs_.requests().size(), 1U);

  // 100,000 frame blocks: the question tells the lines and the size.
  Type(w.T_NbBlocks(), "100000");
  // The save dialog comes before the question, so both answers are queued. Refusing the question
  // starts no run, even with a path chosen.
  dialogs_.QueuePath(file.string());
  dialogs_.QueueResult(ui::MsgResult::Cancel);
  w.B_Generate().Push();
  EXPECT_FALSE(w.Writing());
  ASSERT_EQ(Messages().size(), 1U);
  // 100000 x 720 + 3 = 72000003 lines of 18 bytes are 1,296,000,054 bytes, shown as 1.3 GB in
  // decimal units.
  EXPECT_EQ(Messages()[0], "The data file will hold 72000003 lines (1.3 GB). Do you want to write it?");

  // Agreed, then cancelled while writing: the old file stays, no leftovers.
  dialogs_.QueuePath(file.string());
  dialogs_.QueueResult(ui::MsgResult::Ok);
  w.B_Generate().Push();
  // Push returns while the worker is still writing, so the running state can be checked here.
  EXPECT_TRUE(w.Writing());
  EXPECT_TRUE(w.B_Cancel().Visible());
  EXPECT_TRUE(w.Progress().Visible());
  EXPECT_FALSE(w.B_Generate().Enabled());
  // Waiting for progress makes sure the cancel meets a write already under way, and the next check
  // that it has not finished by itself.
  EXPECT_TRUE(PumpUntil([&w] { return w.Progress().Value() > 0; }));
  EXPECT_TRUE(w.Writing());
  w.B_Cancel().Push();
  ASSERT_TRUE(WaitForRun(w));
  EXPECT_EQ(w.LastResult(), DataFileResult::kCancelled);
  EXPECT_EQ(platform::ReadFile(file).value_or(""), "old");
  EXPECT_EQ(FilesIn(base_.path()), (std::vector<std::string>{"DataFile.txt"}));
  EXPECT_TRUE(w.B_Generate().Enabled());
  EXPECT_EQ(Messages().size(), 2U);  // the two questions, nothing more

  // A folder that does not exist: the failure is told.
  Type(w.T_NbBlocks(), "1");
  dialogs_.QueuePath((base_ / "missing" / "DataFile.txt").string());
  w.B_Generate().Push();
  ASSERT_TRUE(WaitForRun(w));
  EXPECT_EQ(w.LastResult(), DataFileResult::kWriteFailed);
  ASSERT_EQ(Messages().size(), 3U);
  // Checks the start of the text alone, since what follows the colon may differ.
  EXPECT_EQ(Messages()[2].rfind("The data file could not be written:", 0), 0U);
}

TEST_F(GeneratorWindow, ClosingStopsARunAndTheNextWindowHasTheInitialValues) {
  DataFileGenerator& w = Open();
  const fs::path file = base_ / "DataFile.txt";
  Type(w.T_SineFreq(), "440");
  // The large count keeps the worker busy long enough for the window to close during the run.
  Type(w.T_NbBlocks(), "100000");
  dialogs_.QueuePath(file.string());
  dialogs_.QueueResult(ui::MsgResult::Ok);
  w.B_Generate().Push();
  EXPECT_TRUE(w.Writing());
  CloseDataFileGenerator();
  ASSERT_TRUE(PumpUntil([] { return !DataFileGeneratorOpen(); }));
  // The cancelled run leaves nothing behind once its worker has ended.
  PumpUntil([&] { return !fs::exists(file) && FilesIn(base_.path()).empty(); });
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(FilesIn(base_.path()).empty());
  // The reference w belongs to the closed window, so a new one is opened. It must start from the
  // initial values, not from the 440 and 100000 typed before.
  DataFileGenerator& again = Open();
  EXPECT_EQ(again.T_SineFreq().Text(), "1000");
  EXPECT_EQ(again.T_NbBlocks().Text(), "1");
}

}  // namespace
}  // namespace plomar::tools
