// The event search, the statistics rows and the context menu entries of the
// command lists.
#include <algorithm>
#include <cctype>
#include <optional>

#include "plomar/model/module1.h"
#include "plomar/trace/command_lists.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool Contains(std::string_view word, std::string_view key) { return word.find(key) != std::string_view::npos; }

// The decimal number right after the first `key` of the word; nullopt when no
// digit follows.
std::optional<int64_t> NumberAfter(std::string_view word, std::string_view key) {
  const size_t at = word.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = word.substr(at + key.size());
  if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest.front()))) return std::nullopt;
  int64_t value = 0;
  for (char c : rest) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    if (value > 1'000'000) return std::nullopt;  // far past any data port
    value = value * 10 + (c - '0');
  }
  return value;
}

bool WordMatches(std::string_view word, const FrameContent& frame, std::string_view name, std::string_view params) {
  if (!name.empty() && Contains(name, word)) return true;
  if (!params.empty() && Contains(params, word)) return true;
  const std::optional<CmdEvent> decoded = frame.Command ? std::optional<CmdEvent>(*frame.Command) : std::nullopt;
  const CmdEvent* cmd = decoded ? &*decoded : nullptr;
  if (const size_t at = word.find("GPI="); at != std::string_view::npos) {
    if (frame.GPI == (Module1::StringValue(word.substr(at + 4)) & 0xFF)) return true;
  }
  if (Contains(word, "ALERT")) return true;
  if (Contains(word, "ERR") && frame.Error != 0) return true;
  if (Contains(word, "SSP") && frame.SSP != 0) return true;
  if (cmd == nullptr) return false;
  if (Contains(word, "PREQ") && cmd->PREQ != 0) return true;
  if (Contains(word, "ACK") && cmd->ACK != 0) return true;
  if (Contains(word, "NAK") && cmd->NAK != 0) return true;
  if (Contains(word, "ENUM") && cmd->Type == 1) return true;
  if (Contains(word, "SHAPE") && cmd->Type == 4) return true;
  if (Contains(word, "PAGE") && cmd->Type == 5) return true;
  if (Contains(word, "DP=")) {
    const auto n = NumberAfter(word, "DP=");
    if (n && cmd->Type == 16 + *n) return true;
  }
  return false;
}

}  // namespace

void SearchEvents(TraceModel& model, std::string_view text) {
  model.iSearchResults.clear();
  const std::string upper = Upper(Trim(text));
  std::vector<std::string_view> words;
  for (size_t start = 0; start <= upper.size();) {
    size_t end = upper.find(' ', start);
    if (end == std::string::npos) end = upper.size();
    // Blanks in a row give no empty words.
    if (end > start) words.emplace_back(upper.data() + start, end - start);
    start = end + 1;
  }
  bool err = false, alert = false;
  for (auto w : words) {
    err = err || Contains(w, "ERR");
    alert = alert || Contains(w, "ALERT");
  }
  const std::vector<uint32_t>& candidates = alert ? model.iAlertID : err ? model.iErrorID : model.iFilteredID;
  const size_t frames = model.Frames.size();
  for (uint32_t f : candidates) {
    if (f >= frames) continue;
    const FrameContent& frame = model.Frames[f];
    std::string name, params;
    if (frame.Command) {
      const uint8_t code = frame.Command->Code;
      name = code == 0 ? "PING" : code == 2 ? "READ" : code == 3 ? "WRITE" : "";
      params = Upper(Trim(frame.Command->SummaryCMD()));
    }
    const bool all = std::all_of(words.begin(), words.end(),
                                 [&](std::string_view w) { return WordMatches(w, frame, name, params); });
    if (all) model.iSearchResults.push_back(f);
  }
}

// ---- Statistics ----

std::vector<StatRow> StatisticsRows(const TraceModel& model) {
  std::vector<StatRow> rows;
  const auto section = [&](std::string label) { rows.push_back({StatRowKind::Section, std::move(label), {}}); };
  const auto item = [&](std::string label, std::string value) {
    rows.push_back({StatRowKind::Item, std::move(label), std::move(value)});
  };
  const auto separator = [&] { rows.push_back({StatRowKind::Separator, {}, {}}); };
  using std::to_string;

  int64_t slaves = 0, streams = 0;
  for (const Device& d : model.CapturedDevices) {
    if (d.Address >= 1 && d.Address <= 11) ++slaves;
    for (const DataPort& p : d.Ports) streams += static_cast<int64_t>(p.Streams.size());
  }

  section("General");
  item("Frames", to_string(model.Frames.size()));
  item("Detected slaves", to_string(slaves));
  separator();
  section("Commands");
  item("PING", to_string(model.iNbrOfPing) + " (" + to_string(model.iNbrOfPingNak) + " got a NAK)");
  item("READ", to_string(model.iNbrOfRead) + " (" + to_string(model.iNbrOfReadNak) + " got a NAK and " +
                   to_string(model.iNbrOfReadNore) + " got a NORE)");
  item("WRITE", to_string(model.iNbrOfWrite) + " (" + to_string(model.iNbrOfWriteNak) + " got a NAK and " +
                    to_string(model.iNbrOfWriteNore) + " got a NORE)");
  separator();
  section("Events");
  for (size_t j = 0; j < 12; ++j) {
    const int64_t alerts = j < model.iNbrOfSlaveAlert.size() ? model.iNbrOfSlaveAlert[j] : 0;
    item("Slave " + to_string(j) + " alert", to_string(alerts));
  }
  item("SSP (PING or SCP_FrameCtrl)", to_string(model.iNbrOfSSP));
  item("Ping Requests (PREQ)", to_string(model.iNbrOfPREQ));
  if (!model.iPREQdelay.empty()) {
    uint32_t minimum = 1'000'000'000, maximum = 0;
    uint64_t sum = 0;
    for (uint32_t v : model.iPREQdelay) {
      maximum = std::max(maximum, v);
      minimum = std::min(minimum, v);
      sum += v;
    }
    const auto mean = static_cast<int64_t>(static_cast<double>(sum) / static_cast<double>(model.iPREQdelay.size()));
    item("PREQ service delay",
         "Min : " + to_string(minimum) + ", Avg : " + to_string(mean) + ", Max : " + to_string(maximum));
  }
  item("Bank 0 selection", to_string(model.iNbrOfBank0Select));
  item("Bank 1 selection", to_string(model.iNbrOfBank1Select));
  item("Frame shape change",
       to_string(model.iNbrOfShapeChange) + " (" + to_string(model.iShapes.size()) + " different shapes detected)");
  item("Memory page change", to_string(model.iNbrOfPageChange));
  item("Data port activation", to_string(streams));
  separator();
  section("Errors");
  item("Parity", to_string(model.iNbrOfParityError));
  item("Dynamic Sync", to_string(model.iNbrOfDynSyncError));
  item("Static Sync", to_string(model.iNbrOfStaticSyncError));
  item("Misplaced SSP", to_string(model.iNbrOfSSPError));
  item("Protocol", to_string(model.iNbrOfProtocolError));
  return rows;
}

// ---- Context menu ----

std::vector<std::string> CommandListMenuEntries(const TraceModel& model, int column, const FrameRowTexts* row) {
  static constexpr const char* kBitTexts[] = {"Wrong Parity bit",
                                              "Wrong computed Parity bit",
                                              "Wrong Static sync value",
                                              "Wrong computed Static sync value",
                                              "Wrong Dynamic sync value",
                                              "Wrong computed Dynamic sync value",
                                              "Incomplete enumeration sequence",
                                              "Illegal slave address assignment",
                                              "Slave address has already been assigned"};
  std::vector<std::string> entries;
  if (column == 1) {
    entries.emplace_back(kShowInGpiEntry);
    return entries;
  }
  if (column != 2 || row == nullptr || (*row)[2].empty()) return entries;
  const std::string_view id = Trim((*row)[0]);
  if (id.empty() ||
      !std::all_of(id.begin(), id.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return entries;
  if (id.size() > 10) return entries;
  const uint64_t frame = std::stoull(std::string(id));
  if (frame >= model.Frames.size()) return entries;
  const uint16_t code = model.Frames[frame].CommentCode;
  for (int bit = 0; bit <= 8; ++bit) {
    if (Module1::Bit_Test(code, bit) != 0) entries.emplace_back(kBitTexts[bit]);
  }
  if (Module1::Bit_Test(code, 9) != 0) {
    const size_t n = std::min(model.strError.size(), model.iErrorFrameID.size());
    for (size_t i = 0; i < n; ++i) {
      if (model.iErrorFrameID[i] == static_cast<int64_t>(frame)) entries.push_back(TraceModel::SspErrorText(model.strError[i]));
    }
  }
  return entries;
}

}  // namespace plomar
