/*
 * Carries out the file, import, preset, settings, help and dump commands of the frame's menu. Bind
 * connects the menu ids to the handlers; a typical handler asks for a path, checks that no capture
 * or file job is in the way, hands the work to the program's command backend and then updates
 * title, settings and views. OpenTrace is the shared way in for a chosen trace and for one taken
 * out of a viewer file, while SaveTarget serves both save commands. The canvas, the command
 * backend and the strip may be absent, so they are tested before use. Refusals and failures are
 * mostly told through UserPrompts.
 */
#include "nelvo/gui/frame/file_menu.h"

#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/html/helpctrl.h>

#include <filesystem>
#include <memory>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/app/debug_dump.h"
#include "nelvo/backend/app/file_commands.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/app/settings_update_check.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/views/frame/preset_file.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/dialogs/vcd_label_sel.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/import_commands.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/preset_dialogs.h"
#include "nelvo/gui/frame/regular_file_handler.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo::gui {
namespace {

namespace fs = std::filesystem;

// Results of the backend's open and import calls. SaveTraceAs reports a busy file thread with -2
// instead, so this constant does not fit there.
constexpr int kFileJobBusy = -8;
constexpr int kNoFileToRead = -4;
constexpr const char* kTraceWildcard = "ZiravOvor trace files (.ktr)|*.ktr";
constexpr const char* kVsfWildcard = "ZiravOvor Vistrel files (.vsf)|*.vsf";
constexpr const char* kProfileWildcard = "SlimBus Data Profiles (.sdp)|*.sdp";

// The last help controller made; each help command makes a new one.
std::unique_ptr<wxHtmlHelpController> g_help;

// The directory part of a path: "/data/run.ktr" gives "/data", and a bare "run.ktr" gives an empty
// string.
std::string Folder(const std::string& path) { return fs::path(path).parent_path().string(); }

// The format must hold exactly one %s, which takes the value as wide text; the result is UTF-8
// again.
std::string Text(const char* format, const std::string& value) {
  return wxString::Format(format, WxText(value)).utf8_string();
}

}  // namespace

// Only stores what it is given; strip and right may be null, and the handlers that use them check.
// No command works until Bind has run.
FileMenu::FileMenu(FrameHost& frame, MyTopLabels* strip, MyRightLabels* right)
    : frame_(frame), strip_(strip), right_(right) {}

// Handlers are bound on the frame's window with this as their target, so this object must stay
// alive while the window can still send menu events. A second call would bind the handlers again.
void FileMenu::Bind() {
  auto on = [this](void (FileMenu::*handler)(wxCommandEvent&), int id) {
    frame_.window().Bind(wxEVT_MENU, handler, this, id);
  };
  on(&FileMenu::OnOpenTrace, kIdOpenTrace);
  on(&FileMenu::OnSaveTrace, kIdSaveTrace);
  on(&FileMenu::OnWriteVsf, kIdWriteVsf);
  on(&FileMenu::OnReadVsf, kIdReadVsf);
  on(&FileMenu::OnImportLa, kIdImportLa);
  on(&FileMenu::OnImportVcd, kIdImportVcd);
  on(&FileMenu::OnOpenTraffic, kIdOpenTraffic);
  on(&FileMenu::OnOpenTraffic, kIdOpenTrafficAlt);
  on(&FileMenu::OnOpenGrabData, kIdOpenGrabData);
  on(&FileMenu::OnSaveDataProfile, kIdSaveDataProfile);
  on(&FileMenu::OnOpenDataProfile, kIdOpenDataProfile);
  // Relies on the preset ids being consecutive: OnOpenPresetFile turns the distance from the first
  // one into an index of its table.
  for (int id = kIdOpenXmlPresets; id <= kIdOpenDataPresets; ++id) on(&FileMenu::OnOpenPresetFile, id);
  on(&FileMenu::OnCreatePresetFile, kIdCreatePresetFile);
  BindImportCommands(frame_, strip_);
  on(&FileMenu::OnReadSettings, kIdReadSettings);
  on(&FileMenu::OnWriteSettings, kIdWriteSettings);
  on(&FileMenu::OnConfigIO, kIdConfigIO);
  on(&FileMenu::OnAbout, kIdAbout);
  on(&FileMenu::OnHelp, kIdHelp);
  on(&FileMenu::OnOpenManual, kIdManual1);
  on(&FileMenu::OnOpenManual, kIdManual2);
  on(&FileMenu::OnListErrors, kIdListErrors);
  for (int id : {kIdDumpIndex, kIdDumpSfsmc, kIdDumpSmc, kIdDumpSmcOnly, kIdDumpHistoryIndex, kIdDumpHistory,
                 kIdDumpDataProfile}) {
    on(&FileMenu::OnDump, id);
  }
}

// Callers take an empty result as "nothing chosen".
std::string FileMenu::Choose(const UserPrompts::FileRequest& request) {
  return Prompts().ChooseFile(&frame_.window(), request);
}

void FileMenu::Tell(const std::string& message, const std::string& caption) {
  Prompts().Tell(&frame_.window(), message, caption);
}

// Returns true when a capture is running, after telling the user, so a caller just returns.
// Without a command backend nothing can be running and the answer is false.
bool FileMenu::TellCaptureRuns(const std::string& caption) {
  ProgramCommandBackend* commands = frame_.commands();
  const std::string running = commands != nullptr ? commands->RunningCapture() : std::string();
  if (running.empty()) return false;
  Tell("No trace can be imported or opened while " + running + "; press STOP first.\n", caption);
  return true;
}

// Remembers the folder of a trace as the starting folder of the next trace dialog. Without a
// canvas the setting changes in memory only, since the canvas writes the settings.
void FileMenu::KeepTraceFolder(const std::string& path) {
  settings::Program().vmt_path = Folder(path);
  if (MyCanvas* canvas = frame_.canvas()) canvas->WriteSettings();
}

// The title is separate from the path because an imported viewer file is opened from a temporary
// trace but shown under the name the user chose. Returns true only if the backend gave 0; on any
// other result the title stays as it was.
bool FileMenu::OpenTrace(const std::string& path, const std::string& title) {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return false;
  // Checked here as well as in the menu handlers, because the capture state may differ once the
  // file dialog has closed and because other callers come straight to this method.
  if (TellCaptureRuns(path)) return false;
  const int result = commands->OpenTrace(path);
  if (result == kFileJobBusy) Tell(kBusyMessage, path);
  // A name that is no regular file is refused as a missing one, and the
  // shown trace stays.
  if (result == kNoFileToRead) SetRefusalNote("no file " + path);
  if (result != 0) return false;
  frame_.ShowFileTitle(title);
  return true;
}

// Unlike OpenTrace this neither checks for a capture nor changes the title; remembering the folder
// is left to OnOpenTraffic.
bool FileMenu::OpenTraffic(const std::string& path) {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return false;
  const int result = commands->OpenTraffic(path);
  if (result == kFileJobBusy) Tell(kBusyMessage, path);
  if (result == kNoFileToRead) SetRefusalNote("no file " + path);
  return result == 0;
}

void FileMenu::OnOpenTrace(wxCommandEvent&) {
  // Asked before the dialog opens, so the user does not pick a file only to be refused.
  if (TellCaptureRuns("Open ZiravOvor Trace")) return;
  const std::string path = Choose({"Open ZiravOvor Trace", settings::Program().vmt_path, "", kTraceWildcard});
  // The recent list and the stored folder change only after the trace was accepted.
  if (path.empty() || !OpenTrace(path, path)) return;
  if (MyCanvas* canvas = frame_.canvas()) canvas->AddRecentFile(path);
  KeepTraceFolder(path);
}

// Returns the path to write, or an empty string if the user cancelled the dialog or declined to
// overwrite; the callers then stop without a message.
std::string FileMenu::SaveTarget(const std::string& title, const std::string& wildcard, const std::string& extension) {
  UserPrompts::FileRequest request{title, settings::Program().vmt_path, "", wildcard, true};
  const std::string chosen = Choose(request);
  if (chosen.empty()) return {};
  // The extension is settled before the test for an existing file, so the question about
  // overwriting concerns the name that will really be written.
  const std::string target = SaveTargetName(chosen, extension).string();
  if (platform::Exists(target) &&
      !Prompts().Confirm(&frame_.window(), "Do you want to overwrite existing file?\n", target)) {
    return {};
  }
  return target;
}

void FileMenu::OnSaveTrace(wxCommandEvent&) {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return;
  if (ShowsLiveData(canvas::AnalyzerMode.load())) {
    Tell("No saving of ktr trace possible in Live View\n", "");
    return;
  }
  const std::string current = commands->CurrentTracePath().string();
  // A path of four characters or fewer counts as no trace: ".ktr" alone has 4 and stops here,
  // "a.ktr" has 5 and goes on.
  if (current.size() <= 4) return;
  const std::string target = SaveTarget(Text("Save ZiravOvor Trace (%s) as", current), kTraceWildcard, ".ktr");
  if (target.empty()) return;
  int result;
  {
    // The inner block ends the busy window as soon as the save returns, before a failure message
    // could appear over it.
    wxBusyInfo busy(WxText(Text("Saving current trace as %s, please wait ...", target)), &frame_.window());
    result = commands->SaveTraceAs(target);
  }
  if (result != 0) {
    // In this call -2 stands for a busy file thread; other nonzero results get the general failure
    // text.
    Tell(result == -2 ? kBusyMessage : Text("The trace could not be saved as %s.", target), target);
    return;
  }
  frame_.ShowFileTitle(target);
  KeepTraceFolder(target);
}

void FileMenu::OnWriteVsf(wxCommandEvent&) {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return;
  // The trace file is the last recording's, not the live view on screen.
  if (ShowsLiveData(canvas::AnalyzerMode.load())) {
    Tell("No saving of ktr trace possible in Live View\n", "");
    return;
  }
  const std::string current = commands->CurrentTracePath().string();
  if (current.size() <= 4) return;
  const std::string target = SaveTarget(Text("Save ZiravOvor Trace (%s) as", current), kVsfWildcard, ".vsf");
  if (target.empty()) return;
  // A trace being decoded or written is not copied half-done.
  if (commands->FileThreadBusy()) {
    Tell(kBusyMessage, target);
    return;
  }
  int done;
  {
    wxBusyInfo busy(WxText(Text("Saving current trace as %s, please wait ...", target)), &frame_.window());
    // The stored trace path may be relative, so it is resolved first, while the target is used as
    // chosen. Save reports success with 1, not with 0 as the backend calls do.
    done = Vsf().Save(platform::Resolve(current), target);
  }
  if (done != 1) {
    Tell("Failed to write vsf file\n", target);
    return;
  }
  frame_.ShowFileTitle(target);
  KeepTraceFolder(target);
}

// Unpacks the viewer file into the import trace, then opens that trace under the viewer file's
// name. Returns 1 when the trace was accepted and 0 on any refusal or failure, which the user has
// been told of or which OpenTrace has handled.
int FileMenu::ImportViewerFile(const std::string& path) {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return 0;
  if (TellCaptureRuns(path)) return 0;
  // The trace the viewer file holds replaces the file a job may be reading.
  if (commands->FileThreadBusy()) {
    Tell(kBusyMessage, path);
    return 0;
  }
  if (Vsf().Load(path, ViewerImportTrace()) != 1) {
    Tell("Failed to import vsf file\n", path);
    return 0;
  }
  // Needs the finished Load above, because the file opened here is the one Load has just written.
  if (!OpenTrace(ViewerImportTrace().string(), path)) return 0;
  // Stores the folder of the viewer file, not that of the temporary trace, so the next dialog
  // starts where the user was.
  KeepTraceFolder(path);
  return 1;
}

void FileMenu::OnReadVsf(wxCommandEvent&) {
  if (TellCaptureRuns("Open ZiravOvor Vistrel")) return;
  const std::string path = Choose({"Open ZiravOvor Vistrel", settings::Program().vmt_path, "", kVsfWildcard});
  if (path.empty()) return;
  if (MyCanvas* canvas = frame_.canvas()) canvas->AddRecentFile(path);
  ImportViewerFile(path);
}

// Brings strip, canvas and monitor in line with data just loaded. It does nothing at all if the
// strip or the canvas is missing.
void FileMenu::ShowImported(bool listKind4) {
  MyTopLabels* top = strip_;
  MyCanvas* canvas = frame_.canvas();
  if (top == nullptr || canvas == nullptr) return;
  if (listKind4) {
    // As a click on the list-kind button: kind 4 in view 5.
    wxCommandEvent click(wxEVT_BUTTON, views::kIdSynthetic);
    // ProcessEvent runs the handler at once instead of queuing the click, so the new list kind is
    // already set when ApplyMode and ReloadView run below.
    top->GetEventHandler()->ProcessEvent(click);
  }
  top->ApplyMode();
  top->UpdateDataConfig();
  canvas->ReloadView();
  frame_.RepaintMonitor();
  top->Refresh();
  frame_.window().Refresh();
  canvas->Update();
}

// Three outcomes: a decoded trace puts its path in the title; no trace but a failure text shows
// that text; neither leaves everything as it is, for instance when the caller has already reported
// a busy file thread.
void FileMenu::ShowImport(const ImportOutcome& imported, const std::string& path) {
  // Without a trace of its own the import leaves the title on the trace
  // still shown.
  if (imported.decoded) {
    frame_.ShowFileTitle(path);
  } else if (!imported.failure.empty()) {
    Tell(imported.failure, path);
  }
}

void FileMenu::OnImportLa(wxCommandEvent&) {
  // Nothing of the capture's view changes either.
  if (TellCaptureRuns("Import ZiravOvor LA file")) return;
  ProgramCommandBackend* commands = frame_.commands();
  const std::string path =
      Choose({"Import ZiravOvor LA file", platform::BaseFolder().string(), "", "ZiravOvor LA files|*.txt"});
  if (!path.empty() && commands != nullptr) {
    ImportOutcome imported;
    {
      wxBusyInfo busy("Importing LA data, please wait...", &frame_.window());
      imported = commands->ImportLa(path);
    }
    if (imported.result == kFileJobBusy) Tell(kBusyMessage, path);
    ShowImport(imported, path);
  }
  // Reached after a cancelled dialog or a failed import too, so the windows are refreshed in those
  // cases as well.
  ShowImported(false);
}

// The reader must stay open from Open to Close: its header supplies the names for the selector,
// the two picked indices are set on it, and only then does the backend read samples from it.
// Cancelling the selector skips the import but still closes the reader.
void FileMenu::OnImportVcd(wxCommandEvent&) {
  if (TellCaptureRuns("Import ZiravOvor VCD file")) return;
  ProgramCommandBackend* commands = frame_.commands();
  const std::string path =
      Choose({"Import ZiravOvor VCD file", platform::BaseFolder().string(), "", "ZiravOvor VCD files|*.vcd"});
  if (!path.empty() && commands != nullptr) {
    // Returns without ShowImported, so a refusal leaves the list kind and the views untouched,
    // whereas a cancelled choice goes on to the end.
    if (commands->FileThreadBusy()) {
      Tell(kBusyMessage, path);
      return;
    }
    Vcd2Sig reader;
    if (reader.Open(path) != 1) {
      Tell("Failed to read VCD file\n", path);
    } else {
      MyVcdLabelSel selector(&frame_.window(), "VCD label selector", wxDefaultPosition, wxSize(500, 350));
      // Has to follow the successful Open, because the lists are filled from the last VCD header
      // read.
      selector.BuildChoices();
      if (Prompts().ShowModal(selector) == wxID_OK) {
        reader.SetDataSignal(selector.GetDataChoice());
        reader.SetClockSignal(selector.GetClockChoice());
        ImportOutcome imported;
        {
          wxBusyInfo busy("Importing VCD data, please wait...", &frame_.window());
          imported = commands->ImportVcdSamples(reader, path);
        }
        ShowImport(imported, path);
      }
      reader.Close();
    }
  }
  // Passing true also switches the strip to the list kind used for imported VCD data, which the LA
  // import does not do.
  ShowImported(true);
}

void FileMenu::OnOpenTraffic(wxCommandEvent&) {
  const std::string path =
      Choose({"Open ZiravOvor Traffic", settings::Program().script_path, "", "ZiravOvor traffic files|*.xml"});
  // Folder and recent list are updated only when the backend accepted the file.
  if (path.empty() || !OpenTraffic(path)) return;
  settings::Program().script_path = Folder(path);
  if (MyCanvas* canvas = frame_.canvas()) {
    canvas->WriteSettings();
    canvas->AddRecentFile(path);
  }
}

// Unlike the other open commands, a cancelled dialog does not end this one: the path falls back to
// grabdata.bin in the tmp folder and the conversion goes on.
void FileMenu::OnOpenGrabData(wxCommandEvent&) {
  MyCanvas* canvas = frame_.canvas();
  if (canvas == nullptr) return;
  const fs::path tmp = platform::Folder("tmp");
  std::string path = Choose({"Open grabdata.bin", tmp.string(), "", "Grabdata.bin (.bin)|*.bin"});
  if (path.empty()) path = (tmp / "grabdata.bin").string();
  // A running capture owns the trace the conversion writes.
  BoardThread* thread = canvas->backend().board_thread();
  ProgramCommandBackend* commands = frame_.commands();
  // Any one of three states refuses the conversion: a running live view, a recording board thread,
  // or a file job still at work. A missing board thread or command backend counts as idle.
  if (canvas::LiveViewRunning.load() || (thread != nullptr && thread->Recording()) ||
      (commands != nullptr && commands->FileThreadBusy())) {
    Tell(kBusyMessage, path);
    return;
  }
  // Flags, counters and mode are reset before the job is posted, so that results of the conversion
  // do not mix with the previous state or get wiped by a late reset.
  canvas->ClearDeviceFlags();
  frame_.ShowFileTitle("grabdata.bin");
  canvas->ResetCounters();
  canvas::AnalyzerMode.store(0);
  if (strip_ != nullptr) strip_->ApplyMode();
  canvas->backend().PostFileJob(kFileJobConvertRawFile, path);
  if (strip_ != nullptr) strip_->Refresh();
  frame_.window().Refresh();
  canvas->Update();
}

void FileMenu::OnSaveDataProfile(wxCommandEvent&) {
  MyCanvas* canvas = frame_.canvas();
  UserPrompts::FileRequest request{"Save SlimBus Data Profile", platform::BaseFolder().string(), "what",
                                   kProfileWildcard, true};
  const std::string chosen = Choose(request);
  // Without a canvas nothing is written, even if a name was chosen.
  if (!chosen.empty() && canvas != nullptr) {
    const std::string target = SaveTargetName(chosen, ".sdp").string();
    wxBusyInfo busy("Reading, please wait...", &frame_.window());
    if (!data_profile::Save(target)) Tell(Text("The data profile could not be saved as %s.", target), target);
  }
  if (canvas != nullptr) canvas->Update();
}

void FileMenu::OnOpenDataProfile(wxCommandEvent&) {
  const std::string path = Choose({"Open SlimBus Data Profile", platform::BaseFolder().string(), "", kProfileWildcard});
  if (!path.empty()) {
    wxBusyInfo busy("Reading, please wait...", &frame_.window());
    if (!data_profile::Load(path)) Tell(Text("The data profile %s could not be read.", path), path);
  }
  ShowImported(false);
}

// Each table row ties a dialog to the setting that holds its file name and to the button set that
// shows it. The rows must keep the order of the menu ids.
void FileMenu::OnOpenPresetFile(wxCommandEvent& event) {
  auto& s = settings::Program();
  struct Kind {
    const char* title;
    const char* wildcard;
    // Points into the program settings, so assigning through it changes the setting itself.
    std::string* file;
    int set;
  };
  const Kind kinds[] = {
      {"Open XML script Play Buttons file", "XML script Play Buttons file (.xmp)|*.xmp", &s.xml_play_file,
       views::kSetXml},
      {"Open KTR Preset Buttons file", "KTR Preset Buttons file (.ktp)|*.ktp;*.vmp", &s.vmt_preset_file,
       views::kSetTrace},
      {"Open binary TG Play Buttons file", "TG Play Buttons file (.tgp)|*.tgp", &s.tg_play_file, views::kSetTg},
      {"Open Data Configuration Presets file", "Data Configuration Presets file (.dtp)|*.dtp", &s.data_preset_file,
       views::kSetData},
  };
  // The id's distance from kIdOpenXmlPresets selects the row: an id 2 above it gives index 2, the
  // TG buttons. Ids outside the four rows are ignored.
  const int index = event.GetId() - kIdOpenXmlPresets;
  if (index < 0 || index > 3) return;
  const Kind& kind = kinds[index];
  const std::string path = Choose({kind.title, platform::Folder("libs").string(), "", kind.wildcard});
  if (path.empty()) return;
  *kind.file = path;
  // ReloadSet is told only which set to load, not the path, so the setting has to hold the new
  // file name by now. Writing the settings afterwards keeps the choice.
  if (right_ != nullptr) right_->ReloadSet(kind.set);
  if (MyCanvas* canvas = frame_.canvas()) canvas->WriteSettings();
}

void FileMenu::OnCreatePresetFile(wxCommandEvent&) {
  // A local object suffices because the dialog is modal: ShowModal returns before it goes out of
  // scope.
  CreatePresetFileDlg dialog(nullptr, "Preset File Creation", wxDefaultPosition, wxSize(300, 160));
  Prompts().ShowModal(dialog);
}

void FileMenu::OnReadSettings(wxCommandEvent&) {
  if (MyCanvas* canvas = frame_.canvas()) canvas->ReadSettings();
}

void FileMenu::OnWriteSettings(wxCommandEvent&) {
  if (MyCanvas* canvas = frame_.canvas()) canvas->WriteSettings();
}

void FileMenu::OnConfigIO(wxCommandEvent&) {
  MyCanvas* canvas = frame_.canvas();
  BoardThread* thread = canvas != nullptr ? canvas->backend().board_thread() : nullptr;
  if (thread == nullptr || !thread->IsConnected()) return;
  thread->RequestConfigIO();
  // Holds the handler for 200 ms after the request, which is carried out by the board thread.
  platform::SleepMs(200);
}

void FileMenu::OnAbout(wxCommandEvent&) {
  Prompts().Tell(nullptr, settings::kVersionLine, "ZiravOvor tools");
  if (MyCanvas* canvas = frame_.canvas()) canvas->Update();
}

void FileMenu::OnHelp(wxCommandEvent&) {
  const fs::path book = platform::Folder("libs") / "help" / "Nelvo.hhp";
  // The toolkit's own notice for a missing book is a log window.
  if (!platform::Exists(book)) {
    Tell(Text("The help book %s is missing.", book.string()), "Help");
    return;
  }
  // The book and its pages are read as regular files only.
  UseRegularFileHandler();
  // Assigning the new controller destroys the one from the previous help command. The file handler
  // above has to be in place first, since AddBook already reads the book.
  g_help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
  g_help->AddBook(wxFileName(WxText(book.string())), true);
  g_help->DisplayContents();
}

void FileMenu::OnOpenManual(wxCommandEvent& event) {
  // Two menu ids share this handler; every id other than kIdManual1 gets the second manual.
  const char* name = event.GetId() == kIdManual1 ? "nelvo_manual.pdf" : "ziravovor_bus_manual.pdf";
  const fs::path manual = platform::BaseFolder() / "doc" / name;
  if (!platform::Exists(manual)) {
    Tell(Text("The manual %s is missing.", manual.string()), "Manual");
    return;
  }
  if (!platform::LaunchDocument(manual.string())) {
    Tell(Text("No program to show %s was found.", manual.string()), "Manual");
  }
}

void FileMenu::OnListErrors(wxCommandEvent&) {
  Prompts().Tell(nullptr, ErrorListText(g_decoderStats), "List of Errors");
}

// Each dump reports whether it wrote its output, and the one message at the end covers every kind
// that failed. An id not listed here leaves without a message.
void FileMenu::OnDump(wxCommandEvent& event) {
  bool written = false;
  switch (event.GetId()) {
    case kIdDumpIndex:
      written = DumpIndexFile();
      break;
    case kIdDumpSfsmc:
      written = DumpSfsmcIndex();
      break;
    case kIdDumpSmc:
      written = DumpSmcIndex();
      break;
    case kIdDumpSmcOnly:
      written = DumpSmcOnlyIndex();
      break;
    case kIdDumpHistoryIndex:
      written = DumpHistoryIndex();
      break;
    case kIdDumpHistory:
      written = DumpHistory();
      break;
    // The braces give path and busy a scope of their own, without which the jump to default would
    // cross their initialisation and not compile. They also close the busy window before the
    // message below.
    case kIdDumpDataProfile: {
      const std::string path =
          Choose({"Open SlimBus Data Profile", platform::BaseFolder().string(), "", kProfileWildcard});
      // Leaves the method, not just the switch: a break would report a cancelled choice as a
      // failed dump.
      if (path.empty()) return;
      wxBusyInfo busy("Reading, please wait...", &frame_.window());
      written = DumpDataProp(path);
      break;
    }
    default:
      return;
  }
  if (!written) Tell("Nothing was dumped: the input file is missing or the output cannot be written.", "Dump");
}

}  // namespace nelvo::gui
