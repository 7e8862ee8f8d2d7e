#pragma once
// Captured frames dragged from the trace parser's filtered list and dropped
// on the event list become PING, READ and WRITE operations. The parser's
// list and frames reach the drop through a small source the parser window
// implements (tests use a fake).
#include <cstdint>
#include <string>

namespace plomar {
class CmdEvent;
}

namespace plomar::workspace {

struct MainProperties;

class CapturedFrameSource {
 public:
  virtual ~CapturedFrameSource() = default;
  // The filtered list: its rows, their selection and column 0, the number
  // of the captured frame the row shows.
  virtual int64_t RowCount() const = 0;
  virtual bool RowSelected(int64_t row) const = 0;
  virtual std::string RowFrameText(int64_t row) const = 0;
  // The decoded control word of a frame; null for a frame that is not there
  // or carries none.
  virtual const CmdEvent* FrameCommand(int64_t frame) const = 0;
};

// The drop's text step: "text" data holding "FI" adds an operation for each
// selected row of the source whose frame is a PING, READ or WRITE, in list
// order, placed as the insert buttons place theirs, and checks the script
// once at the end. A row that names no captured frame adds nothing. Returns
// the operations added; -1 when the text was no frame drag (nothing ran).
int64_t DropCapturedFrames(const std::string& text, const CapturedFrameSource* source, MainProperties& props);

}  // namespace plomar::workspace
