#pragma once
// The data stream viewer: one window on a stream that the trace parser has
// extracted. It processes the samples on its worker, lists them block by
// block with their flow flags, shows the stream's facts and the pattern
// errors, sends the parser to a block's frames, and exports what it holds.
// Its logic is in plomar/trace (stream_samples, stream_view, sample_exports).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plomar/trace/stream_samples.h"
#include "plomar/trace/stream_view.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/menu_bar.h"
#include "plomar/ui/rectangle.h"
#include "plomar/ui/virtual_list_box.h"
#include "plomar/ui/window.h"

namespace plomar::viewers {

class KtrParser;
class StreamPlots;

class DataStreamView : public ui::Window {
 public:
  DataStreamView();
  ~DataStreamView() override;

  // The stream shown and its samples.
  StreamRef Shown() const { return ref_; }
  StreamSamples& Samples() { return samples_; }
  ui::MenuBar& Menu() { return *menu_; }
  // A worker fills the sample arrays: nothing reads them meanwhile.
  bool Busy() const;

  // ---- Controls ----
  ui::TabPanel& TabPanelSignal() { return *tab_signal_; }
  ui::VirtualListBox& ListboxData() { return *list_; }
  ui::ScrollBar& ScrollBarSamples() { return *scroll_samples_; }
  ui::Canvas& CanvasBitUsage() { return *bit_usage_; }
  ui::Canvas& CanvasZoom() { return *zoom_; }
  ui::Canvas& CanvasFFT() { return *fft_; }
  ui::Canvas& CanvasWaveForm() { return *waveform_; }
  ui::PopupMenu& PopFFTSize() { return *fft_size_; }
  ui::PopupMenu& popTimeSpan() { return *time_span_; }
  ui::Label& L_Freq() { return *freq_; }
  ui::Label& L_Amplitude() { return *amplitude_; }
  ui::Label& L_SlaveAddr() { return *slave_addr_; }
  ui::Label& L_SlaveEA() { return *slave_ea_; }
  ui::Label& L_PortNbr() { return *port_nbr_; }
  ui::Label& L_ChannelRate() { return *channel_rate_; }
  ui::Label& L_SampleRate() { return *sample_rate_caption_; }
  ui::TextField& T_SampleRate() { return *sample_rate_; }
  ui::Label& L_BlockSize() { return *block_size_; }
  ui::Label& L_SampleSize() { return *sample_size_; }
  ui::Rectangle& Rect_StreamColor() { return *stream_color_; }
  ui::Rectangle* RectChannel(int i) const { return rect_channel_.At(i); }
  ui::CheckBox* CB_Channel(int i) const { return cb_channel_.At(i); }
  ui::CheckBox& CB_ConvertPDM() { return *convert_pdm_; }
  ui::Label& L_TestMode() { return *test_mode_; }
  ui::ProgressBar& ProgressBarActivity() { return *progress_; }
  ui::Label& L_Activity() { return *activity_; }
  ui::Label& L_Errors() { return *errors_; }
  ui::ScrollBar& ScrollBarSampleID() { return *scroll_errors_; }
  ui::Label& L_SampleID() { return *sample_id_; }
  ui::Task& TaskProcessSamples() { return *process_task_; }
  ui::Task& TaskDecimateSamples() { return *decimate_task_; }
  ui::Timer& Timer1() { return *timer1_; }
  ui::Timer& Timer2() { return *timer2_; }
  // The plots of the Waveforms page with their state and handlers.
  StreamPlots& Plots() { return *plots_; }

  // ---- Methods ----
  void InitSampleTable();
  void ShowSamples();
  void RefreshStreamInfo();
  // The bit-usage chart of a PCM stream, made anew for the canvas's size.
  void DrawBitUsage();
  std::shared_ptr<ui::Picture> pBitUsage;
  // The cells of a table row as last filled.
  const std::vector<std::string>& RowCells(int64_t row) const;
  int64_t TableRows() const { return static_cast<int64_t>(cells_.size()); }

  // ---- Events ----
  void Timer1_Action();
  void Timer2_Action();
  void CB_ConvertPDM_Action();
  void TabPanelSignal_Change();
  void ScrollBarSamples_ValueChanged();
  void ScrollBarSampleID_ValueChanged();
  void PopFFTSize_Change();
  bool ListboxData_KeyDown(int key);
  bool ListboxData_MouseWheel(int delta);
  bool ListboxData_CellClick(int64_t row);
  bool ListboxData_ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ListboxData_ContextualMenuAction(ui::MenuItem& hit);
  void Event_Resized();

  // ---- State ----
  int64_t iSampleIndex = 0;
  int64_t iSelectedSample = 0;
  // First trace sample of the time-trace window.
  int64_t iShowBlockID = 0;
  int64_t iErrorID = 0;
  int64_t iShowPos = 0;
  int64_t flgActivityOld = 0;
  int64_t iStartFrame = 0;
  double fFrameDuration = 1.0;
  int64_t iFFTGridWidth = 1;
  int64_t iFFTGridHeight = 1;
  int64_t iAverage = 1;
  std::array<int64_t, 8> TraceBold{};
  std::array<int64_t, 8> iTraceEnable{};
  std::array<Color, 9> cChannelColor{};

 private:
  void Layout();
  void CreateControls0();
  void CreateControls1();
  void CreateMenuBar();
  void EnableMenuItems();
  void Event_Open();
  bool Event_CancelClose();
  void SetIcon();
  void SetChannelColor();
  void FillFFTSizes();
  void ShowErrors();
  // Writes the scroll bar and refills the table from `index` on.
  void MoveListTo(int64_t index);
  void EndOfProcessing();
  // A timer's tick: stage text and progress; true once the worker has ended.
  bool PollWorker(const ui::Task& task, bool decimationTimer);
  bool Export(const std::string& typeName, const std::vector<std::string>& extensions, const std::string& proposed,
              int64_t (*writer)(const StreamSamples&, const std::filesystem::path&));

  StreamRef ref_;
  Stream* stream_ = nullptr;
  StreamSamples samples_;
  std::vector<std::vector<std::string>> cells_;
  std::unique_ptr<ui::MenuBar> menu_;
  std::unique_ptr<ui::Task> process_task_;
  std::unique_ptr<ui::Task> decimate_task_;
  std::unique_ptr<ui::Timer> timer1_;
  std::unique_ptr<ui::Timer> timer2_;

  ui::TabPanel* tab_signal_ = nullptr;
  ui::VirtualListBox* list_ = nullptr;
  ui::ScrollBar* scroll_samples_ = nullptr;
  ui::Canvas* bit_usage_ = nullptr;
  ui::Canvas* zoom_ = nullptr;
  ui::Canvas* fft_ = nullptr;
  ui::Canvas* waveform_ = nullptr;
  ui::PopupMenu* fft_size_ = nullptr;
  ui::PopupMenu* time_span_ = nullptr;
  ui::Label* freq_ = nullptr;
  ui::Label* amplitude_ = nullptr;
  ui::Label* slave_addr_ = nullptr;
  ui::Label* slave_ea_ = nullptr;
  ui::Label* port_nbr_ = nullptr;
  ui::Label* channel_rate_ = nullptr;
  ui::Label* sample_rate_caption_ = nullptr;
  ui::TextField* sample_rate_ = nullptr;
  ui::Label* block_size_ = nullptr;
  ui::Label* sample_size_ = nullptr;
  ui::Rectangle* stream_color_ = nullptr;
  ui::ControlArray<ui::Rectangle> rect_channel_;
  ui::ControlArray<ui::CheckBox> cb_channel_;
  ui::CheckBox* convert_pdm_ = nullptr;
  ui::Label* test_mode_ = nullptr;
  ui::ProgressBar* progress_ = nullptr;
  ui::Label* activity_ = nullptr;
  ui::Label* errors_ = nullptr;
  ui::ScrollBar* scroll_errors_ = nullptr;
  ui::Label* sample_id_ = nullptr;
  // Last: it goes first, before the controls its handlers draw on.
  std::unique_ptr<StreamPlots> plots_;
};

// The open viewer, or nullptr.
DataStreamView* DataStreamViewIfOpen();
bool DataStreamViewOpen();
// Opens the viewer on the stream (an open viewer is only brought to the
// front: it keeps the stream it was opened on).
DataStreamView& ShowDataStreamView(KtrParser& parser, StreamRef ref);
void CloseDataStreamView();
// Sets the trace parser's hooks that start an extraction and close the viewer.
void InstallDataStreamViewHooks();

}  // namespace plomar::viewers
