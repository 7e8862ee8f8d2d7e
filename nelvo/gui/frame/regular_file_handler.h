#pragma once
// The toolkit's file system reads files from disk (the help book, its pages
// and pictures, the release notes) through this handler, which opens them
// by the read rule: only a regular file, and never waiting on a pipe.
#include <wx/filesys.h>

namespace nelvo::gui {

class RegularFileHandler : public wxFileSystemHandler {
 public:
  // Local locations: "file:" URLs and plain paths.
  bool CanOpen(const wxString& location) override;
  wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;
};

// Puts the handler ahead of the toolkit's own for local files, once.
void UseRegularFileHandler();

}  // namespace nelvo::gui
