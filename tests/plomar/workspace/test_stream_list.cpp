// The generator stream list over its row model: typed stream definitions,
// keys, the contextual menus and their choices.
#include <gtest/gtest.h>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/stream_list.h"
#include "tests/plomar/script/library_streams.h"

namespace plomar::workspace::test {
namespace {

// Connects the script store to the row model the tests look at. The store reaches its lists
// through a ScriptView, so a call such as F_AddStream puts its row straight into the fixture's
// model. Event rows go to a private model that nothing here reads, and the error check is off, so
// that stream changes can be tested on their own.
class RowsView : public ScriptView {
 public:
  explicit RowsView(ui::RowModel& rows) : stream_rows_(rows), event_rows_(events_) {}
  ListRows& EventRows() override { return event_rows_; }
  ListRows& StreamRows() override { return stream_rows_; }
  void SetScriptEdited() override {}
  bool SpotErrorsOn() const override { return false; }
  void SpotErrors() override {}
  const MacroSettings& Settings() const override { return settings_; }

 private:
  RowModelRows stream_rows_;
  // Must stay declared before event_rows_: members are initialised in declaration order, and
  // event_rows_ is built from this model.
  ui::RowModel events_;
  RowModelRows event_rows_;
  MacroSettings settings_;
};

// A sample length of 1 makes a stream that ports take in the PDM modes; longer ones go with the
// PCM modes. The fields not set here keep their defaults.
Stream Named(const std::string& name, int64_t channels, int64_t sampleLength) {
  Stream s;
  s.Name = name;
  s.iNbrOfChannels = channels;
  s.iSampleLength = sampleLength;
  return s;
}

// Starts each test with the two port rows, contents 0 and 1, and with five streams in set A, A0 to
// A4. TG streams added by a test therefore begin at content 2. Most stream names tell the channel
// count or kind, but "Five" is the fifth stream and has 3 channels.
class StreamList : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    rows_.SetColumnCount(3);
    // Parameter rows don't exist until their content row is expanded; this callback then builds
    // them from the content. Without it an expanded row would have no children for the tests to
    // click or read.
    rows_.on_expand = [this](int row) { ExpandStreamRow(rows_, contents(), row); };
    // The view has to be in place before ResetChannelContents, as the two port rows reach rows_
    // through it.
    Messages::SetView(&view_);
    Messages::ResetChannelContents();
    StreamCollection& a = plomar::test::LibrarySet(0);
    // The frequency, row code and column code together make the menu heading "Set A - 12.288 MHz,
    // 48 x 16": row code 0 reads as 48 and column code 7 as 16.
    a.iBusFrequency = 12288000;
    a.iFrameRows = 0;
    a.iFrameColumns = 7;
    plomar::test::AddLibraryStream(0, Named("Quad", 4, 16));
    plomar::test::AddLibraryStream(0, Named("Pair", 2, 1));
    plomar::test::AddLibraryStream(0, Named("Mono", 1, 24));
    plomar::test::AddLibraryStream(0, Named("Pdm", 1, 1));
    plomar::test::AddLibraryStream(0, Named("Five", 3, 16));
  }
  void TearDown() override {
    // The view is a member of this fixture, so the store has to let go of it before the fixture is
    // destroyed.
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  static std::vector<Content>& contents() { return Messages::ChannelContent; }
  // Indexes the vector anew on each call. A Content reference kept across F_AddStream could
  // dangle, since the vector may reallocate when it grows.
  Content& content(size_t k) { return contents()[k]; }
  // Types text into parameter p of content k's (expanded) row.
  void Type(int64_t k, int64_t p, const std::string& text, int64_t pdmSetup = 0) {
    // The row is looked up because expanded rows above push it down: with port 0's 14 parameters
    // in view, content 2 sits at row 16 instead of 2.
    const int row = ContentRow(rows_, k);
    ASSERT_GE(row, 0);
    rows_.SetExpanded(row, true);
    // Parameter p is the child p + 1 rows below its content row, so parameter 0, the stream
    // definition, comes directly under it.
    const int cell = row + 1 + static_cast<int>(p);
    // The same order as a user's edit: the click makes the cell editable, the commit stores the
    // text. A failed ASSERT leaves only this helper, so the calling test goes on.
    ASSERT_TRUE(StreamCellClick(rows_, cell, 2));
    ASSERT_TRUE(CommitStreamEdit(rows_, contents(), cell, text, pdmSetup));
  }
  std::vector<std::string> Children(int row) {
    std::vector<std::string> out;
    for (int r = row + 1; r <= row + rows_.DescendantCount(row); ++r)
      out.push_back(rows_.Cell(r, 1) + "=" + rows_.Cell(r, 2));
    return out;
  }

  ui::RowModel rows_;
  RowsView view_{rows_};
};

// The new content takes number 2, after the ports, and arrives collapsed, unselected and with its
// summary already filled in.
TEST_F(StreamList, NewStreamAndItsTwoRows) {
  ASSERT_EQ(rows_.RowCount(), 2);
  Messages::F_AddStream();
  ASSERT_EQ(rows_.RowCount(), 3);
  EXPECT_EQ(rows_.Cell(2, 0), "2");
  EXPECT_EQ(rows_.Cell(2, 1), "Set TG Stream");
  EXPECT_TRUE(rows_.CellBold(2, 1));
  EXPECT_EQ(rows_.Cell(2, 2), "S=None, L=0");
  EXPECT_FALSE(rows_.Expanded(2));
  EXPECT_EQ(rows_.SelCount(), 0);
  rows_.SetExpanded(2, true);
  EXPECT_EQ(Children(2), (std::vector<std::string>{"Stream Definition (S)=None", "Data Lane (L)=0 - Primary Data Lane 0"}));
  // A click in column 2 edits a parameter row, never a content row.
  EXPECT_FALSE(StreamCellClick(rows_, 2, 2));
  EXPECT_EQ(rows_.CellTypeOf(2, 2), ui::CellType::Default);
  EXPECT_FALSE(StreamCellClick(rows_, 3, 1));
  EXPECT_TRUE(StreamCellClick(rows_, 3, 2));
  EXPECT_EQ(rows_.CellTypeOf(3, 2), ui::CellType::Editable);
}

TEST_F(StreamList, TypedDefinitions) {
  Messages::F_AddStream();
  // A definition is a capital set letter and a stream index; text after them is ignored and
  // replaced by the stream's own name. A bare "A" reads as index 0. A lower-case letter, a set
  // without streams (E) or an index past the last stream (A5) gives "None", and "A12" is not cut
  // down to A1. The count is 2 plus the channels: Quad 2 + 4 = 6, Five 2 + 3 = 5, None 2.
  const struct {
    const char* typed;
    std::string stored;
    int64_t count;
  } cases[] = {
      {"A0", "A0 - Quad", 6},        {"A0 - anything", "A0 - Quad", 6}, {"a0", "None", 2},
      {"E0", "None", 2},             {"", "None", 2},                   {"A5", "None", 2},
      {"A4", "A4 - Five", 5},        {"A12", "None", 2},                {"A", "A0 - Quad", 6},
      {"A1 - Pair", "A1 - Pair", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The cases run on one content, so each starts from the rows the last one left: "a0" after "A0
    // - anything" has to remove four feed rows.
    Type(2, 0, c.typed);
    EXPECT_EQ(content(2).ParameterValue[0], c.stored);
    EXPECT_EQ(content(2).ParameterCount, c.count);
    EXPECT_EQ(rows_.DescendantCount(2), c.count) << "rebuilt from the content";
    EXPECT_EQ(rows_.Cell(3, 2), c.stored);
    EXPECT_EQ(rows_.Cell(2, 2), content(2).Summary());
  }
  Type(2, 0, "A0");
  // Children 0 and 1 are the definition and the lane, so the feed of channel n is child n + 1.
  EXPECT_EQ(Children(2)[2], "Channel 1 feed (Ch1)=Sine: 1kHz; -3dBFs");
  EXPECT_EQ(Children(2)[5], "Channel 4 feed (Ch4)=Sine: 1kHz; -3dBFs");
  // The full index: with thirteen streams, A12 names the thirteenth.
  for (int i = 0; i < 8; ++i) plomar::test::AddLibraryStream(0, Named("S" + std::to_string(5 + i), 2, 16));
  // The fixture's five streams and the eight added fill indexes 0 to 12, and each added name
  // carries its own index, so "S12" proves that both digits were read.
  Type(2, 0, "A12");
  EXPECT_EQ(content(2).ParameterValue[0], "A12 - S12");
  EXPECT_EQ(content(2).ParameterCount, 4);
}

// Feeds start at parameter 2, so parameters 4 and 5 belong to channels 3 and 4, which Pair doesn't
// have. Switching to Pair lowers ParameterCount and removes their rows but leaves the values, and
// going back to Quad shows them again.
TEST_F(StreamList, FewerChannelsKeepTheOthersFeeds) {
  Messages::F_AddStream();
  Type(2, 0, "A0");
  Type(2, 4, "File: c.txt");
  Type(2, 5, "PRBS");
  EXPECT_EQ(content(2).ParameterValue[5], "PRBS");
  Type(2, 0, "A1");
  EXPECT_EQ(content(2).ParameterCount, 4);
  EXPECT_EQ(rows_.DescendantCount(2), 4);
  Type(2, 0, "A0");
  EXPECT_EQ(content(2).ParameterValue[4], "File: c.txt");
  EXPECT_EQ(content(2).ParameterValue[5], "PRBS");
}

TEST_F(StreamList, OtherParametersAreStoredAsTyped) {
  Messages::F_AddStream();
  Type(2, 1, "3 - Secondary Data Lane 3");
  EXPECT_EQ(content(2).ParameterValue[1], "3 - Secondary Data Lane 3");
  // The summary takes only the lane's leading number, while the parameter keeps the whole text.
  EXPECT_EQ(rows_.Cell(2, 2), "S=None, L=3");
  // A row that belongs to no parameter is refused with false.
  EXPECT_FALSE(CommitStreamEdit(rows_, contents(), 99, "x", 0));
}

// Type's last argument is the connector mode. In mode 2 a port refuses the 16-bit A0 and takes the
// 1-bit A1; in mode 5 it refuses the 1-bit A3 and takes the 24-bit A2. A refused stream is stored
// as "None". Unlike a TG stream, a port keeps its parameter count whatever the definition.
TEST_F(StreamList, PortsTakeStreamsOfTheirSampleLength) {
  Messages::F_AddStream();
  Type(0, 0, "A0", 2);  // PDM mode, 16-bit stream
  EXPECT_EQ(content(0).ParameterValue[0], "None");
  EXPECT_EQ(content(0).ParameterCount, 14) << "a port keeps its channels";
  Type(0, 0, "A1", 2);
  EXPECT_EQ(content(0).ParameterValue[0], "A1 - Pair");
  EXPECT_EQ(content(0).ParameterCount, 14);
  Type(1, 0, "A3", 5);  // PCM mode, 1-bit stream
  EXPECT_EQ(content(1).ParameterValue[0], "None");
  Type(1, 0, "A2", 5);
  EXPECT_EQ(content(1).ParameterValue[0], "A2 - Mono");
  Type(2, 0, "A3", 5);
  EXPECT_EQ(content(2).ParameterValue[0], "A3 - Pdm") << "a TG stream takes any";
}

TEST_F(StreamList, Keys) {
  for (int i = 0; i < 2; ++i) Messages::F_AddStream();
  // Tells the two TG streams apart: once content 2 is deleted, the marker has to turn up at index
  // 2.
  content(3).ParameterValue[1] = "marker";
  // The two port rows can't be deleted.
  for (int row : {0, 1}) {
    rows_.SetListIndex(row);
    EXPECT_FALSE(StreamListKey(rows_, contents(), 127));
  }
  rows_.SetExpanded(2, true);
  rows_.SetListIndex(3);  // a parameter row
  EXPECT_FALSE(StreamListKey(rows_, contents(), 8));
  // Collapsed again so that row 3 is the next content and no longer a parameter of content 2.
  rows_.SetExpanded(2, false);
  rows_.SetListIndex(2);
  EXPECT_TRUE(StreamListKey(rows_, contents(), 8));
  ASSERT_EQ(contents().size(), 3u);
  EXPECT_EQ(content(2).ParameterValue[1], "marker");
  EXPECT_EQ(rows_.RowCount(), 3);
  // The remaining content is renumbered to its new index, and the selection stays on row 2, which
  // now shows it.
  EXPECT_EQ(rows_.Cell(2, 0), "2");
  EXPECT_EQ(rows_.ListIndex(), 2);
  EXPECT_TRUE(StreamListKey(rows_, contents(), 27));
  EXPECT_EQ(rows_.SelCount(), 0);
  EXPECT_FALSE(StreamListKey(rows_, contents(), 127)) << "nothing selected";
  // Numbering goes on from the contents left, so the new one is 3 and leaves no gap after the
  // deletion.
  Messages::F_AddStream();
  EXPECT_EQ(rows_.Cell(3, 0), "3");
}

std::vector<std::string> Captions(const ui::MenuItem& menu) {
  std::vector<std::string> out;
  for (const auto& c : menu.children) out.push_back(c->name + (c->enabled ? "" : " (off)"));
  return out;
}

TEST_F(StreamList, Menus) {
  Messages::F_AddStream();
  Type(2, 0, "A0");
  rows_.SetExpanded(0, true);  // rows 1-14 the input port's parameters
  // Row 16 here: port 0 at row 0, its 14 parameters, port 1 at row 15, then the TG stream, which
  // Type left expanded.
  const int tg = ContentRow(rows_, 2);
  ui::MenuItem menu;
  // Columns 0 and 1, and a content row, get nothing.
  BuildStreamMenu(menu, rows_, contents(), 1, 1, 0);
  BuildStreamMenu(menu, rows_, contents(), 0, 2, 0);
  BuildStreamMenu(menu, rows_, contents(), 1, 0, 0);
  BuildStreamMenu(menu, rows_, contents(), -1, 2, 0);
  EXPECT_TRUE(menu.children.empty());

  // The set's heading is listed as a disabled entry, so stream j is entry j + 1.
  const std::vector<std::string> tgStreams = {"Set A - 12.288 MHz, 48 x 16 (off)", "A0 - Quad", "A1 - Pair",
                                              "A2 - Mono", "A3 - Pdm", "A4 - Five"};
  BuildStreamMenu(menu, rows_, contents(), tg + 1, 2, 0);
  EXPECT_EQ(Captions(menu), tgStreams);
  const struct {
    int64_t mode;
    std::vector<std::string> entries;
  } ports[] = {
      {0, {"Set A - 12.288 MHz, 48 x 16 (off)", "A0 - Quad (off)", "A1 - Pair", "A2 - Mono (off)", "A3 - Pdm",
           "A4 - Five (off)"}},
      {2, {"Set A - 12.288 MHz, 48 x 16 (off)", "A0 - Quad (off)", "A1 - Pair", "A2 - Mono (off)", "A3 - Pdm",
           "A4 - Five (off)"}},
      {5, {"Set A - 12.288 MHz, 48 x 16 (off)", "A0 - Quad", "A1 - Pair (off)", "A2 - Mono", "A3 - Pdm (off)",
           "A4 - Five"}},
  };
  // Row 1 is port 0's definition. Modes 0 and 2 enable only the 1-bit streams Pair and Pdm, mode 5
  // only the longer ones. Streams that don't fit stay listed but disabled.
  for (const auto& p : ports) {
    ui::MenuItem m;
    BuildStreamMenu(m, rows_, contents(), 1, 2, p.mode);
    EXPECT_EQ(Captions(m), p.entries) << p.mode;
  }
  ui::MenuItem channel, setup, lane, feed;
  // A port's rows hold the definition, the lane, eight channels and four SDI set-ups, 14 in all.
  // Row 5 is thus channel 3 and row 11 the first set-up.
  BuildStreamMenu(channel, rows_, contents(), 5, 2, 0);  // Channel 3 (Ch3)
  EXPECT_EQ(Captions(channel), (std::vector<std::string>{"0 - Deactivate", "1 - Activate"}));
  BuildStreamMenu(setup, rows_, contents(), 11, 2, 0);  // SDI1 Setup
  ASSERT_EQ(setup.children.size(), 4u);
  EXPECT_EQ(setup.children[0]->name, "0 - Ch1=SDI1.A & Ch2=SDI1.B");
  // The "&" belongs to the text. The plain caption has to keep it, because this exact string is
  // also what the port stores as its set-up.
  EXPECT_EQ(setup.children[0]->PlainCaption(), "0 - Ch1=SDI1.A & Ch2=SDI1.B");
  BuildStreamMenu(lane, rows_, contents(), 2, 2, 0);
  ASSERT_EQ(lane.children.size(), 8u);
  // The eighth entry carries code 9, so an entry's position can't stand in for its code.
  EXPECT_EQ(lane.children[7]->name, "9 - All Secondary Data Lanes");
  const int tgNow = ContentRow(rows_, 2);
  BuildStreamMenu(feed, rows_, contents(), tgNow + 5, 2, 0);  // Channel 3 feed
  EXPECT_EQ(Captions(feed), (std::vector<std::string>{"Source Selector"}));

  // With every set empty the definition offers nothing.
  Module1::ResetGlobals();
  ui::MenuItem empty;
  // The rows are still there, but a set without streams adds no heading either, so the menu stays
  // empty.
  BuildStreamMenu(empty, rows_, contents(), tgNow + 1, 2, 0);
  EXPECT_TRUE(empty.children.empty());
}

// A stream definition names its stream by one digit: a TG stream's menu
// offers streams 10 and above disabled, as no content can address them.
TEST_F(StreamList, TgStreamMenusDisableStreamsPastNine) {
  for (int j = 5; j < 12; ++j) plomar::test::AddLibraryStream(0, Named("S" + std::to_string(j), 1, 16));
  Messages::F_AddStream();
  const int tg = ContentRow(rows_, 2);
  rows_.SetExpanded(tg, true);
  ui::MenuItem menu;
  BuildStreamMenu(menu, rows_, contents(), tg + 1, 2, 0);
  const std::vector<std::string> captions = Captions(menu);
  // Twelve streams, five from the fixture and seven added, plus the heading.
  ASSERT_EQ(captions.size(), 13u);
  EXPECT_EQ(captions[10], "A9 - S9");
  EXPECT_EQ(captions[11], "A10 - S10 (off)");
  EXPECT_EQ(captions[12], "A11 - S11 (off)");
}

TEST_F(StreamList, MenuChoices) {
  for (int i = 0; i < 4; ++i) Messages::F_AddStream();
  // Content 5: a 4-channel stream; "Source Selector" on its third feed.
  rows_.SetExpanded(5, true);
  // With all rows collapsed, content 5 is at row 5 and its definition at row 6.
  MenuChoice c = ApplyStreamMenuChoice(rows_, contents(), 6, "A0 - Quad", 0);
  EXPECT_TRUE(c.Applied);
  EXPECT_EQ(content(5).ParameterValue[0], "A0 - Quad");
  EXPECT_EQ(content(5).ParameterValue[4], "Sine: 1kHz; -10dBFs");
  EXPECT_EQ(rows_.DescendantCount(5), 6);
  EXPECT_EQ(rows_.Cell(5, 2), content(5).Summary());
  rows_.SetListIndex(10);
  c = ApplyStreamMenuChoice(rows_, contents(), 10, "Source Selector", 0);
  // "Source Selector" is reported back together with the content and the zero-based channel. Row
  // 10 is parameter 10 - 5 - 1 = 4, and less the two parameters before the feeds that is channel
  // 2.
  EXPECT_TRUE(c.SourceSelector);
  EXPECT_EQ(c.Content, 5);
  EXPECT_EQ(c.Channel, 2);

  // Fewer channels keep the others' feeds, out of view.
  content(5).ParameterValue[5] = "PRBS";
  ApplyStreamMenuChoice(rows_, contents(), 6, "A1 - Pair", 0);
  EXPECT_EQ(content(5).ParameterCount, 4);
  EXPECT_EQ(content(5).ParameterValue[5], "PRBS");
  ApplyStreamMenuChoice(rows_, contents(), 6, "A0 - Quad", 0);
  EXPECT_EQ(content(5).ParameterValue[5], "PRBS");

  c = ApplyStreamMenuChoice(rows_, contents(), 7, "9 - All Secondary Data Lanes", 0);
  EXPECT_EQ(content(5).ParameterValue[1], "9 - All Secondary Data Lanes");
  EXPECT_EQ(rows_.Cell(7, 2), "9 - All Secondary Data Lanes") << "the parameter's row shows the choice";
  EXPECT_EQ(c.StoredValue, "9 - All Secondary Data Lanes");
  EXPECT_EQ(rows_.Cell(5, 2), content(5).Summary());

  // A choice that names no stream: a TG stream drops to two parameters, a
  // port keeps its count and channels.
  ApplyStreamMenuChoice(rows_, contents(), 6, "Set A - 12.288 MHz, 48 x 16", 0);
  EXPECT_EQ(content(5).ParameterValue[0], "None");
  EXPECT_EQ(content(5).ParameterCount, 2);
  // Collapsing content 5 and expanding port 0 makes row 1 the port's definition.
  rows_.SetExpanded(5, false);
  rows_.SetExpanded(0, true);
  ApplyStreamMenuChoice(rows_, contents(), 1, "Z9 - nothing", 0);
  EXPECT_EQ(content(0).ParameterValue[0], "None");
  EXPECT_EQ(content(0).ParameterCount, 14);
  EXPECT_EQ(rows_.DescendantCount(0), 14);
  ApplyStreamMenuChoice(rows_, contents(), 1, "A1 - Pair", 0);
  EXPECT_EQ(content(0).ParameterValue[0], "A1 - Pair");
  // On a port this parameter is channel 2's switch, not a feed, so the default feeds a TG stream
  // gets must not be written here.
  EXPECT_EQ(content(0).ParameterValue[3], "0 - Deactivate") << "a port changes nothing beyond its definition";
  ApplyStreamMenuChoice(rows_, contents(), 4, "1 - Activate", 0);
  EXPECT_EQ(content(0).ParameterValue[3], "1 - Activate");
  EXPECT_EQ(rows_.Cell(4, 2), "1 - Activate");

  EXPECT_FALSE(ApplyStreamMenuChoice(rows_, contents(), -1, "A0 - Quad", 0).Applied);
}

TEST_F(StreamList, ShowsAParameterFromTheModel) {
  Messages::F_AddStream();
  Type(2, 0, "A0");
  content(2).ParameterValue[4] = "PRBS";
  // With nothing selected, ShowContentParameter has to find the row from the content index alone.
  rows_.ClearSelection();
  ShowContentParameter(rows_, contents(), 2, 4);
  EXPECT_EQ(rows_.Cell(ContentRow(rows_, 2) + 5, 2), "PRBS");
  EXPECT_EQ(rows_.Cell(ContentRow(rows_, 2), 2), content(2).Summary());
  // Once collapsed, the content has no parameter rows. The call must neither expand it nor add a
  // row for parameter 5, so the count stays at 3.
  rows_.SetExpanded(ContentRow(rows_, 2), false);
  ShowContentParameter(rows_, contents(), 2, 5);  // collapsed: the summary only
  EXPECT_EQ(rows_.RowCount(), 3);
}

}  // namespace
}  // namespace plomar::workspace::test
