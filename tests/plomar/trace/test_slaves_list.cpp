// The trace parser's manufacturer table and the rows of its list of
// enumerated slaves, without a window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/trace/slaves_list.h"
#include "plomar/trace/trace_model.h"

namespace plomar {
namespace {

using ui::CellAlign;

// ---- Manufacturer table

TEST(ManufacturerTable, LoadAndLookup) {
  struct Case {
    const char* what;
    const char* text;
    size_t entries;
    uint16_t id;
    const char* name;
  };
  const Case cases[] = {
      {"CR LF and blank lines", "0102;Maker A\r\n\r\n\r\n0203;Maker B\r\n", 2, 0x0203, "Maker B"},
      {"no last line end", "0102;Maker A\n0203;Cut Off", 1, 0x0203, ""},
      {"no line end at all", "0102;Maker A", 0, 0x0102, ""},
      {"first four characters of the ID", "01A2FF;Long Field\r\n", 1, 0x01A2, "Long Field"},
      {"three fields, blanks kept", "0102; Spaced Out ;third\n", 1, 0x0102, " Spaced Out "},
      {"repeated ID: the earlier line", "0102;First\n0203;Other\n0102;Second\n", 3, 0x0102, "First"},
      {"ID the table lacks", "0102;Maker A\n", 1, 0x0999, ""},
      {"empty table", "", 0, 0x0000, ""},
  };
  for (const Case& c : cases) {
    TraceModel model;
    LoadManID(model, c.text);
    EXPECT_EQ(model.ManufacturerID.size(), c.entries) << c.what;
    EXPECT_EQ(model.ManufacturerName.size(), c.entries) << c.what;
    EXPECT_EQ(GetManufacturerName(model, c.id), c.name) << c.what;
  }
}

TEST(ManufacturerTable, SecondLoadDoublesTheListsAndKeepsTheNames) {
  TraceModel model;
  const char* table = "0102;Maker A\r\n0203;Maker B\r\n0102;Maker C\r\n";
  LoadManID(model, table);
  LoadManID(model, table);
  EXPECT_EQ(model.ManufacturerID, (std::vector<uint16_t>{0x0102, 0x0203, 0x0102, 0x0102, 0x0203, 0x0102}));
  EXPECT_EQ(model.ManufacturerName.size(), 6U);
  EXPECT_EQ(GetManufacturerName(model, 0x0102), "Maker A");
  EXPECT_EQ(GetManufacturerName(model, 0x0203), "Maker B");
}

// ---- Rows of the list of enumerated slaves

SlaveRow Heading(const std::string& label, const std::string& value) {
  SlaveRow r{label, value, true, true, CellAlign::Left, true};
  return r;
}
SlaveRow GroupHeading(int group) {
  return {"Group " + std::to_string(group) + " Slaves", "", true, false, CellAlign::Left, true};
}
SlaveRow Field(const std::string& label, const std::string& value) {
  return {label, value, false, false, CellAlign::Right, false};
}
const SlaveRow kEmpty{};

class SlaveRows : public ::testing::Test {
 protected:
  void TearDown() override { Module1::ResetGlobals(); }

  static void SetId(Device& d, std::array<uint8_t, 6> id) {
    std::tie(d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5) =
        std::tuple_cat(id);
  }
  Device& Add(uint8_t number, std::array<uint8_t, 6> id, uint8_t group = 0) {
    Device& d = model_.CapturedDevices.emplace_back();
    d.Address = number;
    d.Group = group;
    SetId(d, id);
    return d;
  }
  std::vector<SlaveRow> Rows() const {
    std::vector<SlaveRow> rows;
    AppendSlaveRows(model_, rows);
    return rows;
  }
  // The value texts of a device block's field rows, manufacturer to group.
  std::vector<std::string> FieldValues(size_t block) const {
    const std::vector<SlaveRow> rows = Rows();
    std::vector<std::string> values;
    for (size_t i = block * 8 + 1; i < block * 8 + 7 && i < rows.size(); ++i) values.push_back(rows[i].Value);
    return values;
  }

  TraceModel model_;
};

TEST_F(SlaveRows, NoDevicesGiveTwoEmptyRows) {
  EXPECT_EQ(Rows(), (std::vector<SlaveRow>{kEmpty, kEmpty}));
}

TEST_F(SlaveRows, TheDeviceBlockOfTheExampleAndItsGroupRows) {
  LoadManID(model_, "0102;Orvelt Microsystems\r\n01A2;Hollin Sound Works\r\n");
  Add(3, {0x21, 0x01, 0xA2, 0x12, 0x34, 0x00}, 1);
  const std::vector<SlaveRow> expected = {
      Heading("Slave 3", "Ea=0x2101A2123400"),
      Field("Manufacturer ID", "0x01A2 (Hollin Sound Works)"),
      Field("Part ID", "0x1234"),
      Field("Unique ID", "0x01"),
      Field("Version", "2 (ZiravOvor v1.1)"),
      Field("Class", "0x00 (no device class defined)"),
      Field("Group", "1"),
      kEmpty,
      GroupHeading(1),
      Field("Slave 3", "(Ea=0x2101A2123400)"),
      kEmpty,
      kEmpty,
  };
  EXPECT_EQ(Rows(), expected);
  // A second refresh on the same trace gives the same rows.
  EXPECT_EQ(Rows(), expected);
}

TEST_F(SlaveRows, BlocksFollowTheNumberAndGroupsTheEnumeration) {
  Add(11, {0x10, 0, 0, 0, 0, 0xB0}, 2);
  Add(2, {0x10, 0, 0, 0, 0, 0x20}, 1);
  Add(0, {0x10, 0, 0, 0, 0, 0x0F}, 2);   // never numbered: a member row only
  Add(12, {0x10, 0, 0, 0, 0, 0xC0}, 1);  // a group number: a member row only
  Add(1, {0x10, 0, 0, 0, 0, 0x10}, 2);
  Add(2, {0x10, 0, 0, 0, 0, 0x22}, 0);  // the same number again: no block
  Add(5, {0x10, 0, 0, 0, 0, 0x50}, 3);  // both group bits: in no group block
  const std::vector<SlaveRow> rows = Rows();
  std::vector<std::string> labels;
  for (const SlaveRow& r : rows) {
    if (r.LabelBold || r.Label.rfind("Slave ", 0) == 0) labels.push_back(r.Label + "|" + r.Value);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "Slave 1|Ea=0x100000000010",
                        "Slave 2|Ea=0x100000000020",
                        "Slave 5|Ea=0x100000000050",
                        "Slave 11|Ea=0x1000000000B0",
                        "Group 1 Slaves|",
                        "Slave 2|(Ea=0x100000000020)",
                        "Slave 12|(Ea=0x1000000000C0)",
                        "Group 2 Slaves|",
                        "Slave 11|(Ea=0x1000000000B0)",
                        "Slave 0|(Ea=0x10000000000F)",
                        "Slave 1|(Ea=0x100000000010)",
                    }));
  // Four blocks of eight rows, then 1 + 2 + 1 and 1 + 3 + 1 group rows.
  ASSERT_EQ(rows.size(), 4U * 8 + 4 + 5);
  EXPECT_EQ(rows[2 * 8 + 6], Field("Group", "3"));
  EXPECT_EQ(rows.back(), kEmpty);
  EXPECT_EQ(rows[4 * 8 + 3], kEmpty) << "group 1 closed by an empty row";
}

TEST_F(SlaveRows, DecodedFieldsOfTheDeviceId) {
  Device library("Quill Amp");
  SetId(library, {0, 0x12, 0x34, 0x56, 0x78, 0});
  Device unnamed("");
  SetId(unnamed, {0, 0x12, 0x34, 0x56, 0x79, 0});
  Module1::LibDevices = {library, unnamed};
  LoadManID(model_, "1234;Quillon Electronics\n");

  struct Case {
    const char* what;
    std::array<uint8_t, 6> id;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"all zero",
       {0, 0, 0, 0, 0, 0},
       {"0x0000 (?\?\?)", "0x0000", "0x00", "0", "0x00 (no device class defined)", "None"}},
      {"library part, version 1, last reserved class; byte 0 and 5 are not compared",
       {0x1F, 0x12, 0x34, 0x56, 0x78, 0x7F},
       {"0x1234 (Quillon Electronics)", "0x5678 (Quill Amp)", "0x0F", "1 (ZiravOvor v1.0)", "0x7F (Reserved)",
        "None"}},
      {"library entry without a name, version 3, first extended class",
       {0x3A, 0x12, 0x34, 0x56, 0x79, 0x80},
       {"0x1234 (Quillon Electronics)", "0x5679", "0x0A", "3", "0x80 (Extended device class)", "None"}},
      {"version 15, extended class 0xFF",
       {0xF5, 0xAB, 0xCD, 0xEF, 0x01, 0xFF},
       {"0xABCD (?\?\?)", "0xEF01", "0x05", "15", "0xFF (Extended device class)", "None"}},
  };
  for (const Case& c : cases) {
    model_.CapturedDevices.clear();
    Add(4, c.id);
    EXPECT_EQ(FieldValues(0), c.values) << c.what;
  }
  EXPECT_EQ(Rows()[0].Value, "Ea=0xF5ABCDEF01FF");
  EXPECT_EQ(Rows().size(), 8U + 2);
}

}  // namespace
}  // namespace plomar
