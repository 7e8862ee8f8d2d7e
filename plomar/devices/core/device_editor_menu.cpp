#include "plomar/devices/core/device_editor_menu.h"

namespace plomar::devices {

std::unique_ptr<ui::MenuItem> BuildDeviceEditorMenuBar() {
  auto root = std::make_unique<ui::MenuItem>("MenuBar3", "");
  ui::MenuItem& file = root->Append("FileMenu", "&File");
  file.Append("FileNewDeviceLibrary", "New Device List", "Ctrl+N");
  file.Append("UntitledSeparator1", "-");
  file.Append("FileImportDevice", "Import Device", "Ctrl+O");
  file.Append("FileExportDevice", "Export Devices", "Ctrl+S");
  file.Append("UntitledSeparator", "-");
  file.Append("FileQuit", "Quit Device Editor");
  ui::MenuItem& edit = root->Append("EditMenu", "&Edit");
  edit.Append("EditCut", "Cu&t", "Ctrl+X");
  edit.Append("EditCopy", "&Copy", "Ctrl+C");
  edit.Append("EditPaste", "&Paste", "Ctrl+V");
  edit.Append("EditClear", "&Delete");
  edit.Append("UntitledMenu0", "-");
  edit.Append("EditSelectAll", "Select &All", "Ctrl+A");
  return root;
}

}  // namespace plomar::devices
