// A recording on a small disk keeps a trace of its whole capture, with its
// end record: the live decoder's files give their room back, and the raw
// capture stops while the trace of all it holds still fits.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/support/test_file.h"

namespace qvo::test {
namespace {

namespace fs = std::filesystem;

// The base folder on a small file system of its own (a tmpfs, which needs
// the right to mount; skipped without it).
class CaptureOnASmallDisk : public CaptureTest {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", base_.path().c_str(), "tmpfs", 0, "size=32m") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here";
    }
    mounted_ = true;
    platform::EnsureFolderTree();
    CaptureTest::SetUp();
  }
  void TearDown() override {
    CaptureTest::TearDown();
    if (mounted_) ::umount2(base_.path().c_str(), MNT_DETACH);
  }
  // Fills the disk up to `room` bytes left free.
  void FillLeaving(const fs::path& path, uint64_t room) {
    const uint64_t free = fs::space(path.parent_path()).available;
    ASSERT_GT(free, room);
    std::FILE* f = qvo::test::OpenTestFile(path, "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<char> block(1u << 16, 0);
    for (uint64_t left = free - room; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
      if (std::fwrite(block.data(), 1, n, f) != n) break;
      left -= n;
    }
    std::fclose(f);
  }
  bool mounted_ = false;
};

std::string TrafficFrame(const std::string& cw) {
  return "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
         "   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

// The recording is stopped with the raw capture whole but too little room
// left for the rest of its trace, which the conversion held back: the trace
// write fails, the live decoder's files are emptied, and the capture is
// converted again from its start into the room they gave back.
TEST_F(CaptureOnASmallDisk, ATraceThatDidNotFitIsConvertedAgainIntoTheLiveFilesRoom) {
  const nelvo::GeneratorProgram program = Compile(
      "<Loop repeat=\"20000\" >\r\n" +
          TrafficFrame("opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"") +
          TrafficFrame("opcode=\"ping\" ssp=\"1\"") +
          TrafficFrame("opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"") + "</Loop>\r\n",
      "<Clock freq=\"3072000\" />\r\n");
  // The write thread is held at its first message: nothing is converted
  // while the unit plays.
  sink_.hold = true;
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(); }));
  ASSERT_GT(sink_.held.load(), 0);
  // The live decoder's files take the disk but for a little room: too
  // little for the trace, which they give theirs to.
  sink_.files = Tmp() / "sf.idx";
  ASSERT_NO_FATAL_FAILURE(FillLeaving(sink_.files, (2u << 20) + (512u << 10)));
  sink_.hold = false;
  const TraceContents trace = StopAndConvert();

  // Every whole raw record (the unit's unframed bits before the first
  // frame among them) is in the trace, and every frame played.
  EXPECT_EQ(nelvo::FullReadIdx.load(), fs::file_size(Tmp() / "grabdata.bin"));
  EXPECT_EQ(trace.Count(nelvo::kKindFrame) + trace.Count(nelvo::kKindUnframed),
            static_cast<int>(WholeRawRecords(Tmp() / "grabdata.bin")));
  EXPECT_EQ(trace.frames.size(), EmittedFrames(Tmp(), program).size());
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  EXPECT_EQ(sink_.discards.load(), 1);
  EXPECT_FALSE(fs::exists(sink_.files));
  // The note counts the frames the trace holds.
  EXPECT_TRUE(nelvo::RecordWriteFailed.load());
  EXPECT_EQ(nelvo::RecordFramesKept.load(), static_cast<int64_t>(trace.frames.size()));
  EXPECT_EQ(nelvo::RecordingNote(),
            "disk full: recording stopped after " + std::to_string(trace.frames.size()) + " frames");
}

// The raw capture fills the disk by itself while its conversion lags (the
// write thread is held at its first message): the capture stops while the
// trace of all it holds still fits, and the trace holds every whole raw
// record and its end record.
TEST_F(CaptureOnASmallDisk, ACaptureThatFillsTheDiskStopsWhileItsTraceStillFits) {
  const nelvo::GeneratorProgram program = Compile(
      "<Loop repeat=\"27000\" >\r\n" +
          TrafficFrame("opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"") +
          TrafficFrame("opcode=\"ping\" ssp=\"1\"") +
          TrafficFrame("opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"") + "</Loop>\r\n",
      "<Clock freq=\"3072000\" />\r\n");
  // Another program's file takes the disk but for 8 MiB: less than the
  // 3.2 MB of raw records played, lv.bin and their trace.
  ASSERT_NO_FATAL_FAILURE(FillLeaving(base_.path() / "other.bin", 8u << 20));
  sink_.hold = true;
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  Play(program);
  ASSERT_TRUE(WaitFor([&] { return CaughtUp(); }));
  EXPECT_TRUE(nelvo::RecordWriteFailed.load());
  sink_.hold = false;
  const TraceContents trace = StopAndConvert();

  const size_t raw = WholeRawRecords(Tmp() / "grabdata.bin");
  EXPECT_GT(raw, 1000u);
  EXPECT_LT(trace.frames.size(), EmittedFrames(Tmp(), program).size());
  EXPECT_EQ(trace.Count(nelvo::kKindFrame) + trace.Count(nelvo::kKindUnframed), static_cast<int>(raw));
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  EXPECT_EQ(nelvo::RecordingNote(),
            "disk full: recording stopped after " + std::to_string(trace.frames.size()) + " frames");
}

}  // namespace
}  // namespace qvo::test
