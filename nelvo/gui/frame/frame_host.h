#pragma once
// What the main frame's panels and commands use of the frame: the frame
// window itself, the canvas and the command back end, the title and view,
// the capture and generator steps the strip's buttons run, the file
// commands of the preset buttons, and the repaint of the windows beside a
// page that changed what they show. The frame implements it, so they
// include this and not the frame.
#include <string>

class MyCanvas;
class wxWindow;
namespace nelvo {
class ProgramCommandBackend;
}

namespace nelvo::gui {

class FrameHost {
 public:
  // The frame: the parent of the dialogs, where its commands are bound.
  virtual wxWindow& window() = 0;
  // Null once the canvas is gone.
  virtual MyCanvas* canvas() const = 0;
  // Null without a board thread.
  virtual ProgramCommandBackend* commands() const = 0;

  // The title naming the file the frame works on.
  virtual void ShowFileTitle(const std::string& file) = 0;
  virtual void ShowView(int view) = 0;

  virtual void StartRecording() = 0;
  virtual void StartLiveView() = 0;
  virtual void StopCapture() = 0;
  virtual void PlayTraffic() = 0;
  virtual void StopGenerator() = 0;

  // The file menu's opening steps; false (0) when not done.
  virtual bool OpenTrace(const std::string& path, const std::string& title) = 0;
  virtual bool OpenTraffic(const std::string& path) = 0;
  virtual int ImportViewerFile(const std::string& path) = 0;
  // An import's closing steps: the strip, the canvas and the frame follow
  // the decoded trace; with `listKind4` in the Synthetic list of view 5.
  virtual void ShowImported(bool listKind4) = 0;

  virtual void RepaintStrip() = 0;
  virtual void RepaintMonitor() = 0;

 protected:
  ~FrameHost() = default;
};

}  // namespace nelvo::gui
