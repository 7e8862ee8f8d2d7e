/*
 * Turns each decoded read or write of a trace into changes of the model: register histories,
 * pages, data ports, banks, streams and enumerated devices. Run is the way in. Its first step
 * loads the command into members such as devAddr_, regAddr_ and slaveIndex_, which the later steps
 * read. Page, bank and stream shape carry over from call to call, so frames must come in trace
 * order. History entries pass through a short queue and lag behind the frames until Flush or the
 * destructor appends the rest.
 */
#include "plomar/trace/register_steps.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

namespace {

constexpr uint32_t kPageHigh = 0x48;
constexpr uint32_t kPageLow = 0x49;
constexpr uint32_t kDevNumber = 0x46;
constexpr uint32_t kDevId0 = 0x50;
// The same register of bank 1 lies 0x10 higher, at 0x70; Run tests for both.
constexpr uint32_t kFrameCtrlBank0 = 0x60;
constexpr uint8_t kBroadcast = 15;
constexpr uint8_t kNextInvertBank = 0x10;

// Only an address with bit 15 set is paged, and only from page 2 on (page 1
// gives the same number anyway).
uint32_t FullAddress(uint16_t page, uint32_t regAddr) {
  // On page 2, address 0x8005 becomes 2 * 0x8000 + 5 = 0x10005. On page 0 or 1 it stays 0x8005.
  if (Module1::Bit_Test(regAddr, 15) == 1 && page > 1) return uint32_t{page} * 0x8000 + (regAddr & 0x7FFF);
  return regAddr;
}

// Appends to a register history. Histories of a long trace hold millions of
// entries in all: they grow by a quarter, not double, so little stands empty.
template <typename T>
void Append(std::vector<T>& list, std::type_identity_t<T> value) {
  // A list of up to 64 entries gains room for 16 more, one of 1000 grows to 1250. The explicit
  // reserve comes first because push_back on a full list would pick its own growth.
  if (list.size() == list.capacity()) list.reserve(list.size() + std::max<size_t>(16, list.size() / 4));
  list.push_back(value);
}

}  // namespace

RegisterSteps::RegisterSteps(TraceModel& model) : m_(model) {}

size_t RegisterSteps::RegisterIndex::Find(uint32_t address) const {
  // The mask works only for a power of two, which Add ensures by starting at 64 slots and
  // doubling. An empty table must not get here: size() - 1 would wrap round and the loop would
  // read outside it.
  const size_t mask = slots.size() - 1;
  size_t slot = static_cast<size_t>((uint64_t{address} * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
  while (slots[slot].value != 0 && slots[slot].key != address) slot = (slot + 1) & mask;
  return slot;
}

uint32_t RegisterSteps::RegisterIndex::Add(uint32_t address, uint32_t index) {
  // At most half the slots are filled, so a probe in Find always meets an empty slot and ends.
  // With 64 slots the 32nd address still fits and the 33rd doubles the table first.
  if ((used + 1) * 2 > slots.size()) {
    std::vector<Slot> old(std::max<size_t>(64, slots.size() * 2));
    // After the swap slots is the new zeroed table and old holds the entries. They are placed
    // afresh, since a slot depends on the table size.
    old.swap(slots);
    for (const Slot& entry : old) {
      if (entry.value != 0) slots[Find(entry.key)] = entry;
    }
  }
  // Looked up after the growth, which would leave an earlier reference dangling.
  Slot& entry = slots[Find(address)];
  if (entry.value == 0) {
    entry = {address, index + 1};
    ++used;
  }
  return entry.value - 1;
}

size_t RegisterSteps::RegisterAt(size_t device, uint32_t address) {
  // Devices can be added during the pass, so the index list catches up here. A device index past
  // the captured devices makes at() throw.
  if (registerIndex_.size() < m_.CapturedDevices.size()) registerIndex_.resize(m_.CapturedDevices.size());
  RegisterIndex& index = registerIndex_.at(device);
  auto& registers = m_.CapturedDevices.at(device).CapturedRegisters;
  // Entries appended by anyone else are indexed too; the first of an address wins.
  for (; index.seen < registers.size(); ++index.seen) {
    index.Add(registers[index.seen].Address, static_cast<uint32_t>(index.seen));
  }
  // A device without registers has no slots yet, and Find needs a table.
  if (!index.slots.empty()) {
    const Slot& entry = index.slots[index.Find(address)];
    if (entry.value != 0) return entry.value - 1;
  }
  const uint32_t at = index.Add(address, static_cast<uint32_t>(registers.size()));
  registers.emplace_back();
  registers.back().Address = address;
  // Marks the new register as seen, so the loop above does not visit it again on the next call.
  index.seen = registers.size();
  return at;
}

KTRRegister& RegisterSteps::Register(size_t device, uint32_t address) {
  const size_t at = RegisterAt(device, address);
  return m_.CapturedDevices.at(device).CapturedRegisters.at(at);
}

RegisterSteps::~RegisterSteps() {
  // An exception that left a destructor would end the program, and growing a history can throw.
  try {
    Flush();
  } catch (...) {
  }
}

void RegisterSteps::Record(size_t device, size_t reg, uint32_t frame, uint8_t value, bool write) {
  // With 16 entries waiting, the oldest is appended before its slot is reused: entry 16 takes slot
  // 0 once entry 0 is out. Entries hold indices, not pointers, so devices and registers may be
  // appended meanwhile, but must not be removed or reordered.
  if (queued_ - recorded_ == kQueue) {
    const Pending& p = queue_[recorded_ % kQueue];
    KTRRegister& r = m_.CapturedDevices[p.device].CapturedRegisters[p.reg];
    Append(p.write ? r.CWWriteValue : r.CWReadValue, p.value);
    Append(p.write ? r.CWWriteFrame : r.CWReadFrame, p.frame);
    ++recorded_;
  }
  queue_[queued_ % kQueue] = {static_cast<uint32_t>(device), static_cast<uint32_t>(reg), frame, value, write};
  ++queued_;
  // The new entry's record now (the first and last byte of the two list
  // headers it appends to, which may straddle a line), the list ends of the
  // one half way along.
  const KTRRegister& fresh = m_.CapturedDevices[device].CapturedRegisters[reg];
  const auto* first = reinterpret_cast<const char*>(write ? &fresh.CWWriteValue : &fresh.CWReadValue);
  const auto* last = reinterpret_cast<const char*>((write ? &fresh.CWWriteFrame : &fresh.CWReadFrame) + 1) - 1;
  __builtin_prefetch(first);
  __builtin_prefetch(last);
  // Once nine wait, this looks at the entry queued eight calls ago, whose record was prefetched
  // then. Reading its list headers should now be cheap, and the list ends get about eight more
  // calls to arrive before the append.
  if (queued_ - recorded_ > kQueue / 2) {
    const Pending& half = queue_[(queued_ - 1 - kQueue / 2) % kQueue];
    const KTRRegister& r = m_.CapturedDevices[half.device].CapturedRegisters[half.reg];
    const auto& values = half.write ? r.CWWriteValue : r.CWReadValue;
    const auto& frames = half.write ? r.CWWriteFrame : r.CWReadFrame;
    __builtin_prefetch(values.data() + values.size(), 1);
    __builtin_prefetch(frames.data() + frames.size(), 1);
  }
}

void RegisterSteps::Flush() {
  // The counters are not reset, so Flush may run in mid-pass and again at the end; with nothing
  // queued it does nothing.
  for (; recorded_ < queued_; ++recorded_) {
    const Pending& p = queue_[recorded_ % kQueue];
    KTRRegister& r = m_.CapturedDevices[p.device].CapturedRegisters[p.reg];
    Append(p.write ? r.CWWriteValue : r.CWReadValue, p.value);
    Append(p.write ? r.CWWriteFrame : r.CWReadFrame, p.frame);
  }
}

template <typename Fn>
void RegisterSteps::ForEachReached(uint8_t devAddr, Fn&& fn) {
  for (uint8_t d = 1; d <= 11; ++d) {
    const int8_t e = m_.GetSlaveID(d);
    if (e < 0) continue;
    const Device& device = m_.CapturedDevices[static_cast<size_t>(e)];
    // Addresses 12, 13 and 14 stand for groups 1, 2 and 3; broadcast ignores the group.
    if (devAddr == kBroadcast || device.Group == devAddr - 11) fn(static_cast<size_t>(e), d);
  }
}

void RegisterSteps::CopyToReachedDevices(uint8_t devAddr, uint32_t frame, uint32_t regAddr, uint8_t value,
                                         bool write) {
  ForEachReached(devAddr, [&](size_t e, uint8_t) {
    Record(e, RegisterAt(e, FullAddress(m_.CapturedDevices[e].Page, regAddr)), frame, value, write);
  });
}

void RegisterSteps::Run(int64_t frameIndex, uint8_t opcode, const CmdEvent& decoded) {
  FrameContent& frame = m_.Frames[static_cast<size_t>(frameIndex)];
  CmdEvent cmd = decoded;
  const uint8_t type = cmd.Type;
  // The order matters. Histories sets the members the rest read and needs the page from before
  // Pages changes it. DataPorts starts streams with the shape left by the previous call, while
  // BankSwitch needs the one StreamShape has just set. Enumeration comes last because it points
  // slaveIndex_ at another device.
  Histories(frameIndex, opcode, cmd);
  Pages(opcode, cmd);
  DataPorts(frameIndex, opcode, cmd);
  StreamShape(frameIndex);
  if (opcode == 3 && regAddr_ == kFrameCtrlBank0) BankSwitch(frameIndex, 0, cmd);
  if (opcode == 3 && regAddr_ == kFrameCtrlBank0 + 0x10) BankSwitch(frameIndex, 1, cmd);
  Enumeration(frameIndex, opcode, cmd, frame);
  // The steps change only the command's Type.
  if (cmd.Type != type) frame.Command.SetType(cmd.Type);
}

// The device and register of the command, the read and write counters, and
// the histories.
void RegisterSteps::Histories(int64_t frameIndex, uint8_t opcode, CmdEvent& cmd) {
  devAddr_ = static_cast<uint8_t>(cmd.ParameterData[0] & 0xFF);
  regAddr_ = cmd.ParameterData[1];
  regData_ = static_cast<uint8_t>(cmd.ParameterData[2] & 0xFF);

  slaveIndex_ = m_.GetSlaveID(devAddr_);
  // An address not found gets its own entry, even a group or broadcast address, so the access is
  // kept there as well as in the devices it reaches.
  if (slaveIndex_ < 0) {
    m_.CapturedDevices.emplace_back("");
    m_.CapturedDevices.back().Address = devAddr_;
    slaveIndex_ = static_cast<int8_t>(m_.CapturedDevices.size() - 1);
  }
  const auto slave = static_cast<size_t>(slaveIndex_);
  // The page in force before this frame: its own page writes come after.
  const size_t reg = RegisterAt(slave, FullAddress(m_.CapturedDevices[slave].Page, regAddr_));
  const auto frame = static_cast<uint32_t>(frameIndex);
  const bool write = opcode == 3;
  if (write) {
    ++m_.iNbrOfWrite;
    // NAK decides first; the Nore counter takes only commands with neither NAK nor ACK.
    if (cmd.NAK > 0) {
      ++m_.iNbrOfWriteNak;
    } else if (cmd.ACK == 0) {
      ++m_.iNbrOfWriteNore;
    }
    Record(slave, reg, frame, regData_, true);
  } else {
    ++m_.iNbrOfRead;
    if (cmd.NAK > 0) {
      ++m_.iNbrOfReadNak;
    } else if (cmd.ACK == 0) {
      ++m_.iNbrOfReadNore;
    }
    Record(slave, reg, frame, regData_, false);
  }
  // The copies take the bus address: each device pages it itself.
  if (devAddr_ > 11) CopyToReachedDevices(devAddr_, frame, regAddr_, regData_, write);
}

void RegisterSteps::Pages(uint8_t opcode, CmdEvent& cmd) {
  if (opcode != 3 || (regAddr_ != kPageHigh && regAddr_ != kPageLow)) return;
  cmd.Type = 5;
  const bool high = regAddr_ == kPageHigh;
  // A page is set by two writes, and counting only the high one counts the pair once.
  if (high) ++m_.iNbrOfPageChange;
  auto apply = [&](Device& device) {
    // Each write replaces one half. From page 0x0102, writing 0x03 to the high register gives
    // 0x0302, and then 0x04 to the low one gives 0x0304.
    device.Page = high ? static_cast<uint16_t>(regData_ * 256 + (device.Page & 0xFF))
                       : static_cast<uint16_t>((device.Page & 0xFF00) + regData_);
  };
  if (devAddr_ < 12) {
    apply(m_.CapturedDevices[static_cast<size_t>(slaveIndex_)]);
  } else {
    ForEachReached(devAddr_, [&](size_t e, uint8_t) { apply(m_.CapturedDevices[e]); });
  }
}

void RegisterSteps::DataPorts(int64_t frameIndex, uint8_t opcode, CmdEvent& cmd) {
  regOffset_ = static_cast<uint8_t>(regAddr_ & 0xFF);
  // Address 0x320 gives offset 0x20 and port 3, and so command type 19.
  portNumber_ = static_cast<uint8_t>((regAddr_ & 0xF00) / 256);
  if (opcode != 3 || regOffset_ >= 0x40 || regAddr_ >= 0xFFF) return;
  cmd.Type = static_cast<uint8_t>(16 + portNumber_);

  auto writeDevice = [&](size_t device, bool byGroup) {
    int8_t portIndex = m_.GetDataPortID(static_cast<int8_t>(device), portNumber_);
    // The first write to a port creates it. This holds for port 15 too, although its byte then
    // goes to ports 1 to 14.
    size_t index = portIndex < 0 ? CreatePort(device, frameIndex, byGroup) : static_cast<size_t>(portIndex);
    auto& ports = m_.CapturedDevices[device].Ports;
    if (portNumber_ < 15) {
      WritePort(ports.at(index), frameIndex);
      return;
    }
    // The port-15 block stands for ports 1 to 14 that the device already has.
    for (uint8_t p = 1; p <= 14; ++p) {
      const int8_t k = m_.GetDataPortID(static_cast<int8_t>(device), p);
      if (k > -1) WritePort(ports[static_cast<size_t>(k)], frameIndex);
    }
  };
  if (devAddr_ < 12) {
    writeDevice(static_cast<size_t>(slaveIndex_), false);
  } else {
    ForEachReached(devAddr_, [&](size_t e, uint8_t) { writeDevice(e, true); });
  }
}

size_t RegisterSteps::CreatePort(size_t device, int64_t frameIndex, bool byGroup) {
  Device& d = m_.CapturedDevices[device];
  d.Ports.emplace_back();
  const size_t index = d.Ports.size() - 1;
  d.Ports[index].Number = portNumber_;
  m_.PreloadPortRegisters(d, static_cast<int64_t>(index), portNumber_, streamColumns_);
  if (byGroup) {
    // A group write cannot tell the device's own layout: the whole frame.
    const auto hctrl = static_cast<uint8_t>(m_.Frames[static_cast<size_t>(frameIndex)].Columns - 1);
    // Set after the preload, so these values stand whatever it put there. A frame of 16 columns
    // gives 0x0F.
    d.Ports[index].Register[0x26] = hctrl;
    d.Ports[index].Register[0x36] = hctrl;
  }
  // Must be set before WritePort runs, which compares the bank to decide whether a stream starts.
  d.Ports[index].Bank = d.Bank;
  return index;
}

void RegisterSteps::WritePort(DataPort& port, int64_t frameIndex) {
  port.Register[regOffset_] = regData_;
  // Only a write for the bank in use starts a stream at once, from the next frame. A write for the
  // other bank is just stored and takes effect when SwitchDevice changes the port's bank.
  if ((regOffset_ == 0x20 && port.Bank == 0) || (regOffset_ == 0x30 && port.Bank == 1)) {
    port.CreateStream(static_cast<uint32_t>(frameIndex + 1), streamColumns_, streamRows_, streamBusFrequency_, 0);
  }
}

// Streams started from here on take the shape of the frame after this one.
void RegisterSteps::StreamShape(int64_t frameIndex) {
  // The last frame has no successor, so its own shape is used.
  const int64_t source = frameIndex < m_.Frames.LastIndex() ? frameIndex + 1 : frameIndex;
  const FrameContent& f = m_.Frames[static_cast<size_t>(source)];
  streamRows_ = f.Rows;
  streamColumns_ = f.Columns;
  streamBusFrequency_ = f.BusFrequency;
}

void RegisterSteps::BankSwitch(int64_t frameIndex, uint8_t bank, CmdEvent& cmd) {
  cmd.Type = 4;
  ++(bank == 0 ? m_.iNbrOfBank0Select : m_.iNbrOfBank1Select);
  if (devAddr_ >= 12) {
    ForEachReached(devAddr_, [&](size_t e, uint8_t d) { SwitchDevice(e, d, bank, frameIndex, false); });
  } else {
    SwitchDevice(static_cast<size_t>(slaveIndex_), devAddr_, bank, frameIndex, true);
  }
}

void RegisterSteps::SwitchDevice(size_t device, uint8_t number, uint8_t bank, int64_t frameIndex, bool single) {
  if (frameIndex < m_.Frames.LastIndex()) {
    FrameContent& next = m_.Frames[static_cast<size_t>(frameIndex + 1)];
    const auto bit = static_cast<uint16_t>(1U << number);
    // A single switch replaces the next frame's mask, while a group switch adds one bit per call:
    // devices 1 and 3 give 0x000A. Sample extraction restarts a stream's frame pattern where its
    // device's bit is set.
    next.SSP = single ? bit : static_cast<uint16_t>(next.SSP | bit);
  }
  Device& d = m_.CapturedDevices[device];
  d.Bank = bank;
  for (DataPort& port : d.Ports) {
    // A port whose invert bit is set goes to the opposite bank, so a switch to bank 0 puts it in
    // bank 1. The device itself keeps the bank that was selected.
    port.Bank = (port.Register[2] & kNextInvertBank) == 0 ? bank : static_cast<uint8_t>(1 - bank);
    port.CreateStream(static_cast<uint32_t>(frameIndex + 1), streamColumns_, streamRows_, streamBusFrequency_, 0);
  }
}

void RegisterSteps::Enumeration(int64_t frameIndex, uint8_t opcode, CmdEvent& cmd, FrameContent& frame) {
  if (devAddr_ != 0) return;
  if (opcode == 2 && regAddr_ >= kDevId0 && regAddr_ <= kDevId0 + 5) {
    const size_t k = regAddr_ - kDevId0;
    // Reading the same byte again overwrites the earlier value and frame and still counts as one
    // of the six.
    m_.flgAccessDevID.at(k) = 1;
    m_.TempDevID.at(k) = regData_;
    m_.TempFrame.at(k) = static_cast<uint32_t>(frameIndex);
    cmd.Type = 1;
    return;
  }
  if (opcode != 3 || regAddr_ != kDevNumber) return;
  cmd.Type = 1;
  auto fault = [&](int64_t bit) {
    TraceModel::Flag(frame, bit);
    ++m_.iNbrOfProtocolError;
  };
  int read = 0;
  for (size_t k = 0; k < 6; ++k) read += m_.flgAccessDevID.at(k) == 1 ? 1 : 0;
  // Faults are flagged and counted but do not stop the step, so one write can raise several and
  // the device is still entered.
  if (read < 6) fault(6);
  const auto number = static_cast<uint8_t>(regData_ & 0x0F);
  if (number > 11 || number == 0) fault(7);
  slaveIndex_ = m_.GetSlaveID(number);
  if (slaveIndex_ < 0) {
    m_.CapturedDevices.emplace_back("");
    m_.CapturedDevices.back().Address = number;
    slaveIndex_ = static_cast<int8_t>(m_.CapturedDevices.size() - 1);
  } else {
    fault(8);
  }
  const auto slave = static_cast<size_t>(slaveIndex_);
  // Data 0x25 means number 5 in group 2, which from now on is reached through address 13.
  m_.CapturedDevices[slave].Group = static_cast<uint8_t>((regData_ & 0x30) / 16);
  // Histories filed this write under address 0. It is repeated under the new number, followed by
  // the ID reads with the frames they were seen in.
  Record(slave, RegisterAt(slave, kDevNumber), static_cast<uint32_t>(frameIndex), regData_, true);
  for (size_t k = 0; k < 6; ++k) {
    Record(slave, RegisterAt(slave, kDevId0 + static_cast<uint32_t>(k)), m_.TempFrame[k], m_.TempDevID[k], false);
  }
  Device& d = m_.CapturedDevices[slave];
  d.SCP_DevID_0 = m_.TempDevID[0];
  d.SCP_DevID_1 = m_.TempDevID[1];
  d.SCP_DevID_2 = m_.TempDevID[2];
  d.SCP_DevID_3 = m_.TempDevID[3];
  d.SCP_DevID_4 = m_.TempDevID[4];
  d.SCP_DevID_5 = m_.TempDevID[5];
  for (size_t k = 0; k < 6; ++k) {
    // Cleared so that the next device number needs six fresh ID reads.
    m_.flgAccessDevID[k] = 0;
    m_.TempFrame[k] = 0;
    m_.TempDevID[k] = 0;
  }
}

}  // namespace plomar
