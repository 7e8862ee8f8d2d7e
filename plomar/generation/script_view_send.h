#pragma once
// The finalized script window's save and send actions, without the window:
// saving the current script or the last generation's XML under a name the
// user picks, and handing the XML to the analyzer, either as last generated
// (the button) or generated again from the current script (the menu item).
// File dialogs and messages go through plomar::ui::GetDialogs(); what the
// actions need of the main window comes through ScriptViewMain.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plomar/files/script_file.h"
#include "plomar/files/scriptfile_host.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_run.h"

namespace plomar::generation {

// A chosen file that cannot be created or written (read-only, locked, no
// folder).
inline constexpr const char* kSaveUnavailableMessage =
    "The file is unavailble for write transactions.  Check if it is not Read-Only or locked by another "
    "application.";
// default.xml cannot be created or written: nothing is sent.
inline constexpr const char* kDefaultXmlUnavailableMessage =
    "The file C:\\Qvo\\ZiravOvor\\tmp\\default.xml is unavailble for write transactions.  Check if it is not "
    "Read-Only or locked by another application.";
// The analyzer's command file cannot be written: nothing is sent.
inline constexpr const char* kCommandFileUnavailableMessage =
    "The file C:\\Qvo\\ZiravOvor\\tmp\\__cmd.txt is unavailble for write transactions.  Check if it is not "
    "Read-Only or locked by another application.";
// The analyzer still holds a command it has not taken: nothing is sent.
inline constexpr const char* kAnalyzerBusyMessage =
    "The analyzer did not take its previous command: the XML was not sent to the traffic generator.";
// The menu's send while a finalize run (or another generation) is going.
inline constexpr const char* kGenerationActiveMessage =
    "Another generation is running: wait until it has finished, then send again.";

// The dialogs' file types and the script file's proposed name.
inline constexpr const char* kScriptFileTypeName = "Event List";
inline constexpr const char* kXmlFileTypeName = "XML Script";
inline constexpr const char* kProposedScriptName = "EventList.lst";

// The save dialog's name for the XML: the script file's name (without its
// folder) with its first "lst", in any case, replaced by "xml"; "script.xml"
// when the script was never saved or loaded.
std::string ProposedXmlName(const std::optional<std::filesystem::path>& fileToSave);

// What the actions read and set in the main window.
class ScriptViewMain {
 public:
  virtual ~ScriptViewMain() = default;
  // flgRemoteCommandRunning non-zero: the saves show no message.
  virtual bool RemoteCommandRunning() const = 0;
  // FileToSave: none until the script was saved or loaded.
  virtual std::optional<std::filesystem::path> FileToSave() const = 0;
  // The main window's script file procedures, for Save As Script File.
  virtual scriptfile::ScriptFileHost& ScriptFiles() = 0;
  virtual scriptfile::Date Today() const = 0;
  // CmdFolderItem: both sends set it to the analyzer's command file.
  virtual void SetCommandFile(const std::filesystem::path& file) = 0;
  // The menu's send regenerates from this: the current script, the window's
  // settings (XML settings included), CB_PingInsert as ticked now and
  // strScriptVar as last stored (the field is not read again).
  virtual GenerationSnapshot SendSnapshot() = 0;
  // The menu's send generated a whole document: strXML takes its lines.
  virtual void StoreXml(const std::vector<std::string>& lines) = 0;
  // How long a hand-over waits for the analyzer to take an earlier command.
  virtual AnalyzerPolling HandOverPolling() const { return {}; }
};

// Save As Script File (button and menu): the save dialog, then the current
// script through the finalized window's FileSave. Cancel writes nothing. A
// target that cannot be written shows kSaveUnavailableMessage (nothing while
// a remote command runs). False after such a failure, else true.
bool SaveAsScriptFile(ScriptViewMain& main);

// Save XML Script (button and menu): the save dialog with ProposedXmlName,
// then xml (the window's copy of the last generation) one line each with
// CR LF, no byte-order mark, the file created anew. Cancel writes nothing.
// Failures as SaveAsScriptFile. False after a failure, else true.
bool SaveXmlScript(ScriptViewMain& main, const std::vector<std::string>& xml);

enum class SendResult {
  kSent,               // default.xml written and the LoadXML line handed over
  kXmlNotWritable,     // default.xml cannot be written (message shown)
  kCommandNotWritable, // the command file cannot be written (message shown)
  kAnalyzerBusy,       // an earlier command was not taken in time (message shown)
  kAnalyzerNoTake,     // the line was written but the analyzer did not take it (message shown)
  kGenerationActive,   // menu: another generation holds the models (message shown)
  kGenerationFailed,   // menu: the script could not be generated (message shown)
};

// The button's send: xml (the window's copy of the last generation, even
// after the script was edited) into default.xml, then the LoadXML line
// handed over. The window stays open.
SendResult SendXmlButton(ScriptViewMain& main, const std::vector<std::string>& xml);

// The menu's send: only while no other generation runs. Generates again on
// the calling thread (block expansion, flattening, analysis, SSPs, PINGs when
// CB_PingInsert is ticked, the traffic XML into default.xml), then
// closeWindow runs, then the outcome: a message, or the LoadXML line handed
// over. A generation that failed (an unclosed or nested Block Begin, a
// stage of the XML) is named in a message and nothing is sent.
// closeWindow does not run when another generation was active.
SendResult SendXmlMenu(ScriptViewMain& main, const std::function<void()>& closeWindow);

}  // namespace plomar::generation
