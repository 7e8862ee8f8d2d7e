#pragma once
// Turns one detected stream of a captured trace into its PCM sample words and
// flow values, or its packed PDM bits, by following the stream's slot map
// frame by frame. Runs on the extraction worker; the window reads only the
// progress values until the worker has ended.
#include <atomic>
#include <cstdint>
#include <string>

#include "plomar/model/stream.h"
#include "plomar/trace/frame_list.h"

namespace plomar::ui {
class Thread;
}

namespace plomar {

struct ExtractionProgress {
  // Scale and position of the progress bar, in units of 512 frames.
  std::atomic<int64_t> iFrameMaximum{0};
  std::atomic<int64_t> iFrameUpdate{0};
  // Data lane of the stream last extracted.
  std::atomic<int64_t> iStreamLane{0};
  // When set, the walk gives the program lock up every few thousand frames.
  ui::Thread* Worker = nullptr;
};

// Bits a frame may give one stream at most.
inline constexpr int64_t kMaxStreamBitsPerFrame = 4097;
// Owner code (bits 0-3 of a slot-map cell) of the two flow-control bits.
inline constexpr uint32_t kFlowOwnerCode = 9;

// True for the frame a clock pause inserts behind a clock-stop write (a
// WRITE of SCP_Ctrl with bit 1 set and no NAK in frame j - 1, to a device
// or a group of them): every slot 0,
// so its control word is 0 and its static sync lost. It is no frame of any
// stream: it carries no stream bits and takes no place in a slot pattern.
// A frame of the script played after the write is not one.
bool IsStoppingFrame(const FrameList& frames, int64_t j);

// Both empty the stream's arrays, walk frames [iStartFrame, iEndFrame) of the
// stream's lane and set the stream's flag to 1 after a complete walk, or 0
// when a frame, row word or map cell is missing (what was stored stays).
// `address` is the bus address whose SSP bit realigns the stream. A
// stopping frame within the range is passed over.
void ExtractPCM(const FrameList& frames, uint8_t address, Stream& stream, ExtractionProgress& progress);
void ExtractPDM(const FrameList& frames, uint8_t address, Stream& stream, ExtractionProgress& progress);

// The extraction worker's body: PCM for samples wider than one bit, PDM
// otherwise, skipped when the stream is already extracted. True when the
// stream holds its samples afterwards.
bool ExtractStreamSamples(const FrameList& frames, uint8_t address, Stream& stream,
                          ExtractionProgress& progress);

// The message of a failed extraction: "An error happened during the sample
// extraction", and for a stream whose frames run past the trace the range.
std::string ExtractionFailureText(const FrameList& frames, const Stream& stream);

}  // namespace plomar
