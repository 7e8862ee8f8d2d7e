// What the Traffic Initialization page makes of typed and chosen values, and
// the connector modes with their port rows.
#include <gtest/gtest.h>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/init_controls.h"
#include "plomar/workspace/stream_list.h"
#include "plomar/workspace/traffic_settings.h"

namespace plomar::workspace::test {
namespace {

// Typed numbers read the same whichever separator the user's format has;
// the page shows them with the user's one and reads its own text back.
class Conversions : public ::testing::TestWithParam<std::string> {};

TEST_P(Conversions, TypedAndShownValues) {
  // The separator matters only for the text that LevelText and FrequencyText produce. The typed
  // samples are the same in both runs and must read the same.
  const std::string sep = GetParam();
  // A comma is a decimal mark, never a thousands separator: "1,005" is 1005 mV. Text after the
  // number is ignored, so "1.8 V" is 1800, and text without a number gives 0. Less than half a
  // millivolt, such as 0.0004, becomes 0, and a minus sign is kept.
  const struct {
    const char* text;
    int64_t mv;
  } levels[] = {{"1,8", 1800}, {"1.8", 1800}, {"1.005", 1005}, {"1,005", 1005}, {"3.3", 3300},
                {"0.0004", 0},  {"-1", -1000},  {"1,2", 1200},   {"", 0},          {"abc", 0},
                {"1.8 V", 1800}};
  for (const auto& c : levels) EXPECT_EQ(TypedMillivolts(c.text), c.mv) << c.text;
  // Values such as 1005 catch a conversion that truncates: 1.005 has no exact binary form, and
  // multiplied by 1000 as a double it falls just below 1005, which would lose a millivolt at each
  // load.
  for (int64_t mv : {1001, 1005, 1800, 3300, 2500, 999, 1})
    EXPECT_EQ(TypedMillivolts(LevelText(mv, sep)), mv) << mv << " after a load";

  // Typed in MHz and returned in whole hertz: "9,6" is 9600000.
  const struct {
    const char* text;
    int64_t hz;
  } clocks[] = {{"11,2896", 11289600}, {"11.2896", 11289600}, {"2.8824", 2882400}, {"12.288", 12288000},
                {"5.6448", 5644800},   {"9,6", 9600000},      {"13.5", 13500000}};
  for (const auto& c : clocks) EXPECT_EQ(TypedHertz(c.text), c.hz) << c.text;
  for (int64_t hz : {11289600, 2882400, 12288000, 3072000, 5644800, 7680000})
    EXPECT_EQ(TypedHertz(FrequencyText(hz, sep)), hz) << hz;
  // The auxiliary clock is unsigned and held within its range: a negative number becomes 0, and
  // 99999 MHz, too large for 32 bits, becomes the highest 32-bit value instead of wrapping round.
  EXPECT_EQ(TypedAuxHertz("2147.483647"), 2147483647u);
  EXPECT_EQ(TypedAuxHertz("-1"), 0u);
  EXPECT_EQ(TypedAuxHertz("99999"), 4294967295u);

  // The bit clock is 64 times the sample rate typed in kHz: 48 gives 48000 x 64 = 3072000, and
  // 11.025 gives 705600.
  const struct {
    const char* text;
    int64_t hz;
  } rates[] = {{"352.8", 22579200}, {"8", 512000}, {"48", 3072000}, {"11.025", 705600}, {"44.1", 2822400}};
  for (const auto& c : rates) EXPECT_EQ(PcmFrequency(c.text), c.hz) << c.text;
}

// Runs every check above once with a point and once with a comma as the user's separator.
INSTANTIATE_TEST_SUITE_P(Separators, Conversions, ::testing::Values(".", ","));

TEST(TrafficSettings, ChoicesAndWholeNumbers) {
  // The gear is the number after the slash; spaces around either are ignored.
  const struct {
    const char* text;
    int64_t gear;
  } gears[] = {{"/1", 1}, {"/2", 2}, {"/3", 3}, {"/4", 4}, {"/8", 8}, {"/16", 16}, {" / 16 ", 16}};
  for (const auto& g : gears) EXPECT_EQ(GearFromText(g.text), g.gear) << g.text;
  // The leading code of a boot-rows entry.
  EXPECT_EQ(WholeNumber("16 - 192 rows"), 16);
  // Reading stops at the first character that can't continue the number, so the "180" after the
  // dash plays no part.
  EXPECT_EQ(WholeNumber("23 - 180 rows"), 23);
  EXPECT_EQ(WholeNumber("7 - 16 columns"), 7);
  EXPECT_EQ(WholeNumber("100000"), 100000);
  EXPECT_EQ(WholeNumber("-5"), -5);
  EXPECT_EQ(WholeNumber(""), 0);
  // Trailing letters end the number without making it invalid, while an empty text counts as 0.
  EXPECT_EQ(WholeNumber("12ab"), 12);
  // The address and port boxes show the stored values, 14 absent.
  EXPECT_EQ(TrackAddressIndex(15), 13);
  EXPECT_EQ(TrackPortIndex(3), 2);
}

TEST(TrafficSettings, PingRule) {
  // Unchecked gives period 0 whatever the field holds. Checked needs at least 2: anything lower,
  // negative or empty gives 2 and sets FieldBecomesTwo, as the field then no longer matches the
  // period. A typed "2" is already right and leaves the flag off.
  const struct {
    bool checked;
    const char* field;
    int64_t period;
    bool two;
  } cases[] = {{false, "32", 0, false}, {true, "32", 32, false}, {true, "1", 2, true},  {true, "0", 2, true},
               {true, "-4", 2, true},   {true, "", 2, true},     {true, "2", 2, false}, {false, "1", 0, false},
               {true, "8", 8, false}};
  for (const auto& c : cases) {
    const PingSetting s = PingRule(c.checked, c.field);
    EXPECT_EQ(s.Period, c.period) << c.checked << " " << c.field;
    EXPECT_EQ(s.FieldBecomesTwo, c.two) << c.checked << " " << c.field;
  }
}

// "\r\n" counts as one line end, while "\r" and "\n" alone each count as one too. Blank lines and
// spaces are kept, and a line end at the close adds an empty last line. An empty text gives no
// lines at all, not one empty line.
TEST(TrafficSettings, DescriptionSplitsAtEveryLineEnd) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(DescriptionLines("a\nb\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(DescriptionLines("a\r\nb\r\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(DescriptionLines("a\rb\rc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(DescriptionLines("a\n\n b "), (Lines{"a", "", " b "}));
  EXPECT_EQ(DescriptionLines("one"), (Lines{"one"}));
  EXPECT_EQ(DescriptionLines("a\n"), (Lines{"a", ""}));
  EXPECT_TRUE(DescriptionLines("").empty());
}

TEST(ConnectorModes, Table) {
  // The digits in the field names are the ports: 0 for input, 1 for output. A one-way PCM mode
  // closes the port it doesn't use and sets its stream to None; mode 4, for example, does this to
  // port 1. PDM modes keep both ports open even when one-way. A PDM port has 14 parameters and a
  // PCM port 10, without the four SDI set-ups. Modes outside 0 to 6 give an empty item and change
  // no port.
  const struct {
    int64_t mode;
    const char* item;
    ConnectorFamily family;
    int64_t count;
    bool expand0, expand1, none0, none1, shown, enabled;
  } cases[] = {
      {0, "General Purpose Inputs", ConnectorFamily::Gpi, 0, false, false, true, true, false, false},
      {1, "PDM - 8 Channel IN", ConnectorFamily::Pdm, 14, true, true, false, false, true, false},
      {2, "PDM - 4 Ch. IN && 4 Ch. OUT", ConnectorFamily::Pdm, 14, true, true, false, false, true, false},
      {3, "PDM - 8 Channel OUT", ConnectorFamily::Pdm, 14, true, true, false, false, true, false},
      {4, "PCM - 8 Channel IN", ConnectorFamily::Pcm, 10, true, false, false, true, true, true},
      {5, "PCM - 8 Channel OUT", ConnectorFamily::Pcm, 10, false, true, true, false, true, true},
      {6, "PCM - 4 Ch. IN && 4 Ch. OUT", ConnectorFamily::Pcm, 10, true, true, false, false, true, true},
      {7, "", ConnectorFamily::Unknown, 0, false, false, false, false, false, false},
      {-1, "", ConnectorFamily::Unknown, 0, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const ConnectorMode m = ConnectorModeOf(c.mode);
    EXPECT_EQ(m.Item, c.item);
    EXPECT_EQ(m.Family, c.family);
    EXPECT_EQ(m.PortParameters, c.count);
    EXPECT_EQ(m.Expandable, (std::array<bool, 2>{c.expand0, c.expand1}));
    EXPECT_EQ(m.StreamNone, (std::array<bool, 2>{c.none0, c.none1}));
    EXPECT_EQ(m.ClockShown, c.shown);
    EXPECT_EQ(m.ClockEnabled, c.enabled);
  }
  // One item for each of the modes 0 to 6; the two unknown modes of the table have none.
  EXPECT_EQ(ConnectorModeItems().size(), 7u);
}

TEST(ConnectorModes, ClockLinesAndLists) {
  // List tells which list the clock line goes with: 1 the sample rates, 2 the MCLK dividers.
  // Source 0 shows neither a rate nor a unit.
  const ClockLine bus = ClockLineOf(0);
  EXPECT_TRUE(bus.Known);
  EXPECT_FALSE(bus.RateShown);
  EXPECT_FALSE(bus.UnitShown);
  EXPECT_EQ(bus.List, 0);
  const ClockLine pll = ClockLineOf(1);
  EXPECT_TRUE(pll.RateShown && pll.UnitShown);
  EXPECT_EQ(pll.Caption, "Sample Rate");
  EXPECT_EQ(pll.List, 1);
  const ClockLine mclk = ClockLineOf(2);
  EXPECT_TRUE(mclk.RateShown);
  EXPECT_FALSE(mclk.UnitShown);
  EXPECT_EQ(mclk.Caption, "MCLK Divider");
  EXPECT_EQ(mclk.List, 2);
  EXPECT_FALSE(ClockLineOf(3).Known);

  ASSERT_EQ(SampleRateList().size(), 18u);
  EXPECT_EQ(SampleRateList()[2], "48");
  EXPECT_EQ(SampleRateList()[17], "352.8");
  ASSERT_EQ(DividerList().size(), 16u);
  EXPECT_EQ(DividerList()[3], "4");
  // Dividers are not consecutive: index 9 holds 25. The value has to be read from the entry's text
  // and can't be worked out from its index.
  EXPECT_EQ(DividerList()[9], "25");
  EXPECT_EQ(WholeNumber(DividerList()[9]), 25);
  // A stored index outside its list (a hand-edited script) indexes nothing.
  EXPECT_EQ(StoredListIndex(17, 18), 17);
  EXPECT_EQ(StoredListIndex(18, 18), -1);
  EXPECT_EQ(StoredListIndex(-1, 16), -1);
  EXPECT_EQ(StoredListIndex(16, 16), -1);
}

// The two port rows follow the mode.
class PortRows : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    rows_.SetColumnCount(3);
    rows_.on_expand = [this](int row) { ExpandStreamRow(rows_, Messages::ChannelContent, row); };
    // Without a view the store changes only its contents, so this fixture adds the matching rows
    // itself. They have to follow the order of the contents, with the content's number in column
    // 0.
    Messages::SetView(nullptr);
    Messages::ResetChannelContents();
    for (int64_t k = 0; k < 2; ++k) {
      rows_.AddFolder(std::to_string(k));
      rows_.SetCell(static_cast<int>(k), 1, Messages::ChannelContent[static_cast<size_t>(k)].Name);
    }
    Messages::F_AddStream();
    rows_.AddFolder("2");
  }
  void TearDown() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  Content& Port(int k) { return Messages::ChannelContent[static_cast<size_t>(k)]; }

  ui::RowModel rows_;
};

TEST_F(PortRows, ModesRenameCountAndIdleThePorts) {
  // Both ports start with a stream, so that it shows which of them a mode resets to None.
  Port(0).ParameterValue[0] = "A0 - In";
  Port(1).ParameterValue[0] = "A1 - Out";
  rows_.SetExpanded(0, true);
  rows_.SetExpanded(2, true);
  // Selects port 1 while the rows above it are open. The mode change has to collapse them and
  // clear this selection, as row 15 then no longer exists.
  rows_.SetListIndex(15);  // row 1 after row 0's 14 children
  ASSERT_EQ(rows_.Cell(15, 0), "1");

  // PCM input only: port 0 keeps its stream, port 1 is closed and loses its own.
  ApplyConnectorMode(4, Messages::ChannelContent, rows_);
  EXPECT_EQ(rows_.RowCount(), 3) << "every row collapsed";
  EXPECT_EQ(Port(0).Name, "Set PCM Input Port");
  EXPECT_EQ(Port(1).Name, "Set PCM Output Port");
  EXPECT_EQ(rows_.Cell(1, 1), "Set PCM Output Port");
  EXPECT_EQ(Port(0).ParameterCount, 10);
  EXPECT_EQ(Port(1).ParameterCount, 10);
  EXPECT_TRUE(rows_.IsFolder(0));
  EXPECT_FALSE(rows_.IsFolder(1));
  EXPECT_EQ(Port(1).ParameterValue[0], "None");
  EXPECT_EQ(Port(0).ParameterValue[0], "A0 - In");
  EXPECT_EQ(rows_.SelCount(), 0);
  EXPECT_EQ(rows_.Cell(1, 2), Port(1).Summary());
  EXPECT_EQ(Port(0).ParameterValue[10], "0 - Ch1=SDI1.A & Ch2=SDI1.B") << "set-ups kept out of use";

  // Back in PDM the count returns to 14 and the set-ups come into view again with the values they
  // kept. The stream that port 1 lost in mode 4 does not come back.
  ApplyConnectorMode(3, Messages::ChannelContent, rows_);
  EXPECT_EQ(Port(0).Name, "Set PDM Input Port");
  EXPECT_EQ(Port(1).Name, "Set PDM Output Port");
  EXPECT_EQ(Port(0).ParameterCount, 14);
  EXPECT_TRUE(rows_.IsFolder(0) && rows_.IsFolder(1));
  EXPECT_EQ(Port(1).ParameterValue[0], "None") << "stays None";
  rows_.SetExpanded(0, true);
  EXPECT_EQ(rows_.DescendantCount(0), 14);
  EXPECT_EQ(rows_.Cell(14, 1), "SDI4 Setup (SDI4)");

  ApplyConnectorMode(5, Messages::ChannelContent, rows_);
  EXPECT_FALSE(rows_.IsFolder(0));
  EXPECT_TRUE(rows_.IsFolder(1));
  EXPECT_EQ(Port(0).ParameterValue[0], "None");

  // Coming from mode 5, the ports keep that mode's PCM names and their count of 10; mode 0 only
  // closes them both.
  ApplyConnectorMode(0, Messages::ChannelContent, rows_);
  EXPECT_FALSE(rows_.IsFolder(0) || rows_.IsFolder(1));
  EXPECT_EQ(Port(0).Name, "Set PCM Input Port") << "GPI leaves names and counts";
  EXPECT_EQ(Port(0).ParameterCount, 10);
  EXPECT_TRUE(rows_.IsFolder(2)) << "TG streams stay expandable";

  const std::string name = Port(0).Name;
  // An unknown mode leaves the port names alone, although ConnectorModeOf returns an empty item
  // for it.
  ApplyConnectorMode(9, Messages::ChannelContent, rows_);
  EXPECT_EQ(Port(0).Name, name);
}

}  // namespace
}  // namespace plomar::workspace::test
