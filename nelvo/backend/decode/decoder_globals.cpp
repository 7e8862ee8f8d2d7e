/*
 * Holds the single program-wide instance of each value that the decoding thread publishes.
 */
#include "nelvo/backend/decode/decoder_globals.h"

namespace nelvo {

TraceTime TraceEndTime;
TraceTime TraceStartTime;
std::atomic<uint32_t> HistoryCount{0};
std::atomic<int> ShownHistoryIndex{-1};
DecoderStatistics g_decoderStats;
// Zeroed as static storage; 12 devices x 15 ports fill 0..179, leaving 180 for the user entry.
std::atomic<double> ChannelSampleCount[181];
std::atomic<uint8_t> PortChannelMask[180];
std::atomic<int> ActivePortCount{0};
std::atomic<uint8_t> PortFlowModes[180];
std::atomic<uint32_t> ViewReloadFlags{0};

}  // namespace nelvo
