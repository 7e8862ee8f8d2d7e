#pragma once
// The script automator: copies every template of a folder into a target
// folder with the tags of its table replaced, has each copied script turned
// into traffic XML beside it, and writes the preset-button file of the
// XML files for the analyzer. The run is a worker; what touches a window
// runs on the UI thread through the host, one step after the other, while
// the worker waits.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/generation/automator_definition.h"
#include "plomar/generation/flatten.h"
#include "plomar/generation/traffic_xml.h"
#include "plomar/ui/core/task.h"

namespace plomar::generation {

// What a run works on, copied when it starts: edits meanwhile never mix in.
// The XML option is not among them: the run asks the host for it at every
// copy and once more for the preset-button file.
struct AutomatorSettings {
  AutomatorTable table;
  std::filesystem::path templateDir;
  std::filesystem::path targetDir;
  int64_t templateDirItemCount = 0;
};

// The settings of Module1.
AutomatorSettings TakeAutomatorSettings();

// The line with, row after row, the first occurrence of each row's tag
// replaced by its value; tags without "%" take no part. Letter case is
// ignored when a tag is searched.
std::string ReplaceAutomatorTags(std::string line, const AutomatorTable& table);

// A name holding ".LST", ".XML" or ".SLB" in any letter case is a template.
bool IsAutomatorTemplate(std::string_view name);
// Only a copy whose name holds ".LST" becomes traffic XML.
bool EntersXmlChain(std::string_view name);
// The copy's path with the ".lst" mark of its name made ".xml"; folders
// are left as they are.
std::filesystem::path AutomatorXmlPath(const std::filesystem::path& copy);

// Copies a template line by line with the tags replaced, CR LF after every
// line; false when the template cannot be read or the copy not written, also
// when `to` is no writable regular file (a device, a pipe: left as it is).
bool CloneTemplate(const std::filesystem::path& from, const std::filesystem::path& to, const AutomatorTable& table);

// The traffic XML of the script the store holds (the main window's) with
// its script variables, as a run writes it: no SSP placement, no PING
// insertion. 0, or the writer's stage code with `why` naming the cause;
// kXmlFileFailed, the file left as it is, for a device or a pipe at `xml`.
int WriteStoreScriptXml(const std::filesystem::path& xml, const GenerationSettings& settings,
                        const XmlSettings& xmlSettings, const std::string& scriptVar, std::string* why = nullptr);

// The steps of a run that touch windows; each is called on the UI thread.
class AutomatorHost {
 public:
  virtual ~AutomatorHost() = default;
  virtual void ShowStatus(const std::string& text) = 0;
  // The XML option as it stands now (the window's check box).
  virtual bool GenerateXml() = 0;
  // Makes the copy the main window's script; false when the loader refused it.
  virtual bool LoadCopy(const std::filesystem::path& copy) = 0;
  // Expands, flattens and analyses the loaded script and writes its XML;
  // empty when it was written, else why not.
  virtual std::string WriteXml(const std::filesystem::path& xml) = 0;
  // The run's end when anything failed: each failure with its reason.
  virtual void ShowFailures(const std::string& /*text*/) {}
  // Closes the finalized-script window and leaves the main window blank.
  virtual void EndRun() = 0;
  // The worker's run is over, however it ended (not after a stop).
  virtual void RunEnded() {}
};

// Status texts of a run besides "<i> : <name>" and "<n> files processed".
inline constexpr std::string_view kGeneratingXmp = "Generating Automator.xmp...";
inline constexpr std::string_view kSameFoldersMessage =
    "Error: The targets directory must be different from the Prototypes directory";

// What a run did, for its closing status.
struct AutomatorTally {
  int64_t items = 0;  // template-folder items
  int64_t copies = 0;
  int64_t xmlWritten = 0;
  bool xml = false;  // the XML option was on for a copy or the preset file
  std::vector<std::string> failures;  // "<name>: <reason>"
};
// "5 files processed: 4 copied, 2 XML written, 1 failed"; the counts of XML
// only with the option on, the failures only when there were some.
std::string AutomatorSummary(const AutomatorTally& tally);
// The failures, one a line, under a heading; empty when there were none.
std::string AutomatorFailureText(const AutomatorTally& tally);

// One whole run on the calling thread. Host steps go through
// ui::CallOnUiThread. `stop`, when set, ends the walk before the next item;
// the end steps are then left out.
void RunAutomator(const AutomatorSettings& settings, const std::shared_ptr<AutomatorHost>& host,
                  const std::atomic<bool>* stop = nullptr);

// The run as a worker of its window: one at a time, stopped and joined when
// the window closes, nothing shown after that.
class Automator : public ui::Thread {
 public:
  explicit Automator(AutomatorHost& host);
  ~Automator() override;

  // Starts a run on a copy of the settings; false while one runs.
  bool Begin(AutomatorSettings settings);
  bool Running() const { return GetState() != State::NotRunning; }
  // Called on the UI thread when the window closes: the run ends after the
  // file it works on (a step it waits for is left), and is joined.
  void StopAndJoin();

 protected:
  void Event_Run() override;

 private:
  // Host wrapper that drops steps once the owner has stopped the run.
  class Guarded;
  AutomatorHost& host_;
  AutomatorSettings settings_;
  std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace plomar::generation
