// One generation run on a snapshot taken at its start.
#include "plomar/generation/generation_run.h"

#include <mutex>
#include <string>

#include "platform/files.h"
#include "plomar/generation/block_expansion.h"
#include "plomar/model/module1.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"

namespace plomar::generation {

// One lock spans all the copies, so script, contents and streams come from the same moment with
// respect to other holders of the store's lock.
GenerationSnapshot TakeSnapshot(const GenerationSettings& settings, bool pingBoxTicked,
                                const std::string& scriptVar) {
  GenerationSnapshot s;
  std::lock_guard lock(Messages::StoreLock());
  s.script = Messages::EventList;
  s.scriptVar = scriptVar;
  if (const ScriptView* view = Messages::View()) s.macroSettings = view->Settings();
  s.contents = Messages::ChannelContent;
  // A null set becomes an empty collection instead of being skipped, so each set keeps its index:
  // with the second one null, streams[1] is empty and streams[2] is still the third.
  for (const auto& set : Module1::Streams) s.streams.push_back(set ? *set : StreamCollection{});
  s.devices = Module1::Devices;
  s.settings = settings;
  s.pingBoxTicked = pingBoxTicked;
  s.scriptCriterions = Module1::ScriptCriterions;
  s.xml.iPCMFreq = Module1::iPCMFreq;
  return s;
}

GenerationWriter TrafficXmlWriter(std::optional<std::filesystem::path> file, std::atomic<int64_t>* progress) {
  // The returned writer owns its path but only borrows progress, which must outlive every call.
  // The source holds pointers into snapshot and output, so both must stay in place until
  // GenerateXML returns.
  return [file = std::move(file), progress](GenerationSnapshot& snapshot, GenerationOutput& output) {
    XmlSource source;
    source.scriptList = &output.scriptList;
    source.contents = &snapshot.contents;
    source.streams = &snapshot.streams;
    source.devices = &snapshot.devices;
    source.scriptCriterions = &snapshot.scriptCriterions;
    source.dataLog = &output.dataLog;
    source.settings = &snapshot.xml;
    source.generation = &snapshot.settings;
    source.currentEvent = progress;
    return GenerateXML(source, output.xml, file, &output.failure);
  };
}

GenerationWriter CheckedTrafficXmlWriter(std::filesystem::path file) {
  return [file = std::move(file)](GenerationSnapshot& snapshot, GenerationOutput& output) {
    // Looked at when the file would be written, not when the run was asked for.
    const bool writable = platform::CanWriteFile(file);
    const int result = TrafficXmlWriter(writable ? std::optional(file) : std::nullopt)(snapshot, output);
    // A failure of the generation itself keeps its own code and text; only a run that gave 0
    // without a writable file is turned into kXmlFileFailed.
    if (result != 0 || writable) return result;
    output.failure = "The traffic XML cannot be written to " + file.string();
    return kXmlFileFailed;
  };
}

int RunGeneration(GenerationSnapshot& snapshot, GenerationPath path, const GenerationWriter& writer,
                  GenerationOutput& output, const std::function<void()>& flattened) {
  const GenerationSettings& settings = snapshot.settings;
  output.failure.clear();
  const BlockExpansion blocks = ExpandBlocks(snapshot.script, snapshot.scriptVar, [&](MsgEvent& e) {
    // The stream library is read under the store's lock, as the snapshot was.
    std::lock_guard lock(Messages::StoreLock());
    // The settings come from the snapshot, not the registered view, so a change made during the
    // run does not reach the macro's frames.
    SetMacroParameters(e, snapshot.macroSettings);
  }, output.blockList);
  if (!blocks.ok()) {
    output.failure = blocks.Describe();
    return kStageOperations;
  }
  // A count the analyzer would wrap, saturate or ignore never plays as another one.
  if (std::string refused = RefusedCount(output.blockList, &snapshot.script); !refused.empty()) {
    output.failure = std::move(refused);
    return kStageOperations;
  }
  // The lists are built in output, so a refusal here returns with the lists in Messages as they
  // were.
  if (!GenerateScript(output.blockList, settings, output.scriptList, output.dataLog)) {
    output.failure = "The flattened script would hold more than " + std::to_string(kMaxFlatOperations) +
                     " operations: a Frame Start repeats too often under an SSP period";
    return kStageOperations;
  }
  if (flattened) flattened();
  AnalyzeScript(output.scriptList, settings, output.dataLog);
  bool ping = false;
  switch (path) {
    case GenerationPath::kFinalize:
    case GenerationPath::kRemote:
      ping = settings.iInsertPing != 0;
      break;
    case GenerationPath::kFinalizedWindow:
      ping = snapshot.pingBoxTicked;
      break;
    case GenerationPath::kAutomator:
      break;
  }
  if (path != GenerationPath::kAutomator) SetSSP(output.scriptList);
  if (ping) InsertPing(output.scriptList, settings);
  {
    // Copied, not moved, because the writer still reads output. The lists are published before the
    // writer runs, so they stay in Messages even when it fails, and the lock is released before
    // the writer starts.
    std::lock_guard lock(Messages::StoreLock());
    Messages::BlockList = output.blockList;
    Messages::ScriptList = output.scriptList;
    Messages::ScriptListCount = static_cast<int64_t>(output.scriptList.size());
    Messages::DataLog = output.dataLog;
  }
  const int result = writer ? writer(snapshot, output) : 0;
  if (result != 0) return result;
  std::lock_guard lock(Messages::StoreLock());
  auto& live = Messages::ChannelContent;
  // Entries are matched by index up to the shorter list, as the live one may have changed size: 8
  // in the snapshot and 6 live copy 0 to 5. Only these three fields go back, so other edits made
  // meanwhile survive.
  for (size_t k = 0; k < snapshot.contents.size() && k < live.size(); ++k) {
    live[k].N = snapshot.contents[k].N;
    live[k].M = snapshot.contents[k].M;
    live[k].flgFileIsGenerated = snapshot.contents[k].flgFileIsGenerated;
  }
  return 0;
}

}  // namespace plomar::generation
