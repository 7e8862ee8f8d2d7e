// The commands' trace, traffic and export operations of the program's back
// end. The file thread is not started, so a posted job stays pending.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/views/frame/preset_file.h"
#include "nelvo/backend/views/monitor/gpi_states.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// Capture is the main window's; these tests do not reach it.
struct Commands : nelvo::ProgramCommandBackend {
  using ProgramCommandBackend::ProgramCommandBackend;
  int StartFullRecording() override { return 0; }
  int StartMessageRecording() override { return 0; }
  int StopRecording() override { return 0; }
};

// Board and file threads are built but not started here, so a queued job stays in Pending() and
// blocks what follows it. The answers that recur are -4 for something missing, -8 for a job or
// live view in the way, and -2 for an operation refused or not served.
class ProgramCommands : public ::testing::Test {
 protected:
  void TearDown() override {
    // The mode and the trace paths are globals that outlive the fixture; left set, they would
    // change the answers in the next test.
    nelvo::canvas::AnalyzerMode = 0;
    nelvo::ProgramNames().current_trace_path.clear();
    nelvo::SetCurrentTracePath({});
  }
  fs::path Tmp() const { return base_.path() / "tmp"; }

  // Declared first, so the temporary directory outlives the threads and the commands that use it.
  // The commands come last because they refer to both threads.
  qvo::test::TempBase base_;
  nelvo::BoardThread board_{std::make_unique<nelvo::board>(fs::path(QVO_SIM_LIBRARY))};
  nelvo::FileThread files_{nullptr, nullptr};
  Commands commands_{board_, &files_};
};

TEST_F(ProgramCommands, TrafficCompileIsQueuedOnceAndPlayWaitsForIt) {
  const fs::path xml = base_.path() / "traffic.xml";
  // The file does not exist yet: it is refused before anything is queued.
  EXPECT_EQ(commands_.OpenTraffic(xml), -4);
  EXPECT_EQ(files_.Pending(), 0);
  // Nothing compiled yet: nothing to play.
  EXPECT_EQ(commands_.PlayTrafficFile(), -4);

  ASSERT_TRUE(platform::AtomicWrite(xml, "<Generate>\r\n</Generate>\r\n"));
  ASSERT_TRUE(platform::AtomicWrite(Tmp() / "script.sws", "old"));
  // Any mode other than 0 would do here; queueing the compile has to bring it back to 0.
  nelvo::canvas::AnalyzerMode = 3;
  EXPECT_EQ(commands_.OpenTraffic(xml), 0);
  EXPECT_EQ(files_.Pending(), nelvo::kFileJobCompile);
  // The output name is the input with its extension changed, traffic.xml to traffic.tg, and is
  // known as soon as the job is queued, before it has run.
  EXPECT_EQ(commands_.traffic_file(), base_.path() / "traffic.tg");
  EXPECT_FALSE(fs::exists(Tmp() / "script.sws"));
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 0);

  // A pending compile is neither replaced nor played around.
  ASSERT_TRUE(platform::AtomicWrite(Tmp() / "script.sws", "kept"));
  EXPECT_EQ(commands_.OpenTraffic(xml), -8);
  EXPECT_TRUE(fs::exists(Tmp() / "script.sws"));
  EXPECT_EQ(commands_.OpenTrace(xml), -8);
  EXPECT_EQ(commands_.PlayTrafficFile(), -8);
  EXPECT_EQ(files_.Pending(), nelvo::kFileJobCompile);
}

TEST_F(ProgramCommands, SavingRefusedWhileTheTraceIsBeingWritten) {
  const fs::path trace = Tmp() / "grabdata.ktr";
  ASSERT_TRUE(platform::AtomicWrite(trace, "trace"));
  nelvo::ProgramNames().current_trace_path = trace.string();
  EXPECT_EQ(commands_.CurrentTracePath(), trace);

  // Two separate reasons to refuse are tried in turn: first the mode alone with no job queued,
  // then a queued job with the mode set back to 0.
  nelvo::canvas::AnalyzerMode = 6;
  EXPECT_EQ(commands_.SaveTraceAs(base_.path() / "a"), -2);
  nelvo::canvas::AnalyzerMode = 0;
  ASSERT_EQ(commands_.OpenTrace(trace), 0);
  EXPECT_EQ(commands_.SaveTraceAs(base_.path() / "a"), -2);
  // The save adds .ktr to the name it is given, so this is the file that either of the two calls
  // would have made.
  EXPECT_FALSE(fs::exists(base_.path() / "a.ktr"));
}

// An export while a file job writes the lists would be cut short: refused,
// and nothing is written.
TEST_F(ProgramCommands, ExportsRefusedWhileAFileJobWritesTheLists) {
  const fs::path trace = Tmp() / "grabdata.ktr";
  ASSERT_TRUE(platform::AtomicWrite(trace, "trace"));
  ASSERT_EQ(commands_.OpenTrace(trace), 0);
  nelvo::MessageExportRequest messages;
  // Kind 0 is valid for messages and kind 4 for data, so the -2 below comes from the waiting job
  // and not from a bad kind, which answers -9.
  messages.kind = 0;
  messages.allFrames = true;
  messages.path = base_.path() / "messages.csv";
  nelvo::DataExportRequest data;
  data.kind = 4;
  data.allFrames = true;
  data.path = base_.path() / "data.csv";
  EXPECT_EQ(commands_.ExportMessages(messages), -2);
  EXPECT_EQ(commands_.ExportData(data), -2);
  EXPECT_FALSE(fs::exists(messages.path));
  EXPECT_FALSE(fs::exists(data.path));
}

// Every save to a name the user chose renames over it: a device node, a
// FIFO or a link to a node standing there is refused and stays as it was;
// a regular file and a link to one are saved (the link replaced by the file).
TEST_F(ProgramCommands, ASaveNeverReplacesADeviceOrAPipe) {
  const fs::path trace = Tmp() / "grabdata.ktr";
  ASSERT_TRUE(platform::AtomicWrite(trace, "trace"));
  nelvo::ProgramNames().current_trace_path = trace.string();
  // Each way of saving reports success differently (0, 1 or a bool), so the lambdas reduce them to
  // one bool. Every saver is run against every input below.
  struct Saver {
    const char* name;
    const char* extension;
    std::function<bool(const fs::path&)> save;
  } savers[] = {
      {"SaveKTR", ".ktr", [&](const fs::path& p) { return commands_.SaveTraceAs(p) == 0; }},
      {"Save viewer file", ".vsf", [&](const fs::path& p) { return nelvo::Vsf().Save(trace, p) == 1; }},
      {"Save data profile", ".dpf", [](const fs::path& p) { return nelvo::data_profile::Save(p); }},
      {"Save GPI states", ".csv",
       [](const fs::path& p) { return nelvo::views::SaveGpiStateFile(p, nelvo::views::GpiColumn{}); }},
      {"Create preset file", ".txt", [](const fs::path& p) { return nelvo::views::CreatePresetFile(p, "1"); }},
  };
  enum class At { kNode, kFifo, kLinkToNode, kRegular, kLinkToRegular };
  const struct Input {
    At at;
    bool saved;
  } inputs[] = {{At::kNode, false},
                {At::kFifo, false},
                {At::kLinkToNode, false},
                {At::kRegular, true},
                {At::kLinkToRegular, true}};
  int n = 0;
  for (const Saver& saver : savers) {
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::string(saver.name) + " " + std::to_string(static_cast<int>(input.at)));
      const fs::path target = base_.path() / ("target" + std::to_string(n) + saver.extension);
      // The counter moves on only here, so target and aside of one round share a number and no
      // round meets the files of another.
      const fs::path aside = base_.path() / ("aside" + std::to_string(n++));
      switch (input.at) {
        case At::kNode:
          // On Linux, major 1 and minor 5 is the zero device. Creating a device node takes the
          // CAP_MKNOD privilege, so without it the test stops at this assertion.
          ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
          break;
        case At::kFifo:
          ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
          break;
        case At::kLinkToNode:
          ASSERT_EQ(::mknod(aside.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);
          fs::create_symlink(aside, target);
          break;
        case At::kRegular:
          ASSERT_TRUE(platform::AtomicWrite(target, "old"));
          break;
        case At::kLinkToRegular:
          ASSERT_TRUE(platform::AtomicWrite(aside, "old"));
          fs::create_symlink(aside, target);
          break;
      }
      // symlink_status looks at the link itself. For a link to a node the type to be kept is
      // therefore "symlink", not that of the node behind it.
      const fs::file_type before = fs::symlink_status(target).type();
      EXPECT_EQ(saver.save(target), input.saved);
      if (input.saved) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        // An unreadable file falls back to "old" and so fails the check just as an unchanged one
        // does.
        EXPECT_NE(platform::ReadFile(target).value_or("old"), "old");
      } else {
        EXPECT_EQ(fs::symlink_status(target).type(), before);
      }
      // The link may be intact while its target was replaced, so the node behind it is checked as
      // well.
      if (input.at == At::kLinkToNode) EXPECT_TRUE(fs::is_character_file(fs::symlink_status(aside)));
    }
  }
  // Nothing was left under a temporary name.
  for (const auto& entry : fs::directory_iterator(base_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// Save As copies the trace set last: a live view kept after a file job
// opened another trace is the one saved.
TEST_F(ProgramCommands, SaveAsCopiesTheTraceSetLast) {
  const fs::path opened = base_.path() / "opened.ktr";
  const fs::path kept = Tmp() / "grabdata.ktr";
  ASSERT_TRUE(platform::AtomicWrite(opened, "opened"));
  ASSERT_TRUE(platform::AtomicWrite(kept, "kept"));
  // The fixture's file thread does not run, and here the job has to finish to set the current
  // trace, so this test starts one of its own.
  nelvo::FileThread running{nullptr, nullptr};
  running.Start();
  Commands commands{board_, &running};
  ASSERT_EQ(commands.OpenTrace(opened), 0);
  // Finished() stays 0 until the job is over, so waiting for any other value also ends on a failed
  // job; the next line then tells success, 1, from failure.
  qvo::test::WaitUntil([&] { return running.Finished() != 0; }, qvo::test::kPatience, std::chrono::milliseconds(1));
  ASSERT_EQ(running.Finished(), 1);
  EXPECT_EQ(commands.CurrentTracePath(), opened);

  nelvo::SetCurrentTracePath(kept);  // what stopping the live view does
  ASSERT_EQ(commands.SaveTraceAs(base_.path() / "saved"), 0);
  EXPECT_EQ(platform::ReadFile(base_.path() / "saved.ktr").value_or(""), "kept");
  running.Stop();
}

TEST_F(ProgramCommands, MissingFilesAndExportsAnswerTheirCodes) {
  EXPECT_EQ(commands_.LoadTrafficFile(base_.path() / "none.tg"), -4);
  EXPECT_EQ(commands_.LoadTrafficFile({}), -4);

  struct Case {
    int kind;
    int data;
    int messages;
  };
  // Without a path the writers cannot create their file; kind 3 of the
  // messages writes nothing.
  const Case cases[] = {{-1, -9, -9}, {0, -9, -3}, {2, -9, -3}, {3, -9, 0}, {4, -3, -9}, {8, -3, -9}, {9, -9, -9}};
  for (const Case& c : cases) {
    nelvo::DataExportRequest data;
    data.kind = c.kind;
    nelvo::MessageExportRequest messages;
    messages.kind = c.kind;
    EXPECT_EQ(commands_.ExportData(data), c.data) << c.kind;
    EXPECT_EQ(commands_.ExportMessages(messages), c.messages) << c.kind;
  }
}

TEST_F(ProgramCommands, ExportsFillTheSettingsAndRunTheWriters) {
  // A reference to the shared settings, so after each export it shows what that request stored.
  // They are reset at both ends of the test to keep other tests apart from it.
  nelvo::ExportSettings& settings = nelvo::CurrentExportSettings();
  nelvo::ResetExportSettings(base_.path());

  nelvo::MessageExportRequest all;
  all.kind = 1;
  all.firstFrame = 5;
  all.lastFrame = 9;
  // The range 5 to 9 is stored as given even though all frames are asked for; the two are kept
  // side by side.
  all.allFrames = true;
  all.deviceMask = 0xFFFF;
  all.messageTypes = 4;
  all.selectAllDevices = true;
  all.path = base_.path() / "words.csv";
  EXPECT_EQ(commands_.ExportMessages(all), 0);
  EXPECT_TRUE(fs::exists(all.path));
  EXPECT_EQ(settings.kind, 1);
  EXPECT_EQ(settings.firstFrame, 5);
  EXPECT_EQ(settings.lastFrame, 9);
  EXPECT_EQ(settings.allFrames, 1);
  EXPECT_EQ(settings.allDevices, 1);
  EXPECT_EQ(settings.messageTypes, 4u);
  EXPECT_EQ(settings.path, all.path.string());

  // A later selection of devices is not overruled by the earlier "all".
  nelvo::MessageExportRequest some = all;
  some.kind = 0;
  some.allFrames = false;
  // Only bit 2 is set; the file's heading shows the mask as four hex digits, 0x0004.
  some.deviceMask = 0x0004;
  some.selectAllDevices = false;
  some.path = base_.path() / "messages.csv";
  EXPECT_EQ(commands_.ExportMessages(some), 0);
  EXPECT_EQ(settings.allDevices, 0);
  EXPECT_EQ(settings.allFrames, 0);
  EXPECT_EQ(settings.deviceMask, 4u);
  const std::string text = platform::ReadFile(some.path).value_or("");
  EXPECT_NE(text.find("; Device selection bit map 0x0004 \r\n"), std::string::npos);
  EXPECT_NE(text.find("; From frame 5 to 9 \r\n"), std::string::npos);

  nelvo::DataExportRequest data;
  data.kind = 8;
  data.firstFrame = 1;
  data.lastFrame = 2;
  data.dataPort = 33;
  data.channel = 2;
  data.path = base_.path() / "samples.bin";
  EXPECT_EQ(commands_.ExportData(data), 0);
  // Nothing has been decoded in this test, yet the writer succeeds and leaves a file of 12 bytes.
  EXPECT_EQ(platform::FileSize(data.path), 12);
  EXPECT_EQ(settings.kind, 8);
  EXPECT_EQ(settings.dataPort, 33);
  EXPECT_EQ(settings.channel, 2);
  EXPECT_EQ(settings.allFrames, 0);
  EXPECT_EQ(settings.path, data.path.string());
  nelvo::ResetExportSettings(base_.path());
}

TEST(ProgramCommandsWithoutFileThread, FileJobsAreNotServed) {
  qvo::test::TempBase base;
  nelvo::BoardThread board(std::make_unique<nelvo::board>(fs::path(QVO_SIM_LIBRARY)));
  Commands commands(board, nullptr);
  // The file exists, so the -2 answers below stand for the absent file thread; a missing file
  // would give -4.
  ASSERT_TRUE(platform::AtomicWrite(base.path() / "t.xml", "<Generate />"));
  EXPECT_EQ(commands.OpenTraffic(base.path() / "t.xml"), -2);
  EXPECT_EQ(commands.OpenTrace(base.path() / "t.xml"), -2);
  // Still -4, not -2: with no compiled traffic there is nothing to play, and that is what gets
  // reported.
  EXPECT_EQ(commands.PlayTrafficFile(), -4);
  EXPECT_EQ(commands.ExtractUserDataConfig(1, 2), -2);
  EXPECT_EQ(commands.ImportSignalData(base.path() / "t.xml"), -2);
}

// "Apply" needs a current trace; the signal import its capture file; each is
// queued once and refused while a job waits.
TEST_F(ProgramCommands, PanelJobsAreQueuedOnce) {
  EXPECT_EQ(commands_.ExtractUserDataConfig(1, 10), -4);
  EXPECT_EQ(commands_.ImportSignalData(Tmp() / "grab.raw"), -4);
  EXPECT_EQ(files_.Pending(), 0);
  // This test writes no such trace; a path that is set is enough for the job to be queued.
  nelvo::SetCurrentTracePath(Tmp() / "grabdata.ktr");
  EXPECT_EQ(commands_.ExtractUserDataConfig(1, 10), 0);
  EXPECT_EQ(files_.Pending(), nelvo::kFileJobUserDataConfig);
  // With the capture file now there, the next refusal can only be due to the waiting job: the
  // answer turns from -4 into -8.
  ASSERT_TRUE(platform::AtomicWrite(Tmp() / "grab.raw", std::string(16, '\0')));
  EXPECT_EQ(commands_.ImportSignalData(Tmp() / "grab.raw"), -8);
  EXPECT_EQ(commands_.ExtractUserDataConfig(1, 10), -8);
}

TEST_F(ProgramCommands, SignalImportIsRefusedDuringLiveView) {
  ASSERT_TRUE(platform::AtomicWrite(Tmp() / "grab.raw", std::string(16, '\0')));
  // A global that TearDown does not reset, so it has to be cleared here before the test ends.
  nelvo::canvas::LiveViewRunning = true;
  EXPECT_EQ(commands_.ImportSignalData(Tmp() / "grab.raw"), -8);
  nelvo::canvas::LiveViewRunning = false;
  EXPECT_EQ(commands_.ImportSignalData(Tmp() / "grab.raw"), 0);
  EXPECT_EQ(files_.Pending(), nelvo::kFileJobImportSignalData);
}

}  // namespace

namespace {

TEST_F(ProgramCommands, VcdImportDecodesAndBecomesTheCurrentTrace) {
  EXPECT_EQ(commands_.ImportVcd(base_.path() / "none.vcd", "\"", "!"), -4);
  const fs::path vcd = base_.path() / "frames.vcd";
  // The import writes its trace beside the VCD file, so it works on a copy and leaves the test
  // data directory as it was.
  fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd);
  // Signals that the file does not name give no samples: a failure.
  EXPECT_LT(commands_.ImportVcd(vcd, "x", "y"), 0);

  EXPECT_EQ(commands_.ImportVcd(vcd, "\"", "!"), 0);
  // The file thread is not running, so the import has converted and decoded by the time it
  // returns: the trace lies beside the VCD, the index in tmp.
  EXPECT_GT(platform::FileSize(base_.path() / "frames.ktr"), 0);
  EXPECT_GT(platform::FileSize(Tmp() / "sf.idx"), 0);
  EXPECT_EQ(commands_.CurrentTracePath(), base_.path() / "frames.ktr");
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 1);
}

}  // namespace

namespace {

// A menu import that makes no trace gives the converter's reason and
// decodes nothing: the trace shown and an older trace of the new name stay.
// Samples whose times are all 0 still make a trace, with no reason given.
TEST_F(ProgramCommands, MenuImportsGiveTheConvertersReasonWhenTheyMakeNoTrace) {
  namespace t = nelvo::test;
  t::Stream s;
  // One good import first, so that there is a current trace and an index which the failed imports
  // must leave untouched.
  s.AddRun(20, 2, 48, t::CwPing(), 1);
  const fs::path good = base_.path() / "good.txt";
  t::WriteLaText(good, s.bits);
  nelvo::ImportOutcome done = commands_.ImportLa(good);
  EXPECT_EQ(done.result, 0);
  EXPECT_TRUE(done.decoded);
  EXPECT_EQ(done.failure, "");
  ASSERT_EQ(nelvo::CurrentTracePath(), base_.path() / "good.ktr");
  const std::string shown = platform::ReadFile(Tmp() / "sf.idx").value_or("");
  ASSERT_FALSE(shown.empty());

  const fs::path levels = base_.path() / "levels.txt";
  ASSERT_TRUE(platform::AtomicWrite(levels, "Time, Level\r\nno line starts with a digit\r\n"));
  // An older trace under the very name that the failing import would use; it must still read
  // "older" at the end.
  ASSERT_TRUE(platform::AtomicWrite(base_.path() / "levels.ktr", "older"));
  const fs::path words = base_.path() / "words.vcd";
  ASSERT_TRUE(platform::AtomicWrite(words, "A plain text,\nno wire in it.\n"));
  std::string zeroTimes =
      "$timescale 1 ns $end\n$var wire 1 ! sw_clock $end\n$var wire 1 \" sw_data $end\n"
      "$enddefinitions $end\n#0\n";
  // Twenty changes of the clock, 0! and 1! in turn, all after the single time mark #0, so every
  // sample has the time 0.
  for (int i = 0; i < 20; ++i) zeroTimes += std::to_string(i % 2) + "!\n";
  const fs::path zero = base_.path() / "zero.vcd";
  ASSERT_TRUE(platform::AtomicWrite(zero, zeroTimes));
  // Takes the steps of a VCD import one by one: open the file, choose the data and clock signals
  // by their identifiers, then convert. Opening succeeds even for the plain text, so its failure
  // shows up only in the conversion.
  auto vcd = [&](const fs::path& file) {
    nelvo::Vcd2Sig reader;
    EXPECT_EQ(reader.Open(file), 1);
    reader.SetDataSignalId("\"");
    reader.SetClockSignalId("!");
    return commands_.ImportVcdSamples(reader, file);
  };
  struct Case {
    const char* name;
    std::function<nelvo::ImportOutcome()> import;
    int result;
    std::string failure;
  };
  // The reason names the file at which the conversion gave up, which need not be the one chosen:
  // gone.txt is reported as gone.bin and words.vcd as words.si1, but levels.txt under its own
  // name.
  const Case cases[] = {
      {"text without levels", [&] { return commands_.ImportLa(levels); }, -5, "No samples in " + levels.string()},
      {"missing text", [&] { return commands_.ImportLa(base_.path() / "gone.txt"); }, -4,
       "Cannot open " + (base_.path() / "gone.bin").string()},
      {"text as VCD", [&] { return vcd(words); }, -5, "No samples in " + (base_.path() / "words.si1").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, as a value that a failed import has to leave in place.
    nelvo::canvas::AnalyzerMode = 3;
    done = c.import();
    EXPECT_EQ(done.result, c.result);
    EXPECT_FALSE(done.decoded);
    EXPECT_EQ(done.failure, c.failure);
    EXPECT_EQ(nelvo::CurrentTracePath(), base_.path() / "good.ktr");
    EXPECT_EQ(platform::ReadFile(Tmp() / "sf.idx").value_or(""), shown);
    EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 3);
  }
  EXPECT_EQ(platform::ReadFile(base_.path() / "levels.ktr").value_or(""), "older");
  EXPECT_FALSE(fs::exists(base_.path() / "words.ktr"));
  // The reader's sample file stays beside its VCD.
  EXPECT_TRUE(fs::exists(base_.path() / "words.si1"));

  done = vcd(zero);
  EXPECT_TRUE(done.decoded);
  EXPECT_EQ(done.failure, "");
  EXPECT_EQ(nelvo::CurrentTracePath(), base_.path() / "zero.ktr");
  nelvo::Sig2Bin again;
  // Converting the same samples again returns the code for samples without time, which shows that
  // the import above accepted that outcome as a trace.
  EXPECT_EQ(again.ConvertSamples((base_.path() / "zero").string()), nelvo::kSigNoTime);

  // Refused while a file job waits: nothing converted, no reason.
  ASSERT_EQ(commands_.OpenTrace(base_.path() / "good.ktr"), 0);
  done = commands_.ImportLa(good);
  EXPECT_EQ(done.result, -8);
  EXPECT_FALSE(done.decoded);
  EXPECT_EQ(done.failure, "");
}

}  // namespace
