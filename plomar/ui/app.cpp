/*
 * Ties the toolkit's interfaces for dispatching, dialogs and menus to wx and runs the
 * application's start and end. Start-up installs one object for each interface and an event
 * filter, then runs the opening callback under the program lock. Dialogs find their parent through
 * a stack of windows whose commands are running, then through the window last used, which the
 * filter notes. Modal boxes and menus give the lock up while they wait; posted work takes it when
 * it runs.
 */
#include "plomar/ui/app.h"

#include <exception>
#include <map>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/eventfilter.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "platform/services.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/style.h"
#include "plomar/ui/window.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) {
    // An empty argument still adds its two quotes, so out is empty only before the first one. The
    // arguments a and b c give "a" "b c".
    if (!out.empty()) out += ' ';
    out += '"';
    out += a;
    out += '"';
  }
  return out;
}

std::string Application::CommandLine() const {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
  if (!args.empty()) args[0] = ExecutableFile();
  return JoinCommandLine(args);
}

std::string Application::ExecutableFile() const {
  return wxStandardPaths::Get().GetExecutablePath().utf8_string();
}

std::string Application::VersionText() const {
  std::string v = std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) + "." + std::to_string(BugVersion);
  if (NonReleaseVersion != 0) v += "." + std::to_string(NonReleaseVersion);
  return v;
}

bool Application::OnInit() {
  // As in the analyzer: a release build shows the bench engineer no toolkit
  // assertion boxes (the clipboard asserts when another program takes the
  // clipboard during a question to it).
  wxDISABLE_ASSERTS_IN_RELEASE_BUILD();
  // Comes before on_open, which may already need a dialog or post work. A false from on_open makes
  // wx end the program without entering the event loop.
  InstallToolkitServices();
  if (!on_open) return true;
  ProgramLockGuard hold;
  return on_open();
}

int Application::OnExit() {
  RemoveToolkitServices();
  return wxApp::OnExit();
}

void Application::CleanUp() {
  // The base call destroys the top-level windows still open, so it comes before the last run of
  // pending deletes.
  wxApp::CleanUp();
  // Windows that closed with the program are freed before it ends: the
  // turn that would have freed them never comes.
  RunPendingDeletes();
}

bool Application::OnExceptionInMainLoop() {
  // A failing handler is reported and the program goes on, as the RAD
  // toolkit's unhandled-exception box does.
  try {
    // wx calls this method from inside its catch block, so a bare throw raises the same exception
    // again and the handlers below can sort it by type.
    throw;
  } catch (const std::exception& e) {
    platform::DebugLog(std::string("Unhandled error: ") + e.what());
    GetDialogs().MessageBox(std::string("An error occurred: ") + e.what(), "Plomar", MsgButtons::Ok, MsgIcon::Stop);
  } catch (...) {
    platform::DebugLog("Unhandled error");
  }
  return true;
}

namespace {
WxDispatcher g_dispatcher;
WxDialogs g_dialogs;
WxMenuPresenter g_presenter;

// A stack with the innermost command last. The weak references turn null when a window is
// destroyed, so a window closed by its own command leaves no dangling pointer.
std::vector<wxWeakRef<wxWindow>> g_acting;
wxWeakRef<wxWindow> g_last_used;

wxWindow* TopOf(wxWindow* w) { return w ? wxGetTopLevelParent(w) : nullptr; }

bool Usable(wxWindow* w) { return w != nullptr && !w->IsBeingDeleted() && w->IsShown(); }

// Notes the window of each click and key, the user's last place of work.
class InputWatch : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& event) override {
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_KEY_DOWN) {
      if (wxWindow* top = TopOf(wxDynamicCast(event.GetEventObject(), wxWindow))) g_last_used = top;
    }
    return Event_Skip;
  }
};
InputWatch g_input_watch;
bool g_watching = false;
}  // namespace

ActingWindow::ActingWindow(wxWindow* window) {
  // Pushed even when null, so that the pop in the destructor matches this entry.
  g_acting.emplace_back(TopOf(window));
  // A box a command's worker shows later belongs here too.
  if (g_acting.back()) g_last_used = g_acting.back().get();
}

// Pops the last entry, whichever window it holds: these objects must end in the reverse order of
// their making, as locals in nested scopes do.
ActingWindow::~ActingWindow() {
  if (!g_acting.empty()) g_acting.pop_back();
}

wxWindow* DialogParent() {
  // With command windows A and then B on the stack, B is the parent; once B is hidden or being
  // destroyed, A is.
  for (auto it = g_acting.rbegin(); it != g_acting.rend(); ++it)
    if (Usable(it->get())) return it->get();
  if (Usable(g_last_used.get())) return g_last_used.get();
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* t = dynamic_cast<wxTopLevelWindow*>(top); t && Usable(t) && t->IsActive()) return t;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void InstallToolkitServices() {
  LoadControlStyle();
  SetUiDispatcher(&g_dispatcher);
  SetDialogs(&g_dialogs);
  SetDefaultMenuPresenter(&g_presenter);
  if (!g_watching) wxEvtHandler::AddFilter(&g_input_watch);
  g_watching = true;
}

void RemoveToolkitServices() {
  if (g_watching) wxEvtHandler::RemoveFilter(&g_input_watch);
  g_watching = false;
  SetUiDispatcher(nullptr);
  SetDialogs(nullptr);
  SetDefaultMenuPresenter(nullptr);
}

void WxDispatcher::Post(std::function<void()> work) {
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (!app) return;
  // Queued, not run here: a worker can post and go on at once, and the work runs in a later turn
  // of the main loop. With no application object the work is dropped.
  app->CallAfter([work = std::move(work)] {
    ProgramLockGuard hold;
    work();
  });
}

MsgResult WxDialogs::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                MsgIcon icon) {
  long style = 0;
  switch (buttons) {
    case MsgButtons::Ok:
      style |= wxOK;
      break;
    case MsgButtons::OkCancel:
      style |= wxOK | wxCANCEL;
      break;
    case MsgButtons::YesNo:
      style |= wxYES_NO;
      break;
    case MsgButtons::YesNoCancel:
      style |= wxYES_NO | wxCANCEL;
      break;
  }
  switch (icon) {
    case MsgIcon::None:
      style |= wxICON_NONE;
      break;
    case MsgIcon::Note:
      style |= wxICON_INFORMATION;
      break;
    case MsgIcon::Caution:
      style |= wxICON_WARNING;
      break;
    case MsgIcon::Stop:
      style |= wxICON_ERROR;
      break;
    case MsgIcon::Question:
      style |= wxICON_QUESTION;
      break;
  }
  wxMessageDialog dlg(DialogParent(), WxText(text), WxText(caption), style);
  int answer;
  {
    ProgramUnlocked unlocked;  // workers go on while a modal box waits
    answer = dlg.ShowModal();
  }
  switch (answer) {
    case wxID_OK:
      return MsgResult::Ok;
    case wxID_YES:
      return MsgResult::Yes;
    case wxID_NO:
      return MsgResult::No;
    default:
      return MsgResult::Cancel;
  }
}

// A type Script with plm and txt gives "Script (*.plm;*.txt)|*.plm;*.txt", a shown name and its
// patterns split by a bar. Further types follow after another bar; one without extensions matches
// everything.
std::string FileDialogWildcard(const std::vector<FileType>& types) {
  std::string out;
  for (const auto& t : types) {
    std::string patterns;
    for (const auto& e : t.extensions) {
      if (!patterns.empty()) patterns += ';';
      patterns += "*." + e;
    }
    if (patterns.empty()) patterns = "*";
    if (!out.empty()) out += '|';
    out += t.name + " (" + patterns + ")|" + patterns;
  }
  return out.empty() ? "All files (*)|*" : out;
}

std::string WxDialogs::OpenFile(const std::string& title, const std::vector<FileType>& types,
                                const std::string& initial_folder) {
  wxFileDialog dlg(DialogParent(), WxText(title), WxText(initial_folder), wxString(), WxText(FileDialogWildcard(types)),
                   wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Declared after dlg and so destroyed first: the lock is held again by the time the dialog is
  // taken down. An empty result means the user cancelled.
  ProgramUnlocked unlocked;
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath().utf8_string() : std::string();
}

std::string WxDialogs::SaveFile(const std::string& title, const std::vector<FileType>& types,
                                const std::string& proposed_name, const std::string& initial_folder) {
  wxFileDialog dlg(DialogParent(), WxText(title), WxText(initial_folder), WxText(proposed_name), WxText(FileDialogWildcard(types)),
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  ProgramUnlocked unlocked;
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath().utf8_string() : std::string();
}

std::string WxDialogs::SelectFolder(const std::string& title, const std::string& initial_folder) {
  wxDirDialog dlg(DialogParent(), WxText(title), WxText(initial_folder));
  ProgramUnlocked unlocked;
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath().utf8_string() : std::string();
}

namespace {
// Builds one menu level and calls itself for submenus. ids gets only items that can be chosen, not
// separators or submenu titles; its pointers belong to the MenuItem tree, which must outlive the
// lookup in Popup.
void Fill(wxMenu& menu, MenuItem& item, std::map<int, MenuItem*>& ids) {
  for (auto& child : item.children) {
    if (child->IsSeparator()) {
      menu.AppendSeparator();
      continue;
    }
    wxString label = WxText(child->caption);
    if (!child->children.empty()) {
      auto* sub = new wxMenu;
      Fill(*sub, *child, ids);
      menu.AppendSubMenu(sub, label)->Enable(child->enabled);
      continue;
    }
    int id = wxWindow::NewControlId();
    ids[id] = child.get();
    // wx allows Check only on a checkable item, so the kind follows the state.
    wxMenuItem* mi = menu.Append(id, label, wxString(), child->checked ? wxITEM_CHECK : wxITEM_NORMAL);
    if (child->checked) mi->Check(true);
    mi->Enable(child->enabled);
  }
}
}  // namespace

MenuItem* ShowPopupMenu(MenuItem& menu, int screen_x, int screen_y) {
  MenuPresenter* p = GetMenuPresenter();
  return p ? p->Popup(nullptr, menu, screen_x, screen_y) : nullptr;
}

MenuItem* WxMenuPresenter::Popup(void* window, MenuItem& menu, int x, int y) {
  // The void pointer must have been made from a wxWindow pointer, since this cast cannot adjust
  // one to another class. Given a window, x and y are relative to its client area.
  auto* win = static_cast<wxWindow*>(window);
  if (!win) {
    // No window: the point is on the screen.
    win = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!win) return nullptr;
    // The menu call below wants client coordinates: screen point (500, 300) over a client area
    // that starts at (400, 250) becomes (100, 50).
    wxPoint p = win->ScreenToClient(wxPoint(x, y));
    x = p.x;
    y = p.y;
  }
  wxMenu wx_menu;
  std::map<int, MenuItem*> ids;
  Fill(wx_menu, menu, ids);
  // The menu's own loop runs without the program lock, as the RAD one lets
  // worker threads go on while a menu is open.
  int id;
  {
    ProgramUnlocked unlocked;
    id = win->GetPopupMenuSelectionFromUser(wx_menu, wxPoint(x, y));
  }
  // A menu closed without a choice returns wxID_NONE, which is no key of ids.
  auto it = ids.find(id);
  return it == ids.end() ? nullptr : it->second;
}

}  // namespace plomar::ui
