#pragma once
// Removing a stream from a library set while the script keeps naming the
// streams it meant: references are by position, so later ones move down.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar::streameditor {

// "A2 - Mic" for stream 2 of set 0.
std::string StreamReferenceName(int64_t set, int64_t stream, const std::string& name);

// Operations ("Start Stream", "Stop Stream", "CONFIGURE DATA PORT") and
// generator contents ("Set TG Stream") that name stream `stream` of `set`.
int64_t CountReferences(const std::vector<MsgEvent>& operations, const std::vector<Content>& contents, int64_t set,
                        int64_t stream);

// Removes stream `stream` of the set (index `set`); the later streams take
// the position, ID and palette colour of their new place. References to the
// removed stream become "NONE", references to later ones follow them. True
// when a reference changed.
bool RemoveStreamFromSet(StreamCollection& collection, int64_t set, int64_t stream, std::vector<MsgEvent>& operations,
                         std::vector<Content>& contents);

}  // namespace plomar::streameditor
