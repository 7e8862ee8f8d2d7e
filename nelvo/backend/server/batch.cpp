#include "nelvo/backend/server/batch.h"

#include <cstdio>

#include "nelvo/backend/core/number_parse.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/services.h"

namespace nelvo {

namespace {

constexpr size_t kBatchLineMax = 511;

// End of a delay of the given seconds from now; none when the number does
// not fit (as a delay without a number).
std::optional<int64_t> DelayEnd(int64_t now, std::string_view seconds) {
  const std::optional<int64_t> s = platform::LeadingDecimal(seconds, platform::Overflow::kRefuse);
  int64_t ms = 0, end = 0;
  if (!s || __builtin_mul_overflow(*s, 1000, &ms) || __builtin_add_overflow(now, ms, &end)) {
    platform::DebugLog("batch delay out of range\n");
    return std::nullopt;
  }
  return end;
}

}  // namespace

Batch::Batch(Clock clock) : clock_(clock ? std::move(clock) : Clock(platform::MonotonicMs)) {}

Batch::~Batch() { Close(); }

void Batch::Close() {
  reader_.reset();
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

int Batch::Open(const std::filesystem::path& path) {
  Close();
  command_line_.clear();
  delay_until_.reset();
  file_ = platform::OpenRegular(path, "r");
  if (file_ == nullptr) return 0;
  reader_ = std::make_unique<platform::LineReader>(file_);
  return 1;
}

int Batch::NextLine(std::string& out) {
  if (delay_until_ && clock_() < *delay_until_) return 0;
  delay_until_.reset();
  if (ParseLine() == 0) return 0;
  out = command_line_;
  return 1;
}

int Batch::ParseLine() {
  if (file_ == nullptr) return 0;
  std::string raw;
  bool ended = !reader_->Next(raw);
  std::string head, args;
  bool hasArgs = false;
  if (!ended) {
    if (raw.size() > kBatchLineMax) {
      // Cutting it would run a different command (a shortened path).
      platform::DebugLog("batch line too long\n");
      ended = true;
    }
    std::string line;
    for (char c : raw) {
      if (c == '\0') continue;
      line.push_back(static_cast<unsigned char>(c) == 0x94 ? '"' : c);
    }
    // Blanks and letter case are folded in the command word only: a path
    // keeps its blanks and its case, trimmed at its ends like every argument.
    const size_t comma = line.find(',');
    for (char c : std::string_view(line).substr(0, comma)) {
      if (c != ' ') head.push_back(c);
    }
    head = platform::ToLower(head);
    if (comma != std::string::npos) {
      hasArgs = true;
      size_t start = comma + 1;
      while (true) {
        const size_t next = line.find(',', start);
        args.append(
            platform::Trim(std::string_view(line).substr(start, next == std::string::npos ? next : next - start)));
        if (next == std::string::npos) break;
        args.push_back(',');
        start = next + 1;
      }
    }
  }
  if (!ended) {
    // The keyword is looked for in the command word only: a path holding the
    // letters of a keyword must not change the command.
    for (const BatchKeyword& k : kBatchKeywords) {
      size_t at = head.find(k.keyword);
      if (at == std::string::npos) continue;
      char debug[600];
      std::snprintf(debug, sizeof debug, "found = %s iFunction %d\n", k.keyword, k.code);
      platform::DebugLog(debug);
      BuildLine(head.substr(at) + (hasArgs ? "," + args : std::string()), k.code);
      return 1;
    }
  }
  platform::DebugLog("batch close file\n");
  Close();
  return 0;
}

void Batch::BuildLine(std::string_view text, int code) {
  char debug[1200];
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view before = text.substr(0, comma);
    std::string_view after = text.substr(comma + 1);
    command_line_ = std::string(before) + "," + std::to_string(code) + "," + std::string(after);
    if (code == kBatchDelayCode) delay_until_ = DelayEnd(clock_(), after);
    std::snprintf(debug, sizeof debug, "Batch do   len %d  orglen %d  ptr %.*s - %.*s \n", static_cast<int>(comma),
                  static_cast<int>(text.size()), static_cast<int>(before.size()), before.data(),
                  static_cast<int>(after.size()), after.data());
  } else {
    command_line_ = std::string(text) + "," + std::to_string(code) + ",";
    std::snprintf(debug, sizeof debug, "Batch do   len %d  orglen %d  ptr %.*s \n", static_cast<int>(text.size()),
                  static_cast<int>(text.size()), static_cast<int>(text.size()), text.data());
  }
  platform::DebugLog(debug);
}

}  // namespace nelvo
