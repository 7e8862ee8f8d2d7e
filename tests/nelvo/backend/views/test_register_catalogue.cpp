/*
 * Looks up register addresses and checks the group, name and eight bit slots that come back. A
 * lookup tries the registers defined for the given device first, then the standard tables, and
 * gives one blank field for addresses neither covers. Tests fill the device entries through Define
 * and then call DescribeRegister on the same store. A slot's index is the lowest bit of its field,
 * and the slots that a wider field covers have width 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "nelvo/backend/views/monitor/register_catalogue.h"

namespace nelvo::test {
namespace {

using views::DescribeRegister;
using views::RegisterLookup;

// Each test takes its own store, so registers defined in one can't show up in another.
std::unique_ptr<ComponentTables> Store() { return std::make_unique<ComponentTables>(); }

// A described register as the description reader stores it: fields of kind 4.
void Define(ComponentTables& t, int device, int entry, uint32_t address, const char* name,
            std::initializer_list<std::pair<int, int>> fields) {
  nelvo::RegisterDescription& r = t.registers[device][entry];
  // Clearing comes first: it drops any earlier fields and supplies the zero byte that ends a label
  // cut by strncpy below.
  r = {};
  r.defined = 1;
  r.address = address;
  std::strncpy(r.label, name, sizeof r.label - 1);
  // The pair {5, 2} is a field starting at bit 5 and covering bits 5 and 6; only the starting
  // bit's entry is filled.
  for (auto [bit, width] : fields) {
    std::snprintf(r.bits[bit].label, sizeof r.bits[bit].label, "%s.b%d", name, bit);
    r.bits[bit].width = uint8_t(width);
    r.bits[bit].kind = 4;
  }
}

TEST(DescribeRegister, StandardAddresses) {
  struct Case {
    uint32_t address;
    const char* group;
    const char* name;
    // Row Control, for example, is checked at slot 3 with width 5, so it spans bits 3 to 7.
    int slot;  // one slot checked
    const char* field;
    int width;
    uint32_t kind;
  };
  // The high byte of an address is the port and the low byte the offset, so 0x0322 is port 3,
  // offset 0x22. Names depend on both: the SCP registers at 0x44 and 0x46 belong to port 0, while
  // 0x0150 in port 1 is reserved.
  const Case cases[] = {
      {0x0000, "Generic DP 0", "DP0_IntStat/Clear", 2, "BRA failure", 1, 1},
      {0x0034, "Bank 1 DP 0", "DP0_OffsetCtrl1", 0, "Offset1", 8, 2},
      {0x0065, "Bank 0 SCP", "Reserved", 7, "-", 1, 0},
      {0x0046, "SCP", "SCP_DevNumber", 4, "Group_Id", 2, 2},
      {0x0044, "SCP", "SCP_Ctrl_Stat", 7, "Force Reset", 1, 3},
      {0x0071, "Bank 1 SCP", "SCP_NextFrame", 3, "Row Control", 5, 2},
      {0x0322, "Bank 0 DP 3", "DPxx_SampleCtrl1", 0, "Sample Interval Low", 8, 2},
      {0x0F30, "Bank 1 DP15", "DPxx_ChannelEn", 7, "Enable Ch8", 1, 2},
      {0x0104, "Generic DP 1", "DPxx_Prepare_Status", 0, "NotFinish ch1", 1, 1},
      {0x0150, "Reserved", "Reserved", 0, "-", 1, 0},
      {0x00C4, "Implementation Defined", "Reserved", 3, "-", 1, 0},
      {0x05E0, "Implementation Defined Bank 0", "Reserved", 5, "-", 1, 0},
      {0x0AFF, "Implementation Defined Bank 1", "Reserved", 6, "-", 1, 0},
      {0x0090, "Reserved", "Reserved", 1, "-", 1, 0},
  };
  auto store = Store();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const RegisterLookup r = DescribeRegister(*store, 0, c.address);
    EXPECT_EQ(r.group, c.group);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.slots[c.slot].name, c.field);
    EXPECT_EQ(r.slots[c.slot].width, c.width);
    EXPECT_EQ(r.slots[c.slot].kind, c.kind);
  }
  // Reserved rows: eight "-" bits of kind 0.
  const RegisterLookup reserved = DescribeRegister(*store, 0, 0x0150);
  for (const auto& s : reserved.slots) {
    EXPECT_EQ(s.name, "-");
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.kind, 0u);
  }
  // A wide field leaves the slots it covers empty.
  const RegisterLookup hctrl = DescribeRegister(*store, 0, 0x0226);
  EXPECT_EQ(hctrl.slots[4].name, "HStart");
  // HStart begins at bit 4 and is four bits wide, so slot 5 belongs to it and has no field of its
  // own.
  EXPECT_EQ(hctrl.slots[5].width, 0);
}

TEST(DescribeRegister, AddressesFromPage16ReadAsOneBlankField) {
  auto store = Store();
  // 0x10046 has the same low 16 bits as SCP_DevNumber at 0x0046, so an address cut to 16 bits
  // would wrongly find that name.
  for (uint32_t address : {0x1000u, 0x2000u, 0xFFFFu, 0x10046u, 0xFFFFFFFFu}) {
    const RegisterLookup r = DescribeRegister(*store, 4, address);
    EXPECT_EQ(r.group, "");
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.slots[0].name, "");
    // One field of width 8 and seven of width 0 still add up to the eight bits of a register.
    EXPECT_EQ(r.slots[0].width, 8);
    EXPECT_EQ(r.slots[0].kind, 0u);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(r.slots[k].width, 0);
  }
}

TEST(DescribeRegister, DeviceDefinedRegistersWinForTheirDeviceOnly) {
  auto store = Store();
  Define(*store, 3, 0, 0x0046, "MyDevNum", {{0, 3}, {5, 2}});
  Define(*store, 3, 1, 0x2000, "Volume", {{0, 8}});
  Define(*store, 3, 2, 0x0046, "Second", {{0, 1}});  // same address: the first stored wins
  store->registers[3][3] = {};                      // unused entry at address 0 is skipped
  store->registers[3][3].address = 0;
  std::strcpy(store->registers[3][3].label, "Unused");

  const RegisterLookup own = DescribeRegister(*store, 3, 0x0046);
  EXPECT_EQ(own.group, "Device spec");
  EXPECT_EQ(own.name, "MyDevNum");
  EXPECT_EQ(own.slots[0].name, "MyDevNum.b0");
  EXPECT_EQ(own.slots[0].width, 3);
  EXPECT_EQ(own.slots[5].width, 2);
  for (int k : {0, 5}) EXPECT_EQ(own.slots[k].kind, 4u);
  // Bits the device leaves undefined are not filled in from the standard table, which has Group_Id
  // at slot 4 of this address.
  for (int k : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(own.slots[k].width, 0) << k;

  // Standard descriptions stop below 0x1000, but device entries are searched for any address.
  const RegisterLookup high = DescribeRegister(*store, 3, 0x2000);
  EXPECT_EQ(high.group, "Device spec");
  EXPECT_EQ(high.name, "Volume");
  EXPECT_EQ(high.slots[0].width, 8);

  // The unused entry also has address 0. If only addresses were compared, this lookup would return
  // "Unused".
  EXPECT_EQ(DescribeRegister(*store, 3, 0x0000).name, "DP0_IntStat/Clear");
  // Another device keeps the standard description.
  const RegisterLookup other = DescribeRegister(*store, 4, 0x0046);
  EXPECT_EQ(other.group, "SCP");
  EXPECT_EQ(other.name, "SCP_DevNumber");
  EXPECT_EQ(DescribeRegister(*store, 4, 0x2000).name, "");
  // A device number outside the store falls back to the standard tables.
  EXPECT_EQ(DescribeRegister(*store, 12, 0x0046).name, "SCP_DevNumber");
  // Numbers below zero need the same range check as those above, before they index the device
  // array.
  EXPECT_EQ(DescribeRegister(*store, -1, 0x0046).name, "SCP_DevNumber");
}

TEST(DescribeRegister, FullLengthNamesAreNotReadPastTheirField) {
  auto store = Store();
  Define(*store, 0, 0, 0x10, "x", {{0, 8}});
  // Define has set the address and the defined mark; the fill then overwrites every byte of both
  // labels, including the closing zero.
  std::memset(store->registers[0][0].label, 'A', sizeof store->registers[0][0].label);
  std::memset(store->registers[0][0].bits[0].label, 'B', sizeof store->registers[0][0].bits[0].label);
  const RegisterLookup r = DescribeRegister(*store, 0, 0x10);
  // Both label fields are 40 bytes, so a name that fills one comes back as exactly 40 characters
  // and must be read by length, not up to a zero.
  EXPECT_EQ(r.name, std::string(40, 'A'));
  EXPECT_EQ(r.slots[0].name, std::string(40, 'B'));
}

}  // namespace
}  // namespace nelvo::test
