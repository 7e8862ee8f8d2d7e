// Flattening: the block-expanded script becomes the flat list in which every
// bus command has a frame of its own and macros stand as their frames.
#include "plomar/generation/flatten.h"

#include <algorithm>
#include <string>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_checker.h"
#include "plomar/script/script_store.h"

namespace plomar::generation {

int64_t IntegerValue(const std::string& text) {
  return platform::LeadingDecimal(text, platform::Overflow::kWrap).value_or(0);
}

std::optional<int64_t> RepeatValue(std::string_view text) {
  if (text.find_first_of("xX") == std::string_view::npos)
    return platform::LeadingDecimal(text, platform::Overflow::kRefuse);
  const uint64_t v = Module1::StringValue(text);
  // StringValue gives 2^63 for any run of digits past 64 bits.
  if (v >= uint64_t{1} << 63) return std::nullopt;
  return static_cast<int64_t>(v);
}

namespace {

// The position the user can find: the event-list row that holds the count as
// written (a count made by a substitution has none).
std::string EventListRow(const std::vector<MsgEvent>* script, const MsgEvent& e) {
  if (script == nullptr) return {};
  for (size_t row = 0; row < script->size(); ++row) {
    const MsgEvent& s = (*script)[row];
    if (platform::EqualsNoCase(s.Name, e.Name) && s.ParameterValue[0] == e.ParameterValue[0]) {
      return " (row " + std::to_string(row) + " of the event list)";
    }
  }
  return {};
}

}  // namespace

std::string RefusedCount(const std::vector<MsgEvent>& blocks, const std::vector<MsgEvent>* script) {
  // Loop Begins not yet closed by a Loop End, innermost last.
  std::vector<size_t> open_loops;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const MsgEvent& e = blocks[i];
    const std::string& v = e.ParameterValue[0];
    const std::string where = " at operation " + std::to_string(i) + " of the expanded script";
    // A macro number below zero or past 64 bits would wrap into another
    // device or register; such an operation is never expanded.
    if (const int64_t k = OutOfRangeParameter(e); k >= 0) {
      const auto p = static_cast<size_t>(k);
      return "The " + e.Name + where + " has " + e.ParameterName[p] + " \"" + e.ParameterValue[p] +
             "\": a number outside 0 to 18446744073709551615 would reach another device or register";
    }
    if (platform::EqualsNoCase(e.Name, "Frame Start")) {
      const std::optional<int64_t> n = RepeatValue(v);
      if (!n || *n < 0 || *n > checker::kAnalyzerFrameRepeatMax) {
        return "The Frame Start" + where + EventListRow(script, e) + " has Repeat \"" + v +
               "\": the analyzer's generator plays 0 to " + std::to_string(checker::kAnalyzerFrameRepeatMax) +
               " repeats";
      }
    } else if (platform::EqualsNoCase(e.Name, "Loop Begin") && !checker::LoopCountPlayable(v)) {
      return "The Loop Begin" + where + EventListRow(script, e) + " has Repeat \"" + v +
             "\": the analyzer plays \"Infinite\", \"-1\" or 1 to " + std::to_string(checker::kAnalyzerLoopCountMax) +
             " loops";
    }
    if (platform::EqualsNoCase(e.Name, "Loop Begin")) open_loops.push_back(i);
    if (platform::EqualsNoCase(e.Name, "Loop End") && !open_loops.empty()) open_loops.pop_back();
  }
  // The analyzer loads a loop that is never closed without a word.
  if (!open_loops.empty()) {
    return "The Loop Begin at operation " + std::to_string(open_loops.front()) +
           " of the expanded script has no Loop End";
  }
  return {};
}

namespace {

constexpr size_t kAck = 9;

bool IsNamed(const std::string& name, const char* what) { return platform::EqualsNoCase(name, what); }

class Flattener {
 public:
  Flattener(const GenerationSettings& settings, std::vector<MsgEvent>& out, size_t limit)
      : ack_all_(settings.flgAckAllFrames == 1), out_(out), limit_(limit) {}

  // False when the list would grow past the limit.
  bool Run(const std::vector<MsgEvent>& in) {
    for (size_t i = 0; i < in.size(); ++i) {
      // Each operation adds a bounded number of entries, except a repeat
      // under an SSP period, which Unroll checks before it builds anything.
      if (out_.size() > limit_) return false;
      const MsgEvent& e = in[i];
      const std::string& code = e.Code;
      if (code == "7") {
        Append(e);
        ssp_active_ = IntegerValue(e.ParameterValue[0]) > 0;
      } else if (code == "6") {
        if (frame_open_ && !command_placed_) {
          command_placed_ = true;
          AppendPing();
        }
        if (IsNamed(e.Name, "Loop End") || IsNamed(e.Name, "RESET") || IsNamed(e.Name, "Clock Pause")) {
          frame_open_ = false;
          command_placed_ = false;
        }
        Append(e);
      } else if (code == "2") {
        if (frame_open_ && !command_placed_) AppendPing();
        frame_open_ = true;
        command_placed_ = false;
        if (!ssp_active_) {
          MsgEvent& copy = Append(e);
          if (ack_all_) copy.ParameterValue[kAck] = "1";
        } else if (!Unroll(in, i)) {
          return false;
        }
      } else if (code == "1") {
        if (!frame_open_ || command_placed_) {
          frame_open_ = true;
          AppendFrame();
        }
        command_placed_ = true;
        Append(e);
      } else if (code == "3") {
        if (!frame_open_) {
          frame_open_ = true;
          AppendFrame();
        }
        Append(e);
      } else if (code == "4") {
        Append(e);
      } else if (code == "5") {
        ExpandMacro(e);
      }
    }
    if (frame_open_ && !command_placed_) AppendPing();
    return out_.size() <= limit_;
  }

 private:
  MsgEvent& Append(const MsgEvent& source) {
    out_.emplace_back();
    out_.back().CopyFrom(source);
    return out_.back();
  }
  void AppendPing() { Append(Messages::DumPing); }
  void AppendFrame() {
    MsgEvent& frame = Append(Messages::DumFrame);
    frame.ParameterValue[kAck] = ack_all_ ? "1" : "0 - No";
  }

  // One single frame per repeat, each with the frame's command (or a PING);
  // the last stays open for the operations that follow in the script.
  bool Unroll(const std::vector<MsgEvent>& in, size_t at) {
    const MsgEvent& e = in[at];
    const MsgEvent* command = nullptr;
    for (size_t k = at + 1; k < in.size(); ++k) {
      const std::string& code = in[k].Code;
      if (code == "1") {
        command = &in[k];
        break;
      }
      // A frame ends at the next frame, loop mark, reset, pause or macro: a
      // command past it belongs to another frame.
      if (code == "2" || code == "5" || code == "6") break;
    }
    const int64_t n = IntegerValue(e.ParameterValue[0]);
    // n - 1 frames with their command, and the open one.
    if (n > 1 && static_cast<uint64_t>(n - 1) > (limit_ - std::min(limit_, out_.size())) / 2) return false;
    for (int64_t r = 1; r < n; ++r) {
      AppendSingleFrame(e);
      if (command != nullptr) {
        Append(*command);
      } else {
        AppendPing();
      }
    }
    AppendSingleFrame(e);
    return true;
  }
  void AppendSingleFrame(const MsgEvent& e) {
    MsgEvent& copy = Append(e);
    copy.ParameterValue[0] = "1";
    if (ack_all_) copy.ParameterValue[kAck] = "1";
  }

  static MsgEvent Comment(const std::string& text) {
    MsgEvent c;
    c.Code = "4";
    c.Name = "Comment";
    c.ParameterCount = 1;
    c.ParameterName[0] = "Text";
    c.ParameterValue[0] = text;
    return c;
  }

  static MsgEvent FromFrame(const Frame& f, const char* code, bool criteria) {
    MsgEvent m;
    m.Code = code;
    m.Name = f.Name;
    m.ParameterCount = f.ParameterCount;
    m.FrameCount = 0;
    const int64_t slots = std::min<int64_t>(f.ParameterCount, Frame::kParameterSlots);
    for (int64_t k = 0; k < slots; ++k) {
      const auto s = static_cast<size_t>(k);
      m.ParameterName[s] = f.ParameterName[s];
      m.ParameterValue[s] = f.ParameterValue[s];
      m.ParameterEdit[s] = f.ParameterEdit[s];
    }
    if (criteria) m.TestCriterions = f.TestCriterions;  // the mask with the rest
    return m;
  }

  void ExpandMacro(const MsgEvent& e) {
    if (frame_open_ && !command_placed_) AppendPing();
    out_.push_back(Comment("Begin Macro " + e.Name + "(" + e.Summary() + ")"));
    const int64_t frames = std::min<int64_t>(e.FrameCount, static_cast<int64_t>(e.Frames.size()));
    for (int64_t j = 0; j < frames; ++j) {
      const Frame& f = e.Frames[static_cast<size_t>(j)];
      const bool ssp = IsNamed(f.Name, "Set SSP");
      if (!ssp && !IsNamed(f.Name, "Clock Pause")) {
        frame_open_ = true;
        AppendFrame();
        command_placed_ = true;
        out_.push_back(FromFrame(f, "1", true));
      } else {
        out_.push_back(FromFrame(f, ssp ? "7" : "6", false));
        if (ssp) ssp_active_ = IntegerValue(out_.back().ParameterValue[0]) > 0;
      }
    }
    out_.push_back(Comment("End of Macro " + e.Name));
  }

  const bool ack_all_;
  std::vector<MsgEvent>& out_;
  const size_t limit_;
  bool frame_open_ = false;
  bool command_placed_ = false;
  bool ssp_active_ = false;
};

// An upper bound of the flat list's length, PING insertion's pairs included,
// so the list is allocated once: every fresh page of a long list costs. cap
// when the bound reaches it.
size_t FlatBound(const std::vector<MsgEvent>& in, const GenerationSettings& settings, size_t cap) {
  const size_t kMostReserved = cap;
  size_t bound = 1;
  bool ssp = false;
  for (const MsgEvent& e : in) {
    const std::string& code = e.Code;
    if (code == "7") {
      ssp = IntegerValue(e.ParameterValue[0]) > 0;
      bound += 1;
    } else if (code == "2") {
      const int64_t n = ssp ? IntegerValue(e.ParameterValue[0]) : 1;
      bound += n > 1 ? 2 * static_cast<size_t>(std::min<int64_t>(n, kMostReserved)) + 1 : 2;
    } else if (code == "5") {
      bound += 3 + 2 * e.Frames.size();
      for (const Frame& f : e.Frames) {
        if (platform::EqualsNoCase(f.Name, "Set SSP")) ssp = IntegerValue(f.ParameterValue[0]) > 0;
      }
    } else {
      bound += 2;
    }
    if (bound >= kMostReserved) return kMostReserved;
  }
  if (settings.iInsertPing >= 2) bound += 2 * (bound / static_cast<size_t>(settings.iInsertPing) + 1);
  return std::min(bound, kMostReserved);
}

}  // namespace

bool GenerateScript(const std::vector<MsgEvent>& blocks, const GenerationSettings& settings,
                    std::vector<MsgEvent>& flat, std::vector<ChannelLog>& dataLog, size_t limit) {
  Messages::EnsurePrototypes();
  flat.clear();
  dataLog.clear();
  // A list that may outgrow the limit is not reserved for: it is likely to be
  // refused before it gets anywhere near its bound.
  const size_t cap = std::min(limit, kMaxFlatOperations) + 1;
  const size_t bound = FlatBound(blocks, settings, cap);
  if (bound < cap) flat.reserve(bound);
  if (Flattener(settings, flat, limit).Run(blocks)) return true;
  flat.clear();
  flat.shrink_to_fit();
  return false;
}

bool GenerateScript(const std::vector<MsgEvent>& blocks, const GenerationSettings& settings) {
  const bool built = GenerateScript(blocks, settings, Messages::ScriptList, Messages::DataLog);
  Messages::ScriptListCount = static_cast<int64_t>(Messages::ScriptList.size());
  return built;
}

}  // namespace plomar::generation
