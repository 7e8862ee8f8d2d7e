/*
 * Checks services that the windows build on: one-based text helpers, the row text format, folder
 * items, dialogs and menus. The folder case works on real files under a temporary base. The dialog
 * and menu cases queue the user's answers first, make the call that would ask, then read back what
 * was offered. Scripted dialogs are installed through one shared pointer, so a case that sets it
 * must also clear it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/folder_item.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/text_helpers.h"
#include "tests/support/temp_base.h"

namespace plomar::ui {
namespace {

TEST(TextHelpers, OneBasedPositions) {
  EXPECT_EQ(Mid("Frame Start", 7), "Start");
  EXPECT_EQ(Mid("Frame Start", 1, 5), "Frame");
  // Positions start at 1, so 0 yields nothing instead of being moved to the first character, while
  // a length past the end is cut to what is left.
  EXPECT_EQ(Mid("abc", 0, 2), "");
  EXPECT_EQ(Mid("abc", 4), "");
  EXPECT_EQ(Mid("abc", 3, 10), "c");
  EXPECT_EQ(Left("abc", 2), "ab");
  EXPECT_EQ(Left("abc", -1), "");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Right("abc", 9), "abc");
  // The bracket is the 16th character and case is ignored; 0 stands for no match, which an empty
  // search text also gets.
  EXPECT_EQ(InStr("Device Address (DA)", "(da)"), 16);
  // The result counts from the start of the text, not from the search start 3.
  EXPECT_EQ(InStr("a-b-c", "-", 3), 4);
  EXPECT_EQ(InStr("abc", ""), 0);
  EXPECT_EQ(InStr("abc", "x"), 0);
  EXPECT_EQ(CountFields("15 - Broadcast", " - "), 2);
  EXPECT_EQ(NthField("15 - Broadcast", " - ", 1), "15");
  EXPECT_EQ(NthField("15 - Broadcast", " - ", 2), "Broadcast");
  EXPECT_EQ(NthField("15 - Broadcast", " - ", 3), "");
  EXPECT_EQ(NthField("a,b", ",", 0), "");
  EXPECT_EQ(CountFields("", ","), 1);
  EXPECT_EQ(Replace("a.b.c", ".", ","), "a,b.c");
  EXPECT_EQ(ReplaceAll("a.b.c", ".", ","), "a,b,c");
  EXPECT_EQ(ReplaceAll("WRITE write", "write", "READ"), "READ READ");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(TextHelpers, RowsRoundTripThroughClipboardText) {
  // A tab parts cells, so the one inside "a\tb" must not split it on the way back; the last row is
  // one empty cell and must not vanish.
  std::vector<std::vector<std::string>> rows{{"0", "", "WRITE", "DA=0x48"}, {"", "a\tb", "line\nend\\", "\r"}, {""}};
  std::string text = EncodeRows(rows);
  std::vector<std::vector<std::string>> back;
  ASSERT_TRUE(DecodeRows(text, back));
  EXPECT_EQ(back, rows);
  EXPECT_FALSE(DecodeRows("a\\", back));
  // The rows decoded above were still in back, so a failed decode must empty it.
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(DecodeRows("a\\x", back));
  ASSERT_TRUE(DecodeRows("x\ty", back));  // a last row without a line end
  EXPECT_EQ(back, (std::vector<std::vector<std::string>>{{"x", "y"}}));
}

TEST(FolderItems, ChildrenSortedAndCaseInsensitive) {
  qvo::test::TempBase base;
  FolderItem root(base.path() / "scripts");
  ASSERT_TRUE(root.CreateAsFolder() || root.IsFolder());
  for (const char* name : {"b.plm", "A.plm", "c.txt"}) std::ofstream(root.Child(name).Path()) << "x";
  auto children = root.Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].Name(), "A.plm");
  EXPECT_EQ(children[1].Name(), "b.plm");
  EXPECT_TRUE(root.Child("C.TXT").Exists());  // found whatever its case
  EXPECT_EQ(root.Child("c.txt").Length(), 1);
  EXPECT_EQ(root.Child("none").Length(), -1);
  EXPECT_FALSE(root.Child("../x").Valid());  // names cannot leave the folder
  EXPECT_FALSE(root.Child("a/b").Valid());
  EXPECT_TRUE(root.IsWriteable());
  EXPECT_TRUE(root.Child("new.plm").IsWriteable());
  EXPECT_TRUE(root.Child("b.plm").Delete());
  EXPECT_FALSE(root.Child("b.plm").Exists());
  EXPECT_FALSE(root.Delete());  // not empty
  EXPECT_TRUE(FolderItem().Children().empty());
}

TEST(Dialogs, ScriptedAnswersAndSilentDefault) {
  EXPECT_EQ(GetDialogs().MessageBox("Save?", "", MsgButtons::YesNo, MsgIcon::Stop), MsgResult::No);
  EXPECT_EQ(GetDialogs().OpenFile("Open", {}, ""), "");
  ScriptedDialogs d;
  SetDialogs(&d);
  d.QueueResult(MsgResult::Yes);
  d.QueuePath("/tmp/a.plm");
  EXPECT_EQ(GetDialogs().MessageBox("Save changes?", "Plomar", MsgButtons::YesNoCancel, MsgIcon::Stop),
            MsgResult::Yes);
  EXPECT_EQ(GetDialogs().SaveFile("Save", {{"Script", {"plm"}}}, "new.plm", ""), "/tmp/a.plm");
  // The one queued result is used up, so the answer falls back to Cancel.
  EXPECT_EQ(GetDialogs().MessageBox("again", "", MsgButtons::YesNoCancel, MsgIcon::None), MsgResult::Cancel);
  MsgBox("File not found");
  // d is a local, so the shared pointer is cleared before it dies; its requests stay readable.
  SetDialogs(nullptr);
  // The two calls made before SetDialogs(&d) are not among them.
  ASSERT_EQ(d.requests().size(), 4u);
  EXPECT_EQ(d.requests()[0].icon, MsgIcon::Stop);
  EXPECT_EQ(d.requests()[1].proposed_name, "new.plm");
  EXPECT_EQ(d.requests()[1].types[0].extensions[0], "plm");
  EXPECT_EQ(d.requests()[3].text, "File not found");
}

TEST(MenuItems, FindRemoveAndScriptedPopup) {
  MenuItem root;
  MenuItem& edit = root.Append("EditMenu", "&Edit");
  edit.Append("menuCut", "Cu&t", "Ctrl+X");
  edit.AppendSeparator();
  edit.Append("menuAmp", "A && B");
  EXPECT_EQ(root.Find("menuCut")->shortcut, "Ctrl+X");
  EXPECT_EQ(root.Find("menuAmp")->PlainCaption(), "A & B");
  // Removal reaches below direct children: menuCut sits under edit.
  EXPECT_TRUE(root.Remove(root.Find("menuCut")));
  EXPECT_EQ(root.Find("menuCut"), nullptr);
  EXPECT_FALSE(root.Remove(&root));
  ScriptedMenus menus;
  menus.QueueChoice("menuAmp");
  EXPECT_EQ(menus.Popup(nullptr, edit, 5, 6), root.Find("menuAmp"));
  EXPECT_EQ(menus.Popup(nullptr, edit, 5, 6), nullptr);  // nothing chosen
  EXPECT_EQ(menus.offered[0], (std::vector<std::string>{"-", "A & B"}));
}

}  // namespace
}  // namespace plomar::ui
