/*
 * Builds a Register in one call from its address, access text, name and an optional list of bit
 * fields.
 */
#pragma once
// Registers with bit fields for the device editor's tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plomar/model/device.h"

namespace plomar::devices::test {

struct BitFieldSpec {
  std::string name;
  uint8_t start;
  uint8_t stop;
};

inline Register MakeRegister(uint32_t address, std::string rw, std::string name,
                             const std::vector<BitFieldSpec>& fields = {}) {
  Register r;
  r.Address = address;
  r.RW = std::move(rw);
  r.Name = std::move(name);
  // The record keeps its bit fields in three parallel vectors, so each field goes into all three
  // at the same index.
  for (const BitFieldSpec& f : fields) {
    r.BitFieldName.push_back(f.name);
    r.BitFieldStartBit.push_back(f.start);
    r.BitFieldStopBit.push_back(f.stop);
  }
  return r;
}

}  // namespace plomar::devices::test
