// A device described through the script builder's writer, enumerated in
// traffic played on the simulated unit, recorded and decoded: the memory
// inspector lists its ranges first and shows its registers as described, and
// the strip's "Registers" and "Total map" show its written and read values.
#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "platform/files.h"
#include "platform/services.h"
#include "plomar/model/device_file.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"
#include "tests/nelvo/gui/monitor/register_pixels.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;
using nelvo::gui_test::Frame;
using namespace nelvo::gui_test;

namespace {

constexpr int kSlot = 2;

std::string Cw(const char* op, int device, int reg, int data) {
  char cw[160];
  std::snprintf(cw, sizeof cw, "opcode=\"%s\" DeviceAddress=\"%d\" RegisterAddress=\"0x%04x\" Data=\"0x%02x\"", op,
                device, reg, data);
  return Frame(cw);
}

// Enumeration of the device with the given six ID bytes as device kSlot, then
// accesses to its registers.
std::string Traffic(const uint8_t id[6]) {
  std::string body;
  for (int k = 0; k < 6; ++k) body += Cw("read", 0, 0x50 + k, id[k]);
  body += Cw("write", 0, 0x46, kSlot);
  body += Cw("write", kSlot, 0x0040, 0x5A);  // a described register
  body += Cw("read", kSlot, 0x0041, 0xA5);
  body += Cw("write", kSlot, 0x0002, 0xFF);  // port 0, row 2 of the register list
  body += Cw("read", kSlot, 0x0013, 0xFF);   // row 1 of the register map
  body += Frame("opcode=\"ping\"");
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n</Init>\r\n" + body + "</Generate>\r\n";
}

const views::RegisterBox* BoxWithText(const views::RegisterScreen& s, const std::string& text) {
  for (const auto& b : s.boxes)
    if (b.text == text) return &b;
  return nullptr;
}

using RegisterViewsEndToEnd = nelvo::gui_test::ProgramOnSimulatedUnit;

}  // namespace

TEST_F(RegisterViewsEndToEnd, ADescribedDeviceIsShownByTheMemoryInspectorAndTheRegisterViews) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  std::vector<plomar::Device> devices;
  ASSERT_EQ(plomar::ReadDeviceDescription(fs::path(QVO_TEST_DATA) / "plomar_model" / "Dev_012A_0007.xml", devices),
            plomar::kDeviceFileDone);
  ASSERT_EQ(devices.size(), 1u);
  const plomar::Device& device = devices[0];
  ASSERT_GE(device.Ranges.size(), 2u);
  ASSERT_EQ(plomar::SaveDeviceDescriptions(devices, base_.path() / "libs", plomar::DeviceFileStamp{}), 0);

  const uint8_t id[6] = {device.SCP_DevID_0, device.SCP_DevID_1, device.SCP_DevID_2,
                         device.SCP_DevID_3, device.SCP_DevID_4, device.SCP_DevID_5};
  const fs::path xml = base_.path() / "enumerate.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, Traffic(id)));
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, base_.path() / "saved.ktr"));
  ASSERT_TRUE(TickUntil([&] { return nelvo::g_busTables.devices[kSlot].present != 0; }));
  ASSERT_TRUE(TickUntil([&] { return Files().Pending() == 0 && Files().CurrentJob() == 0; }));
  EXPECT_EQ(std::string(nelvo::g_busTables.devices[kSlot].name), device.Name);

  // The memory inspector on its page.
  MyMonitorPanel* monitor = frame_->monitor_panel();
  MyDataMemoryPanel* memory = monitor->memory_panel();
  memory->UpdateSelectors();
  EXPECT_EQ(memory->device_selector()->GetString(kSlot), wxString::Format("%d. %s", kSlot, device.Name.c_str()));
  ChooseItem(memory->device_selector(), kSlot);
  ASSERT_EQ(memory->range_selector()->GetCount(), device.Ranges.size() + 16);
  for (size_t i = 0; i < device.Ranges.size(); ++i)
    EXPECT_EQ(memory->range_selector()->GetString(unsigned(i)), device.Ranges[i].Name) << i;
  EXPECT_EQ(memory->range_selector()->GetString(unsigned(device.Ranges.size())), "General map");

  // Decoded, from 0x0040 of the first range: the described register.
  // The page is painted first: its paint gives the scroll bar its range.
  ChooseItem(memory->view_selector(), 1);
  monitor->data_notebook()->SetSelection(2);
  nelvo::gui_test::Redraw(memory);
  memory->scroll_bar()->SetThumbPosition(0x40);
  ASSERT_EQ(memory->scroll_bar()->GetThumbPosition(), 0x40);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, memory->scroll_bar()->GetId(), 0x40, wxVERTICAL);
  scroll.SetEventObject(memory->scroll_bar());
  memory->scroll_bar()->GetEventHandler()->ProcessEvent(scroll);
  nelvo::gui_test::Redraw(memory);
  const views::RegisterScreen& s = memory->last_screen();
  const plomar::Register* described = nullptr;
  for (const plomar::Register& r : device.Registers)
    if (r.Address == 0x40) described = &r;
  ASSERT_NE(described, nullptr);
  const views::RegisterBox* name = BoxWithText(s, described->Name);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->second, "Device spec");
  int fields = 0;
  for (size_t k = 0; k < described->BitFieldName.size(); ++k) {
    const std::string& field = described->BitFieldName[k];
    if (field.empty() || described->BitFieldStartBit[k] > 7 || described->BitFieldStopBit[k] > 7) continue;
    EXPECT_NE(BoxWithText(s, field), nullptr) << field;
    ++fields;
  }
  EXPECT_GT(fields, 0);
  bool written = false;
  for (const auto& v : s.values) written |= v.text == "0x5A" && v.colour == views::kRegisterWriteColour;
  EXPECT_TRUE(written);

  // A range past 16 bits shows rows but no values.
  ChooseItem(memory->range_selector(), 1);
  nelvo::gui_test::Redraw(memory);
  EXPECT_EQ(memory->state().range().start, device.Ranges[1].StartAddress);
  EXPECT_EQ(memory->last_screen().values.size(), 1u);  // the caption only

  // The Component page's box: the device's name and manufacturer ID.
  frame_->top_labels()->ShowViewPage5();
  monitor->data_notebook()->SetSelection(3);
  MyDataComponentPanel* component = monitor->component_panel();
  // The list's paint brings the page the decoded tables; the page's paint
  // after it shows them.
  nelvo::gui_test::Redraw(monitor);
  nelvo::gui_test::Redraw(component);
  ASSERT_GT(component->paints(), 0);
  const views::MapPicture& map = component->last_picture();
  char manufacturer[8];
  std::snprintf(manufacturer, sizeof manufacturer, "%02x%02x", device.SCP_DevID_1, device.SCP_DevID_2);
  const views::MapStep* boxName = map.FindText(device.Name);
  ASSERT_NE(boxName, nullptr);
  const views::MapStep* boxId = map.FindText(manufacturer);
  ASSERT_NE(boxId, nullptr);
  EXPECT_LT(std::abs(boxId->x - boxName->x), 200);  // in the same box

  // The strip's "Registers" and "Total map" for the device.
  MyTopLabels* top = frame_->top_labels();
  frame_->ShowView(9);
  auto press = [&](wxWindow* w, int id) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PumpUntil([w] { return w->IsShownOnScreen(); })) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(click);
  };
  press(top->control(views::kIdItemGroup1 + 3), views::kIdItemGroup1 + 3);
  ASSERT_EQ(monitor->current_item(), 0x400);
  monitor->data_notebook()->SetSelection(0);
  press(monitor->controls(8767 + kSlot).front(), 8767 + kSlot);
  ASSERT_EQ(monitor->selected_device(), kSlot);
  wxImage shot = nelvo::gui_test::Screenshot(monitor);
  ASSERT_TRUE(nelvo::gui_test::SaveScreenshot(monitor, "end_to_end_registers.png"));
  const auto hexCell = [](int row) { return wxRect(30 + 260, 130 + 31 * row, 80, 30); };
  EXPECT_GT(WrittenBlue(shot, hexCell(2)), 5);
  EXPECT_EQ(ReadGreen(shot, hexCell(2)), 0);

  press(top->control(views::kIdItemSub0 + 1), views::kIdItemSub0 + 1);
  ASSERT_EQ(monitor->current_item(), 0x401);
  shot = nelvo::gui_test::Screenshot(monitor);
  ASSERT_TRUE(nelvo::gui_test::SaveScreenshot(monitor, "end_to_end_total_map.png"));
  EXPECT_GT(WrittenBlue(shot, wxRect(30 + 80 + 70 * 2, 130, 70, 20)), 5);
  EXPECT_GT(ReadGreen(shot, wxRect(30 + 80 + 70 * 3, 151, 70, 20)), 5);
  // Device 0 has none of these values.
  press(monitor->controls(8767).front(), 8767);
  shot = nelvo::gui_test::Screenshot(monitor);
  EXPECT_EQ(WrittenBlue(shot, wxRect(30 + 80 + 70 * 2, 130, 70, 20)), 0);
}
