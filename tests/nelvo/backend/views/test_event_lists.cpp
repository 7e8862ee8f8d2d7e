/*
 * Writes small index files into a temporary folder, builds a list screen from them and checks the
 * drawn items by label, value, position, style and colour. Records go from IndexRecord through
 * WriteIndex to BuildEventListScreen, or to BuildCanvasEventList for the band-only drawing; one
 * test lets Bin2Message produce the file from a trace instead. The kind in the settings chooses
 * the file that is read, so the file name and the kind in a test must agree. Tests that loop over
 * kinds empty the folder between rounds, so that a file left by the previous kind cannot supply
 * the rows.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

// The defaults give a plain write to register 0x10 of device 1. Tests fill it by position, so
// {kOpPing} still carries device 1 and register 0x10, and a new field in the middle would shift
// their values.
struct Word {
  uint8_t op = kOpWrite;
  uint8_t device = 1;
  uint32_t reg = 0x10;
  uint8_t ssp = 0;
};

// The frame number doubles as the record's time in milliseconds, so Message(5) is frame 5 at 5 ms.
// Flags default to 0, which is a message without errors.
IndexRecord Message(uint32_t frame, Word w = {}, uint32_t flags = 0) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 0);
  test::SetCommand(r, w.op, w.device, w.reg, w.ssp);
  r.captureFlags = flags;
  return r;
}

// Holds the temporary folder and the text measurer shared by the list tests, with helpers that
// pick items out of a finished screen.
class EventLists : public ::testing::Test {
 protected:
  // Must stay declared before tmp, whose initialiser calls base.path(); members are initialised in
  // declaration order.
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  FixedMeasurer measure;

  // The height matters to the page size checks: they divide these 1000 pixels by a row height
  // before taking 70 percent.
  SyntheticInput Input(int kind, int64_t start = 0) {
    SyntheticInput in;
    in.settings.kind = kind;
    in.settings.folder = tmp;
    in.listStart = start;
    in.width = 1600;
    in.height = 1000;
    return in;
  }
  // Items of one label, in drawing order.
  static std::vector<const Item*> All(const Screen& s, const std::string& label) {
    // The pointers refer to items inside s, so the screen has to outlive the result; passing a
    // temporary would leave them dangling.
    std::vector<const Item*> out;
    for (const Item& i : s.items)
      if (i.label == label) out.push_back(&i);
    return out;
  }
  // The twelve device cells after the "Slaves" cell with `value`, in a row at y.
  static std::vector<const Item*> DeviceCells(const Screen& s, int y, const std::string& value) {
    // A row holds two runs, "Slaves" with "Bank" and "Slaves" with "SSP", and their device cells
    // carry the same labels 0 to 11. The leading cell is thus the only way to tell the runs apart.
    std::vector<const Item*> out;
    bool on = false;
    for (const Item& i : s.items) {
      if (i.y != y || i.shape != Shape::kCell) continue;
      if (i.label == "Slaves") {
        // Each "Slaves" cell switches collecting on or off, so the run that was asked for ends
        // where the next one starts.
        on = i.value == value;
        continue;
      }
      // The limit of twelve keeps out cells that follow the last run in the same row. A result
      // shorter than twelve means the run is missing or incomplete, which callers check before
      // indexing.
      if (on && out.size() < 12) out.push_back(&i);
    }
    return out;
  }
};

TEST_F(EventLists, BankRowsByOpcode) {
  // Device 1 and 2 enumerated, 5 not; the writes address device 1 and 5.
  auto dress = [](IndexRecord r, uint32_t bank, uint32_t addressed) {
    // Masks hold one bit per device: 0x6 is devices 1 and 2, and an addressed mask of 0x22 is
    // devices 1 and 5. Device 1 is therefore in both, 2 only enumerated and 5 only addressed,
    // which covers each combination.
    r.bankMask = bank;
    r.enumeratedMask = 0x6;
    r.accessDeviceMask = addressed;
    // The counters run 0, 10, 20 up to 110, so a cell that showed another device's counter would
    // fail.
    for (int n = 0; n < 12; ++n) r.slotCounters[n] = 10 * n;
    return r;
  };
  // One opcode and register pair with the tags it must produce. A write to 0x60 or 0x70 names the
  // bank switched to, while a write to 0x20 gets its bank cells without a tag.
  struct Case {
    Word word;
    uint32_t addressed;
    std::vector<std::string> tags;  // "label|value" of the cells before the bank cells
  };
  const std::vector<Case> cases = {
      {{kOpWrite, 1, 0x60}, 0x22, {"BANK SWITCH|--> 0"}},
      {{kOpWrite, 1, 0x70}, 0x22, {"BANK SWITCH|--> 1"}},
      {{kOpWrite, 1, 0x20}, 0x22, {}},
      {{kOpPing, 0, 0, 0}, 0x22, {"Ping |"}},
      {{kOpPing, 0, 0, 1}, 0x22, {"Ping |", "SSP|"}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    // The bank mask 0x2 puts device 1 alone in bank 1, hence the "1" expected in cell 1 and "0" in
    // the other eleven.
    WriteIndex(tmp / "ssp.idx", {dress(Message(7, c.word), 0x2, c.addressed)});
    const SyntheticOutput o = BuildEventListScreen(Input(kListBankSsp), measure);
    std::vector<std::string> tags;
    for (const Item& i : o.screen.items)
      if (i.shape == Shape::kTag || i.shape == Shape::kBadge) tags.push_back(i.label + "|" + i.value);
    EXPECT_EQ(tags, c.tags);
    const std::vector<const Item*> slaves = All(o.screen, "Slaves");
    // One "Slaves" cell for each of the two runs; the first starts at the fixed column, 265 past
    // the left margin of 5.
    ASSERT_EQ(slaves.size(), 2u);
    EXPECT_EQ(slaves[0]->x, 5 + 265);
    const std::vector<const Item*> bank = DeviceCells(o.screen, 10, "Bank");
    const std::vector<const Item*> ssp = DeviceCells(o.screen, 10, "SSP");
    ASSERT_EQ(bank.size(), 12u);
    ASSERT_EQ(ssp.size(), 12u);
    // The ping cases carry the same addressed mask 0x22 as the writes, so a colour difference can
    // come only from the opcode. Device 1 goes from 94 to 95 and device 5 from 92 to 93.
    const bool write = c.word.op == kOpWrite;
    // Enumerated and addressed 94, enumerated 95, addressed only 92, neither 93;
    // a ping never shows the addressed colours.
    const int want[12] = {93, write ? 94 : 95, 95, 93, 93, write ? 92 : 93, 93, 93, 93, 93, 93, 93};
    for (int n = 0; n < 12; ++n) {
      EXPECT_EQ(bank[n]->label, std::to_string(n));
      EXPECT_EQ(bank[n]->value, n == 1 ? "1" : "0");
      EXPECT_EQ(bank[n]->style, want[n]) << n;
      EXPECT_EQ(ssp[n]->value, std::to_string(10 * n));
      // The SSP run ignores the addressed mask: device 1 stays 95 and device 5 stays 93 even when
      // a write addresses both.
      EXPECT_EQ(ssp[n]->style, n == 1 || n == 2 ? 95 : 93);
      EXPECT_GE(ssp[n]->w, 50);
    }
    // Label text black for enumerated devices, white for the others; lime
    // value box for addressed ones.
    EXPECT_EQ(bank[1]->colours[1], Bgr(0, 0, 0));
    EXPECT_EQ(bank[0]->colours[1], Bgr(255, 255, 255));
    // Device 5 is not enumerated, so this shows that the lime box depends on being addressed and
    // not on enumeration.
    EXPECT_EQ(bank[5]->colours[2], write ? Bgr(200, 255, 0) : Bgr(255, 255, 255));
  }
}

// A decoded trace: the bank switch rows already show the addressed device
// in its new bank, and only the writes use the addressed colours.
TEST_F(EventLists, DecodedBankSwitchesShowTheNewBank) {
  // g_busTables is global and outlives a test, so its devices are reset before decoding; entries
  // left by an earlier test could otherwise change what this trace decodes to.
  for (auto& device : g_busTables.devices) device = DeviceEntry{};
  const std::filesystem::path trace = platform::Folder("tmp") / "banks.ktr";
  {
    // The builder is closed and leaves scope before the decoder opens the file, so the decoder
    // reads a finished trace.
    test::TraceBuilder t(trace);
    t.Frame(test::Ping({1, 1}));
    t.Frame(test::Access(kOpWrite, 1, 0x70, 0));
    t.Frame(test::Access(kOpRead, 1, 0x20, 0));  // not a bank or SSP message
    // The third argument makes this ping an SSP one, which is what earns it a row; the ping at the
    // start of the trace has none.
    t.Frame(test::Ping({1, 1}, true));
    t.Frame(test::Access(kOpWrite, 1, 0x60, 0));
    t.End();
    t.Close();
  }
  Bin2Message decoder;
  ASSERT_EQ(decoder.ParseRec(trace), 0);
  SyntheticInput in = Input(kListBankSsp);
  // The trace was decoded in the platform's own tmp folder, so the input is pointed there in place
  // of the fixture's folder. The counts are read after the decode for the same reason: they
  // describe this trace.
  in.settings.folder = platform::Folder("tmp");
  in.counts = CurrentCounts();
  const SyntheticOutput o = BuildEventListScreen(in, measure);
  struct Row {
    std::string tags;
    std::string bank1;
    int style1 = 0;
  };
  // Rows are rebuilt from the flat item list by taking each "Frame" cell and gathering the items
  // that share its y.
  std::vector<Row> rows;
  for (const Item* head : All(o.screen, "Frame")) {
    Row r;
    for (const Item& i : o.screen.items) {
      if (i.y == head->y && (i.shape == Shape::kTag || i.shape == Shape::kBadge)) r.tags += i.label + i.value + ";";
    }
    const std::vector<const Item*> bank = DeviceCells(o.screen, head->y, "Bank");
    // A row without a full bank run keeps an empty bank1 and style 0, so the checks below fail on
    // it instead of reading past the vector.
    if (bank.size() == 12u) {
      r.bank1 = bank[1]->value;
      r.style1 = bank[1]->style;
      // A ping row may use just the two colours for devices that are not addressed, 93 and 95, in
      // all twelve cells.
      if (r.tags.rfind("Ping", 0) == 0) {
        for (const Item* c : bank) EXPECT_TRUE(c->style == 93 || c->style == 95) << c->label;
      }
    }
    rows.push_back(r);
  }
  // The plain ping and the read are not in the file.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].tags, "BANK SWITCH--> 1;");
  EXPECT_EQ(rows[0].bank1, "1");
  // Either addressed style will do, 94 for an enumerated device and 92 for one that is not; what
  // counts is that the write marks device 1 as addressed.
  EXPECT_TRUE(rows[0].style1 == 94 || rows[0].style1 == 92);
  EXPECT_EQ(rows[1].tags, "Ping ;SSP;");
  // The ping comes after the switch to bank 1 and before the one to bank 0, so it must still show
  // the bank left by the earlier write.
  EXPECT_EQ(rows[1].bank1, "1");
  EXPECT_EQ(rows[2].tags, "BANK SWITCH--> 0;");
  EXPECT_EQ(rows[2].bank1, "0");
  EXPECT_TRUE(rows[2].style1 == 94 || rows[2].style1 == 92);
}

TEST_F(EventLists, BankCellsStartAtOneColumnAndOtherOpcodesEndTheRow) {
  // A sync error row carries error cells before the bank cells; a read gets
  // none but still ends its row.
  WriteIndex(tmp / "ssp.idx", {Message(1, {kOpPing}), Message(2, {kOpWrite, 3, 0x60}, kErrDynamicSync),
                               Message(3, {kOpRead}), Message(4, {kOpWrite, 3, 0x70}, kErrNak)});
  const SyntheticOutput o = BuildEventListScreen(Input(kListBankSsp), measure);
  const std::vector<const Item*> slaves = All(o.screen, "Slaves");
  // Three of the four rows have a Bank and an SSP run, which makes six cells; the read contributes
  // none.
  ASSERT_EQ(slaves.size(), 6u);
  for (const Item* i : slaves) {
    if (i->value == "Bank") {
      EXPECT_EQ(i->x, 270);
    }
  }
  // Odd indexes are the SSP runs. The first belongs to the clean ping and the second to the write
  // with the sync error, so an error cell that pushed its row to the right would show here.
  EXPECT_EQ(slaves[1]->x, slaves[3]->x);
  ASSERT_NE(o.screen.FindLabel("Dynamic Sync"), nullptr);
  const std::vector<const Item*> heads = All(o.screen, "Frame");
  // The read keeps its "Frame" cell, so four records give four heads although one has no bank
  // cells.
  ASSERT_EQ(heads.size(), 4u);
  const int pitch = heads[1]->y - heads[0]->y;
  EXPECT_GT(pitch, 0);
  // Equal spacing proves that the read ended its row; had it not, the next head would share its y.
  for (size_t k = 1; k < heads.size(); ++k) EXPECT_EQ(heads[k]->y - heads[k - 1]->y, pitch);
  // NAK alone: one red band beneath the row, no error cell.
  int nakBands = 0;
  for (const Item& i : o.screen.items)
    if (i.shape == Shape::kBand && i.y == heads[3]->y - 2) ++nakBands;
  EXPECT_EQ(nakBands, 1);
  // Integer division at each step: 1000 / 30 is 33, and 33 * 70 / 100 is 23 rows.
  EXPECT_EQ(o.listPageRows, ((1000 / 30) * 70) / 100);
  EXPECT_EQ(o.firstFrame, 1);
  EXPECT_EQ(o.lastFrame, 4);
}

TEST_F(EventLists, EventRowsPerKind) {
  IndexRecord trig = Rec(kIdxTrigger, 0, 3, 0);
  // Shown as the value of the TRIGGER row, which appears in the Bank/SSP list and is left out of
  // the other three.
  trig.columns = 7;
  IndexRecord clocked = Message(5);
  // Gives the frame a bus clock, so that the absence of a "Bus Frequency" item below is tested on
  // a record that has one.
  clocked.busClock = 12288;
  // Clock and lost-frame records, which the Synthetic list shows, get no row
  // here either, and no bus frequency row comes before a frame.
  const std::vector<IndexRecord> records = {
      Rec(kIdxBoot, 0, 1, 0),      Rec(kIdxReset, 0, 2, 0), trig,   Rec(kIdxClockStop, 0, 3, 0),
      Rec(kIdxLostFrame, 4, 3, 0), Rec(kIdxPause, 0, 4, 0), clocked};
  struct Case {
    int kind;
    const char* file;
    std::vector<std::string> heads;
  };
  const std::vector<Case> cases = {
      {kListBankSsp, "ssp.idx", {"RESET ----", "TRIGGER    7", "PAUSE ----", "Frame 5"}},
      {kListEnumeration, "enum.idx", {"RESET ----", "PAUSE ----", "Frame 5"}},
      {kListInterrupt, "int.idx", {"RESET ----", "PAUSE ----", "Frame 5"}},
      {kListErrors, "errors.idx", {"RESET ----", "PAUSE ----", "Frame 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Starting from an empty folder ensures that the rows come from the file of this kind and not
    // from one written in an earlier round.
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    WriteIndex(tmp / c.file, records);
    const SyntheticOutput o = BuildEventListScreen(Input(c.kind), measure);
    std::vector<std::string> heads;
    for (const Item& i : o.screen.items)
      if (i.shape == Shape::kRowHead) heads.push_back(i.label + " " + i.value);
    EXPECT_EQ(heads, c.heads);
    EXPECT_EQ(All(o.screen, "BUS RESET").size(), 1u);
    EXPECT_EQ(o.screen.CountShape(Shape::kBanner), 1);
    EXPECT_EQ(o.screen.FindLabel("Bus Frequency"), nullptr);
    // The time range covers records without a row too: the top time of 1 ms is that of the boot
    // record, which draws nothing, and the end time is that of frame 5.
    EXPECT_EQ(o.topMs, 1u);
    EXPECT_EQ(o.endMs, 5u);
    // All seven records count as read, although at most four of them get a row head.
    EXPECT_EQ(o.recordsRead, 7);
    EXPECT_EQ(o.listStart, 0);
  }
}

TEST_F(EventLists, FileAndScrollRangeByFilter) {
  struct Case {
    int kind;
    bool filter;
    const char* file;
  };
  const std::vector<Case> cases = {
      {kListBankSsp, false, "ssp.idx"},      {kListBankSsp, true, "filter_ssp.idx"},
      {kListEnumeration, false, "enum.idx"}, {kListEnumeration, true, "filter_enum.idx"},
      {kListInterrupt, false, "int.idx"},    {kListInterrupt, true, "filter_int.idx"},
      {kListErrors, false, "errors.idx"},    {kListErrors, true, "filter_errors.idx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    WriteIndex(tmp / c.file, {Message(9)});
    SyntheticInput in = Input(c.kind, 4);
    in.settings.filterOn = c.filter;
    // Each counter has its own value, so the scroll range tells which one was used.
    in.counts = {.ssp = 11,
                 .enumeration = 12,
                 .interrupt = 13,
                 .errors = 14,
                 .filterSsp = 21,
                 .filterEnumeration = 22,
                 .filterInterrupt = 23,
                 .filterErrors = 24};
    SyntheticOutput o = BuildEventListScreen(in, measure);
    ASSERT_EQ(o.scrollUpdates.size(), 1u);
    // Works because the four kinds are numbered in a row in the order of the cases. Unfiltered
    // errors give 10 + 4 = 14 and filtered interrupts give 20 + 3 = 23; renumbering the kinds
    // would break this sum.
    EXPECT_EQ(o.scrollUpdates[0].range, uint64_t(c.filter ? 20 : 10) + uint64_t(c.kind - kListBankSsp + 1));
    EXPECT_EQ(o.scrollUpdates[0].position, 4);
    // A list start past the end of the file shows nothing.
    EXPECT_EQ(o.recordsRead, 0);
    in.listStart = 0;
    o = BuildEventListScreen(in, measure);
    EXPECT_EQ(o.firstFrame, 9);
    // The other file of the pair is not read.
    in.settings.filterOn = !c.filter;
    o = BuildEventListScreen(in, measure);
    EXPECT_EQ(o.recordsRead, 0);
    EXPECT_TRUE(o.screen.items.empty());
    // The scroll bar is still set once when there was no file to read, because its range comes
    // from the counters and not from the file.
    EXPECT_EQ(o.scrollUpdates.size(), 1u);
  }
}

TEST_F(EventLists, DescriptionsOfEnumerationErrorsAndInterrupt) {
  // A word with reserved opcode 1 but a correct static sync value, so the opcode is the one thing
  // out of order in it.
  DecodedControlWord reserved;
  reserved.opCode = 1;
  reserved.staticSync = kStaticSyncValue;
  // Fills the raw bytes from the fields, so it has to run before the copy into the record below.
  ControlWord::Encode(reserved);
  IndexRecord res = Rec(kIdxFrame, 3, 3, 0);
  std::memcpy(res.controlBytes, reserved.raw, 6);
  const std::vector<IndexRecord> records = {Message(1, {kOpWrite, 2, 0x40}), Message(2, {kOpRead, 0, 0x50}, kErrParity),
                                            res};
  auto texts = [&](int kind, const char* file) {
    // The same three records are written under a different name for each kind, so differences
    // between the results come from the list kind alone.
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    WriteIndex(tmp / file, records);
    return BuildEventListScreen(Input(kind), measure);
  };
  const SyntheticOutput en = texts(kListEnumeration, "enum.idx");
  ASSERT_NE(en.screen.FindLabel("CONTROL PORT"), nullptr);
  ASSERT_NE(en.screen.FindLabel("ENUMERATION"), nullptr);
  // The description starts at a fixed column, 360, when the cells before it leave room.
  EXPECT_EQ(en.screen.FindLabel("Write")->x, 5 + 355);
  // The parity error's cell takes the read's row past the column: the tag
  // follows what the row holds instead of covering it.
  const Item* read = en.screen.FindLabel("Read");
  EXPECT_GT(read->x, 5 + 355);
  for (const Item& i : en.screen.items)
    if (i.y == read->y && i.x < read->x && i.shape != Shape::kBand) {
      // Neighbouring cells may share one pixel column, hence the allowance of 1.
      EXPECT_LE(i.x + i.w, read->x + 1) << i.label;
    }
  // This list names the reserved message without its opcode or further fields, while the Errors
  // and Interrupt lists below add "Opcode 0x01".
  EXPECT_EQ(en.screen.FindLabel("Reserved")->value, "");
  EXPECT_EQ(en.screen.FindLabel("Reserved1"), nullptr);
  // No register cells in these lists.
  EXPECT_EQ(en.screen.FindLabel("SCP"), nullptr);
  ASSERT_NE(en.screen.FindLabel("Parity Error"), nullptr);

  const SyntheticOutput er = texts(kListErrors, "errors.idx");
  ASSERT_NE(er.screen.FindLabel("Parity Error"), nullptr);
  EXPECT_EQ(er.screen.FindLabel("Reserved")->value, "Opcode 0x01");
  ASSERT_NE(er.screen.FindLabel("Reserved1"), nullptr);
  EXPECT_EQ(er.screen.FindLabel("SCP"), nullptr);

  // The Interrupt list describes as the Application list does: its columns
  // follow the text size, and the register cells are there.
  const SyntheticOutput it = texts(kListInterrupt, "int.idx");
  ASSERT_NE(it.screen.FindLabel("Write"), nullptr);
  EXPECT_EQ(it.screen.FindLabel("Write")->x, 5 + 355);
  ASSERT_NE(it.screen.FindLabel("Reserved"), nullptr);
  EXPECT_EQ(it.screen.FindLabel("Reserved")->value, "Opcode 0x01");
  ASSERT_NE(it.screen.FindLabel("Parity Error"), nullptr);
  const std::vector<const Item*> heads = All(it.screen, "Frame");
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_LT(heads[0]->y, heads[1]->y);
  // This list counts with a row height of 70 instead of 30: 1000 / 70 is 14, and 14 * 70 / 100 is
  // 9.
  EXPECT_EQ(it.listPageRows, ((1000 / 70) * 70) / 100);
  std::filesystem::remove_all(tmp);
  std::filesystem::create_directories(tmp);
  WriteIndex(tmp / "int.idx", records);
  SyntheticInput small = Input(kListInterrupt);
  // At text size 2 the description column moves from 360 to 270, which shows that it depends on
  // the size and is not fixed.
  small.listTextSize = 2;
  const SyntheticOutput it2 = BuildEventListScreen(small, measure);
  ASSERT_NE(it2.screen.FindLabel("Write"), nullptr);
  EXPECT_EQ(it2.screen.FindLabel("Write")->x, 5 + 265);
}

TEST_F(EventLists, GpiRowsTakeTheResetInAndHistoryFollowsTheTopRow) {
  IndexRecord a = Message(1), reset = Rec(kIdxReset, 1, 2, 0), b = Message(2);
  // The lines go 1, 3, 1 over the three records, so each differs from the one before it and each
  // gets a GPI row above its own, the reset included.
  a.gpi = 1;
  reset.gpi = 3;
  b.gpi = 1;
  a.historyIndex = 4;
  reset.historyIndex = 4;
  b.historyIndex = 6;
  WriteIndex(tmp / "enum.idx", {a, reset, b});
  SyntheticInput in = Input(kListEnumeration);
  in.showGpi = true;
  // The input keeps a pointer to these columns, so they must live until the last build of this
  // test.
  GpiColumns gpi;
  in.gpi = &gpi;
  in.shownHistoryIndex = 4;
  const SyntheticOutput o = BuildEventListScreen(in, measure);
  std::vector<std::string> rows;
  for (const Item& i : o.screen.items)
    if (i.label == "GPI" || i.label == "RESET" || i.label == "Frame") rows.push_back(i.label + " " + i.value);
  EXPECT_EQ(rows, (std::vector<std::string>{"GPI 0x01", "Frame 1", "GPI 0x03", "RESET ----", "GPI 0x01", "Frame 2"}));
  // The top record's history is the one shown: the third record's, a later
  // state, is not loaded.
  EXPECT_EQ(o.historyToRestore, -1);
  // Another one shown: the top record's is loaded.
  in.shownHistoryIndex = 6;
  // The shown index now equals that of the last record, yet the answer is 4, so the top record
  // decides.
  EXPECT_EQ(BuildEventListScreen(in, measure).historyToRestore, 4);
}

TEST_F(EventLists, CanvasTwinsDrawBandsAtTheCanvasPitch) {
  // With k counted from 0, the sync error is record 1, the reset 2 and the NAK 4, giving bands at
  // 41, 74 and 140. The pause and the trigger get no band but still take up a row.
  const std::vector<IndexRecord> records = {Message(1),
                                            Message(2, {}, kErrStaticSync),
                                            Rec(kIdxReset, 0, 3, 0),
                                            Rec(kIdxPause, 0, 4, 0),
                                            Message(5, {}, kErrNak),
                                            Rec(kIdxTrigger, 0, 6, 0)};
  struct Case {
    int kind;
    const char* file;
    std::vector<int> bandYs;  // error and reset bands
  };
  // One row per record (the sync-error row ends after its invisible error
  // cells), so bands fall at 10 + 33 k - 2.
  const std::vector<Case> cases = {
      {kListBankSsp, "ssp.idx", {41, 74, 140}},
      {kListEnumeration, "enum.idx", {41, 74, 140}},
      {kListInterrupt, "int.idx", {41, 74, 140}},
      {kListErrors, "errors.idx", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    WriteIndex(tmp / c.file, records);
    SyntheticInput in = Input(c.kind);
    // GPI display is switched on to show that it adds no rows here; an extra row would push the
    // bands off the expected positions.
    in.showGpi = true;
    GpiColumns gpi;
    in.gpi = &gpi;
    const SyntheticOutput o = BuildCanvasEventList(in, measure);
    std::vector<int> ys;
    for (const Item& i : o.screen.items) {
      EXPECT_TRUE(i.shape == Shape::kBand || i.shape == Shape::kBanner) << i.label;
      if (i.shape == Shape::kBand) {
        ys.push_back(i.y);
        // One pixel more than the pitch of 33, so bands on consecutive rows overlap and leave no
        // gap.
        EXPECT_EQ(i.h, 34);
      }
    }
    EXPECT_EQ(ys, c.bandYs);
    EXPECT_EQ(o.listPageRows, 9);
    EXPECT_EQ(o.historyToRestore, -1);
    if (c.kind != kListErrors) {
      EXPECT_EQ(o.firstFrame, 1);
      // The canvas drawing sets the first frame but leaves the last one at -1, unlike the other
      // builder, which reports both.
      EXPECT_EQ(o.lastFrame, -1);
      EXPECT_EQ(All(o.screen, "BUS RESET").size(), 1u);
      // Thumb and page a two-hundredth of the height; the position counts
      // once a record was read.
      ASSERT_EQ(o.scrollUpdates.size(), 1u);
      // 1000 / 200 is 5.
      EXPECT_EQ(o.scrollUpdates[0].thumb, 5);
      EXPECT_EQ(o.scrollUpdates[0].page, 5);
      EXPECT_TRUE(o.haveTop);
      // A start the file cannot seek to draws nothing.
      in.listStart = -1;
      const SyntheticOutput none = BuildCanvasEventList(in, measure);
      EXPECT_TRUE(none.screen.items.empty());
      EXPECT_FALSE(none.haveTop);
    }
  }
}

}  // namespace
}  // namespace nelvo::views
