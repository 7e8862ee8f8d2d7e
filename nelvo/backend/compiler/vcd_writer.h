#pragma once
// The generated VCD file: the bus signals of the compiled frames as a Value
// Change Dump, for inspection in a waveform viewer before playing.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "nelvo/backend/core/bus_parity.h"
#include "platform/files.h"

namespace nelvo {

struct VcdNames;

// Identifiers and names of the nine wires as the file uses them.
struct VcdSignals {
  char nrzi = '!', logical = '$', clock = '@', clockEn = '=', txEn = '_', txOr = '%', boot = '<',
       frameSync = '>', paritySync = 'p';
  bool bootPresent = false, frameSyncPresent = true, paritySyncPresent = true;
  std::string nrziName = "sw_data", logicalName = "sw_logical_data", clockName = "sw_clock",
              clockEnName = "sw_clocken", txEnName = "sw_txen", txOrName = "sw_txor",
              frameSyncName = "sw_FrameSync", paritySyncName = "sw_ParitySync";
  std::string module = "Vmt:Data";

  // The compiler's settings of the VCD element (defaults where it gave none).
  static VcdSignals From(const VcdNames& names);
};

// Where the file goes: the output element's folder and name; no name gives
// "traffic.vcd" and no (or a relative) folder the base folder.
std::filesystem::path VcdFilePath(std::string_view folder, std::string_view name);

// Creates the missing folders of a VCD path that lies below the base folder
// (a fresh base folder has no "vcd" folder). Paths elsewhere are left alone.
void CreateVcdFolder(const std::filesystem::path& path);

class VcdWriter {
 public:
  ~VcdWriter();

  // Creates the file and writes the header and the initial values. `date`
  // replaces the local time in the header when not empty.
  bool Open(const std::filesystem::path& path, const VcdSignals& signals, double slotPs, uint32_t clockEdgePs,
            std::string_view date = {});
  bool isOpen() const { return file_ != nullptr; }
  // Slot arrays of one frame of rows x cols slots. The PAR slot carries the
  // bus's computed parity bit, its inverse when the frame is to carry wrong
  // parity, whatever the data array holds there.
  void Frame(const uint8_t* data, const uint8_t* driven, const uint8_t* txor, const uint8_t* clockLevel,
             const uint8_t* clockEnable, uint32_t rows, uint32_t cols, bool wrongParity = false);
  void BusReset();
  void SetSlotDuration(double slotPs) { slotPs_ = slotPs; }
  // Puts the file in place (a regular file is written aside until then);
  // false when a write failed.
  bool Close();
  double time() const { return time_; }

 private:
  void Stamp(double t);
  void Change(char id, int level);
  void Text(std::string_view s);
  void Flush();

  std::unique_ptr<platform::ExportFile> target_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string out_;
  VcdSignals sig_;
  double time_ = 0;
  double slotPs_ = 500000;
  double edgePs_ = 0;
  BusParity parity_;
  int nrzi_ = 0, logical_ = 0, txEn_ = 0, txOr_ = 0, clock_ = 0, clockEn_ = 0;
};

}  // namespace nelvo
