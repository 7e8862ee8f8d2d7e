// Automator.xmp read by the analyzer's own preset-button reader: the pages,
// labels and paths the script builder wrote are the buttons the analyzer
// shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/views/frame/preset_file.h"
#include "platform/files.h"
#include "plomar/generation/automator_xmp.h"
#include "tests/support/temp_base.h"

namespace plomar::generation {
namespace {

namespace fs = std::filesystem;
using nelvo::views::PresetPage;

// Each test fills dir_ with empty files, has WriteAutomatorXmp describe the folder and reads the
// result back with the analyzer's reader. Only the file names matter.
class AutomatorPresets : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_); }
  void Files(std::initializer_list<const char*> names) {
    for (const char* n : names) ASSERT_TRUE(platform::AtomicWrite(dir_ / n, ""));
  }
  PresetPage Page(int page) {
    PresetPage out;
    EXPECT_TRUE(nelvo::views::ReadPresetPage(dir_ / kAutomatorXmpName, page, out));
    return out;
  }
  void ExpectButton(const PresetPage& page, int slot, const std::string& label, const std::string& file) {
    const auto& s = page.slots[static_cast<size_t>(slot)];
    EXPECT_EQ(s.label, label) << slot;
    EXPECT_EQ(s.path, (dir_ / file).string()) << slot;
    EXPECT_TRUE(s.linked) << slot;
    EXPECT_EQ(s.colour, (nelvo::views::PresetColour{255, 255, 255})) << slot;
  }

  qvo::test::TempBase base_;
  // Initialised from base_, so it must stay declared after it.
  fs::path dir_ = base_ / "target";
};

TEST_F(AutomatorPresets, GroupedFamiliesAreOnePageEach) {
  Files({"A1.xml", "A2.xml", "B1.xml"});
  // The text files bring the folder to 40 items but must get no button, which is why the slot
  // after the last XML file is checked on both pages. The temporary name lives until the call
  // returns, so its c_str() stays valid.
  for (int i = 0; i < 37; ++i) Files({("z" + std::to_string(i) + ".txt").c_str()});
  ASSERT_TRUE(WriteAutomatorXmp(dir_));

  const PresetPage first = Page(0);
  EXPECT_EQ(first.filePages, 2);
  EXPECT_EQ(first.slotsPerPage, 25);
  ExpectButton(first, 0, "A1", "A1.xml");
  ExpectButton(first, 1, "A2", "A2.xml");
  EXPECT_FALSE(first.slots[2].linked);

  const PresetPage second = Page(1);
  ExpectButton(second, 0, "B1", "B1.xml");
  EXPECT_FALSE(second.slots[1].linked);
}

TEST_F(AutomatorPresets, FlatPagesHoldEveryFileInNameOrder) {
  for (int i = 0; i < 40; ++i) {
    // Numbers from 100 to 139 all have three digits, so name order is also creation order. The
    // letter starts again after z: i = 26 gives run126_a.xml.
    const std::string name = "run" + std::to_string(100 + i) + "_" + std::string(1, char('a' + i % 26)) + ".xml";
    Files({name.c_str()});
  }
  ASSERT_TRUE(WriteAutomatorXmp(dir_));
  std::vector<fs::path> items;
  // The preset file itself now lies in this folder too; the filter keeps it out of the expected
  // list.
  for (const fs::path& item : FolderItemsByName(dir_))
    if (item.extension() == ".xml") items.push_back(item);
  // Runs on across pages, so each page must continue where the one before it ended.
  int seen = 0;
  for (int page = 0; page < Page(0).filePages; ++page) {
    const PresetPage p = Page(page);
    for (int slot = 0; slot < p.buttons(); ++slot) {
      if (!p.slots[static_cast<size_t>(slot)].linked) continue;
      // Ends the test before items is read past its end, should there be more buttons than files.
      ASSERT_LT(static_cast<size_t>(seen), items.size());
      EXPECT_EQ(p.slots[static_cast<size_t>(slot)].path, items[static_cast<size_t>(seen)].string());
      ++seen;
    }
  }
  // Catches the opposite case, files that got no button.
  EXPECT_EQ(seen, 40);
}

}  // namespace
}  // namespace plomar::generation
