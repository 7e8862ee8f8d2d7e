// The finalize run, stage by stage.
#include "plomar/generation/finalize_run.h"

#include <exception>
#include <mutex>
#include <system_error>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "plomar/generation/bra_file.h"
#include "plomar/generation/direct_hex.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/script/script_store.h"

namespace plomar::generation {

namespace fs = std::filesystem;

fs::path DefaultXmlFile() { return platform::Folder("tmp") / "default.xml"; }
fs::path DirectHexFile() { return platform::Folder("tmp") / "DirectHEX.txt"; }

// The path is moved into the closure, so the writer does not depend on the caller's argument. The
// snapshot is not used: the lines come from the flat list already in output. A failed write leaves
// its text in output.failure, which RunFinalize posts to the log.
GenerationWriter DirectHexWriter(fs::path file) {
  return [file = std::move(file)](GenerationSnapshot&, GenerationOutput& output) {
    const int result = GenerateHEX(file, output.scriptList, static_cast<int64_t>(output.scriptList.size()));
    if (result == kHexWriteFailed) output.failure = "The direct-injection file " + file.string() + " cannot be written";
    return result;
  };
}

namespace {

constexpr size_t kFinalizeRunFeedPrefix = 10;  // "BRA: File="

// The count is tested before the third parameter is read. "BRA" may stand anywhere in that
// parameter; the full prefix is not checked.
bool IsBRAFeed(const Content& c) {
  return c.ParameterCount >= 3 && platform::FindNoCase(c.ParameterValue[2], "BRA") != std::string::npos;
}

// A .bra is written again when it is missing or older than its transactions,
// or is no regular file (a FIFO or a device is never handed to the analyzer
// as an image).
bool StillCurrent(const fs::path& bra, const fs::path& transactions) {
  if (!platform::IsRegularFile(bra)) return false;
  std::error_code e1, e2;
  const auto written = fs::last_write_time(bra, e1);
  const auto source = fs::last_write_time(transactions, e2);
  // Equal times count as current. If either time cannot be read, the file is treated as outdated
  // and written again.
  return !e1 && !e2 && written >= source;
}

}  // namespace

// Module1 carries the packets, blocks and slot map from one call to the next, since they are not
// passed as arguments; load, build, prepare and save must therefore keep this order for each
// content. A failure sets the status, posts its key and moves on, and a later success does not
// reset that status.
BRAStageResult RunBRAStage(std::vector<Content>& contents, bool alwaysWrite, const FinalizePost& post) {
  BRAStageResult result;
  for (Content& content : contents) {
    if (!IsBRAFeed(content)) continue;
    const std::string& feed = content.ParameterValue[2];
    // Cuts the prefix by length: "BRA: File=/tmp/a.xml" leaves "/tmp/a.xml". A feed no longer than
    // the prefix gives an empty path rather than an out-of-range substr.
    const std::string path(platform::Trim(feed.size() > kFinalizeRunFeedPrefix ? std::string_view(feed).substr(kFinalizeRunFeedPrefix) : ""));
    const fs::path transactions = platform::NativePath(path);
    // Counts from 1 and includes contents that fail later. RunFinalize uses the total to decide on
    // its pause.
    post("BRA_NewTransaction", int64_t{++result.transactions});
    post("BRA_XMLParsing", path);
    if (Module1::LoadBRAPackets(transactions) != 0) {
      result.status = -4;
      post("BRA_XMLParsingError", int64_t{0});
      continue;
    }
    const std::string& stream = content.ParameterValue[0];
    post("BRA_BlockGeneration", int64_t{0});
    const auto slave = static_cast<uint8_t>(Module1::GetSlaveAddress(stream) & 0xFF);
    const int64_t built = Module1::BuildBRABlocks(stream, slave);
    if (built == Module1::kBRAInvalidStream) {
      result.status = -1;
      post("BRA_StreamError", int64_t{0});
      continue;
    }
    if (built == Module1::kBRANoCapacity) {
      result.status = -1;
      post(kRunErrorKey, "Stream " + stream + " has no frame with room for a BRA block");
      continue;
    }
    // Here built is either the too-many-blocks code or the number of packets the stream cannot
    // carry, which goes into the message.
    if (built != 0) {
      result.status = -4;
      post(kRunErrorKey, built == Module1::kBRATooManyBlocks
                             ? std::string("The transactions need too many BRA blocks")
                             : std::to_string(built) + " packet(s) cannot be carried by stream " + stream);
      continue;
    }
    const std::string name = Module1::BRAFileName(path, stream);
    const fs::path bra = platform::NativePath(name);
    // Tested only after loading and building, so a transaction file that no longer parses or fits
    // its stream is reported even when its .bra is up to date. The flag must be set too: a file on
    // disk that no run has recorded is written again.
    if (content.flgFileIsGenerated != 0 && !alwaysWrite && StillCurrent(bra, transactions)) continue;
    if (!Module1::PrepareSlotMap(stream)) {
      result.status = -1;
      post("BRA_StreamError", int64_t{0});
      continue;
    }
    post("BRA_FileGeneration", name);
    if (Module1::SaveBRAFile(bra) != 0) {
      result.status = -4;
      // With the flag cleared, the next run cannot skip this content as current.
      content.flgFileIsGenerated = 0;
      post("BRA_FileGenerationError", int64_t{0});
      continue;
    }
    content.flgFileIsGenerated = 1;
  }
  return result;
}

FinalizeOutcome RunFinalize(FinalizeJob& job, const FinalizePost& post) {
  FinalizeOutcome out;
  GenerationSnapshot& snapshot = job.snapshot;
  try {
    GenerationWriter writer;
    switch (job.target) {
      case FinalizeTarget::kFinalizeOnly:
        // No file is named for this target; the XML lines shown later are taken from out.output.
        writer = TrafficXmlWriter(std::nullopt, job.progress);
        break;
      case FinalizeTarget::kSendToTG:
        writer = TrafficXmlWriter(DefaultXmlFile(), job.progress);
        break;
      case FinalizeTarget::kDirectPlay:
        writer = DirectHexWriter(DirectHexFile());
        break;
    }
    bool flattened = false;
    out.generation = RunGeneration(snapshot, GenerationPath::kFinalize, writer, out.output, [&] {
      // Records that the flat list was reached, which separates a failed expansion from a failed
      // writer further down.
      flattened = true;
      post("EventListOK", int64_t{0});
    });
    if (out.generation == 0) {
      // Posted for DIRECT PLAY as well, where the writer produced the hexadecimal file instead of
      // XML.
      post("XMLScriptOK", int64_t{0});
    } else if (!out.output.failure.empty()) {
      post(kRunErrorKey, out.output.failure);
    } else if (!flattened) {
      // This general text stands in only when generation stopped before the flat list was ready
      // and left no failure text.
      post(kRunErrorKey, "The script could not be generated");
    }
    // The BRA stage runs after a failed generation too, so its log is complete.
    out.bra = RunBRAStage(snapshot.contents, false, post);
    {
      // The store may have changed while the worker ran, so entries are matched by index up to the
      // shorter list and only the flag is copied, leaving other fields alone. Doing this ahead of
      // the gate keeps the record of files written in a run that fails.
      std::lock_guard lock(Messages::StoreLock());
      auto& live = Messages::ChannelContent;
      for (size_t k = 0; k < snapshot.contents.size() && k < live.size(); ++k) {
        live[k].flgFileIsGenerated = snapshot.contents[k].flgFileIsGenerated;
      }
    }
    if (out.generation != 0 || out.bra.status != 0) return out;  // the gate
    post("BRATransactionOK", int64_t{0});
    if (job.target != FinalizeTarget::kFinalizeOnly) {
      const std::string_view line =
          job.target == FinalizeTarget::kSendToTG ? kLoadDefaultXmlLine : kInjectDirectHexLine;
      out.handOver = HandOverLine(line, job.handOver);
      // The two known link results get their own texts; whatever else is not 0 is reported below
      // as an unwritable command file. All three return with completed still false.
      if (out.handOver == kLinkBusy) {
        post(kRunErrorKey, "The analyzer did not take its previous command: nothing was sent");
        return out;
      }
      if (out.handOver == kLinkNoAnswer) {
        post(kRunErrorKey, kAnalyzerNotTakenLine);
        return out;
      }
      if (out.handOver != 0) {
        post(kRunErrorKey, "The analyzer's command file cannot be written: nothing was sent");
        return out;
      }
    }
    out.completed = true;
    post("TaskOver", int64_t{0});
    // Keeps the window open two more seconds when BRA contents were handled. A job without a sleep
    // function goes straight on.
    if (out.bra.transactions > 0 && job.sleep) job.sleep(2000);
    post("CloseFinalize", int64_t{0});
    if (job.target == FinalizeTarget::kFinalizeOnly) {
      // The window reads this run's result, which a later run cannot change.
      auto shown = std::make_shared<FinalizedScript>();
      // Moving empties the list in out.output, so nothing after this point may read it there.
      // Publishing must come before "OpenScriptView", because the window fetches the published
      // script.
      shown->operations = std::move(out.output.scriptList);
      shown->xml = out.output.xml.Lines();
      PublishFinalizedScript(std::move(shown));
      post("OpenScriptView", int64_t{0});
    }
  } catch (const std::exception& e) {
    // Ends as at the gate: nothing handed over, the log says why.
    out.completed = false;
    post(kRunErrorKey, std::string("The generation stopped: ") + e.what());
  }
  return out;
}

}  // namespace plomar::generation
