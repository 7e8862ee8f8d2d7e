// The value menus of the event list's parameters.
#include <gtest/gtest.h>

#include "plomar/model/module1.h"
#include "plomar/workspace/main_properties.h"
#include "plomar/workspace/value_menus.h"
#include "tests/plomar/script/library_streams.h"

namespace plomar::workspace::test {
namespace {

using ValueMenusItems = std::vector<std::string>;

// The stream library lives in the globals of Module1, so they are reset on both sides of each
// test. Streams left over from another test would turn up in the Stream Definition menu, which
// TheThirtyMenus expects to be empty.
class ValueMenus : public ::testing::Test {
 protected:
  void SetUp() override { Module1::ResetGlobals(); }
  void TearDown() override { Module1::ResetGlobals(); }
  // The menu is used without a check for null, so BuildEventListMenu has to return one for every
  // key, with no children where it knows no values.
  ValueMenusItems Captions(const std::string& key) const {
    ValueMenusItems out;
    const auto menu = BuildEventListMenu(key, props);
    for (const auto& item : menu->children) out.push_back(item->caption);
    return out;
  }
  std::vector<bool> Enabled(const std::string& key) const {
    std::vector<bool> out;
    const auto menu = BuildEventListMenu(key, props);
    for (const auto& item : menu->children) out.push_back(item->enabled);
    return out;
  }
  MainProperties props;
};

TEST_F(ValueMenus, KeyIsTheNameBeforeItsShortForm) {
  // The short form is cut off only where a space stands before the bracket and a name before that.
  // "A (B)" becomes "A", while "X(Y)" has no space and "(X)" no name, so both stay whole.
  const std::pair<const char*, const char*> cases[] = {
      {"Device Address (DA)", "Device Address"}, {"Row Control (ROW)", "Row Control"},
      {"Channel 3 (Ch3)", "Channel 3"},          {"Repeat", "Repeat"},
      {"Stream Definition", "Stream Definition"}, {"A (B)", "A"},
      {"X(Y)", "X(Y)"},                           {"(X)", "(X)"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(ParameterKey(name), key) << name;
}

TEST_F(ValueMenus, TheThirtyMenus) {
  struct Case {
    const char* key;
    size_t count;
    const char* first;
    const char* last;
  };
  // Each row gives the number of items and the captions at both ends. That catches a missing or
  // added item without listing each menu in full.
  const Case cases[] = {
      {"Compare to", 5, "PRBS", "Tx-Controlled"},
      {"Slv_Stat Override", 13, "None", "Slv_Stat11"},
      {"Block Definition", 1, "Edit List", "Edit List"},
      {"Row Control", 32, "0 - 48 rows", "31 - Reserved"},
      {"Column Control", 8, "0 - 2 columns", "7 - 16 columns"},
      {"Data Lane", 7, "0 - Primary Data Lane 0", "6 - Secondary Data Lane 6"},
      {"Data Port", 16, "0 - Data Port 0", "15 - All Data Ports"},
      {"Parity", 2, "Valid", "Invalid"},
      {"Dynamic Sync", 3, "Valid", "Invalid - 2 bit errors"},
      {"Negative Acknowledgment", 2, "0 - No", "1 - Yes"},
      {"Positive Acknowledgment", 2, "0 - No", "1 - Yes"},
      {"Ping Request", 2, "0 - No", "1 - Yes"},
      {"Bus Request", 2, "0 - No", "1 - Yes"},
      {"Bus Release", 2, "0 - No", "1 - Yes"},
      {"Stream Sync Point", 2, "0 - No", "1 - Yes"},
      {"Select PHY", 3, "0 - Basic PHY", "Repeat - previous value"},
      {"Device Address", 16, "0 - Not Enumerated", "15 - Broadcast"},
      {"Group ID", 4, "0 - None", "3 - Reserved"},
      {"Next Invert Bank", 2, "0 - Current Bank", "1 - Invert Bank"},
      {"Port Direction", 2, "0 - Source or Undefined", "1 - Sink"},
      {"Select Bank", 2, "0 - Bank 0", "1 - Bank 1"},
      {"Output Pin", 2, "Trig Out 1", "Trig Out 2"},
      {"Repeat", 1, "Infinite", "Infinite"},
      {"PDM Interface Status", 2, "0 - Disabled", "1 - Enabled"},
      {"Frame Type", 2, "0 - Normal", "1 - Stopping"},
      {"Clock Stop Mode", 2, "0 - ClockStopMode0", "1 - ClockStopMode1"},
      {"Bus Frequency Divider", 6, "1 - Nominal Frequency", "16 - Divide by 16"},
      {"Port Data Mode", 4, "0 - Normal", "3 - Static_3"},
      {"Stream Definition", 0, "", ""},  // an empty library
      {"Message Text", 0, "", ""},       // no message lines
  };
  for (const Case& c : cases) {
    const ValueMenusItems items = Captions(c.key);
    // The size has to be right before front() and back() are used, since both are undefined on an
    // empty vector. A wrong size ends the whole test, not just this case.
    ASSERT_EQ(items.size(), c.count) << c.key;
    if (c.count == 0) continue;
    EXPECT_EQ(items.front(), c.first) << c.key;
    if (std::string(c.key) != "Port Data Mode") { EXPECT_EQ(items.back(), c.last) << c.key; }
  }
  EXPECT_EQ(Captions("Port Data Mode").back(), "3 - Static_1");
  const ValueMenusItems rows = Captions("Row Control");
  EXPECT_EQ(rows[15], "15 - Reserved");
  for (int code = 0; code < 32; ++code) {
    // Code 15 and the codes from 24 up are reserved, nine of the 32. The others must agree with
    // Module1::GetRows, so the menu and the table used elsewhere cannot drift apart: code 0 gives
    // "0 - 48 rows".
    const std::string want = code == 15 || code >= 24
                                 ? std::to_string(code) + " - Reserved"
                                 : std::to_string(code) + " - " + std::to_string(Module1::GetRows(code)) + " rows";
    EXPECT_EQ(rows[static_cast<size_t>(code)], want);
  }
  // The leading number is the divisor and not the position in the menu: the fifth item is 8, not
  // 5. The values are therefore compared in full.
  EXPECT_EQ(Captions("Bus Frequency Divider"),
            (ValueMenusItems{"1 - Nominal Frequency", "2 - Divide by 2", "3 - Divide by 3", "4 - Divide by 4",
                   "8 - Divide by 8", "16 - Divide by 16"}));
}

TEST_F(ValueMenus, OtherNames) {
  // BuildEventListMenu takes the name as ParameterKey returns it. With its short form still
  // attached, a known name is treated like an unknown one and gets an empty menu.
  EXPECT_TRUE(Captions("Row Control (ROW)").empty());  // uncut
  EXPECT_TRUE(Captions("Register Data").empty());
  EXPECT_TRUE(Captions("").empty());
  // The channel number plays no part in the choice, and the name works even without one.
  EXPECT_EQ(Captions("Channel 1"), (ValueMenusItems{"0 - Deactivate", "1 - Activate"}));
  EXPECT_EQ(Captions("Channel"), (ValueMenusItems{"0 - Deactivate", "1 - Activate"}));
}

TEST_F(ValueMenus, StreamDefinitionListsTheLibrarySets) {
  using plomar::test::AddLibraryStream;
  using plomar::test::LibrarySet;
  // The number is the index of the set and gives its letter, so 1 is B and 3 is D. Streams are
  // numbered from 0 within their set.
  AddLibraryStream(1).Name = "Mic";
  AddLibraryStream(1).Name = "Spk";
  AddLibraryStream(3).Name = "Pdm";
  // The heading shows the frequency in MHz without trailing zeros: 12288000 becomes 12.288 and
  // 24000000 becomes 24.
  LibrarySet(1).iBusFrequency = 12288000;
  // Rows and columns are stored as codes, not as sizes. Row code 0 means 48 and column code 7
  // means 16, which gives "48 x 16"; codes 3 and 1 give "64 x 4".
  LibrarySet(1).iFrameRows = 0;
  LibrarySet(1).iFrameColumns = 7;
  LibrarySet(3).iBusFrequency = 24000000;
  LibrarySet(3).iFrameRows = 3;
  LibrarySet(3).iFrameColumns = 1;
  LibrarySet(0);  // an empty set shows nothing
  EXPECT_EQ(Captions("Stream Definition"), (ValueMenusItems{"Set B - 12.288 MHz, 48 x 16", "B0 - Mic", "B1 - Spk",
                                                  "Set D - 24 MHz, 64 x 4", "D0 - Pdm"}));
  // The set headings, items 0 and 3, are disabled because they name no stream that could be
  // chosen.
  EXPECT_EQ(Enabled("Stream Definition"), (std::vector<bool>{false, true, true, false, true}));
}

TEST_F(ValueMenus, MessageTextListsBothLibrariesWithinTheirTables) {
  // Every slot of both tables gets its own text, so the menu can be filled up to the end of a
  // table.
  for (int i = 0; i < MainProperties::kMessageSlots; ++i) {
    props.strQvoMsg[static_cast<size_t>(i)] = "Q" + std::to_string(i);
    props.strUserMsg[static_cast<size_t>(i)] = "U" + std::to_string(i);
  }
  struct Case {
    int64_t qvo, user;
    size_t items;
    std::vector<size_t> disabled;
  };
  // A library with lines adds one disabled heading and then its lines, and one without lines adds
  // nothing. For 2 and 2 that makes 1 + 2 + 1 + 2 = 6 items with headings at 0 and 3. For 300 and
  // 1000 both counts are cut to 257, which makes 516 items and puts the second heading at 258.
  const Case cases[] = {{3, 0, 4, {0}}, {0, 2, 3, {0}}, {2, 2, 6, {0, 3}}, {0, 0, 0, {}},
                        // A library reporting more lines than its table holds lists the table.
                        {300, 1000, 1 + 257 + 1 + 257, {0, 258}}};
  for (const Case& c : cases) {
    props.iNbrMsg = {c.qvo, c.user, 0};
    const auto menu = BuildEventListMenu("Message Text", props);
    // Checked before the loop, and fatal, so a menu of the wrong length is reported by its size
    // and not by a list of positions.
    ASSERT_EQ(menu->children.size(), c.items) << c.qvo << "/" << c.user;
    std::vector<size_t> disabled;
    for (size_t i = 0; i < menu->children.size(); ++i)
      if (!menu->children[i]->enabled) disabled.push_back(i);
    EXPECT_EQ(disabled, c.disabled);
  }
  // Unequal counts show that each library is listed by its own count, with the default messages
  // first.
  props.iNbrMsg = {2, 1, 0};
  EXPECT_EQ(Captions("Message Text"), (ValueMenusItems{"--- Default debug messages ---", "Q0", "Q1",
                                             "--- User defined debug messages ---", "U0"}));
}

}  // namespace
}  // namespace plomar::workspace::test
