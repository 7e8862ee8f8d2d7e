// Cut, Copy and Paste of operations over the event list's row model, with a
// fake system clipboard and focus.
#include <string>
#include <vector>

#include "plomar/workspace/event_clipboard.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

// Records only the marker text, since the operations themselves travel in Messages::CopyList. A
// test switches focus or marker directly to play another window or a foreign clipboard content.
class FakeClipboard : public EventClipboardServices {
 public:
  bool ListHasFocus() const override { return focus; }
  void PutRowsMarker(const std::string& content) override {
    marker = true;
    markers.push_back(content);
  }
  bool HasRowsMarker() const override { return marker; }

  bool focus = true;
  bool marker = false;
  // Keeps every marker written, so a test can count the writes as well as read the latest text.
  std::vector<std::string> markers;
};

class ClipboardTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    // WRITE, READ, PING, Comment, RESET in rows 0 to 4.
    Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping, Messages::F_AddComment, Messages::F_BusReset});
    // Selection, check counter and edited flag are reset after Build, so that a test sees only
    // what its own commands cause.
    rows.ClearSelection();
    view.spot_errors = 0;
    view.edited = false;
    view.props = &props;
  }
  void Select(std::initializer_list<int> selected) {
    rows.ClearSelection();
    for (int r : selected) rows.SetSelected(r, true);
  }
  std::vector<std::string> CopyNames() const {
    std::vector<std::string> names;
    for (const auto& e : Messages::CopyList) names.push_back(e.Name);
    return names;
  }
  using Texts = std::vector<std::string>;

  FakeClipboard clip;
  // Built from the members above it; members are constructed in declaration order, so clip has to
  // stay before this line.
  EventClipboard clipboard{rows, props, editor, clip};
};

// The rows are selected as 4, 0, 2 but copied as 0, 2, 4: the order of selecting plays no part.
// Copy also clears the selection.
TEST_F(ClipboardTest, ThreeCopiedFollowTheSelectionInListOrder) {
  Select({4, 0, 2});
  EXPECT_TRUE(clipboard.Copy());
  EXPECT_EQ(CopyNames(), (Texts{"WRITE", "PING", "RESET"}));
  EXPECT_EQ(clip.markers, (Texts{"Copy"}));
  EXPECT_EQ(rows.SelCount(), 0);
  EXPECT_FALSE(view.edited) << "Copy changes nothing in the script";

  Select({1});
  EXPECT_TRUE(clipboard.Paste());
  // The three copies go behind row 1 and fill rows 2 to 4, which moves the old PING from row 2 to
  // row 5.
  EXPECT_EQ(Names(), (Texts{"WRITE", "READ", "WRITE", "PING", "RESET", "PING", "Comment", "RESET"}));
  ExpectInStep();
  EXPECT_EQ(rows.ListIndex(), 4) << "the last pasted row is the selected one";
  EXPECT_EQ(view.spot_errors, 1) << "one check for the whole paste";
  EXPECT_TRUE(view.edited);

  // With nothing selected the copies go to the end, in clipboard order.
  rows.ClearSelection();
  clipboard.Paste();
  // Eight operations plus three copies, which take places 8 to 10.
  EXPECT_EQ(Names().size(), 11u);
  EXPECT_EQ(Names()[8], "WRITE");
  EXPECT_EQ(Names()[10], "RESET");
  ExpectInStep();
}

TEST_F(ClipboardTest, SelectionsThatCopyNothingOrOnce) {
  Select({1});
  clipboard.Copy();
  ASSERT_EQ(CopyNames(), (Texts{"READ"}));

  // Nothing selected: the earlier content stays, the marker is written.
  clipboard.Copy();
  EXPECT_EQ(CopyNames(), (Texts{"READ"}));
  EXPECT_EQ(clip.markers.size(), 2u);

  // A child row alone copies nothing; with its operation, the operation once.
  rows.SetExpanded(0, true);
  // Five operations and more than six rows mean at least two children, so rows 1 and 2 both belong
  // to WRITE in the selections below. An empty first cell marks a child row.
  ASSERT_GT(rows.RowCount(), 6);
  ASSERT_TRUE(rows.Cell(1, 0).empty());
  Select({1});
  clipboard.Copy();
  EXPECT_EQ(CopyNames(), (Texts{"READ"}));
  Select({0, 1, 2});
  clipboard.Copy();
  EXPECT_EQ(CopyNames(), (Texts{"WRITE"}));
  EXPECT_EQ(rows.SelCount(), 0);
}

// Unlike Copy, which keeps the earlier content when nothing is selected, Cut replaces it with an
// empty list. The marker is still written, so the Paste that follows runs and adds nothing.
TEST_F(ClipboardTest, CutWithNothingSelectedEmptiesTheList) {
  Select({1});
  clipboard.Copy();
  rows.ClearSelection();
  EXPECT_TRUE(clipboard.Cut());
  EXPECT_TRUE(Messages::CopyList.empty());
  EXPECT_EQ(clip.markers.back(), "Cut");
  EXPECT_EQ(Names().size(), 5u);
  clipboard.Paste();
  EXPECT_EQ(Names().size(), 5u);

  Select({1, 3});
  clipboard.Cut();
  EXPECT_EQ(CopyNames(), (Texts{"READ", "Comment"}));
  EXPECT_EQ(Names(), (Texts{"WRITE", "PING", "RESET"}));
  ExpectInStep();
}

// Contents are separated twice: Copy detaches CopyList from the script, and each Paste detaches
// the new operation from CopyList. Sharing at either step would let an edit of one operation show
// up in another.
TEST_F(ClipboardTest, PastedCopiesShareNothing) {
  MsgEvent& source = Messages::EventList[0];
  source.Frames.emplace_back("frame");
  source.FrameCount = 1;
  source.TestCriterions.push_back({1, 2, 3, 4, 5});
  source.InBlock = 3;
  const std::string before = source.ParameterValue[0];
  Select({0});
  clipboard.Copy();
  // The source changes after the Copy: Paste brings the old value.
  source.ParameterValue[0] = "changed";
  clipboard.Paste();
  clipboard.Paste();
  // Five operations plus two pastes; both copies land behind the old last row, at 5 and 6.
  ASSERT_EQ(Names().size(), 7u);
  MsgEvent& first = Messages::EventList[5];
  MsgEvent& second = Messages::EventList[6];
  EXPECT_EQ(first.ParameterValue[0], before);
  EXPECT_EQ(first.Frames.size(), 1u);
  EXPECT_EQ(first.TestCriterions, source.TestCriterions);
  // The block number 3 belongs to the source's place in the script and is not carried over to the
  // copy.
  EXPECT_EQ(first.InBlock, 0);
  first.ParameterValue[0] = "edited";
  first.Frames[0].Name = "edited";
  EXPECT_EQ(second.ParameterValue[0], before);
  EXPECT_EQ(second.Frames[0].Name, "frame");
  EXPECT_EQ(Messages::CopyList[0].ParameterValue[0], before);
}

// CopyList outlives the script it was filled from, because NewEventList leaves it alone.
TEST_F(ClipboardTest, CopiedOperationsReachTheNextScript) {
  Select({2});
  clipboard.Copy();
  editor.NewEventList();
  ASSERT_TRUE(Messages::EventList.empty());
  clipboard.Paste();
  EXPECT_EQ(Names(), (Texts{"PING"}));
  ExpectInStep();
}

TEST_F(ClipboardTest, WithoutTheMarkerOrTheFocusNothingHappens) {
  Select({2});
  clipboard.Copy();
  // Text copied elsewhere replaced the marker.
  clip.marker = false;
  // A missing marker still counts as handled and returns true, whereas a missing focus returns
  // false.
  EXPECT_TRUE(clipboard.Paste());
  EXPECT_EQ(Names().size(), 5u);

  clip.marker = true;
  clip.focus = false;
  Select({0});
  EXPECT_FALSE(clipboard.Copy());
  EXPECT_FALSE(clipboard.Cut());
  EXPECT_FALSE(clipboard.Paste());
  EXPECT_EQ(CopyNames(), (Texts{"PING"}));
  EXPECT_EQ(Names().size(), 5u);
  // Row 0 is still selected: a refused Copy or Cut does not even clear the selection.
  EXPECT_EQ(rows.SelCount(), 1);
}

}  // namespace
}  // namespace plomar::workspace::test
