#include "plomar/mainwindow/file_edit_menus.h"

#include <wx/textentry.h>
#include <wx/window.h>

#include <ctime>

#include "plomar/files/scriptfile_host.h"
#include "plomar/mainwindow/event_list_binding.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/frame_content.h"
#include "plomar/ui/clipboard.h"
#include "plomar/ui/list_box.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/event_reorder.h"

namespace plomar::mainwindow {
namespace fs = std::filesystem;

namespace {

// The parser's filtered list and captured frames.
class ParserFrames : public workspace::CapturedFrameSource {
 public:
  explicit ParserFrames(viewers::KtrParser& parser) : parser_(parser) {}
  int64_t RowCount() const override { return parser_.ListboxFiltered().Rows().RowCount(); }
  bool RowSelected(int64_t row) const override { return parser_.ListboxFiltered().Rows().Selected(row); }
  std::string RowFrameText(int64_t row) const override { return parser_.ListboxFiltered().Rows().Cell(row, 0); }
  const CmdEvent* FrameCommand(int64_t frame) const override {
    const auto& frames = parser_.Model().Frames;
    if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return nullptr;
    const auto& command = frames[static_cast<size_t>(frame)].Command;
    if (!command) return nullptr;
    // Frames keep their commands encoded; the caller reads this one at once.
    decoded_ = *command;
    return &decoded_;
  }

 private:
  viewers::KtrParser& parser_;
  mutable CmdEvent decoded_;
};

}  // namespace

const workspace::CapturedFrameSource* OpenParserFrames() {
  if (!viewers::KtrParserOpen()) return nullptr;
  static std::unique_ptr<ParserFrames> frames;
  viewers::KtrParser& parser = viewers::KtrParserWindow();
  frames = std::make_unique<ParserFrames>(parser);
  return frames.get();
}

FileEditMenus::FileEditMenus(Window1& window) : window_(window), files_(window.Props(), *this) {}

FileEditMenus::~FileEditMenus() = default;

void FileEditMenus::Bind() {
  ui::ListBox& list = *window_.FindAs<ui::ListBox>("EventListbox");
  clipboard_ = std::make_unique<workspace::EventClipboard>(list.Rows(), window_.Props(), window_.EventEditor(), *this);
  auto body = [this](const std::string& item, std::function<bool()> run) { window_.BindMenuBody(item, std::move(run)); };
  body("menuFileLoad", [this] { return files_.OpenScript(); });
  body("FileAppendEventList", [this] { return files_.AppendScript(); });
  body("menuFileSave", [this] { return files_.SaveScript(); });
  body("menuFileSaveAs", [this] { return files_.SaveScriptAs(); });
  body("FileExportEventListasCSV", [this] { return files_.ExportScriptAsCsv(); });
  body("FileOpenStreamLibrary", [this] { return files_.OpenStreamLibrary(); });
  body("FileSaveStreamLibrary", [this] { return files_.SaveStreamLibrary(); });
  body("FileSaveAsStreamLibrary", [this] { return files_.SaveStreamLibraryAs(); });
  // Outside the list the shortcuts are the focused text field's own: the
  // menu's accelerator took the key, so the field gets its edit command.
  auto text_field = [] { return dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()); };
  body("EditCopyEvent", [this, text_field] {
    if (clipboard_->Copy()) return true;
    if (wxTextEntry* t = text_field()) t->Copy();
    return false;
  });
  body("EditCutEvent", [this, text_field] {
    if (clipboard_->Cut()) return true;
    if (wxTextEntry* t = text_field()) t->Cut();
    return false;
  });
  body("EditPasteEvent", [this, text_field] {
    if (clipboard_->Paste()) return true;
    if (wxTextEntry* t = text_field()) t->Paste();
    return false;
  });

  body("EditColapseAll", [this, &list] {
    workspace::CollapseAllEvents(list.Rows(), window_.Props(), [this](bool on) { window_.event_binding_->SetDragReorder(on); });
    return true;
  });
  body("EditExpendAll", [&list] {
    workspace::ExpandAllEvents(list.Rows());
    return true;
  });
  body("ToolsClearAllBRAFiles", [] {
    workspace::ResetAllBraFiles();
    return true;
  });

  // The handler moves the operation with its row; the list moves nothing.
  list.DragReorder = [this, &list](int position, int) {
    return workspace::DragReorderEvent(list.Rows(), position, list.DraggedRow(), window_.Props(),
                                       [this] { window_.SpotErrors(); });
  };
  window_.event_binding_->AllowScriptReorder();

  // Script files of any type and the parser's in-program text.
  list.SetAcceptDrops(true, true);
  list.DropObject = [this](const std::vector<std::string>& files, const std::string& text, int, int) {
    DropObject(files, text);
  };
}

void FileEditMenus::DropObject(const std::vector<std::string>& files, const std::string& text) {
  if (!files.empty()) files_.DropScriptFile(fs::path(files.front()));
  const workspace::CapturedFrameSource* source =
      frame_source_override != nullptr ? frame_source_override : OpenParserFrames();
  workspace::DropCapturedFrames(text, source, window_.Props());
}

int64_t FileEditMenus::FileLoad(const fs::path& file, bool append) {
  return append ? scriptfile::FileLoad(window_, &file, true) : window_.LoadScript(file);
}

int64_t FileEditMenus::FileSave(const fs::path* file) { return window_.FileSave(file); }

int64_t FileEditMenus::FileExportCSVList(const fs::path* file) { return scriptfile::FileExportCSVList(window_, file); }

int64_t FileEditMenus::LoadStreamLibrary(const fs::path& file) { return window_.LoadStreamLibrary(file); }

int64_t FileEditMenus::SaveStreamLibrary(const fs::path* file) {
  return window_.SaveStreamLibrary(file);
}

void FileEditMenus::SetOpenRecent(const fs::path& file, int64_t kind) { window_.SetOpenRecent(file, kind); }

void FileEditMenus::SetTitle(const std::string& title) { window_.SetTitle(title); }

void FileEditMenus::SetMenuItemEnabled(const std::string& item, bool enabled) {
  window_.MenuBar1().SetEnabled(item, enabled);
}

scriptfile::Date LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

scriptfile::Date FileEditMenus::Today() const { return LocalToday(); }

bool FileEditMenus::ListHasFocus() const {
  const ui::ListBox* list = window_.FindAs<ui::ListBox>("EventListbox");
  const wxWindow* focus = wxWindow::FindFocus();
  return list != nullptr && focus != nullptr && focus == list->Body();
}

void FileEditMenus::PutRowsMarker(const std::string& content) {
  ui::SetClipboardRaw(workspace::kEventRowsType, content);
}

bool FileEditMenus::HasRowsMarker() const { return ui::ClipboardHasType(workspace::kEventRowsType); }

}  // namespace plomar::mainwindow
