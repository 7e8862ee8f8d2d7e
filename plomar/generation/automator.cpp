// The automator's run: clone, generate, preset-button file.
#include "plomar/generation/automator.h"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/generation/automator_xmp.h"
#include "plomar/generation/generation_run.h"
#include "plomar/model/module1.h"

namespace plomar::generation {
namespace fs = std::filesystem;

namespace {

// Ignores case and matches anywhere, not just at the end: "a.lst.bak" holds ".LST".
bool Holds(std::string_view text, std::string_view mark) {
  return platform::ToUpper(text).find(platform::ToUpper(mark)) != std::string::npos;
}

bool IsExistingFolder(const fs::path& p) {
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as no folder.
  return fs::is_directory(p, ec);
}

}  // namespace

// Copies the shared Module1 fields, item count included, so the run does not follow later changes
// to them.
AutomatorSettings TakeAutomatorSettings() {
  AutomatorSettings s;
  s.table = Module1::strAutomator;
  s.templateDir = Module1::TemplateDir;
  s.targetDir = Module1::TargetDir;
  s.templateDirItemCount = Module1::TemplateDirItemCount;
  return s;
}

// Each row replaces only its first hit, whatever the case: with "%a%" set to "1", "%a% %A%"
// becomes "1 %A%". Rows apply in table order, so a later row also sees text that an earlier one
// put in. The position is found in the upper-case copy and used in the original, which relies on
// both having the same length.
std::string ReplaceAutomatorTags(std::string line, const AutomatorTable& table) {
  for (const auto& row : table) {
    const std::string& tag = row[0];
    // Also skips rows with an empty tag, which would match at position 0 and put their value in
    // front of every line.
    if (tag.find('%') == std::string::npos) continue;
    const size_t at = platform::ToUpper(line).find(platform::ToUpper(tag));
    if (at != std::string::npos) line.replace(at, tag.size(), row[1]);
  }
  return line;
}

bool IsAutomatorTemplate(std::string_view name) {
  return Holds(name, ".LST") || Holds(name, ".XML") || Holds(name, ".SLB");
}

bool EntersXmlChain(std::string_view name) { return Holds(name, ".LST"); }

// "Main.lst" becomes "Main.xml" in the same folder. A name without ".LST" comes back unchanged and
// would point at the copy itself, so RunAutomator asks EntersXmlChain first.
fs::path AutomatorXmlPath(const fs::path& copy) {
  std::string name = copy.filename().string();
  const size_t at = platform::ToUpper(name).find(".LST");
  if (at != std::string::npos) name.replace(at, 4, ".xml");
  return copy.parent_path() / name;
}

bool CloneTemplate(const fs::path& from, const fs::path& to, const AutomatorTable& table) {
  // The target folder is the user's: a device or a pipe there is not replaced.
  if (!platform::CanWriteFile(to)) return false;
  std::vector<std::string> lines;
  // The template is read whole before anything is written, so an unreadable one leaves an existing
  // target file as it was.
  if (!platform::ReadLines(from, lines)) return false;
  platform::TextWriter out;
  for (const std::string& line : lines) out.Line(ReplaceAutomatorTags(line, table));
  return platform::AtomicWrite(to, out.str());
}

int WriteStoreScriptXml(const fs::path& xml, const GenerationSettings& settings, const XmlSettings& xmlSettings,
                        const std::string& scriptVar, std::string* why) {
  GenerationSnapshot snapshot = TakeSnapshot(settings, false, scriptVar);
  // Kept aside because the next line replaces all XML settings; the PCM frequency stays the one
  // TakeSnapshot found.
  const int64_t pcmFreq = snapshot.xml.iPCMFreq;
  snapshot.xml = xmlSettings;
  snapshot.xml.iPCMFreq = pcmFreq;
  GenerationOutput output;
  const int result = RunGeneration(snapshot, GenerationPath::kAutomator, CheckedTrafficXmlWriter(xml), output);
  if (why != nullptr) *why = output.failure;
  return result;
}

std::string AutomatorSummary(const AutomatorTally& t) {
  std::string out = std::to_string(t.items) + " files processed: " + std::to_string(t.copies) + " copied";
  // Shown whenever the option was found on during the run, even as "0 XML written".
  if (t.xml) out += ", " + std::to_string(t.xmlWritten) + " XML written";
  if (!t.failures.empty()) out += ", " + std::to_string(t.failures.size()) + " failed";
  return out;
}

std::string AutomatorFailureText(const AutomatorTally& t) {
  if (t.failures.empty()) return {};
  std::string out = AutomatorSummary(t) + ":";
  for (const std::string& f : t.failures) out += "\n" + f;
  return out;
}

// Goes through the templates by name: copy with tags replaced, then, with the XML option on, load
// the copy and write its XML. Automator.xmp, the summary and the list of failures follow. All
// contact with the host goes through CallOnUiThread. A stop is noticed between items and before
// the closing steps, and ends the run without a summary.
void RunAutomator(const AutomatorSettings& settings, const std::shared_ptr<AutomatorHost>& host,
                  const std::atomic<bool>* stop) {
  // Each step owns what it uses: a step posted by a worker that was stopped
  // meanwhile may still run on the UI thread after the worker has gone.
  auto status = [&host](const std::string& text) { ui::CallOnUiThread([host, text] { host->ShowStatus(text); }); };
  // The option is the user's to change while the run goes on: read anew
  // wherever it decides something.
  auto generateXml = [&host] {
    // Shared, so that a step running late still writes to live memory; until it has run, the
    // option counts as off.
    auto on = std::make_shared<bool>(false);
    ui::CallOnUiThread([host, on] { *on = host->GenerateXml(); });
    return *on;
  };
  // These early returns skip EndRun; Event_Run still posts RunEnded.
  if (settings.templateDir.empty() || settings.targetDir.empty()) return;
  // Copies into the template folder would replace the templates being read.
  if (SameFolder(settings.templateDir, settings.targetDir)) {
    status(std::string(kSameFoldersMessage));
    return;
  }
  const std::vector<fs::path> items = FolderItemsByName(settings.templateDir);
  const fs::path target = platform::Resolve(settings.targetDir);
  AutomatorTally tally;
  tally.items = settings.templateDirItemCount;
  // Entries past the count taken with the settings are left out: a count of 3 with 5 entries
  // handles the first 3. Folders and other skipped files use up places too.
  for (size_t i = 0; i < items.size() && static_cast<int64_t>(i) < settings.templateDirItemCount; ++i) {
    if (stop != nullptr && stop->load()) return;
    const fs::path& item = items[i];
    if (IsExistingFolder(item)) continue;
    const std::string name = item.filename().string();
    if (!IsAutomatorTemplate(name)) continue;
    const std::string line = std::to_string(i + 1) + " : " + name;
    status(line);
    const fs::path copy = target / name;
    if (!CloneTemplate(item, copy, settings.table)) {
      // The run ends here; the copies made so far stay.
      tally.failures.push_back(name + ": could not be copied");
      status(line + " could not be copied");
      // Leaves only the loop: Automator.xmp, EndRun and the failure list still follow, unlike
      // after a stop.
      break;
    }
    ++tally.copies;
    if (!generateXml()) continue;
    tally.xml = true;
    // The other templates, .XML and .SLB, are finished once copied.
    if (!EntersXmlChain(name)) continue;
    auto loaded = std::make_shared<bool>(false);
    ui::CallOnUiThread([host, copy, loaded] { *loaded = host->LoadCopy(copy); });
    if (!*loaded) {
      // Its XML would be the previous script's.
      tally.failures.push_back(name + ": not loaded as a script, no XML");
      status(line + " not loaded, no XML");
      continue;
    }
    const fs::path xml = AutomatorXmlPath(copy);
    auto why = std::make_shared<std::string>();
    ui::CallOnUiThread([host, xml, why] { *why = host->WriteXml(xml); });
    std::error_code ec;
    // An empty reason alone is not enough to count as written: the file must be there as well.
    if (why->empty() && !fs::is_regular_file(xml, ec)) *why = "no file was written";
    if (why->empty()) {
      ++tally.xmlWritten;
    } else {
      tally.failures.push_back(name + ": no XML, " + *why);
      status(line + " no XML");
    }
  }
  if (stop != nullptr && stop->load()) return;
  if (generateXml()) {
    tally.xml = true;
    status(std::string(kGeneratingXmp));
    if (!WriteAutomatorXmp(target)) tally.failures.push_back("Automator.xmp: could not be written");
  }
  ui::CallOnUiThread([host] { host->EndRun(); });
  status(AutomatorSummary(tally));
  if (!tally.failures.empty()) {
    // The text is built here and moved into the step, which therefore needs nothing from tally
    // when it runs.
    ui::CallOnUiThread([host, text = AutomatorFailureText(tally)] { host->ShowFailures(text); });
  }
}

// ---- the worker ----

// Passes the steps on while the owner has not stopped the run: a step
// posted before the stop may still run on the UI thread afterwards.
class Automator::Guarded : public AutomatorHost {
 public:
  // The flag is shared, so it can still be read after the Automator has gone. The host is a plain
  // reference, so each method reads the flag first, at the time the step runs and not when it was
  // posted.
  Guarded(AutomatorHost& host, std::shared_ptr<std::atomic<bool>> stopped)
      : host_(host), stopped_(std::move(stopped)) {}
  void ShowStatus(const std::string& text) override {
    if (!*stopped_) host_.ShowStatus(text);
  }
  // Once stopped, the option reads as off and, below, a copy as not loaded, so RunAutomator takes
  // its ordinary way round the remaining work.
  bool GenerateXml() override { return !*stopped_ && host_.GenerateXml(); }
  bool LoadCopy(const fs::path& copy) override { return !*stopped_ && host_.LoadCopy(copy); }
  std::string WriteXml(const fs::path& xml) override {
    // The text must not be empty, because RunAutomator takes an empty reason as success.
    return *stopped_ ? std::string("the run was stopped") : host_.WriteXml(xml);
  }
  void ShowFailures(const std::string& text) override {
    if (!*stopped_) host_.ShowFailures(text);
  }
  void EndRun() override {
    if (!*stopped_) host_.EndRun();
  }
  void RunEnded() override {
    if (!*stopped_) host_.RunEnded();
  }

 private:
  AutomatorHost& host_;
  std::shared_ptr<std::atomic<bool>> stopped_;
};

Automator::Automator(AutomatorHost& host) : host_(host) {}

// The worker uses settings_ and host_, so it has to end before the members go.
Automator::~Automator() { StopAndJoin(); }

// Refuses while a run is on. Otherwise it joins the finished worker first, then stores the
// settings and lowers the flag before Start; a flag still raised would end the new run at its
// first item.
bool Automator::Begin(AutomatorSettings settings) {
  if (Running()) return false;
  Join();
  settings_ = std::move(settings);
  stopped_->store(false);
  Start();
  return true;
}

void Automator::StopAndJoin() {
  // Raised before the wait, so the worker can leave at its next check instead of going through all
  // remaining templates.
  stopped_->store(true);
  Kill();
  Join();
}

void Automator::Event_Run() {
  // The guard holds the flag itself: posted steps may outlive this run.
  auto host = std::make_shared<Guarded>(host_, stopped_);
  RunAutomator(settings_, host, stopped_.get());
  // Posted however RunAutomator returned, early returns included; after a stop the guard drops it.
  ui::CallOnUiThread([host] { host->RunEnded(); });
}

}  // namespace plomar::generation
