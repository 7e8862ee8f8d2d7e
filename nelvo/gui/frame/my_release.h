#pragma once
// "Release Note": the release notes page of the library folder.
#include <wx/html/htmlwin.h>
#include <wx/wx.h>

class MyRelease : public wxDialog {
 public:
  MyRelease(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style);

  wxHtmlWindow* html() const { return html_; }

 private:
  wxHtmlWindow* html_;
};
