// The trace parser's "Slaves" page under Xvfb: the program's manufacturer
// table loaded as the window opens, the list filled by a load through the
// File menu with its looks, a refresh without devices, and a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/trace/slaves_list.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/slaves_page.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/viewers/page_shot.h"
#include "tests/plomar/viewers/parser_load.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using plomar::test::Cw;
using ui::test::PumpUntil;

// The control words that enumerate a device: its six ID bytes read from
// device 0, then its number and group written.
void Enumerate(std::vector<uint64_t>& words, const std::vector<uint64_t>& id, uint64_t numberAndGroup) {
  for (uint64_t k = 0; k < id.size(); ++k) words.push_back(Cw{.code = 2, .reg = 0x50 + k, .data = id[k], .ack = 1}.Word());
  words.push_back(Cw{.code = 3, .reg = 0x46, .data = numberAndGroup, .ack = 1}.Word());
}

class SlavesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
    Module1::ResetGlobals();
    Module1::SetResourcesFolder(QVO_PLOMAR_RESOURCES);
    InstallSlavesPage();
    w_ = &KtrParserWindow();
    EXPECT_TRUE(PumpUntil([this] { return w_->IsVisible(); }));
    w_->TabPanelAnalyzer().SetValue(1);
    EXPECT_TRUE(ui::test::Drawn(w_->TabPanelAnalyzer().Widget()));
  }
  void TearDown() override {
    test::CloseParserAndReset();
    Module1::ResetGlobals();
    Module1::SetResourcesFolder({});
  }
  TraceModel& M() { return w_->Model(); }
  ui::RowModel& Rows() { return w_->ListboxSlaves().Rows(); }

  // Device 3 (group 1, a maker the program's table names) enumerates before
  // device 1 (group 2, a maker it lacks); loaded through the File menu.
  void LoadTwoDevices() {
    std::vector<uint64_t> words(3, Cw{.code = 0}.Word());
    Enumerate(words, {0x21, 0x01, 0xA2, 0x12, 0x34, 0x00}, 0x13);
    Enumerate(words, {0x10, 0x77, 0x77, 0xAB, 0xCD, 0x80}, 0x21);
    for (int i = 0; i < 3; ++i) words.push_back(Cw{.code = 0}.Word());
    std::vector<plomar::test::KtrRecord> records(words.size());
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].cw = words[i];
      records[i].ns = static_cast<uint32_t>(7813 * (i + 1));
      records[i].slots.assign(96, 0);
    }
    ASSERT_TRUE(test::LoadThroughMenu(*w_, dialogs_, base_.path() / "two_devices.ktr", records));
  }

  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  qvo::test::TempBase base_;
  KtrParser* w_ = nullptr;
};

TEST_F(SlavesPageTest, OpeningLoadsTheProgramsTableOnce) {
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(fs::path(QVO_PLOMAR_RESOURCES) / "ManID.csv", lines));
  size_t entries = 0;
  for (const std::string& line : lines) entries += line.find(';') != std::string::npos ? 1 : 0;
  ASSERT_GE(entries, 2U);
  // Every line of the table, the last one too, gives an entry.
  EXPECT_EQ(M().ManufacturerID.size(), entries);
  EXPECT_EQ(M().ManufacturerName.size(), entries);
  EXPECT_EQ(GetManufacturerName(M(), 0x01A2), "Hollin Sound Works");
  EXPECT_EQ(GetManufacturerName(M(), 0x2345), "Marrowick Instruments");
  // Showing the window again does not load it again.
  w_->Show();
  EXPECT_TRUE(PumpUntil([this] { return ui::test::ShownOnScreen(w_); }));
  EXPECT_EQ(M().ManufacturerID.size(), entries);
}

TEST_F(SlavesPageTest, ALoadFillsTheListWithItsLooks) {
  EXPECT_EQ(Rows().RowCount(), 0);
  LoadTwoDevices();
  // The analyzer also keeps a device 0 for the enumeration reads: no block.
  ASSERT_EQ(M().CapturedDevices.size(), 3U);
  EXPECT_EQ(M().CapturedDevices[0].Address, 0);
  std::vector<std::string> texts;
  for (int r = 0; r < Rows().RowCount(); ++r) texts.push_back(Rows().Cell(r, 0) + "|" + Rows().Cell(r, 1));
  const std::vector<std::string> expected = {
      "Slave 1|Ea=0x107777ABCD80",
      "Manufacturer ID|0x7777 (?\?\?)",
      "Part ID|0xABCD",
      "Unique ID|0x00",
      "Version|1 (ZiravOvor v1.0)",
      "Class|0x80 (Extended device class)",
      "Group|2",
      "|",
      "Slave 3|Ea=0x2101A2123400",
      "Manufacturer ID|0x01A2 (Hollin Sound Works)",
      "Part ID|0x1234",
      "Unique ID|0x01",
      "Version|2 (ZiravOvor v1.1)",
      "Class|0x00 (no device class defined)",
      "Group|1",
      "|",
      "Group 1 Slaves|",
      "Slave 3|(Ea=0x2101A2123400)",
      "|",
      "Group 2 Slaves|",
      "Slave 1|(Ea=0x107777ABCD80)",
      "|",
  };
  EXPECT_EQ(texts, expected);
  // The headings bold, left and underlined; the fields right-aligned.
  EXPECT_TRUE(Rows().CellBold(0, 0));
  EXPECT_TRUE(Rows().CellBold(0, 1));
  EXPECT_EQ(Rows().CellAlignment(0, 0), ui::CellAlign::Left);
  EXPECT_FALSE(Rows().CellTag(0, 0).empty());
  EXPECT_FALSE(Rows().CellTag(0, 1).empty());
  EXPECT_FALSE(Rows().CellBold(1, 0));
  EXPECT_EQ(Rows().CellAlignment(1, 0), ui::CellAlign::Right);
  EXPECT_TRUE(Rows().CellTag(1, 0).empty());
  EXPECT_TRUE(Rows().CellBold(16, 0));
  EXPECT_FALSE(Rows().CellBold(16, 1));
  EXPECT_EQ(Rows().CellAlignment(16, 0), ui::CellAlign::Left);
  EXPECT_FALSE(Rows().CellTag(16, 1).empty());

  // A refresh starts from an empty list: without devices, two empty rows.
  Hooks().RefreshPages(*w_);
  EXPECT_EQ(Rows().RowCount(), static_cast<int>(expected.size()));
  M().CapturedDevices.clear();
  Hooks().RefreshPages(*w_);
  ASSERT_EQ(Rows().RowCount(), 2);
  EXPECT_EQ(Rows().Cell(0, 0) + Rows().Cell(0, 1) + Rows().Cell(1, 0) + Rows().Cell(1, 1), "");
  for (const auto& r : dialogs_.requests()) EXPECT_NE(r.kind, "message") << r.text;
}

TEST_F(SlavesPageTest, Screenshot) {
  LoadTwoDevices();
  w_->TabPanelAnalyzer().SetValue(1);
  const test::PageShot shot = test::ShootAnalyzerPages(*w_, "slaves_page.png");
  ASSERT_TRUE(shot.image.IsOk());
  // The first heading's line: black across the bottom of row 0, where the
  // row below has no line.
  wxWindow* body = w_->ListboxSlaves().Body();
  const wxPoint top = shot.At(body);
  const int width = body->GetClientSize().GetWidth();
  const int height = w_->ListboxSlaves().RowHeight();
  EXPECT_GT(test::DarkPixels(shot.image, top.x, top.y + height - 1, width, 1, 60), width * 3 / 4);
  EXPECT_LT(test::DarkPixels(shot.image, top.x, top.y + 2 * height - 1, width, 1, 60), width / 4);
  // The heading's text is dark on the list's light ground.
  EXPECT_GT(test::DarkPixels(shot.image, top.x, top.y, 120, height - 2), 5);
}

}  // namespace
}  // namespace plomar::viewers
