#include "plomar/model/stream_collection.h"

#include "plomar/model/msg_event.h"

namespace plomar {

std::string Content::Summary() const {
  return ParameterSummary(ParameterCount, ParameterName.data(), ParameterValue.data(), kParameterSlots);
}

}  // namespace plomar
