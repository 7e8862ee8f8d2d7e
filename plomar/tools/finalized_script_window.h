#pragma once
// "Finalize Script": the result of a finalize run on three pages (the flat
// operation list with its size line, the XML text, the BRA blocks) with its
// own File and Edit menus. The window shows the snapshot of the run that
// opened it; the list's rows, colours and texts come from the headless
// ScriptRows. The save and send actions and the BRA page's behaviour are
// bound from outside through the two hook sets below.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/event.h>

#include "plomar/generation/finalized_script_rows.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/dictionary.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/menu_bar.h"
#include "plomar/ui/virtual_list_box.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::generation {

class ScriptView;

// The save and send actions of the buttons and File menu items; the menu
// ones return "handled". Empty until the main window binds them.
struct ScriptViewActions {
  std::function<void(ScriptView&)> saveScriptFile;      // B_SaveScriptFile
  std::function<bool(ScriptView&)> menuSaveScriptFile;  // FileSaveAsScriptFile
  std::function<void(ScriptView&)> saveXml;             // B_SaveXML
  std::function<bool(ScriptView&)> menuSaveXml;         // FileSaveXMLScript
  std::function<void(ScriptView&)> sendXml;             // B_SendXML
  std::function<bool(ScriptView&)> menuSendXml;         // FileSandXMLtoTrafficGenerator
};

// The "BRA Blocks" page's behaviour, empty by default: the window routes the
// page's events here and runs open and resized at their steps.
struct ScriptViewBRAPage {
  // Opening, with flgRefreshControls at 1 and the block counter and
  // ScrollOverFrame already set: the transaction list, the stream, the
  // pictures and the shown block.
  std::function<void(ScriptView&)> open;
  std::function<void(ScriptView&)> resized;
  std::function<void(ScriptView&, ui::Graphics&)> framePaint;
  std::function<bool(ScriptView&, int x, int y, int dx, int dy)> frameWheel;
  std::function<void(ScriptView&)> scrollFrameChanged;
  std::function<void(ScriptView&)> scrollOverFrameChanged;
  // A check box of the "BRA Block Content" group, by its name.
  std::function<void(ScriptView&, const std::string& name)> checkBox;
  std::function<void(ScriptView&)> footerResponseChanged;
  std::function<void(ScriptView&)> transactionChanged;
  std::function<void(ScriptView&)> regenerate;
  std::function<void(ScriptView&, ui::Task&)> taskRun;
  std::function<void(ScriptView&, const ui::Dictionary&)> taskUpdateUI;
};

class ScriptView : public ui::Window {
 public:
  static constexpr int kWidth = 966;
  static constexpr int kHeight = 766;
  static constexpr int kMinHeight = 640;

  ScriptView();
  ~ScriptView() override;

  // The open window, or a new one (opened and shown).
  static ScriptView& Instance();
  static ScriptView* IfOpen();
  // Closes an open window and opens a fresh one on the last run's result.
  static ScriptView& Reopen();

  // Bound by the main window; read when a control fires.
  static inline ScriptViewActions actions;
  static inline ScriptViewBRAPage bra_page;
  static inline workspace::MainProperties* main_props = nullptr;

  // What the window shows: its own snapshot, taken when it opened.
  const FinalizedScript& Script() const { return rows_.Script(); }
  const ScriptRows& Rows() const { return rows_; }

  // The list's handlers (also run by the list box itself).
  void ScriptListbox_ExpandRow(int64_t row);
  void ScriptListbox_CollapseRow(int64_t row);
  // Fills the cell with the row's colour; false: the list still draws its
  // selection over it.
  bool ScriptListbox_CellBackgroundPaint(ui::Graphics& g, int64_t row, int column);
  // Sets the text size and colour; false: the list draws the text.
  bool ScriptListbox_CellTextPaint(ui::Graphics& g, int64_t row, int column, int x, int y);

  // Menu actions (the items' handlers).
  bool FileSaveXMLScript();
  bool FileSandXMLtoTrafficGenerator();
  bool FileSaveAsScriptFile();
  bool FileQuitXml();
  ui::MenuBar& Menu() { return *menu_; }
  // A key that is one of the File items' shortcuts runs that item.
  bool FileShortcut(const wxKeyEvent& e);

  // Properties.
  int64_t iBlockID = -1;
  int64_t iSet = -1;
  int64_t iStream = -1;
  std::string strBRATransaction;
  int64_t flgRefreshControls = 0;
  std::shared_ptr<ui::Picture> pFrameSlots, pChannel, pFrame;
  int64_t YScroll = 0;
  int64_t HSize = 0;
  int64_t flgFrameScrollable = 0;
  int64_t flgShowHeaderType = 0, flgShowTargetDevice = 0, flgShowBRAOpcode = 0, flgShowNbrOfBytes = 0,
          flgShowStartAddress = 0, flgShowHeaderCRC = 0, flgShowDataBytes = 0, flgShowDataCRC = 0,
          flgShowFooter = 0;
  uint32_t cHeaderType = 0, cTargetDevice = 0, cOpCode = 0, cNbrOfBytes = 0, cStartAddress = 0, cHeaderCRC = 0,
           cDataBytes = 0, cDataCRC = 0, cFooterResponse = 0;

  // Controls.
  ui::TabPanel* TabPanel1 = nullptr;
  ui::VirtualListBox* ScriptListbox = nullptr;
  ui::BevelButton* B_SaveScriptFile = nullptr;
  ui::Label* L_Warning = nullptr;
  ui::BevelButton* B_SaveXML = nullptr;
  ui::TextArea* XMLTextArea = nullptr;
  ui::BevelButton* B_SendXML = nullptr;
  ui::Label* L_XMLWarning = nullptr;
  ui::Canvas* C_FramePicture = nullptr;
  ui::ScrollBar* ScrollFrame = nullptr;
  ui::GroupBox* GroupBoxBRAData = nullptr;
  ui::GroupBox* GroupBox2 = nullptr;
  ui::BevelButton* B_Regenerate = nullptr;
  ui::Label* L_BRAProgress = nullptr;
  ui::ProgressBar* ProgressBarBRA = nullptr;
  ui::Label* Label2 = nullptr;
  ui::PopupMenu* PopBRATransaction = nullptr;
  ui::CheckBox* CB_HeaderType = nullptr;
  ui::Label* L_HeaderType = nullptr;
  ui::CheckBox* CB_TargetDevice = nullptr;
  ui::Label* L_TargetDevice = nullptr;
  ui::CheckBox* CB_BRAOpcode = nullptr;
  ui::Label* L_BRA_Opcode = nullptr;
  ui::CheckBox* CB_NbrOfByte = nullptr;
  ui::Label* L_NbrOfBytes = nullptr;
  ui::CheckBox* CB_StartAddress = nullptr;
  ui::Label* L_StartAddress = nullptr;
  ui::CheckBox* CB_HeaderCRC = nullptr;
  ui::Label* L_HeaderCRC = nullptr;
  ui::CheckBox* CB_CorruptHeaderCRC = nullptr;
  ui::Control* Separator1 = nullptr;
  ui::CheckBox* CB_DataBytes = nullptr;
  ui::ListBox* ListboxData = nullptr;
  ui::CheckBox* CB_DataCRC = nullptr;
  ui::Label* L_DataCRC = nullptr;
  ui::CheckBox* CB_CorruptDataCRC = nullptr;
  ui::Control* Separator2 = nullptr;
  ui::CheckBox* CB_FooterResponse = nullptr;
  ui::PopupMenu* PopFooterResponse = nullptr;
  ui::Label* L_BlockCounter = nullptr;
  ui::ScrollBar* ScrollOverFrame = nullptr;
  std::unique_ptr<ui::Task> TaskBuildBRABlocks;

 private:
  void CreateControls();
  void BindHandlers();
  void Event_Open();
  void Event_Resized();
  bool Event_CancelClose();
  void SetIcon();
  void ShowScript();
  void ShowXml();
  // Row texts for the list box (bold and colours come from the paint hook).
  void RowTexts(int64_t row, std::vector<std::string>& cells) const;

  ScriptRows rows_;
  std::unique_ptr<ui::MenuBar> menu_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plomar::generation
