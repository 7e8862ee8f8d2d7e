#pragma once
// The finalize run of FINALIZE, SEND TO TG and DIRECT PLAY: the generation on
// the window's snapshot, the BRA files of the streams fed by transaction
// files, and the hand-over of its line to the analyzer. It runs on a worker
// and reports each stage as one key and one value, in order, for the UI.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_run.h"
#include "plomar/model/stream_collection.h"

namespace plomar::generation {

enum class FinalizeTarget : int { kSendToTG = 0, kFinalizeOnly = 1, kDirectPlay = 2 };

using FinalizeValue = std::variant<int64_t, std::string>;
using FinalizePost = std::function<void(const std::string& key, const FinalizeValue& value)>;

// A failure the stage keys do not name (a Block Begin left open, a stream
// that cannot carry a transaction, a hand-over that could not be made); its
// value is the text the log shows.
inline constexpr const char* kRunErrorKey = "RunError";

// The files the run writes and the lines that name them to the analyzer.
std::filesystem::path DefaultXmlFile();    // <base>/tmp/default.xml
std::filesystem::path DirectHexFile();     // <base>/tmp/DirectHEX.txt

// The direct-injection writer as a generation writer.
GenerationWriter DirectHexWriter(std::filesystem::path file);

// Result of the BRA stage: 0, -1 (a stream named by a content does not exist
// or cannot carry it) or -4 (a transaction or BRA file failed); the last
// failing content decides.
struct BRAStageResult {
  int status = 0;
  int transactions = 0;
};

// For each content fed by a BRA transaction file ("BRA: File=<path>", in any
// case): reads the packets, builds the blocks for its stream and writes the
// stream's .bra. A .bra already written is kept unless alwaysWrite, the file
// is missing, or it is older than its transaction file. Sets each content's
// flgFileIsGenerated; a failing content does not stop the others.
BRAStageResult RunBRAStage(std::vector<Content>& contents, bool alwaysWrite, const FinalizePost& post);

struct FinalizeJob {
  FinalizeTarget target = FinalizeTarget::kFinalizeOnly;
  GenerationSnapshot snapshot;               // taken on the UI thread at the press
  std::function<void(int ms)> sleep;         // the worker's own sleep
  AnalyzerPolling handOver;                  // the bounded wait of the hand-over
  std::atomic<int64_t>* progress = nullptr;  // the operation the XML writer is at
};

struct FinalizeOutcome {
  int generation = 0;       // the writer's result (or the expansion's stage)
  BRAStageResult bra;
  int32_t handOver = 0;     // 0, kLinkBusy, kLinkNotWritable or kLinkNoAnswer
  bool completed = false;   // passed the gate and handed over
  // Flat list and XML lines of this run; for kFinalizeOnly the flat list
  // moves to the finalized-script window (LastFinalizedScript).
  GenerationOutput output;
};

// The whole run. Posts, in order: "EventListOK", "XMLScriptOK" (when the
// writer succeeded), the BRA stage's keys, then either nothing more (some
// stage failed: the gate) or "BRATransactionOK", "TaskOver", "CloseFinalize"
// and, for kFinalizeOnly, "OpenScriptView". Writes the flags of the contents
// back to the store.
FinalizeOutcome RunFinalize(FinalizeJob& job, const FinalizePost& post);

}  // namespace plomar::generation
