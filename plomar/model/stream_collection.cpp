/*
 * Parses stream references and words the summary of a channel content.
 */
#include "plomar/model/stream_collection.h"

#include "plomar/model/msg_event.h"

#include <limits>

namespace plomar {

StreamReference ReadStreamReference(std::string_view text) {
  StreamReference ref;
  if (text.empty()) return ref;
  // "B3 - Mic" gives Set 1, Stream 3 and Length 2.
  ref.Set = static_cast<int64_t>(static_cast<unsigned char>(text[0])) - 'A';
  size_t end = 1;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
    const int64_t digit = text[end] - '0';
    // Tested before multiplying, so nothing overflows; once at the maximum, further digits leave
    // it there.
    ref.Stream = ref.Stream > (kMax - digit) / 10 ? kMax : ref.Stream * 10 + digit;
  }
  ref.HasIndex = end > 1;
  ref.Length = end;
  return ref;
}

std::string Content::Summary() const {
  return ParameterSummary(ParameterCount, ParameterName.data(), ParameterValue.data(), kParameterSlots);
}

}  // namespace plomar
