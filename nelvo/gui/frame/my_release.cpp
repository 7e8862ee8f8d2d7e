/*
 * Shows a local HTML page in a resizable dialog. The constructor does the work: it makes the
 * viewer, installs the file handler and then loads the page if it exists.
 */
#include "nelvo/gui/frame/my_release.h"

#include <wx/filename.h>

#include "nelvo/gui/frame/regular_file_handler.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"
#include "platform/files.h"

MyRelease::MyRelease(wxWindow* parent, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long)
    : wxDialog(parent, 2000, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // Replaces the size passed in: the inside of the dialog starts at 600 by 650.
  SetClientSize(600, 650);
  html_ = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO,
                           "htmlWindow");
  // A missing page leaves the viewer empty.
  auto page = platform::Resolve(platform::Folder("libs") / "help" / "releasenotes.htm");
  // Read as a regular file only, through the handler.
  nelvo::gui::UseRegularFileHandler();
  if (platform::Exists(page)) {
    html_->LoadPage(wxFileSystem::FileNameToURL(wxFileName(nelvo::gui::WxText(page.string()))));
  }
}
