// The main menu bar's tree, its shortcuts, the Open Recent submenu and the
// enable hook.
#include <set>
#include <string>
#include <vector>

#include "plomar/workspace/main_menu.h"
#include "plomar/workspace/open_recent.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Checks the tree that BuildMainMenuBar returns against fixed names, captions and counts, and that
// the handler names lead to commands in it. The further tests change such a tree in place:
// EnableMainMenuItems sets flags from the Open Recent list and from files on disk, and
// FillOpenRecentMenu replaces the children of one item. Items are found by name, so names have to
// be unique across the whole bar.
Strings Names(const ui::MenuItem& menu) {
  Strings names;
  for (const auto& child : menu.children) names.push_back(child->name);
  return names;
}

TEST(MainMenu, TreeFollowsTheTables) {
  auto bar = BuildMainMenuBar();
  EXPECT_EQ(Names(*bar), (Strings{"FileMenu", "EditMenu", "Tools", "menuHelp"}));
  EXPECT_EQ(bar->children[0]->caption, "&File");
  EXPECT_EQ(Names(*bar->children[3]), (Strings{"menuHelpAbout", "HelpCheckForUpdate"}));
  EXPECT_EQ(Names(*bar->children[2]),
            (Strings{"ToolsStreamLibraryEditor", "ToolsDeviceLibraryEditor", "UntitledSeparator6", "ToolsAutomator",
                     "UntitledSeparator8", "ToolsClearAllBRAFiles", "ToolsDataFileGenerator", "UntitledSeparator10",
                     "ToolsKTRCaptureParsing"}));
  EXPECT_EQ(bar->children[0]->children.size(), 23u);
  EXPECT_EQ(bar->children[1]->children.size(), 14u);

  int menus = 0, separators = 0, commands = 0;
  std::set<std::string> names, shortcuts;
  for (const auto& menu : bar->children) {
    ++menus;
    names.insert(menu->name);
    for (const auto& item : menu->children) {
      names.insert(item->name);
      EXPECT_TRUE(item->enabled);
      EXPECT_TRUE(item->children.empty());
      if (item->IsSeparator()) {
        ++separators;
        EXPECT_TRUE(item->shortcut.empty());
      } else {
        ++commands;
      }
      if (!item->shortcut.empty()) {
        // The insert reports false for a shortcut that is already in the set, so two items sharing
        // one fail here with the shortcut printed.
        EXPECT_TRUE(shortcuts.insert(item->shortcut).second) << item->shortcut;
      }
    }
  }
  EXPECT_EQ(menus, 4);
  EXPECT_EQ(separators, 15);
  EXPECT_EQ(commands, 33);
  // 4 menus, 15 separators and 33 commands make 52, so the set reaches this size only if no name
  // repeats, separators included.
  EXPECT_EQ(names.size(), 52u);
  EXPECT_EQ(shortcuts.size(), 14u);
  EXPECT_EQ(bar->Find("menuFileSaveAs")->shortcut, "Ctrl+Shift+S");
  EXPECT_EQ(bar->Find("EditExpendAll")->shortcut, "Ctrl+F");
  EXPECT_EQ(bar->Find("EditSearch")->shortcut, "Ctrl+L");
  EXPECT_EQ(bar->Find("FileQuit")->caption, "E&xit");

  // Every handler names a command item, once; the three others have none.
  const Strings& handled = MainMenuHandlerNames();
  EXPECT_EQ(handled.size(), 30u);
  // 30 handlers and the three names without one account for the 33 commands.
  std::set<std::string> unique(handled.begin(), handled.end());
  EXPECT_EQ(unique.size(), 30u);
  for (const auto& name : handled) {
    // Must stop the test on null, because the next line dereferences the result.
    ASSERT_NE(bar->Find(name), nullptr) << name;
    EXPECT_FALSE(bar->Find(name)->IsSeparator());
  }
  for (const char* name : {"FileOpenRecent", "FileQuit", "EditSelectAll"}) EXPECT_EQ(unique.count(name), 0u);
}

class MainMenuTest : public WorkspaceTest {};

TEST_F(MainMenuTest, EnableHook) {
  auto bar = BuildMainMenuBar();
  // Both pointers are used after several calls of the hook, which therefore has to update the
  // existing items and not rebuild them.
  ui::MenuItem* recent = bar->Find("FileOpenRecent");
  ui::MenuItem* parser = bar->Find("ToolsKTRCaptureParsing");
  EnableMainMenuItems(*bar);
  EXPECT_FALSE(recent->enabled);
  EXPECT_FALSE(parser->enabled) << "no qvo.bit";

  SetOpenRecent("/a.lst", kRecentScript);
  // The parser item needs two things at once: this file and a tmp folder. The steps below take the
  // folder away again.
  Write(base_ / "libs" / "qvo.bit", "bits");
  EnableMainMenuItems(*bar);
  EXPECT_TRUE(recent->enabled);
  EXPECT_TRUE(parser->enabled);

  fs::remove_all(tmp());
  EnableMainMenuItems(*bar);
  EXPECT_FALSE(parser->enabled) << "no tmp";
  // Puts a plain file at the folder's path, so a test for mere existence would wrongly enable the
  // item.
  Write(tmp(), "a file, not a folder");
  EnableMainMenuItems(*bar);
  EXPECT_FALSE(parser->enabled) << "tmp is a file";

  ClearOpenRecent();
  EnableMainMenuItems(*bar);
  EXPECT_FALSE(recent->enabled);
}

TEST_F(MainMenuTest, OpenRecentSubmenu) {
  auto bar = BuildMainMenuBar();
  Strings chosen;
  auto record = [&chosen](const std::string& caption) { chosen.push_back(caption); };
  // The caption is passed on whole to the callback, so the gap from 1 to 3 in the numbering does
  // no harm; "-" turns into a separator.
  FillOpenRecentMenu(*bar, {"1. a.lst", "3. c.lst", "-", "Clear All Items"}, record);
  ui::MenuItem* holder = bar->Find("FileOpenRecent");
  ASSERT_EQ(holder->children.size(), 4u);
  EXPECT_TRUE(holder->children[2]->IsSeparator());
  EXPECT_FALSE(holder->children[1]->action());
  EXPECT_FALSE(holder->children[3]->action());
  EXPECT_EQ(chosen, (Strings{"3. c.lst", "Clear All Items"}));

  // An item's action may rebuild the submenu it sits in.
  holder->children[0]->action = [&] {
    FillOpenRecentMenu(*bar, {}, record);
    return false;
  };
  // The copy is what runs. Refilling the submenu destroys the item and the function stored in it,
  // which must not happen to a function while it is executing.
  auto action = holder->children[0]->action;
  action();
  EXPECT_TRUE(holder->children.empty());
}

}  // namespace
}  // namespace plomar::workspace::test
