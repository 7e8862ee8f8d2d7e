/*
 * Builds the text of a value change dump from per-slot arrays and writes it through an export
 * file. Open writes the header and sets the wires to 0; Frame and BusReset then append time stamps
 * and level changes, and Close puts the file in place. They share a running time and the last
 * written level of six wires, so a frame continues from wherever the one before it, or a reset,
 * left the bus. Output gathers in one buffer, and a failed write is remembered until Close reports
 * it.
 */
#include "nelvo/backend/compiler/vcd_writer.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo {

namespace {

// Checked after each append, so the buffer can pass this size by one piece before it is written.
// Level changes are only four characters each, too small for a library call apiece.
constexpr size_t kFlushBytes = 1 << 16;
constexpr uint32_t kResetSlots = 4096;

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#if defined(_WIN32)
  // Windows takes the result first and the time second, POSIX the other way round.
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  char buf[64];
  // The classic 24-character form: "Wed Jun 30 21:49:08 1993".
  if (std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm) == 0) return "";
  return buf;
}

}  // namespace

VcdSignals VcdSignals::From(const VcdNames& n) {
  VcdSignals s;
  // A character once given stays; the six main wires fall back to defaults.
  auto pick = [](const VcdNames::Id& id, char& out) {
    if (id.c != 0) out = id.c;
  };
  pick(n.nrziDataChar, s.nrzi);
  pick(n.logicalDataChar, s.logical);
  pick(n.clockChar, s.clock);
  pick(n.clockTxEnaChar, s.clockEn);
  pick(n.dataTxEnaChar, s.txEn);
  pick(n.dataTxOrChar, s.txOr);
  pick(n.bootChar, s.boot);
  pick(n.frameSyncChar, s.frameSync);
  pick(n.parityStartChar, s.paritySync);
  // Without the element the presence defaults stand: no boot wire, but both sync wires.
  if (n.element) {
    s.bootPresent = n.bootChar.present;
    s.frameSyncPresent = n.frameSyncChar.present;
    s.paritySyncPresent = n.parityStartChar.present;
  }
  s.nrziName = n.nrziData;
  s.logicalName = n.logicalData;
  s.clockName = n.clock;
  s.clockEnName = n.clockTxEna;
  s.txEnName = n.dataTxEna;
  s.txOrName = n.dataTxOr;
  s.frameSyncName = n.frameStart;
  s.paritySyncName = n.paritySync;
  s.module = n.module;
  return s;
}

// With base folder B, an empty folder and name give B/traffic.vcd, and folder "vcd" with name
// "a.vcd" gives B/vcd/a.vcd. An absolute folder is used without B.
std::filesystem::path VcdFilePath(std::string_view folder, std::string_view name) {
  const std::string file = name.empty() ? std::string("traffic.vcd") : std::string(name);
  if (folder.empty()) return platform::BaseFolder() / platform::NativePath(file);
  std::filesystem::path dir = platform::NativePath(folder);
  if (dir.is_relative()) dir = platform::BaseFolder() / dir;
  return dir / platform::NativePath(file);
}

void CreateVcdFolder(const std::filesystem::path& path) {
  // Both sides are normalized before they are compared: a folder such as base/x/../../c would
  // otherwise give a relative path starting with "x" and pass as lying below the base.
  const std::filesystem::path base = platform::BaseFolder().lexically_normal();
  const std::filesystem::path dir = path.parent_path().lexically_normal();
  const auto rel = dir.lexically_relative(base);
  if (rel.empty() || *rel.begin() == ".." || platform::Exists(dir)) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
}

// Also puts a file in place that was never closed explicitly. The result is lost here, so a caller
// that needs it calls Close itself.
VcdWriter::~VcdWriter() { Close(); }

void VcdWriter::Text(std::string_view s) {
  // Lines end with CR LF as in every file the analyzer writes.
  size_t from = 0;
  for (size_t nl = s.find('\n'); nl != std::string_view::npos; nl = s.find('\n', from)) {
    out_.append(s.substr(from, nl - from));
    out_ += "\r\n";
    from = nl + 1;
  }
  out_.append(s.substr(from));
  if (out_.size() >= kFlushBytes) Flush();
}

void VcdWriter::Flush() {
  if (file_ != nullptr && !out_.empty()) {
    if (std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) failed_ = true;
  }
  // Emptied even after a failed write, so that the buffer cannot grow without end; failed_ keeps
  // the news.
  out_.clear();
}

void VcdWriter::Stamp(double t) {
  // "\n#%.0f\n": to_chars with a precision rounds as printf does, faster.
  char buf[400];
  // 400 characters hold any finite double: the largest has 309 digits before the point. Only the
  // printed figure is rounded, never time_, so slots of 40690.1 ps print as 40690, 81380 and,
  // after ten, 406901 without drift.
  const auto r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 0);
  if (r.ec != std::errc()) return;
  out_ += "\r\n#";
  out_.append(buf, r.ptr);
  out_ += "\r\n";
  if (out_.size() >= kFlushBytes) Flush();
}

void VcdWriter::Change(char id, int level) {
  const char line[4] = {level ? '1' : '0', id, '\r', '\n'};
  out_.append(line, 4);
  if (out_.size() >= kFlushBytes) Flush();
}

bool VcdWriter::Open(const std::filesystem::path& path, const VcdSignals& signals, double slotPs,
                     uint32_t clockEdgePs, std::string_view date) {
  Close();
  // The exports' rule: a device or a pipe is written as it is, a file aside
  // and renamed into place when whole. A pipe nobody reads is refused rather
  // than waited for, so the compile never hangs in the open.
  target_ = std::make_unique<platform::ExportFile>(path, false);
  file_ = target_->file();
  if (file_ == nullptr) {
    target_.reset();
    return false;
  }
  failed_ = false;
  sig_ = signals;
  slotPs_ = slotPs;
  edgePs_ = clockEdgePs;
  time_ = 0;
  parity_.Reset();
  // Must agree with the zeros written below: Frame writes a wire only when its level differs from
  // these.
  nrzi_ = logical_ = txEn_ = txOr_ = clock_ = clockEn_ = 0;

  const std::string when = date.empty() ? LocalDate() : std::string(date);
  Text("\n$date\n\t" + when + "\n$end\n");
  Text("\n$timescale\n    1 ps\n$end\n");
  Text("\n\n$scope module " + sig_.module + " $end\n\n\n");
  // With the default signals the first line reads "$var wire 1 ! sw_data $end".
  auto var = [this](char id, const std::string& name) { Text(std::string("$var wire 1 ") + id + " " + name + " $end\n"); };
  var(sig_.nrzi, sig_.nrziName);
  var(sig_.logical, sig_.logicalName);
  var(sig_.clock, sig_.clockName);
  var(sig_.clockEn, sig_.clockEnName);
  var(sig_.txEn, sig_.txEnName);
  var(sig_.txOr, sig_.txOrName);
  // Optional wires are declared under the same flags that guard their changes, so no change names
  // an undeclared identifier.
  if (sig_.bootPresent) var(sig_.boot, "sb_BootSeq");
  if (sig_.frameSyncPresent) var(sig_.frameSync, sig_.frameSyncName);
  if (sig_.paritySyncPresent) var(sig_.paritySync, sig_.paritySyncName);
  Text("\n$upscope $end\n");
  Text("\n$enddefinitions $end\n");
  Text("\n#0\n");
  Text("\n$dumpvars\n");
  for (char id : {sig_.nrzi, sig_.logical, sig_.clock, sig_.clockEn, sig_.txEn, sig_.txOr}) Change(id, 0);
  if (sig_.bootPresent) Change(sig_.boot, 0);
  if (sig_.frameSyncPresent) Change(sig_.frameSync, 0);
  if (sig_.paritySyncPresent) Change(sig_.paritySync, 0);
  Text("\n$end\n");
  Text("\n#0\n");
  for (char id : {sig_.nrzi, sig_.logical, sig_.txEn, sig_.txOr, sig_.clock, sig_.clockEn}) Change(id, 0);
  return true;
}

void VcdWriter::Frame(const uint8_t* data, const uint8_t* driven, const uint8_t* txor, const uint8_t* clockLevel,
                      const uint8_t* clockEnable, uint32_t rows, uint32_t cols, bool wrongParity) {
  if (file_ == nullptr) return;
  const uint64_t slots = static_cast<uint64_t>(rows) * cols;
  // Row 45, first column: slot 90 for 2 columns. A frame of fewer than 46 rows ends before it.
  const uint64_t paritySlot = static_cast<uint64_t>(cols) * 45;
  // The data array holds the frame element's parity flag in the PAR slot;
  // the bus carries the computed bit.
  const uint8_t par = static_cast<uint8_t>(
      parity_.Frame(data, rows, cols, wrongParity ? BusParity::Par::kInverted : BusParity::Par::kComputed) ^
      (wrongParity ? 1 : 0));
  // Writes a wire only when its level changes, and remembers the new level for later slots and
  // frames.
  auto follow = [this](int& level, int want, char id) {
    if (level != want) {
      level = want;
      Change(id, want);
    }
  };
  for (uint64_t s = 0; s < slots; ++s) {
    Stamp(time_);
    const bool parity = sig_.paritySyncPresent && s == paritySlot;
    const bool sync = sig_.frameSyncPresent && s == 0;
    if (parity) Change(sig_.paritySync, 1);
    if (sync) Change(sig_.frameSync, 1);
    // NRZI: a 1 toggles the data line, a 0 leaves it. From level 0, the bits 1, 1, 0, 1 give 1, 0,
    // 0, 1, and the 0 writes no change for that wire.
    if (s == paritySlot ? par : data[s]) {
      follow(logical_, 1, sig_.logical);
      nrzi_ ^= 1;
      Change(sig_.nrzi, nrzi_);
    } else {
      follow(logical_, 0, sig_.logical);
    }
    follow(txEn_, driven[s] ? 1 : 0, sig_.txEn);
    follow(txOr_, txor[s] ? 1 : 0, sig_.txOr);
    // The edge offset must not exceed the slot length, or the stamps would run backwards.
    Stamp(time_ + edgePs_);
    follow(clock_, clockLevel[s] ? 1 : 0, sig_.clock);
    follow(clockEn_, clockEnable[s] ? 1 : 0, sig_.clockEn);
    time_ += slotPs_;
    // The sync wires fall at the slot's end, which makes their pulses one slot wide. The next slot
    // stamps this same time again.
    Stamp(time_);
    if (parity) Change(sig_.paritySync, 0);
    if (sync) Change(sig_.frameSync, 0);
  }
}

// Sends a logical 1 in every slot, so the data line toggles each time. The clock toggles once per
// slot too, and the even count brings both back to their levels from before the reset. The levels
// are kept in the shared fields, so the next frame writes only what differs from them.
void VcdWriter::BusReset() {
  if (file_ == nullptr) return;
  // A fixed length, whatever the reset element asked for.
  for (uint32_t s = 0; s < kResetSlots; ++s) {
    Stamp(time_);
    if (logical_ == 0) {
      logical_ = 1;
      Change(sig_.logical, 1);
    }
    nrzi_ ^= 1;
    Change(sig_.nrzi, nrzi_);
    if (txEn_ == 0) {
      txEn_ = 1;
      Change(sig_.txEn, 1);
    }
    Stamp(time_ + edgePs_);
    clock_ ^= 1;
    Change(sig_.clock, clock_);
    if (clockEn_ == 0) {
      clockEn_ = 1;
      Change(sig_.clockEn, 1);
    }
    time_ += slotPs_;
  }
  // Its slots belong to no frame; an even number of toggles keeps the level.
  parity_.Between(kResetSlots);
}

bool VcdWriter::Close() {
  // With nothing open, repeats the last outcome; true if no file was ever opened.
  if (file_ == nullptr) return !failed_;
  // Flushed before the error check, so that a failure in the last piece still prevents the commit.
  Flush();
  if (std::ferror(file_) != 0) failed_ = true;
  file_ = nullptr;
  // A file that failed a write never replaces what stands at the name.
  if (!failed_ && !target_->Commit()) failed_ = true;
  // Released only after the commit; file_ was borrowed from this object and is already cleared.
  target_.reset();
  return !failed_;
}

}  // namespace nelvo
