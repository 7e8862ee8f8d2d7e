#pragma once
// The stream library editor without its window: the shown set, the stream
// under edit, what each control shows, and the handlers that the window's
// controls call. Setting a control to the value it shows runs nothing;
// any other change runs that control's handler, as the user's change does.
// The window mirrors these values into its controls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream.h"
#include "plomar/model/stream_collection.h"
#include "plomar/tools/core/frame_slot_map.h"

namespace plomar::streameditor {

// What the editor needs of the main window and the script.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  virtual std::vector<MsgEvent>& Operations() = 0;
  virtual std::vector<Content>& GeneratorContents() = 0;
  virtual void StreamListRefresh() = 0;
  virtual void UpdateEventList() = 0;
  virtual void EventListRefresh() = 0;
  virtual void SetMacroParameters(MsgEvent& operation) = 0;
  // Deleting a stream that the script names; true goes on.
  virtual bool ConfirmDeletion(const std::string& question) = 0;
  // The main window's note that the editor is open.
  virtual void SetFrameViewerOpen(bool open) { (void)open; }
};

// The most streams the editor keeps in one set: one palette colour each.
inline constexpr int64_t kMaxEditorStreams = 256;

// Option texts of the row and column pop-ups.
std::vector<std::string> RowOptions();
std::vector<std::string> ColumnOptions();

struct EditorControls {
  // Transport parameters.
  int64_t dataType = 0;
  int64_t packingMode = 0;
  int64_t groupCount = 0;  // option index, "1" to "4"
  int64_t flowMode = 0;
  int64_t channels = 0;  // option index, 1 to 8 channels
  int64_t hStart = 1;
  int64_t hStop = 1;
  int64_t hOptions = 2;  // entries "0" .. hOptions - 1 in HStart and HStop
  std::string sampleInterval = "1";
  std::string sampleSize = "1";
  bool sampleSizeRed = false;
  std::string blockOffset = "0";
  std::string subBlockOffset = "0";
  bool packingEnabled = true, groupEnabled = true, flowEnabled = true, channelsEnabled = true;
  bool subBlockLineVisible = false;
  bool braLineVisible = false;
  // Derived labels.
  std::string sr1 = "Sampling Rate";
  std::string sampleRate = "0 kHz";
  std::string payloadRate = "0 kHz";
  std::string sampleWarning;
  std::string braCapacity = "14 to 15 bytes";
  // Bus configuration.
  int64_t rows = 0;
  int64_t columns = 0;
  std::string busFrequency = "12.288";
  std::string frameRate = "256";
  bool defineOn = false;
  // Stream list, frame counter and the add button.
  std::string addCaption = "Add";
  bool counterVisible = false;
  std::string counter;
  int64_t scrollMaximum = 0;
  int64_t segment = 0;
};

class StreamEditor {
 public:
  // Works on sets[0..3] in place.
  StreamEditor(std::vector<std::unique_ptr<StreamCollection>>& sets, EditorHost* host);

  // The opening sequence, less what needs the window.
  void Open();

  // ---- state ----
  std::vector<std::unique_ptr<StreamCollection>>& sets;
  EditorHost* host = nullptr;
  Stream DumStream;
  int64_t iSetIndex = 0;
  int64_t iFrameRows = 48;
  int64_t iFrameCols = 2;
  int64_t iMaxNbFrames = 1;
  int64_t iFrameID = 0;
  int64_t iSelectedStream = -1;
  int64_t flgLibraryWasEdited = 0;
  std::vector<uint16_t> iCapacity;
  SlotMap frameBits;
  EditorControls c;
  std::string decimal = ".";
  std::string thousand = ",";
  // Names of the handlers run, in order, for tests and the window's trace.
  std::vector<std::string> handlersRun;
  // Set by the window: redraw the grid / the streams over it (mode 1 with
  // the stream under edit).
  std::function<void()> onDrawGrid;
  std::function<void(int64_t mode)> onDrawStreams;
  // Set by the window: the stream list was filled again from the set.
  std::function<void()> onStreamListRefilled;
  // Set by the window: the keyboard focus to T_Dum, which each pop-up of the
  // stream definition group hands it after a change, so that arrow keys then
  // change no pop-up.
  std::function<void()> onFocusDum;

  StreamCollection& Set();

  // ---- controls: set a value, running the handler on a change ----
  void SetDataType(int64_t index);
  void SetPackingMode(int64_t index);
  void SetGroupCount(int64_t index);
  void SetFlowMode(int64_t index);
  void SetChannels(int64_t index);
  void SetHStart(int64_t index);
  void SetHStop(int64_t index);
  void SetSampleInterval(const std::string& text);
  void SetSampleSize(const std::string& text);
  void SetBlockOffset(const std::string& text);
  void SetSubBlockOffset(const std::string& text);
  void SetRows(int64_t index);
  void SetColumns(int64_t index);
  void SetBusFrequency(const std::string& text);
  void SetDefine(bool on);
  void SetFrame(int64_t frame);  // the frame scroll bar

  // The set switch: only the user's click on a segment.
  void ChooseSet(int64_t index);

  // ---- stream list ----
  void RefreshStreamList(int64_t set);
  // Loads stream `index` of the shown set into the stream under edit and the
  // controls, with no handler running: the stored stream stays as it is.
  void RefreshStreamControl(int64_t index);
  void ClickStream(int64_t row);
  void SelectionLost();
  void RenameStream(int64_t row, const std::string& text);
  void RenameDone();
  void SetStreamEnabled(int64_t row, bool on);
  // Delete or Backspace on the selected row. False when nothing was deleted
  // (no row, the user declined).
  bool DeleteStream(int64_t row);
  // A key in the stream list: Delete (127) or Backspace (8) delete the
  // selected row, but not while a cell is being edited.
  bool KeyDown(int64_t selectedRow, int key, bool cellEditing);

  // ---- add / update ----
  // False when the set is full (kMaxEditorStreams) and nothing was added.
  bool AddOrUpdate();
  void RefreshStreamInfo(int64_t set, int64_t interval);

  // ---- callers elsewhere in the program ----
  // A stream library file was read into the sets: the shown set again, from
  // its first frame.
  void LibraryLoaded();
  // A stream was filed into `set` outside the editor: that set is shown
  // with the new stream's interval.
  void ShowFiledStream(int64_t set, int64_t interval);

  // ---- the picture ----
  void FindMaxNbrFrames();
  void RefreshFrameCounter();
  // The map of the frame shown (mode 1 with the stream under edit).
  const SlotMap& BuildShownFrame(int64_t mode);
  void TestPressed();
  void TestReleased();

  // ---- derived labels ----
  void ShowBRAInfo();
  uint32_t GetDumCapacity();

 private:
  void FocusDum();
  void DataTypeChanged();
  void PackingModeChanged();
  void GroupCountChanged();
  void FlowModeChanged();
  void ChannelsChanged();
  void HStartChanged();
  void HStopChanged();
  void SampleIntervalChanged();
  void SampleSizeChanged();
  void BlockOffsetChanged();
  void SubBlockOffsetChanged();
  void RowsChanged();
  void ColumnsChanged();
  void BusFrequencyChanged();
  void ApplyClock(int64_t hz);
  void ShowSpan();
  void ShowRates();
  void DrawStreams(int64_t mode);
  void Ran(const char* name) { handlersRun.emplace_back(name); }
};

}  // namespace plomar::streameditor
