#pragma once
// One generation run on a snapshot of the script, the channel contents, the
// stream library, the devices and the window's settings, taken at the start,
// so that edits made meanwhile never mix into the run.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "plomar/generation/flatten.h"
#include "plomar/generation/traffic_xml.h"
#include "plomar/generation/xml_text.h"
#include "plomar/model/device.h"
#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"
#include "plomar/script/script_store_view.h"

namespace plomar::generation {

// Who runs the generation; decides which of the optional steps run.
enum class GenerationPath {
  kFinalize,         // finalize task: SSPs, PINGs when iInsertPing is not 0
  kRemote,           // own command file, code 8: as the finalize task
  kFinalizedWindow,  // SSPs, PINGs only with the main window's box ticked
  kAutomator,        // no SSP placement, no PING insertion
};

struct GenerationSnapshot {
  std::vector<MsgEvent> script;
  std::string scriptVar;        // the "Script Variables" text
  MacroSettings macroSettings;  // what a macro's frames are recomputed from
  std::vector<Content> contents;
  std::vector<StreamCollection> streams;  // sets A to D (and the unused fifth)
  std::vector<Device> devices;
  GenerationSettings settings;
  bool pingBoxTicked = false;  // CB_PingInsert
  std::vector<Criterion> scriptCriterions;
  // The window's settings that the traffic XML reads; TakeSnapshot fills
  // only iPCMFreq, the caller the rest.
  XmlSettings xml;
};

// Copies the store (under its lock), the given settings and script-variable
// text, and the macro settings of the registered view (defaults without one).
GenerationSnapshot TakeSnapshot(const GenerationSettings& settings, bool pingBoxTicked,
                                const std::string& scriptVar = {});

struct GenerationOutput {
  std::vector<MsgEvent> blockList;
  std::vector<MsgEvent> scriptList;
  std::vector<ChannelLog> dataLog;
  XmlLines xml;
  // Why the run stopped before the writer, empty otherwise; the caller
  // reports it (the run shows nothing).
  std::string failure;
};

// Result of a run whose script could not become a flat list (a Block Begin
// left open or opened inside another block, or more than kMaxFlatOperations
// entries): the stage code of the operations, as the writer would give for
// a failure among them. Nothing is written and Messages keeps its lists.
inline constexpr int kStageOperations = 6;

// The writer of the traffic XML (or of the direct-injection file): works on
// the snapshot, may set the tone ratios and generated flag of its contents,
// returns 0 or its stage code.
using GenerationWriter = std::function<int(GenerationSnapshot& snapshot, GenerationOutput& output)>;

// The traffic XML writer: the document of the snapshot and the run's flat
// list into output.xml, and into file when given (CR LF line ends). A text
// the analyzer would misread stops it; output.failure names it. progress,
// when given, follows the operation being written.
GenerationWriter TrafficXmlWriter(std::optional<std::filesystem::path> file,
                                  std::atomic<int64_t>* progress = nullptr);
// The same into a file that a save of the main window would refuse
// (platform::CanWriteFile: a device, a pipe, a read-only file, links
// followed): the XML is generated into output.xml only, the target stays as
// it was, and a run that would have given 0 gives kXmlFileFailed.
GenerationWriter CheckedTrafficXmlWriter(std::filesystem::path file);

// Runs block expansion, flattening, analysis, the optional steps of the path
// and the writer (0 without one). The flat list and channel logs go to Messages; on result 0
// the contents' N, M and flgFileIsGenerated go back to Messages::ChannelContent.
// flattened, when given, runs once the flat list stands (before analysis).
int RunGeneration(GenerationSnapshot& snapshot, GenerationPath path, const GenerationWriter& writer,
                  GenerationOutput& output, const std::function<void()>& flattened = {});

}  // namespace plomar::generation
