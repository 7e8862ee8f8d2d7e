// The "BRA Blocks" page's handlers over a recording view: opening on the
// blocks in memory, the block scroll bar and counter after a build, the
// layers each control redraws, and the build's keys reaching the page.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "plomar/generation/bra_page_logic.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace plomar::generation {
namespace {

// Runs the page's logic without a window: RecordingView stores what the logic tells the page, and
// the tests compare those records with the logic's own state and with the Module1 globals. The
// fixture sets up a stream, a transaction file and ten blocks in memory. A test calls Open first,
// then the handlers. A build started by ChooseTransaction finishes only while the test drains the
// dispatcher, so DrainUntil stands between choosing and checking. Records pile up, and tests clear
// them before the step they look at.
class RecordingView : public BRAPageView {
 public:
  void SetTransactions(const std::vector<std::string>& t, int chosen) override {
    texts = t;
    chosenShown = chosen;
  }
  void EnableBlockControls(bool enabled) override { controlsEnabled = enabled; }
  void FocusDataList() override {}
  void SetBlockScroll(int64_t maximum, int64_t value) override {
    scrollMaximum = maximum;
    scrollValue = value;
  }
  void SetBlockCounter(const std::string& text) override { counter = text; }
  void ShowProgress(const BRAProgress& p) override { progress.push_back(p); }
  void ShowValues(const BRAValueTexts& t) override {
    values = t;
    // A negative footer entry leaves the one shown before in place, and FooterEntry hands that
    // back to the logic.
    if (t.footerEntry >= 0) footer = t.footerEntry;
  }
  int FooterEntry() const override { return footer; }
  void HighlightLabel(BRAField, bool) override {}
  void SetFrameScroll(int maximum, int value) override {
    frameMaximum = maximum;
    frameValue = value;
  }
  void DrawLayers(Layers l) override { layers.push_back(l); }
  void Repaint() override { ++repaints; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // The canvas size sets the scroll range: the tests expect a grid 836 high, which overhangs 707
  // by 129.
  int CanvasWidth() const override { return 350; }
  int CanvasHeight() const override { return 707; }

  std::vector<std::string> texts;
  // -2 means never set, because -1 is already what the logic gives when no entry is chosen.
  int chosenShown = -2;
  bool controlsEnabled = false;
  // An impossible start value, so that a scroll bar that was never set cannot pass for an empty
  // one.
  int64_t scrollMaximum = -99;
  int64_t scrollValue = -99;
  std::string counter;
  std::vector<BRAProgress> progress;
  BRAValueTexts values;
  int footer = 0;
  int frameMaximum = 0;
  int frameValue = 0;
  std::vector<Layers> layers;
  int repaints = 0;
  std::vector<std::string> messages;
};

// Holds one BRA stream, A0, whose file has a write of six zero bytes and one idle packet. Tests
// that need a second stream add it before they call Open.
class BraPageLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetUiDispatcher(&ui_);
    test::SetUpBraStream();
    txn_ = (base_.path() / "regs.xml").string();
    std::ofstream(txn_) << "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x40\" NB=\"6\">\n"
                           "<ValueList>\n0\n0\n0\n0\n0\n0\n</ValueList>\n</BRA>\n"
                           "<BRA CMD=\"Idle\" NV=\"1\"></BRA>\n</Transactions>\n";
    test::AddBraContent(txn_, "A0 - BRA");
    // Ten blocks left by a finalization.
    Module1::BRABlocks.clear();
    // Ten is more than the build of regs.xml yields, so tests can tell these blocks from rebuilt
    // ones by their number.
    for (int i = 0; i < 10; ++i) Module1::BRABlocks.push_back(BRABlock{});
  }
  // The logic goes first, while the dispatcher is still installed, so that a running build ends
  // before the globals it works with are reset. The drain then empties the queue, and the pointer
  // is cleared before ui_ is destroyed.
  void TearDown() override {
    logic_.reset();
    ui_.RunPending();
    ui::SetUiDispatcher(nullptr);
    Module1::ResetGlobals();
    Messages::ChannelContent.clear();
  }
  // Runs the posted calls on this thread until the condition holds, and gives false once kPatience
  // is used up, so a stuck build fails the test instead of hanging it.
  bool DrainUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + qvo::test::kPatience;
    while (std::chrono::steady_clock::now() < end) {
      ui_.RunPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  qvo::test::TempBase base_;
  std::string txn_;
  ui::QueueDispatcher ui_;
  RecordingView view_;
  // Declared after view_ and therefore destroyed before it, as the logic works on that view. It is
  // created before SetUp runs and does its work from Open on.
  std::unique_ptr<BRAPageLogic> logic_ = std::make_unique<BRAPageLogic>(view_, 0);
};

TEST_F(BraPageLogic, OpenShowsTheBlocksInMemoryWithoutABuild) {
  logic_->Open(Messages::ChannelContent);
  EXPECT_EQ(view_.texts, (std::vector<std::string>{"A0 - BRA && " + txn_}));
  EXPECT_EQ(view_.chosenShown, 0);
  EXPECT_FALSE(logic_->Building());
  EXPECT_EQ(logic_->Choice(), (BRAStreamChoice{0, 0}));
  // The bar counts from 0 and the counter from 1: ten blocks give a maximum of 9 and the text
  // "Block 1 / 10".
  EXPECT_EQ(view_.scrollMaximum, 9);
  EXPECT_EQ(view_.counter, "Block 1 / 10");
  EXPECT_TRUE(view_.controlsEnabled);
  EXPECT_EQ(logic_->Grid().height, 836);
  // 836 of grid less 707 of canvas leaves 129 to scroll.
  EXPECT_EQ(view_.frameMaximum, 129);
  EXPECT_EQ(view_.values.headerType, "Idle");
}

TEST_F(BraPageLogic, NoBraStreamLeavesThePageEmpty) {
  // Without channel content there is no entry to choose, although the ten blocks are still in
  // memory.
  Messages::ChannelContent.clear();
  logic_->Open(Messages::ChannelContent);
  EXPECT_TRUE(view_.texts.empty());
  EXPECT_EQ(logic_->Chosen(), -1);
  EXPECT_EQ(logic_->Choice(), (BRAStreamChoice{-1, -1}));
  EXPECT_FALSE(logic_->Building());
  EXPECT_TRUE(logic_->ChannelSlots().empty());
}

TEST_F(BraPageLogic, ScrollBarAndCounterFollowTheRebuiltList) {
  logic_->Open(Messages::ChannelContent);
  // Moves to an index the rebuilt list will not have, so a position kept over the build would
  // point past its end.
  logic_->StepTo(8);
  ASSERT_EQ(logic_->BlockID(), 8);
  logic_->ChooseTransaction(0);
  ASSERT_TRUE(logic_->Building());
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  const auto blocks = static_cast<int64_t>(Module1::BRABlocks.size());
  ASSERT_LT(blocks, 8);  // 6 bytes in frames of 2 and an idle block
  EXPECT_EQ(view_.scrollMaximum, blocks - 1);
  EXPECT_EQ(view_.scrollValue, 0);
  EXPECT_EQ(view_.counter, "Block 1 / " + std::to_string(blocks));
  EXPECT_EQ(view_.values.opcode, "Write");
  // The progress: "Load XML...", "Build BRA Blocks...", "Finished...", hidden.
  ASSERT_EQ(view_.progress.size(), 4u);
  EXPECT_EQ(view_.progress[2].label, "Finished...");
  EXPECT_FALSE(view_.progress[3].visible);
  // No index outside the list reaches a block, a negative one included.
  logic_->StepTo(blocks + 3);
  EXPECT_EQ(logic_->BlockID(), blocks - 1);
  logic_->StepTo(-1);
  EXPECT_EQ(logic_->BlockID(), 0);
  EXPECT_FALSE(logic_->ValueDigits().empty());
}

TEST_F(BraPageLogic, LayersEachChangeRedraws) {
  logic_->Open(Messages::ChannelContent);
  view_.layers.clear();
  logic_->StepTo(1);
  // Another block changes the channel and value layers, while a highlight below needs the value
  // layer alone.
  EXPECT_EQ(view_.layers, (std::vector<BRAPageView::Layers>{BRAPageView::Layers::kChannelAndValue}));
  view_.layers.clear();
  logic_->Highlight(BRAField::kHeaderType, true);
  EXPECT_EQ(view_.layers, (std::vector<BRAPageView::Layers>{BRAPageView::Layers::kValue}));
  EXPECT_TRUE(logic_->Highlights().Shows(BRAField::kHeaderType));
  view_.layers.clear();
  const int repaints = view_.repaints;
  // Scrolling shifts what is already drawn: three moves give three repaints and no layer is drawn
  // anew.
  logic_->Wheel(-120);
  logic_->Wheel(-120);
  logic_->ScrollFrameTo(5);
  EXPECT_TRUE(view_.layers.empty());
  EXPECT_EQ(view_.repaints, repaints + 3);
  // ScrollFrameTo sets an absolute position, so the two wheel steps before it leave no trace. The
  // offset is the negated bar value, 5 giving -5.
  EXPECT_EQ(logic_->YScroll(), -5);
  logic_->ScrollFrameTo(0);
  // At the top already, so a wheel step upwards changes nothing.
  logic_->Wheel(120);
  EXPECT_EQ(logic_->YScroll(), 0);
  // Far more than the range; the offset stops at 707 - 836 = -129, and the bar follows to 129.
  logic_->Wheel(-1000);
  EXPECT_EQ(logic_->YScroll(), -129);
  EXPECT_EQ(view_.frameValue, 129);
}

TEST_F(BraPageLogic, CorruptionRedrawsTheTopLayerAndTheLabels) {
  logic_->Open(Messages::ChannelContent);
  // The build replaces the placeholder blocks, so the CRC corrupted below is one the builder
  // computed.
  logic_->ChooseTransaction(0);
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  view_.layers.clear();
  // Copied before the change, as the corruption writes into the block in memory itself.
  const uint8_t good = Module1::BRABlocks[0].HeaderCRC;
  logic_->CorruptHeaderCRC(true);
  // 255 minus the value flips all eight bits: 0x3A (58) would become 0xC5 (197). The result
  // therefore always differs from the good CRC.
  EXPECT_EQ(Module1::BRABlocks[0].HeaderCRC, 255 - good);
  EXPECT_EQ(view_.values.headerCRC, "(Err)0x" + Module1::CHex(255 - good));
  EXPECT_EQ(view_.layers, (std::vector<BRAPageView::Layers>{BRAPageView::Layers::kValue}));
  // Switching the corruption off brings the good value back, so Regenerate below works on an
  // intact header CRC.
  logic_->CorruptHeaderCRC(false);
  EXPECT_EQ(Module1::BRABlocks[0].HeaderCRC, good);
  // Regenerate writes the stream's .bra beside its transaction file.
  logic_->Regenerate();
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_TRUE(std::filesystem::exists(base_.path() / "regs-A0.bra"));
}

// Two BRA streams, the second one's transaction file names a value file
// that is missing: its build leaves no packets and no blocks (none of the
// first stream), says the file could not be read, and Regenerate writes no
// .bra for it. Choosing the first again builds it again, and its blocks can
// still be written.
TEST_F(BraPageLogic, AnUnreadableTransactionFileLeavesNoBlocksAndWritesNothing) {
  // The copy shares the first stream's slots until its columns are moved to 4 and 5 below.
  Module1::Streams[0]->DataStream.push_back(Module1::Streams[0]->DataStream[0]);
  Module1::Streams[0]->DataStream[1].iHStart = 4;
  Module1::Streams[0]->DataStream[1].iHStop = 5;
  Module1::Streams[0]->iNumberOfStream = 2;
  const std::string broken = (base_.path() / "broken.xml").string();
  std::ofstream(broken) << "<BRA CMD=\"Write\" SID=\"3\" START=\"0x40\" NB=\"2\">\n<VALUEFILE FILE=\""
                        << (base_.path() / "missing.bin").string() << "\"/>\n</BRA>\n";
  test::AddBraContent(broken, "A1 - BRA");
  logic_->Open(Messages::ChannelContent);
  ASSERT_EQ(logic_->Entries().size(), 2u);

  // Builds the good stream first, so that packets and blocks exist which the failed build has to
  // remove.
  logic_->ChooseTransaction(0);
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  ASSERT_FALSE(Module1::BRABlocks.empty());
  ASSERT_FALSE(Module1::BRAPacket.empty());

  view_.progress.clear();
  logic_->ChooseTransaction(1);
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  // The stream is selected even though its file fails: choice and blocks are applied separately.
  EXPECT_EQ(logic_->Choice(), (BRAStreamChoice{0, 1}));
  EXPECT_TRUE(Module1::BRAPacket.empty());
  EXPECT_TRUE(Module1::BRABlocks.empty());
  EXPECT_TRUE(logic_->ValueDigits().empty());
  // With an empty list the position still reads 1, over a total of 0.
  EXPECT_EQ(view_.counter, "Block 1 / 0");
  ASSERT_FALSE(view_.progress.empty());
  EXPECT_EQ(view_.progress.back().label, kBRAFileNotRead) << "the label stays after the build";
  // A failed build must at no point report itself as finished, not just at its end.
  for (const BRAProgress& p : view_.progress) EXPECT_NE(p.label, "Finished...");
  logic_->Regenerate();
  EXPECT_FALSE(std::filesystem::exists(base_.path() / "broken-A1.bra"));
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_NE(view_.messages[0].find("could not be read"), std::string::npos);

  // The same entry chosen again builds again; the good one is written.
  logic_->ChooseTransaction(0);
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  // Chosen again with no build running, the same entry starts a new one; the check comes before
  // any drain, which could already finish it.
  logic_->ChooseTransaction(0);
  EXPECT_TRUE(logic_->Building()) << "choosing the chosen entry again rebuilds it";
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  EXPECT_FALSE(Module1::BRABlocks.empty());
  logic_->Regenerate();
  // Still the one message from the broken stream: the good write adds none.
  EXPECT_EQ(view_.messages.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(base_.path() / "regs-A0.bra"));
}

// A missing file still builds from the packets in memory.
TEST_F(BraPageLogic, AMissingTransactionFileBuildsFromThePacketsInMemory) {
  logic_->Open(Messages::ChannelContent);
  logic_->ChooseTransaction(0);
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  const size_t blocks = Module1::BRABlocks.size();
  ASSERT_GT(blocks, 0u);
  // Removed after a first build, so its packets are in memory for the second one.
  std::filesystem::remove(txn_);
  view_.progress.clear();
  logic_->ChooseTransaction(0);
  ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
  EXPECT_EQ(Module1::BRABlocks.size(), blocks);
  ASSERT_GE(view_.progress.size(), 2u);
  // The last report hides the progress, so the final label is the one before it.
  EXPECT_EQ(view_.progress[view_.progress.size() - 2].label, "Finished...");
  logic_->Regenerate();
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_TRUE(std::filesystem::exists(base_.path() / "regs-A0.bra"));
}

// A second stream whose transaction file keeps packets out or yields no
// block: the page says what was not built, and Regenerate leaves the .bra
// that finalization wrote as it was, naming it.
TEST_F(BraPageLogic, ABuildThatKeptPacketsOutOrNothingIsNotWritten) {
  // A second stream with the slots of the first.
  Module1::Streams[0]->DataStream.push_back(Module1::Streams[0]->DataStream[0]);
  Module1::Streams[0]->iNumberOfStream = 2;
  // The two texts differ in their address and in the closing tag, which the second lacks. Joined,
  // they test that one good packet does not make up for one kept out.
  const std::string good = "<BRA CMD=\"Write\" SID=\"3\" START=\"0x40\" NB=\"2\">\n<ValueList>\n1\n2\n</ValueList>\n</BRA>\n";
  const std::string unclosed = "<BRA CMD=\"Write\" SID=\"3\" START=\"0x80\" NB=\"2\">\n<ValueList>\n1\n2\n</ValueList>\n";
  struct Case {
    const char* what;
    std::string text;
    std::string label;
  };
  // Two outcomes are told apart: a packet that was kept out is counted in the label, while a file
  // that loses no packet yet gives no block reads "No block built", as with NV=0 idles.
  const std::vector<Case> cases = {
      {"an unclosed packet", unclosed, "1 packet(s) could not be built"},
      {"a good packet and an unclosed one", good + unclosed, "1 packet(s) could not be built"},
      {"only NV=0 idle packets", "<BRA CMD=\"Idle\" NV=\"0\"></BRA>\n<BRA CMD=\"Idle\" NV=\"0\"></BRA>\n",
       "No block built"},
      {"a write of NV=0", "<BRA CMD=\"Write\" NB=\"2\" NV=\"0\">\n<ValueList>\n1\n2\n</ValueList>\n</BRA>\n",
       "1 packet(s) could not be built"},
      {"no packet at all", "<Transactions>\n</Transactions>\n", "No block built"},
  };
  const std::string second = (base_.path() / "second.xml").string();
  test::AddBraContent(second, "A1 - BRA");
  const std::filesystem::path bra = base_.path() / "second-A1.bra";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(second, std::ios::trunc) << c.text;
    // A marker in place of a real image, written anew for each case, so that any write by
    // Regenerate would show.
    std::ofstream(bra, std::ios::binary | std::ios::trunc) << "finalized";
    view_.progress.clear();
    view_.messages.clear();
    // A new logic for each case, so that neither the choice nor the build result of the case
    // before carries over.
    logic_ = std::make_unique<BRAPageLogic>(view_, 0);
    logic_->Open(Messages::ChannelContent);
    ASSERT_EQ(logic_->Entries().size(), 2u);
    logic_->ChooseTransaction(1);
    ASSERT_TRUE(DrainUntil([&] { return !logic_->Building(); }));
    ASSERT_GE(view_.progress.size(), 2u);
    EXPECT_EQ(view_.progress[view_.progress.size() - 2].label, c.label);
    for (const BRAProgress& p : view_.progress) EXPECT_NE(p.label, "Finished...");
    logic_->Regenerate();
    // Exactly one message, as the list was cleared at the start of the case.
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_NE(view_.messages[0].find("second-A1.bra was not written"), std::string::npos) << view_.messages[0];
    // Read after Regenerate: the refusal has to leave the contents as they were, not merely the
    // file in place.
    std::ifstream in(bra, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "finalized");
  }
}

}  // namespace
}  // namespace plomar::generation
