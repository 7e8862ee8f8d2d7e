#pragma once
// The "Frame Content" page of the trace parser: the shown frame as a grid of
// bit slots (three stacked pictures), its canvas with scrolling, hover
// description and owners menu, the frame labels, the device lamps and the
// lane choice. It plugs into the parser through its hooks.
#include <cstdint>
#include <memory>

#include "plomar/trace/frame_view.h"
#include "plomar/ui/graphics.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

class FrameView {
 public:
  explicit FrameView(KtrParser& parser);

  // The three layers of a redraw. DrawFrame also sets the column pitch, the
  // scroll bar and flgFrameScrollable; frame is the one whose highlight
  // counts (-1 for none).
  std::shared_ptr<ui::Picture> DrawFrame(int64_t rows, int64_t columns, int64_t ssp, int64_t frame);
  std::shared_ptr<ui::Picture> DrawChannels(const ui::Picture& slots, uint32_t frame);
  std::shared_ptr<ui::Picture> DrawFrameBits(const ui::Picture& channels, uint32_t frame);

  // The pictures of the frame and the canvas backdrop; nothing for a frame
  // outside the trace.
  void Redraw(uint32_t frame);
  // The empty grid of 48 rows and 2 columns, while no trace is loaded.
  void ShowDefaultGrid();
  // Redraw and labels, as every list click or key does.
  void ShowFrameView(uint32_t frame);
  void RefreshFrameInfo(int64_t frame);
  void RefreshSlaveStatus(int64_t frame);
  // After a load or an import: the SSP index, the lane and frame 0.
  void RefreshPages();
  void PopupLaneSelect_Change();

  // ---- Canvas events ----
  void Paint(ui::Graphics& g);
  bool MouseDown(int x, int y);
  void MouseDrag(int x, int y);
  void MouseUp(int x, int y);
  void MouseMove(int x, int y);
  bool MouseWheel(int x, int y, int deltaX, int deltaY);
  bool ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ContextualMenuAction(ui::MenuItem& hit);

  const ui::Picture* FramePicture() const { return frame_.get(); }
  const ui::Picture* SlotsPicture() const { return slots_.get(); }
  const ui::Picture* ChannelsPicture() const { return channels_.get(); }
  // Shape of the frame last drawn (the view's own, not the .bra writer's).
  int64_t ShownRows() const { return rows_; }
  int64_t ShownColumns() const { return columns_; }
  const SspIndex& SSPFrames() const { return ssp_; }
  KtrParser& Parser() { return parser_; }

 private:
  int CanvasWidth() const;
  int CanvasHeight() const;
  void RepaintCanvas();

  KtrParser& parser_;
  SspIndex ssp_;
  std::shared_ptr<ui::Picture> slots_, channels_, frame_;
  int64_t rows_ = 48;
  int64_t columns_ = 2;
};

// Wires the frame view into every trace parser window made from now on (the
// parser's Created, ShowFrameView and RefreshPages hooks, after whatever they
// already did).
void InstallFrameView();
// The frame view of an open parser window; nullptr when it has none.
FrameView* FrameViewOf(KtrParser& parser);

}  // namespace plomar::viewers
