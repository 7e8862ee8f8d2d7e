#pragma once
// Names and bit fields of the registers of data port 0 (with the control
// port) and of data ports 1-15, built once for the command descriptions and
// the register views.
#include <cstdint>
#include <string>

namespace nelvo::views {

struct BitFieldDescription {
  std::string name;
  uint8_t width = 0;  // 0: no field starts at this bit
  uint32_t kind = 0;  // 0 row colour ("-" bits), 1-3 field colours
};

struct RegisterDescription {
  uint32_t offset = 0;
  std::string name;
  BitFieldDescription fields[8];  // slot k: the field whose lowest bit is k
};

// 128 entries (offsets 0x00-0x7F of data port 0 and the control port).
const RegisterDescription& DataPort0Registers(uint32_t offset);
// 64 entries (offsets 0x00-0x3F of data ports 1-15).
const RegisterDescription& DataPortRegisters(uint32_t offset);
const RegisterDescription& ReservedRegister();

}  // namespace nelvo::views
