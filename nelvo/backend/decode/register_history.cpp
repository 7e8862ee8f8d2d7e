/*
 * Records register images and the snapshots that refer to them, and loads them back for views.
 * RecordDevice and RecordPort append an image, put its offset into current_ and mark the snapshot
 * pending; Commit then writes it to the index file. HistoryReader::Load compares a snapshot's
 * offsets with those of the one loaded before, reads the images that differ and derives the port
 * definitions. Create has to come before recording and OpenRead before reading, and Close ends
 * either use.
 */
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/le_bytes.h"

#include <bit>
#include <cstring>

#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

ChannelDefinition g_channelDefinitions[kChannelDefinitionCount];
std::atomic<uint8_t> UserDataConfigEnable{0};
std::mutex ChannelDefinitionsMutex;

namespace {

constexpr int kPortWordLength = 5;  // register 0x03



}  // namespace

ChannelDefinition DeriveChannelDefinition(const RegisterImage& port, int device) {
  const uint8_t* r = port.bytes;
  ChannelDefinition def;
  def.derived = 1;
  def.one = 1;
  const uint8_t state = r[kPortBankState];
  for (int i = 0; i < 3; ++i) def.bankBits[i] = (state >> i) & 1;
  const int b = def.activeBank();
  // The banked parameters sit in pairs of neighbouring registers, so adding b picks the active
  // bank's one. State byte 4 sets only bankBits[2], so b is 1 and the channel mask comes from
  // r[9].
  def.channelMask = r[8 + b];
  def.channelCount = static_cast<uint32_t>(std::popcount(def.channelMask));
  def.enable = def.channelMask != 0;
  // One byte holds both positions: 0x3A means start 3 and stop 10.
  def.hStart = r[20 + b] >> 4;
  def.hStop = r[20 + b] & 15;
  // The register holds the length minus one, so 0x17 gives 24.
  def.sampleLength = (r[kPortWordLength] & 0x3F) + 1u;
  def.packingMode = r[22 + b] & 1;
  def.groupCount = static_cast<uint8_t>((r[10 + b] & 3) + 1);
  // High byte from r[14 + b], low byte from r[12 + b], again stored minus one: 0x01 and 0xFF give
  // 512.
  const uint32_t sampleCtrl = uint32_t{r[14 + b]} * 256 + r[12 + b] + 1;
  // The packing mode decides how the same registers are read. In mode 0, r[18 + b] is the high
  // byte of a 16-bit block offset, and the interval is multiplied by the group count: 2 groups of
  // 64 give 128. Otherwise it is a separate sub-block offset and the interval stands alone.
  if (def.packingMode == 0) {
    def.blockOffset = uint32_t{r[18 + b]} * 256 + r[16 + b];
    def.subBlockOffset = 0;
    def.interval = def.groupCount * sampleCtrl;
  } else {
    def.blockOffset = r[16 + b];
    def.subBlockOffset = r[18 + b];
    def.interval = sampleCtrl;
  }
  def.lane = r[24 + b] & 7;  // the 3-bit Lane Control field
  def.flowMode = r[kPortControl] & 3;
  def.dataMode = (r[kPortControl] >> 2) & 3;
  def.device = static_cast<uint8_t>(device);
  return def;
}

bool RegisterHistory::Create(const std::filesystem::path& folder) {
  // Closing first commits a pending snapshot to the old files, before the counters and current_
  // are reset for the new ones.
  Close();
  bin_ = platform::OpenOwnFile(folder / tmpname::kHistoryBin, "w+b");
  idx_ = platform::OpenOwnFile(folder / tmpname::kHistoryIndex, "w+b");
  // A snapshot is 800 bytes and nearly every message may write one: the
  // files are written in large pieces, by threads of their own.
  for (std::FILE* f : {bin_, idx_}) {
    // setvbuf must come before any other operation on the stream, so it is done before the writers
    // are attached.
    if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  }
  binOut_.Attach(bin_);
  idxOut_.Attach(idx_);
  binBytes_ = 0;
  count_ = 0;
  full_ = false;
  pending_ = false;
  current_ = HistorySnapshot{};
  std::memset(pendingPorts_, 0, sizeof pendingPorts_);
  // committed_.images is not cleared; a count of 0 tells that no snapshot stands behind those
  // images.
  committed_.count = 0;
  committed_.bankMask = 0;
  std::memset(committed_.changed, 0, sizeof committed_.changed);
  return IsOpen();
}

bool RegisterHistory::OpenRead(const std::filesystem::path& folder) {
  Close();
  bin_ = platform::OpenRegular(folder / tmpname::kHistoryBin, "rb");
  idx_ = platform::OpenRegular(folder / tmpname::kHistoryIndex, "rb");
  pending_ = false;
  count_ = SnapshotCountOnDisk();
  return IsOpen();
}

void RegisterHistory::Close() {
  // The order matters: Commit still needs the attached writer, and the writers must let go of the
  // files before fclose.
  Commit();
  binOut_.Detach();
  idxOut_.Detach();
  if (bin_ != nullptr) std::fclose(bin_);
  if (idx_ != nullptr) std::fclose(idx_);
  bin_ = idx_ = nullptr;
}

void RegisterHistory::Flush() {
  Commit();
  FlushWritten();
}

bool RegisterHistory::failed() { return binOut_.failed() || idxOut_.failed(); }

std::optional<WriteFailure> RegisterHistory::failure() {
  if (binOut_.failed()) return WriteFailure{tmpname::kHistoryBin, binOut_.error()};
  if (idxOut_.failed()) return WriteFailure{tmpname::kHistoryIndex, idxOut_.error()};
  return std::nullopt;
}

void RegisterHistory::FlushWritten() {
  if (binOut_.IsAttached()) {
    // Both flushes are started before either is waited for, so the two files can be written at the
    // same time.
    binOut_.BeginFlush();
    idxOut_.BeginFlush();
    binOut_.EndFlush();
    idxOut_.EndFlush();
    return;
  }
  if (bin_ != nullptr) std::fflush(bin_);
  if (idx_ != nullptr) std::fflush(idx_);
}

RegisterHistory::Ticket RegisterHistory::HandOverWritten() {
  if (!binOut_.IsAttached()) {
    // With no writers attached the flush is done on the spot and a zero ticket is returned.
    FlushWritten();
    return {};
  }
  return {binOut_.BeginFlush(), idxOut_.BeginFlush()};
}

bool RegisterHistory::Written(const Ticket& t) { return binOut_.Written(t.bin) && idxOut_.Written(t.idx); }

bool RegisterHistory::Append(const RegisterImage& image, uint64_t& offset) {
  if (!IsOpen() || full_) return false;
  // With the default limit the last image accepted starts at 0xFFFFFFE0, which still fits a 32-bit
  // snapshot word. Once set, full_ stays set until the next Create.
  if (binBytes_ + kHistoryImageSize > limit_) {
    full_ = true;
    platform::DebugLog("register history full: no further changes recorded\n");
    return false;
  }
  offset = binBytes_;
  binOut_.Put(image.bytes, kHistoryImageSize);
  binBytes_ += kHistoryImageSize;
  return true;
}

void RegisterHistory::RecordDevice(int device, const RegisterImage& image) {
  if (device < 0 || device >= kBusDevices) return;
  uint64_t offset = 0;
  // When nothing was appended, current_ keeps the old offset and so still names an image that is
  // in the file.
  if (!Append(image, offset)) return;
  current_.words[SnapScpWord(device)] = static_cast<uint32_t>(offset);
  TakeSnapshot();
}

void RegisterHistory::RecordPort(int device, int port, const RegisterImage& image) {
  if (device < 0 || device >= kBusDevices || port < 0 || port >= kDevicePorts) return;
  uint64_t offset = 0;
  if (!Append(image, offset)) return;
  current_.words[SnapPortWord(device, port)] = static_cast<uint32_t>(offset);
  if (keepPorts_) {
    // Device 5, port 3 is bit 78, that is bit 14 of word 1. The 180 ports fit the 192 bits of the
    // three words.
    const int c = device * kDevicePorts + port;
    pendingImages_[c] = image;
    pendingPorts_[c / 64] |= uint64_t{1} << (c % 64);
  }
  TakeSnapshot();
}

// Only current_ changes here, so several calls before a Commit end up as one snapshot. The offset
// words are left alone, which makes each snapshot complete in itself rather than a list of
// differences.
void RegisterHistory::TakeSnapshot() {
  if (!IsOpen() || full_) return;
  const LastRegisterAccess& a = g_lastRegisterAccess;
  uint32_t* w = current_.words;
  w[0] = 0;
  w[kSnapFrameCounter] = a.frameCounter;
  w[2] = 0;
  w[kSnapAccessDeviceMask] = a.accessDeviceMask;
  w[kSnapPreviousBankMask] = a.previousBankMask;
  w[kSnapBankMask] = a.currentBankMask;
  w[kSnapTimeHigh] = a.timeHigh;
  w[kSnapTimeLow] = a.timeLow;
  pending_ = true;
}

void RegisterHistory::WriteSnapshot() {
  TakeSnapshot();
  Commit();
}

void RegisterHistory::Commit() {
  if (!pending_) return;
  // Cleared before the file check, so a snapshot without a file to go to is dropped and no longer
  // counted by count().
  pending_ = false;
  if (idx_ == nullptr) return;
  // The index words are little-endian on disk whatever the host, matching GetLe32 in ReadSnapshot.
  if constexpr (std::endian::native == std::endian::little) {
    idxOut_.Put(current_.words, kSnapshotSize);
  } else {
    uint8_t bytes[kSnapshotSize];
    for (size_t i = 0; i < kSnapshotWords; ++i) PutLe32(bytes + 4 * i, current_.words[i]);
    idxOut_.Put(bytes, sizeof bytes);
  }
  ++count_;
  if (keepPorts_) {
    // count_ has already been raised, so the snapshot these images belong to is number count - 1.
    committed_.count = count_;
    committed_.bankMask = current_.words[kSnapBankMask];
    for (int w = 0; w < 3; ++w) {
      // Each round handles the lowest set bit and then clears it: 0b1010 visits ports 1 and 3.
      // Only images recorded since the last commit are copied.
      for (uint64_t bits = pendingPorts_[w]; bits != 0; bits &= bits - 1) {
        const int c = w * 64 + std::countr_zero(bits);
        committed_.images[c] = pendingImages_[c];
      }
      // Bits are added, not assigned, because the reader may let several commits pass before it
      // clears them.
      committed_.changed[w] |= pendingPorts_[w];
      pendingPorts_[w] = 0;
    }
  }
}

uint32_t RegisterHistory::SnapshotCountOnDisk() {
  if (idx_ == nullptr || fseeko(idx_, 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(idx_);
  // The division leaves out a snapshot that is only partly written: 2000 bytes count as 2.
  return size > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(size) / kSnapshotSize) : 0;
}

bool RegisterHistory::ReadSnapshot(uint32_t n, HistorySnapshot& out) {
  if (idx_ == nullptr) return false;
  if (fseeko(idx_, static_cast<off_t>(uint64_t{n} * kSnapshotSize), SEEK_SET) != 0) return false;
  uint8_t bytes[kSnapshotSize];
  // A number past the end gives a short read and so false, with out left untouched.
  if (std::fread(bytes, 1, sizeof bytes, idx_) != sizeof bytes) return false;
  for (size_t i = 0; i < kSnapshotWords; ++i) out.words[i] = GetLe32(bytes + 4 * i);
  return true;
}

bool RegisterHistory::ReadImage(uint64_t offset, RegisterImage& out) {
  if (bin_ == nullptr) return false;
  if (fseeko(bin_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out.bytes, 1, kHistoryImageSize, bin_) == kHistoryImageSize;
}

}  // namespace nelvo

namespace nelvo {

bool HistoryReader::Open(const std::filesystem::path& folder) {
  // An empty view has haveSnapshot false, which makes the first Load read every image.
  view_ = HistoryView{};
  return history_.OpenRead(folder);
}

bool HistoryReader::Load(uint32_t n) {
  HistorySnapshot snap;
  // Nothing in view_ has changed yet, so after a failed read the earlier snapshot stays current.
  if (!history_.ReadSnapshot(n, snap)) return false;
  // This refers into view_, so view_.snapshot may be replaced only after the loop has made its
  // comparisons.
  const HistorySnapshot& prev = view_.snapshot;
  const bool first = !view_.haveSnapshot;
  // The XOR leaves a bit for each device whose bank differs: 0b0101 against 0b0100 reloads the
  // ports of device 0. The first load sets all bits.
  const uint32_t bankChanged = first ? ~0u : (snap.words[kSnapBankMask] ^ prev.words[kSnapBankMask]);
  for (int d = 0; d < kBusDevices; ++d) {
    RegisterImage& scp = view_.scp[d];
    const uint32_t scpOffset = snap.words[SnapScpWord(d)];
    if (first || scpOffset != prev.words[SnapScpWord(d)]) {
      // An unreadable image becomes a blank one and the load goes on. The loaded mark is added
      // afterwards, since replacing the image would drop it.
      if (!history_.ReadImage(scpOffset, scp)) scp = RegisterImage{};
      scp.AddFlags(kImageLoaded);
    } else {
      scp.SetFlags(scp.Flags() & ~kImageLoaded);
    }
    for (int p = 0; p < kDevicePorts; ++p) {
      RegisterImage& port = view_.ports[d][p];
      const int w = SnapPortWord(d, p);
      const bool reload = first || snap.words[w] != prev.words[w] || (bankChanged & (1u << d));
      view_.portReloaded[d][p] = reload;
      if (reload) {
        if (!history_.ReadImage(snap.words[w], port)) port = RegisterImage{};
        defs_[d * kDevicePorts + p] = DeriveChannelDefinition(port, d);
        port.AddFlags(kImageLoaded);
      } else {
        port.SetFlags(port.Flags() & ~kImageLoaded);
      }
    }
  }
  view_.snapshot = snap;
  view_.haveSnapshot = true;
  return true;
}

}  // namespace nelvo
