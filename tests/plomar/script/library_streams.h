#pragma once
// Stream library sets for macro expansion tests.
#include <memory>

#include "plomar/model/module1.h"

namespace plomar::test {

inline StreamCollection& LibrarySet(size_t set) {
  if (!Module1::Streams[set]) Module1::Streams[set] = std::make_unique<StreamCollection>();
  return *Module1::Streams[set];
}

// Appends a stream to a library set and returns it.
inline Stream& AddLibraryStream(size_t set, const Stream& stream = Stream()) {
  StreamCollection& c = LibrarySet(set);
  c.DataStream.push_back(stream);
  c.iNumberOfStream = static_cast<int64_t>(c.DataStream.size());
  return c.DataStream.back();
}

}  // namespace plomar::test
