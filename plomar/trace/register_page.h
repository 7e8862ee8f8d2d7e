#pragma once
// The Registers page of the trace parser without its window: the rows of a
// captured device's registers with their last values up to the device's
// frame bound, the device choice and the bound field, the access history
// menu and the texts its items are read back from, the read/write mismatch
// stepping and the register list export.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

// ---- Register rows ----
// The four histories of a register, numbered as the list columns that show
// them.
enum class RegisterHistory : int { CWWrite = 2, CWRead = 3, BRAWrite = 4, BRARead = 5 };
// The history a list column shows; nothing for "#", "Address" or no column.
std::optional<RegisterHistory> HistoryOfColumn(int column);

inline constexpr int kRegisterColumns = 6;
using RegisterRowTexts = std::array<std::string, kRegisterColumns>;

// "000012": the register's place in CapturedRegisters, six digits at least.
std::string RegisterIndexText(size_t index);
// "0x0040" up to 0xFFFF, "0x18040" above.
std::string RegisterAddressText(uint32_t address);
// Value of the latest access of the history at or before the bound (an
// access in the bound frame counts); nothing when there is none.
std::optional<uint8_t> LastRegisterValue(const KTRRegister& reg, RegisterHistory history, uint32_t bound);
// "0x1F", or empty when there is no value.
std::string LastRegisterValueText(const KTRRegister& reg, RegisterHistory history, uint32_t bound);
// The row of one register: "#", "Address" and the four last values.
RegisterRowTexts RegisterRow(const KTRRegister& reg, size_t index, uint32_t bound);

// ---- Device choice and frame bound ----
// "Slave n : Ea=0x<six ID bytes>" for the devices numbered 1 to 11 that the
// capture holds, in ascending number.
std::vector<std::string> RegisterDeviceRows(const TraceModel& model);
// The device number a choice text names (between "Slave" and the first
// colon); nothing for a text without one.
std::optional<uint8_t> DeviceNumberOfRow(std::string_view text);
// Index in CapturedDevices of the device a choice text names, or -1.
int8_t DeviceOfRow(const TraceModel& model, std::string_view text);
// The bound a typed text stands for: the low 32 bits of its leading signed
// number, 0 without one ("-1" gives 4294967295).
uint32_t TypedBound(std::string_view text);
// What Return makes of the field: an empty field becomes the last frame, a
// number above it the last frame and a negative one 0 (the field rewritten
// then); a number in range keeps the text as typed.
struct CommittedBound {
  std::string text;
  uint32_t bound = 0;
  bool rewritten = false;
};
CommittedBound CommitBound(const std::string& text, int64_t lastFrame);

// ---- Access history menu ----
// At most this many access items: a register written in every frame would
// otherwise make a menu of millions of items.
inline constexpr size_t kMaxHistoryItems = 1000;
struct HistoryMenu {
  // "Number of access : N", the separator "-", the access items, and, when
  // some are left out, the inert item that says how many.
  std::vector<std::string> items;
  // Index in items of the inert item, or -1.
  int64_t inert = -1;
  // First and one past the last history index listed.
  size_t first = 0;
  size_t end = 0;
};
// The text of access i of a history. A control-word access is suspicious
// when its frame's command carries NAK, or no ACK; a BRA access when its
// block word has bit 7 set.
std::string AccessItemText(const TraceModel& model, const KTRRegister& reg, RegisterHistory history, size_t i);
// The menu of one history, every access of it while there are at most
// kMaxHistoryItems: else the last kMaxHistoryItems at or before the bound, or
// the first ones when fewer lie at or before it.
HistoryMenu AccessHistoryMenu(const TraceModel& model, const KTRRegister& reg, RegisterHistory history,
                              uint32_t bound);

// What an item names: its frame, and the stream and block (counted from 1)
// of a BRA access. Nothing for the count item, the separator and the inert
// item.
struct AccessTarget {
  uint32_t frame = 0;
  bool bra = false;
  int64_t stream = 0;
  int64_t block = 0;
};
std::optional<AccessTarget> ParseAccessItem(std::string_view text);
// The entry of the BRA page's stream choice ("Slave n (Ea=...), Stream k")
// for that device number and stream, numbers compared; -1 when none.
int64_t FindStreamEntry(const std::vector<std::string>& entries, uint8_t device, int64_t stream);

// ---- Read/write mismatches ----
// How the mismatch choice, its scroll bar and label stand for a device.
struct MismatchView {
  int64_t choice = 0;
  bool enabled = false;
  int64_t maximum = 0;
  std::string label = "-";
};
// The list of a search choice (1 control words, 2 BRA, 3 all), or nullptr.
const std::vector<uint32_t>* MismatchList(const Device& device, int64_t choice);
// Remembers the choice on the device and computes its list when needed.
MismatchView SearchMismatches(Device& device, int64_t choice);
// The view of the device's remembered search, as when it was last chosen.
MismatchView RememberedMismatches(Device& device);
// Step v of the remembered search: the label and the register to select.
// Nothing when the search is None or v lies outside its list.
struct MismatchStep {
  std::string label;
  uint32_t reg = 0;
};
std::optional<MismatchStep> StepMismatch(const Device& device, int64_t value);

// ---- Export ----
// Writes the device's registers with their last values up to its bound as
// CSV (CR LF). 0 done; -1 no file given; -2 no such device, a target that is
// no writable regular file (a device, a pipe) or the write failed. The
// device is checked first and the file written aside, so an existing file is
// left as it was on every failure.
int64_t FileSaveRegisters(const TraceModel& model, int64_t device, const std::filesystem::path& file);

}  // namespace plomar
