/*
 * Classifies the wave names and types of stream definitions, and keeps text fields and the stream
 * table in their fixed binary layout. An unknown name becomes kWaveNone, which both predicates
 * answer with false.
 */
#include "nelvo/backend/core/compiler_streams.h"

#include <algorithm>

namespace nelvo {

// The comparison is exact, so the caller has to lower the case first: "Sine" gives kWaveNone.
WaveType WaveTypeFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, WaveType> kNames[] = {
      {"sine", kWaveSine},         {"triangle", kWaveTriangle}, {"saw", kWaveSaw},
      {"saw_inv", kWaveSawInv},    {"square", kWaveSquare},     {"dirac", kWaveDirac},
      {"random", kWaveRandom},     {"dtmf", kWaveDtmf},         {"dual_sine", kWaveDualSine},
      {"static1", kWaveStatic1},   {"static0", kWaveStatic0},   {"txt_file", kWaveTxtFile},
      {"pdm_sine", kWavePdmSine},  {"bra_file", kWaveBraFile},  {"prbs", kWavePrbs},
  };
  for (const auto& [text, type] : kNames) {
    if (name == text) return type;
  }
  return kWaveNone;
}

bool WaveNeedsFrequency(WaveType type) {
  switch (type) {
    case kWaveSine:
    case kWaveTriangle:
    case kWaveSaw:
    case kWaveSawInv:
    case kWaveSquare:
    case kWaveDirac:
    case kWaveDualSine:
    case kWavePdmSine:
      return true;
    default:
      return false;
  }
}

bool WaveHasNoGenerator(WaveType type) {
  switch (type) {
    case kWaveTriangle:
    case kWaveSaw:
    case kWaveSawInv:
    case kWaveSquare:
    case kWaveDirac:
    case kWaveRandom:
    case kWaveDtmf:
    case kWaveDualSine:
      return true;
    default:
      return false;
  }
}

void StreamRecord::SetText(size_t at, size_t size, std::string_view text) {
  std::fill(bytes_.begin() + static_cast<long>(at), bytes_.begin() + static_cast<long>(at + size), 0);
  // One byte is held back for the terminator, so a 25-byte field takes 24 characters and cuts the
  // rest. The size must be at least 1, as size - 1 would wrap at 0.
  const size_t n = std::min(text.size(), size - 1);
  std::copy_n(text.begin(), n, bytes_.begin() + static_cast<long>(at));
}

// The view points into the record and shows later changes to it. Text that fills the field without
// a zero ends at the field's size.
std::string_view StreamRecord::Text(size_t at, size_t size) const {
  const char* p = reinterpret_cast<const char*>(&bytes_[at]);
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string_view(p, n);
}

// Zeroes the records in place, so the table keeps its 256 entries and indexing stays valid.
void StreamTable::Clear() {
  for (auto& r : records_) r.Clear();
  std::fill(defined_.begin(), defined_.end(), 0);
}

}  // namespace nelvo
