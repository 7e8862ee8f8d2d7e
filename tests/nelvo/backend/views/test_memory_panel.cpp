/*
 * Checks the memory panel as data, without a window. MemoryPanelState holds the chosen device,
 * range, view and scroll position; BuildMemoryScreen() combines it with the register images and
 * the component tables into a RegisterScreen of boxes, value texts and scroll bar figures. The
 * tests change the state or the tables, build a new screen and look items up by pixel position.
 * Changes to the range table take effect in the state through ChooseDevice(), ChooseRange() or
 * Refill(), so a range is added before it is chosen. The raw view shows sixteen registers per row,
 * the decoded view one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/views/data/memory_panel.h"
#include "tests/nelvo/backend/views/register_screen_support.h"

namespace nelvo::test {
namespace {

using views::MemoryPanelState;
using views::MemoryScreenRequest;
using views::RegisterBox;
using views::RegisterScreen;
using views::RegisterValueText;
using views::Rgb;

constexpr int kRaw = views::kMemoryRaw;
constexpr int kDecoded = views::kMemoryDecoded;

using Images = RegisterImages;

// The end address belongs to the range: 0x0040 to 0x0047 is eight registers. A name that is too
// long is cut and still terminated. Device and entry are not checked, so they must lie inside the
// table.
void AddRange(ComponentTables& store, int device, int entry, const char* name, uint32_t start, uint32_t end) {
  RegisterRange& r = store.ranges[device][entry];
  r.state = 0;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.startAddress = start;
  r.endAddress = end;
}

class MemoryPanel : public ::testing::Test {
 protected:
  // Builds from the state as it is now; a screen taken earlier does not follow later scrolling.
  RegisterScreen Screen() {
    MemoryScreenRequest r;
    r.images = images_.view();
    r.store = store_.get();
    return views::BuildMemoryScreen(state_, r);
  }
  // Moves the thumb as far as the screen's scroll bar lets it.
  void ScrollToEnd() {
    const RegisterScreen s = Screen();
    // The furthest position a thumb can reach. In the raw view of the full map that is 0xFFFF -
    // 248 = 0xFF07, which rounds down to a first row of 0xFF00 and so a sixteenth row of 0xFFF0.
    state_.Scroll(s.scroll.range - s.scroll.thumb);
  }
  // The address cells of the rows drawn, top to bottom.
  static std::vector<std::string> RowAddresses(const RegisterScreen& s, int width) {
    // Address cells are recognised by place and size alone: left edge 10, below the heading, and
    // 70 wide in the raw view or 60 in the decoded one. The wrong width yields an empty list.
    std::vector<std::string> out;
    for (const auto& b : s.boxes)
      if (b.x == 10 && b.y >= 55 && b.width == width) out.push_back(b.text);
    return out;
  }

  std::unique_ptr<ComponentTables> store_ = std::make_unique<ComponentTables>();
  Images images_;
  MemoryPanelState state_;
};

// Sixteen built-in ranges follow the described ones: the general map, the control and port 0
// block, and ports 1 to 14. With 32 described ranges that makes 48 items, and port 14 is item 33 +
// 14 = 47. Since the list shifts with the described ranges, an item number means something
// different for each device.
TEST_F(MemoryPanel, DescribedRangesComeFirstThenTheBuiltInOnes) {
  for (int i = 0; i < 32; ++i) AddRange(*store_, 3, i, ("Range " + std::to_string(i)).c_str(), 0x1000u * i, 0x1000u * i + 0x1F);
  AddRange(*store_, 4, 0, "Codec", 0x2000, 0x20FF);
  AddRange(*store_, 4, 1, "Mixer", 0x3000, 0x3007);

  const auto three = views::MemoryRangeItems(*store_, 3);
  ASSERT_EQ(three.size(), 48u);
  EXPECT_EQ(three[31].name, "Range 31");
  EXPECT_EQ(three[32].name, "General map");
  EXPECT_EQ(three[33].name, "Control - Data 0 port");
  EXPECT_EQ(three[34], (views::MemoryRange{"Data port 1", 0x0100, 0x01FF}));
  EXPECT_EQ(three[47], (views::MemoryRange{"Data port 14", 0x0E00, 0x0EFF}));

  const auto four = views::MemoryRangeItems(*store_, 4);
  ASSERT_EQ(four.size(), 18u);
  EXPECT_EQ(four[1], (views::MemoryRange{"Mixer", 0x3000, 0x3007}));
  EXPECT_EQ(four[2].name, "General map");

  // Without described ranges, item 0 is the whole register space.
  ASSERT_EQ(views::MemoryRangeItems(*store_, 0).size(), 16u);
  state_.ChooseDevice(0, *store_);
  EXPECT_EQ(state_.range(), (views::MemoryRange{"General map", 0, 0xFFFF}));
}

TEST_F(MemoryPanel, ChoosingRangesLeavesTheDeviceStoreAsTheDecoderWroteIt) {
  AddRange(*store_, 2, 0, "Codec", 0x2000, 0x20FF);
  auto before = std::make_unique<ComponentTables>(*store_);
  state_.ChooseDevice(2, *store_);
  // Device 2 has one described range, so item 1 is the first built-in one. Choosing it must not
  // write it into the table.
  state_.ChooseRange(1, kRaw, *store_);
  state_.Refill(*store_);
  EXPECT_EQ(state_.range().name, "General map");
  // Compares the table of all devices, not just the one chosen.
  EXPECT_EQ(std::memcmp(before->ranges, store_->ranges, sizeof store_->ranges), 0);
}

TEST_F(MemoryPanel, EachDeviceKeepsItsRangeAndAViewChangeRestartsAtTheRangeStart) {
  AddRange(*store_, 1, 0, "Codec", 0x2000, 0x20FF);
  // Device 0 has no described ranges, so the items count from the general map: 0 general, 1
  // control, 2 port 1, 3 port 2.
  state_.ChooseRange(3, kRaw, *store_);  // device 0: "Data port 2"
  EXPECT_EQ(state_.range().start, 0x200u);
  // Scrolling counts from the start of the range: 0x200 + 0x40 = 0x240.
  state_.Scroll(0x40);
  EXPECT_EQ(state_.first_raw(), 0x240u);

  state_.ChooseDevice(1, *store_);
  EXPECT_EQ(state_.range().name, "Codec");  // remembered item 0
  state_.ChooseRange(2, kRaw, *store_);     // "Control - Data 0 port"
  EXPECT_EQ(state_.range().end, 0xFFu);

  // The item comes back but the scroll position does not: the first row is 0x200 again, not 0x240.
  state_.ChooseDevice(0, *store_);
  EXPECT_EQ(state_.range().name, "Data port 2");
  EXPECT_EQ(state_.first_raw(), 0x200u);
  state_.ChooseRange(3, kDecoded, *store_);
  EXPECT_EQ(state_.view(), kDecoded);
  EXPECT_EQ(state_.first_decoded(), 0x200u);
  // Work on device 0 in between has not touched what device 1 remembers.
  EXPECT_EQ(state_.remembered(1), 2);

  // An item the list does not hold keeps the range in force.
  state_.ChooseRange(40, kDecoded, *store_);
  EXPECT_EQ(state_.range().name, "Data port 2");
}

TEST_F(MemoryPanel, RawRowsStartAtMultiplesOfSixteenAndEndAtTheRangeEnd) {
  const RegisterScreen top = Screen();
  EXPECT_EQ(top.rows, 16);
  EXPECT_EQ(top.scroll.thumb, 16 * 16 - 8);
  EXPECT_EQ(top.scroll.range, 0xFFFF);
  EXPECT_EQ(top.scroll.page, 16 * 16 - 16);
  EXPECT_EQ(top.scroll.x, 880);
  EXPECT_EQ(RowAddresses(top, 70).front(), "0x0000");

  // An offset inside a row is rounded down to the row's start: 0x25 shows from 0x20.
  state_.Scroll(0x25);
  auto rows = RowAddresses(Screen(), 70);
  EXPECT_EQ(rows.front(), "0x0020");
  EXPECT_EQ(rows[1], "0x0030");

  ScrollToEnd();
  rows = RowAddresses(Screen(), 70);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows.back(), "0xFFF0");

  // Eight registers fit in one row, so the view and its scroll bar shrink to one row of 16 px.
  AddRange(*store_, 0, 0, "Small", 0x0040, 0x0047);
  state_.ChooseRange(0, kRaw, *store_);
  const RegisterScreen small = Screen();
  EXPECT_EQ(small.rows, 1);
  EXPECT_EQ(RowAddresses(small, 70), std::vector<std::string>{"0x0040"});
  EXPECT_EQ(small.scroll.height, 16);
}

TEST_F(MemoryPanel, DecodedViewShowsTenRowsUpToTheLastRegister) {
  state_.ChooseRange(0, kDecoded, *store_);
  RegisterScreen s = Screen();
  EXPECT_EQ(s.rows, 10);
  EXPECT_EQ(s.scroll.x, 905);
  EXPECT_EQ(s.scroll.height, 270);
  // The decoded view counts registers, 65536 of them, where the raw view's figure is the last
  // address.
  EXPECT_EQ(s.scroll.range, 0x10000);
  ScrollToEnd();
  auto rows = RowAddresses(Screen(), 60);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.front(), "0xfff6");
  EXPECT_EQ(rows.back(), "0xffff");

  // A range of three registers still shows ten rows.
  AddRange(*store_, 0, 0, "Tiny", 0x0040, 0x0042);
  state_.ChooseRange(0, kDecoded, *store_);
  rows = RowAddresses(Screen(), 60);
  ASSERT_EQ(rows.size(), 10u);
  // Rows run on past the range's end at 0x42: ten rows from 0x40 reach 0x49.
  EXPECT_EQ(rows.back(), "0x0049");
  const RegisterScreen tiny = Screen();
  const RegisterBox* name = BoxAt(tiny, 70, 56);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->textInset, 6);
}

TEST_F(MemoryPanel, TheValueOfTheLastAccessIsBoldInBothViews) {
  // The order of these calls is the test: the later access to an address decides which of its two
  // values is bold. Address 0x11 ends with a write and 0x12 with a read.
  images_.Read(0, 0x10, 0x11);   // only read
  images_.Read(0, 0x11, 0x21);   // read, then written
  images_.Write(0, 0x11, 0x22);
  images_.Write(0, 0x12, 0x32);  // written, then read
  images_.Read(0, 0x12, 0x31);
  struct Case {
    uint32_t address;
    const char* read;
    const char* written;
    bool readBold;
  };
  const Case cases[] = {{0x10, "0x11", nullptr, true}, {0x11, "0x21", "0x22", false}, {0x12, "0x31", "0x32", true}};

  const RegisterScreen raw = Screen();  // the row of 0x10 is row 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const int col = int(c.address & 0xF);
    // Columns are 50 px apart, with the written value 23 px right of the read one. For 0x11 that
    // is x 132 and x 155, both at y 73.
    const RegisterValueText* r = ValueAt(raw, 10 + 72 + 50 * col, 55 + 16 + 2);
    const RegisterValueText* w = ValueAt(raw, 10 + 95 + 50 * col, 55 + 16 + 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text, c.read);
    EXPECT_EQ(r->colour, (Rgb{10, 120, 10}));
    EXPECT_EQ(r->bold, c.readBold);
    // A register that was not written has no text at all in the written position, rather than a
    // zero.
    if (c.written == nullptr) {
      EXPECT_EQ(w, nullptr);
    } else {
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->text, c.written);
      EXPECT_EQ(w->colour, (Rgb{10, 10, 180}));
      EXPECT_EQ(w->bold, !c.readBold);
    }
  }
  EXPECT_EQ(raw.values.front().text, "Address range [0x0000 - 0xFFFF]");

  state_.ChooseRange(0, kDecoded, *store_);
  // Brings register 0x11 to the first row, whose values are at y 56.
  state_.Scroll(0x11);
  const RegisterScreen dec = Screen();
  const RegisterValueText* hex = ValueAt(dec, 10 + 265, 56);
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->text, "0x22");
  EXPECT_TRUE(hex->bold);
  // 0x21 and 0x22 differ in bits 0 and 1; bit 0 is the rightmost column.
  const RegisterValueText* readBit0 = ValueAt(dec, 10 + 305 + 75 * 7, 56);
  const RegisterValueText* writtenBit0 = ValueAt(dec, 10 + 345 + 75 * 7, 56);
  ASSERT_NE(readBit0, nullptr);
  ASSERT_NE(writtenBit0, nullptr);
  EXPECT_EQ(readBit0->text, "1");
  EXPECT_EQ(writtenBit0->text, "0");
  EXPECT_FALSE(readBit0->bold);
}

// Fields of kind 4 alternate between two greens, while the field of kind 0 stays white and does
// not use up a turn. Port 7 in slot 4 is therefore the fourth coloured field and dark, although it
// follows a white one.
TEST_F(MemoryPanel, DeviceRegistersShowTheirNamesAndAlternatingFieldColours) {
  RegisterDescription& reg = store_->registers[5][0];
  reg.defined = 1;
  reg.address = 0x2000;
  std::snprintf(reg.label, sizeof reg.label, "PortEnable");
  const struct {
    int slot;
    const char* name;
    uint32_t kind;
  } fields[] = {{0, "Port 4", 4}, {1, "Port 5", 4}, {2, "Port 6", 4}, {3, "Spare", 0}, {4, "Port 7", 4}, {5, "Port 8", 4}};
  for (const auto& f : fields) {
    std::snprintf(reg.bits[f.slot].label, sizeof reg.bits[f.slot].label, "%s", f.name);
    reg.bits[f.slot].width = 1;
    reg.bits[f.slot].kind = f.kind;
  }
  AddRange(*store_, 5, 0, "Device", 0x2000, 0x20FF);
  state_.ChooseDevice(5, *store_);
  state_.ChooseRange(0, kDecoded, *store_);
  const RegisterScreen s = Screen();

  const RegisterBox* name = BoxAt(s, 70, 56);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "PortEnable");
  EXPECT_EQ(name->second, "Device spec");

  const Rgb light{90, 255, 90}, dark{80, 245, 80}, white{255, 255, 255};
  const Rgb expected[] = {light, dark, light, white, dark, light};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // Bit 7 is the leftmost column, so slot 0 lies at 10 + 295 + 525 = 830 and slot 5 at 455.
    const RegisterBox* cell = BoxAt(s, 10 + 295 + 75 * (7 - f.slot), 56 + 13);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text, f.name);
    EXPECT_EQ(cell->fontOffset, -1);
    // The subtraction gives the field's index. It works because f is a reference into the array; a
    // copy would have an unrelated address.
    EXPECT_EQ(cell->fill, expected[&f - fields]);
    // The bit's upper cell takes the field's colour.
    const RegisterBox* bit = BoxAt(s, 10 + 295 + 75 * (7 - f.slot), 56);
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(bit->fill, expected[&f - fields]);
  }
}

// A range that reaches past 16 bits would index the next device's values.
TEST_F(MemoryPanel, DecodedRowsPastSixteenBitsShowNoValues) {
  images_.Write(2, 0xFFFF, 0xAB);
  images_.Write(2, 0x0000, 0x01);
  // These two are the trap: with 65536 entries per device, address 0x10000 of device 2 would land
  // on address 0 of device 3. The value at 0x0000 of device 2 catches an address that wraps round
  // instead.
  images_.Write(3, 0x0000, 0x02);
  images_.Write(3, 0x0001, 0x03);
  AddRange(*store_, 2, 0, "Top", 0xFFFE, 0x10010);
  state_.ChooseDevice(2, *store_);
  state_.ChooseRange(0, kDecoded, *store_);
  const RegisterScreen s = Screen();
  ASSERT_EQ(RowAddresses(s, 60)[1], "0xffff");
  const RegisterValueText* last = ValueAt(s, 10 + 265, 56 + 26);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "0xAB");
  // Rows 0 and 1 are 0xfffe and 0xffff; from row 2 on the addresses need more than 16 bits.
  for (int row = 2; row < 10; ++row) {
    SCOPED_TRACE(row);
    for (const auto& v : s.values) EXPECT_NE(v.y, 56 + 26 * row) << v.text;
  }
}

TEST_F(MemoryPanel, OnlyRowsInsideTheWindowAreBuilt) {
  MemoryScreenRequest r;
  r.images = images_.view();
  r.store = store_.get();
  r.visibleTop = 0;
  // The window ends at 103, just after three rows of 16 px. The row count and scroll bar still
  // describe the whole view.
  r.visibleBottom = 55 + 16 * 3;
  RegisterScreen s = views::BuildMemoryScreen(state_, r);
  EXPECT_EQ(s.rows, 16);
  EXPECT_EQ(s.firstDrawn, 0);
  EXPECT_EQ(s.drawnRows, 3);
  EXPECT_EQ(s.scroll.height, 16 * 16);

  state_.ChooseRange(0, kDecoded, *store_);
  // Five pixels into row 4, which covers 160 to 186. A partly visible row is still built, so rows
  // 4 to 9 make six.
  r.visibleTop = 56 + 26 * 4 + 5;
  r.visibleBottom = 2000;
  s = views::BuildMemoryScreen(state_, r);
  EXPECT_EQ(s.firstDrawn, 4);
  EXPECT_EQ(s.drawnRows, 6);
  EXPECT_EQ(RowAddresses(s, 60).front(), "0x0004");
}

}  // namespace
}  // namespace nelvo::test
