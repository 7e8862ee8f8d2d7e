// Captured frames dropped on the event list, from a fake parser list.
#include <map>
#include <string>
#include <vector>

#include "plomar/model/frame_content.h"
#include "plomar/workspace/frame_drop.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

// Drives DropCapturedFrames with an in-memory source in place of a parser list and checks which
// captured commands reach the event list, with which values. The dropped text serves only as a
// marker; the commands come from the source, where a selected row's text gives a frame number and
// that number is looked up in a map. The fixture shares its properties with the view, so the check
// that follows a drop shows both in flgSpotError and in the view's spot_errors count.
class FakeFrames : public CapturedFrameSource {
 public:
  struct Row {
    std::string text;
    bool selected;
  };
  int64_t RowCount() const override { return static_cast<int64_t>(rows.size()); }
  bool RowSelected(int64_t row) const override { return rows[static_cast<size_t>(row)].selected; }
  std::string RowFrameText(int64_t row) const override { return rows[static_cast<size_t>(row)].text; }
  // Null for an unknown number is what lets a row such as "99" be skipped. The pointer goes into
  // the map, so it stays valid while other frames are added.
  const CmdEvent* FrameCommand(int64_t frame) const override {
    auto it = frames.find(frame);
    return it != frames.end() ? &it->second : nullptr;
  }
  void Frame(int64_t n, uint8_t code, uint32_t device = 0, uint32_t reg = 0, uint32_t data = 0) {
    CmdEvent c;
    c.Code = code;
    c.ParameterData = {device, reg, data, 0, 0};
    frames[n] = c;
  }

  std::vector<Row> rows;
  std::map<int64_t, CmdEvent> frames;
};

class FrameDropTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    view.props = &props;
  }
  // Searches by name within ParameterCount, so a test does not depend on parameter positions. An
  // absent name gives "?", which then shows up in the failed comparison; an index past the list
  // throws.
  std::string Value(size_t op, const std::string& name) const {
    const MsgEvent& e = Messages::EventList.at(op);
    for (int64_t i = 0; i < e.ParameterCount; ++i)
      if (e.ParameterName[static_cast<size_t>(i)] == name) return e.ParameterValue[static_cast<size_t>(i)];
    return "?";
  }
  FakeFrames source;
};

TEST_F(FrameDropTest, ACapturedWriteKeepsItsValues) {
  source.Frame(40, 3, 15, 5, 7);
  source.rows = {{"40", true}};
  EXPECT_EQ(DropCapturedFrames("FI:40\r\n", &source, props), 1);
  ASSERT_EQ(Names(), (std::vector<std::string>{"WRITE"}));
  EXPECT_EQ(Value(0, "Device Address (DA)"), "15");
  EXPECT_EQ(Value(0, "Register Address (RA)"), "0x0005");
  EXPECT_EQ(Value(0, "Register Data (D)"), "0x07");
  EXPECT_EQ(rows.Cell(0, 3), Messages::EventList[0].Summary());
  EXPECT_EQ(props.flgSpotError, 1);
}

TEST_F(FrameDropTest, SelectedRowsInListOrderOnceChecked) {
  // Two READs, a WRITE and two other commands selected, one READ not.
  source.Frame(1, 2, 3, 0x1234, 0x55);
  source.Frame(2, 1);
  source.Frame(3, 3, 4, 0x10, 0xAB);
  source.Frame(4, 5);
  source.Frame(5, 2, 1, 2, 3);
  source.Frame(6, 0);
  source.Frame(7, 2, 9, 9, 9);
  source.Frame(8, 0);
  source.frames[8].ParameterData[0] = 1;  // a ping with its SSP bit set
  // Frames 1, 3 and 5 carry code 2 or 3 and become events. Codes 1 and 5 bring nothing, so five
  // selected rows yield three.
  source.rows = {{"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", true}, {"7", false}};
  Messages::F_AddComment();
  ASSERT_EQ(Messages::EventList.size(), 1u);
  view.spot_errors = 0;
  rows.SetListIndex(0);
  EXPECT_EQ(DropCapturedFrames("xxFIyy", &source, props), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Comment", "READ", "WRITE", "READ"}));
  EXPECT_EQ(Value(1, "Device Address (DA)"), "3");
  EXPECT_EQ(Value(1, "Register Address (RA)"), "0x1234");
  // The captured READ carried 0x55 as data, yet the new event starts from 0x00: a READ takes over
  // device and register alone.
  EXPECT_EQ(Value(1, "Clash Data (CD)"), "0x00");
  EXPECT_EQ(Value(2, "Register Data (D)"), "0xAB");
  EXPECT_EQ(Value(3, "Device Address (DA)"), "1");
  // One check for the whole drop, not one for each of the three events.
  EXPECT_EQ(view.spot_errors, 1);
  ExpectInStep();
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(rows.Cell(r, 3), Messages::EventList[static_cast<size_t>(r)].Summary());

  // A ping keeps nothing of the captured one.
  source.rows = {{"8", true}};
  // With no row selected the ping lands behind the four existing events, at index 4.
  rows.ClearSelection();
  DropCapturedFrames("FI:8", &source, props);
  EXPECT_EQ(Value(4, "Stream Sync Point (SSP)"), "0 - No");
  EXPECT_EQ(Value(4, "Slv_Stat Override (OVR)"), "None");
}

TEST_F(FrameDropTest, TextsAndRowsThatBringNothing) {
  source.Frame(1, 3, 1, 1, 1);
  source.rows = {{"1", true}};
  view.spot_errors = 0;
  // The "fi" in "file" does not count as the marker, which is upper case. The -1 sets a foreign
  // text apart from a drop that adds 0 events.
  EXPECT_EQ(DropCapturedFrames("a file name", &source, props), -1);
  EXPECT_EQ(view.spot_errors, 0);

  // Nothing selected: nothing added, yet the check runs once.
  source.rows = {{"1", false}};
  props.flgSpotError = 0;
  EXPECT_EQ(DropCapturedFrames("FI:1", &source, props), 0);
  EXPECT_EQ(view.spot_errors, 1);
  EXPECT_EQ(props.flgSpotError, 1);

  // Rows that name no captured frame are skipped.
  source.rows = {{"", true}, {"99", true}, {"-3", true}, {"x", true}, {"1", true}};
  EXPECT_EQ(DropCapturedFrames("FI:1", &source, props), 1);
  EXPECT_EQ(DropCapturedFrames("FI:1", nullptr, props), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"WRITE"}));
}

}  // namespace
}  // namespace plomar::workspace::test
