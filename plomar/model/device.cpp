/*
 * Turns the register image of a captured port into a list of streams, and keeps the access history
 * of the registers seen on a device. CreateStream decodes the active bank, ends the running stream
 * when the configuration differs, and gives the new one a frame image if the shared cell budget
 * allows. ExtractBRARegisters adds the accesses carried by the blocks of port 0 to the history,
 * which CompareRegValues searches for registers whose values disagree. Extraction therefore has to
 * come before modes 2 and 3, and the done flags keep either step from running again until they are
 * cleared.
 */
#include "plomar/model/device.h"

#include <atomic>
#include <string>
#include <unordered_map>

#include "platform/services.h"
#include "plomar/model/module1.h"

namespace plomar {

// ---- Stream detection ----

namespace {
std::atomic<int64_t> g_image_budget{kMaxStreamImageCellsTotal};
std::atomic<bool> g_refusal_noted{false};

// Everything the frame image of a detected stream is made from.
bool SameFrameLayout(const Stream& a, const Stream& b) {
  // A field that changes the image has to be compared here, or a stream would be handed the image
  // of another layout. Lane, data mode and colour are left out, so streams that differ just there
  // still share.
  return a.iFrameCols == b.iFrameCols && a.iFrameRows == b.iFrameRows && a.iSampleInterval == b.iSampleInterval &&
         a.iPortEnable == b.iPortEnable && a.iPortFlowMode == b.iPortFlowMode &&
         a.iBlockPackingMode == b.iBlockPackingMode && a.iSampleLength == b.iSampleLength &&
         a.iBlockGroupCount == b.iBlockGroupCount && a.iSubBlockOffset == b.iSubBlockOffset &&
         a.iBlockOffset == b.iBlockOffset && a.iHStart == b.iHStart && a.iHStop == b.iHStop && a.ID == b.ID;
}

// One note for each run of refused images, not one per stream.
void NoteImageRefused(int64_t cells) {
  // exchange sets the flag and returns its old value in one step, so the first refusal of a run is
  // the one that gets logged.
  if (g_refusal_noted.exchange(true)) return;
  platform::DebugLog("Stream detection: frame images reached their total of " + std::to_string(StreamImageBudget()) +
                     " cells; a stream needing " + std::to_string(cells) + " more cells is kept without image");
}
}  // namespace

int64_t StreamImageBudget() { return g_image_budget.load(); }
void SetStreamImageBudget(int64_t cells) { g_image_budget.store(cells); }

void DataPort::CreateStream(uint32_t frame, uint8_t columns, uint16_t rows, uint32_t busFrequency, int64_t mode) {
  const auto& r = Register;
  // Only banks 0 and 1 exist; any other value would index past the image.
  const size_t b = (Bank & 1U) != 0 ? 0x30 : 0x20;

  Stream candidate;
  candidate.iStartFrame = frame;
  candidate.iFrameCols = columns;
  candidate.iFrameRows = rows;
  candidate.Mode = mode;
  candidate.Enable = 1;
  candidate.iPortFlowMode = r[0x02] & 0x03;
  candidate.iPortDataMode = static_cast<uint8_t>((r[0x02] & 0x0C) / 4);
  // Stored minus one: a field of 0x17 gives a length of 24.
  candidate.iSampleLength = (r[0x03] & 0x3F) + 1;
  candidate.iNbrOfChannels = 0;
  for (int bit = 0; bit < 8; ++bit) candidate.iNbrOfChannels += static_cast<int64_t>(Module1::Bit_Test(r[b], bit));
  candidate.iPortEnable = r[b];
  candidate.iBlockGroupCount = (r[b + 1] & 0x3F) + 1;
  // The two interval bytes hold a count minus one, high byte at b + 3: high 1 and low 0xFF with a
  // group count of 1 give 256 + 255 + 1 = 512. The result is at least 1, so the division by it
  // below is defined.
  candidate.iSampleInterval = candidate.iBlockGroupCount * (r[b + 3] * 256 + r[b + 2] + 1);
  candidate.iBlockPackingMode = r[b + 7] & 0x01;
  candidate.iHStart = (r[b + 6] & 0xF0) >> 4;
  candidate.iHStop = r[b + 6] & 0x0F;
  // Start 15 with stop 0 stands for the whole row: with 4 columns it becomes 0 to 3.
  // PresetPortRegisters writes 0xF0, which decodes to this pair, when the library describes no
  // such port.
  if (candidate.iHStart == 15 && candidate.iHStop == 0) {
    candidate.iHStart = 0;
    candidate.iHStop = static_cast<int64_t>(columns) - 1;
    candidate.iSimplifiedPort = 1;
  }
  // Mode 0 joins both offset bytes into one 16-bit block offset; mode 1 keeps them as two 8-bit
  // offsets. Bytes 2 and 1 at b + 4 and b + 5 give 258 in mode 0, but 2 and 1 in mode 1.
  if (candidate.iBlockPackingMode == 0) {
    candidate.iBlockOffset = r[b + 5] * 256 + r[b + 4];
    candidate.iSubBlockOffset = 0;
  } else {
    candidate.iBlockOffset = r[b + 4];
    candidate.iSubBlockOffset = r[b + 5];
  }
  candidate.iDataLane = r[b + 8] & 0x07;
  // The group count is also a factor of iSampleInterval, so it cancels out: a busFrequency of
  // 12288000 and 512 slots per group give 24576 / 512 = 48.
  candidate.fSampleRate = (0.002 * busFrequency) * static_cast<double>(candidate.iBlockGroupCount) /
                          static_cast<double>(candidate.iSampleInterval);
  candidate.SlotColor = Module1::GetSlotColor();

  // Only a stream that still runs can go on; after an ended stream the same
  // configuration starts a new one, so no frames fall between streams.
  if (!Streams.empty() && Streams.back().iEndFrame == 0) {
    Stream& last = Streams.back();
    if (candidate.Compare(last) == 0) return;
    last.iEndFrame = frame;
  }
  // Comes after the running stream was ended, so a port with all its channels switched off closes
  // its stream and opens none.
  if (candidate.iNbrOfChannels <= 0) return;

  Streams.emplace_back();
  Stream& s = Streams.back();
  s.CopyFrom(candidate);
  // The returns below may leave the stream in the list without an image, so image and frame count
  // are emptied first.
  s.iFrameBits.clear();
  s.iNbrOfFrames = 0;
  s.BuildPayloadDataBlock();
  const int64_t frame_bits = static_cast<int64_t>(s.iFrameCols) * s.iFrameRows;
  if (frame_bits == 0) return;
  // Frames until the sample pattern lines up with the frame start again. For 48 rows of 2 columns
  // and an interval of 512, a common divisor of 32 gives 16 frames: 16 x 96 = 1536 bits, exactly 3
  // intervals.
  const int64_t frames = s.iSampleInterval / Module1::PGCD(frame_bits, s.iSampleInterval);
  // The frame count is cast to 16 bits further down, so a larger one would be cut; the second test
  // bounds the size of a single image.
  if (frames > 0xFFFF || frame_bits * frames > kMaxStreamImageCells) return;
  const int64_t cells = frame_bits * frames;
  // A port that comes back to an earlier layout (a sweep, a damaged trace
  // toggling its registers) shares that stream's image.
  for (auto it = Streams.rbegin() + 1; it != Streams.rend(); ++it) {
    // The search runs from the newest earlier stream backwards. Streams kept without image have
    // nothing to share and are passed over.
    if (it->iNbrOfFrames == frames && !it->iFrameBits.empty() && SameFrameLayout(*it, s)) {
      s.iFrameBits = it->iFrameBits;
      s.iNbrOfFrames = static_cast<uint16_t>(frames);
      return;
    }
  }
  auto fill = [&](std::vector<uint32_t>& image) {
    s.BuildChannel(image, s.iFrameCols, static_cast<int64_t>(s.iFrameRows) * frames);
  };
  const bool built = FrameImage::TryBuild(s.iFrameBits, cells + 1, StreamImageBudget(), fill);
  if (!built) {
    NoteImageRefused(cells + 1);
    return;
  }
  // A built image ends the run of refusals, so the next refusal is logged again. Sharing an
  // earlier image returns before this point and leaves the flag as it was.
  g_refusal_noted.store(false);
  s.iNbrOfFrames = static_cast<uint16_t>(frames);
}

void DataPort::TerminateStreams(uint32_t frame) {
  for (Stream& s : Streams) {
    // An end frame of 0 marks a running stream; streams that ended earlier keep their own end.
    if (s.iEndFrame == 0) s.iEndFrame = frame;
  }
}

// ---- Lookups ----

DataPort* Device::FindPort(uint8_t number) {
  for (DataPort& port : Ports) {
    if (port.Number == number) return &port;
  }
  return nullptr;
}

KTRRegister& Device::CapturedRegister(uint32_t address) {
  for (KTRRegister& reg : CapturedRegisters) {
    if (reg.Address == address) return reg;
  }
  // Appending can move the entries, so references returned by earlier calls must not be used
  // afterwards.
  CapturedRegisters.emplace_back();
  CapturedRegisters.back().Address = address;
  return CapturedRegisters.back();
}

bool Device::SameProduct(const Device& other) const {
  return SCP_DevID_1 == other.SCP_DevID_1 && SCP_DevID_2 == other.SCP_DevID_2 && SCP_DevID_3 == other.SCP_DevID_3 &&
         SCP_DevID_4 == other.SCP_DevID_4;
}

Device* FindDeviceByAddress(std::vector<Device>& devices, uint8_t address) {
  for (Device& device : devices) {
    if (device.Address == address) return &device;
  }
  return nullptr;
}

const Device* FindLibraryDevice(const std::vector<Device>& library, const Device& captured) {
  for (const Device& device : library) {
    if (device.SameProduct(captured)) return &device;
  }
  return nullptr;
}

void PresetPortRegisters(DataPort& port, const Device& captured, const std::vector<Device>& library) {
  for (const Device& device : library) {
    if (!device.SameProduct(captured)) continue;
    for (const DataPort& described : device.Ports) {
      // A matching library device without this port does not end the search: the next device of
      // the same product is tried.
      if (described.ID != port.Number) continue;
      for (int k = 0; k < kPortRegisterCount; ++k) {
        port.Register[0x20 + k] = described.PortRegPreset[k];
        port.Register[0x30 + k] = described.PortRegPreset[k];
      }
      return;
    }
  }
  port.Register[0x26] = 0xF0;
  port.Register[0x36] = 0xF0;
}

// ---- Register accesses of BRA blocks ----

void Device::ExtractBRARegisters() {
  if (flgBRAExtracted != 0) return;
  const DataPort* port = FindPort(0);
  if (port != nullptr) {
    // Index of the first history entry of each address; new entries go last.
    std::unordered_map<uint32_t, size_t> index;
    // Walking backwards lets the lowest index win, as in CapturedRegister: for an address held at
    // 2 and 5, the 2 is stored last.
    for (size_t i = CapturedRegisters.size(); i-- > 0;) index[CapturedRegisters[i].Address] = i;
    auto history = [&](uint32_t address) -> KTRRegister& {
      // The size before the append is the index the new entry gets. Indices are kept rather than
      // pointers because the vector moves its entries as it grows.
      auto [it, added] = index.try_emplace(address, CapturedRegisters.size());
      if (added) {
        CapturedRegisters.emplace_back();
        CapturedRegisters.back().Address = address;
      }
      return CapturedRegisters[it->second];
    };
    for (size_t s = 0; s < port->Streams.size(); ++s) {
      const Stream& stream = port->Streams[s];
      for (size_t b = 0; b < stream.BRABlocks.size(); ++b) {
        const BRABlockView block = stream.BRABlocks[b];
        // A block cut short has no address to record.
        if (block.Header.size() < 6) continue;
        const uint8_t byte0 = block.Header[0];
        if ((byte0 & 0xC0) == 0) continue;
        const int target = (byte0 & 0x3C) / 4;
        // Target 15 reaches every device, 12 and 13 reach groups 1 and 2. A first byte of 0xF2
        // holds target 48 / 4 = 12 with the write bit set: a write to group 1.
        const bool mine = target == Address || target == 15 || ((target == 12 || target == 13) && target - 11 == Group);
        if (!mine) continue;
        const bool write = (byte0 & 0x02) != 0;
        const uint32_t start = (static_cast<uint32_t>(block.Header[2]) << 24) |
                               (static_cast<uint32_t>(block.Header[3]) << 16) |
                               (static_cast<uint32_t>(block.Header[4]) << 8) | block.Header[5];
        // With a wrong header checksum the address itself may be wrong, so the block is dropped.
        // Damaged data is still recorded, but marked as suspect.
        if (Module1::GetCRC(block.Header) != block.HeaderCRC) continue;
        // 8 is the ACK bit alone, so a NAK or NotReady bit beside it also makes the block suspect.
        const bool suspect = block.HeaderResponse != 8 || Module1::GetCRC(block.DataBytes) != block.DataCRC;
        // Stream 2, block 3, suspect gives 2 + 128 + 768 = 898. Seven bits hold the stream, so
        // stream 130 shows as 2 as well.
        const uint32_t tag = static_cast<uint32_t>(s & 0x7F) + (suspect ? 128U : 0U) + 256U * static_cast<uint32_t>(b);
        const auto frame = static_cast<uint32_t>(block.Frame);
        for (size_t k = 0; k < block.DataBytes.size(); ++k) {
          // Addresses past 0xFFFFFFFF wrap to their low 32 bits.
          KTRRegister& reg = history(start + static_cast<uint32_t>(k));
          if (write) {
            // Value, frame and tag are pushed together, so one index fits all three lists.
            reg.BRAWriteValue.push_back(block.DataBytes[k]);
            reg.BRAWriteFrame.push_back(frame);
            reg.BRAWriteBlock.push_back(tag);
          } else {
            reg.BRAReadValue.push_back(block.DataBytes[k]);
            reg.BRAReadFrame.push_back(frame);
            reg.BRAReadBlock.push_back(tag);
          }
        }
      }
    }
  }
  // Set even when the device has no port 0; later calls then return at once.
  flgBRAExtracted = 1;
}

// ---- Read-back comparison ----

int64_t LatestRegisterAccess(const std::vector<uint32_t>& frames, uint32_t end, size_t count) {
  // List order decides, searched from the end: frames 3, 7, 12 with end 9 give index 1. The
  // smaller of both sizes keeps the index valid in the value list too.
  for (size_t k = std::min(count, frames.size()); k-- > 0;) {
    if (frames[k] <= end) return static_cast<int64_t>(k);
  }
  return -1;
}

namespace {

// Value of the latest access at or before end, or -1.
int64_t Latest(const std::vector<uint8_t>& values, const std::vector<uint32_t>& frames, uint32_t end) {
  const int64_t k = LatestRegisterAccess(frames, end, values.size());
  // Values run from 0 to 255, so -1 cannot be mistaken for one.
  return k < 0 ? -1 : values[static_cast<size_t>(k)];
}

}  // namespace

void Device::CompareRegValues(int64_t mode) {
  if (mode == 1 || mode == 2) {
    int64_t& done = mode == 1 ? flgRegCWDone : flgRegBRADone;
    std::vector<uint32_t>& list = mode == 1 ? iRegCW : iRegBRA;
    if (done != 0) return;
    list.clear();
    for (size_t j = 0; j < CapturedRegisters.size(); ++j) {
      const KTRRegister& reg = CapturedRegisters[j];
      const int64_t w = mode == 1 ? Latest(reg.CWWriteValue, reg.CWWriteFrame, iRegEndFrame)
                                  : Latest(reg.BRAWriteValue, reg.BRAWriteFrame, iRegEndFrame);
      const int64_t r = mode == 1 ? Latest(reg.CWReadValue, reg.CWReadFrame, iRegEndFrame)
                                  : Latest(reg.BRAReadValue, reg.BRAReadFrame, iRegEndFrame);
      // A register without both a write and a read up to iRegEndFrame is no mismatch. The list
      // holds indices into CapturedRegisters, not addresses.
      if (w >= 0 && r >= 0 && w != r) list.push_back(static_cast<uint32_t>(j));
    }
    done = 1;
    return;
  }
  if (mode != 3 || flgRegAllDone != 0) return;
  iRegAll.clear();
  for (size_t j = 0; j < CapturedRegisters.size(); ++j) {
    const KTRRegister& reg = CapturedRegisters[j];
    int64_t bw = Latest(reg.BRAWriteValue, reg.BRAWriteFrame, iRegEndFrame);
    int64_t br = Latest(reg.BRAReadValue, reg.BRAReadFrame, iRegEndFrame);
    const int64_t cw = Latest(reg.CWWriteValue, reg.CWWriteFrame, iRegEndFrame);
    const int64_t cr = Latest(reg.CWReadValue, reg.CWReadFrame, iRegEndFrame);
    bool mismatch = false;
    // A missing BRA value is replaced by the control word one, so a write on one path is checked
    // against a read on the other. A control word write of 5 and a BRA read of 7 is listed here,
    // while modes 1 and 2 each lack one side.
    if (br == -1 && cr >= 0) br = cr;
    if (br >= 0 && cr >= 0 && br != cr) mismatch = true;
    if (bw == -1 && cw >= 0) bw = cw;
    if (bw >= 0 && cw >= 0 && bw != cw) mismatch = true;
    if (bw >= 0 && br >= 0 && bw != br) mismatch = true;
    if (mismatch) iRegAll.push_back(static_cast<uint32_t>(j));
  }
  flgRegAllDone = 1;
}

}  // namespace plomar
