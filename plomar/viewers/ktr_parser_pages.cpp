// The trace parser's analyzer pages: Frame Content, Slaves, Data Streams,
// BRA Blocks, Registers and Statistics, their controls in place.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plomar/ui/graphics.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

void KtrParser::CreateAnalyzerPages() {
  using ui::kLockBottom;
  using ui::kLockLeft;
  using ui::kLockRight;
  using ui::kLockTop;
  tab_analyzer_ = &Add<ui::TabPanel>(
      "TabPanelAnalyzer", 584, 20, 430, 763,
      std::vector<std::string>{"Frame Content", "Slaves", "Data Streams", "BRA Blocks", "Registers", "Statistics"});
  tab_analyzer_->SetLocks(kLockTop | kLockRight | kLockBottom);
  BeginTab(*tab_analyzer_, 0);
  // The time past 10 s and the GPI's bits and hex are wider than their
  // rectangles in the control font; the condensed cut shows them whole, and
  // the time takes the gap before the GPI for five digits of seconds.
  Add<ui::Label>("L_TimeStamp", 604, 55, 128, 20, "T = 0.000.000.000 ns").SetCondensed(true);
  Add<ui::Label>("L_GPIValue", 733, 55, 124, 20, "GPI = 0b0000000 (0x00)").SetCondensed(true);
  Add<ui::Label>("L_FrameShape", 870, 55, 101, 20, "Shape = 48 x 2");
  Add<ui::Label>("L_DynamicSync", 604, 76, 120, 20, "Dynamic Sync = 15");
  Add<ui::Label>("L_StaticSync", 733, 76, 124, 20, "Static Sync = 0xB1");
  Add<ui::Label>("L_PHYSync", 870, 76, 101, 20, "PHY Sync = 0");
  Add<ui::Label>("L_Parity", 604, 97, 120, 20, "Parity = 0");
  // Up to the lane caption: a clock not snapped shows six decimals.
  Add<ui::Label>("L_BusFreq", 733, 97, 135, 20, "Freq = 12.288 MHz");
  Add<ui::Label>("Label40", 869, 97, 32, 20, "Lane");
  lane_select_ = &Add<ui::PopupMenu>("PopupLaneSelect", 903, 97, 50, 20);
  lane_select_->AddRow("0");
  lane_select_->SetListIndex(0);
  Add<ui::Label>("L_BitSlot", 604, 117, 366, 20, "-").SetTextColor(ui::Color::RGB(0x0000FF));
  frame_picture_ = &Add<ui::Canvas>("C_FramePicture", 604, 137, 350, 627);
  frame_picture_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  scroll_frame_ = &Add<ui::ScrollBar>("ScrollFrame", 954, 137, 16, 626, true);
  scroll_frame_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  scroll_frame_->SetRange(0, 48);
  scroll_frame_->SetSteps(1, 48);
  EndTab();
  BeginTab(*tab_analyzer_, 1);
  Add<ui::Label>("Label39", 604, 58, 390, 20, "Enumerated Slaves");
  slaves_ = &Add<ui::ListBox>("ListboxSlaves", 604, 83, 390, 680, 2);
  slaves_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  slaves_->SetColumnWidths("120,*");
  slaves_->SetHierarchical(false);
  EndTab();
  // The Data Streams, BRA Blocks and Registers pages: their controls are in
  // place; what they show and their handlers come with those pages.
  const auto label = [this](const char* name, int x, int y, int w, int h, const char* text,
                            unsigned locks = kLockLeft | kLockTop) -> ui::Label& {
    ui::Label& l = Add<ui::Label>(name, x, y, w, h, text);
    l.SetLocks(locks);
    return l;
  };
  const auto popup = [this](const char* name, int x, int y, int w, int h, std::vector<std::string> items, int index,
                            unsigned locks = kLockLeft | kLockTop) -> ui::PopupMenu& {
    ui::PopupMenu& p = Add<ui::PopupMenu>(name, x, y, w, h);
    p.AddRows(items);
    if (index >= 0 && index < static_cast<int>(items.size())) p.SetListIndex(index);
    p.SetLocks(locks);
    return p;
  };
  const auto field = [this](const char* name, int x, int y, int w, int h, const char* text,
                            unsigned locks = kLockLeft | kLockTop) -> ui::TextField& {
    ui::TextField& t = Add<ui::TextField>(name, x, y, w, h);
    t.SetText(text);
    t.SetLocks(locks);
    return t;
  };
  const auto numbers = [](int first, int last) {
    std::vector<std::string> items;
    for (int i = first; i <= last; ++i) items.push_back(std::to_string(i));
    return items;
  };
  constexpr unsigned kLeftBottom = kLockLeft | kLockBottom;
  BeginTab(*tab_analyzer_, 2);
  label("Label10", 604, 58, 364, 20, "Detected Port Configurations");
  data_port_ = &Add<ui::ListBox>("ListboxDataPort", 604, 90, 390, 200, 8);
  data_port_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  // "#" holds a stream number of four digits and the description its 36
  // characters. The room comes from the mark ("A" or "M"), the device, port
  // and lane numbers (at most two digits each), which had more than they
  // show.
  data_port_->SetColumnWidths("30,28,20,26,24,24,32,*");
  data_port_->SetHasHeading(true);
  data_port_->SetHierarchical(false);
  Add<Separator>("Separator7", 604, 300, 390, 8).SetLocks(kLeftBottom);
  label("Label11", 604, 320, 70, 20, "Start Frame", kLeftBottom);
  label("Label12", 804, 321, 70, 20, "End Frame", kLeftBottom);
  field("T_StartFrame", 700, 319, 80, 22, "0", kLeftBottom);
  field("T_EndFrame", 886, 320, 80, 22, "0", kLeftBottom);
  label("Label13", 604, 352, 84, 20, "Device Address", kLeftBottom);
  label("Label14", 792, 353, 82, 20, "Port Number", kLeftBottom);
  popup("PopDevAddr", 700, 351, 80, 22, numbers(1, 11), 0, kLeftBottom);
  popup("PopPortNbr", 886, 351, 80, 22, numbers(0, 14), 1, kLeftBottom);
  Add<ui::GroupBox>("GroupBox1", 604, 384, 364, 346, "Data Stream Definition").SetLocks(kLeftBottom);
  Add<ui::BevelButton>("B_CreateNewStream", 604, 740, 181, 22, "Create New Stream Definition").SetLocks(kLeftBottom);
  label("L_StartShape", 604, 337, 84, 16, "-", kLeftBottom);
  // Inside the group: they move with it.
  label("Label15", 619, 407, 120, 20, "Block Packing Mode", kLeftBottom);
  popup("PopBlockPackingMode", 750, 406, 197, 22, {"Block-per-Port", "Block-per-Channel"}, 0, kLeftBottom);
  label("Label16", 698, 575, 40, 21, "HStart", kLeftBottom);
  popup("PopHStart", 751, 575, 67, 22, numbers(0, 15), 1, kLeftBottom);
  popup("PopHStop", 881, 575, 67, 22, numbers(0, 15), 1, kLeftBottom);
  label("Label17", 823, 576, 50, 20, "HStop", kLeftBottom);
  label("Label18", 619, 575, 74, 21, "Sub-Frame :", kLeftBottom);
  label("Label19", 619, 603, 120, 20, "Block Offset", kLeftBottom);
  field("T_BlockOffset", 751, 602, 67, 24, "0", kLeftBottom);
  label("Label20", 619, 631, 120, 20, "Sub-Block Offset", kLeftBottom).SetVisible(false);
  field("T_SubBlockOffset", 750, 630, 67, 24, "0", kLeftBottom).SetVisible(false);
  label("Label21", 619, 547, 120, 20, "Sample Interval", kLeftBottom);
  label("Label22", 619, 491, 120, 20, "Number of Channels", kLeftBottom);
  field("T_SampleInterval", 750, 546, 67, 24, "1", kLeftBottom);
  label("Label23", 823, 547, 50, 20, "BitSlots", kLeftBottom);
  label("Label24", 825, 603, 50, 20, "BitSlots", kLeftBottom);
  label("Label25", 825, 631, 50, 20, "BitSlots", kLeftBottom).SetVisible(false);
  label("Label26", 619, 463, 120, 20, "Port Flow Mode", kLeftBottom);
  popup("PopPortFlowMode", 751, 462, 197, 22, {"Isochronous", "Push", "Pull", "Asynchronous"}, 0, kLeftBottom);
  label("Label27", 619, 519, 120, 20, "Sample Length", kLeftBottom);
  label("Label28", 823, 519, 50, 20, "BitSlots", kLeftBottom);
  field("T_SampleSize", 750, 518, 67, 24, "1", kLeftBottom);
  popup("PopBlockGroupCount", 751, 434, 66, 22, numbers(1, 4), 0, kLeftBottom);
  label("Label29", 619, 435, 120, 20, "Block Group Count", kLeftBottom);
  popup("PopActiveChannels", 751, 490, 67, 22, numbers(1, 8), 0, kLeftBottom);
  field("T_Dum", 823, 490, 45, 24, "", kLeftBottom).SetVisible(false);
  const ui::Color red = ui::Color::RGB(0xEB0B16), blue = ui::Color::RGB(0x0000FF);
  for (auto [name, x, y, text, visible] :
       {std::tuple{"L_SR2", 619, 704, "BRA Block Size :", false},
        std::tuple{"L_SR1", 619, 680, "Sampling Rate :", true}, std::tuple{"L_SampleRate", 766, 680, "0 kHz", true},
        std::tuple{"L_BRACapacity", 766, 704, "14 to 15 bytes", false},
        std::tuple{"L_SR3", 619, 657, "Payload Data Rate :", true},
        std::tuple{"L_PayloadRate", 766, 657, "0 kHz", true}}) {
    // "Max BRA net bandwidth :" needs more than the captions' 143 pixels:
    // the first caption takes the free room on its left.
    ui::Label& l = std::string_view(name) == "L_SR1" ? label(name, 606, y, 158, 20, text, kLeftBottom)
                                                     : label(name, x, y, x == 619 ? 143 : 190, 20, text, kLeftBottom);
    l.SetBold(true);
    l.SetTextColor(red);
    l.SetVisible(visible);
  }
  label("Label38", 881, 519, 76, 20, "span over", kLeftBottom).SetTextColor(blue);
  label("L_YFrames", 881, 539, 76, 20, "0 frames", kLeftBottom).SetTextColor(blue);
  label("L_XBlocks", 881, 499, 76, 20, "0 blocks", kLeftBottom).SetTextColor(blue);
  EndTab();

  BeginTab(*tab_analyzer_, 3);
  data_bytes_ = &Add<ui::ListBox>("ListboxDataBytes", 604, 337, 364, 376, 8);
  data_bytes_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  data_bytes_->SetHierarchical(false);
  label("L_HeaderType", 604, 200, 115, 20, "Header Type : n/a");
  label("L_TargetDevice", 731, 200, 106, 20, "Target Device : n/a");
  label("L_OpCode", 849, 200, 119, 20, "BRA Opcode : n/a");
  // Three digits of a count need 121 pixels: the room up to the start
  // address beside it.
  label("L_NbrOfBytes", 604, 223, 127, 20, "Number of bytes : n/a");
  label("L_StartAddress", 731, 223, 184, 20, "Start Address :n/a");
  label("L_HeaderCRC", 604, 246, 364, 20, "Header CRC : n/a");
  label("L_HeaderResponse", 604, 279, 364, 20, "Header Response : n/a");
  // Its entries name the slave's whole address and the stream: wider than
  // the other choices, it takes room from its caption on the left and runs
  // as far right as the page's widest lists, for five-digit stream numbers.
  popup("PopDeviceDP0", 700, 58, 290, 22, {}, -1);
  // Each separator's canvas only as tall as its line: a taller one would lie
  // over the labels next to it.
  Add<Separator>("Separator1", 604, 193, 364, 4);
  Add<Separator>("Separator2", 604, 270, 364, 4);
  label("L_Data", 604, 313, 35, 20, "Data");
  label("L_DataCRC", 604, 719, 364, 20, "Data CRC : n/a", kLeftBottom);
  Add<Separator>("Separator3", 604, 744, 364, 4).SetLocks(kLeftBottom);
  label("L_FooterResponse", 604, 751, 364, 20, "Footer Response : n/a", kLeftBottom);
  Add<Separator>("Separator4", 604, 304, 364, 4);
  Add<Separator>("Separator5", 604, 90, 364, 4);
  label("Label6", 604, 59, 94, 20, "Slave Data Port 0");
  label("Label1", 604, 145, 40, 20, "Block :");
  ui::ScrollBar& blocks = Add<ui::ScrollBar>("ScrollBarBlockCnt", 759, 145, 210, 20, false);
  blocks.SetEnabled(false);
  // Seven digits of a block and a class size: the free room between the
  // caption and the scroll bar.
  Add<ui::Label>("L_BlockCnt", 645, 145, 113, 20, "0/1", ui::Label::Align::kCentre).SetLocks(kLockLeft | kLockTop);
  label("L_FrameID", 758, 169, 211, 20, "-");
  label("Label33", 646, 112, 100, 20, "Show BRA blocks");
  popup("PopBRAStats", 758, 111, 210, 22, {"All", "Idle", "Write", "Read", "Bad Write", "Bad Read"}, 0)
      .SetEnabled(false);
  EndTab();

  BeginTab(*tab_analyzer_, 4);
  popup("PopDeviceAddress", 731, 58, 237, 22, {}, -1);
  Add<Separator>("Separator6", 604, 116, 364, 16);
  label("Label8", 604, 59, 115, 20, "Slave Address");
  registers_ = &Add<ui::ListBox>("ListboxRegister", 604, 243, 364, 520, 6);
  registers_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  registers_->SetColumnWidths("60,80,*,*,*,*");
  registers_->SetHasHeading(true);
  label("Label9", 604, 218, 364, 20, "Captured register values from Control Words and BRA blocks");
  Add<Separator>("Separator8", 604, 209, 364, 4);
  Add<ui::ScrollBar>("ScrollBarRegError", 767, 177, 201, 20, false).SetEnabled(false);
  Add<ui::Label>("L_RegError", 648, 177, 115, 20, "-", ui::Label::Align::kCentre).SetLocks(kLockLeft | kLockTop);
  label("Label34", 604, 144, 159, 20, "Find R/W mismatch between");
  popup("PopRegisterMismatch", 767, 143, 201, 22, {"None", "Control Word access", "BRA access", "All"}, 0)
      .SetEnabled(false);
  // Wide enough for every frame number; nothing stands right of it.
  field("T_RegEnd", 793, 91, 120, 22, "");
  label("Label35", 604, 93, 186, 20, "Show register content up to frame");
  EndTab();
  BeginTab(*tab_analyzer_, 5);
  Add<ui::Label>("Label36", 604, 58, 75, 20, "Number of ...");
  stats_ = &Add<ui::ListBox>("ListboxStats", 604, 83, 390, 680, 2);
  stats_->SetLocks(kLockLeft | kLockTop | kLockBottom);
  // The labels' column as wide as the longest label, right-aligned in it
  // with the list's insets; the values take the rest, and a long one goes on
  // over a second line of its row: the list does not scroll sideways.
  ui::Picture probe(1, 1);
  const int labels = probe.GetGraphics().StringWidth("SSP (PING or SCP_FrameCtrl)") + 6;
  stats_->SetColumnWidths(std::to_string(labels) + ",*");
  stats_->SetWrapLastColumn(true);
  stats_->SetHierarchical(false);
  EndTab();
}

}  // namespace plomar::viewers
