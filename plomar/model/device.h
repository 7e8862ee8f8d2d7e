#pragma once
// ZiravOvor slave devices: descriptions (script and library) and the state of
// devices found in a captured trace.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plomar/model/stream.h"

namespace plomar {

// Port register k (0-8): ChannelEn, BlockCtrl2, SampleCtrl1, SampleCtrl2,
// OffsetCtrl1, OffsetCtrl2, HCtrl, BlockCtrl3, LaneCtrl; at offset 0x20 + k in
// bank 0 and 0x30 + k in bank 1 of a captured port's register image.
inline constexpr int kPortRegisterCount = 9;

// Largest frame image of a detected stream (cells); a stream whose repeat
// pattern needs more, or more than 65,535 frames, or whose frame shape has no
// slots, is kept without image: iNbrOfFrames 0 and iFrameBits empty.
inline constexpr int64_t kMaxStreamImageCells = int64_t{1} << 24;
// Largest total of frame image cells alive at once (128 MB of cells): a
// detected stream whose new image would pass it is kept without image, with
// a note in the debug log. Streams with the same layout share one image, so
// a trace that returns to a configuration costs nothing more.
inline constexpr int64_t kMaxStreamImageCellsTotal = int64_t{1} << 25;
// The total in force (kMaxStreamImageCellsTotal unless changed, as tests do).
int64_t StreamImageBudget();
void SetStreamImageBudget(int64_t cells);

class DataPort {
 public:
  // Builds a stream from the register image of the active bank and starts a
  // new stream on the port when the configuration changed.
  void CreateStream(uint32_t frame, uint8_t columns, uint16_t rows, uint32_t busFrequency,
                    int64_t mode);
  // Ends every stream still open at frame.
  void TerminateStreams(uint32_t frame);

  std::string Name;
  int64_t ID = 0;
  std::string Logo;
  std::vector<Stream> Streams;
  uint8_t Bank = 0;
  uint8_t Number = 0;
  std::array<uint8_t, 65> Register{};
  int64_t Type = 0;  // 0 Full, 1 Reduced, 2 Simplified
  std::array<uint8_t, 10> PortRegPreset{};
  std::array<uint8_t, 10> PortRegImpl{};
  std::array<uint8_t, 10> PortRegEdited{};
};

struct Register {
  uint32_t Address = 0;
  std::string Name;
  std::vector<std::string> BitFieldName;
  std::string RW;
  std::vector<uint8_t> BitFieldStartBit;
  std::vector<uint8_t> BitFieldStopBit;
};

struct RegisterRange {
  uint32_t StartAddress = 0;
  uint32_t EndAddress = 0;
  std::string Name;
  std::string Logo;
};

// Access history of one register of a captured device. Each value list goes
// with the frame list after it (and the BRA ones with their block tags).
struct KTRRegister {
  uint32_t Address = 0;
  std::vector<uint8_t> CWReadValue;
  std::vector<uint32_t> CWReadFrame;
  std::vector<uint8_t> CWWriteValue;
  std::vector<uint32_t> CWWriteFrame;
  std::vector<uint8_t> BRAReadValue;
  std::vector<uint32_t> BRAReadFrame;
  std::vector<uint8_t> BRAWriteValue;
  std::vector<uint32_t> BRAWriteFrame;
  std::string Name;
  // (stream index AND 0x7F) + 128 x suspect + 256 x block index.
  std::vector<uint32_t> BRAReadBlock;
  std::vector<uint32_t> BRAWriteBlock;
};

class Device {
 public:
  Device() = default;
  explicit Device(std::string name) : Name(std::move(name)) {}

  // Adds the register accesses of the BRA blocks of data port 0 (once).
  void ExtractBRARegisters();
  // Rebuilds the read-back mismatch list of mode 1 (control words), 2 (BRA)
  // or 3 (all) when its done flag is clear.
  void CompareRegValues(int64_t mode);

  // First port with that Number, or nullptr.
  DataPort* FindPort(uint8_t number);
  // First captured register with that address, appended when missing.
  KTRRegister& CapturedRegister(uint32_t address);
  // Manufacturer and part ID bytes equal (bytes 1 to 4).
  bool SameProduct(const Device& other) const;

  std::string Name;
  std::string Logo;
  std::vector<DataPort> Ports;
  std::vector<Register> Registers;
  uint8_t SCP_DevID_0 = 0;
  uint8_t SCP_DevID_1 = 0;
  uint8_t SCP_DevID_2 = 0;
  uint8_t SCP_DevID_3 = 0;
  uint8_t SCP_DevID_4 = 0;
  uint8_t SCP_DevID_5 = 0;
  std::string Manufacturer;
  std::vector<RegisterRange> Ranges;
  uint8_t Address = 0;
  std::vector<KTRRegister> CapturedRegisters;
  uint8_t Group = 0;
  uint8_t Bank = 0;
  uint16_t Page = 0;
  int64_t flgBRAExtracted = 0;
  std::vector<uint32_t> iRegAll;
  std::vector<uint32_t> iRegBRA;
  std::vector<uint32_t> iRegCW;
  int64_t flgRegAllDone = 0;
  int64_t flgRegBRADone = 0;
  int64_t flgRegCWDone = 0;
  uint32_t iRegEndFrame = 0;
  int64_t iRegSearch = 0;
};

// Index of the latest of the first `count` accesses of a history whose frame
// is at or before end, or -1: the access whose value the register shows.
int64_t LatestRegisterAccess(const std::vector<uint32_t>& frames, uint32_t end, size_t count);

// First device with that bus address, or nullptr.
Device* FindDeviceByAddress(std::vector<Device>& devices, uint8_t address);
// First library device with the same manufacturer and part ID, or nullptr.
const Device* FindLibraryDevice(const std::vector<Device>& library, const Device& captured);
// Presets both banks of a newly met captured port from the first library
// port with ID = port.Number on a library device of the same product; HCtrl
// 0xF0 in both banks when there is none.
void PresetPortRegisters(DataPort& port, const Device& captured, const std::vector<Device>& library);

}  // namespace plomar
