/*
 * Startup sets the names, then the defaults and wx services, before building the frame; TheFrame
 * is set before Yield lets pending events run. The destructor clears the beeper and message sink.
 */
#include "nelvo/gui/my_app.h"

#include "nelvo/backend/settings_startup.h"
#include "nelvo/gui/globals.h"
#include "nelvo/gui/my_frame.h"
#include "nelvo/gui/wx_services.h"

void MyApp::InitDefaults() {
  nelvo::settings::InitDefaults();
  nelvo::gui::InstallWxServices();
}

bool MyApp::OnInit() {
  SetVendorName("Qvo");
  SetAppName("Kestrix Traffic Generator");
  InitDefaults();
  auto* frame = new MyFrame();
  TheFrame = frame;
  Yield();
  frame->Show(true);
  frame->Maximize(false);
  frame->SetClientSize(1200, 1000);
  return true;
}

MyApp::~MyApp() {
  platform::SetBeeper(nullptr);
  platform::SetMessageSink(nullptr);
}
