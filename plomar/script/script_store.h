#pragma once
// The script store: the script being edited, what finalization derives from
// it, the generator's channel contents, the event clipboard and the seven
// prototypes that operations and frames are copied from.
#include <cstdint>
#include <mutex>
#include <vector>

#include "plomar/model/criterion.h"
#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar::Messages {

extern std::vector<MsgEvent> EventList;
extern int64_t EventItemCount;
extern std::vector<MsgEvent> ScriptList;
extern int64_t ScriptListCount;
extern std::vector<Content> ChannelContent;
extern int64_t iStreamCount;
extern std::vector<MsgEvent> CopyList;
extern std::vector<MsgEvent> BlockList;
extern std::vector<ChannelLog> DataLog;

// Prototypes; only ever copied, never placed in a list or changed.
extern Frame DumSSP;
extern Frame DumPause;
extern Frame DumWrite;
extern Frame DumRead;
extern Frame DumPingCmd;
extern MsgEvent DumPing;
extern MsgEvent DumFrame;

// Serialises every reader and writer of the store; builders hold it for their
// whole run, the insertion step included. Recursive, since a builder's
// insertion step runs the script check, which reads the store.
std::recursive_mutex& StoreLock();

// Fills the seven prototypes (the main window does this once when it opens).
void CreatePrototypes();
// Fills them on first use, so no builder ever copies an empty prototype.
void EnsurePrototypes();
bool PrototypesCreated();

// Back to the state at program start: every list empty, counts 0,
// prototypes absent.
void ResetStore();

}  // namespace plomar::Messages
