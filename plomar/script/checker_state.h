#pragma once
// The bus model the script checker builds up row by row: assigned devices and
// groups, frame shape and bank per slave, and per data port what the script
// wrote into each bank and what is in force. Fixed arrays, made once per
// run; every index is tested, and a value the model has no place for is
// thrown as a ModelFault so that the row is marked instead of the run ending.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plomar/script/checker_messages.h"

namespace plomar::checker {

inline constexpr int64_t kSlaves = 12;
inline constexpr int64_t kPorts = 16;
inline constexpr int64_t kBanks = 3;  // banks 0 and 1, and 2 that only a bad operation names
inline constexpr int64_t kSlaveTableRows = 4;

// A value outside the bounds of the bus model, named by the row's message.
struct ModelFault {
  Msg message;
  int64_t value;
};

// Each returns its argument, or throws a ModelFault naming it.
int64_t CheckSlave(int64_t slave);
int64_t CheckPort(int64_t port);
int64_t CheckBank(int64_t bank);
int64_t CheckGroup(int64_t group);

// Row 0: device number assigned; rows 1 and 2: members of groups 1 and 2;
// row 3: the reserved group 3. Columns are device numbers 0 to 11.
using SlaveTable = std::array<std::array<int64_t, kSlaves>, kSlaveTableRows>;
// Slave x port.
using PortTable = std::array<std::array<int64_t, kPorts>, kSlaves>;
// Slave x port x bank.
using BankTable = std::array<std::array<std::array<int64_t, kBanks>, kPorts>, kSlaves>;
using SlaveArray = std::array<int64_t, kSlaves>;

struct CheckerState {
  // Per slave.
  SlaveArray iSlaveFrameShape{};
  SlaveArray iSlaveBank{};
  SlaveTable iSlaveTable{};
  // What the script wrote into each bank of each port.
  BankTable iBankSampleCtrl{};
  BankTable iBankChannelEn{};
  BankTable iBankHStart{};
  BankTable iBankHStop{};
  BankTable iBankStreamSet{};
  // What each port uses now.
  PortTable iPortInvertBank{};
  PortTable iPortBank{};
  PortTable iPortInterval{};
  PortTable iPortChannelEn{};
  PortTable iPortHStart{};
  PortTable iPortHStop{};
  PortTable iPortUsed{};

  // Target lists; each keeps its content until an operation rebuilds it.
  std::vector<int64_t> iSlaveTargets;
  std::vector<int64_t> iPortTargets;

  // Carried from row to row.
  int64_t flgPDMActive = 0;
  int64_t iSSPPeriod = 0;
  int64_t flgFrameStartPending = 0;
  int64_t iFrameRepeat = 0;
  int64_t flgInLoop = 0;
  int64_t iLoopEvent = 0;
  int64_t iLoopRow = 0;
  int64_t iLoopFrames = 0;
  int64_t flgInBlock = 0;
  int64_t iBlockNumber = 0;

  // Fresh state of a run: every slave on the boot frame shape, bank 0, no
  // stream definition in banks 0 and 1, everything else 0.
  void Reset(int64_t bootShape, int64_t pdmActive);

  // Tested access.
  static int64_t& At(SlaveArray& a, int64_t slave) { return a[static_cast<size_t>(CheckSlave(slave))]; }
  static int64_t& At(SlaveTable& t, int64_t group, int64_t slave) {
    return t[static_cast<size_t>(CheckGroup(group))][static_cast<size_t>(CheckSlave(slave))];
  }
  static int64_t& At(PortTable& t, int64_t slave, int64_t port) {
    return t[static_cast<size_t>(CheckSlave(slave))][static_cast<size_t>(CheckPort(port))];
  }
  static int64_t& At(BankTable& t, int64_t slave, int64_t port, int64_t bank) {
    return t[static_cast<size_t>(CheckSlave(slave))][static_cast<size_t>(CheckPort(port))]
            [static_cast<size_t>(CheckBank(bank))];
  }
};

// The state proper, without the target lists and scalars: 4,296 integers.
inline constexpr size_t kModelIntegers =
    (2 * kSlaves + kSlaveTableRows * kSlaves + 5 * kSlaves * kPorts * kBanks + 7 * kSlaves * kPorts);
static_assert(kModelIntegers == 4296);
static_assert(sizeof(SlaveArray) * 2 + sizeof(SlaveTable) + sizeof(BankTable) * 5 + sizeof(PortTable) * 7 ==
              kModelIntegers * sizeof(int64_t));

// ---- Target tables ----

// Slave device numbers that a device address reaches, ascending: 0 to 11
// that number when assigned; 12 and 13 the members of groups 1 and 2; 15
// every assigned number from 1 to 11; 14 and anything above 15 none. A
// negative address throws a ModelFault. Only a cell holding exactly 1 counts.
std::vector<int64_t> BuildSlaveTargets(int64_t address, const SlaveTable& table);
// The same into `out`, whose room is kept from one row to the next.
void BuildSlaveTargets(int64_t address, const SlaveTable& table, std::vector<int64_t>& out);
// Ports that a port number reaches at a slave: port 15 every port whose cell
// is exactly 1 (port 15 itself included), ascending; any other number itself
// alone, whatever the table holds. Only port 15 reads the table, and only
// there is the slave tested.
std::vector<int64_t> BuildPortTargets(int64_t slave, int64_t port, const PortTable& table);
void BuildPortTargets(int64_t slave, int64_t port, const PortTable& table, std::vector<int64_t>& out);
// The smallest number of frames after which a port's sample grid meets a
// frame start again: interval / gcd(interval, rows x columns of the shape).
// 0 for an interval of 0 or less, so no period check ever reports it.
int64_t GetPortSSP(int64_t interval, int64_t shape);

}  // namespace plomar::checker
