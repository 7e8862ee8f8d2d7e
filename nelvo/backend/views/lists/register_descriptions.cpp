/*
 * Builds two register tables once, 128 entries for data port 0 with the control port and 64 for
 * the other data ports, and hands out const references into them. Both tables start out filled
 * with "Reserved" entries, then the Tables constructor overwrites the known offsets through Reg, a
 * chained writer that edits an entry in place. An offset that is not overwritten therefore still
 * describes itself as reserved. Lookups go through TheTables, which holds the one instance, and an
 * offset past the end of a table yields a shared reserved entry.
 */
#include "nelvo/backend/views/lists/register_descriptions.h"

#include <array>
#include <string>

namespace nelvo::views {

namespace {

// Fills all eight slots with 1-bit "-" fields, so a reserved register still has a width for each
// bit, unlike a slot cleared by Reg, whose width is 0.
RegisterDescription Reserved(uint32_t offset) {
  RegisterDescription r;
  r.offset = offset;
  r.name = "Reserved";
  for (auto& f : r.fields) f = {"-", 1, 0};
  return r;
}

// A register whose fields are given from bit 7 down; bits not named keep no
// field.
class Reg {
 public:
  // Wipes the "-" fields left by Reserved before any field is set. Without this, F(7, 6, ...)
  // would leave a stale 1-bit "-" in slot 7 beside the 2-bit field in slot 6. The offset is not
  // touched.
  Reg(RegisterDescription& r, const char* name) : r_(r) {
    r_.name = name;
    for (auto& f : r_.fields) f = {};
  }
  // Field of bits hi..lo.
  Reg& F(int hi, int lo, const char* name, uint32_t kind) {
    // The slot is the lowest bit: F(5, 0, "Word Length", 2) writes slot 0 with width 6 and leaves
    // slots 1-5 at width 0. Callers must keep 7 >= hi >= lo >= 0 and must not overlap fields.
    r_.fields[lo] = {name, static_cast<uint8_t>(hi - lo + 1), kind};
    return *this;
  }
  // One 1-bit "-" field per bit of hi..lo.
  Reg& Dash(int hi, int lo) {
    for (int b = lo; b <= hi; ++b) r_.fields[b] = {"-", 1, 0};
    return *this;
  }
  // One 1-bit field per bit, named prefix + (bit + 1).
  Reg& PerBit(int hi, int lo, const char* prefix, uint32_t kind) {
    // Bit 0 with prefix "Prepare ch" becomes "Prepare ch1" and bit 7 becomes "Prepare ch8".
    for (int b = lo; b <= hi; ++b) r_.fields[b] = {std::string(prefix) + std::to_string(b + 1), 1, kind};
    return *this;
  }

 private:
  // Refers to the table entry itself, so the temporary Reg at the head of a chain leaves its
  // result in the table when the statement ends.
  RegisterDescription& r_;
};

struct Tables {
  std::array<RegisterDescription, 128> port0;
  std::array<RegisterDescription, 64> ports;
  RegisterDescription reserved = Reserved(0);

  Tables() {
    // The reserved entries must come first, as the calls below cover only part of the range; 0x06
    // of port 0, for instance, is not named and stays "Reserved".
    for (uint32_t i = 0; i < port0.size(); ++i) port0[i] = Reserved(i);
    for (uint32_t i = 0; i < ports.size(); ++i) ports[i] = Reserved(i);
    // The offset indexes the array unchecked, so p0 takes 0x00-0x7F and px takes 0x00-0x3F.
    auto p0 = [&](uint32_t o, const char* n) { return Reg(port0[o], n); };
    auto px = [&](uint32_t o, const char* n) { return Reg(ports[o], n); };

    p0(0x00, "DP0_IntStat/Clear").F(7, 7, "Imp-Def3", 1).F(6, 6, "Imp-Def2", 1).F(5, 5, "Imp-Def1", 1).Dash(4, 3)
        .F(2, 2, "BRA failure", 1).F(1, 1, "Port Ready", 1).F(0, 0, "Test Fail", 1);
    p0(0x01, "DP0_IntMask").F(7, 7, "Imp-Def3", 2).F(6, 6, "Imp-Def2", 2).F(5, 5, "Imp-Def1", 2).Dash(4, 3)
        .F(2, 2, "BRA failure", 2).F(1, 1, "Port Ready", 2).F(0, 0, "Test Fail", 2);
    p0(0x02, "DP0_PortCtrl").F(7, 6, "BPT_PayloadType", 2).Dash(5, 5).F(4, 4, "Next Invert Blank", 2)
        .F(3, 2, "Port Data Mode", 2).Dash(1, 0);
    p0(0x03, "DP0_BlockCtrl1").Dash(7, 6).F(5, 0, "Word Length", 2);
    p0(0x04, "DP0_Prepare_Status").Dash(7, 1).F(0, 0, "NotFinished ch1", 1);
    p0(0x05, "DP0_Prepare_Ctrl").Dash(7, 1).F(0, 0, "Prepare ch1", 2);
    // Both banks get the same names, so 0x22 and 0x32 both read "DP0_SampleCtrl1" and only the
    // offset tells them apart. bank + 1 and bank + 7 are not set for port 0 and stay reserved.
    for (uint32_t bank : {0x20u, 0x30u}) {
      p0(bank + 0, "DP0_ChannelEn").Dash(7, 1).F(0, 0, "Enable Ch1", 2);
      p0(bank + 2, "DP0_SampleCtrl1").F(7, 0, "Sample Interval Low", 2);
      p0(bank + 3, "DP0_SampleCtrl2").F(7, 0, "Sample Interval High", 2);
      p0(bank + 4, "DP0_OffsetCtrl1").F(7, 0, "Offset1", 2);
      p0(bank + 5, "DP0_OffsetCtrl2").F(7, 0, "Offset2", 2);
      p0(bank + 6, "DP0_HCtrl").F(7, 4, "HStart", 2).F(3, 0, "HStop", 2);
      p0(bank + 8, "DP0_LaneCtrl").F(2, 0, "Lane Control", 2);
    }
    p0(0x40, "SCP_IntStat/Clear_1").F(7, 7, "SCP2", 1).F(6, 6, "Port 3", 1).F(5, 5, "Port 2", 1)
        .F(4, 4, "Port 1", 1).F(3, 3, "Port 0", 1).F(2, 2, "Imp-def 1", 3).F(1, 1, "Bus Clash", 3)
        .F(0, 0, "Parity", 3);
    p0(0x41, "SCP_IntMask_1").Dash(7, 3).F(2, 2, "Imp-def 1", 2).F(1, 1, "Bus Clash", 2).F(0, 0, "Parity", 2);
    p0(0x42, "SCP_IntStat_2").F(7, 7, "SCP3", 1).F(6, 6, "Port 10", 1).F(5, 5, "Port 9", 1).F(4, 4, "Port 8", 1)
        .F(3, 3, "Port 7", 1).F(2, 2, "Port 6", 1).F(1, 1, "Port 5", 1).F(0, 0, "Port 4", 1);
    p0(0x43, "SCP_IntStat_3").Dash(7, 4).F(3, 3, "Port 14", 1).F(2, 2, "Port 13", 1).F(1, 1, "Port 12", 1)
        .F(0, 0, "Port 11", 1);
    // Bit 2 is named "-" yet has kind 2, so the colour has to be taken from the kind, not from the
    // name.
    p0(0x44, "SCP_Ctrl_Stat").F(7, 7, "Force Reset", 3).F(6, 6, "Curr Bank", 1).F(5, 5, "HPHY_NotOK", 1)
        .Dash(4, 3).F(2, 2, "-", 2).F(1, 1, "Clk Stop Now", 3).F(0, 0, "ClkStop NotFin", 2);
    p0(0x45, "SCP_SystemCtrl").Dash(7, 5).F(4, 4, "HPHY_Select", 1).F(3, 3, "WakeUpEnable", 1)
        .F(2, 2, "ClockStopMode", 1).Dash(1, 1).F(0, 0, "ClkStop Prep", 1);
    p0(0x46, "SCP_DevNumber").Dash(7, 6).F(5, 4, "Group_Id", 2).F(3, 0, "Device Number", 2);
    p0(0x47, "SCP_High_PHY_Check").Dash(7, 6).F(5, 5, "HPHYNotOK_Wrt", 1).Dash(4, 0);
    p0(0x48, "SCP_AddrPage1").F(7, 0, "Address 30 - 23", 2);
    p0(0x49, "SCP_AddrPage2").F(7, 0, "Address 22 - 16", 2);
    // PerBit names bits 1-7 "Keeper En 2" to "Keeper En 8"; the loop that follows replaces the
    // names only, so width 1 and kind 2 stay.
    p0(0x4A, "SCP_KeeperEn").PerBit(7, 1, "Keeper En ", 2).Dash(0, 0);
    // Keeper bits are numbered by their bit, not bit + 1.
    for (int b = 1; b <= 7; ++b) port0[0x4A].fields[b].name = "Keeper En " + std::to_string(b);
    p0(0x4B, "SCP_BankDelay").F(7, 0, "Bank Switch Delay", 2);
    p0(0x4F, "SCP_TestMode").Dash(7, 1).F(0, 0, "Test Enable", 1);
    p0(0x50, "SCP_DevId_0").F(7, 4, "Version", 0).F(3, 0, "Unique ID", 1);
    p0(0x51, "SCP_DevId_1").F(7, 0, "ManufacturerId Msb", 1);
    p0(0x52, "SCP_DevId_2").F(7, 0, "ManufacturerId Lsb", 1);
    p0(0x53, "SCP_DevId_3").F(7, 0, "PartId Msb", 1);
    p0(0x54, "SCP_DevId_4").F(7, 0, "PartId Lsb", 1);
    p0(0x55, "SCP_DevId_5").F(7, 0, "Class", 1);
    for (uint32_t bank : {0x60u, 0x70u}) {
      p0(bank, "SCP_FrameCtrl").F(7, 3, "Row Control", 2).F(2, 0, "Column Control", 2);
      p0(bank + 1, "SCP_NextFrame").F(7, 3, "Row Control", 2).F(2, 0, "Column Control", 2);
    }

    px(0x00, "DPxx_IntStat/Clear").F(7, 7, "Imp-Def3", 1).F(6, 6, "Imp-Def2", 1).F(5, 5, "Imp-Def1", 1).Dash(4, 2)
        .F(1, 1, "Port Ready", 1).F(0, 0, "Test Fail", 1);
    px(0x01, "DPxx_IntMask").F(7, 7, "Imp-Def3", 2).F(6, 6, "Imp-Def2", 2).F(5, 5, "Imp-Def1", 2).Dash(4, 2)
        .F(1, 1, "Port Ready", 2).F(0, 0, "Test Fail", 2);
    px(0x02, "DPxx_PortCtrl").F(7, 6, "-", 2).F(5, 5, "Port Direction", 2).F(4, 4, "Next Invert Blank", 2)
        .F(3, 2, "Port Data Mode", 2).F(1, 0, "Port Flow Mode", 2);
    px(0x03, "DPxx_BlockCtrl1").Dash(7, 6).F(5, 0, "Word Length", 2);
    px(0x04, "DPxx_Prepare_Status").PerBit(7, 0, "NotFinish ch", 1);
    px(0x05, "DPxx_Prepare_Ctrl").PerBit(7, 0, "Prepare ch", 2);
    // These ports also have bank + 1 and bank + 7, and one enable bit for each of eight channels
    // where port 0 has a single one.
    for (uint32_t bank : {0x20u, 0x30u}) {
      px(bank + 0, "DPxx_ChannelEn").PerBit(7, 0, "Enable Ch", 2);
      px(bank + 1, "DPxx_BlockCtrl2").Dash(7, 2).F(1, 0, "Block Group Control", 2);
      px(bank + 2, "DPxx_SampleCtrl1").F(7, 0, "Sample Interval Low", 2);
      px(bank + 3, "DPxx_SampleCtrl2").F(7, 0, "Sample Interval High", 2);
      px(bank + 4, "DPxx_OffsetCtrl1").F(7, 0, "Offset1", 2);
      px(bank + 5, "DPxx_OffsetCtrl2").F(7, 0, "Offset2", 2);
      px(bank + 6, "DPxx_HCtrl").F(7, 4, "HStart", 2).F(3, 0, "HStop", 2);
      px(bank + 7, "DPxx_BlockCtrl3").Dash(7, 1).F(0, 0, "Blck Pack Mode", 2);
      px(bank + 8, "DPxx_LaneCtrl").Dash(3, 3).F(2, 0, "Lane Control", 2);
    }
    for (uint32_t i = 0; i < port0.size(); ++i) port0[i].offset = i;
    for (uint32_t i = 0; i < ports.size(); ++i) ports[i].offset = i;
  }
};

// The function-local static is built on the first call and lives until the program exits, so
// references from the lookups stay valid. Concurrent first calls wait for the one construction.
const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

// Offsets from 0x80 up return the shared entry, whose own offset field is 0, so a caller that
// shows the offset must use the one it asked for.
const RegisterDescription& DataPort0Registers(uint32_t offset) {
  const Tables& t = TheTables();
  return offset < t.port0.size() ? t.port0[offset] : t.reserved;
}

// The limit is 0x40 here: a control port register such as 0x46 comes back as reserved and has to
// be looked up through DataPort0Registers.
const RegisterDescription& DataPortRegisters(uint32_t offset) {
  const Tables& t = TheTables();
  return offset < t.ports.size() ? t.ports[offset] : t.reserved;
}

const RegisterDescription& ReservedRegister() { return TheTables().reserved; }

}  // namespace nelvo::views
