#pragma once
// Register images of 16 devices as the decoder keeps them, and look-ups in a
// laid-out register screen; shared by the register view and memory
// inspector tests.
#include <cstdint>
#include <vector>

#include "nelvo/backend/views/monitor/register_views.h"

namespace nelvo::test {

struct RegisterImages {
  std::vector<uint8_t> written = std::vector<uint8_t>(kRegisterImageEntries);
  std::vector<uint8_t> read = std::vector<uint8_t>(kRegisterImageEntries);
  std::vector<uint8_t> flags = std::vector<uint8_t>(kRegisterImageEntries);

  RegisterImageView view() const { return {written.data(), read.data(), flags.data()}; }
  // The decoder's bookkeeping of one access.
  void Write(int device, uint32_t address, uint8_t value) {
    const size_t i = size_t(device) * 65536 + address;
    written[i] = value;
    flags[i] = uint8_t((flags[i] & ~1u) | 2u);
  }
  void Read(int device, uint32_t address, uint8_t value) {
    const size_t i = size_t(device) * 65536 + address;
    read[i] = value;
    flags[i] |= 5;
  }
};

inline const views::RegisterBox* BoxAt(const views::RegisterScreen& s, int x, int y) {
  for (const auto& b : s.boxes)
    if (b.x == x && b.y == y) return &b;
  return nullptr;
}
inline const views::RegisterValueText* ValueAt(const views::RegisterScreen& s, int x, int y) {
  for (const auto& v : s.values)
    if (v.x == x && v.y == y) return &v;
  return nullptr;
}

}  // namespace nelvo::test
