#pragma once
// The register steps of the control word analysis: what the reads and writes
// of a trace say about the devices on the bus (their register histories,
// pages, data ports, banks, streams and enumeration). One object lives for
// one pass and carries the state that the steps keep from frame to frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/model/frame_content.h"

namespace plomar {

class TraceModel;

class RegisterSteps {
 public:
  explicit RegisterSteps(TraceModel& model);
  // Records what is still queued (Flush), ignoring a failure to do so.
  ~RegisterSteps();
  RegisterSteps(const RegisterSteps&) = delete;
  RegisterSteps& operator=(const RegisterSteps&) = delete;

  // Appends the queued history entries. The histories are complete only
  // after it (or the end of the object).
  void Flush();

  // Runs every register step for the READ (2) or WRITE (3) frame at index,
  // whose command the caller has decoded.
  void Run(int64_t frameIndex, uint8_t opcode, const CmdEvent& decoded);

  // The register of device (an index in CapturedDevices) recorded under the
  // full address, appended when missing. Gives the same entry as the walk of
  // GetRegisterID, through an index kept beside each device's list so that
  // traffic to many distinct registers stays linear.
  KTRRegister& Register(size_t device, uint32_t address);
  // The index of that register in the device's list, appended when missing.
  size_t RegisterAt(size_t device, uint32_t address);

  // Records a group (12-14) or broadcast (15) access in every device numbered
  // 1 to 11 that it reaches, under each device's own paged address.
  void CopyToReachedDevices(uint8_t devAddr, uint32_t frame, uint32_t regAddr, uint8_t value, bool write);

 private:
  // Indices of the captured devices numbered 1 to 11 that a group or
  // broadcast address reaches, in ascending device number.
  template <typename Fn>
  void ForEachReached(uint8_t devAddr, Fn&& fn);

  void Histories(int64_t frameIndex, uint8_t opcode, CmdEvent& cmd);
  void Pages(uint8_t opcode, CmdEvent& cmd);
  void DataPorts(int64_t frameIndex, uint8_t opcode, CmdEvent& cmd);
  void WritePort(DataPort& port, int64_t frameIndex);
  size_t CreatePort(size_t device, int64_t frameIndex, bool byGroup);
  void StreamShape(int64_t frameIndex);
  void BankSwitch(int64_t frameIndex, uint8_t bank, CmdEvent& cmd);
  void SwitchDevice(size_t device, uint8_t number, uint8_t bank, int64_t frameIndex, bool single);
  void Enumeration(int64_t frameIndex, uint8_t opcode, CmdEvent& cmd, FrameContent& frame);

  // Adds one access to a register's history. Entries wait in a short queue
  // while their register's record and list ends are fetched into the
  // cache: the histories of a long trace lie far apart in memory, and an
  // append that waits on memory every time costs most of the pass. Order is
  // kept; nothing reads the histories during the pass.
  void Record(size_t device, size_t reg, uint32_t frame, uint8_t value, bool write);
  struct Pending {
    uint32_t device;
    uint32_t reg;
    uint32_t frame;
    uint8_t value;
    bool write;
  };
  static constexpr size_t kQueue = 16;
  std::array<Pending, kQueue> queue_{};
  size_t queued_ = 0;    // entries ever queued
  size_t recorded_ = 0;  // entries ever appended

  TraceModel& m_;
  // Per device index: first register index of each full address (an open
  // addressing table, slot value 0 empty, else index + 1; key and value side
  // by side, one cache line a probe), and how many registers of the list it
  // has seen.
  struct Slot {
    uint32_t key;
    uint32_t value;
  };
  struct RegisterIndex {
    std::vector<Slot> slots;
    size_t used = 0;
    size_t seen = 0;
    // The slot of address: its own, or the empty one where it belongs.
    size_t Find(uint32_t address) const;
    // Enters address under index unless it is there; the index it has.
    uint32_t Add(uint32_t address, uint32_t index);
  };
  std::vector<RegisterIndex> registerIndex_;

  uint8_t devAddr_ = 0;
  uint32_t regAddr_ = 0;
  uint8_t regData_ = 0;
  int8_t slaveIndex_ = -1;
  uint8_t regOffset_ = 0;
  uint8_t portNumber_ = 0;
  uint8_t streamColumns_ = 0;
  uint16_t streamRows_ = 0;
  uint32_t streamBusFrequency_ = 0;
};

}  // namespace plomar
