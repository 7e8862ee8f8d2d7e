#pragma once
// Debug message library (qvo.msg): names for the values that a device under
// test writes into one dedicated register, with an optional placeholder that
// shows a register value of the decoded trace.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace nelvo {

inline constexpr size_t kDebugMessageNameSize = 128;  // NUL included

// Flags per value.
inline constexpr uint32_t kMessageNamed = 1;           // the name replaces the register text
inline constexpr uint32_t kMessageNamedWithText = 3;   // the register text follows the name

struct DebugMessageTable {
  uint32_t device = 14;
  uint32_t registerAddress = 0xFF00;
  uint32_t flags[256] = {};
  char names[256][kDebugMessageNameSize] = {};

  void Clear() { *this = DebugMessageTable{}; }
  bool IsNamed(uint32_t data) const { return (flags[data & 0xFF] & 1) != 0; }
  const char* Name(uint32_t data) const { return names[data & 0xFF]; }
  // True when a decoded command to this device and register carrying this
  // data byte is shown as a named message.
  bool Matches(uint32_t deviceAddress, uint32_t reg, uint32_t data) const {
    return deviceAddress == device && reg == registerAddress && IsNamed(data);
  }
};

// The program-wide table, read once at start-up.
extern DebugMessageTable g_debugMessageTable;

// Reads a library into the table (the caller clears it first when it wants
// the defaults back). False, table untouched, when the file cannot be read.
bool LoadDebugMessageLibrary(const std::filesystem::path& path, DebugMessageTable& table);
// The same from text held in memory.
void ParseDebugMessageLibrary(std::string_view text, DebugMessageTable& table);

// The decoder's register images, each kRegisterImageEntries bytes indexed by
// device number (0..15) x 65536 + register address. Null images read as
// never accessed.
inline constexpr size_t kRegisterImageEntries = 16 * 65536;
struct RegisterImageView {
  const uint8_t* writeImage = nullptr;
  const uint8_t* readImage = nullptr;
  const uint8_t* accessFlags = nullptr;  // bit 0 last read, bit 1 written, bit 2 read
};

// The text a list view shows for a name: the name itself, or, when it holds a
// placeholder such as %x@(D=1,R=0x40,A=W), the part before '%', the expanded
// value and the part after the last ')' joined by single blanks.
std::string ExpandDebugMessageName(std::string_view name, const RegisterImageView& images);

}  // namespace nelvo
