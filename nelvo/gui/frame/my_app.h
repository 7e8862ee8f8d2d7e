#pragma once
// The analyzer's application object: start-up defaults, services and the
// main frame.
#include <wx/wx.h>

class MyFrame;

class MyApp : public wxApp {
 public:
  bool OnInit() override;
  ~MyApp() override;

  // Folder tree, defaults and the wx services; run before the frame exists.
  static void InitDefaults();
  // Creates the main frame and shows it with its first size, fitted to the
  // work area (by default that of the display the frame opens on).
  static MyFrame* ShowMainFrame(const wxRect& workArea = wxRect());
};
