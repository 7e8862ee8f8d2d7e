#include "plomar/trace/sample_exports.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/files.h"

namespace plomar {
namespace {

// Collects a file's bytes in blocks and hands them to the atomic file.
class ExportFile {
 public:
  explicit ExportFile(const std::filesystem::path& target) : file_(target) { buffer_.reserve(kBlock + 256); }

  void Text(std::string_view text) {
    buffer_.append(text);
    Drain();
  }
  void Char(char c) {
    buffer_.push_back(c);
    Drain();
  }
  void Integer(int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Text(std::string_view(digits, static_cast<size_t>(end - digits)));
  }
  // Shortest text that reads back to the same double, with a period.
  void Real(double value) {
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Text(std::string_view(digits, static_cast<size_t>(end - digits)));
  }
  // The 32-bit pattern as eight upper-case hexadecimal digits.
  void Hex32(uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = kDigits[value & 0xF];
    Text(std::string_view(digits, 8));
  }
  bool Ok() const { return file_.ok(); }
  void EndLine() { Text("\r\n"); }
  void Byte(uint8_t value) { Char(static_cast<char>(value)); }
  void LittleEndian32(uint32_t value) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(value >> (8 * i)));
  }

  int64_t Finish() {
    if (!buffer_.empty() && !file_.Write(buffer_)) return kExportWriteFailed;
    buffer_.clear();
    return file_.Commit() ? 0 : kExportWriteFailed;
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  void Drain() {
    if (buffer_.size() < kBlock) return;
    file_.Write(buffer_);
    buffer_.clear();
  }
  platform::AtomicFile file_;
  std::string buffer_;
};

bool IsPcm(const StreamSamples& view) { return view.flgPCM == 1; }

int64_t Channels(const StreamSamples& view) { return std::max<int64_t>(view.iNbrOfChannels, 0); }

// One line per PDM bit row: the row number and each channel's bit.
void WritePdmRows(const StreamSamples& view, ExportFile& out) {
  for (int64_t r = 0; r < view.iNbrOfPDMSamples; ++r) {
    out.Integer(r);
    out.Char(',');
    for (int64_t c = 0; c < Channels(view); ++c) {
      out.Integer(view.Trace(r, c));
      out.Char(',');
    }
    out.EndLine();
  }
}

// The 7-byte header of the binary files.
void WriteBinaryHeader(const StreamSamples& view, ExportFile& out, uint8_t kind, bool pcm) {
  out.Byte(pcm ? static_cast<uint8_t>(view.iSampleSize & 0xFF) : 1);
  out.Byte(static_cast<uint8_t>(view.iNbrOfChannels & 0xFF));
  out.Byte(kind);
  // The rate of the body: a PDM body always holds the undecimated bits.
  const double khz = pcm ? view.fSampleRate : view.fPDMSampleRate;
  const double hz = std::trunc(khz * 1000.0);
  const uint32_t rate = !(hz > 0) ? 0U
                        : hz >= static_cast<double>(std::numeric_limits<uint32_t>::max())
                            ? std::numeric_limits<uint32_t>::max()
                            : static_cast<uint32_t>(hz);
  out.LittleEndian32(rate);
}

// Every bit of rows x channels, eight to a byte, the first in bit 7; a last
// byte that is not full is not written.
void WritePdmBits(const StreamSamples& view, ExportFile& out) {
  uint8_t byte = 0;
  int filled = 0;
  for (int64_t r = 0; r < view.iNbrOfPDMSamples; ++r) {
    for (int64_t c = 0; c < Channels(view); ++c) {
      byte = static_cast<uint8_t>((byte << 1) | ((view.Trace(r, c) & 0xFF) != 0 ? 1 : 0));
      if (++filled == 8) {
        out.Byte(byte);
        byte = 0;
        filled = 0;
      }
    }
  }
}

// A PCM word as a 4-byte value: samples of 16 bits or less as their own
// value, sign-extended; wider ones left-aligned as held.
void WritePcmBinary(const StreamSamples& view, ExportFile& out, bool with_flow, bool valid_only) {
  const bool narrow = view.iSampleSize <= 16;
  for (int64_t b = 0; b < view.TraceRows(); ++b) {
    const int64_t flow = view.iFlowBit[static_cast<size_t>(b)];
    if (valid_only && flow != 3) continue;
    if (with_flow) out.Byte(static_cast<uint8_t>(flow & 0xFF));
    for (int64_t c = 0; c < Channels(view); ++c) {
      const int32_t word = view.Trace(b, c);
      out.LittleEndian32(static_cast<uint32_t>(narrow ? word >> 16 : word));
    }
  }
}

// Each channel's sample word of a row as eight hexadecimal digits.
void HexWords(const StreamSamples& view, ExportFile& out, int64_t row) {
  for (int64_t c = 0; c < Channels(view); ++c) {
    out.Hex32(static_cast<uint32_t>(view.Trace(row, c)));
    out.Char(',');
  }
}

// No file (a cancelled dialog) gives kExportNoFile; a file that cannot be
// made or written gives kExportWriteFailed and leaves the old one, and so
// does a target that is no writable regular file (a device, a pipe).
template <typename Write>
int64_t Export(const std::filesystem::path& file, Write write) {
  if (file.empty()) return kExportNoFile;
  if (!platform::CanWriteFile(file)) return kExportWriteFailed;
  ExportFile out(file);
  if (!out.Ok()) return kExportWriteFailed;
  write(out);
  return out.Finish();
}

}  // namespace

int64_t FileSaveDataBlocks(const StreamSamples& view, const std::filesystem::path& file) {
  return Export(file, [&](ExportFile& out) {
    if (!IsPcm(view)) {
      out.Text("Block number,channels");
      out.EndLine();
      WritePdmRows(view, out);
      return;
    }
    out.Text("Block number,RxReady,TxReady,channels");
    out.EndLine();
    for (int64_t b = 0; b < view.TraceRows(); ++b) {
      const int64_t flow = view.iFlowBit[static_cast<size_t>(b)];
      out.Integer(b);
      out.Char(',');
      out.Real(static_cast<double>(flow & 2) / 2.0);
      out.Char(',');
      out.Integer(flow & 1);
      out.Char(',');
      HexWords(view, out, b);
      out.EndLine();
    }
  });
}

int64_t FileSaveSamples(const StreamSamples& view, const std::filesystem::path& file) {
  return Export(file, [&](ExportFile& out) {
    out.Text("Sample number,channels");
    out.EndLine();
    if (!IsPcm(view)) {
      WritePdmRows(view, out);
      return;
    }
    int64_t number = 0;
    for (int64_t b = 0; b < view.TraceRows(); ++b) {
      if (view.iFlowBit[static_cast<size_t>(b)] != 3) continue;
      out.Integer(number++);
      out.Char(',');
      HexWords(view, out, b);
      out.EndLine();
    }
  });
}

int64_t FileSaveTraces(const StreamSamples& view, const std::filesystem::path& file) {
  return Export(file, [&](ExportFile& out) {
    out.Text("Sample number,Time,channels");
    out.EndLine();
    const double step = 1.0 / view.fGraphFreq;
    // Rows past the last valid sample carry no sample.
    for (int64_t i = 0; i < view.ValueRows(); ++i) {
      out.Integer(i);
      out.Char(',');
      out.Real(step * static_cast<double>(i));
      out.Char(',');
      for (int64_t c = 0; c < Channels(view); ++c) {
        out.Real(2.0 * view.Value(i, c));
        out.Char(',');
      }
      out.EndLine();
    }
  });
}

int64_t FileSaveFFT(const StreamSamples& view, const std::filesystem::path& file) {
  return Export(file, [&](ExportFile& out) {
    out.Text("Frequency (Hz),channel amplitude (N x)");
    out.EndLine();
    const int64_t points = view.iNbrOfFFTPts;
    const int64_t bins = points / 2;
    const double offset = 20.0 * std::log(static_cast<double>(points)) / 2.302585092994046 - 12.0412;
    const auto& fft = view.fTracesFFT;
    for (int64_t i = 0; i < bins; ++i) {
      out.Real(0.5 * view.fGraphFreq * static_cast<double>(i) / static_cast<double>(bins));
      out.Char(',');
      for (int64_t c = 0; c < Channels(view); ++c) {
        // A channel whose spectrum was never computed has no values.
        const bool computed =
            static_cast<size_t>(c) < view.iFFTComputed.size() && view.iFFTComputed[static_cast<size_t>(c)];
        if (computed && 2 * i + 1 < fft.Rows() && c < fft.Channels()) {
          const double re = fft(2 * i, c);
          const double im = fft(2 * i + 1, c);
          const double power = view.flgDoAverage != 0 ? re : re * re + im * im;
          out.Real(std::log(power) * 4.3429448190325175 - offset);
        }
        out.Char(',');
      }
      out.EndLine();
    }
  });
}

int64_t FileSaveSamplesBin(const StreamSamples& view, const std::filesystem::path& file) {
  return Export(file, [&](ExportFile& out) {
    const bool pcm = IsPcm(view);
    WriteBinaryHeader(view, out, 0, pcm);
    pcm ? WritePcmBinary(view, out, false, true) : WritePdmBits(view, out);
  });
}

int64_t FileSaveDataBlocksBin(const StreamSamples& view, const std::filesystem::path& file) {
  return Export(file, [&](ExportFile& out) {
    const bool pcm = IsPcm(view);
    WriteBinaryHeader(view, out, pcm ? 1 : 0, pcm);
    pcm ? WritePcmBinary(view, out, true, false) : WritePdmBits(view, out);
  });
}

}  // namespace plomar
