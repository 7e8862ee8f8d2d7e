// Sample extraction of a captured 48 x 8 stream at 12.288 MHz (32,000 frames
// a second of bus time) and the PDM decimation filter on 8 channels, against
// real time; with /usr/bin/python3 and scipy present, the same bits through
// scipy.signal.lfilter for comparison.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/stream_samples.h"

using namespace plomar;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  // 48 rows x 8 columns; the stream takes columns 2-7 of every row: six
  // channels of 16-bit samples, 288 bits a frame.
  constexpr int kFrames = 320'000;  // 10 s of bus time
  FrameList frames;
  uint32_t seed = 1;
  for (int f = 0; f < kFrames; ++f) {
    FrameContent& frame = frames.PrepareNext();
    frame.Rows = 48;
    frame.Columns = 8;
    frame.Bits.resize(48);
    for (size_t r = 0; r < 48; ++r) {
      seed = seed * 1664525U + 1013904223U;
      frame.Bits.Set(r, static_cast<uint16_t>(seed >> 24));
    }
    frames.Publish();
  }
  Stream s;
  s.iFrameRows = 48;
  s.iFrameCols = 8;
  s.iNbrOfFrames = 1;
  s.iSampleLength = 16;
  s.iNbrOfChannels = 6;
  s.iEndFrame = kFrames;
  std::vector<uint32_t> map(48 * 8 + 1, 0);
  for (int slot = 0; slot < 48 * 8; ++slot) map[static_cast<size_t>(slot)] = slot % 8 >= 2 ? 1 : 0;
  s.iFrameBits = FrameImage(std::move(map));

  ExtractionProgress progress;
  auto start = std::chrono::steady_clock::now();
  ExtractPCM(frames, 1, s, progress);
  double t = Seconds(start);
  std::printf("PCM extraction: %.0f frames/s, %.1f x real time (target 5 x), %zu words\n", kFrames / t,
              kFrames / t / 32000.0, s.iSamplesPCM.size());

  // 8 PDM channels, 10 s at 3.072 MHz: 246 M bits.
  constexpr int kBits = 30'720'000;
  Stream pdm;
  pdm.iSampleLength = 1;
  pdm.iNbrOfChannels = 8;
  pdm.fSampleRate = 3072.0;
  pdm.iSamplesPDM.resize(kBits / 32 * 8);
  for (auto& w : pdm.iSamplesPDM) w = (seed = seed * 1664525U + 1013904223U);
  StreamSamples view;
  view.Open(pdm);
  view.ExtractPDMSamples(pdm);
  start = std::chrono::steady_clock::now();
  view.BuildSamples(1);
  t = Seconds(start);
  const double bits_per_s = 8.0 * kBits / t;
  std::printf("LPF6, 8 channels: %.1f M bits/s, %.2f x real time (target 1 x)\n", bits_per_s / 1e6,
              bits_per_s / (8.0 * 3.072e6));

  const char* script =
      "/usr/bin/python3 -c \"import time,numpy as np; from scipy import signal; "
      "b=[1.1102849272685203e-06,-6.082405527207514e-06,1.438536263392034e-05,-1.8825463577271734e-05,"
      "1.438536263392034e-05,-6.082405527207514e-06,1.1102849272685203e-06]; "
      "a=[1.0,-5.910948606578007,14.560406487962437,-19.13191250692104,14.142791069780339,-5.576727423607548,"
      "0.9163909803843129]; x=np.where(np.random.rand(8,3072000)>0.5,0.5,-0.5); t=time.perf_counter(); "
      "y=signal.lfilter(b,a,signal.lfilter(b,a,x,axis=1),axis=1)[:,::64]; "
      "print('%.1f' % (8*3072000/(time.perf_counter()-t)/1e6))\" 2>/dev/null";
  if (FILE* p = popen(script, "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, p) != nullptr) {
      const double scipy = std::atof(line);
      std::printf("scipy.signal.lfilter (double precision): %.1f M bits/s; LPF6 / scipy = %.2f\n", scipy,
                  bits_per_s / 1e6 / scipy);
    }
    pclose(p);
  }
  bench::PrintPeak("stream samples", kFrames);
  return 0;
}
