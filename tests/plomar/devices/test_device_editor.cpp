// The device library editor window under Xvfb: one window, its form right
// after building, real clicks and keys on the device list, drops, the icon's
// menu, the File menu's shortcuts and the script reader's refresh.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

#include "plomar/devices/device_editor.h"
#include "platform/base.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/graphics.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/devices/core/device_records.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::devices::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;
using Strings = std::vector<std::string>;

Device MakeDevice(const std::string& name, uint8_t id1, uint8_t id2) {
  Device d(name);
  d.SCP_DevID_0 = 0x10;
  d.SCP_DevID_1 = id1;
  d.SCP_DevID_2 = id2;
  return d;
}

class DeviceEditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Module1::SetResourcesFolder(QVO_PLOMAR_RESOURCES);
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
  }
  void TearDown() override {
    if (DeviceEditor* w = DeviceEditor::IfOpen()) w->Close();
    PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; });
    Pump(20);
    ui::SetMenuPresenter(nullptr);
    ui::SetDialogs(nullptr);
    DeviceEditor::remote_command_running = nullptr;
    Module1::ResetGlobals();
    Module1::SetResourcesFolder({});
  }
  DeviceEditor& Open() {
    DeviceEditor& w = DeviceEditor::Instance();
    EXPECT_TRUE(PumpUntil([&w] { return w.Frame()->IsShownOnScreen(); }));
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    return w;
  }
  static void Close() {
    DeviceEditor::IfOpen()->Close();
    PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; });
  }
  // Screen point in the middle of a cell of a list.
  static wxPoint CellPoint(ui::ListBox& list, int row, int column) {
    int x, y, w, h;
    EXPECT_TRUE(list.CellBounds(row, column, x, y, w, h)) << row << "," << column;
    return list.Widget()->ClientToScreen(wxPoint(x + w / 2, y + h / 2));
  }
  void Click(wxPoint p) {
    EXPECT_TRUE(sim_.MouseMove(p));
    EXPECT_TRUE(sim_.MouseClick());
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") out.push_back(r.text);
    return out;
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  qvo::test::Input sim_;
};

TEST_F(DeviceEditorWindowTest, OneWindowWithItsFormRightAfterBuilding) {
  Module1::Devices = {MakeDevice("Amp", 0x01, 0x02)};
  DeviceEditor& w = Open();
  EXPECT_EQ(&DeviceEditor::Instance(), &w) << "one window";
  EXPECT_EQ(w.Title(), "Device Library Editor");
  EXPECT_EQ(w.ContentWidth(), 741);
  EXPECT_EQ(w.ContentHeight(), 645);
  EXPECT_EQ(w.Frame()->GetMinClientSize(), wxSize(741, 645));
  EXPECT_EQ(w.Frame()->GetMaxClientSize(), wxSize(741, 645));

  // Headings.
  const std::vector<std::pair<ui::ListBox*, Strings>> headings = {
      {&w.ListboxDevice(), {" ", "Device Name", "DevID0", "DevID1", "DevID2", "DevID3", "DevID4", "DevID5"}},
      {&w.ListboxPort(), {" ", "Port Nbr", "Port Name or Function"}},
      {&w.ListboxPortReg(), {"Register Name", "Parameters", "Impl", "Preset Value"}},
      {&w.ListboxRange(), {" ", "Start Addr", "End Addr", "Range Name"}},
      {&w.ListboxRegister(), {" ", "Address", "R/W", "Register Name"}},
      {&w.ListboxBitField(), {" ", "Start", "Stop", "Field Name"}},
  };
  for (const auto& [list, texts] : headings) {
    Strings shown;
    for (int c = 0; c < static_cast<int>(texts.size()); ++c) shown.push_back(list->Heading(c));
    EXPECT_EQ(shown, texts) << list->Name();
    EXPECT_EQ(list->Rows().ColumnCount(), static_cast<int>(texts.size())) << list->Name();
  }

  // Enabled and disabled right after building.
  for (const char* on : {"ListboxDevice", "B_AddDevice", "B_RemoveDevice", "ListboxPort", "ListboxRange",
                         "ListboxRegister", "ListboxBitField", "ImageWellDevLogo", "ImageWellPortLogo",
                         "ImageWellRangeLogo", "TabPanel1"})
    EXPECT_TRUE(w.Find(on)->Enabled()) << on;
  for (const char* off : {"PopPortType", "ListboxPortReg", "B_Reset", "B_AddPort", "B_RemovePort", "B_AddRange",
                          "B_RemoveRange", "B_AddRegister", "B_RemoveRegister", "B_AddBitField", "B_RemoveBitField"})
    EXPECT_FALSE(w.Find(off)->Enabled()) << off;
  ASSERT_EQ(w.PopPortType().ListCount(), 3);
  EXPECT_EQ(w.PopPortType().List(0), "Full");
  EXPECT_EQ(w.PopPortType().List(1), "Reduced");
  EXPECT_EQ(w.PopPortType().List(2), "Simplified");
  EXPECT_EQ(w.PopPortType().ListIndex(), 0);
  EXPECT_EQ(w.L_PortType().Text(), "Port 1 type");
  EXPECT_EQ(w.TabPanel1().Value(), 0);

  // The first fill: the device with the manufacturer of the program's table.
  EXPECT_EQ(w.ListboxDevice().Rows().RowCount(), 1);
  EXPECT_EQ(w.ListboxDevice().Rows().Cell(0, 3), "0x01");
  EXPECT_TRUE(w.L_ManID().Visible());
  EXPECT_EQ(w.L_ManID().Text(), "Manufacturer: Orvelt Microsystems");
  EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_device_editor.png")));

  // Reopening reads the table again, not on top of the old one.
  const size_t rows = w.Logic().ManufacturerID.size();
  EXPECT_GT(rows, 0u);
  Close();
  EXPECT_EQ(Open().Logic().ManufacturerID.size(), rows);
}

TEST_F(DeviceEditorWindowTest, WithoutTheIconOrTheTableTheWindowStillOpens) {
  Module1::SetResourcesFolder(base_ / "nothing here");
  Module1::Devices = {MakeDevice("Amp", 0x01, 0x02)};
  DeviceEditor& w = Open();
  EXPECT_TRUE(w.Logic().ManufacturerID.empty());
  EXPECT_FALSE(w.L_ManID().Visible());
  EXPECT_EQ(w.ListboxDevice().Rows().RowCount(), 1);
}

TEST_F(DeviceEditorWindowTest, ClicksAndKeysOnTheDeviceList) {
  Module1::Devices = {MakeDevice("Gone", 0x00, 0x00), MakeDevice("First", 0x01, 0x02),
                      MakeDevice("Second", 0x00, 0x00)};
  DeviceEditor& w = Open();
  ui::ListBox& list = w.ListboxDevice();
  // Delete with a row selected removes it; Backspace does nothing.
  Click(CellPoint(list, 0, 0));
  ASSERT_EQ(list.Rows().ListIndex(), 0);
  EXPECT_TRUE(sim_.Char(WXK_BACK));
  EXPECT_EQ(Module1::Devices.size(), 3u);
  sim_.Char(WXK_DELETE);
  PumpUntil([] { return Module1::Devices.size() == 2; });
  ASSERT_EQ(Module1::Devices.size(), 2u);
  EXPECT_EQ(Module1::Devices[0].Name, "First");
  EXPECT_EQ(list.Rows().RowCount(), 2);
  EXPECT_EQ(w.Logic().iCurrentDevice, -1);

  // The name cell of the second device opens an editor; typing lands there.
  Click(CellPoint(list, 1, 1));
  EXPECT_EQ(w.Logic().iCurrentDevice, 1);
  ASSERT_TRUE(list.Editing());
  EXPECT_TRUE(w.Find("B_AddPort")->Enabled());
  // Delete inside the cell editor edits text: no device goes.
  EXPECT_TRUE(sim_.Char(WXK_DELETE));
  EXPECT_EQ(Module1::Devices.size(), 2u);
  list.SetActiveCellText("");
  sim_.Text("Renamed");
  sim_.Char(WXK_RETURN);
  PumpUntil([] { return Module1::Devices[1].Name == "Renamed"; });
  EXPECT_EQ(Module1::Devices[1].Name, "Renamed");
  EXPECT_FALSE(list.Editing());

  // An ID edit ended by a click on the other row lands in the edited row.
  Click(CellPoint(list, 1, 3));
  ASSERT_TRUE(list.Editing());
  list.SetActiveCellText("0x05");
  Click(CellPoint(list, 0, 0));
  EXPECT_EQ(Module1::Devices[1].SCP_DevID_1, 0x05);
  EXPECT_EQ(Module1::Devices[0].SCP_DevID_1, 0x01);
  EXPECT_EQ(w.Logic().iCurrentDevice, 0);
  EXPECT_FALSE(list.Editing()) << "column 0 opens no editor";

  // A click below the last row names no device.
  int x, y, cw, ch;
  ASSERT_TRUE(list.CellBounds(1, 1, x, y, cw, ch));
  Click(list.Widget()->ClientToScreen(wxPoint(x + cw / 2, y + 3 * ch)));
  EXPECT_EQ(w.Logic().iCurrentDevice, 0);
  EXPECT_EQ(list.Rows().ListIndex(), -1);

  // "+" by a real click.
  wxWindow* add = w.Find("B_AddDevice")->Widget();
  Click(add->ClientToScreen(wxPoint(add->GetSize().GetWidth() / 2, add->GetSize().GetHeight() / 2)));
  ASSERT_EQ(Module1::Devices.size(), 3u);
  EXPECT_EQ(Module1::Devices[2].Name, "Device_2");
  EXPECT_EQ(list.Rows().Cell(2, 2), "0x10");
}

TEST_F(DeviceEditorWindowTest, DropsAndTheIconMenu) {
  Module1::Devices = {MakeDevice("A", 0, 1), MakeDevice("B", 0, 2)};
  DeviceEditor& w = Open();
  // A picture file dropped with no row selected goes to the last device.
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), 200, 30, 30);
  const fs::path png = base_ / "icon.png";
  ASSERT_TRUE(image.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
  ui::ImageWell& well = w.Well(Well::Device);
  w.ListboxDevice().Rows().ClearSelection();
  well.Drop({png.string()});
  EXPECT_EQ(Module1::Devices[1].Logo, png.string());
  EXPECT_TRUE(well.HasImage());
  // A text file: its path is stored, the well is empty.
  const fs::path text = base_ / "notes.txt";
  std::ofstream(text) << "text";
  w.ListboxDevice().Rows().SetListIndex(0);
  well.Drop({text.string()});
  EXPECT_EQ(Module1::Devices[0].Logo, text.string());
  EXPECT_FALSE(well.HasImage());

  // The contextual menu offers its two items for the current device.
  menus_.QueueChoice("Delete Icon");
  well.OpenContextualMenu(10, 10);
  ASSERT_EQ(menus_.offered.size(), 1u);
  EXPECT_EQ(menus_.offered[0], (Strings{"Load Icon", "Delete Icon"}));
  EXPECT_EQ(Module1::Devices[0].Logo, "");
  EXPECT_TRUE(fs::exists(text));

  // Description files dropped on the device list.
  std::ofstream(base_ / "Dev_1234_5678.XML", std::ios::binary)
      << "<!-- Device/Product Description -->\r\n<Device Name=\"Dropped\" DeviceID=\"0x101234567800\">\r\n"
         "</Device>\r\n";
  std::ofstream(base_ / "bad.xml", std::ios::binary) << "nothing\r\n";
  ui::ListBox& list = w.ListboxDevice();
  list.DropObject({(base_ / "Dev_1234_5678.XML").string()}, "", 5, 5);
  ASSERT_EQ(Module1::Devices.size(), 3u);
  EXPECT_EQ(list.Rows().Cell(2, 1), "Dropped");
  EXPECT_EQ(w.L_ManID().Text(), "") << "the refresh shows device 0";
  list.DropObject({(base_ / "bad.xml").string()}, "", 5, 5);
  EXPECT_EQ(Messages(), Strings{"Invalid File Format"});
  DeviceEditor::remote_command_running = [] { return true; };
  list.DropObject({(base_ / "bad.xml").string()}, "", 5, 5);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(DeviceEditorWindowTest, FileMenuShortcutsAndQuit) {
  Module1::Devices = {MakeDevice("A", 0, 1)};
  DeviceEditor& w = Open();
  // The items carry their shortcuts in the window's menu bar.
  wxMenuBar* bar = w.MenuBar3().Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuLabelText(0), "File");
  EXPECT_EQ(bar->GetMenuLabelText(1), "Edit");
  for (const auto& [text, shortcut] : std::vector<std::pair<std::string, std::string>>{
           {"New Device List", "Ctrl+N"}, {"Import Device", "Ctrl+O"}, {"Export Devices", "Ctrl+S"}}) {
    const int id = bar->FindMenuItem("File", text);
    ASSERT_NE(id, wxNOT_FOUND) << text;
    std::unique_ptr<wxAcceleratorEntry> accel(bar->FindItem(id)->GetAccel());
    ASSERT_NE(accel, nullptr) << text;
    EXPECT_EQ(accel->ToString(), shortcut) << text;
  }
  EXPECT_TRUE(w.MenuBar3().Dispatch("FileImportDevice"));
  ASSERT_EQ(dialogs_.requests().size(), 1u);
  EXPECT_EQ(dialogs_.requests()[0].kind, "open");
  EXPECT_TRUE(w.MenuBar3().Dispatch("FileExportDevice"));
  EXPECT_TRUE(fs::exists(platform::Folder("libs") / "Dev_0001_0000.xml"));
  EXPECT_EQ(Module1::LibDevices.size(), 1u);
  EXPECT_TRUE(w.MenuBar3().Dispatch("FileNewDeviceLibrary"));
  EXPECT_TRUE(Module1::Devices.empty());
  EXPECT_EQ(w.ListboxDevice().Rows().RowCount(), 0);
  // Edit > Delete has no handler of the window: no device goes.
  w.ListboxDevice().Rows().SetListIndex(-1);
  w.Logic().B_AddDevice_Action();
  w.ListboxDevice().Rows().SetListIndex(0);
  w.MenuBar3().Dispatch("EditClear");
  EXPECT_EQ(Module1::Devices.size(), 1u);

  EXPECT_TRUE(w.MenuBar3().Dispatch("FileQuit"));
  EXPECT_TRUE(PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; }));
  EXPECT_EQ(Module1::Devices.size(), 1u) << "closing keeps the devices";
}

TEST_F(DeviceEditorWindowTest, TheScriptReaderRefreshesAndClosesAnOpenEditorOnly) {
  DevicesReplaced();
  EXPECT_EQ(DeviceEditor::IfOpen(), nullptr) << "a closed editor stays closed";
  Open();
  DevicesReplaced();
  EXPECT_TRUE(PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; }));
  // From a worker: the work runs on the UI thread.
  Open();
  std::thread worker([] { DevicesReplaced(); });
  worker.join();
  EXPECT_TRUE(ui::test::ShownOnScreen(DeviceEditor::IfOpen()));
  EXPECT_TRUE(PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; }));
}

}  // namespace
}  // namespace plomar::devices::test

namespace plomar::devices::test {
namespace {

Device FullDevice() {
  Device d = MakeDevice("Codec", 0x01, 0x2A);
  d.SCP_DevID_4 = 0x07;
  for (int64_t type = 0; type < 3; ++type) {
    DataPort p;
    p.ID = type + 1;
    p.Type = type;
    p.Name = std::string(kPortTypes[static_cast<size_t>(type)]) + " port";
    d.Ports.push_back(p);
  }
  d.Ports[0].PortRegEdited[3] = 1;
  d.Ports[0].PortRegPreset[3] = 0x12;
  d.Ranges = {{0x2000, 0xFFFF, "Main", ""}, {0x12345, 0xFFFFFFFF, "High", ""}};
  d.Registers = {MakeRegister(0x40, "RW", "CTRL", {{"MODE", 3, 7}, {"GAIN", 0, 2}}),
                 MakeRegister(0x41, "R", "STATUS", {{"READY", 0, 0}})};
  return d;
}

// A description file may give a port a type the popup has no row for: its
// own label and register rows show, not the previous port's, and the type
// is kept as read.
TEST_F(DeviceEditorWindowTest, PortTypeOutsideThePopupShowsThePortsOwnValues) {
  DeviceEditor& w = Open();
  std::ofstream(base_ / "Dev_0001_0002.xml", std::ios::binary)
      << "<!-- Device/Product Description -->\r\n<Device Name=\"Odd\" DeviceID=\"0x000100020000\">\r\n"
         "    <Port ID=\"1\" Type=\"0\" Name=\"Full\" >\r\n    </Port>\r\n"
         "    <Port ID=\"2\" Type=\"5\" Name=\"Odd\" >\r\n"
         "        <PortReg Name=\"DPn_HCtrl\" Implemented=\"1\" PresetValue=\"0x3C\" />\r\n    </Port>\r\n"
         "</Device>\r\n";
  w.ListboxDevice().DropObject({(base_ / "Dev_0001_0002.xml").string()}, "", 5, 5);
  ASSERT_FALSE(Module1::Devices.empty());
  const size_t odd = Module1::Devices.size() - 1;
  ASSERT_EQ(Module1::Devices[odd].Ports.size(), 2u);
  ASSERT_EQ(Module1::Devices[odd].Ports[1].Type, 5) << "the file gives type 5";
  Click(CellPoint(w.ListboxDevice(), static_cast<int>(odd), 1));
  Click(CellPoint(w.ListboxPort(), 0, 0));
  ASSERT_EQ(w.L_PortType().Text(), "Port 1 type");
  ASSERT_EQ(w.PopPortType().ListIndex(), 0);
  EXPECT_EQ(w.ListboxPortReg().Rows().Cell(6, 3), "0x00");

  Click(CellPoint(w.ListboxPort(), 1, 0));
  EXPECT_EQ(w.Logic().iCurrentPort, 1);
  EXPECT_EQ(w.L_PortType().Text(), "Port 2 type");
  EXPECT_EQ(w.PopPortType().ListIndex(), -1);
  EXPECT_EQ(w.ListboxPortReg().Rows().Cell(6, 3), "0x3C");
  EXPECT_TRUE(w.ListboxPortReg().Rows().CellCheck(6, 2));
  EXPECT_EQ(Module1::Devices[odd].Ports[1].Type, 5);
  EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_device_editor_odd_port.png")));
  w.Logic().B_Reset_Action();
  EXPECT_EQ(Module1::Devices[odd].Ports[1].Type, 5) << "a reset keeps the type as read";
  EXPECT_EQ(w.L_PortType().Text(), "Port 2 type");
}

// Port 2 of two removed by "-" and by Delete: the popup, Reset, the
// port-register list and the label go grey until a port is clicked, so no
// edit is taken for the port that went; port 1 clicked takes its own.
TEST_F(DeviceEditorWindowTest, ARemovedPortLeavesNoControlStandingForIt) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Delete key" : "- button");
    Device two = FullDevice();
    two.Ports.resize(2);
    Module1::Devices = {two};
    DeviceEditor& w = Open();
    ui::ListBox& regs = w.ListboxPortReg();
    Click(CellPoint(w.ListboxDevice(), 0, 0));
    Click(CellPoint(w.ListboxPort(), 1, 0));
    ASSERT_TRUE(PumpUntil([&w] { return w.Logic().iCurrentPort == 1; }));
    ASSERT_EQ(w.L_PortType().Text(), "Port 2 type");
    ASSERT_TRUE(regs.Enabled());
    if (byKey) {
      EXPECT_TRUE(sim_.Char(WXK_DELETE));
    } else {
      wxWindow* minus = w.Find("B_RemovePort")->Widget();
      Click(minus->ClientToScreen(wxPoint(minus->GetSize().GetWidth() / 2, minus->GetSize().GetHeight() / 2)));
    }
    ASSERT_TRUE(PumpUntil([] { return Module1::Devices[0].Ports.size() == 1; }));
    EXPECT_EQ(w.ListboxPort().Rows().RowCount(), 1);
    for (const char* off : {"PopPortType", "B_Reset", "ListboxPortReg", "L_PortType"})
      EXPECT_FALSE(w.Find(off)->Enabled()) << off;
    // A click and typing on the register list reach no port.
    const std::string shown = regs.Rows().Cell(2, 3);
    Click(CellPoint(regs, 2, 3));
    EXPECT_TRUE(sim_.Text("0x33"));
    EXPECT_TRUE(sim_.Char(WXK_RETURN));
    EXPECT_FALSE(regs.Editing());
    EXPECT_EQ(regs.Rows().Cell(2, 3), shown);
    if (!byKey) {
      EXPECT_TRUE(ui::test::Drawn(w.Frame()));
      EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_device_editor_port_removed.png")));
    }

    Click(CellPoint(w.ListboxPort(), 0, 0));
    ASSERT_TRUE(PumpUntil([&regs] { return regs.Enabled(); }));
    EXPECT_EQ(w.Logic().iCurrentPort, 0);
    EXPECT_EQ(w.L_PortType().Text(), "Port 1 type");
    EXPECT_TRUE(w.L_PortType().Enabled());
    Click(CellPoint(regs, 2, 3));
    ASSERT_TRUE(PumpUntil([&regs] { return regs.Editing(); }));
    regs.SetActiveCellText("");
    EXPECT_TRUE(sim_.Text("0x33"));
    EXPECT_TRUE(sim_.Char(WXK_RETURN));
    ASSERT_TRUE(PumpUntil([] { return Module1::Devices[0].Ports[0].PortRegPreset[2] == 0x33; }));
    Click(CellPoint(w.ListboxPort(), 0, 0));
    EXPECT_EQ(regs.Rows().Cell(2, 3), "0x33");
    Close();
  }
}

// "+" by a real click while port 1 is shown (Full, nine boxes checked, an
// icon): the page shows port 2, the port its edits go to, as it is; its own
// toggle lands in it, and port 1 keeps its values.
TEST_F(DeviceEditorWindowTest, AnAddedPortIsShownAsItIs) {
  Device one = MakeDevice("Amp", 0x01, 0x02);
  one.Ports.resize(1);
  one.Ports[0].ID = 1;
  one.Ports[0].Name = "Out";
  Module1::Devices = {one};
  DeviceEditor& w = Open();
  ui::ListBox& ports = w.ListboxPort();
  ui::ListBox& regs = w.ListboxPortReg();
  Click(CellPoint(w.ListboxDevice(), 0, 0));
  Click(CellPoint(ports, 0, 0));
  ASSERT_TRUE(PumpUntil([&regs] { return regs.Enabled(); }));
  for (int k = 0; k < kPortRegisterCount; ++k) ASSERT_TRUE(regs.Rows().CellCheck(k, 2)) << k;
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), 30, 160, 30);
  const fs::path png = base_ / "port.png";
  ASSERT_TRUE(image.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
  ui::ImageWell& well = w.Well(Well::Port);
  well.Drop({png.string()});
  ASSERT_EQ(Module1::Devices[0].Ports[0].Logo, png.string());
  ASSERT_TRUE(well.HasImage());

  wxWindow* add = w.Find("B_AddPort")->Widget();
  Click(add->ClientToScreen(wxPoint(add->GetSize().GetWidth() / 2, add->GetSize().GetHeight() / 2)));
  ASSERT_TRUE(PumpUntil([] { return Module1::Devices[0].Ports.size() == 2; }));
  EXPECT_EQ(w.Logic().iCurrentPort, 1);
  EXPECT_EQ(ports.Rows().ListIndex(), 1);
  EXPECT_EQ(ports.Rows().SelCount(), 1);
  EXPECT_EQ(w.L_PortType().Text(), "Port 2 type");
  EXPECT_EQ(w.PopPortType().ListIndex(), 0);
  EXPECT_EQ(w.PopPortType().Text(), "Full");
  for (const char* on : {"PopPortType", "B_Reset", "ListboxPortReg", "L_PortType"})
    EXPECT_TRUE(w.Find(on)->Enabled()) << on;
  for (int k = 0; k < kPortRegisterCount; ++k) {
    EXPECT_FALSE(regs.Rows().CellCheck(k, 2)) << k;
    EXPECT_EQ(regs.Rows().Cell(k, 3), "0x00") << k;
  }
  EXPECT_FALSE(well.HasImage()) << "the new port has no icon";
  // Shown, not typed: the popup's handler gave the new port no defaults.
  const DataPort& added = Module1::Devices[0].Ports[1];
  EXPECT_EQ(added.ID, 2);
  EXPECT_EQ(added.Name, "Port Function");
  EXPECT_EQ(added.Type, 0);
  for (int k = 0; k < kPortRegisterCount; ++k) {
    EXPECT_EQ(added.PortRegImpl[k], 0) << k;
    EXPECT_EQ(added.PortRegEdited[k], 0) << k;
  }
  // What a person sees: the new row highlighted, the one before not.
  {
    int x, y, cw, ch;
    ASSERT_TRUE(ports.CellBounds(0, 0, x, y, cw, ch));
    const wxPoint before(x + cw / 2, y + ch / 2);
    ASSERT_TRUE(ports.CellBounds(1, 0, x, y, cw, ch));
    const wxPoint added_row(x + cw / 2, y + ch / 2);
    const wxImage shot = ui::test::Grab(ports.Widget()).ConvertToImage();
    auto white = [&shot](wxPoint p) {
      return shot.GetRed(p.x, p.y) == 255 && shot.GetGreen(p.x, p.y) == 255 && shot.GetBlue(p.x, p.y) == 255;
    };
    EXPECT_FALSE(white(added_row)) << "the new row is highlighted";
    EXPECT_TRUE(white(before)) << "port 1's row is not";
  }
  EXPECT_TRUE(ui::test::Drawn(w.Frame()));
  EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_device_editor_port_added.png")));

  // The user's toggle of row 0 lands in the port the page shows.
  int x, y, cw, ch;
  ASSERT_TRUE(regs.CellBounds(0, 2, x, y, cw, ch));
  Click(regs.Widget()->ClientToScreen(wxPoint(x + 7, y + ch / 2)));
  ASSERT_TRUE(PumpUntil([&added] { return added.PortRegEdited[0] == 1; }));
  EXPECT_TRUE(regs.Rows().CellCheck(0, 2));
  EXPECT_EQ(added.PortRegImpl[0], 1);
  EXPECT_EQ(Module1::Devices[0].Ports[0].PortRegImpl[0], 1);
  EXPECT_EQ(Module1::Devices[0].Ports[0].PortRegEdited[0], 0);
  // Port 1 clicked again shows its own values and icon.
  Click(CellPoint(ports, 0, 0));
  ASSERT_TRUE(PumpUntil([&w] { return w.Logic().iCurrentPort == 0; }));
  EXPECT_EQ(w.L_PortType().Text(), "Port 1 type");
  for (int k = 0; k < kPortRegisterCount; ++k) EXPECT_TRUE(regs.Rows().CellCheck(k, 2)) << k;
  EXPECT_TRUE(well.HasImage());
}

TEST_F(DeviceEditorWindowTest, BothPagesOfADescribedDevice) {
  Module1::Devices = {FullDevice()};
  DeviceEditor& w = Open();
  // The first port is current after the refresh; its registers are shown.
  EXPECT_EQ(w.ListboxPort().Rows().RowCount(), 3);
  EXPECT_EQ(w.L_PortType().Text(), "Port 1 type");
  EXPECT_EQ(w.ListboxPortReg().Rows().Cell(3, 3), "0x12");
  // A real click on the Reduced port shows its type and defaults.
  Click(CellPoint(w.ListboxPort(), 1, 0));
  EXPECT_EQ(w.Logic().iCurrentPort, 1);
  EXPECT_EQ(w.PopPortType().ListIndex(), 1);
  EXPECT_TRUE(w.PopPortType().Enabled());
  EXPECT_EQ(w.ListboxPortReg().Rows().Cell(6, 3), "0x0F");
  EXPECT_FALSE(w.ListboxPortReg().Rows().CellCheck(3, 2));
  // Rows the program fills mark nothing edited; the user's own toggle does.
  const DataPort& reduced = Module1::Devices[0].Ports[1];
  for (int k = 0; k < kPortRegisterCount; ++k) EXPECT_EQ(reduced.PortRegEdited[k], 0) << k;
  int x, y, cw, ch;
  ASSERT_TRUE(w.ListboxPortReg().CellBounds(6, 2, x, y, cw, ch));
  Click(w.ListboxPortReg().Widget()->ClientToScreen(wxPoint(x + 7, y + ch / 2)));
  EXPECT_TRUE(w.ListboxPortReg().Rows().CellCheck(6, 2));
  EXPECT_EQ(reduced.PortRegImpl[6], 1);
  EXPECT_EQ(reduced.PortRegEdited[6], 1);
  EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_device_editor_ports.png")));

  w.TabPanel1().SetValue(1);
  EXPECT_TRUE(PumpUntil([&w] { return w.ListboxRegister().Widget()->IsShownOnScreen(); }));
  EXPECT_TRUE(ui::test::Drawn(w.ListboxRegister().Widget()));
  Click(CellPoint(w.ListboxRegister(), 0, 0));
  ASSERT_EQ(w.ListboxBitField().Rows().RowCount(), 2);
  EXPECT_EQ(w.ListboxBitField().Rows().Cell(0, 3), "MODE");
  EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), ui::test::ShotPath("plomar_device_editor_registers.png")));

  // A bit-field name being edited when another register is clicked is
  // stored in the bit field that was edited.
  Click(CellPoint(w.ListboxBitField(), 1, 3));
  ASSERT_TRUE(w.ListboxBitField().Editing());
  w.ListboxBitField().SetActiveCellText("LEVEL");
  Click(CellPoint(w.ListboxRegister(), 1, 0));
  EXPECT_EQ(Module1::Devices[0].Registers[0].BitFieldName, (Strings{"MODE", "LEVEL"}));
  EXPECT_EQ(Module1::Devices[0].Registers[1].BitFieldName, Strings{"READY"});
  ASSERT_EQ(w.ListboxBitField().Rows().RowCount(), 1);
  EXPECT_EQ(w.ListboxBitField().Rows().Cell(0, 3), "READY");
}

// Import Device on what is no regular file answers at once with its message
// and adds nothing: a pipe (its open would wait for a writer for ever) and
// a device that never ends.
TEST_F(DeviceEditorWindowTest, ImportOfWhatIsNoRegularFileAnswersAtOnce) {
  const fs::path pipe = base_.path() / "Dev_0001_0001.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  DeviceEditor& w = Open();
  for (const fs::path& file : {pipe, fs::path("/dev/zero")}) {
    SCOPED_TRACE(file.string());
    const size_t asked = Messages().size();
    dialogs_.QueuePath(file.string());
    EXPECT_TRUE(w.MenuBar3().Dispatch("FileImportDevice"));
    ASSERT_EQ(Messages().size(), asked + 1);
    EXPECT_EQ(Messages().back(), "Invalid File Format");
    EXPECT_TRUE(Module1::Devices.empty());
    EXPECT_EQ(w.ListboxDevice().Rows().RowCount(), 0);
  }
}

// A device whose name is megabytes long: the model keeps the whole name, and
// the device list lays out only what its cell can show.
TEST_F(DeviceEditorWindowTest, AHugeNameIsDrawnCutToItsCell) {
  const std::string name = "Huge" + std::string(4'000'000, 'N');
  const fs::path file = base_.path() / "Dev_0001_0002.xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << "<!-- Device/Product Description -->\r\n<Device Name=\"" << name
        << "\" DeviceID=\"0x100102030405\" IconFile=\"\">\r\n</Device>\r\n";
  }
  std::vector<ui::DrawnText> drawn;
  DeviceEditor& w = Open();
  ui::SetDrawnTextObserver([&drawn](const ui::DrawnText& t) {
    if (t.text.rfind("Huge", 0) == 0) drawn.push_back(t);
  });
  struct Unobserve {
    ~Unobserve() { ui::SetDrawnTextObserver(nullptr); }
  } unobserve;
  dialogs_.QueuePath(file.string());
  EXPECT_TRUE(w.MenuBar3().Dispatch("FileImportDevice"));
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(Module1::Devices.size(), 1u);
  EXPECT_EQ(Module1::Devices[0].Name, name);
  ASSERT_EQ(w.ListboxDevice().Rows().RowCount(), 1);
  bool listed = false;
  for (int c = 0; c < w.ListboxDevice().Rows().ColumnCount(); ++c) listed = listed || w.ListboxDevice().Rows().CellRef(0, c) == name;
  EXPECT_TRUE(listed) << "the row holds the whole name";
  w.ListboxDevice().Widget()->Refresh();
  ASSERT_TRUE(PumpUntil([&drawn] { return !drawn.empty(); }));
  ASSERT_TRUE(ui::test::Drawn(w.Frame()));
  for (const ui::DrawnText& t : drawn) {
    EXPECT_LE(t.text.size(), static_cast<size_t>(4 * std::max(t.area_width, 1)));
    EXPECT_EQ(name.compare(0, t.text.size(), t.text), 0) << "the name's start";
    EXPECT_GE(t.width, t.area_width) << "it fills its cell";
  }
  // A click on the name makes the device current; the row is drawn cut again.
  w.Logic().iCurrentDevice = -1;
  Click(CellPoint(w.ListboxDevice(), 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return w.Logic().iCurrentDevice == 0; }));
  drawn.clear();
  w.ListboxDevice().Widget()->Refresh();
  ASSERT_TRUE(PumpUntil([&] { return !drawn.empty(); }));
  for (const ui::DrawnText& t : drawn) EXPECT_LE(t.text.size(), static_cast<size_t>(4 * std::max(t.area_width, 1)));
  const wxBitmap shot = ui::test::Grab(w.Frame());
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.ConvertToImage().SaveFile(ui::test::ShotPath("device_editor_huge_name.png"), wxBITMAP_TYPE_PNG));
}

}  // namespace
}  // namespace plomar::devices::test
