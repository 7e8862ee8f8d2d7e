#pragma once
// Stream list upkeep and filing a stream into the library.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"
#include "plomar/script/script_store_view.h"
#include "plomar/files/stream_library.h"

namespace plomar::scriptfile {

// A stream reference "A12 - Name": set 0-3 and the stream's full index.
// False for "None", an empty text or a text that names no set.
bool ParseStreamReference(const std::string& reference, int64_t& set, int64_t& stream, size_t& length);

// Brings every "Set TG Stream" content shown in rows in line with the
// library definition it names; rows that are open are rebuilt.
void StreamListRefresh(std::vector<Content>& contents, const StreamSets& sets, ListRows& rows);

// Removes the content rows among selectedRows with their contents (entries
// 0 and 1 stay), renumbers the rows and selects the row that took the place
// of a single deleted one.
void DeleteSelectedStreams(std::vector<Content>& contents, ListRows& rows, const std::vector<int64_t>& selectedRows,
                           int64_t currentRow);

// Files a copy of stream into the set with its frame shape (or the first
// empty set, given that shape). Returns the set's letter and the stream's
// index ("C3"), or an empty text when no set can take it, also when the set
// of its shape is full (kMaxStreamsPerSet; a message says so). shown(set,
// interval) lets the library editor show the set.
std::string AddStreamToLibrary(StreamSets& sets, const Stream& stream,
                               const std::function<void(int64_t, int64_t)>& shown = {});

}  // namespace plomar::scriptfile

namespace plomar::scriptfile {

// The stream a slave's data port carries at the end of the script's register
// writes and frame-shape changes, with the directive's "KEY=VALUE;" items laid
// over the register values; a "Preset" stream when no frame-control write
// enabled the port.
Stream GetStreamInfo(const std::vector<MsgEvent>& events, int64_t slave, int64_t port, const std::string& directive);

}  // namespace plomar::scriptfile
