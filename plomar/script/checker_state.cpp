/*
 * Guards the indexes of the bus model, puts that model into its starting state and works out which
 * devices and ports an address reaches. An out-of-range index leaves as a ModelFault, which
 * carries both the message and the offending value. The target builders read the tables and write
 * just the output list, so a caller must have the assignments and the ports in use up to date
 * before asking. The overloads that return a vector wrap the ones that fill a caller's list.
 */
#include "plomar/script/checker_state.h"

#include "plomar/model/module1.h"

namespace plomar::checker {

namespace {

// Hands the value back unchanged so that a check can stand inside an index expression. The count
// itself is already outside: with 12 slaves, 11 passes and 12 throws with value 12.
int64_t Within(int64_t value, int64_t count, Msg message) {
  if (value < 0 || value >= count) throw ModelFault{message, value};
  return value;
}

}  // namespace

int64_t CheckSlave(int64_t slave) { return Within(slave, kSlaves, Msg::kDeviceOutOfModel); }
int64_t CheckPort(int64_t port) { return Within(port, kPorts, Msg::kPortOutOfModel); }
int64_t CheckBank(int64_t bank) { return Within(bank, kBanks, Msg::kBankOutOfModel); }
int64_t CheckGroup(int64_t group) { return Within(group, kSlaveTableRows, Msg::kGroupOutOfModel); }

void CheckerState::Reset(int64_t bootShape, int64_t pdmActive) {
  iSlaveFrameShape.fill(bootShape);
  iSlaveBank.fill(0);
  for (auto& row : iSlaveTable) row.fill(0);
  for (BankTable* t : {&iBankSampleCtrl, &iBankChannelEn, &iBankHStart, &iBankHStop, &iBankStreamSet}) {
    for (auto& slave : *t) {
      for (auto& port : slave) port.fill(0);
    }
  }
  // Has to follow the zero fill, which would otherwise leave 0 in banks 0 and 1 instead of the "no
  // definition" mark. Bank 2 keeps its 0.
  for (auto& slave : iBankStreamSet) {
    for (auto& port : slave) {
      port[0] = -1;
      port[1] = -1;
    }
  }
  for (PortTable* t :
       {&iPortInvertBank, &iPortBank, &iPortInterval, &iPortChannelEn, &iPortHStart, &iPortHStop, &iPortUsed}) {
    for (auto& slave : *t) slave.fill(0);
  }
  iSlaveTargets.clear();
  iPortTargets.clear();
  flgPDMActive = pdmActive;
  iSSPPeriod = 0;
  flgFrameStartPending = 0;
  iFrameRepeat = 0;
  flgInLoop = 0;
  iLoopEvent = 0;
  iLoopRow = 0;
  iLoopFrames = 0;
  flgInBlock = 0;
  iBlockNumber = 0;
}

std::vector<int64_t> BuildSlaveTargets(int64_t address, const SlaveTable& table) {
  std::vector<int64_t> out;
  BuildSlaveTargets(address, table, out);
  return out;
}

void BuildSlaveTargets(int64_t address, const SlaveTable& table, std::vector<int64_t>& out) {
  out.clear();
  if (address < 0) throw ModelFault{Msg::kDeviceOutOfModel, address};
  if (address < kSlaves) {
    if (table[0][static_cast<size_t>(address)] == 1) out.push_back(address);
    return;
  }
  size_t row = 0;
  switch (address) {
    case 15:
      row = 0;
      break;
    case 12:
      row = 1;
      break;
    case 13:
      row = 2;
      break;
    default:
      return;  // the master, or no address at all
  }
  // Device 0 is never reached through a group or the broadcast.
  for (size_t i = 1; i < static_cast<size_t>(kSlaves); ++i) {
    if (table[row][i] == 1) out.push_back(static_cast<int64_t>(i));
  }
}

std::vector<int64_t> BuildPortTargets(int64_t slave, int64_t port, const PortTable& table) {
  std::vector<int64_t> out;
  BuildPortTargets(slave, port, table, out);
  return out;
}

// The list is emptied before the slave is tested, so a ModelFault leaves it empty rather than
// holding the previous row's ports.
void BuildPortTargets(int64_t slave, int64_t port, const PortTable& table, std::vector<int64_t>& out) {
  out.clear();
  if (port != 15) {
    out.push_back(port);
    return;
  }
  const auto& row = table[static_cast<size_t>(CheckSlave(slave))];
  for (size_t i = 0; i < static_cast<size_t>(kPorts); ++i) {
    if (row[i] == 1) out.push_back(static_cast<int64_t>(i));
  }
}

// The low three bits of the shape pick the columns, the rest the rows. With 48 rows, 2 columns and
// an interval of 64, the gcd of 96 and 64 is 32 and the result is 2 frames.
int64_t GetPortSSP(int64_t interval, int64_t shape) {
  if (interval <= 0) return 0;
  // Integer division truncates toward zero, as the register layout is read.
  const int64_t rows = Module1::GetRows(shape / 8);
  const int64_t columns = Module1::GetColumns(shape & 7);
  const int64_t g = Module1::PGCD(rows * columns, interval);
  if (g == 0) return 0;
  return interval / g;
}

}  // namespace plomar::checker
