// The finalized script window's saves and sends.
#include "plomar/generation/script_view_send.h"

#include <exception>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/ui/core/dialogs.h"

namespace plomar::generation {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> SaveDialog(const char* typeName, std::vector<std::string> extensions,
                                   const std::string& proposed) {
  const std::string chosen = ui::GetDialogs().SaveFile("", {{typeName, std::move(extensions)}}, proposed, "");
  if (chosen.empty()) return std::nullopt;
  return fs::path(chosen);
}

// default.xml and the analyzer's command file are names of the program's
// own: a link, a FIFO or a device there is replaced by the rename, and only
// a regular file made read-only (or a folder that takes no file) refuses.
bool OwnNameWritable(const fs::path& file) { return platform::IsForeignAtName(file) || platform::CanWriteFile(file); }

void SaveFailed(const ScriptViewMain& main) {
  if (!main.RemoteCommandRunning()) ui::MsgBox(kSaveUnavailableMessage);
}

// The LoadXML line into the analyzer's command file; default.xml stands.
SendResult HandOverDefaultXml(ScriptViewMain& main) {
  const fs::path command = AnalyzerCommandFile();
  main.SetCommandFile(command);
  // A read-only command file would be replaced by the rename: refuse it as
  // the analyzer's side would.
  const int32_t result =
      OwnNameWritable(command) ? HandOverLine(kLoadDefaultXmlLine, main.HandOverPolling()) : kLinkNotWritable;
  if (result == 0) return SendResult::kSent;
  if (result == kLinkBusy) {
    ui::MsgBox(kAnalyzerBusyMessage);
    return SendResult::kAnalyzerBusy;
  }
  if (result == kLinkNoAnswer) {
    ui::MsgBox(kAnalyzerNotTakenLine);
    return SendResult::kAnalyzerNoTake;
  }
  ui::MsgBox(kCommandFileUnavailableMessage);
  return SendResult::kCommandNotWritable;
}

// The menu's regeneration: the window's path of the run (PINGs with the box
// ticked), the traffic XML into default.xml. A read-only default.xml counts
// as one that cannot be written, after the XML was generated.
struct Regeneration {
  int result = 0;
  bool writerRan = false;
  GenerationOutput output;
};

Regeneration Regenerate(ScriptViewMain& main) {
  Regeneration r;
  const fs::path file = DefaultXmlFile();
  const GenerationWriter writer = [&](GenerationSnapshot& snapshot, GenerationOutput& output) {
    r.writerRan = true;
    // Looked at when the file would be written, not when the run was asked for.
    const bool writable = OwnNameWritable(file);
    const int result = TrafficXmlWriter(writable ? std::optional(file) : std::nullopt)(snapshot, output);
    if (result != 0 || writable) return result;
    output.failure = "The traffic XML cannot be written to " + file.string();
    return kXmlFileFailed;
  };
  try {
    GenerationSnapshot snapshot = main.SendSnapshot();
    r.result = RunGeneration(snapshot, GenerationPath::kFinalizedWindow, writer, r.output);
  } catch (const std::exception& e) {
    r.output.failure = e.what();
    r.result = kStageOperations;
  }
  return r;
}

std::string FailureMessage(const Regeneration& r) {
  std::string text;
  if (!r.writerRan) {
    text = "The script could not be generated";
  } else {
    text = "The XML generation failed at stage " + std::to_string(r.result);
  }
  if (!r.output.failure.empty()) text += ": " + r.output.failure;
  return text + ". Nothing was sent to the traffic generator.";
}

}  // namespace

std::string ProposedXmlName(const std::optional<fs::path>& fileToSave) {
  if (!fileToSave) return "script.xml";
  std::string name = fileToSave->filename().string();
  const size_t at = platform::FindNoCase(name, "lst");
  if (at != std::string::npos) name.replace(at, 3, "xml");
  return name;
}

bool SaveAsScriptFile(ScriptViewMain& main) {
  const std::optional<fs::path> file = SaveDialog(kScriptFileTypeName, {"lst", "txt"}, kProposedScriptName);
  if (!file) {
    scriptfile::FinalizedFileSave(main.ScriptFiles(), nullptr, main.Today());  // writes nothing
    return true;
  }
  if (!platform::CanWriteFile(*file)) {
    SaveFailed(main);
    return false;
  }
  // A file that cannot be finished is reported by the writer itself.
  return scriptfile::FinalizedFileSave(main.ScriptFiles(), &*file, main.Today()) == 0;
}

bool SaveXmlScript(ScriptViewMain& main, const std::vector<std::string>& xml) {
  const std::optional<fs::path> file = SaveDialog(kXmlFileTypeName, {"xml"}, ProposedXmlName(main.FileToSave()));
  if (!file) return true;
  if (!platform::CanWriteFile(*file) || !platform::WriteLinesAtomic(*file, xml)) {
    SaveFailed(main);
    return false;
  }
  return true;
}

SendResult SendXmlButton(ScriptViewMain& main, const std::vector<std::string>& xml) {
  const fs::path file = DefaultXmlFile();
  if (!OwnNameWritable(file) || !platform::WriteLinesAtomic(file, xml)) {
    ui::MsgBox(kDefaultXmlUnavailableMessage);
    return SendResult::kXmlNotWritable;
  }
  return HandOverDefaultXml(main);
}

SendResult SendXmlMenu(ScriptViewMain& main, const std::function<void()>& closeWindow) {
  Regeneration r;
  {
    GenerationClaim claim;
    if (!claim.held()) {
      ui::MsgBox(kGenerationActiveMessage);
      return SendResult::kGenerationActive;
    }
    r = Regenerate(main);
  }
  // A whole document replaces the last generation's lines, written or not.
  if (r.writerRan && (r.result == 0 || r.result == kXmlFileFailed)) main.StoreXml(r.output.xml.Lines());
  if (closeWindow) closeWindow();
  if (r.result == kXmlFileFailed) {
    ui::MsgBox(kDefaultXmlUnavailableMessage);
    return SendResult::kXmlNotWritable;
  }
  // The analyzer would play the previous default.xml: send nothing.
  if (r.result != 0) {
    ui::MsgBox(FailureMessage(r));
    return SendResult::kGenerationFailed;
  }
  return HandOverDefaultXml(main);
}

}  // namespace plomar::generation
