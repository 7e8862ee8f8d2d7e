/*
 * Binds the simulated unit's C entry points at run time and builds the fixture that board tests
 * derive from. SetUp powers the unit on, starts its access log and resets the program-wide board
 * globals; OpenBoard then opens a board and clears the log, so the log helpers see just what the
 * test itself caused. Those helpers walk the whole log again on each call. The bound library and
 * the globals last for the whole process, so one test's changes can reach the next unless they are
 * reset.
 */
#pragma once
// Shared fixture of the board tests: a fresh base folder with the bit file,
// the simulated unit loaded by name and powered on, its register log on.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace qvo::test {

struct SimAccess {
  SimAccess() {
    // Loading a library that is already loaded gives the same instance, so a board that loads this
    // path in the same way shares the state these functions set and read. RTLD_LOCAL keeps its
    // symbols out of the lookup of other libraries.
    handle = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    Bind(PowerOn, "qvosim_PowerOn");
    Bind(Attach, "qvosim_Attach");
    Bind(Detach, "qvosim_Detach");
    Bind(SetBitFileFails, "qvosim_SetBitFileFails");
    Bind(SetPicOrigin, "qvosim_SetPicOrigin");
    Bind(SetPicSilent, "qvosim_SetPicSilent");
    Bind(PicPacketsReceived, "qvosim_PicPacketsReceived");
    Bind(PicSettings, "qvosim_PicSettings");
    Bind(SetLogging, "qvosim_SetLogging");
    Bind(ClearLog, "qvosim_ClearLog");
    Bind(LogSize, "qvosim_LogSize");
    Bind(LogEntry, "qvosim_LogEntry");
    Bind(Peek, "qvosim_PeekRegister");
    Bind(Poke, "qvosim_PokeRegister");
  }
  template <class F>
  void Bind(F& f, const char* name) {
    // The cast takes the signature of the member passed in, and nothing compares it with the
    // library's own, so both must be changed together. A library that did not load or a name that
    // is not found leaves the member null.
    f = reinterpret_cast<F>(handle != nullptr ? ::dlsym(handle, name) : nullptr);
  }
  // Tests the first and the last function bound; a library that did not load leaves both null.
  bool ok() const { return PowerOn != nullptr && Poke != nullptr; }

  void* handle = nullptr;
  void (*PowerOn)() = nullptr;
  void (*Attach)() = nullptr;
  void (*Detach)() = nullptr;
  void (*SetBitFileFails)(int) = nullptr;
  void (*SetPicOrigin)(char, char) = nullptr;
  void (*SetPicSilent)(int) = nullptr;
  int (*PicPacketsReceived)() = nullptr;
  void (*PicSettings)(uint32_t*) = nullptr;
  void (*SetLogging)(int) = nullptr;
  void (*ClearLog)() = nullptr;
  int (*LogSize)() = nullptr;
  int (*LogEntry)(int, char*, uint32_t*, uint32_t*) = nullptr;
  uint32_t (*Peek)(uint32_t) = nullptr;
  void (*Poke)(uint32_t, uint32_t) = nullptr;
};

inline SimAccess& Sim() {
  // Loaded on the first call and kept until the process ends.
  static SimAccess sim;
  return sim;
}

struct RegWrite {
  uint32_t address;
  uint32_t value;
  bool operator==(const RegWrite&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages: a value of
// 255 appears as the register's name followed by =0xff.
inline void PrintTo(const RegWrite& w, std::ostream* os) {
  *os << nelvo::reg::RegisterName(w.address) << "=0x" << std::hex << w.value;
}

// Register writes the unit saw since the log was last cleared.
inline std::vector<RegWrite> LoggedWrites() {
  std::vector<RegWrite> writes;
  const int n = Sim().LogSize();
  for (int i = 0; i < n; ++i) {
    // Starts at zero so that an entry the call does not fill in is not taken for a write.
    char kind = 0;
    uint32_t address = 0, value = 0;
    Sim().LogEntry(i, &kind, &address, &value);
    if (kind == 'W') writes.push_back({address, value});
  }
  return writes;
}

inline int LoggedReads(uint32_t address) {
  int n = 0;
  for (int i = 0; i < Sim().LogSize(); ++i) {
    char kind = 0;
    uint32_t at = 0, value = 0;
    Sim().LogEntry(i, &kind, &at, &value);
    // The comparison adds 1 or 0, so repeated reads of one address are each counted.
    n += kind == 'R' && at == address;
  }
  return n;
}

inline std::vector<RegWrite> WritesTo(uint32_t address) {
  std::vector<RegWrite> out;
  for (const RegWrite& w : LoggedWrites()) {
    if (w.address == address) out.push_back(w);
  }
  return out;
}

// The words of PIC packets sent since the log was cleared, one packet per
// transmit strobe.
inline std::vector<std::vector<uint32_t>> SentPicPackets() {
  std::vector<std::vector<uint32_t>> packets;
  std::vector<uint32_t> words;
  for (const RegWrite& w : LoggedWrites()) {
    if (w.address == nelvo::reg::PIC_TX_DATA_REG) words.push_back(w.value);
    // Any write to the control register ends a packet, whatever its value. Data A, data B,
    // control, control gives {A, B} and then an empty packet; words after the last strobe are left
    // out.
    if (w.address == nelvo::reg::PIC_TX_CONTROL_REG) {
      packets.push_back(words);
      words.clear();
    }
  }
  return packets;
}

inline std::filesystem::path BitFileSource() {
  // QVO_TEST_DATA is <repo>/tests/data.
  return std::filesystem::path(QVO_TEST_DATA).parent_path().parent_path() / "nelvo" / "data" /
         "qvo.bit";
}

// Polls cond every millisecond; the limit is a hang guard, not a timing.
inline bool WaitFor(const std::function<bool()>& cond) {
  return qvo::test::WaitUntil(cond, qvo::test::kPatience, std::chrono::milliseconds(1));
}

// Runs before and after each test, because these globals outlive the fixture. A new board global
// that tests can change belongs here too; note that CanvasView goes back to 1, not 0.
inline void ResetBoardGlobals() {
  nelvo::Config().ResetAll();
  nelvo::ResetPicInfo();
  nelvo::ActivityState = 0;
  nelvo::ExitRequest = false;
  nelvo::BoardLoopExit = false;
  nelvo::CanvasView = 1;
  nelvo::StatusPollSuspend = false;
  nelvo::g_boardIsOpen = 0;
  nelvo::BoardOpenedOk = 0;
  nelvo::TriggerConfigRequest = 0;
  nelvo::RegisterAccessRequest = 0;
  nelvo::TriggerStatus = 0;
  nelvo::Trigger1Beep = 0;
  nelvo::Trigger2Beep = 0;
  nelvo::TriggerFired = 0;
  nelvo::GeneratorPlaying = 0;
  nelvo::GeneratorStopped = 0;
}

class BoardSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sim().ok()) << "cannot load " << QVO_SIM_LIBRARY;
    // copy_file without options throws when the target exists, so this relies on a new base folder
    // for each test, with libs already in it.
    std::filesystem::copy_file(BitFileSource(), base_.path() / "libs" / "qvo.bit");
    Sim().PowerOn();
    Sim().SetLogging(1);
    ResetBoardGlobals();
  }
  void TearDown() override { ResetBoardGlobals(); }

  std::unique_ptr<nelvo::board> OpenBoard() {
    auto b = std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY));
    EXPECT_EQ(b->Open(), 0);
    // Drops the accesses made while opening, so a test can compare the log with its own writes
    // alone. A failed Open is recorded but the board is still returned.
    Sim().ClearLog();
    return b;
  }

  // Declared before services_, so the folder is destroyed after the services.
  TempBase base_;
  platform::ScopedServices services_;
};

}  // namespace qvo::test
