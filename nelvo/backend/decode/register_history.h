#pragma once
// Register history: every change of a device's SCP image or a data port's
// image is appended to history.bin (32-byte images) together with an 800-byte
// snapshot in history.idx that names, for every device and port, the newest
// image in force. An index record's history index picks the snapshot that
// applies to its message.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include "nelvo/backend/core/background_writer.h"
#include "nelvo/backend/core/write_failure.h"
#include "nelvo/backend/decode/bus_state.h"

namespace nelvo {

inline constexpr size_t kHistoryImageSize = 32;
inline constexpr size_t kSnapshotWords = 200;
inline constexpr size_t kSnapshotSize = kSnapshotWords * 4;
inline constexpr int kChannelDefinitionCount = 181;  // 180 ports + the user configuration
inline constexpr int kUserChannel = 180;

// Snapshot words.
inline constexpr int kSnapFrameCounter = 1;
inline constexpr int kSnapAccessDeviceMask = 3;
inline constexpr int kSnapPreviousBankMask = 4;
inline constexpr int kSnapBankMask = 5;
inline constexpr int kSnapTimeHigh = 6;
inline constexpr int kSnapTimeLow = 7;
inline constexpr int SnapPortWord(int device, int port) { return 8 + device * kDevicePorts + port; }
inline constexpr int SnapScpWord(int device) { return 188 + device; }

// Image-loaded mark that ReadRecord sets in a view image's change flags.
inline constexpr uint32_t kImageLoaded = 1u << 27;

// Transport parameters of one data channel, derived from a port image (or,
// for entry 180, set by the user's data configuration).
struct ChannelDefinition {
  uint8_t derived = 0;
  uint8_t enable = 0;
  uint8_t one = 0;
  uint8_t bankBits[3] = {};  // bits 0..2 of the bank state byte; [2] is the active bank
  uint32_t channelCount = 0;
  uint32_t channelMask = 0;
  uint32_t interval = 0;
  uint8_t hStart = 0;
  uint8_t hStop = 0;
  uint32_t blockOffset = 0;
  uint32_t sampleLength = 0;
  uint8_t packingMode = 0;
  uint8_t groupCount = 0;
  uint32_t subBlockOffset = 0;
  uint8_t lane = 0;
  uint8_t flowMode = 0;
  uint8_t dataMode = 0;
  uint8_t device = 0;

  uint8_t activeBank() const { return bankBits[2]; }
};

// The definition a port image gives in its active bank.
ChannelDefinition DeriveChannelDefinition(const RegisterImage& port, int device);

// Program-wide channel definitions; entry 180 is the user data configuration.
extern ChannelDefinition g_channelDefinitions[kChannelDefinitionCount];
// The user data configuration's enable flag as the windows read it (the
// strip's "Data Cfg" mark) while a decode may be resetting the definitions;
// the data-configuration page sets it with the entry, the reset clears it
// with the entry.
extern std::atomic<uint8_t> UserDataConfigEnable;
// Held while the definitions are cleared and while the user entry is read
// or written from another thread than the decoding one.
extern std::mutex ChannelDefinitionsMutex;

struct HistorySnapshot {
  uint32_t words[kSnapshotWords] = {};
};

// What a history reader has loaded: the snapshot, the images it names and
// the channel definitions derived from them.
struct HistoryView {
  HistorySnapshot snapshot;
  bool haveSnapshot = false;
  RegisterImage scp[kBusDevices];
  RegisterImage ports[kBusDevices][kDevicePorts];
  // Ports whose image was (re)loaded by the last ReadRecord.
  bool portReloaded[kBusDevices][kDevicePorts] = {};
};

inline constexpr int kHistoryPorts = kBusDevices * kDevicePorts;

// The port images that the newest committed snapshot names, for a reader in
// the decoding thread that must not read the files back.
struct CommittedPorts {
  uint32_t count = 0;     // snapshots committed
  uint32_t bankMask = 0;  // the snapshot's current bank mask
  RegisterImage images[kHistoryPorts];
  // Bit per port (device x 15 + port): its image changed in the commits
  // since the reader last cleared these bits.
  uint64_t changed[3] = {};
};

class RegisterHistory {
 public:
  RegisterHistory() = default;
  ~RegisterHistory() { Close(); }
  RegisterHistory(const RegisterHistory&) = delete;
  RegisterHistory& operator=(const RegisterHistory&) = delete;

  // Creates history.bin and history.idx anew in the folder.
  bool Create(const std::filesystem::path& folder);
  // Opens both files for reading.
  bool OpenRead(const std::filesystem::path& folder);
  void Close();
  void Flush();
  // Hands what was appended to the system, without committing the snapshot
  // held back.
  void FlushWritten();
  // FlushWritten without the wait: hands over, and tells later, never
  // waiting, whether what was handed over is in the files.
  struct Ticket {
    uint64_t bin = 0, idx = 0;
  };
  Ticket HandOverWritten();
  bool Written(const Ticket& ticket);
  bool IsOpen() const { return bin_ != nullptr && idx_ != nullptr; }
  // A write to either file failed (a full disk) since Create.
  bool failed();
  // Which one, with its errno; none when neither failed.
  std::optional<WriteFailure> failure();

  // Appends an image and stores its offset in the snapshot word; the
  // snapshot's frame, masks and time come from the last register access.
  // The snapshot is held back until Commit: a broadcast changes up to 180
  // images within one message, and only the snapshot in force when the
  // message ends can be named by an index record.
  void RecordDevice(int device, const RegisterImage& image);
  void RecordPort(int device, int port, const RegisterImage& image);
  // Takes the snapshot and appends it at once.
  void WriteSnapshot();
  // Appends the snapshot held back, if any. Flush and Close commit too.
  void Commit();

  // Number of snapshots, the one held back included (for a reader, the
  // number in the file); the newest is count() - 1.
  uint32_t count() const { return count_ + (pending_ ? 1 : 0); }
  uint64_t imageBytes() const { return binBytes_; }
  // history.bin offsets are 32-bit words in the snapshots: once the file
  // would pass that, no further change is recorded (the snapshots written so
  // far stay right). Settable for tests.
  void SetImageByteLimit(uint64_t limit) { limit_ = limit; }
  bool full() const { return full_; }

  // Keeps committedPorts() up to date from the next Create on.
  void KeepCommittedPorts(bool keep) { keepPorts_ = keep; }
  CommittedPorts& committedPorts() { return committed_; }

  // Reading.
  uint32_t SnapshotCountOnDisk();
  bool ReadSnapshot(uint32_t n, HistorySnapshot& out);
  bool ReadImage(uint64_t offset, RegisterImage& out);

 private:
  bool Append(const RegisterImage& image, uint64_t& offset);
  void TakeSnapshot();
  std::FILE* bin_ = nullptr;
  std::FILE* idx_ = nullptr;
  // The writers of a history being created.
  BackgroundWriter binOut_{1 << 20};
  BackgroundWriter idxOut_{1 << 20};
  uint64_t binBytes_ = 0;
  uint32_t count_ = 0;
  uint64_t limit_ = 0x100000000ull;
  bool full_ = false;
  bool pending_ = false;  // current_ differs from the last snapshot written
  HistorySnapshot current_;
  // Port images recorded since the last commit (bit per port), for
  // committed_.
  bool keepPorts_ = false;
  uint64_t pendingPorts_[3] = {};
  RegisterImage pendingImages_[kHistoryPorts];
  CommittedPorts committed_;
};

}  // namespace nelvo

namespace nelvo {

// Loads history snapshots for a view: the images each snapshot names and
// the channel definitions derived from them. The views share the
// program-wide definitions; the extraction keeps its own.
class HistoryReader {
 public:
  explicit HistoryReader(ChannelDefinition* definitions = g_channelDefinitions) : defs_(definitions) {}

  bool Open(const std::filesystem::path& folder);
  void Close() { history_.Close(); }
  bool IsOpen() const { return history_.IsOpen(); }
  uint32_t count() { return history_.SnapshotCountOnDisk(); }

  // Makes snapshot n current: reloads the images whose offsets changed (and
  // the ports of a device whose bank bit changed) and derives their
  // definitions. False when the snapshot cannot be read.
  bool Load(uint32_t n);

  const HistoryView& view() const { return view_; }
  const ChannelDefinition& definition(int channel) const { return defs_[channel]; }

 private:
  RegisterHistory history_;
  HistoryView view_;
  ChannelDefinition* defs_;
};

}  // namespace nelvo
