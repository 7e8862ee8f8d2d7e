/*
 * Builds the cell texts and colours of a command row, and collects in iFilteredID the frames whose
 * control word changed. ListTimerTick drives that collection across repeated calls: iLastUsedFrame
 * remembers where the next call resumes, and iCWOld carries the last control word over. Once
 * loading has ended, a closing tick handles the final frame and merges in the error rows. The
 * remaining functions are plain calculations on their arguments.
 */
#include "plomar/trace/command_lists.h"

#include <algorithm>
#include <iterator>

#include "plomar/model/module1.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

const std::array<const char*, kCommandListColumns>& CommandListHeadings() {
  static const std::array<const char*, kCommandListColumns> kHeadings = {"Frame ID", "GPI", "Err", "SSP",       "R",
                                                                         "N",        "A",   "CMD", "Parameters"};
  return kHeadings;
}

namespace {

const char* CommandName(uint8_t code) {
  switch (code) {
    case 0:
      return "PING";
    case 2:
      return "READ";
    case 3:
      return "WRITE";
    default:
      return "RSVD";
  }
}

}  // namespace

// Callers may reuse `out` from row to row, so every path assigns or clears all nine cells;
// otherwise text of the previous frame would show through.
void FrameRowCells(const FrameContent& frame, uint32_t index, bool analysed, FrameRowTexts& out) {
  out[0] = std::to_string(index);
  out[1] = "0x" + Module1::CHex(frame.GPI);
  out[2] = analysed && frame.Error > 0 ? "Err" : "";
  out[3] = analysed && frame.SSP != 0 ? "SSP" : "";
  if (!frame.Command) {
    for (int c = 4; c < kCommandListColumns; ++c) out[static_cast<size_t>(c)].clear();
    return;
  }
  const CmdEvent& cmd = *frame.Command;
  out[4] = cmd.PREQ != 0 ? "R" : "";
  out[5] = cmd.NAK != 0 ? "N" : "";
  out[6] = cmd.ACK != 0 ? "A" : "";
  out[7] = CommandName(cmd.Code);
  out[8] = cmd.SummaryCMD();
}

FrameRowTexts FrameRow(const FrameContent& frame, uint32_t index, bool analysed) {
  FrameRowTexts row;
  FrameRowCells(frame, index, analysed, row);
  return row;
}

// Columns 2 to 6 have one colour each, whatever the text. Column 7 compares the text, so its
// strings must stay equal to those CommandName returns.
std::optional<Color> CommandCellColor(int column, std::string_view text) {
  switch (column) {
    case 7:
      if (text == "READ") return MakeColor(0, 0, 132);
      if (text == "WRITE") return MakeColor(132, 0, 132);
      if (text == "PING") return MakeColor(0, 116, 0);
      if (text == "RSVD") return MakeColor(207, 0, 0);
      return std::nullopt;
    case 6:
      return MakeColor(0, 207, 0);
    case 5:
      return MakeColor(207, 0, 0);
    case 4:
      return MakeColor(143, 143, 0);
    case 3:
      return MakeColor(207, 0, 207);
    case 2:
      return MakeColor(207, 0, 0);
    default:
      return std::nullopt;
  }
}

std::string GetTimeStamp(uint64_t ns) {
  const auto group = [](uint64_t v) {
    std::string s = std::to_string(v);
    return std::string(3 - s.size(), '0') + s;
  };
  return std::to_string(ns / 1'000'000'000) + "." + group(ns / 1'000'000 % 1000) + "." + group(ns / 1000 % 1000) + "." +
         group(ns % 1000);
}

// ---- The change-collapsed list ----

namespace {

// Examines frame k against the one examined before it and lists it when its
// masked control word changed.
void ExamineFrame(TraceModel& model, uint32_t k) {
  const FrameContent& frame = model.Frames[k];
  model.iCW = frame.iCmd;
  const uint64_t mask = frame.Command && frame.Command->Code == 0 ? kPingChangeMask : kCommandChangeMask;
  if ((model.iCW & mask) != (model.iCWOld & mask)) model.iFilteredID.push_back(k);
  // Stored for unlisted frames too, so each frame is compared with its direct predecessor, not
  // with the last listed row.
  model.iCWOld = model.iCW;
}

}  // namespace

ListTick ListTimerTick(TraceModel& model) {
  ListTick tick;
  const int64_t count = static_cast<int64_t>(model.Frames.size());
  if (count == 0 || model.flgFileDecoded != 0) return tick;
  const int64_t u = count - 1;
  // With 5 frames and iLastUsedFrame 0, this tick examines frames 0 to 3 and stores 4; frame 4
  // waits for more frames or for the end of loading.
  if (model.iLastUsedFrame < u) {
    tick.examined = true;
    tick.importMaximum = model.iKTRFileSize >> 8;
    tick.importValue = model.iKTRLoadPosition >> 8;
    tick.refreshMaximum = u >> 8;
    tick.refreshValue = model.iLastUsedFrame >> 8;
    for (int64_t k = model.iLastUsedFrame; k < u; ++k) ExamineFrame(model, static_cast<uint32_t>(k));
    model.iLastUsedFrame = u;
    ++model.iTimerCount;
    return tick;
  }
  if (model.flgFileLoaded != 1) return tick;
  // Reading has ended and every frame before the last is listed: the last
  // frame, complete now, is examined like the others.
  if (model.iLastUsedFrame == u) {
    ExamineFrame(model, static_cast<uint32_t>(u));
    model.iLastUsedFrame = count;
  }
  // The reader never measures the last frame's clock.
  if (u >= 1) model.Frames[static_cast<size_t>(u)].BusFrequency = model.Frames[static_cast<size_t>(u - 1)].BusFrequency;
  // Must be set before AddErrorRows, which returns at once while it is not 1.
  model.flgFileDecoded = 1;
  AddErrorRows(model);
  tick.finished = true;
  return tick;
}

// Both lists must be in ascending order for set_union; iFilteredID is, because frames are examined
// in order.
void AddErrorRows(TraceModel& model) {
  if (model.flgFileDecoded != 1 || model.flgResultsPending != 0 || model.iErrorID.empty()) return;
  std::vector<uint32_t> merged;
  merged.reserve(model.iFilteredID.size() + model.iErrorID.size());
  std::set_union(model.iFilteredID.begin(), model.iFilteredID.end(), model.iErrorID.begin(), model.iErrorID.end(),
                 std::back_inserter(merged));
  // set_union keeps repeats found within one input: {0,4,9} with {4,4,6} gives {0,4,4,6,9},
  // reduced here to {0,4,6,9}.
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  model.iFilteredID = std::move(merged);
}

// ---- The full list ----

int FullListRowCount(int height, int rowHeight) {
  if (rowHeight <= 0) return 0;
  // The cast truncates towards zero: 30 / 20 - 2 is -0.5, which becomes 0 and yields one row,
  // while 19 / 20 - 2 becomes -1 and yields none.
  const int last = static_cast<int>(static_cast<double>(height) / rowHeight - 2.0);
  return last < 0 ? 0 : last + 1;
}

std::optional<int64_t> WheelTarget(int64_t first, int64_t notches, int64_t lastIndex) {
  // std::clamp needs its lower bound not above the upper one, so an empty list must leave first.
  if (lastIndex < 0) return std::nullopt;
  return std::clamp(first + notches, int64_t{0}, lastIndex);
}

}  // namespace plomar
