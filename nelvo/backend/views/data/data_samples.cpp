/*
 * Reads sample blocks, scales their raw values to signed 32 bits, gathers them per channel and
 * computes a spectrum. CollectBlockSamples feeds a block into ChannelSamples between Begin and
 * End, and SpectrumLevels works on a channel's data from that table.
 */
#include "nelvo/backend/views/data/data_samples.h"

#include "nelvo/backend/decode/data_channel_files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/fft/fft.h"

namespace nelvo {

bool FftRadix2(std::complex<double>* data, std::size_t n) {
  if (data == nullptr || n == 0 || !std::has_single_bit(n)) return false;
  if (n == 1) return true;
  return platform::ForwardDft(data, n);
}

namespace {

bool ReadExact(std::FILE* f, uint8_t* out, size_t n) { return std::fread(out, 1, n, f) == n; }

}  // namespace

bool ReadSampleBlock(std::FILE* bin, uint64_t offset, SampleBlock& out) {
  out = SampleBlock{};
  if (bin == nullptr || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  if (std::fseek(bin, 0, SEEK_SET) != 0) return false;
  // fseek takes a long: walk there in steps so offsets past 2 GiB work too.
  uint64_t left = offset;
  while (left > 0) {
    // Steps of at most 1 GiB fit a 32-bit long.
    const long step = static_cast<long>(std::min<uint64_t>(left, 0x40000000));
    if (std::fseek(bin, step, SEEK_CUR) != 0) return false;
    left -= static_cast<uint64_t>(step);
  }
  uint8_t head[2];
  if (!ReadExact(bin, head, 2)) return false;
  // The head is a 12-bit count, low byte first, below a 4-bit size code: bytes 03 21 mean 259
  // entries with size code 2.
  const int sizeCode = head[1] >> 4;
  const int count = (head[1] & 0xF) << 8 | head[0];
  out.entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SampleEntry e;
    e.sizeCode = sizeCode;
    uint8_t b[4 + 16];
    const size_t bytes = 4 + static_cast<size_t>(e.valueBytes());
    if (!ReadExact(bin, b, bytes)) return false;
    e.descriptor = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    // Bytes of a wide value are still read, so the next entry starts at the right place; its value
    // stays 0.
    if (!e.wide()) {
      for (int k = 0; k < e.valueBytes(); ++k) e.value |= uint32_t{b[4 + k]} << (8 * k);
    }
    out.entries.push_back(e);
  }
  return true;
}

int32_t ScaleSampleTo32(const SampleEntry& e) {
  // A 0 becomes 0x7FFFFFFF, the positive end, and a 1 wraps to 0x80000000, the negative end.
  if (e.sizeCode == kOneBitSizeCode) return static_cast<int32_t>(e.value + 0x7FFFFFFFu);
  const int shift = 8 * (3 - std::clamp(e.sizeCode, 0, 3));
  // Signed by its width, then with its sign bit at bit 31.
  return static_cast<int32_t>(static_cast<uint32_t>(SampleSignedAtWidth(e.value, e.sizeCode)) << shift);
}

int64_t TraceDisplacement(int32_t scaled, int64_t gain, int64_t rowHeight) {
  // The product is formed in 128 bits so a large gain cannot overflow it. A scaled 0x40000000 with
  // gain 2 and height 100 gives 50.
  const __int128 d = static_cast<__int128>(scaled) * gain * rowHeight / (static_cast<__int128>(1) << 32);
  return static_cast<int64_t>(d);
}

ChannelSamples::ChannelSamples() : values_(size_t(kChannels) * kCapacity) {}

void ChannelSamples::Begin(uint32_t request) {
  // Old values and the available count stay; the latter changes at End.
  std::fill(std::begin(counts_), std::end(counts_), 0u);
  request_ = request;
  stopped_ = false;
}

void ChannelSamples::Add(int channel, double value) {
  if (stopped_ || channel < 0 || channel >= kChannels) return;
  const uint32_t n = ++counts_[channel];
  // Tested after counting, so with a request of 100 it is sample 101 that stops the pass.
  if (n > request_) stopped_ = true;
  if (n <= kCapacity) values_[size_t(channel) * kCapacity + n - 1] = {value, 0.0};
}

void ChannelSamples::End() { available_ = *std::max_element(std::begin(counts_), std::end(counts_)); }

void CollectBlockSamples(const SampleBlock& block, ChannelSamples& samples) {
  for (const SampleEntry& e : block.entries) {
    if (samples.stopped()) return;
    if (e.wide() || e.channel() >= ChannelSamples::kChannels) continue;
    samples.Add(e.channel(), SampleFraction(e));
  }
}

std::vector<int32_t> SpectrumLevels(const std::complex<double>* samples, std::size_t n, std::size_t points) {
  if (points == 0 || !std::has_single_bit(points)) return {};
  // The window of the last size, kept per thread: the panels redraw
  // spectra of one size over and over.
  thread_local std::vector<double> window;
  if (window.size() != points) {
    window.resize(points);
    for (std::size_t j = 0; j < points; ++j)
      window[j] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(j) / double(points));
  }
  std::vector<std::complex<double>> x(points);
  // Samples past the transform size are ignored, and missing ones stay zero.
  const std::size_t used = samples == nullptr ? 0 : std::min(n, points);
  for (std::size_t j = 0; j < used; ++j) x[j] = {samples[j].real() * window[j], 0.0};
  FftRadix2(x.data(), points);
  // A sine of amplitude 1 through the Hann window peaks at 0 dB.
  const double ref = 20 * std::log10(double(points)) - 12.0412;
  std::vector<int32_t> levels(points);
  for (std::size_t k = 0; k < points; ++k) {
    const double m = std::abs(x[k]);
    // Keeps log10 away from zero; -192.5 truncates to -192.
    const double level = m == 0 ? -192.5 : 20 * std::log10(m) - ref;
    levels[k] = static_cast<int32_t>(level);
  }
  return levels;
}

}  // namespace nelvo
