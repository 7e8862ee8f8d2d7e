#include "nelvo/gui/frame/regular_file_handler.h"

#include <sys/stat.h>

#include <wx/filename.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <string>

#include "platform/files.h"

namespace nelvo::gui {

bool RegularFileHandler::CanOpen(const wxString& location) { return GetProtocol(location) == "file"; }

wxFSFile* RegularFileHandler::OpenFile(wxFileSystem&, const wxString& location) {
  const wxFileName name = wxFileSystem::URLToFileName(GetRightLocation(location));
  const std::string path = name.GetFullPath().utf8_string();
  std::FILE* file = platform::OpenRegular(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat st {};
  const time_t modified = ::fstat(::fileno(file), &st) == 0 ? st.st_mtime : 0;
  auto* in = new wxFFileInputStream(file);  // closes the file
  // The type follows the name's extension, as for the toolkit's own handler.
  return new wxFSFile(in, location, wxEmptyString, GetAnchor(location), wxDateTime(modified));
}

void UseRegularFileHandler() {
  static bool added = false;
  if (added) return;
  added = true;
  // The file system owns its handlers; the last one added is asked first.
  wxFileSystem::AddHandler(new RegularFileHandler);
}

}  // namespace nelvo::gui
