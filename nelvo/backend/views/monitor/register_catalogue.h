#pragma once
// The register catalogue of a device: its own described registers first,
// then the standard tables of the 16 data-port pages, with the region label
// each offset of a page falls in. Read by the memory panel and the register
// views.
#include <cstdint>
#include <string>

#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/views/lists/register_descriptions.h"

namespace nelvo::views {

// Region label and standard description of an offset (0-255) of a data-port
// page (0-15; page 0 carries the control port).
struct RegisterRegion {
  std::string label;
  const RegisterDescription* description = nullptr;
};
RegisterRegion RegionOfRegister(uint32_t page, uint32_t offset);

struct RegisterLookup {
  std::string group;
  std::string name;
  BitFieldDescription slots[8];
};

// Device 0-11 of the store, any 32-bit address. A register the device's
// description defines wins over the standard tables; addresses from 0x1000
// without one read as one blank 8-bit field.
RegisterLookup DescribeRegister(const ComponentTables& store, int device, uint32_t address);

}  // namespace nelvo::views
