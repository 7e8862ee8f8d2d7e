/*
 * Turns script operations and macro frames into summary text and control words, and copies them.
 * The Summary methods hand their parallel name and value tables to ParameterSummary, so one rule
 * shapes all these texts. MsgEvent::CopyFrom rebuilds its frame list through Frame::CopyFrom.
 * GetCW picks parameters by slot number, so the slot order of an operation decides which bits it
 * fills.
 */
#include "plomar/model/msg_event.h"

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar {

namespace {

// The key is the text in the first parentheses of the name: "Length (LEN)" with value "2 - two"
// gives "LEN=2". Without parentheses the value stands alone; an unclosed one takes the rest of the
// name.
std::string SummaryItem(const std::string& name, const std::string& value) {
  std::string item;
  const size_t open = name.find('(');
  if (open != std::string::npos) {
    const size_t close = name.find(')', open + 1);
    item = name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    item += '=';
  }
  // The value is cut before its " - ": the dash and the blank before it go.
  // A value that starts with its dash is a negative number as typed (a loop
  // count of -1 plays for ever) and is shown whole.
  const size_t dash = value.find('-');
  if (dash == std::string::npos || dash == 0) {
    item += value;
  } else {
    item += value.substr(0, dash - 1);
  }
  return item;
}

bool HoldsInvalid(const std::string& text) {
  return platform::ToUpper(text).find("INVALID") != std::string::npos;
}

}  // namespace

std::string ParameterSummary(int64_t count, const std::string* names, const std::string* values, size_t slots) {
  std::string out;
  if (count <= 0) return out;
  // A count above the table size is cut, so 20 over 16 slots reads 16 entries.
  const size_t n = std::min(static_cast<size_t>(count), slots);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += SummaryItem(names[i], values[i]);
  }
  return out;
}

std::string Frame::Summary() const {
  return ParameterSummary(ParameterCount, ParameterName.data(), ParameterValue.data(), kParameterSlots);
}

void Frame::CopyFrom(const Frame& source) {
  if (&source == this) return;
  Name = source.Name;
  ParameterCount = source.ParameterCount;
  Editable = source.Editable;
  for (int i = 0; i < kParameterSlots; ++i) {
    ParameterName[i] = source.ParameterName[i];
    ParameterValue[i] = source.ParameterValue[i];
    ParameterEdit[i] = source.ParameterEdit[i];
  }
  TestCriterions = source.TestCriterions;
}

std::string MsgEvent::Summary() const {
  return ParameterSummary(ParameterCount, ParameterName.data(), ParameterValue.data(), kParameterSlots);
}

void MsgEvent::CopyFrom(const MsgEvent& source) {
  // Copying onto itself would drop its own frames first.
  if (&source == this) return;
  Code = source.Code;
  Name = source.Name;
  ParameterCount = source.ParameterCount;
  for (int i = 0; i < kParameterSlots; ++i) {
    ParameterName[i] = source.ParameterName[i];
    ParameterValue[i] = source.ParameterValue[i];
    ParameterEdit[i] = source.ParameterEdit[i];
  }
  Frames.clear();
  FrameCount = source.FrameCount;
  // Limited to the frames that exist: a count of 5 over 3 stored frames copies 3, a negative one
  // copies none, and FrameCount ends up equal to Frames.size().
  const size_t frames = FrameCount > 0 ? std::min(static_cast<size_t>(FrameCount), source.Frames.size()) : 0;
  FrameCount = static_cast<int64_t>(frames);
  Frames.reserve(frames);
  for (size_t i = 0; i < frames; ++i) {
    Frames.emplace_back(std::string());
    Frames.back().CopyFrom(source.Frames[i]);
  }
  TestCriterions = source.TestCriterions;
  strBlockData = source.strBlockData;
}

uint64_t MsgEvent::GetCW() const {
  const std::string name = platform::ToUpper(Name);
  uint64_t cw = 0;
  auto number = [this](int index) { return Module1::StringValue(ParameterValue[index]); };
  // Each field is masked before its shift so it cannot spill into its neighbour. A WRITE with the
  // numbers 1, 0x46 and 2 gives 0x310046000100; a READ leaves bit 44 clear.
  if (name == "WRITE" || name == "READ") {
    cw |= uint64_t{1} << 45;
    if (name == "WRITE") cw |= uint64_t{1} << 44;
    cw |= (number(0) & 0xF) << 40;
    cw |= (number(1) & 0xFFFF) << 24;
    cw |= (number(2) & 0xFF) << 7;
  } else if (name == "PING") {
    if (platform::LeadingDecimal(ParameterValue[0], platform::Overflow::kWrap) == 1) cw |= uint64_t{1} << 42;
  } else if (name == "FRAME START") {
    if (number(3) == 1) cw |= uint64_t{1} << 47;
    const uint64_t static_sync = number(4);
    // The value 0xB1 leaves bits 16 to 23 at zero; another value is placed there.
    if (static_sync != 0xB1) cw |= (static_sync & 0xFF) << 16;
    if (number(5) == 1) cw |= uint64_t{1} << 15;
    if (HoldsInvalid(ParameterValue[6])) cw |= 0x78;
    if (HoldsInvalid(ParameterValue[7])) cw |= 0x4;
    if (number(8) == 1) cw |= 0x2;
    if (number(9) == 1) cw |= 0x1;
  }
  return cw;
}

}  // namespace plomar
