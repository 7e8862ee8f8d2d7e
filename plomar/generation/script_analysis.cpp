// The steps after flattening: analysis of frame shapes, acknowledgments and
// channel logs; SSP placement; PING insertion.
#include <string>

#include "platform/numbers.h"
#include "plomar/generation/flatten.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"

namespace plomar::generation {

namespace {

bool IsOperation(const std::string& name, const char* what) { return platform::EqualsNoCase(name, what); }
bool IsFrameStart(const MsgEvent& e) { return IsOperation(e.Name, "Frame Start"); }
bool IsPing(const MsgEvent& e) { return IsOperation(e.Name, "PING"); }
bool IsWriteOrRead(const MsgEvent& e) { return IsOperation(e.Name, "WRITE") || IsOperation(e.Name, "READ"); }

// For each Frame Start: whether the first Frame Start or PING after it is a
// PING. One backward pass, so long lists cost no repeated look-ahead.
std::vector<bool> FramesWithPing(const std::vector<MsgEvent>& flat) {
  std::vector<bool> carries(flat.size(), false);
  bool nextIsPing = false;
  for (size_t i = flat.size(); i-- > 0;) {
    const MsgEvent& e = flat[i];
    if (IsFrameStart(e)) {
      carries[i] = nextIsPing;
      nextIsPing = false;
    } else if (IsPing(e)) {
      nextIsPing = true;
    }
  }
  return carries;
}

}  // namespace

void AnalyzeScript(std::vector<MsgEvent>& flat, const GenerationSettings& settings, std::vector<ChannelLog>& dataLog) {
  const std::vector<bool> carriesPing = FramesWithPing(flat);
  int64_t frames = 0;
  int64_t rowCode = settings.iBootRows;
  int64_t columnCode = settings.iBootCols;
  bool nak = false;
  bool badParity = false;
  for (size_t i = 0; i < flat.size(); ++i) {
    MsgEvent& e = flat[i];
    auto& v = e.ParameterValue;
    if (IsFrameStart(e)) {
      // Wraps like the rest of the script's 64-bit arithmetic instead of
      // overflowing on absurd repeat counts.
      frames = static_cast<int64_t>(static_cast<uint64_t>(frames) + static_cast<uint64_t>(IntegerValue(v[0])));
      const bool frameNak = IntegerValue(v[8]) == 1;
      const bool frameBadParity = platform::ToUpper(v[7]) != "VALID";
      if (v[10] != "1") v[1] = std::to_string(rowCode) + " - " + std::to_string(Module1::GetRows(rowCode)) + " rows";
      if (v[11] != "1") {
        v[2] = std::to_string(columnCode) + " - " + std::to_string(Module1::GetColumns(columnCode)) + " columns";
      }
      if (carriesPing[i] && settings.flgAckAllFrames == 1) v[9] = "0 - No";
      nak = frameNak;
      badParity = frameBadParity;
    }
    if (IsOperation(e.Name, "Log Begin")) {
      ChannelLog& log = dataLog.emplace_back();
      log.StartFrame = frames;
      log.DeviceAddress = IntegerValue(v[0]);
      log.DataPort = IntegerValue(v[1]);
      log.Compare = v[2];
    }
    // A Log End with no record before it has nothing to close.
    if (IsOperation(e.Name, "Log End") && !dataLog.empty()) dataLog.back().EndFrame = frames;
    if (IsOperation(e.Name, "WRITE") && !nak && !badParity) {
      if (static_cast<int64_t>(Module1::StringValue(v[0])) <= 0) continue;
      const uint64_t reg = Module1::StringValue(v[1]);
      if (reg != 0x60 && reg != 0x70) continue;
      const uint64_t data = Module1::StringValue(v[2]);
      columnCode = static_cast<int64_t>(data & 7);
      rowCode = static_cast<int64_t>(data >> 3);
    }
  }
}

void SetSSP(std::vector<MsgEvent>& flat) {
  int64_t period = 0;
  int64_t counter = 0;
  bool due = false;
  for (MsgEvent& e : flat) {
    if (e.Code == "7") {
      period = IntegerValue(e.ParameterValue[0]);
      counter = 0;
    }
    if (e.Code == "2" && period > 0) {
      ++counter;
      due = counter % period == 0;
    }
    if (e.Code == "1") {
      if (!IsPing(e)) {
        due = false;
      } else if (due) {
        e.ParameterValue[0] = "1 - Yes";
      }
    }
  }
}

void InsertPing(std::vector<MsgEvent>& flat, const GenerationSettings& settings) {
  const int64_t n = settings.iInsertPing;
  if (n < 2) return;  // 1 would insert before the same frame forever
  Messages::EnsurePrototypes();
  // First the places: each pair goes before a Frame Start of the list and
  // copies an earlier one. An inserted copy stands for the Frame Start it was
  // copied from, so every source is an entry of the list as it is.
  struct Pair {
    size_t before;
    size_t source;
  };
  std::vector<Pair> pairs;
  int64_t count = 0;
  int64_t period = 0;
  int64_t latest = -1;
  int64_t previous = -1;  // as the entry it copies
  for (size_t i = 0; i < flat.size(); ++i) {
    const MsgEvent& e = flat[i];
    if (e.Code == "7") period = IntegerValue(e.ParameterValue[0]);
    if (e.Code == "2") {
      previous = latest;
      latest = static_cast<int64_t>(i);
    }
    if (IsPing(e)) count = 0;
    if (IsWriteOrRead(e)) ++count;
    if (count < n || period != 0 || previous < 0) continue;
    pairs.push_back({static_cast<size_t>(latest), static_cast<size_t>(previous)});
    // The new PING frame becomes the previous frame; the current frame counts
    // again after it, its command the first.
    count = 0;
    for (size_t k = static_cast<size_t>(latest); k <= i; ++k) {
      if (IsPing(flat[k])) count = 0;
      if (IsWriteOrRead(flat[k])) ++count;
    }
  }
  if (pairs.empty()) return;
  // Then one pass from the end that moves every entry once. Sources lie
  // before the place of their pair, so they are still where they were.
  const size_t oldSize = flat.size();
  flat.resize(oldSize + 2 * pairs.size());
  size_t dst = flat.size();
  size_t next = pairs.size();
  for (size_t i = oldSize; i-- > 0 && next > 0;) {  // below the first pair nothing moves
    flat[--dst] = std::move(flat[i]);
    while (next > 0 && pairs[next - 1].before == i) {
      --next;
      flat[--dst] = MsgEvent();
      flat[dst].CopyFrom(Messages::DumPing);
      flat[--dst] = MsgEvent();
      flat[dst].CopyFrom(flat[pairs[next].source]);
    }
  }
}

void AnalyzeScript(const GenerationSettings& settings) {
  AnalyzeScript(Messages::ScriptList, settings, Messages::DataLog);
}

void SetSSP() { SetSSP(Messages::ScriptList); }

void InsertPing(const GenerationSettings& settings) {
  InsertPing(Messages::ScriptList, settings);
  Messages::ScriptListCount = static_cast<int64_t>(Messages::ScriptList.size());
}

}  // namespace plomar::generation
