#include "plomar/tools/core/stream_library_edits.h"

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/script/stream_library_upkeep.h"

namespace plomar::streameditor {

namespace {

// The parameter of an operation or content that holds a stream reference.
template <class Records, class F>
void ForEachReference(Records& records, F&& visit) {
  for (auto& record : records) {
    int slot = -1;
    if (platform::EqualsNoCase(record.Name, "Start Stream") || platform::EqualsNoCase(record.Name, "Stop Stream") ||
        platform::EqualsNoCase(record.Name, "Set TG Stream")) {
      slot = 0;
    } else if (platform::EqualsNoCase(record.Name, "CONFIGURE DATA PORT")) {
      slot = 4;
    }
    if (slot >= 0) visit(record.ParameterValue[static_cast<size_t>(slot)]);
  }
}

bool Names(const std::string& value, int64_t set, int64_t stream) {
  int64_t s = 0;
  int64_t n = 0;
  size_t length = 0;
  return scriptfile::ParseStreamReference(value, s, n, length) && s == set && n == stream;
}

}  // namespace

std::string StreamReferenceName(int64_t set, int64_t stream, const std::string& name) {
  return std::string(1, static_cast<char>('A' + set)) + std::to_string(stream) + " - " + name;
}

int64_t CountReferences(const std::vector<MsgEvent>& operations, const std::vector<Content>& contents, int64_t set,
                        int64_t stream) {
  int64_t count = 0;
  auto visit = [&](const std::string& value) { count += Names(value, set, stream) ? 1 : 0; };
  ForEachReference(operations, visit);
  ForEachReference(contents, visit);
  return count;
}

bool RemoveStreamFromSet(StreamCollection& collection, int64_t set, int64_t stream, std::vector<MsgEvent>& operations,
                         std::vector<Content>& contents) {
  if (stream < 0 || stream >= static_cast<int64_t>(collection.DataStream.size())) return false;
  collection.DataStream.erase(collection.DataStream.begin() + stream);
  collection.iNumberOfStream = static_cast<int64_t>(collection.DataStream.size());
  for (size_t i = 0; i < collection.DataStream.size(); ++i) {
    Stream& d = collection.DataStream[i];
    d.ID = static_cast<uint8_t>(i & 0xFF);
    d.SlotColor = i < Module1::ColorSet.size() ? Module1::ColorSet[i] : 0;
  }
  bool changed = false;
  auto visit = [&](std::string& value) {
    int64_t s = 0;
    int64_t n = 0;
    size_t length = 0;
    if (!scriptfile::ParseStreamReference(value, s, n, length) || s != set || n < stream) return;
    if (n == stream) {
      value = "NONE";
    } else {
      value = value.substr(0, 1) + std::to_string(n - 1) + value.substr(length);
    }
    changed = true;
  };
  ForEachReference(operations, visit);
  ForEachReference(contents, visit);
  return changed;
}

}  // namespace plomar::streameditor
