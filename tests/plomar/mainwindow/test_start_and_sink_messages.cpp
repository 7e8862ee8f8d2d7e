// What the back end reports through the program's message sink reaches the
// screen as a box while the main window lives, but never while a command of
// the command file runs: the device library read at start-up, and a stream
// that a full library set refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/own_command_file.h"
#include "plomar/model/device_file.h"
#include "plomar/tools/register_command.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"

namespace plomar::mainwindow::test {
namespace {

const fs::path kRegisters = fs::path(QVO_TEST_DATA) / "plomar_script/registers";

class SinkMessages : public MainWindowTest {
 protected:
  void TearDown() override {
    tools::CloseRegisterCommand();
    MainWindowTest::TearDown();
  }
  // Set k of the library holding the streams that codec.csv files, filled
  // to the most a set holds.
  static void FillTheSetOfTheImportsStreams() {
    for (auto& set : Module1::Streams) {
      if (!set || set->DataStream.empty()) continue;
      const Stream first = set->DataStream.front();
      while (static_cast<int64_t>(set->DataStream.size()) < kMaxStreamsPerSet) {
        set->DataStream.push_back(first);
        set->DataStream.back().Name = "Filler " + std::to_string(set->DataStream.size());
        set->DataStream.back().ID = static_cast<uint8_t>(set->DataStream.size() - 1);
      }
      set->iNumberOfStream = kMaxStreamsPerSet;
    }
  }
  static size_t Refusals(const std::vector<std::string>& texts) {
    size_t n = 0;
    for (const std::string& t : texts) n += t.find("streams, the most a set can hold") != std::string::npos;
    return n;
  }
};

// In libs at start-up: a pipe, which must not hold up the start, and a file
// that is damaged part-way (a BitField line before any Register line). The
// window comes up, each is named in a box, and what the damaged file held
// before its bad line is in the library.
TEST_F(SinkMessages, TheLibraryReadAtStartShowsItsRefusalsInBoxes) {
  const fs::path libs = platform::Folder("libs");
  fs::create_directories(libs);
  ASSERT_EQ(::mkfifo((libs / "Dev_0001_0001.xml").c_str(), 0600), 0);
  {
    std::ofstream out(libs / "Dev_0BAD_0001.xml", std::ios::binary);
    out << kDeviceFileMarker << "\r\n<Device Name=\"Damaged\" DeviceID=\"0x000BAD000100\" IconFile=\"\">\r\n"
        << "    <BitField Name=\"Early\" StartBit=\"0\" StopBit=\"1\" />\r\n</Device>\r\n";
  }
  Window1& w = Start({"/opt/Plomar"});
  EXPECT_TRUE(ui::test::ShownOnScreen(&w));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"File Access Error : Dev_0001_0001.xml could not be read",
                                                  "File Access Error : Dev_0BAD_0001.xml could not be read"}));
  ASSERT_EQ(Module1::LibDevices.size(), 1u);
  EXPECT_EQ(Module1::LibDevices[0].Name, "Damaged");
}

// A 258th stream for a full set is refused: imported through the window the
// refusal shows in a box; through code 7 of the command file it shows none,
// and the command ends with its answer.
TEST_F(SinkMessages, AStreamAFullSetRefusesIsSaidInABoxButNotDuringACommand) {
  fs::create_directories(platform::Folder("libs"));
  fs::copy_file(kRegisters / "RegPref.txt", platform::Folder("libs") / "RegPref.txt",
                fs::copy_options::overwrite_existing);
  Window1& w = Start({"/opt/Plomar"});
  fs::create_directories(platform::Folder("tmp"));
  auto generate = [&w] {
    ASSERT_EQ(w.ImportRegisterConfiguration(kRegisters / "codec.csv"), 0);
    tools::RegisterCommand* list = tools::OpenRegisterCommand();
    ASSERT_NE(list, nullptr);
    list->B_Generate().Push();
    ASSERT_TRUE(PumpUntil([] { return tools::OpenRegisterCommand() == nullptr; }));
  };
  generate();
  ASSERT_EQ(Refusals(Messages()), 0u);
  FillTheSetOfTheImportsStreams();
  generate();
  EXPECT_GE(Refusals(Messages()), 1u);

  // Standard error, where the refusal goes while the command runs.
  const fs::path errors = base_.path() / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  const size_t shown = Messages().size();
  const int64_t answer = SendOwnCommand("Import,007," + (kRegisters / "codec.csv").string() + ",3");
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Messages().size(), shown) << "no box while the command runs";
  EXPECT_GE(Refusals(platform::SplitLines(platform::ReadFile(errors).value_or(""))), 1u);
  EXPECT_EQ(w.Props().flgRemoteCommandRunning, 0);
}

}  // namespace
}  // namespace plomar::mainwindow::test
