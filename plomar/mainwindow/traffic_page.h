#pragma once
// The Traffic Initialization page of the main window: the handlers of its
// settings, of the connector group and of the generator stream list. Their
// logic lives in plomar/workspace; this class wires it to the controls.
#include <cstdint>
#include <string>

#include "plomar/ui/core/menu_item.h"

namespace plomar::mainwindow {

class Window1;

class TrafficPage {
 public:
  explicit TrafficPage(Window1& window) : w_(window) {}

  // Binds the handlers and enables the controls the page handles.
  void Bind();

  // While one lives, handlers neither mark the script edited nor move the
  // focus: the program is setting the controls (the page refresh, a load, a
  // new script).
  class QuietScope {
   public:
    explicit QuietScope(TrafficPage& page) : page_(page) { ++page_.quiet_; }
    ~QuietScope() { --page_.quiet_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

   private:
    TrafficPage& page_;
  };
  bool Quiet() const { return quiet_ > 0; }

  // The stream list from Messages::ChannelContent: one collapsed row per
  // content, the ports' rows as the connector mode has them.
  void RebuildStreamRows();
  // After the clock settings changed: the script's macros are expanded
  // again and the event rows rewritten, expanded ones with their child rows.
  void RefreshPcmoClock();

  // The stream list's contextual menu for a point of the list, and a choice
  // in it (public so that tests can drive them as the list does).
  bool ConstructStreamMenu(ui::MenuItem& base, int x, int y);
  bool StreamMenuAction(ui::MenuItem& hit);
  // The feed selector's Finish wrote parameter p of content k.
  void FeedWritten(int64_t k, int64_t p);

 private:
  void MarkEdited();
  void Focus(const char* name);
  void ConnectorModeChanged();
  void ClockChoice();
  void PcmClockChanged();
  void SampleRateChanged();

  Window1& w_;
  int quiet_ = 0;
};

}  // namespace plomar::mainwindow
