// The register steps of the control word analysis: register histories, pages,
// data ports and their streams, bank switches, enumeration, the copies of
// group and broadcast accesses, and the device library lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

using test::Cw;

// The defaults describe an accepted access. With ack and nak both 0 nobody answered, and nak = 1
// is a refusal even when ack is set as well.
uint64_t TraceRegistersWrite(uint64_t dev, uint64_t reg, uint64_t data, uint64_t ack = 1, uint64_t nak = 0) {
  return Cw{.code = 3, .dev = dev, .reg = reg, .data = data, .nak = nak, .ack = ack}.Word();
}
uint64_t TraceRegistersRead(uint64_t dev, uint64_t reg, uint64_t data = 0, uint64_t ack = 1, uint64_t nak = 0) {
  return Cw{.code = 2, .dev = dev, .reg = reg, .data = data, .nak = nak, .ack = ack}.Word();
}
// Pings mostly serve as filler: streams and bank switches take effect in the frame after the
// command, so a test needs a frame there to look at.
uint64_t TraceRegistersPing() { return Cw{.code = 0}.Word(); }

// Each test appends decoded frames to the model, runs AnalyzeCmd once over all of them, and then
// looks at devices, registers, ports and counters. The device library is static and outlives the
// model, so the destructor empties it; otherwise the entries of one test would supply presets and
// names in the next.
class TraceRegisters : public ::testing::Test {
 protected:
  TraceRegisters() { model.Open(); }
  ~TraceRegisters() override { Module1::LibDevices.clear(); }

  // The frame is filled in place between PrepareNext and Publish, and it counts in size() once
  // published, so the returned index is size() - 1. Tests keep that index because the histories,
  // streams and marks are expressed in frame numbers. Both the raw word and its decoded form are
  // set.
  size_t Add(uint64_t cw, uint16_t rows = 48, uint8_t columns = 2, uint32_t busFrequency = 12'288'000) {
    FrameContent& f = model.Frames.PrepareNext();
    f.Rows = rows;
    f.Columns = columns;
    f.BusFrequency = busFrequency;
    f.iCmd = cw;
    f.Command.emplace();
    f.Command->Decode(cw);
    model.Frames.Publish();
    return model.Frames.size() - 1;
  }
  void AddAll(const std::vector<uint64_t>& cws) {
    for (uint64_t cw : cws) Add(cw);
  }
  // A device that the bus already knows, as an earlier enumeration leaves it.
  Device& Known(uint8_t address, uint8_t group = 0, uint16_t page = 0) {
    // Entries are appended in call order, and some tests index CapturedDevices by that order.
    // Calling this twice with one address makes two entries.
    model.CapturedDevices.emplace_back("");
    Device& d = model.CapturedDevices.back();
    d.Address = address;
    d.Group = group;
    d.Page = page;
    return d;
  }
  // A missing device is reported as a test failure but does not stop the test: the first entry is
  // used instead, and at() throws if there is none.
  Device& Dev(uint8_t address) {
    const int8_t i = model.GetSlaveID(address);
    EXPECT_GE(i, 0) << "no device " << int{address};
    return model.CapturedDevices.at(static_cast<size_t>(i < 0 ? 0 : i));
  }
  bool Has(uint8_t address) const { return model.GetSlaveID(address) >= 0; }
  // The register is looked up by its recorded address, which includes the page, and not by the
  // address on the bus. Null means that the device has no entry for it.
  const KTRRegister* Reg(uint8_t address, uint32_t reg) {
    const int8_t d = model.GetSlaveID(address);
    const int64_t r = model.GetRegisterID(d, reg);
    return r < 0 ? nullptr : &model.CapturedDevices[static_cast<size_t>(d)].CapturedRegisters[static_cast<size_t>(r)];
  }
  // A register without an entry and one that was only read both give 0. Tests that must tell them
  // apart ask Reg for null.
  size_t Writes(uint8_t address, uint32_t reg) {
    const KTRRegister* r = Reg(address, reg);
    return r == nullptr ? 0 : r->CWWriteValue.size();
  }
  DataPort* Port(uint8_t address, uint8_t number) { return Dev(address).FindPort(number); }
  // Frame kinds as the tests below expect them: 0 for an ordinary access, 1 for a step of the
  // enumeration, 4 for a bank switch, 5 for a page write, and 16 plus the port number for a data
  // port write.
  uint8_t Type(size_t frame) { return model.Frames[frame].Command->Type; }
  // The id needs six bytes, since they are read without a check. A pair gives a port number and
  // its first preset, and the rest count up from there: {2, 0x10} yields 0x10, 0x11, 0x12 and so
  // on. That makes it visible which preset ended up in which register. Library ports carry their
  // number in ID, captured ones in Number.
  static Device Library(const std::string& name, std::vector<uint8_t> id, std::vector<std::pair<int64_t, uint8_t>> ports) {
    Device d(name);
    d.SCP_DevID_0 = id[0];
    d.SCP_DevID_1 = id[1];
    d.SCP_DevID_2 = id[2];
    d.SCP_DevID_3 = id[3];
    d.SCP_DevID_4 = id[4];
    d.SCP_DevID_5 = id[5];
    for (auto [number, first] : ports) {
      DataPort p;
      p.ID = number;
      for (int k = 0; k < kPortRegisterCount; ++k) p.PortRegPreset[k] = static_cast<uint8_t>(first + k);
      d.Ports.push_back(p);
    }
    return d;
  }

  // Declared before the model, so it is constructed first and destroyed last and is there for the
  // whole life of the model.
  test::MessageLog messages;
  TraceModel model;
};

// ---- Register histories ----

TEST_F(TraceRegisters, ReadsAndWritesEnterTheHistoryOfTheirDevice) {
  // The ping takes frame 0, so the accesses get frames 1 to 3. Both reads of 0x10 share one
  // register entry, whose value and frame lists run in parallel.
  AddAll({TraceRegistersPing(), TraceRegistersRead(5, 0x10, 0xA1), TraceRegistersRead(5, 0x10, 0xA2), TraceRegistersWrite(5, 0x11, 0x33)});
  model.AnalyzeCmd();
  ASSERT_EQ(model.CapturedDevices.size(), 1U);
  const Device& d = model.CapturedDevices[0];
  EXPECT_EQ(d.Address, 5);
  ASSERT_EQ(d.CapturedRegisters.size(), 2U);
  EXPECT_EQ(d.CapturedRegisters[0].Address, 0x10U);
  EXPECT_EQ(d.CapturedRegisters[0].CWReadValue, (std::vector<uint8_t>{0xA1, 0xA2}));
  EXPECT_EQ(d.CapturedRegisters[0].CWReadFrame, (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(d.CapturedRegisters[0].CWWriteValue.empty());
  EXPECT_EQ(d.CapturedRegisters[1].CWWriteValue, (std::vector<uint8_t>{0x33}));
  EXPECT_EQ(d.CapturedRegisters[1].CWWriteFrame, (std::vector<uint32_t>{3}));
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceRegisters, EveryAddressGetsItsEntry) {
  // Writes to 12 through 15 also go out as group or broadcast copies, but no numbered device is
  // known here. Each address is therefore left with exactly its own write.
  for (uint64_t dev : {0, 12, 13, 14, 15}) Add(TraceRegistersWrite(dev, 0x5, 1));
  model.AnalyzeCmd();
  ASSERT_EQ(model.CapturedDevices.size(), 5U);
  for (uint8_t a : {0, 12, 13, 14, 15}) EXPECT_EQ(Writes(a, 0x5), 1U) << int{a};
}

TEST_F(TraceRegisters, ResponsesAreCountedAndEveryAccessRecorded) {
  // A refusal wins over an acknowledgement, and an access counts as unanswered only if both bits
  // are 0. Neither outcome keeps the value out of the register history.
  const struct {
    bool write;
    uint64_t ack, nak;
    int64_t refused, unanswered;
  } cases[] = {
      {false, 1, 0, 0, 0}, {false, 0, 0, 0, 1}, {false, 0, 1, 1, 0}, {false, 1, 1, 1, 0},
      {true, 1, 0, 0, 0},  {true, 0, 0, 0, 1},  {true, 0, 1, 1, 0},  {true, 1, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.write << " ack " << c.ack << " nak " << c.nak);
    // A new model for each case starts the counters at 0, so the expected values are absolute.
    TraceModel m;
    m.Open();
    const uint64_t cw = c.write ? TraceRegistersWrite(2, 0x20 + 0x100, 7, c.ack, c.nak) : TraceRegistersRead(2, 0x120, 7, c.ack, c.nak);
    m.Frames.push_back(FrameContent{});
    m.Frames[0].Command.emplace();
    m.Frames[0].Command->Decode(cw);
    m.AnalyzeCmd();
    EXPECT_EQ(c.write ? m.iNbrOfWrite : m.iNbrOfRead, 1);
    EXPECT_EQ(c.write ? m.iNbrOfRead : m.iNbrOfWrite, 0);
    EXPECT_EQ(c.write ? m.iNbrOfWriteNak : m.iNbrOfReadNak, c.refused);
    EXPECT_EQ(c.write ? m.iNbrOfWriteNore : m.iNbrOfReadNore, c.unanswered);
    ASSERT_EQ(m.CapturedDevices.size(), 1U);
    const KTRRegister& r = m.CapturedDevices[0].CapturedRegisters.at(0);
    EXPECT_EQ((c.write ? r.CWWriteValue : r.CWReadValue).size(), 1U);
  }
}

TEST_F(TraceRegisters, PagedAddresses) {
  // Bit 15 of the bus address asks for paging. From page 2 on, the recorded address is page *
  // 0x8000 plus the low 15 bits: page 3 with 0x8010 gives 0x18000 + 0x10 = 0x18010. Pages 0 and 1
  // leave the address as it is, and so does a clear bit 15.
  const struct {
    uint16_t page;
    uint32_t bus, recorded;
  } cases[] = {
      {0, 0x8123, 0x8123},   {1, 0x8123, 0x8123},          {0x0102, 0x8123, 0x0102u * 0x8000 + 0x0123},
      {0x0102, 0x0123, 0x0123}, {3, 0x8010, 0x18010},      {3, 0x0010, 0x0010},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " address " << c.bus);
    TraceModel m;
    m.Open();
    m.CapturedDevices.emplace_back("");
    m.CapturedDevices[0].Address = 3;
    m.CapturedDevices[0].Page = c.page;
    m.Frames.push_back(FrameContent{});
    m.Frames[0].Command.emplace();
    m.Frames[0].Command->Decode(TraceRegistersWrite(3, c.bus, 9));
    m.AnalyzeCmd();
    ASSERT_EQ(m.CapturedDevices[0].CapturedRegisters.size(), 1U);
    EXPECT_EQ(m.CapturedDevices[0].CapturedRegisters[0].Address, c.recorded);
  }
}

TEST_F(TraceRegisters, BroadcastAndGroupReach) {
  Known(1, 0);
  Known(2, 1);
  Known(3, 2, 3);
  Known(4, 1, 2);
  Known(0);
  Known(12);
  // Addresses 12 and 13 stand for groups 1 and 2. The paged address 0x8010 is used for the group
  // write because devices 2 and 4 are on different pages and must record it differently.
  AddAll({TraceRegistersWrite(15, 0x40, 0x12), TraceRegistersWrite(12, 0x8010, 0x13), TraceRegistersRead(13, 0x40, 0x14)});
  model.AnalyzeCmd();
  // Broadcast: every numbered device and the entry of 15 itself.
  EXPECT_EQ(Writes(15, 0x40), 1U);
  for (uint8_t a : {1, 2, 3, 4}) EXPECT_EQ(Writes(a, 0x40), 1U) << int{a};
  EXPECT_EQ(Writes(0, 0x40), 0U);
  EXPECT_EQ(Writes(12, 0x40), 0U);
  ASSERT_NE(Reg(1, 0x40), nullptr);
  EXPECT_EQ(Reg(1, 0x40)->CWWriteFrame, (std::vector<uint32_t>{0}));
  // Group 1 (address 12): devices 2 and 4, each under its own page; the
  // entry of 12 keeps the bus address.
  EXPECT_EQ(Writes(12, 0x8010), 1U);
  EXPECT_EQ(Writes(2, 0x8010), 1U);
  // Device 4 is on page 2, so its copy goes to 0x10010. The next check makes sure the unpaged
  // address was not entered as well.
  EXPECT_EQ(Writes(4, 2u * 0x8000 + 0x10), 1U);
  EXPECT_EQ(Writes(4, 0x8010), 0U);
  EXPECT_EQ(Writes(1, 0x8010), 0U);
  // Device 3 is in group 2 and on page 3. Both forms of the address are checked, so a copy that
  // reached it by mistake would show up with or without paging.
  EXPECT_EQ(Reg(3, 0x8010), nullptr);
  EXPECT_EQ(Reg(3, 0x18010), nullptr);
  // Group 2 (address 13): device 3 only, as a read.
  ASSERT_NE(Reg(3, 0x40), nullptr);
  EXPECT_EQ(Reg(3, 0x40)->CWReadValue, (std::vector<uint8_t>{0x14}));
  EXPECT_TRUE(Reg(2, 0x40)->CWReadValue.empty());
  // The counters follow commands on the bus, not copies: the broadcast reached four devices and
  // still counts as one write.
  EXPECT_EQ(model.iNbrOfWrite, 2);
  EXPECT_EQ(model.iNbrOfRead, 1);
}

// Two entries with one address: group and broadcast writes reach the first.
TEST_F(TraceRegisters, SecondDeviceWithTheSameNumberIsNeverReached) {
  Known(2, 1);
  Known(2, 1);
  // The second entry gets a port 1 of its own, so that the broadcast to 0x0126 would have
  // somewhere to land if it went past the first entry.
  model.CapturedDevices[1].Ports.emplace_back();
  model.CapturedDevices[1].Ports[0].Number = 1;
  // One register write, one port write and one bank switch, because each of them finds its target
  // devices and could go wrong separately. The switch is frame 2, so its mark is due in frame 3,
  // as bit 2 for device 2.
  AddAll({TraceRegistersWrite(12, 0x40, 1), TraceRegistersWrite(15, 0x0126, 2), TraceRegistersWrite(12, 0x70, 0), TraceRegistersPing()});
  model.AnalyzeCmd();
  const Device& first = model.CapturedDevices[0];
  const Device& second = model.CapturedDevices[1];
  EXPECT_EQ(first.CapturedRegisters.size(), 3U);
  EXPECT_TRUE(second.CapturedRegisters.empty());
  EXPECT_EQ(first.Ports.size(), 1U);
  EXPECT_EQ(second.Ports[0].Register[0x26], 0);
  EXPECT_EQ(first.Bank, 1);
  EXPECT_EQ(second.Bank, 0);
  EXPECT_EQ(model.Frames[3].SSP, 0x0004);
}

TEST_F(TraceRegisters, MultipleSlaveCopies) {
  Known(2, 0);
  Known(7, 1);
  Known(5, 0);
  // The copy functions are called directly here, with frame numbers that no frame in the model
  // has. They only go into the history.
  model.CWWriteMultipleSlaves(15, 100, 0x40, 0x12);
  EXPECT_EQ(Reg(2, 0x40)->CWWriteFrame, (std::vector<uint32_t>{100}));
  EXPECT_EQ(Reg(7, 0x40)->CWWriteValue, (std::vector<uint8_t>{0x12}));
  model.CWWriteMultipleSlaves(12, 101, 0x40, 0x13);
  EXPECT_EQ(Writes(7, 0x40), 2U);
  EXPECT_EQ(Writes(2, 0x40), 1U);
  // Nobody is in group 2, so the write leaves the counts of the other devices alone.
  model.CWWriteMultipleSlaves(13, 102, 0x40, 0x14);
  EXPECT_EQ(Writes(7, 0x40), 2U);
  model.CWReadMultipleSlaves(15, 103, 0x40, 1);
  model.CWReadMultipleSlaves(15, 104, 0x40, 2);
  model.CWReadMultipleSlaves(15, 105, 0x40, 3);
  EXPECT_EQ(Reg(5, 0x40)->CWReadFrame, (std::vector<uint32_t>{103, 104, 105}));
  EXPECT_EQ(Reg(5, 0x40)->CWWriteValue.size(), 1U);
  // Only a device at address 0: nothing is recorded and nothing created.
  TraceModel alone;
  alone.CapturedDevices.emplace_back("");
  alone.CWWriteMultipleSlaves(15, 1, 0x40, 1);
  EXPECT_EQ(alone.CapturedDevices.size(), 1U);
  EXPECT_TRUE(alone.CapturedDevices[0].CapturedRegisters.empty());
}

// Thousands of distinct paged registers: each is entered once, at the
// position where the walk of GetRegisterID finds it.
TEST_F(TraceRegisters, ManyDistinctRegistersKeepTheirFirstPosition) {
  // This selects page 2, so the 3000 writes that follow are recorded from 2 * 0x8000 upwards. The
  // second write to 0x49 moves the same bus addresses to page 3, which makes them new registers.
  Add(TraceRegistersWrite(1, 0x49, 2));
  for (uint32_t r = 0; r < 3000; ++r) Add(TraceRegistersWrite(1, 0x8000 | r, r & 0xFF));
  Add(TraceRegistersWrite(1, 0x49, 3));
  for (uint32_t r = 0; r < 3000; r += 7) Add(TraceRegistersWrite(1, 0x8000 | r, 1));
  for (uint32_t r = 0; r < 3000; r += 5) Add(TraceRegistersRead(1, 0x8000 | r, 2));
  model.AnalyzeCmd();
  const auto& regs = Dev(1).CapturedRegisters;
  // Page 3 gains one entry for each r that is a multiple of 7 or of 5: 429 + 600 - 86 = 943. With
  // the 3000 of page 2 and the one entry of 0x49, written twice but never paged, that makes 3944.
  size_t page3 = 0;
  for (uint32_t r = 0; r < 3000; ++r) page3 += (r % 7 == 0 || r % 5 == 0) ? 1 : 0;
  ASSERT_EQ(regs.size(), 1U + 3000 + page3);
  for (size_t i = 0; i < regs.size(); ++i) {
    // The lookup returns the first match, so a result of i for every position also proves that no
    // address was entered twice.
    ASSERT_EQ(model.GetRegisterID(0, regs[i].Address), static_cast<int64_t>(i));
  }
  // 10 is a multiple of 5 but not of 7, so on page 3 this register is read and never written.
  const KTRRegister* r = Reg(1, 2u * 0x8000 + 10);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->CWWriteValue.size(), 1U);
  EXPECT_EQ(r->CWReadValue.size(), 0U);  // read later under page 3
  EXPECT_EQ(Reg(1, 3u * 0x8000 + 10)->CWReadValue.size(), 1U);
}

// ---- Pages ----

TEST_F(TraceRegisters, PageWrites) {
  // Register 0x48 sets the high byte of the page and 0x49 the low byte, each leaving the other
  // alone: 0x01 and 0x02 give page 0x0102.
  const size_t high = Add(TraceRegistersWrite(3, 0x48, 0x01));
  const size_t low = Add(TraceRegistersWrite(3, 0x49, 0x02));
  Add(TraceRegistersWrite(3, 0x8010, 5));
  Add(TraceRegistersWrite(6, 0x49, 0x01));
  Add(TraceRegistersWrite(6, 0x8010, 5));
  // Only a write to exactly 0x48 or 0x49 changes the page. A read of 0x48 does not, nor do 0x8048,
  // which is itself a paged address, and 0x0148, which has the same low byte.
  const size_t read = Add(TraceRegistersRead(3, 0x48, 0x77));
  const size_t notPage1 = Add(TraceRegistersWrite(3, 0x8048, 0x77));
  const size_t notPage2 = Add(TraceRegistersWrite(3, 0x0148, 0x77));
  // A refused page write is applied all the same: device 6 keeps its low byte 0x01 and ends on
  // page 0x0401.
  const size_t naked = Add(TraceRegistersWrite(6, 0x48, 0x04, 0, 1));
  model.AnalyzeCmd();
  EXPECT_EQ(Type(high), 5);
  EXPECT_EQ(Type(low), 5);
  EXPECT_EQ(Type(read), 0);
  EXPECT_EQ(Type(notPage1), 0);
  EXPECT_NE(Type(notPage2), 5);
  EXPECT_EQ(Type(naked), 5);
  // The counter does not follow single page writes: there are four of them, two for each device,
  // and it stands at 2.
  EXPECT_EQ(model.iNbrOfPageChange, 2);
  EXPECT_EQ(Dev(3).Page, 0x0102);
  EXPECT_EQ(Dev(6).Page, 0x0401);
  EXPECT_EQ(Writes(3, 0x0102u * 0x8000 + 0x10), 1U);
  EXPECT_EQ(Writes(6, 0x8010), 1U);  // page 1 leaves the bus address
  EXPECT_EQ(Writes(3, 0x48), 1U);    // the page write itself, unpaged
}

TEST_F(TraceRegisters, GroupAndBroadcastPageWrites) {
  Known(1, 1);
  Known(4, 2);
  Known(0);
  // The broadcast puts devices 1 and 4 on page 0x0100, then the write to group 2 adds the low byte
  // 0x05 to device 4 alone. Device 0 is not reached by the broadcast, so its own write gives
  // 0x0007 and not 0x0107.
  AddAll({TraceRegistersWrite(15, 0x48, 0x01), TraceRegistersWrite(13, 0x49, 0x05), TraceRegistersWrite(0, 0x49, 0x07)});
  model.AnalyzeCmd();
  EXPECT_EQ(Dev(1).Page, 0x0100);
  EXPECT_EQ(Dev(4).Page, 0x0105);
  // The entries of 15 and 13 stay on page 0 although the page writes were addressed to them. Their
  // histories go on recording plain bus addresses.
  EXPECT_EQ(Dev(15).Page, 0);
  EXPECT_EQ(Dev(13).Page, 0);
  EXPECT_EQ(Dev(0).Page, 0x0007);
  EXPECT_EQ(model.iNbrOfPageChange, 1);
}

// ---- Data ports ----

TEST_F(TraceRegisters, DataPortWrites) {
  // The port number is in bits 8 to 11 and the register in the low byte, so 0x0220 is register
  // 0x20 of port 2, and the frame kind is 16 + 2 = 18.
  const size_t first = Add(TraceRegistersWrite(3, 0x0220, 0x05));
  Add(TraceRegistersPing());
  // Register 0x30 is the bank 1 counterpart of 0x20. The device works from bank 0, so the value is
  // stored but starts no second stream.
  const size_t bank1 = Add(TraceRegistersWrite(3, 0x0230, 0x03));
  const size_t read = Add(TraceRegistersRead(3, 0x0221, 0x09));
  const size_t port0 = Add(TraceRegistersWrite(3, 0x0020, 0x01));
  // Nobody answers this write, and it goes to address 0, yet it creates port 1 there like any
  // other port write.
  const size_t device0 = Add(TraceRegistersWrite(0, 0x0120, 0x01, 0, 0));
  Add(TraceRegistersPing());
  model.AnalyzeCmd();
  EXPECT_EQ(Type(first), 18);
  EXPECT_EQ(Type(bank1), 18);
  EXPECT_EQ(Type(read), 0);
  EXPECT_EQ(Type(port0), 16);
  EXPECT_EQ(Type(device0), 17);
  DataPort* p = Port(3, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Number, 2);
  EXPECT_EQ(p->Bank, 0);
  EXPECT_EQ(p->Register[0x20], 0x05);
  EXPECT_EQ(p->Register[0x30], 0x03);
  EXPECT_EQ(p->Register[0x21], 0x00);  // a read leaves the image
  EXPECT_EQ(p->Register[0x26], 0xF0);  // no library: whole frame
  // One stream from the frame after the write, shaped like the frame after
  // the latest earlier read or write; none at all before one (the first
  // write of the trace).
  ASSERT_EQ(p->Streams.size(), 1U);
  EXPECT_EQ(p->Streams[0].iStartFrame, first + 1);
  EXPECT_EQ(p->Streams[0].iFrameCols, 0);
  // A stream that nothing ends runs to the frame count, so iEndFrame is one past the last frame: 7
  // here.
  EXPECT_EQ(p->Streams[0].iEndFrame, model.Frames.size());
  ASSERT_NE(Port(3, 0), nullptr);
  EXPECT_EQ(Port(3, 0)->Streams.at(0).iFrameCols, 2);
  EXPECT_NE(Port(0, 1), nullptr);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceRegisters, AddressesOutsideThePortBlocks) {
  // Each address misses the port blocks in its own way: 0x40 and 0xFF are past the registers of a
  // port, 0x1020 lies above port 15, and 0x8120 is paged although its low part looks like port 1.
  // None of them may create a port.
  for (uint32_t reg : {0x0240u, 0x02FFu, 0x1020u, 0x8120u}) {
    SCOPED_TRACE(reg);
    TraceModel m;
    m.Open();
    m.Frames.push_back(FrameContent{});
    m.Frames[0].Command.emplace();
    m.Frames[0].Command->Decode(TraceRegistersWrite(3, reg, 1));
    m.AnalyzeCmd();
    EXPECT_EQ(m.Frames[0].Command->Type, 0);
    EXPECT_TRUE(m.CapturedDevices.at(0).Ports.empty());
  }
}

TEST_F(TraceRegisters, Port15FansOutToTheKnownPorts) {
  // Ports 1 and 3 must exist before the write to port 15, which only reaches ports the device
  // already has. Writing 0x26 creates them without starting a stream, so any stream found later
  // comes from the fan-out.
  AddAll({TraceRegistersPing(), TraceRegistersWrite(4, 0x0126, 0x01), TraceRegistersWrite(4, 0x0326, 0x01)});
  const size_t fan = Add(TraceRegistersWrite(4, 0x0F20, 0x01));
  Add(TraceRegistersPing());
  model.AnalyzeCmd();
  EXPECT_EQ(Type(fan), 31);
  const Device& d = Dev(4);
  ASSERT_EQ(d.Ports.size(), 3U);
  // Port 15 gets an entry too, after the two real ports, but the written value is not stored in
  // it.
  EXPECT_EQ(d.Ports[2].Number, 15);
  EXPECT_EQ(d.Ports[2].Register[0x20], 0x00);  // keeps its presets
  EXPECT_EQ(d.Ports[2].Register[0x26], 0xF0);
  EXPECT_TRUE(d.Ports[2].Streams.empty());
  for (size_t i : {0, 1}) {
    EXPECT_EQ(d.Ports[i].Register[0x20], 0x01);
    ASSERT_EQ(d.Ports[i].Streams.size(), 1U);
    EXPECT_EQ(d.Ports[i].Streams[0].iStartFrame, fan + 1);
  }
}

TEST_F(TraceRegisters, GroupAndBroadcastPortWrites) {
  Known(1);
  Known(2, 2);
  Known(3, 1);
  // The group writes below must follow the bank of the device they reach, so device 3 starts in
  // bank 1 while the others are in bank 0.
  model.CapturedDevices[2].Bank = 1;
  model.CapturedDevices[0].Ports.emplace_back();
  model.CapturedDevices[0].Ports[0].Number = 1;
  // Eight columns instead of the usual two, so the value taken from the width can be recognised: 8
  // - 1 = 7. It is checked in register 0x36, because 0x26 is overwritten by this write.
  Add(TraceRegistersWrite(15, 0x0126, 0x12), 48, 8);
  Add(TraceRegistersWrite(13, 0x0225, 0x22));
  // Register 0x20 belongs to bank 0, which device 3 is not using, so this enable starts nothing.
  // The stream begins with the write to 0x0430.
  Add(TraceRegistersWrite(12, 0x0420, 0x01));
  const size_t bank1 = Add(TraceRegistersWrite(12, 0x0430, 0x01));
  Add(TraceRegistersPing());
  model.AnalyzeCmd();
  // A port that a broadcast creates starts from the frame's width.
  ASSERT_NE(Port(2, 1), nullptr);
  EXPECT_EQ(Port(2, 1)->Register[0x26], 0x12);
  EXPECT_EQ(Port(2, 1)->Register[0x36], 7);
  EXPECT_EQ(Port(1, 1)->Register[0x26], 0x12);
  EXPECT_EQ(Port(1, 1)->Register[0x36], 0);  // made before, not preset here
  EXPECT_TRUE(Dev(15).Ports.empty());
  // Group 2 only.
  EXPECT_NE(Port(2, 2), nullptr);
  EXPECT_EQ(Port(1, 2), nullptr);
  EXPECT_EQ(Port(3, 2), nullptr);
  EXPECT_TRUE(Dev(13).Ports.empty());
  // Group 1: device 3, in bank 1, starts its stream at the bank 1 enable.
  DataPort* p = Port(3, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Bank, 1);
  ASSERT_EQ(p->Streams.size(), 1U);
  EXPECT_EQ(p->Streams[0].iStartFrame, bank1 + 1);
}

TEST_F(TraceRegisters, ChannelEnableStartsAndEndsStreams) {
  // The enable in frame 2 starts the stream at frame 3. The same value comes again in frame 4 and
  // must neither end the stream nor start a second one.
  AddAll({TraceRegistersPing(), TraceRegistersWrite(2, 0x0226, 0x01), TraceRegistersWrite(2, 0x0220, 0x03), TraceRegistersPing(), TraceRegistersWrite(2, 0x0220, 0x03), TraceRegistersPing()});
  const size_t off = Add(TraceRegistersWrite(2, 0x0220, 0x00));
  Add(TraceRegistersPing());
  // An enable in the very last frame has no frame after it. The stream is still entered, with
  // start and end both equal to the frame count of 9, so it covers no frames.
  const size_t last = Add(TraceRegistersWrite(2, 0x0220, 0x01));
  model.AnalyzeCmd();
  const DataPort* p = Port(2, 2);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Streams.size(), 2U);
  EXPECT_EQ(p->Streams[0].iStartFrame, 3U);
  EXPECT_EQ(p->Streams[0].iEndFrame, off + 1);  // the repeated value goes on
  EXPECT_EQ(p->Streams[0].iPortEnable, 0x03);
  EXPECT_EQ(p->Streams[1].iStartFrame, last + 1);  // past the trace
  EXPECT_EQ(p->Streams[1].iEndFrame, model.Frames.size());
  EXPECT_EQ(p->Streams[1].iFrameCols, 2);  // the shape of the last frame
}

// ---- Bank switches ----

TEST_F(TraceRegisters, BankSwitchMarksAndCounts) {
  Known(1);
  Known(2, 1);
  Known(0);
  // Register 0x60 switches to bank 0 and 0x70 to bank 1. Devices 3 and 5 first appear later in the
  // trace, so this broadcast marks only the numbered devices known so far.
  const size_t broadcast = Add(TraceRegistersWrite(15, 0x60, 0));
  Add(TraceRegistersPing());
  const size_t single = Add(TraceRegistersWrite(3, 0x60, 0, 0, 1));
  Add(TraceRegistersPing());
  const size_t one = Add(TraceRegistersWrite(5, 0x70, 0, 0, 0));
  Add(TraceRegistersPing());
  // Address 14 is group 3, which is empty: the frame still counts as a bank switch but marks no
  // device.
  const size_t none = Add(TraceRegistersWrite(14, 0x60, 0));
  Add(TraceRegistersPing());
  const size_t read = Add(TraceRegistersRead(1, 0x70));
  Add(TraceRegistersPing());
  const size_t group = Add(TraceRegistersWrite(12, 0x70, 0));
  Add(TraceRegistersPing());
  // No frame follows to carry the mark, but the switch is still typed, counted and applied to the
  // device.
  const size_t lastSwitch = Add(TraceRegistersWrite(5, 0x60, 0));
  model.AnalyzeCmd();
  // The mark is a bit mask by device address, placed in the frame after the switch: device 3 gives
  // 1 << 3 = 0x0008. A refused or unanswered switch is marked as well.
  EXPECT_EQ(model.Frames[single + 1].SSP, 0x0008);
  EXPECT_EQ(model.Frames[broadcast + 1].SSP, 0x0006);  // devices 1 and 2, not the entry of 0
  EXPECT_EQ(model.Frames[one + 1].SSP, 0x0020);
  EXPECT_EQ(model.Frames[none + 1].SSP, 0);
  EXPECT_EQ(model.Frames[group + 1].SSP, 0x0004);
  for (size_t f : {single, broadcast, one, none, group, lastSwitch}) EXPECT_EQ(Type(f), 4) << f;
  EXPECT_EQ(Type(read), 0);
  // Bank 0 was selected by the broadcast, by the writes to 3 and to the empty group, and by the
  // last frame; bank 1 by the first write to 5 and by the group write. The read of 0x70 is not
  // counted.
  EXPECT_EQ(model.iNbrOfBank0Select, 4);
  EXPECT_EQ(model.iNbrOfBank1Select, 2);
  EXPECT_EQ(Dev(2).Bank, 1);
  EXPECT_EQ(Dev(1).Bank, 0);
  // Device 5 went to bank 1 with an unanswered write and came back with the last frame.
  EXPECT_EQ(Dev(5).Bank, 0);
  EXPECT_EQ(Dev(15).Bank, 0);
  // The group write to 0x70 switched device 2, but the entry of 12 itself keeps its bank.
  EXPECT_EQ(Dev(12).Bank, 0);
}

TEST_F(TraceRegisters, NextInvertBankAfterBothSwitches) {
  // Port 1 with NextInvertBank, port 2 without; bank 0 enables channel 0,
  // bank 1 channels 0 and 1.
  std::vector<uint64_t> setup;
  // The two banks hold different enables, 0x03 and 0x01, so iPortEnable tells from which bank a
  // stream was started. Register 0x30 is written before 0x20, while the device is in bank 0.
  for (uint64_t port : {1, 2}) {
    setup.push_back(TraceRegistersWrite(6, port * 0x100 + 0x02, port == 1 ? 0x10 : 0x00));
    setup.push_back(TraceRegistersWrite(6, port * 0x100 + 0x30, 0x03));
    setup.push_back(TraceRegistersWrite(6, port * 0x100 + 0x20, 0x01));
  }
  AddAll(setup);
  const size_t toBank0 = Add(TraceRegistersWrite(6, 0x60, 0));
  Add(TraceRegistersPing());
  const size_t toBank1 = Add(TraceRegistersWrite(6, 0x70, 0));
  Add(TraceRegistersPing());
  model.AnalyzeCmd();
  const DataPort* inverted = Port(6, 1);
  const DataPort* plain = Port(6, 2);
  ASSERT_TRUE(inverted && plain);
  // After the bank 1 switch the inverted port works from bank 0.
  EXPECT_EQ(Dev(6).Bank, 1);
  EXPECT_EQ(inverted->Bank, 0);
  EXPECT_EQ(plain->Bank, 1);
  // The inverted port starts one stream with the write to 0x20 and one more at each switch,
  // because the bank it uses changes both times.
  ASSERT_EQ(inverted->Streams.size(), 3U);
  EXPECT_EQ(inverted->Streams[1].iStartFrame, toBank0 + 1);
  EXPECT_EQ(inverted->Streams[1].iPortEnable, 0x03);  // bank 1 after a bank 0 switch
  EXPECT_EQ(inverted->Streams[2].iStartFrame, toBank1 + 1);
  EXPECT_EQ(inverted->Streams[2].iPortEnable, 0x01);
  // For the plain port the switch to bank 0 changes nothing, so its first stream runs on until the
  // switch to bank 1.
  ASSERT_EQ(plain->Streams.size(), 2U);
  EXPECT_EQ(plain->Streams[0].iEndFrame, toBank1 + 1);
  EXPECT_EQ(plain->Streams[1].iPortEnable, 0x03);
  EXPECT_EQ(model.Frames[toBank0 + 1].SSP, 0x0040);
}

TEST_F(TraceRegisters, SwitchToABankWithoutChannelsEndsTheStream) {
  const size_t on = Add(TraceRegistersWrite(2, 0x0120, 0x01));
  Add(TraceRegistersPing());
  // Register 0x30 was never written and is 0, so bank 1 has no channel enabled. The switch ends
  // the running stream and opens no new one.
  const size_t sw = Add(TraceRegistersWrite(2, 0x70, 0));
  Add(TraceRegistersPing());
  model.AnalyzeCmd();
  const DataPort* p = Port(2, 1);
  ASSERT_EQ(p->Streams.size(), 1U);
  EXPECT_EQ(p->Streams[0].iStartFrame, on + 1);
  EXPECT_EQ(p->Streams[0].iEndFrame, sw + 1);
}

// ---- Enumeration ----

class Enumeration : public TraceRegisters {
 protected:
  // Each value follows from its register, base + (r - 0x50), so 0x53 reads as 0xA3 and a swapped
  // identification byte would be noticed.
  void IdReads(std::vector<uint32_t> regs, uint8_t base = 0xA0) {
    for (uint32_t r : regs) Add(TraceRegistersRead(0, r, base + (r - 0x50)));
  }
};

TEST_F(Enumeration, CompleteSequenceEntersTheDevice) {
  // The reads come out of order on purpose: the enumeration needs all six registers, in whatever
  // order.
  IdReads({0x52, 0x50, 0x51, 0x55, 0x53, 0x54});
  Add(TraceRegistersRead(0, 0x53, 0xEE));  // the latest read counts
  // The low four bits of the value are the new device number and bits 4 and 5 its group: 0x21 is
  // device 1 in group 2.
  const size_t w = Add(TraceRegistersWrite(0, 0x46, 0x21));
  model.AnalyzeCmd();
  const Device& d = Dev(1);
  EXPECT_EQ(d.Group, 2);
  EXPECT_EQ(d.SCP_DevID_0, 0xA0);
  EXPECT_EQ(d.SCP_DevID_3, 0xEE);
  EXPECT_EQ(d.SCP_DevID_5, 0xA5);
  EXPECT_EQ(Reg(1, 0x46)->CWWriteValue, (std::vector<uint8_t>{0x21}));
  EXPECT_EQ(Reg(1, 0x46)->CWWriteFrame, (std::vector<uint32_t>{static_cast<uint32_t>(w)}));
  // The identification reads were made at address 0 but are copied to the new device with their
  // original frames; 0x50 was read second, in frame 1. Where a register was read twice, only the
  // latest read is copied.
  EXPECT_EQ(Reg(1, 0x50)->CWReadFrame, (std::vector<uint32_t>{1}));
  EXPECT_EQ(Reg(1, 0x53)->CWReadValue, (std::vector<uint8_t>{0xEE}));
  EXPECT_EQ(Reg(1, 0x53)->CWReadFrame, (std::vector<uint32_t>{6}));
  for (size_t f = 0; f <= w; ++f) EXPECT_EQ(Type(f), 1) << f;
  EXPECT_EQ(model.Frames[w].CommentCode, 0);
  EXPECT_EQ(model.iNbrOfProtocolError, 0);
  // The write to 0x46 uses up the collected reads. Clearing them keeps the next enumeration from
  // borrowing the bytes of this device.
  EXPECT_EQ(model.flgAccessDevID, std::vector<uint8_t>(6, 0));
  EXPECT_EQ(model.TempDevID, std::vector<uint8_t>(6, 0));
  EXPECT_EQ(model.TempFrame, std::vector<uint32_t>(6, 0));
  // Address 0 keeps the raw accesses too.
  EXPECT_EQ(Writes(0, 0x46), 1U);
}

TEST_F(Enumeration, Faults) {
  // Bit 6 stands for missing identification reads, bit 7 for a number outside 1 to 11, bit 8 for a
  // number that already has an entry. Number 0 sets bits 7 and 8 together, because the enumeration
  // accesses have already created an entry for address 0.
  const struct {
    const char* name;
    std::vector<uint32_t> reads;
    std::vector<uint8_t> known;  // captured before the trace
    uint8_t value;
    uint16_t bits;
    int64_t errors;
  } cases[] = {
      {"complete", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55}, {}, 0x01, 0, 0},
      {"five of six", {0x50, 0x51, 0x52, 0x54, 0x55}, {}, 0x01, 1 << 6, 1},
      {"number 12", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55}, {}, 0x0C, 1 << 7, 1},
      {"number 15 after a broadcast", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55}, {15}, 0x0F, (1 << 7) | (1 << 8), 2},
      {"number 0", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55}, {}, 0x00, (1 << 7) | (1 << 8), 2},
      {"number taken", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55}, {3}, 0x13, 1 << 8, 1},
      {"all three", {0x50}, {}, 0x00, (1 << 6) | (1 << 7) | (1 << 8), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceModel m;
    m.Open();
    for (uint8_t a : c.known) {
      m.CapturedDevices.emplace_back("");
      m.CapturedDevices.back().Address = a;
    }
    auto add = [&](uint64_t cw) {
      m.Frames.push_back(FrameContent{});
      m.Frames.back().Command.emplace();
      m.Frames.back().Command->Decode(cw);
    };
    for (uint32_t r : c.reads) add(TraceRegistersRead(0, r, 0x40 + (r - 0x50)));
    add(TraceRegistersWrite(0, 0x46, c.value));
    m.AnalyzeCmd();
    const FrameContent& w = m.Frames.back();
    EXPECT_EQ(w.CommentCode, c.bits);
    EXPECT_EQ(w.Error, c.bits != 0 ? 1 : 0);
    // Every fault bit counts as an error of its own, while the frame carries a single error flag:
    // the last case has three errors in one frame.
    EXPECT_EQ(m.iNbrOfProtocolError, c.errors);
    EXPECT_EQ(m.iErrorID.empty(), c.bits == 0);
    // The device is entered (once) whatever the faults.
    int entries = 0;
    // For a number already taken the existing entry is reused, so the count stays at 1.
    for (const Device& d : m.CapturedDevices) entries += d.Address == (c.value & 0x0F) ? 1 : 0;
    EXPECT_EQ(entries, 1);
    const int8_t s = m.GetSlaveID(c.value & 0x0F);
    const Device& d = m.CapturedDevices[static_cast<size_t>(s)];
    EXPECT_EQ(d.Group, (c.value & 0x30) >> 4);
    // An unread ID register gives 0, read at frame 0.
    const int64_t r53 = m.GetRegisterID(s, 0x53);
    ASSERT_GE(r53, 0);
    const KTRRegister& reg = d.CapturedRegisters[static_cast<size_t>(r53)];
    const bool read53 = std::find(c.reads.begin(), c.reads.end(), 0x53u) != c.reads.end();
    EXPECT_EQ(d.SCP_DevID_3, read53 ? 0x43 : 0);
    // Only the last value is compared, since the entry of device 0 also holds the raw reads of the
    // trace.
    EXPECT_EQ(reg.CWReadValue.back(), read53 ? 0x43 : 0);
    if (!read53) {
      EXPECT_EQ(reg.CWReadFrame.back(), 0U);
    }
  }
}

TEST_F(Enumeration, SecondWriteWithoutReadsIsIncomplete) {
  IdReads({0x50, 0x51, 0x52, 0x53, 0x54, 0x55});
  Add(TraceRegistersWrite(0, 0x46, 0x01));
  // No identification read lies between the two writes, so device 2 is entered with an ID of
  // zeros. Device 1 keeps the bytes it was given.
  const size_t second = Add(TraceRegistersWrite(0, 0x46, 0x02));
  model.AnalyzeCmd();
  EXPECT_EQ(model.Frames[second].CommentCode, 1 << 6);
  EXPECT_EQ(Dev(2).SCP_DevID_1, 0);
  EXPECT_EQ(Dev(1).SCP_DevID_1, 0xA1);
}

TEST_F(Enumeration, AccessesOutsideTheSequence) {
  // Each access misses one condition: the first reads an identification register at address 1
  // instead of 0, the second writes one, and the third writes 0x46 at address 2. The last would
  // otherwise enter device 3.
  const size_t r = Add(TraceRegistersRead(1, 0x50, 0x11));
  const size_t w = Add(TraceRegistersWrite(0, 0x50, 0x11));
  const size_t n = Add(TraceRegistersWrite(2, 0x46, 0x03));
  model.AnalyzeCmd();
  for (size_t f : {r, w, n}) EXPECT_EQ(Type(f), 0) << f;
  EXPECT_EQ(model.flgAccessDevID, std::vector<uint8_t>(6, 0));
  EXPECT_FALSE(Has(3));
  EXPECT_EQ(model.iNbrOfProtocolError, 0);
}

// Identification reads at the end of one trace do not complete an
// enumeration of the next.
TEST_F(Enumeration, ReadsLeftByAnEarlierTraceDoNotCount) {
  // No write to 0x46 follows in this trace, so all six reads are still pending when it ends. If
  // they were carried over, the write in the next trace would pass as complete.
  IdReads({0x50, 0x51, 0x52, 0x53, 0x54, 0x55});
  model.AnalyzeCmd();
  model.ResetCapture();
  const size_t w = Add(TraceRegistersWrite(0, 0x46, 0x01));
  model.AnalyzeCmd();
  EXPECT_EQ(model.Frames[w].CommentCode, 1 << 6);
  EXPECT_EQ(model.iNbrOfProtocolError, 1);
  EXPECT_EQ(Dev(1).SCP_DevID_0, 0);
}

// ---- Device library ----

TEST_F(TraceRegisters, DeviceNameAndPortPresets) {
  Device captured;
  captured.SCP_DevID_0 = 0x99;
  captured.SCP_DevID_1 = 1;
  captured.SCP_DevID_2 = 2;
  captured.SCP_DevID_3 = 3;
  captured.SCP_DevID_4 = 4;
  captured.SCP_DevID_5 = 0x77;
  // The port is replaced by a new one for every call, so an image shows the presets of that call
  // only.
  auto preset = [&](int64_t number) {
    captured.Ports.assign(1, DataPort{});
    captured.Ports[0].Number = static_cast<uint8_t>(number);
    model.PreloadPortRegisters(captured, 0, number, 123);
    return captured.Ports[0].Register;
  };
  // An empty library: no name, DPn_HCtrl 0xF0 in both banks only.
  EXPECT_EQ(model.GetDeviceName(captured), "");
  auto image = preset(1);
  for (int k = 0; k < kPortRegisterCount; ++k) {
    EXPECT_EQ(image[0x20 + k], k == 6 ? 0xF0 : 0);
    EXPECT_EQ(image[0x30 + k], k == 6 ? 0xF0 : 0);
  }
  // The first entry differs from the captured device in byte 4 and must not match. The other two
  // match in bytes 1 to 4, and port 2 is listed twice in one of them to show that the first
  // listing is used.
  Module1::LibDevices = {Library("Other", {0, 1, 2, 3, 5, 0}, {{1, 0x50}}),
                         Library("First", {0, 1, 2, 3, 4, 0}, {{2, 0x10}, {2, 0x60}}),
                         Library("Second", {7, 1, 2, 3, 4, 9}, {{1, 0x30}, {0, 0x40}})};
  EXPECT_EQ(model.GetDeviceName(captured), "First");  // bytes 0 and 5 are not compared
  image = preset(2);
  EXPECT_EQ(image[0x20], 0x10);
  // Presets go to 0x20 + k and, repeated, to 0x30 + k, so register 0x38 holds 0x10 + 8 = 0x18.
  EXPECT_EQ(image[0x38], 0x18);
  image = preset(1);  // only the second entry of the product has it
  EXPECT_EQ(image[0x20], 0x30);
  EXPECT_EQ(image[0x36], 0x36);
  image = preset(0);
  EXPECT_EQ(image[0x20], 0x40);
  // No matching entry has port 5, so the result is the same as with an empty library.
  image = preset(5);
  EXPECT_EQ(image[0x20], 0);
  EXPECT_EQ(image[0x26], 0xF0);
  // The name comes from the first matching entry even if it is empty; the search does not go on to
  // the one called Second.
  Module1::LibDevices[1].Name.clear();
  EXPECT_EQ(model.GetDeviceName(captured), "");
}

TEST_F(TraceRegisters, EnumeratedDeviceGetsLibraryPresets) {
  // The ID bytes read below are 0x00, 0x10 and so on up to 0x50. Byte 5 differs from the library's
  // 0, which does not matter for the match.
  Module1::LibDevices = {Library("Codec", {0, 0x10, 0x20, 0x30, 0x40, 0}, {{2, 0x01}})};
  for (uint32_t k = 0; k < 6; ++k) Add(TraceRegistersRead(0, 0x50 + k, static_cast<uint8_t>(k * 0x10)));
  Add(TraceRegistersWrite(0, 0x46, 0x01));
  const size_t w = Add(TraceRegistersWrite(1, 0x0226, 0x01));
  Add(TraceRegistersPing());
  model.AnalyzeCmd();
  EXPECT_EQ(model.GetDeviceName(Dev(1)), "Codec");
  const DataPort* p = Port(1, 2);
  ASSERT_NE(p, nullptr);
  // The library's channel enable is there before the write that made the port.
  EXPECT_EQ(p->Register[0x20], 0x01);
  EXPECT_EQ(p->Register[0x30], 0x01);
  // The presets count up from 0x01, so 0x26 and 0x36 both began as 0x07. The write then replaced
  // the one in 0x26 only.
  EXPECT_EQ(p->Register[0x26], 0x01);
  EXPECT_EQ(p->Register[0x36], 0x07);
  EXPECT_TRUE(p->Streams.empty());  // only a channel-enable write starts one
  EXPECT_EQ(Type(w), 18);
}

// ---- Through a file ----

TEST_F(TraceRegisters, LoadedTraceKnowsItsBus) {
  qvo::test::TempBase base;
  std::vector<test::KtrRecord> records;
  auto add = [&](uint64_t cw) {
    test::KtrRecord r;
    r.cw = cw;
    // 20833 ns is about one frame at 48 kHz, and the 96 slots below fit 48 rows of 2 columns.
    r.ns = static_cast<uint32_t>(records.size() * 20833);
    r.slots.assign(96, 0);
    records.push_back(r);
  };
  // The reads are frames 0 to 5, so the enumeration write is frame 6, the page writes are 7 and 8,
  // the channel enable is 10 and the bank switch is 11.
  for (uint32_t k = 0; k < 6; ++k) add(TraceRegistersRead(0, 0x50 + k, 0x11 * (k + 1)));
  add(TraceRegistersWrite(0, 0x46, 0x11));
  add(TraceRegistersWrite(1, 0x48, 0x01));
  add(TraceRegistersWrite(1, 0x49, 0x02));
  add(TraceRegistersWrite(1, 0x8005, 0x55));
  add(TraceRegistersWrite(1, 0x0220, 0x01));
  add(TraceRegistersWrite(15, 0x60, 0));
  add(TraceRegistersPing());
  add(TraceRegistersPing());
  const auto path = base / "bus.ktr";
  test::WriteBytes(path, test::KtrBytes(records));
  model.ResetCapture();
  ASSERT_EQ(model.FileLoadKtrRev2(path), 0);
  // AnalyzeCmd sets the SSP marks of the frames, so it runs before AnalyzeSSP.
  model.AnalyzeCmd();
  model.AnalyzeSSP();
  ASSERT_EQ(model.Frames.size(), records.size());
  const Device& d = Dev(1);
  EXPECT_EQ(d.Group, 1);
  EXPECT_EQ(d.SCP_DevID_5, 0x66);
  EXPECT_EQ(d.Page, 0x0102);
  EXPECT_EQ(Writes(1, 0x0102u * 0x8000 + 5), 1U);
  ASSERT_EQ(d.Ports.size(), 1U);
  ASSERT_EQ(d.Ports[0].Streams.size(), 1U);
  EXPECT_EQ(d.Ports[0].Streams[0].iStartFrame, 11U);
  // The switch to bank 0 in frame 11 selects the bank already in use, so the stream runs on to the
  // end of the trace.
  EXPECT_EQ(d.Ports[0].Streams[0].iEndFrame, records.size());
  EXPECT_EQ(model.Frames[12].SSP, 0x0002);
  EXPECT_EQ(model.iNbrOfProtocolError, 0);
  EXPECT_EQ(model.iNbrOfSSPError, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
}  // namespace plomar
