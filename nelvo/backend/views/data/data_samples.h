#pragma once
// Sample data of the data view and the data panels: the radix-2 transform
// front, the sample blocks of a data-channel .bin file, value decoding and
// scaling, the per-channel sample table the panels read, and the spectrum.
#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace nelvo {

// Forward, unscaled, in place transform of n complex values. False, with the
// data untouched, for no data, n == 0 or n not a power of two.
bool FftRadix2(std::complex<double>* data, std::size_t n);

// Block head size code (value bytes - 1) that one-bit ports carry: their
// values are four bytes wide.
inline constexpr int kOneBitSizeCode = 4;

// One entry of a sample block.
struct SampleEntry {
  uint32_t descriptor = 0;
  uint32_t value = 0;  // raw little-endian value, at most 4 bytes
  int sizeCode = 0;    // value bytes - 1 from the block head
  // The head names values wider than 4 bytes: value holds nothing and the
  // sample cannot be shown or drawn.
  bool wide() const { return sizeCode > kOneBitSizeCode; }

  uint32_t bitOffset() const { return descriptor & 0xFFF; }
  int channel() const { return static_cast<int>((descriptor >> 12) & 0xF); }
  bool txReady() const { return ((descriptor >> 16) & 1) != 0; }
  bool rxReady() const { return ((descriptor >> 17) & 1) != 0; }
  int valueBytes() const { return sizeCode == kOneBitSizeCode ? 4 : sizeCode + 1; }
  int flowBits() const { return static_cast<int>((descriptor >> 16) & 3); }
};

// A sample block read from a .bin file.
struct SampleBlock {
  std::vector<SampleEntry> entries;
};

// Reads the block at the offset. False when the offset cannot be reached or
// the head or an entry is cut short (entries read so far stay).
bool ReadSampleBlock(std::FILE* bin, uint64_t offset, SampleBlock& out);

// The value made signed by its width and placed in the top bits of 32; a
// one-bit port's value (size code 4) is taken as value + 0x7FFFFFFF.
int32_t ScaleSampleTo32(const SampleEntry& e);
// The same value as a fraction of full scale (-0.5 .. 0.5).
inline double SampleFraction(const SampleEntry& e) { return ScaleSampleTo32(e) / 4294967296.0; }
// Vertical displacement of a scaled value for a trace of the given gain and
// row height, truncated towards zero; 64-bit throughout.
int64_t TraceDisplacement(int32_t scaled, int64_t gain, int64_t rowHeight);

// The samples of the chosen data channel that the data view copies while it
// draws and the spectrum and scope panels read: eight channels of up to
// 65536 values. The k-th sample of a channel is entry k - 1.
class ChannelSamples {
 public:
  static constexpr int kChannels = 8;
  static constexpr uint32_t kCapacity = 65536;

  ChannelSamples();
  // Clears the counts; the request is the number of samples per channel the
  // panels ask for.
  void Begin(uint32_t request);
  // Adds a sample of channel 0-7. Collecting stops for every channel once a
  // count has passed the request; that sample is still kept.
  void Add(int channel, double value);
  // Ends the pass: the available count becomes the largest count.
  void End();

  // Samples held (the count goes on past the capacity, the values do not).
  uint32_t count(int channel) const { return std::min(counts_[channel], kCapacity); }
  uint32_t available() const { return available_; }
  bool stopped() const { return stopped_; }
  const std::complex<double>* data(int channel) const { return &values_[size_t(channel) * kCapacity]; }
  double real(int channel, uint32_t i) const { return values_[size_t(channel) * kCapacity + i].real(); }

 private:
  std::vector<std::complex<double>> values_;
  uint32_t counts_[kChannels] = {};
  uint32_t request_ = 0;
  uint32_t available_ = 0;
  bool stopped_ = false;
};

// Copies a block's samples, as fractions of full scale, into the table;
// values wider than 4 bytes are skipped.
void CollectBlockSamples(const SampleBlock& block, ChannelSamples& samples);

// Spectrum of a channel's first n samples (Hann window, zero-padded) with a
// points-point transform, points a power of two: dB per bin relative to a
// sine of amplitude 1, -192 for an empty bin, truncated towards zero. Empty
// for a bad point count.
inline constexpr std::size_t kSpectrumPoints = 2048;
std::vector<int32_t> SpectrumLevels(const std::complex<double>* samples, std::size_t n,
                                    std::size_t points = kSpectrumPoints);

}  // namespace nelvo
