// Board access layer on the simulated unit, bound by name.
#include <dlfcn.h>

#include <cstring>
#include <numeric>

#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {
namespace {

using nelvo::board;
namespace reg = nelvo::reg;

// Drives nelvo::board against the simulated unit library at QVO_SIM_LIBRARY, from opening and
// failed opening to register reads and large memory transfers. Calls go in through the board
// object, while Sim() changes the unit from the other side and keeps the log of what reached it.
// Boards from SimBoard and WithoutEntry are not yet open, so a test can upset the unit first;
// OpenBoard gives one that is ready for transfers. The configuration, PIC information and
// g_boardIsOpen belong to the process, not to a board, so what a test sets there outlives its
// board.
TEST_F(BoardSimTest, OpenBindsTheUnitByNameAndInitialisesIt) {
  board b(std::filesystem::path(QVO_SIM_LIBRARY));
  ASSERT_TRUE(b.LibraryLoaded());
  EXPECT_EQ(b.GetDeviceCount(), 1);
  // Set to something other than the 9600000 expected after Open, so that the later check can only
  // pass if Open itself resets the configuration.
  nelvo::Config().Update([](auto& hw, auto&, auto&) { hw.BusClock = 12288000; });

  ASSERT_EQ(b.Open(), 0);
  EXPECT_EQ(b.IsOpen(), 1);
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 1);
  EXPECT_STREQ(b.DeviceInfo().serialNumber, "QVOSIM0001");
  uint32_t version = 0;
  ASSERT_EQ(b.ReadRegister(reg::VERSION_REG, &version), 0);
  EXPECT_NE(version, 0u);
  // Open has stored the version in the shared PIC information by now; it must match what the
  // register gives.
  EXPECT_EQ(nelvo::GetPicInfo().FpgaVersion, version);
  EXPECT_EQ(nelvo::GetPicInfo().Origin, '?');
  // Initialisation puts the configuration back to its defaults.
  EXPECT_EQ(nelvo::Config().Hardware().BusClock, 9600000u);

  b.Close();
  EXPECT_EQ(b.IsOpen(), 0);
}

// One way for Open to fail. The factory runs inside the test body, after the fixture is set up, so
// it can detach the device or delete files under the test's own base folder.
struct OpenFailure {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::function<std::unique_ptr<board>(const std::filesystem::path& base)> make;
};

class BoardOpenFailureTest : public BoardSimTest,
                             public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(BoardOpenFailureTest, OpenReturnsMinusOneAndStaysClosed) {
  std::unique_ptr<board> b = GetParam().make(base_.path());
  EXPECT_EQ(b->Open(), -1);
  EXPECT_EQ(b->IsOpenFlag(), 0);
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 0);
}

std::unique_ptr<board> SimBoard() {
  return std::make_unique<board>(std::filesystem::path(QVO_SIM_LIBRARY));
}

// Binds the simulated unit but hides one entry point.
std::unique_ptr<board> WithoutEntry(const char* hidden) {
  // The board calls through pointers into this library, so it has to stay loaded for as long as
  // the board is used. The lambda keeps only the pointer to the hidden name, which is why callers
  // pass string literals.
  void* lib = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return std::make_unique<board>([lib, hidden](const char* name) -> void* {
    // Null is also what dlsym returns for a symbol it cannot find, so the board sees an ordinary
    // missing entry.
    return std::strcmp(name, hidden) == 0 ? nullptr : ::dlsym(lib, name);
  });
}

// Each case breaks one thing and leaves the rest working, for example
// Paths/BoardOpenFailureTest.OpenReturnsMinusOneAndStaysClosed/NoDevice.
INSTANTIATE_TEST_SUITE_P(
    Paths, BoardOpenFailureTest,
    ::testing::Values(
        OpenFailure{"NoLibrary",
                    [](const std::filesystem::path& base) {
                      auto b = std::make_unique<board>(base / "no-such-unit.so");
                      // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a
                      // lambda returning a board cannot do.
                      EXPECT_FALSE(b->LibraryLoaded());
                      EXPECT_EQ(b->GetDeviceCount(), 0);
                      return b;
                    }},
        OpenFailure{"NoDevice",
                    [](const std::filesystem::path&) {
                      Sim().Detach();
                      return SimBoard();
                    }},
        OpenFailure{"MissingConfigureEntry",
                    [](const std::filesystem::path&) {
                      return WithoutEntry("okFrontPanel_ConfigureFPGA");
                    }},
        OpenFailure{"MissingOpenEntry",
                    [](const std::filesystem::path&) {
                      return WithoutEntry("okFrontPanel_OpenBySerial");
                    }},
        OpenFailure{"MissingBitFile",
                    [](const std::filesystem::path& base) {
                      std::filesystem::remove(base / "libs" / "qvo.bit");
                      return SimBoard();
                    }},
        OpenFailure{"FailingBitFile",
                    [](const std::filesystem::path&) {
                      Sim().SetBitFileFails(1);
                      return SimBoard();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardSimTest, NoDeviceStopsBeforeAnythingButTheCount) {
  Sim().Detach();
  auto b = SimBoard();
  // Cleared after construction, so the size of 0 below speaks for Open alone.
  Sim().ClearLog();
  EXPECT_EQ(b->Open(), -1);
  EXPECT_EQ(Sim().LogSize(), 0);
}

TEST_F(BoardSimTest, ClosedBoardReadsGiveTheirStandIns) {
  auto b = SimBoard();
  // This getter has no error code, so a closed board answers with a fixed pattern; ReadRegister
  // below reports the failure through its result instead.
  EXPECT_EQ(b->GetBusStatus(), 0xAA55AA55u);
  EXPECT_EQ(b->GetFrameWriteOffset(), 0u);
  uint32_t value = 7;
  EXPECT_NE(b->ReadRegister(reg::VERSION_REG, &value), 0);
  EXPECT_EQ(b->MarkClosed(), 1);
}

TEST_F(BoardSimTest, PipeWriteThenReadGivesTheSameBytes) {
  auto b = OpenBoard();
  struct Case {
    uint32_t address;
    long length;
  };
  // The third case ends at 0x00400100, 0x100 bytes past the boundary. The fourth runs from 2 MiB
  // to 10 MiB and so touches the blocks starting at 0, 4 and 8 MiB. kMessageRingEnd is the last
  // valid address, hence the + 1.
  const Case cases[] = {
      {0x00000000, 256},
      {0x00001000, 4096},
      {0x003FFF00, 0x200},       // across the first 4 MiB boundary
      {0x00200000, 0x00800000},  // 8 MiB spanning three blocks
      {reg::kFrameRingBase, 0x00400000},
      {reg::kMessageRingEnd + 1 - 512, 512},  // the very end of the memory
  };
  uint8_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::vector<uint8_t> out(c.length);
    // Seed 1 gives 1, 8, 15 and so on; the seed changes with each case, so bytes left from an
    // earlier one do not match.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + seed);
    ++seed;
    ASSERT_EQ(b->WritePipeIn(c.address, c.length, out.data()), c.length);
    // The filler shows up a read that reports the full length without delivering the data.
    std::vector<uint8_t> in(c.length, 0xEE);
    ASSERT_EQ(b->ReadPipeOut(c.address, c.length, in.data()), c.length);
    EXPECT_TRUE(in == out);
  }
}

TEST_F(BoardSimTest, PipeTransfersUseTheMemoryControlSequence) {
  auto b = OpenBoard();
  std::vector<uint8_t> data(1024, 0x5A);
  b->WritePipeIn(0x1000, 1024, data.data());
  b->ReadPipeOut(0x06000200, 512, data.data());
  // The whole log is compared, so order counts and nothing from opening may remain in it. A read
  // also sets a count, 16 for 512 bytes, and ends with a second control write of 3.
  const std::vector<RegWrite> expected = {
      {reg::MEM_WR_CONTROL_REG, 0}, {reg::MEM_WR_ADDRESS_REG, 0x1000},
      {reg::MEM_WR_CONTROL_REG, 1}, {reg::MEM_RD_CONTROL_REG, 0},
      {reg::MEM_RD_ADDRESS_REG, 0x06000200}, {reg::MEM_RD_COUNT_REG, 16},
      {reg::MEM_RD_CONTROL_REG, 1}, {reg::MEM_RD_CONTROL_REG, 3}};
  EXPECT_EQ(LoggedWrites(), expected);
}

TEST_F(BoardSimTest, PipeTransferBeyondTheMemoryIsAnError) {
  auto b = OpenBoard();
  std::vector<uint8_t> data(1024);
  // The start is valid, but the last 512 of the 1024 bytes lie past the end; the write below
  // starts at the first address outside.
  EXPECT_LT(b->ReadPipeOut(reg::kMessageRingEnd + 1 - 512, 1024, data.data()), 0);
  EXPECT_LT(b->WritePipeIn(reg::kMessageRingEnd + 1, 256, data.data()), 0);
}

TEST_F(BoardSimTest, RegistersReadBackAndStandInsFollowTheUnit) {
  auto b = OpenBoard();
  ASSERT_EQ(b->WriteRegister(reg::PCM_CTRL_REG, 0x1234), 0);
  uint32_t value = 0;
  ASSERT_EQ(b->ReadRegister(reg::PCM_CTRL_REG, &value), 0);
  EXPECT_EQ(value, 0x1234u);
  Sim().Poke(reg::SW_STATUS_REG, 0x00C30011);
  EXPECT_EQ(b->GetBusStatus(), 0x00C30011u);
  // The register holds an absolute address; the getter subtracts the ring base, leaving 0x1200.
  Sim().Poke(reg::GB_WR_CURRENT_REG, reg::kFrameRingBase + 0x1200);
  EXPECT_EQ(b->GetFrameWriteOffset(), 0x1200u);
}

}  // namespace
}  // namespace qvo::test

namespace qvo::test {
namespace {

TEST_F(BoardSimTest, UnitLibraryComesFromTheEnvironmentElseBesideTheProgram) {
  const char* old = std::getenv("QVO_UNIT_LIBRARY");
  // Copied at once, because setenv and unsetenv may invalidate the pointer getenv returned. A null
  // pointer means the variable was unset, and then it is left unset at the end.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
  EXPECT_EQ(nelvo::DefaultUnitLibraryPath(), std::filesystem::path(QVO_SIM_LIBRARY));
  {
    nelvo::board b;
    EXPECT_TRUE(b.LibraryLoaded());
    EXPECT_EQ(b.Open(), 0);
  }
  ::unsetenv("QVO_UNIT_LIBRARY");
  const std::filesystem::path beside = nelvo::DefaultUnitLibraryPath();
  EXPECT_EQ(beside.filename(), "libsim.so");
  // /proc/self/exe is a link to the running test program, so canonical gives the program's real
  // folder whatever the working directory is.
  EXPECT_EQ(beside.parent_path(), std::filesystem::canonical("/proc/self/exe").parent_path());
  if (old != nullptr) ::setenv("QVO_UNIT_LIBRARY", saved.c_str(), 1);
}

}  // namespace
}  // namespace qvo::test
