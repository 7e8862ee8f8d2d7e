#pragma once
// Brings the stream references inside the script's operations in line with
// the stream library after the library editor changed it.
#include <memory>
#include <vector>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar::workspace {

// Every usable reference ("B12 - Old") in a "Start Stream", "Stop Stream" or
// "CONFIGURE DATA PORT" operation gets the stream's current name; the full
// index is read, so it keeps naming the same stream. A "Start Stream" of a
// stream marked modified gets its channel slots reset (the mark is cleared
// at the first one). References that name no stream stay as they are.
void UpdateEventList(std::vector<MsgEvent>& events, std::vector<std::unique_ptr<StreamCollection>>& sets);

}  // namespace plomar::workspace
