#pragma once
// Bus state that the decoder keeps while it walks the frames: the device
// table that enumeration fills, group membership, images of every register
// value seen, the SCP and data-port register images of every device, and the
// tracking of register accesses and enumeration that updates them.
#include <cstdint>
#include <string_view>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/decode/message_library.h"

namespace nelvo {

class Component;

inline constexpr int kBusDevices = 12;  // device numbers 0..11
inline constexpr int kDevicePorts = 15;  // data ports 0..14

struct DeviceEntry {
  uint32_t present = 0;
  uint8_t inGroup1 = 0;
  uint8_t inGroup2 = 0;
  uint8_t idReadMask = 0;  // entry 0: bit k = ID register 0x50 + k read
  uint32_t manufacturerId = 0;
  uint32_t partId = 0;
  uint8_t deviceClass = 0;
  uint8_t version = 0;
  uint8_t uniqueId = 0;
  char name[128] = {};
  char logoPath[260] = {};
  char partLogoFile[128] = {};
};

// A 32-byte register image (SCP or data port) as the history stores it:
// 28 value bytes and the change flags, little-endian, at byte 28.
struct RegisterImage {
  uint8_t bytes[32] = {};
  uint32_t Flags() const;
  void SetFlags(uint32_t flags);
  void AddFlags(uint32_t flags) { SetFlags(Flags() | flags); }
};
static_assert(sizeof(RegisterImage) == 32);

// Port image byte 4: the port's control register.
inline constexpr int kPortControl = 4;
// Port image byte 26: bank state.
inline constexpr int kPortBankState = 26;
// Change flag of a port image: bank switch.
inline constexpr uint32_t kPortFlagBankSwitch = 1u << 28;

// Program-wide tables, shared with the views. Written by the decoding thread
// only; readers may see a partly updated image.
struct BusTables {
  DeviceEntry devices[kBusDevices];
  uint8_t group1Members[kBusDevices] = {};
  uint8_t group2Members[kBusDevices] = {};
  // Index = device number (0..15) x 65536 + register address.
  uint8_t registerWriteImage[kRegisterImageEntries] = {};
  uint8_t registerReadImage[kRegisterImageEntries] = {};
  uint8_t registerAccessFlags[kRegisterImageEntries] = {};  // bit 0 last read, 1 written, 2 read
  // Per device: [0] the SCP image, [1 + p] the image of data port p.
  RegisterImage deviceImages[kBusDevices][16];
  uint32_t portFlagsAccum[16][16] = {};
  uint8_t portSeen[kBusDevices][kDevicePorts] = {};

  RegisterImage& Scp(int device) { return deviceImages[device][0]; }
  RegisterImage& Port(int device, int port) { return deviceImages[device][1 + port]; }
  // Bit d set when device d is present.
  uint32_t EnumeratedMask() const;
  // Clears the device and port images and PortSeen (history reset).
  void ClearImages();
};
extern BusTables g_busTables;

// The register images as the message library's placeholders read them.
inline RegisterImageView ImageView(const BusTables& tables) {
  return {tables.registerWriteImage, tables.registerReadImage, tables.registerAccessFlags};
}

// Values of the last register access, read by the history writer.
struct LastRegisterAccess {
  uint32_t accessDeviceMask = 0;
  uint32_t previousBankMask = 0;
  uint32_t currentBankMask = 0;
  uint32_t frameCounter = 0;
  uint32_t timeHigh = 0;
  uint32_t timeLow = 0;
};
extern LastRegisterAccess g_lastRegisterAccess;

// Where the tracker reports: the register history and the search lines.
class BusStateSink {
 public:
  virtual ~BusStateSink() = default;
  virtual void RecordDeviceState(int device) = 0;
  virtual void RecordPortState(int device, int port) = 0;
  virtual void SearchLine(std::string_view text) = 0;
};

// The decoder's share of the bus state: bank masks, the clock-stop frame, and
// the access bits and message flags of the current message.
class BusStateTracker {
 public:
  explicit BusStateTracker(BusTables& tables = g_busTables) : tables_(tables) {}

  void SetSink(BusStateSink* sink) { sink_ = sink; }
  void SetComponent(Component* component) { component_ = component; }

  // Start of a decode: bank masks, PortFlagsAccum, the clock stop.
  void ResetDecodeState();
  // Start of a message.
  void ClearMessage() {
    accessBits = 0;
    messageFlags = 0;
    bankSwitchedMask = 0;
  }

  // For a READ or WRITE without NAK: the register images, then the register
  // and the enumeration tracking.
  void TrackAccess(const DecodedControlWord& word, uint32_t frameCounter, int columns, uint32_t timeHigh,
                   uint32_t timeLow);
  // The steps one by one.
  void RecordRegisterValue(const DecodedControlWord& word);
  void TrackRegisterAccess(const DecodedControlWord& word, uint32_t frameCounter, int columns);
  void TrackEnumeration(const DecodedControlWord& word);
  void LoadDeviceDescription(int device);

  uint32_t accessBits = 0;
  uint32_t messageFlags = 0;
  uint32_t bankSwitchedMask = 0;  // devices whose bank was switched in this message
  uint32_t currentBankMask = 0;
  uint32_t previousBankMask = 0;
  uint32_t accessDeviceMask = 0;
  uint32_t clockStopFrame = 0;  // 0 = none
  double bankSwitchCount = 0;

 private:
  void ScpAccess(int device, const DecodedControlWord& word, uint32_t frameCounter);
  void PortAccess(int device, int port, const DecodedControlWord& word, int columns);
  void SwitchBank(int device, int bank);
  void RecordDevice(int device);
  void RecordPort(int device, int port);
  void Publish();

  BusTables& tables_;
  BusStateSink* sink_ = nullptr;
  Component* component_ = nullptr;
  uint32_t frameCounter_ = 0;
  uint32_t timeHigh_ = 0;
  uint32_t timeLow_ = 0;
};

}  // namespace nelvo
