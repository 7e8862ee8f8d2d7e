// Rate of the script checker over a mixed script shown in a list row model:
// Frame Starts (some repeated, some forcing an ACK), bus commands, PINGs,
// comments, stream rows, SSP periods, resets, macros, loops and blocks,
// enumerations, frame shapes, data-port and channel configurations, and many
// WRITEs to data-port, frame-control and device-number registers (over a
// quarter of the operations), with every tenth operation expanded into child rows. The first check writes
// every mark; a check after an edit that changes nothing writes none.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "model_rows.h"
#include "plomar/model/module1.h"
#include "plomar/model/stream_collection.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_checker.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/row_model.h"

namespace {

using bench::ModelRows;
using plomar::ListRows;
using plomar::MsgEvent;
namespace Messages = plomar::Messages;

// Changes the newest operation in the store, so the F_ call that appends it must come directly
// before.
void Set(size_t slot, const char* value) { Messages::EventList.back().ParameterValue[slot] = value; }

void Write(const char* device, const char* reg, const char* data) {
  Messages::F_Write();
  Set(0, device);
  Set(1, reg);
  Set(2, data);
}

// WRITEs to the registers the checker follows, in turn.
void PortWrite(int n) {
  // n is BuildScript's step count: n = 26 gives 26 % 12 = 2, a WRITE to device 3. As 40 is no
  // multiple of 12, the same place in the next cycle gets another register: steps 26, 66 and 106
  // give cases 2, 6 and 10, and step 146 gives case 2 again.
  switch (n % 12) {
    case 0:
      Write("15 - Broadcast", "0x0120", "0x03");
      break;
    case 1:
      Write("2", "0x0122", "0x7F");
      break;
    case 2:
      Write("3", "0x0F30", "0x01");
      break;
    case 3:
      Write("12", "0x0226", "0x01");
      break;
    case 4:
      Write("15", "0x0102", "0x10");
      break;
    case 5:
      Write("2", "0x0123", "0x00");
      break;
    case 6:
      Write("15", "0x0F20", "0x01");
      break;
    case 7:
      Write("1", "0x0332", "0x3F");
      break;
    case 8:
      Write("15", "0x70", "0x00");
      break;
    case 9:
      Write("4", "0x0136", "0x01");
      break;
    case 10:
      Write("15", "0x60", "0x00");
      break;
    default:
      Write("0", "0x46", "0x05");
      break;
  }
}

// A mixed script of about `rows` rows, its rows in `model`.
void BuildScript(int rows, plomar::ui::RowModel& model) {
  // The event list is global and outlives a Measure call, so it is reset together with the rows;
  // operation 0 and row 0 then belong together again.
  Messages::ResetStore();
  model.RemoveAllRows();
  model.SetColumnCount(4);
  int n = 0;
  // Child rows count too, and the count is tested only between steps, so the list can end slightly
  // above the requested size.
  while (model.RowCount() < rows) {
    const size_t before = Messages::EventList.size();
    // A cycle has 40 steps, 25 with a case of their own and 15 for the default. The block opened
    // at step 0 closes at 19 and the loop opened at 2 closes at 6, so they nest properly in a full
    // cycle; moving a case can break that. The last cycle may be cut short.
    switch (n % 40) {
      case 0:
        Messages::F_BlockBegin();
        break;
      case 1:
        Messages::F_SetSSP();
        // Alternates between cycles: step 1 sets 4, step 41 sets 0, step 81 sets 4 again.
        Set(0, n % 80 == 1 ? "4" : "0");
        break;
      case 2:
        Messages::F_LoopBegin();
        break;
      case 3:
        Messages::F_FrameBegin();
        Set(0, "13");
        break;
      case 4:
        Messages::F_Write();
        break;
      case 5:
        Messages::F_Ping();
        break;
      case 6:
        Messages::F_LoopEnd();
        break;
      case 7:
        Messages::F_FrameBegin();
        Set(9, "1 - Yes");
        break;
      case 8:
        Messages::F_AddComment();
        break;
      case 9:
        Messages::F_Ping();
        break;
      case 10:
        Messages::F_FrameBegin();
        Set(0, "1");
        break;
      case 11:
        Messages::F_StartStream();
        break;
      case 12:
        Messages::F_Read();
        break;
      case 13:
        Messages::F_BusReset();
        // One cycle in three takes 1000: steps 13 and 53 leave remainders 1 and 2 and set 2048,
        // step 93 divides evenly and sets 1000.
        Set(0, n % 3 == 0 ? "1000" : "2048");
        break;
      case 14:
        Messages::F_SendMessage();
        break;
      case 15:
        Messages::F_ActivateClockStop();
        break;
      case 16:
        Messages::F_FrameBegin();
        Set(8, "1 - Yes");
        Set(7, "Invalid");
        break;
      case 17:
        Messages::F_UserDef();
        break;
      case 18:
        Messages::F_LogBegin();
        break;
      case 19:
        Messages::F_BlockEnd();
        break;
      case 20:
        Messages::F_DeviceEnumeration();
        // Three cycles take three values: step 20 gives 1, step 60 gives 2 - Device 2 and step 100
        // gives 3. The second also exercises a value with its label attached.
        Set(0, n % 120 == 20 ? "1" : n % 120 == 60 ? "2 - Device 2" : "3");
        Set(1, "1 - Address 12");
        break;
      case 21:
        Messages::F_SetFrameShape();
        Set(1, n % 80 == 21 ? "1 - Bank 1" : "0 - Bank 0");
        Set(4, "8");
        break;
      case 22:
        Messages::F_DataPortSetup();
        Set(0, "15 - Broadcast");
        Set(1, n % 80 == 22 ? "15 - All Data Ports" : "2");
        Set(4, "A0 - Stream");
        break;
      case 23:
        Messages::F_ConfigureChannels();
        Set(0, "12");
        Set(2, "1 - Bank 1");
        Set(3, "1 - Activate");
        break;
      case 24:
        Messages::F_SetPageAddress();
        break;
      default:
        // Because 40 is a multiple of 4, this picks places 25, 29, 33 and 37 of each cycle for
        // comments. The other 11 of the 15 default places become WRITEs, which is 27.5 % of the 40
        // steps.
        if (n % 4 == 1) {
          Messages::F_AddComment();
        } else {
          PortWrite(n);
        }
        break;
    }
    // Starting at the old size gives a row to each operation the step added, however many there
    // are.
    for (size_t i = before; i < Messages::EventList.size(); ++i) {
      // Cells are set through the returned row number, not through i, because child rows push the
      // two apart: with three child rows behind operation 0, operation 1 is at row 4 and operation
      // 10 at row 13.
      const int r = model.AddFolder(std::to_string(i));
      model.SetCell(r, 2, Messages::EventList[i].Name);
      if (i % 10 == 0) {
        // Child rows of an expanded operation.
        for (int c = 0; c < 3; ++c) model.AddRow("");
      }
    }
    ++n;
  }
}

// Means over the checks of one Measure call; the row rate includes child rows.
struct Rate {
  double rowsPerSecond;
  double msPerCheck;
};

// Builds one script and checks it repeatedly, adding up only the time inside SpotErrors. With
// firstOnly set, the marks are spoiled before each check, not just the first; otherwise nothing
// touches the list between checks. checks must be at least 1, since the results divide by it and
// by the time.
Rate Measure(int rows, int checks, bool firstOnly) {
  plomar::ui::RowModel model;
  BuildScript(rows, model);
  ModelRows list(model);
  const plomar::checker::CheckerSettings settings;
  size_t marked = 0;
  double seconds = 0;
  for (int i = 0; i < checks; ++i) {
    if (firstOnly) {
      // Column 1 holds the marks. Overwriting them happens before the clock starts, so its cost
      // stays out of the result.
      for (int r = 0; r < model.RowCount(); ++r) model.SetCell(r, 1, "?");
    }
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = plomar::checker::SpotErrors(list, Messages::EventList, settings);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    marked = result.iEventErrorID.size();
  }
  std::printf("  %d rows, %zu operations, %zu entries\n", model.RowCount(), Messages::EventList.size(), marked);
  // For 50,000 rows, 20 checks taking 1 s in total give 1,000,000 rows/s and 50 ms per check.
  return {static_cast<double>(model.RowCount()) * checks / seconds, seconds * 1000 / checks};
}

}  // namespace

int main() {
  Messages::CreatePrototypes();
  auto library = std::make_unique<plomar::StreamCollection>();
  plomar::Stream stream;
  stream.iSampleInterval = 128;
  stream.iHStart = 0;
  stream.iHStop = 1;
  library->DataStream.push_back(stream);
  // Set by hand to agree with the one entry in DataStream; a further stream needs both changed.
  library->iNumberOfStream = 1;
  plomar::Module1::Streams.resize(5);
  // The library must be filled before this, as the move leaves the local pointer null.
  plomar::Module1::Streams[0] = std::move(library);
  // Counts from here to the end, so the printed processor time also holds building the scripts and
  // spoiling the marks, and exceeds what the checks alone take.
  const double cpu0 = bench::CpuSeconds();
  std::printf("check with every mark rewritten:\n");
  Rate a = Measure(50000, 20, true);
  std::printf("  %.0f rows/s, %.2f ms per check\n", a.rowsPerSecond, a.msPerCheck);
  std::printf("check after an edit (marks unchanged):\n");
  Rate b = Measure(50000, 20, false);
  std::printf("  %.0f rows/s, %.2f ms per check\n", b.rowsPerSecond, b.msPerCheck);
  std::printf("5,000-row script after an edit:\n");
  // A tenth of the rows with ten times the checks again makes about 1,000,000 rows checked, so
  // this rate compares directly with the one above and shows whether cost per row depends on
  // script size.
  Rate c = Measure(5000, 200, false);
  std::printf("  %.0f rows/s, %.3f ms per check\n", c.rowsPerSecond, c.msPerCheck);
  std::printf("processor time %.2f s\n", bench::CpuSeconds() - cpu0);
  std::printf("peak resident size: %.1f MB\n", bench::PeakResidentMb());
  return 0;
}
