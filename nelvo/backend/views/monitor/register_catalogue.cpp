/*
 * Resolves a register address to a group label, a name and eight bit-field slots. DescribeRegister
 * searches the device's own definitions first and falls back to RegionOfRegister, which picks the
 * label and table entry by offset range.
 */
#include "nelvo/backend/views/monitor/register_catalogue.h"

#include <cstdio>
#include <cstring>

namespace nelvo::views {

namespace {

std::string PortLabel(const char* prefix, uint32_t page) {
  char text[32];
  std::snprintf(text, sizeof text, "%s DP%2u", prefix, page);
  return text;
}

}  // namespace

// Page 0 has its own table and is the only page with descriptions at 0x40-0x7F. The page itself is
// not range-checked here; DescribeRegister passes at most 15.
RegisterRegion RegionOfRegister(uint32_t page, uint32_t offset) {
  offset &= 0xFF;
  const RegisterDescription* reserved = &ReservedRegister();
  if (offset < 0x40) {
    const RegisterDescription* d = page == 0 ? &DataPort0Registers(offset) : &DataPortRegisters(offset);
    const char* prefix = offset < 0x20 ? "Generic" : offset < 0x30 ? "Bank 0" : "Bank 1";
    return {PortLabel(prefix, page), d};
  }
  if (offset < 0x80) {
    if (page != 0) return {"Reserved", reserved};
    const char* label = offset < 0x60 ? "SCP" : offset < 0x70 ? "Bank 0 SCP" : "Bank 1 SCP";
    return {label, &DataPort0Registers(offset)};
  }
  if (offset < 0xC0) return {"Reserved", reserved};
  if (offset < 0xE0) return {"Implementation Defined", reserved};
  if (offset < 0xF0) return {"Implementation Defined Bank 0", reserved};
  return {"Implementation Defined Bank 1", reserved};
}

RegisterLookup DescribeRegister(const ComponentTables& store, int device, uint32_t address) {
  RegisterLookup out;
  if (device >= 0 && device < kBusDevices) {
    for (const nelvo::RegisterDescription& user : store.registers[device]) {
      if (!user.defined || user.address != address) continue;
      out.group = "Device spec";
      // The length is bounded by the array size, so a label that fills its array without a
      // terminator is still read correctly.
      out.name = std::string(user.label, strnlen(user.label, sizeof user.label));
      for (int k = 0; k < 8; ++k) {
        const BitFieldSlot& s = user.bits[k];
        out.slots[k] = {std::string(s.label, strnlen(s.label, sizeof s.label)), s.width, s.kind};
      }
      return out;
    }
  }
  if (address >= 0x1000) {
    out.slots[0] = {"", 8, 0};
    return out;
  }
  // Address 0x0325 splits into page 3 and offset 0x25, which gives the label "Bank 0 DP 3".
  const RegisterRegion region = RegionOfRegister(address >> 8, address & 0xFF);
  out.group = region.label;
  out.name = region.description->name;
  for (int k = 0; k < 8; ++k) out.slots[k] = region.description->fields[k];
  return out;
}

}  // namespace nelvo::views
