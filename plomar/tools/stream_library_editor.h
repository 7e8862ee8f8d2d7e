#pragma once
// "ZiravOvor Data Stream Library Editor" (FrameView): the four stream
// library sets with their bus configuration, streams, the stream under edit
// and the frame picture. What it does lives in streameditor::StreamEditor;
// this window shows the editor's values in its controls and passes the
// user's changes back. Values shown by the program never run a handler.
#include <array>
#include <memory>
#include <string>

#include "plomar/tools/core/frame_picture.h"
#include "plomar/tools/core/stream_rates.h"
#include "plomar/tools/core/stream_editor.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/window.h"

namespace plomar::tools {

class FrameView : public ui::Window {
 public:
  static constexpr int kWidth = 780;
  static constexpr int kHeight = 711;
  static constexpr const char* kWindowTitle = "ZiravOvor Data Stream Library Editor";

  FrameView();
  ~FrameView() override;
  // The open editor, or a new one (opened and shown).
  static FrameView& Instance();
  static FrameView* IfOpen();
  // Closes the editor when it is open; makes none.
  static void CloseIfOpen();
  // The main window's side, set by the main window; tests set a fake.
  static inline streameditor::EditorHost* host = nullptr;

  streameditor::StreamEditor& Editor() { return *editor_; }
  // The picture shown in the canvas and its vertical offset.
  const std::shared_ptr<ui::Picture>& FramePicture() const { return frame_; }
  int YScroll() const { return y_scroll_; }

  ui::Canvas& C_FramePicture() const { return *canvas_; }
  ui::ListBox& ListDataStream() const { return *list_; }
  ui::ScrollBar& ScrollFrame() const { return *scroll_frame_; }
  ui::ScrollBar& ScrollOverFrames() const { return *scroll_frames_; }
  ui::Label& L_FrameCounter() const { return *counter_; }
  ui::Canvas& B_Test() const { return *test_; }
  ui::BevelButton& B_Add() const { return *add_; }
  ui::BevelButton& Segment(int set) const { return *segments_[static_cast<size_t>(set)]; }

  // Shows the editor's values in the controls without running a handler.
  void ShowValues();
  void RefillStreamList();
  void DrawStreams(int64_t mode);

 private:
  void CreateControls();
  void BindHandlers();
  void Event_Open();
  void DrawGrid();
  void ClampScroll();
  ui::Label& MakeLabel(const std::string& name, const std::string& text, int x, int y, int w, int h, unsigned locks);
  ui::PopupMenu& MakePopup(const std::string& name, const std::vector<std::string>& rows, int x, int y, int w, int h);
  ui::TextField& MakeField(const std::string& name, const std::string& text, int x, int y, int w, int h);
  // A control's change, when the user made it.
  template <class F>
  void User(F&& change);

  std::unique_ptr<streameditor::StreamEditor> editor_;
  bool showing_ = false;
  std::shared_ptr<ui::Picture> frame_;
  streameditor::FramePicture plan_;
  int y_scroll_ = 0;
  int y_scroll_init_ = 0;
  bool scroll_frame_drag_ = false;

  ui::Canvas* canvas_ = nullptr;
  ui::ListBox* list_ = nullptr;
  ui::ScrollBar* scroll_frame_ = nullptr;
  ui::ScrollBar* scroll_frames_ = nullptr;
  ui::Label* counter_ = nullptr;
  ui::PopupMenu *data_type_ = nullptr, *packing_ = nullptr, *group_ = nullptr, *flow_ = nullptr, *channels_ = nullptr,
                *h_start_ = nullptr, *h_stop_ = nullptr, *rows_ = nullptr, *columns_ = nullptr;
  ui::TextField *sample_size_ = nullptr, *interval_ = nullptr, *block_offset_ = nullptr, *sub_block_offset_ = nullptr,
                *bus_ = nullptr, *frame_rate_ = nullptr, *dum_ = nullptr;
  ui::Label *warning_ = nullptr, *sr1_ = nullptr, *sample_rate_ = nullptr, *payload_ = nullptr, *sr2_ = nullptr,
            *bra_ = nullptr, *sub_label_ = nullptr, *sub_unit_ = nullptr;
  ui::Canvas* test_ = nullptr;
  ui::BevelButton* add_ = nullptr;
  ui::BevelButton* define_ = nullptr;
  std::array<ui::BevelButton*, 4> segments_{};
};

}  // namespace plomar::tools
