// "Generate Event List" in the real main window under Xvfb: a register file
// with its RegPref.txt becomes operations, rows and traffic settings, the
// check runs once, the list window closes and the script saves and loads
// back the same; and code 7's answers.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/display.h>

#include "platform/base.h"
#include "plomar/mainwindow/register_generation_host.h"
#include "plomar/tools/register_command.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/ui/shown_box.h"

namespace plomar::mainwindow::test {
namespace {

using ui::ComboBox;
using ui::ListBox;

// Holds `RegPref.txt`, which is copied out before each start, and `codec.csv`, which the tests
// import straight from here.
const fs::path kData = fs::path(QVO_TEST_DATA) / "plomar_script/registers";

// One line per operation: its name, parameters in use and their values.
std::vector<std::string> Script() {
  std::vector<std::string> ops;
  for (const MsgEvent& e : Messages::EventList) {
    // The count goes into the line as it stands, while the loop below is also bounded by
    // `kParameterSlots`. A count larger than the slots therefore shows up in a comparison but
    // never reads past the array.
    std::string line = e.Name + " (" + std::to_string(e.ParameterCount) + ")";
    for (int64_t p = 0; p < e.ParameterCount && p < MsgEvent::kParameterSlots; ++p)
      line += " | " + e.ParameterValue[static_cast<size_t>(p)];
    ops.push_back(line);
  }
  return ops;
}

// Starts the main window with the register preferences in place and counts how often the criteria
// are refreshed. That count stands for the number of check runs, so a test can tell one check per
// generation from one check per changed control.
class RegisterGenerationWindow : public MainWindowTest {
 protected:
  Window1& Ready() {
    // The folder has to exist first, since `copy_file` creates no parent folders. The copy also
    // comes before `Start`, so the window finds the preferences from its first moment. Without
    // `overwrite_existing` a file already there would make the copy throw.
    fs::create_directories(platform::Folder("libs"));
    fs::copy_file(kData / "RegPref.txt", platform::Folder("libs") / "RegPref.txt", fs::copy_options::overwrite_existing);
    Window1& w = Start({"Plomar"});
    Module1::flgShowCriterionOpen = 1;  // each check then refreshes the criteria
    // Replaces the window's own refresh with a counter. The lambda holds `this`, so it must not be
    // called once the fixture is gone.
    w.refresh_criterions = [this] { ++checks_; };
    return w;
  }
  // Runs on from `Ready`; a test sets it to 0 right before the step whose checks it counts.
  int checks_ = 0;
};

TEST_F(RegisterGenerationWindow, GenerateEventListFromAnImportedFile) {
  Window1& w = Ready();
  ASSERT_EQ(w.ImportRegisterConfiguration(kData / "codec.csv"), 0);
  tools::RegisterCommand* list = tools::OpenRegisterCommand();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->B_Generate().Enabled());
  // From here on only the checks caused by the generation count, not those of the start or the
  // import.
  checks_ = 0;
  list->B_Generate().Push();
  // The window may need the event loop to finish closing. The pump's own result is not looked at,
  // because the next line tests the same condition and reports it.
  PumpUntil([] { return tools::OpenRegisterCommand() == nullptr; });
  EXPECT_EQ(tools::OpenRegisterCommand(), nullptr);
  EXPECT_EQ(checks_, 1);

  // The positions matter further down: 1 and 14 are Frame Starts, 3 the first WRITE, 8 the SET
  // FRAME SHAPE, 10 the Start Stream and 17 the second Comment.
  const std::vector<std::string> names = {
      "RESET", "Frame Start", "DEVICE ENUMERATION", "WRITE", "WRITE", "WRITE", "WRITE", "READ", "SET FRAME SHAPE",
      "Frame Start", "Start Stream", "Frame Start", "PDM Enable", "Comment", "Frame Start", "PING", "READ",
      "Comment", "Loop Begin", "Frame Start", "Loop End"};
  // The sizes must match before the loop, which indexes both the operations and the rows by the
  // positions in `names`.
  ASSERT_EQ(Messages::EventList.size(), names.size());
  ListBox& rows = *w.FindAs<ListBox>("EventListbox");
  ASSERT_EQ(rows.Rows().RowCount(), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    const MsgEvent& e = Messages::EventList[i];
    EXPECT_EQ(e.Name, names[i]) << i;
    // Column 0 is the row number counted from 0, column 2 the operation's name and column 3 its
    // summary. Column 1, the error mark, is covered by the test of texts that are no number.
    EXPECT_EQ(rows.Rows().Cell(static_cast<int>(i), 0), std::to_string(i)) << i;
    EXPECT_EQ(rows.Rows().Cell(static_cast<int>(i), 2), names[i]) << i;
    EXPECT_EQ(rows.Rows().Cell(static_cast<int>(i), 3), e.Summary()) << i;
  }
  EXPECT_EQ(Messages::EventList[1].ParameterValue[0], "100");
  EXPECT_EQ(Messages::EventList[3].ParameterValue[0], "1");
  EXPECT_EQ(Messages::EventList[8].ParameterValue[4], "25");
  EXPECT_EQ(Messages::EventList[10].ParameterValue[0], "A1 - Slave 1, Port 2");
  EXPECT_EQ(Messages::EventList[10].ParameterCount, 3);
  // 64 x 8 slots at 9.6 MHz: 26.67 us a frame, 37 of them in 1 ms.
  EXPECT_EQ(Messages::EventList[14].ParameterValue[0], "38");
  EXPECT_EQ(Messages::EventList[17].ParameterValue[0], "The script will stop after 45 frames");
  // The selection is left on the Start Stream operation, not on the last row added.
  EXPECT_EQ(rows.Rows().ListIndex(), 10);

  // The page's handlers stored what the controls were set to.
  const auto& p = w.Props();
  // Frequencies are stored in hertz and levels in thousandths of a volt, so 9.6 MHz is 9600000 and
  // 1.2 V is 1200.
  EXPECT_EQ(p.iBootFrequency, 9'600'000);
  EXPECT_EQ(p.iSWLevel, 1200);
  EXPECT_EQ(p.iExtClockLevel, 2500);
  EXPECT_EQ(p.iGPILevel, 1800);
  EXPECT_EQ(p.iClockSource, 1);
  EXPECT_EQ(p.iClockOutput, 1);
  EXPECT_EQ(p.iPllBypass, 1);
  EXPECT_EQ(p.iClkZin, 0);
  EXPECT_EQ(p.flgPxMOTrack, 1);
  EXPECT_EQ(p.iTrackAddress, 15);
  EXPECT_EQ(p.iTrackPort, 5);
  EXPECT_EQ(p.iPDMSetup, 4);
  EXPECT_EQ(p.flgSpotError, 1);
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  EXPECT_EQ(w.FindAs<ComboBox>("ComboTrackAddress")->Text(), "15");

  // Each channel entry has its row in the stream list, where the summary stands in column 2 and
  // not in column 3 as in the event list.
  ASSERT_EQ(Messages::ChannelContent.size(), 3u);
  EXPECT_EQ(Messages::ChannelContent[0].ParameterValue[0], "A0 - Slave 1, Port 2");
  EXPECT_EQ(Messages::ChannelContent[0].ParameterValue[1], "1");
  EXPECT_EQ(Messages::ChannelContent[2].ParameterValue[0], "A1 - Slave 1, Port 2");
  ListBox& streams = *w.FindAs<ListBox>("StreamListBox");
  ASSERT_EQ(streams.Rows().RowCount(), 3);
  EXPECT_EQ(streams.Rows().Cell(0, 2), Messages::ChannelContent[0].Summary());
  EXPECT_EQ(streams.Rows().Cell(2, 2), Messages::ChannelContent[2].Summary());

  // Saved and loaded again: the same script.
  const std::vector<std::string> generated = Script();
  const fs::path saved = base_.path() / "generated.lst";
  ASSERT_EQ(w.FileSave(&saved), 0);
  ASSERT_EQ(w.LoadScript(saved), 0);
  EXPECT_EQ(Script(), generated);
  ASSERT_EQ(Messages::ChannelContent.size(), 3u);
  EXPECT_EQ(Messages::ChannelContent[2].ParameterValue[0], "A1 - Slave 1, Port 2");
}

// Register texts that are no number come into the script as they stand:
// the checker marks their rows naming the parameter and the text, and the
// generation reads them as before.
TEST_F(RegisterGenerationWindow, RegisterTextsThatAreNoNumberAreMarked) {
  Window1& w = Ready();
  const fs::path regs = base_.path() / "odd.txt";
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disk before the import reads it.
  std::ofstream(regs, std::ios::binary) << "REG_WRITE, 0xZZ156, 0x01\r\nREG_WRITE, 0x0222, 0x1G\r\n"
                                           "REG_READ, 0x0048, 0x00\r\nREG_READ, 0x1G, 0x00\r\n";
  ASSERT_EQ(w.ImportRegisterConfiguration(regs), 0);
  tools::RegisterCommand* list = tools::OpenRegisterCommand();
  ASSERT_NE(list, nullptr);
  list->B_Generate().Push();
  PumpUntil([] { return tools::OpenRegisterCommand() == nullptr; });
  ASSERT_EQ(tools::OpenRegisterCommand(), nullptr);
  // The generation may put other operations around the registers', so the four are found by name.
  // They keep the file's order: bad address, bad data, a proper READ, bad address.
  std::vector<size_t> ops;
  for (size_t i = 0; i < Messages::EventList.size(); ++i)
    if (Messages::EventList[i].Name == "WRITE" || Messages::EventList[i].Name == "READ") ops.push_back(i);
  ASSERT_EQ(ops.size(), 4u) << ::testing::PrintToString(Script());
  EXPECT_EQ(Messages::EventList[ops[0]].ParameterValue[1], "0xZZ156");
  EXPECT_EQ(Messages::EventList[ops[1]].ParameterValue[2], "0x1G");
  ListBox& rows = *w.FindAs<ListBox>("EventListbox");
  const auto& p = w.Props();
  // `iEventErrorID` and `strEventError` run in parallel: the entry at k names the row and its
  // text. The first match is returned, and an empty string means the row has no message.
  const auto message = [&p](size_t row) {
    for (size_t k = 0; k < p.iEventErrorID.size(); ++k)
      if (p.iEventErrorID[k] == static_cast<int64_t>(row)) return p.strEventError[k];
    return std::string();
  };
  EXPECT_EQ(rows.Rows().Cell(static_cast<int>(ops[0]), 1), "E");
  EXPECT_EQ(message(ops[0]), "Error: Register Address (RA) holds \"0xZZ156\", which is not a number. \r\n");
  EXPECT_EQ(rows.Rows().Cell(static_cast<int>(ops[1]), 1), "E");
  EXPECT_EQ(message(ops[1]), "Error: Register Data (D) holds \"0x1G\", which is not a number. \r\n");
  // The proper READ stays unmarked, which shows that the mark follows the text and not the kind of
  // operation.
  EXPECT_EQ(rows.Rows().Cell(static_cast<int>(ops[2]), 1), "");
  EXPECT_EQ(rows.Rows().Cell(static_cast<int>(ops[3]), 1), "E");
  EXPECT_EQ(message(ops[3]), "Error: Register Address (RA) holds \"0x1G\", which is not a number. \r\n");
  // The generation's reading is kept: no register bits for "0xZZ156", 1 for
  // the data "0x1G".
  EXPECT_EQ((Messages::EventList[ops[0]].GetCW() >> 24) & 0xFFFF, 0u);
  // The address is taken as 16 bits from bit 24 and the data as 8 bits from bit 7. "0x1G" yields
  // 1, the digit before the G.
  EXPECT_EQ((Messages::EventList[ops[1]].GetCW() >> 7) & 0xFF, 1u);
}

TEST_F(RegisterGenerationWindow, InitAndTrackRowsSetTheTrafficPage) {
  Window1& w = Ready();
  // The generation is called directly with the host the main window installed, so no register list
  // window takes part.
  GenerationHost* host = tools::CurrentGenerationHost();
  ASSERT_NE(host, nullptr);
  for (const char* decimal : {".", ","}) {
    SCOPED_TRACE(decimal);
    Module1::strDecimalSeparator = decimal;
    // The two separators must differ, so each pass swaps them. The INIT row keeps its decimal
    // point in both passes; only the text shown in the combo changes, from "12.288" to "12,288".
    Module1::strThousandSeparator = std::string(decimal) == "." ? "," : ".";
    // Other values first, so that each handler has something to change.
    w.FindAs<ComboBox>("PopBootFrequency")->SetText("13");
    for (const char* field : {"T_SWLevel", "T_ClkLevel", "T_GPILevel"}) w.FindAs<ui::TextField>(field)->SetText("0");
    w.FindAs<ui::PopupMenu>("PopClkSource")->SetListIndex(0);
    w.FindAs<ui::CheckBox>("CB_BypassPLL")->SetValue(true);
    w.FindAs<ui::CheckBox>("CB_PCMOTrack")->SetValue(false);
    GenerationInput in;
    // The row's BUSCLK of 12.288 becomes 12288000 and its VCLK of 3.3 becomes 3300. PLLBYP=2 ends
    // as 0 with the box cleared, and the TRACK row gives port 5 before address 2.
    in.rows = {{"INIT", "BUSCLK=12.288;VBUS=1.2;VCLK=3.3;VIO=1.8;CLKSRC=1;PLLBYP=2;", "", ""},
               {"TRACK", "", "5", "2"}};
    in.bootFreq = 12'288'000;
    // Set to 0 after the controls were preset, so that changes made by the test itself are not
    // counted.
    checks_ = 0;
    ASSERT_EQ(GenerateMessageList(in, *host).result, 0);
    const auto& p = w.Props();
    EXPECT_EQ(p.iBootFrequency, 12'288'000);
    EXPECT_EQ(w.FindAs<ComboBox>("PopBootFrequency")->Text(), std::string("12") + decimal + "288");
    EXPECT_EQ(p.iSWLevel, 1200);
    EXPECT_EQ(p.iExtClockLevel, 3300);
    EXPECT_EQ(p.iGPILevel, 1800);
    EXPECT_EQ(p.iClockSource, 1);
    EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopClkSource")->Text(), "External");
    EXPECT_EQ(p.iPllBypass, 0);
    EXPECT_FALSE(w.FindAs<ui::CheckBox>("CB_BypassPLL")->Value());
    EXPECT_EQ(p.flgPxMOTrack, 1);
    EXPECT_EQ(p.iTrackAddress, 2);
    EXPECT_EQ(p.iTrackPort, 5);
    EXPECT_TRUE(w.FindAs<ComboBox>("ComboTrackAddress")->Enabled());
    // Several controls change, yet the check runs once for the whole generation.
    EXPECT_EQ(checks_, 1);
    // INIT and TRACK rows only set the traffic page and add no operation.
    EXPECT_TRUE(Messages::EventList.empty());
  }
}

TEST_F(RegisterGenerationWindow, CodeSevenAnswersTheGenerationsResult) {
  Window1& w = Ready();
  // An empty path and a missing file get the same answer.
  EXPECT_EQ(ImportAndGenerate(w, "", "1"), RegisterImport::kFailed);
  EXPECT_EQ(ImportAndGenerate(w, (base_.path() / "missing.csv").string(), "1"), RegisterImport::kFailed);
  tools::CloseRegisterCommand();
  PumpUntil([] { return tools::OpenRegisterCommand() == nullptr; });

  // Without the main window's side a generation fails: code 7 says so and
  // the list stays open with its rows.
  w.Props().flgRemoteCommandRunning = 1;
  tools::SetGenerationHost(nullptr);
  EXPECT_LT(ImportAndGenerate(w, (kData / "codec.csv").string(), "0x03"), 0);
  tools::RegisterCommand* list = tools::OpenRegisterCommand();
  ASSERT_NE(list, nullptr);
  // The slave text "0x03" is read as hexadecimal and selects entry 3, as the plain "3" does
  // further down.
  EXPECT_EQ(list->PopDeviceAddr().ListIndex(), 3);
  EXPECT_TRUE(Messages::EventList.empty());
  tools::CloseRegisterCommand();
  PumpUntil([] { return tools::OpenRegisterCommand() == nullptr; });

  // With the host back, the same file succeeds, so the failure above came from the absent host
  // alone.
  InstallGenerationHost(w);
  checks_ = 0;
  EXPECT_EQ(ImportAndGenerate(w, (kData / "codec.csv").string(), "3"), 0);
  PumpUntil([] { return tools::OpenRegisterCommand() == nullptr; });
  EXPECT_EQ(tools::OpenRegisterCommand(), nullptr);
  EXPECT_EQ(checks_, 1);
  ASSERT_EQ(Messages::EventList.size(), 21u);
  EXPECT_EQ(Messages::EventList[7].ParameterValue[0], "3");  // the READ without a slave
  // Only the missing file was reported: code 7's generation failure was not.
  EXPECT_EQ(Messages().size(), 1u);
}


// Many misspelt rows: the box that names them still fits the screen with
// its button, and says how many it leaves out.
TEST_F(RegisterGenerationWindow, ManyRowsPassedOverFitTheScreen) {
  Window1& w = Ready();
  const fs::path file = base_.path() / "misspelt.csv";
  {
    // The inner block closes the file before the import opens it.
    std::ofstream out(file);
    for (int i = 0; i < 130; ++i) out << "REG_WIRTE, 0x0010, 0x01\nREG_WRITE, 0x0011, 0x02\n";
  }
  ASSERT_EQ(w.ImportRegisterConfiguration(file), 0);
  tools::RegisterCommand* list = tools::OpenRegisterCommand();
  ASSERT_NE(list, nullptr);
  ui::test::ShownBoxes boxes;
  ui::SetDialogs(&boxes);
  list->B_Generate().Push();
  // The fixture's dialogs go back before the first assertion: a failed ASSERT leaves the function,
  // and `boxes` is a local that would be destroyed while still in use.
  ui::SetDialogs(&dialogs_);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const ui::test::ShownBox& box = boxes.boxes()[0];
  ASSERT_TRUE(box.mapped);
  // Of the 130 misspelt rows 20 are named and 110 only counted. With the closing count and one
  // further line that makes 22 lines, hence 21 line breaks.
  EXPECT_EQ(std::count(box.text.begin(), box.text.end(), '\n'), 21) << box.text;
  const std::string end = "(REG_WIRTE 0x0010 0x01): unknown command, passed over\n\u2026 and 110 more";
  // The `min` keeps the start from wrapping below 0 when the text is shorter than `end`; then the
  // whole text is compared and the mismatch is printed.
  EXPECT_EQ(box.text.substr(box.text.size() - std::min(box.text.size(), end.size())), end) << box.text;
  const wxRect screen = wxDisplay(0u).GetGeometry();
  EXPECT_LE(box.height, screen.height);
  EXPECT_GT(box.button_bottom, 0);
  // `GetBottom` is the last row of pixels still on the screen, 767 for a height of 768 from 0, so
  // one more is the lowest edge the button may have.
  EXPECT_LE(box.button_bottom, screen.GetBottom() + 1) << "the OK button is off the screen";
  // The well-formed row of each pair still becomes an operation, so passing over the others loses
  // nothing else.
  EXPECT_GE(Messages::EventList.size(), 130u);
}

}  // namespace
}  // namespace plomar::mainwindow::test
