// Live view on the stepped unit: lv.bin and the live decoder get one message
// per frame that passes the message filter.
#include <gtest/gtest.h>

#include "tests/nelvo/backend/session/test_capture_support.h"

namespace qvo::test {
namespace {

// `repeat` is text because it goes straight into the Repeat attribute; one element with "3" plays
// as three frames.
std::string LiveFrame(const std::string& repeat, const std::string& cw) {
  return "<Swframe Repeat=\"" + repeat + "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
         "   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

// Repeats expand to eight frames: 0-1 write device 1, 2-4 read device 2, 5-6 ping, 7 writes device
// 2. The index lists in the filter cases rest on this order.
const std::string kTraffic =
    LiveFrame("2", "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"") +
    LiveFrame("3", "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"") +
    LiveFrame("2", "opcode=\"ping\" ssp=\"1\"") +
    LiveFrame("1", "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0021\" Data=\"0x22\"");

// Control word bytes of a live record (byte 17 holds bits 47..40).
std::string RecordWord(const std::string& rec) {
  std::string cw(6, '\0');
  // The record holds the word lowest byte first, so it is turned round: cw[0] comes from byte 17,
  // cw[5] from byte 12.
  for (int i = 0; i < 6; ++i) cw[static_cast<size_t>(i)] = rec[17 - static_cast<size_t>(i)];
  return cw;
}

using CaptureLiveView = CaptureTest;

struct FilterCase {
  const char* what;
  nelvo::MessageFilterSettings filter;
  std::vector<size_t> frames;  // indexes of the frames whose messages pass
};

TEST_F(CaptureLiveView, MessagesFollowTheFilter) {
  // In the two masks, 0x0004 picks device 2 (bit 2) and 0x18 picks reads and writes, while 0x10
  // leaves writes alone.
  const FilterCase cases[] = {
      {"no filter: every frame", {}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"device 2 reads and writes", {1, 1, 0x0004, 0x18}, {2, 3, 4, 7}},
      {"device 1 writes", {1, 1, 0x0002, 0x10}, {0, 1}},
      {"exclude mode filters nothing", {1, 0, 0x0002, 0x10}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  const nelvo::GeneratorProgram program = Compile(kTraffic);
  const std::vector<BusFrame> frames = EmittedFrames(Tmp(), program);
  ASSERT_EQ(frames.size(), 8u);
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(sink_.mutex);
      // The cases share one sink; records left from the case before would satisfy the wait below
      // too early.
      sink_.records.clear();
      sink_.times.clear();
    }
    ASSERT_TRUE(board_->StartLiveView());
    ASSERT_TRUE(WaitFor([&] { return board_->LiveView(); }));
    // Set before the play, so that frame 0 already meets this case's filter.
    nelvo::Config().SetMessageFilter(c.filter);
    board_->RequestGrabFilter();
    Play(program);
    // This only waits for enough messages; the exact sizes checked after the stop catch one too
    // many.
    ASSERT_TRUE(WaitFor([&] { return sink_.Count() >= c.frames.size(); }));
    board_->StopLiveView();
    EXPECT_TRUE(writer_.Idle());

    const std::string lv = platform::ReadFile(nelvo::LiveFilePath()).value_or("");
    ASSERT_EQ(lv.size(), 32 * c.frames.size());
    ASSERT_EQ(sink_.records.size(), c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const std::string rec = lv.substr(32 * i, 32);
      EXPECT_EQ(rec, sink_.records[i]);
      EXPECT_EQ(RecordWord(rec), ControlWordOf(frames[c.frames[i]])) << i;
      EXPECT_EQ(GetU32(rec, 28), nelvo::kLiveMarker);
      // Rows stand above the five column bits: 48 x 2 gives 0x0602.
      EXPECT_EQ(GetU32(rec, 18) & 0xFFFF, (48u << 5) | 2u);  // shape word
      if (i > 0) { EXPECT_GT(sink_.times[i], sink_.times[i - 1]); }
    }
  }
}

}  // namespace
}  // namespace qvo::test
