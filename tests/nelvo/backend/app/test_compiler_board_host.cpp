// A traffic compile on the board side: its settings reach the configuration
// and the simulated unit, its FPGA elements reach the unit's registers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/session/compiler_board_host.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/nelvo/backend/unit/test_board_support.h"

namespace {

using nelvo::BoardCompilerHost;
using nelvo::BoardThread;
using qvo::test::Sim;
using qvo::test::WaitFor;

class CompilerBoardHostTest : public qvo::test::BoardSimTest {
 protected:
  void SetUp() override {
    BoardSimTest::SetUp();
    platform::SeedRand(1);
    thread_ = std::make_unique<BoardThread>(
        std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY)));
    thread_->Init();
    host_ = std::make_unique<BoardCompilerHost>(*thread_);
  }
  void TearDown() override {
    thread_->Shutdown();
    BoardSimTest::TearDown();
  }
  void Open() {
    ASSERT_TRUE(thread_->RequestOpen());
    ASSERT_TRUE(WaitFor([&] { return thread_->BoardOpen(); }));
    ASSERT_TRUE(WaitFor([&] { return thread_->Action() == 0; }));
  }
  // Compiles a traffic XML with the given INIT content and body.
  int Compile(const std::string& init, const std::string& body = "") {
    const auto xml = base_.path() / "tmp" / "traffic.xml";
    std::filesystem::create_directories(xml.parent_path());
    EXPECT_TRUE(platform::AtomicWrite(xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" +
                                               init + "</Init>\r\n" + body + "</Generate>\r\n"));
    nelvo::ImportXml compiler(host_.get());
    compiler.SetXmlPath(xml.string());
    int out = -1;
    compiler.Compile(out);
    std::string errorFile;
    return compiler.GetErrors(errorFile);
  }
  uint32_t PicSetting(int i) {
    uint32_t values[12] = {};
    Sim().PicSettings(values);
    return values[i];
  }

  std::unique_ptr<BoardThread> thread_;
  std::unique_ptr<BoardCompilerHost> host_;
};

TEST_F(CompilerBoardHostTest, SettingsReachConfigurationAndUnit) {
  Open();
  nelvo::Config().UpdateForPush([](nelvo::HardwareConfig& hw, nelvo::RegisterConfig& rc, nelvo::TriggerConfig&) {
    hw.TrigLevel = 1500;  // not set by the XML: the compile starts from it
    rc.PcmCtrl = 0x55;
  });
  EXPECT_EQ(Compile("<Board SBLevel=\"3300\" />\r\n<Clock Freq=\"12288000\" />\r\n<Framer status=\"ext\" />\r\n"),
            0);
  const nelvo::HardwareConfig hw = nelvo::Config().Hardware();
  EXPECT_EQ(hw.PhyLevel, 3300u);
  EXPECT_EQ(hw.BusClock, 12288000u);
  EXPECT_EQ(hw.TrigLevel, 1500u);
  EXPECT_EQ(nelvo::Config().Registers().PcmCtrl, 0x55u);
  EXPECT_EQ(host_->FramerMode(), 10);
  EXPECT_FALSE(host_->FramerOff());
  EXPECT_EQ(host_->Paths().tgFile.filename(), "traffic.tg");
  // The end of INIT posted the configuration; the unit has it once served.
  ASSERT_TRUE(WaitFor([&] { return PicSetting(9) == 12288000u; }));
  EXPECT_EQ(PicSetting(0), 3300u);
  // Status answers after the push do not undo the compile's settings.
  ASSERT_TRUE(WaitFor([&] { return thread_->Action() == 0; }));
  EXPECT_EQ(nelvo::Config().Hardware().BusClock, 12288000u);
}

TEST_F(CompilerBoardHostTest, FpgaElementsReachTheUnit) {
  Open();
  EXPECT_EQ(Compile("<Framer status=\"disabled\" />\r\n",
                    "<fpga_write address=\"0x4\" data=\"0xA5A5\" />\r\n<fpga_read address=\"0x4\" />\r\n"),
            0);
  // The configuration pushed at the INIT end went out before these, not over them.
  EXPECT_EQ(Sim().Peek(nelvo::reg::SYS_TEST_REG), 0xA5A5u);
  EXPECT_EQ(nelvo::RegisterAccessValue.load(), 0xA5A5u);
  EXPECT_EQ(nelvo::RegisterAccessRequest.load(), 0);
  EXPECT_TRUE(host_->FramerOff());
  EXPECT_EQ(host_->FramerMode(), 0);
}

TEST_F(CompilerBoardHostTest, ClosedBoardKeepsSettingsAndDoesNotHang) {
  // No unit open: the compile still publishes, and register access is skipped.
  nelvo::TraceEndTime.Store(77, 0);
  EXPECT_EQ(Compile("<Board SBLevel=\"12\" />\r\n", "<fpga_write address=\"0x4\" data=\"0x1\" />\r\n"), 0);
  EXPECT_EQ(nelvo::Config().Hardware().PhyLevel, 1200u);
  EXPECT_EQ(nelvo::RegisterAccessRequest.load(), 0);
  EXPECT_EQ(nelvo::TraceEndTime.Load().ms, 0u);  // empty script
}

TEST_F(CompilerBoardHostTest, ProgramCompileJobPublishesItsSettings) {
  const auto xml = base_.path() / "job.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Board SBLevel=\"2500\" />\r\n"
           "</Init>\r\n</Generate>\r\n"));
  nelvo::ProgramBackend program;
  program.Start();
  ASSERT_TRUE(program.file_thread().Post(nelvo::kFileJobCompile, xml));
  EXPECT_TRUE(WaitFor([&] { return program.file_thread().Finished() == 1; }));
  program.Stop();
  EXPECT_EQ(nelvo::Config().Hardware().PhyLevel, 2500u);
}

}  // namespace
