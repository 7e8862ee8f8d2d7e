/*
 * Turns decoded READ and WRITE words into bus state: the last value read and written at each
 * register, 32-byte images of the SCP and data-port registers, and a device table filled as
 * devices enumerate. TrackAccess is the way in: it stores the value, passes the access to the
 * addressed devices and ports, then looks for a completed enumeration. Image changes end in
 * RecordDevice or RecordPort, which publish the access context globally, call the sink and clear
 * the change flags. ResetDecodeState belongs before a decode and ClearMessage before a message,
 * because the message bits only accumulate.
 */
#include "nelvo/backend/decode/bus_state.h"

#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/core/index_files.h"

namespace nelvo {

BusTables g_busTables;
LastRegisterAccess g_lastRegisterAccess;

uint32_t RegisterImage::Flags() const {
  return uint32_t{bytes[28]} | (uint32_t{bytes[29]} << 8) | (uint32_t{bytes[30]} << 16) |
         (uint32_t{bytes[31]} << 24);
}

void RegisterImage::SetFlags(uint32_t flags) {
  for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<uint8_t>(flags >> (8 * i));
}

uint32_t BusTables::EnumeratedMask() const {
  uint32_t mask = 0;
  for (int d = 0; d < kBusDevices; ++d) {
    if (devices[d].present) mask |= 1u << d;
  }
  return mask;
}

// The register value images, the device entries and portFlagsAccum are left alone; the accumulated
// flags are cleared by BusStateTracker::ResetDecodeState.
void BusTables::ClearImages() {
  for (auto& device : deviceImages) {
    for (auto& image : device) image = RegisterImage{};
  }
  for (auto& device : portSeen) {
    for (auto& seen : device) seen = 0;
  }
}

namespace {

// SCP register -> image byte and change-flag bit; byte -1: not stored.
struct Slot {
  int byte;
  int bit;
};

// The bit is not always the byte minus one: bytes run 0x60, 0x70, 0x61, 0x71, while bits 20 to 23
// follow the addresses. Register 0x46 gives byte 8 and bit 7.
Slot ScpSlot(uint32_t reg) {
  if (reg >= 0x41 && reg <= 0x4B) return {static_cast<int>(reg - 0x41 + 3), static_cast<int>(reg - 0x41 + 2)};
  if (reg == 0x4F) return {14, 13};
  if (reg >= 0x50 && reg <= 0x55) return {static_cast<int>(reg - 0x50 + 15), static_cast<int>(reg - 0x50 + 14)};
  switch (reg) {
    case 0x60: return {21, 20};
    case 0x70: return {22, 22};
    case 0x61: return {23, 21};
    case 0x71: return {24, 23};
    default: return {-1, -1};
  }
}

// Port register (low byte of the address) -> image byte and flag bit.
Slot PortSlot(uint32_t reg) {
  // The two banks interleave in the bytes but not in the flags: register 0x26 gives byte 20 and
  // bit 14, its partner 0x36 byte 21 and bit 23. The HCtrl constants below repeat these numbers
  // and must change with them.
  if (reg >= 0x01 && reg <= 0x05) return {static_cast<int>(reg + 2), static_cast<int>(reg + 1)};
  if (reg >= 0x20 && reg <= 0x28) return {static_cast<int>(8 + 2 * (reg - 0x20)), static_cast<int>(8 + reg - 0x20)};
  if (reg >= 0x30 && reg <= 0x38) return {static_cast<int>(9 + 2 * (reg - 0x30)), static_cast<int>(17 + reg - 0x30)};
  return {-1, -1};
}

constexpr uint32_t kPortFlagHCtrlBank0 = 1u << 14;
constexpr uint32_t kPortFlagHCtrlBank1 = 1u << 23;
constexpr int kPortHCtrlBank0 = 20;
constexpr int kPortHCtrlBank1 = 21;

// Register 0x00 of a port and 0x40 of the SCP: read and written values kept
// apart, with the kind of the last access.
void StoreStatusRegister(RegisterImage& image, const DecodedControlWord& w) {
  if (w.opCode == kOpWrite) {
    image.bytes[1] = w.data;
    image.bytes[2] = 2;
    image.AddFlags(2);
  } else {
    image.bytes[0] = w.data;
    image.bytes[2] = 4;
    image.AddFlags(1);
  }
}

}  // namespace

void BusStateTracker::ResetDecodeState() {
  currentBankMask = 0;
  previousBankMask = 0;
  accessDeviceMask = 0;
  clockStopFrame = 0;
  bankSwitchCount = 0;
  ClearMessage();
  for (auto& device : tables_.portFlagsAccum) {
    for (auto& flags : device) flags = 0;
  }
}

// The sink calls carry only device and port numbers. Masks, frame and time travel through this
// global, so it has to be filled before each call.
void BusStateTracker::Publish() {
  g_lastRegisterAccess.accessDeviceMask = accessDeviceMask;
  g_lastRegisterAccess.previousBankMask = previousBankMask;
  g_lastRegisterAccess.currentBankMask = currentBankMask;
  g_lastRegisterAccess.frameCounter = frameCounter_;
  g_lastRegisterAccess.timeHigh = timeHigh_;
  g_lastRegisterAccess.timeLow = timeLow_;
}

// The flags are cleared after the sink call, so that a history entry shows only the changes since
// the one before; the values themselves stay.
void BusStateTracker::RecordDevice(int device) {
  Publish();
  if (sink_ != nullptr) sink_->RecordDeviceState(device);
  tables_.Scp(device).SetFlags(0);
}

void BusStateTracker::RecordPort(int device, int port) {
  Publish();
  // Every change recorded for the port counts, presets and bank switches
  // as well as accesses: the HCtrl default below reads the sum.
  RegisterImage& image = tables_.Port(device, port);
  tables_.portFlagsAccum[device][port] |= image.Flags();
  if (sink_ != nullptr) sink_->RecordPortState(device, port);
  image.SetFlags(0);
}

void BusStateTracker::TrackAccess(const DecodedControlWord& w, uint32_t frameCounter, int columns,
                                  uint32_t timeHigh, uint32_t timeLow) {
  timeHigh_ = timeHigh;
  timeLow_ = timeLow;
  // The value is stored first because TrackEnumeration takes the ID bytes from registerReadImage.
  // The times are set before that because Publish hands them on.
  RecordRegisterValue(w);
  TrackRegisterAccess(w, frameCounter, columns);
  TrackEnumeration(w);
}

void BusStateTracker::RecordRegisterValue(const DecodedControlWord& w) {
  // The masks keep the index within 16 x 65536 entries: device 3, register 0x46 gives 196608 + 70
  // = 196678.
  const size_t index = size_t{w.deviceAddress & 15u} * 65536 + (w.registerAddress & 0xFFFF);
  uint8_t& flags = tables_.registerAccessFlags[index];
  if (w.opCode == kOpWrite) {
    tables_.registerWriteImage[index] = w.data;
    // Only bit 0 is dropped by a write, so the history of both kinds survives: a read then a write
    // gives 5, then 6; a write then a read gives 2, then 7.
    flags = static_cast<uint8_t>((flags & ~1u) | 2u);
  } else if (w.opCode == kOpRead) {
    tables_.registerReadImage[index] = w.data;
    flags |= 1u | 4u;
  }
}

void BusStateTracker::TrackRegisterAccess(const DecodedControlWord& w, uint32_t frameCounter, int columns) {
  frameCounter_ = frameCounter;
  accessDeviceMask = 0;
  const uint32_t reg = w.registerAddress & 0xFFFF;
  if (reg < 0x1000) messageFlags |= kMsgLowRegister;

  uint32_t devices = 0;  // image-bearing devices addressed (0..11)
  const int n = w.deviceAddress & 15;
  // Number 14 gets its access bit and mask but has no image, so devices stays 0 and the loop below
  // does nothing for it.
  if (n < kBusDevices || n == 14) {
    accessBits |= 1u << n;
    accessDeviceMask = 1u << n;
    if (n < kBusDevices) devices = 1u << n;
  } else if (n == 12 || n == 13) {
    accessBits |= n == 12 ? kAccessGroup1 : kAccessGroup2;
    const uint8_t* members = n == 12 ? tables_.group1Members : tables_.group2Members;
    // The members are collected before the access is applied, since a group write to register 0x46
    // can change the membership while the loop runs.
    for (int d = 0; d < kBusDevices; ++d) {
      if (members[d]) devices |= 1u << d;
    }
    accessDeviceMask = devices;
  } else {
    accessBits |= kAccessBroadcast;
    accessDeviceMask = 0xFFFF;
    devices = (1u << kBusDevices) - 1;
  }

  for (int d = 0; d < kBusDevices; ++d) {
    if (!(devices & (1u << d))) continue;
    if (reg >= 0x40 && reg < 0x80) {
      ScpAccess(d, w, frameCounter);
    } else if (reg < 0x1000) {
      messageFlags |= kMsgPortRegister;
      // Bits 8 to 11 select the port and the low byte its register: 0x0320 is register 0x20 of
      // port 3. Port number 15 addresses ports 0 to 14 together.
      const int p = static_cast<int>(reg >> 8);
      if (p == 15) {
        for (int port = 0; port < kDevicePorts; ++port) PortAccess(d, port, w, columns);
      } else {
        PortAccess(d, p, w, columns);
      }
    }
  }
  // Registers from 0x1000 up are kept in the register images only.
  if (reg >= 0x1000) messageFlags |= kMsgHighRegister;
  // Done last, so that records made during this access show the bank masks from before and after
  // it.
  previousBankMask = currentBankMask;
}

void BusStateTracker::ScpAccess(int d, const DecodedControlWord& w, uint32_t frameCounter) {
  const uint32_t reg = w.registerAddress & 0xFFFF;
  const bool write = w.opCode == kOpWrite;
  RegisterImage& scp = tables_.Scp(d);
  messageFlags |= kMsgScpRegister;
  if (reg == 0x40) {
    StoreStatusRegister(scp, w);
  } else {
    const Slot slot = ScpSlot(reg);
    if (slot.byte >= 0) {
      scp.bytes[slot.byte] = w.data;
      scp.AddFlags(1u << slot.bit);
    }
  }
  if (reg <= 0x43) messageFlags |= kMsgInterrupt;
  if (reg == 0x46 || (reg >= 0x50 && reg <= 0x55)) messageFlags |= kMsgEnumeration;

  // A bank select or a clock stop takes effect when written; reading these
  // registers changes nothing on the bus.
  if (write && (reg == 0x60 || reg == 0x70 || reg == 0x71)) messageFlags |= kMsgBankSwitch;
  // The stop counts from the following frame: a write in frame 100 gives 101.
  if (write && reg == 0x44 && (w.data & 2)) clockStopFrame = frameCounter + 1;
  // Device 0 is left out because its write hands out a new number; TrackEnumeration files the
  // group bits under that number. Membership is held in two places, which must agree.
  if (reg == 0x46 && d != 0) {
    const uint8_t g1 = (w.data >> 4) & 1, g2 = (w.data >> 5) & 1;
    tables_.devices[d].inGroup1 = g1;
    tables_.group1Members[d] = g1;
    tables_.devices[d].inGroup2 = g2;
    tables_.group2Members[d] = g2;
  }
  // Comes before RecordDevice so that the device's record already carries the new bank mask. The
  // port records therefore precede it.
  if (write && (reg == 0x60 || reg == 0x70)) SwitchBank(d, reg == 0x70 ? 1 : 0);
  RecordDevice(d);
}

void BusStateTracker::SwitchBank(int d, int bank) {
  if (bank) {
    currentBankMask |= 1u << d;
  } else {
    currentBankMask &= ~(1u << d);
  }
  bankSwitchedMask |= 1u << d;
  messageFlags |= kMsgStreamSync;
  if (sink_ != nullptr) sink_->SearchLine("bank ssp");
  for (int p = 0; p < kDevicePorts; ++p) {
    RegisterImage& port = tables_.Port(d, p);
    // The control byte is register 0x02 as last seen. With its bit 0x10 set the state becomes 3
    // for bank 1 or 6 for bank 0, otherwise 5 or 0.
    const bool flow = (port.bytes[kPortControl] & 0x10) != 0;
    port.bytes[kPortBankState] = bank ? (flow ? 3 : 5) : (flow ? 6 : 0);
    port.AddFlags(kPortFlagBankSwitch);
    RecordPort(d, p);
  }
}

void BusStateTracker::PortAccess(int d, int p, const DecodedControlWord& w, int columns) {
  const uint32_t low = w.registerAddress & 0xFF;
  RegisterImage& port = tables_.Port(d, p);
  accessBits |= AccessPortBit(p);
  bool seen = false;
  if (low == 0x00) {
    StoreStatusRegister(port, w);
    seen = true;
  } else {
    // Registers outside the image are not stored.
    const Slot slot = PortSlot(low);
    if (slot.byte >= 0) {
      port.bytes[slot.byte] = w.data;
      port.AddFlags(1u << slot.bit);
      const bool channelEnable = low == 0x20 || low == 0x30;
      // A channel enable of 0 does not mark the port as seen, but other stored registers do,
      // whatever their value.
      seen = !(channelEnable && w.data == 0);
    }
  }
  if (low <= 0x01) messageFlags |= kMsgInterrupt;

  uint32_t& accum = tables_.portFlagsAccum[d][p];
  // Includes this access's own flags, which RecordPort has not added yet.
  accum |= port.Flags();
  if (accum != 0) {
    const uint8_t hctrl = static_cast<uint8_t>((columns - 1) & 15);
    // HCtrl defaults to the frame shape, 2 columns giving 1, while the register has not been
    // recorded. The default sets no change flag, so a later access with another column count can
    // replace it.
    if (!(accum & kPortFlagHCtrlBank1)) {
      port.bytes[kPortHCtrlBank1] = hctrl;
    } else if (!(accum & kPortFlagHCtrlBank0)) {
      port.bytes[kPortHCtrlBank0] = hctrl;
    }
  }
  RecordPort(d, p);
  if (seen) tables_.portSeen[d][p] = 1;
}

void BusStateTracker::TrackEnumeration(const DecodedControlWord& w) {
  const uint32_t reg = w.registerAddress & 0xFFFF;
  if (reg == 0x60 || reg == 0x70) bankSwitchCount += 1;
  if ((w.deviceAddress & 15) != 0) return;
  DeviceEntry& work = tables_.devices[0];
  if (w.opCode == kOpRead && reg >= 0x50 && reg <= 0x55) {
    work.idReadMask |= static_cast<uint8_t>(1u << (reg - 0x50));
    return;
  }
  // Registers 0x50 to 0x54 must have been read, in whatever order; 0x55 is not required. The write
  // to 0x46 then ends the enumeration.
  if (w.opCode != kOpWrite || reg != 0x46 || (work.idReadMask & 0x1F) != 0x1F) return;
  const int n = w.data & 15;
  // The mask survives a number outside 1 to 11, so a later write can still complete the
  // enumeration.
  if (n < 1 || n > 11) return;

  const uint8_t* read = tables_.registerReadImage;  // device 0's ID registers
  DeviceEntry& entry = tables_.devices[n];
  // A byte of 0x21 at 0x50 gives version 2 and unique ID 1; 0x01 and 0x02 at 0x51 and 0x52 give
  // manufacturer 0x0102.
  entry.version = read[0x50] >> 4;
  entry.uniqueId = read[0x50] & 15;
  entry.manufacturerId = uint32_t{read[0x51]} * 256 + read[0x52];
  entry.partId = uint32_t{read[0x53]} * 256 + read[0x54];
  entry.deviceClass = read[0x55];
  entry.idReadMask = 128;
  // Needs the IDs above, which name the description file, and may overwrite them from that file.
  LoadDeviceDescription(n);
  entry.present = 1;
  const uint8_t g1 = (w.data >> 4) & 1, g2 = (w.data >> 5) & 1;
  entry.inGroup1 = g1;
  tables_.group1Members[n] = g1;
  entry.inGroup2 = g2;
  tables_.group2Members[n] = g2;
  // Empties the read mask, so the next device at number 0 has to have its own ID registers read.
  work = DeviceEntry{};
}

void BusStateTracker::LoadDeviceDescription(int n) {
  if (n < 0 || n >= kBusDevices || component_ == nullptr) return;
  component_->Load(n);
  // Presets go to both banks of every described port.
  constexpr uint32_t kPresetFlags = (0xFFu << 9) | (0xFFu << 18);  // bits 9..16, 18..25
  for (int p = 0; p < kDevicePorts; ++p) {
    const PortDescription& desc = component_->tables().ports[n][p];
    if (desc.type == kPortNotDescribed) continue;
    RegisterImage& port = tables_.Port(n, p);
    for (int c = 0; c < kPortRegisterCount; ++c) {
      port.bytes[8 + 2 * c] = desc.preset[c];
      port.bytes[9 + 2 * c] = desc.preset[c];
    }
    // Bits 8 and 17, the channel enables, are left out. Bits 14 and 23 are included, so once
    // RecordPort has accumulated them PortAccess no longer replaces the preset HCtrl values with
    // its default.
    port.SetFlags(kPresetFlags);
    RecordPort(n, p);
  }
}

}  // namespace nelvo
