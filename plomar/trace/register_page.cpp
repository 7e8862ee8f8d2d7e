/*
 * Turns the captured registers of a device into texts and small views, and reads some of those
 * texts back into numbers. Arrays picks the parallel vectors of one history; both the last-value
 * cells and the access menu search them with LatestRegisterAccess up to a frame bound. The wording
 * of the device rows and menu items is also a format: DeviceNumberOfRow and ParseAccessItem find
 * their numbers by its words and punctuation, so text and parser must change together. The
 * mismatch functions share the choice kept in iRegSearch, which SearchMismatches sets and
 * StepMismatch relies on.
 */
#include "plomar/trace/register_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "platform/files.h"
#include "plomar/model/module1.h"

namespace plomar {

namespace {

// Views into one register's vectors, where the same index means the same access. Nothing is
// copied, so the struct must not outlive the register.
struct HistoryArrays {
  const std::vector<uint8_t>& values;
  const std::vector<uint32_t>& frames;
  const std::vector<uint32_t>* blocks;  // BRA histories only
};

HistoryArrays Arrays(const KTRRegister& reg, RegisterHistory history) {
  switch (history) {
    case RegisterHistory::CWWrite: return {reg.CWWriteValue, reg.CWWriteFrame, nullptr};
    case RegisterHistory::CWRead: return {reg.CWReadValue, reg.CWReadFrame, nullptr};
    case RegisterHistory::BRAWrite: return {reg.BRAWriteValue, reg.BRAWriteFrame, &reg.BRAWriteBlock};
    case RegisterHistory::BRARead:
    default: return {reg.BRAReadValue, reg.BRAReadFrame, &reg.BRAReadBlock};
  }
}

// Accesses whose value, frame (and block word) are all there.
size_t Count(const HistoryArrays& h) {
  size_t n = std::min(h.values.size(), h.frames.size());
  if (h.blocks != nullptr) n = std::min(n, h.blocks->size());
  return n;
}

bool IsWrite(RegisterHistory history) {
  return history == RegisterHistory::CWWrite || history == RegisterHistory::BRAWrite;
}

// Works byte by byte and keeps the length, so a position found in the upper-case copy is valid in
// the original text too. The cast to unsigned char is needed because toupper is undefined for
// negative values other than EOF.
std::string RegisterPageUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The leading signed number of the piece of `text` that starts right after
// `key` (sought in the upper-case copy) and ends before the first `stop`
// after it (the end of the text when stop is 0).
std::optional<int64_t> RegisterPageNumberAfter(std::string_view text, const std::string& upper, const char* key, char stop) {
  // The key must be given in upper case, and only its first occurrence counts. A stop character
  // that is missing lets the piece run to the end of the text.
  const size_t at = upper.find(key);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + std::char_traits<char>::length(key);
  const size_t to = stop == 0 ? std::string::npos : upper.find(stop, from);
  const std::string_view piece = text.substr(from, to == std::string::npos ? std::string_view::npos : to - from);
  return static_cast<int64_t>(Module1::LeadingDecimal(piece));
}

std::string Hex2(uint8_t v) { return "0x" + Module1::CHex(v); }

}  // namespace

// ---- Register rows ----

std::optional<RegisterHistory> HistoryOfColumn(int column) {
  if (column < 2 || column > 5) return std::nullopt;
  return static_cast<RegisterHistory>(column);
}

std::string RegisterIndexText(size_t index) {
  std::string digits = std::to_string(index);
  // The test also protects the subtraction, which is unsigned and would wrap for an index of seven
  // digits or more; such an index is shown unpadded.
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits;
}

std::string RegisterAddressText(uint32_t address) {
  if (address <= 0xFFFF) return "0x" + Module1::CHex16(address);
  // Above four digits no zero is put in front (0x10000, not 0x010000).
  char digits[16];
  std::snprintf(digits, sizeof digits, "%X", address);
  return std::string("0x") + digits;
}

std::optional<uint8_t> LastRegisterValue(const KTRRegister& reg, RegisterHistory history, uint32_t bound) {
  const HistoryArrays h = Arrays(reg, history);
  // The number of values goes into the search because the index that comes back is used on the
  // values.
  const int64_t k = LatestRegisterAccess(h.frames, bound, h.values.size());
  if (k < 0) return std::nullopt;
  return h.values[static_cast<size_t>(k)];
}

std::string LastRegisterValueText(const KTRRegister& reg, RegisterHistory history, uint32_t bound) {
  const auto v = LastRegisterValue(reg, history, bound);
  return v ? Hex2(*v) : std::string();
}

RegisterRowTexts RegisterRow(const KTRRegister& reg, size_t index, uint32_t bound) {
  RegisterRowTexts row;
  row[0] = RegisterIndexText(index);
  row[1] = RegisterAddressText(reg.Address);
  // The column number doubles as the RegisterHistory value, so the enumerators and the column
  // order must stay in step.
  for (int c = 2; c < kRegisterColumns; ++c) {
    row[static_cast<size_t>(c)] = LastRegisterValueText(reg, static_cast<RegisterHistory>(c), bound);
  }
  return row;
}

// ---- Device choice and frame bound ----

std::vector<std::string> RegisterDeviceRows(const TraceModel& model) {
  std::vector<std::string> rows;
  for (uint8_t n = 1; n <= 11; ++n) {
    const int8_t d = model.GetSlaveID(n);
    if (d < 0) continue;
    const Device& dev = model.CapturedDevices[static_cast<size_t>(d)];
    std::string id;
    for (uint8_t b : {dev.SCP_DevID_0, dev.SCP_DevID_1, dev.SCP_DevID_2, dev.SCP_DevID_3, dev.SCP_DevID_4,
                      dev.SCP_DevID_5})
      id += Module1::CHex(b);
    rows.push_back("Slave " + std::to_string(n) + " : Ea=0x" + id);
  }
  return rows;
}

std::optional<uint8_t> DeviceNumberOfRow(std::string_view text) {
  // The number stands from the sixth character up to the first colon.
  const size_t colon = text.find(':');
  // A colon before position 5 would make the length below wrap. In "Slave 3 : Ea=0x..." the colon
  // is at 8, so the three characters " 3 " are read and give 3.
  if (colon == std::string_view::npos || colon < 5) return std::nullopt;
  return static_cast<uint8_t>(Module1::LeadingDecimal(text.substr(5, colon - 5)));
}

int8_t DeviceOfRow(const TraceModel& model, std::string_view text) {
  const auto number = DeviceNumberOfRow(text);
  return number ? model.GetSlaveID(*number) : int8_t{-1};
}

uint32_t TypedBound(std::string_view text) { return static_cast<uint32_t>(Module1::LeadingDecimal(text)); }

CommittedBound CommitBound(const std::string& text, int64_t lastFrame) {
  CommittedBound out{text, 0, false};
  if (text.empty()) {
    out.text = std::to_string(lastFrame);
    out.rewritten = true;
  }
  // The upper limit is applied before the lower one, so the bound ends at 0 even if lastFrame is
  // negative: an empty field with lastFrame -1 becomes "-1", then "0". With lastFrame 50, a typed
  // 99 becomes "50".
  int64_t v = static_cast<int64_t>(Module1::LeadingDecimal(out.text));
  if (v > lastFrame) {
    v = lastFrame;
    out.text = std::to_string(v);
    out.rewritten = true;
  }
  if (v < 0) {
    v = 0;
    out.text = "0";
    out.rewritten = true;
  }
  out.bound = static_cast<uint32_t>(v);
  return out;
}

// ---- Access history menu ----

std::string AccessItemText(const TraceModel& model, const KTRRegister& reg, RegisterHistory history, size_t i) {
  // The index is not checked here: i must be below Count for this history, as the menu loop
  // ensures.
  const HistoryArrays h = Arrays(reg, history);
  const uint32_t frame = h.frames[i];
  const char* verb = IsWrite(history) ? "written" : "read";
  bool suspicious = false;
  if (h.blocks != nullptr) {
    suspicious = ((*h.blocks)[i] & 0x80U) != 0;
  } else {
    // Refused, or acknowledged by nobody (a frame the capture lacks too).
    const FrameContent* f = frame < model.Frames.size() ? &model.Frames[frame] : nullptr;
    suspicious = f == nullptr || !f->Command || f->Command->NAK != 0 || f->Command->ACK == 0;
  }
  std::string text = Hex2(h.values[i]) + " was " + (suspicious ? "suspiciously " : "") + verb + " in frame " +
                     std::to_string(frame);
  if (h.blocks != nullptr) {
    // The low seven bits hold the stream and the bits from 8 up the block, counted from 0. The
    // word 0x0185 gives stream 5 and block 2, and its bit 7 marks the access suspicious.
    const uint32_t word = (*h.blocks)[i];
    text += " (stream " + std::to_string(word & 0x7FU) + ", BRA block " + std::to_string((word >> 8) + 1) + ")";
  }
  return text;
}

HistoryMenu AccessHistoryMenu(const TraceModel& model, const KTRRegister& reg, RegisterHistory history,
                              uint32_t bound) {
  const HistoryArrays h = Arrays(reg, history);
  const size_t n = Count(h);
  HistoryMenu menu;
  menu.items = {"Number of access : " + std::to_string(n), "-"};
  // The window of kMaxHistoryItems accesses that ends with the latest one
  // at or before the bound; it starts with the first access when fewer lie
  // up to the bound, so a short history is listed whole.
  const size_t upTo = static_cast<size_t>(LatestRegisterAccess(h.frames, bound, n) + 1);
  // With 2500 accesses and 1500 of them up to the bound, items 500 to 1499 are listed and 1000 +
  // 500 are left out. If none lies up to the bound, upTo is 0 and the list starts at the first
  // access.
  menu.first = upTo > kMaxHistoryItems ? upTo - kMaxHistoryItems : 0;
  menu.end = std::min(n, menu.first + kMaxHistoryItems);
  for (size_t i = menu.first; i < menu.end; ++i) menu.items.push_back(AccessItemText(model, reg, history, i));
  const size_t left = n - (menu.end - menu.first);
  if (left > 0) {
    // Names no frame, so choosing it moves nothing.
    menu.inert = static_cast<int64_t>(menu.items.size());
    menu.items.push_back(std::to_string(left) + " more accesses not listed: move the bound to reach them");
  }
  return menu;
}

std::optional<AccessTarget> ParseAccessItem(std::string_view text) {
  const size_t at = text.find("frame");
  if (at == std::string_view::npos) return std::nullopt;
  AccessTarget target;
  // Skips "frame" and the space after it. The min keeps substr from throwing when the text ends
  // right after the word.
  target.frame = static_cast<uint32_t>(Module1::LeadingDecimal(text.substr(std::min(text.size(), at + 6))));
  // The parenthesis alone tells a BRA access from a control-word one. "0x1F was written in frame
  // 120 (stream 5, BRA block 2)" gives frame 120, stream 5, block 2; without the parenthesis only
  // the frame is set.
  if (text.find('(') == std::string_view::npos) return target;
  const std::string upper = RegisterPageUpper(text);
  const auto stream = RegisterPageNumberAfter(text, upper, "STREAM", ',');
  const auto block = RegisterPageNumberAfter(text, upper, "BLOCK", ')');
  // A BRA item lacking either number is rejected whole, so no target with a half-filled position
  // gets out.
  if (!stream || !block) return std::nullopt;
  target.bra = true;
  target.stream = *stream;
  target.block = *block;
  return target;
}

int64_t FindStreamEntry(const std::vector<std::string>& entries, uint8_t device, int64_t stream) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string upper = RegisterPageUpper(entries[i]);
    const auto number = RegisterPageNumberAfter(entries[i], upper, "SLAVE", '(');
    const auto k = RegisterPageNumberAfter(entries[i], upper, "STREAM", 0);
    // Comparing numbers rather than text keeps stream 1 from matching an entry for stream 12. The
    // first matching entry wins.
    if (number && k && static_cast<uint8_t>(*number) == device && *k == stream) return static_cast<int64_t>(i);
  }
  return -1;
}

// ---- Read/write mismatches ----

const std::vector<uint32_t>* MismatchList(const Device& device, int64_t choice) {
  // The pointer leads to the device's own vector, so it is valid only as long as the device. Any
  // other choice means no search.
  switch (choice) {
    case 1: return &device.iRegCW;
    case 2: return &device.iRegBRA;
    case 3: return &device.iRegAll;
    default: return nullptr;
  }
}

MismatchView SearchMismatches(Device& device, int64_t choice) {
  // Stored before the list is looked up, so a choice without a list is remembered too and makes
  // StepMismatch return nothing.
  device.iRegSearch = choice;
  MismatchView view;
  view.choice = choice;
  const std::vector<uint32_t>* list = MismatchList(device, choice);
  if (list == nullptr) return view;
  // May change the list, so its size is read only afterwards; the pointer taken above still leads
  // to the same member.
  device.CompareRegValues(choice);
  if (list->empty()) return view;
  view.enabled = true;
  // The scroll value counts from 0 while the label counts from 1: four mismatches give maximum 3
  // and label "1/4".
  view.maximum = static_cast<int64_t>(list->size()) - 1;
  view.label = "1/" + std::to_string(list->size());
  return view;
}

MismatchView RememberedMismatches(Device& device) { return SearchMismatches(device, device.iRegSearch); }

std::optional<MismatchStep> StepMismatch(const Device& device, int64_t value) {
  const std::vector<uint32_t>* list = MismatchList(device, device.iRegSearch);
  // The sign is tested before the cast, which would turn a negative value into a huge index. For a
  // list of four, value 2 gives "3/4" and the third entry.
  if (list == nullptr || value < 0 || static_cast<size_t>(value) >= list->size()) return std::nullopt;
  return MismatchStep{std::to_string(value + 1) + "/" + std::to_string(list->size()),
                      (*list)[static_cast<size_t>(value)]};
}

// ---- Export ----

int64_t FileSaveRegisters(const TraceModel& model, int64_t device, const std::filesystem::path& file) {
  if (file.empty()) return -1;
  // The device is looked up before anything is written: without one an
  // existing file stays as it was.
  if (device < 0 || static_cast<size_t>(device) >= model.CapturedDevices.size()) return -2;
  // A device or a pipe chosen as the file is never replaced by one.
  if (!platform::CanWriteFile(file)) return -2;
  const Device& d = model.CapturedDevices[static_cast<size_t>(device)];
  try {
    std::string text = "// Register content of slave " + std::to_string(d.Address) + " (EA=0x";
    for (uint8_t b : {d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5})
      text += Module1::CHex(b);
    text += ")\r\n// Address, CW Write, CW Read, BRA Write, BRA Read\r\n";
    for (size_t i = 0; i < d.CapturedRegisters.size(); ++i) {
      const RegisterRowTexts row = RegisterRow(d.CapturedRegisters[i], i, d.iRegEndFrame);
      text += row[1];
      // A history without a value adds an empty field, so the columns stay aligned:
      // "0x0040,0x1F,,," for a register with only a control-word write. The index in row[0] is
      // left out.
      for (int c = 2; c < kRegisterColumns; ++c) text += "," + row[static_cast<size_t>(c)];
      text += "\r\n";
    }
    // Opened only once the whole text is built, so an exception while building it comes before any
    // output.
    platform::AtomicFile out(file);
    if (!out.Write(text)) return -2;
    return out.Commit() ? 0 : -2;
  } catch (const std::exception&) {
    return -2;
  }
}

}  // namespace plomar
