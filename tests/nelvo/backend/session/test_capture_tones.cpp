// The pitch of a generated tone as the unit plays it: traffic XML with a
// sine or a PDM sine stream, compiled as the analyzer's LoadXML does, played
// and recorded on the stepped unit. The tone is measured from the recorded
// samples against the recorded frame times, at clock gear 1, at gear 4, and
// across a clock element in the frame sequence that changes the gear.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/session/compiler_board_host.h"
#include "platform/random.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/support/sha256.h"

namespace qvo::test::capture_tones {
namespace {

constexpr double kToneHz = 1000;
constexpr uint32_t kFramesEachHalf = 2048;

// A 16-bit sine in rows 0 to 15 of column 1, one sample a 48 x 2 frame.
const std::string kSine =
    "<DataStream Id=\"A0\">\r\n  <Structure Channels=\"1\" Interval=\"96\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" "
    "Length=\"16\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
    "  <Content ChID=\"0\" Wave=\"sine\" freq=\"1000\" amplitude=\"-6\" />\r\n</DataStream>\r\n";
// A PDM sine, one bit every 8 slots: 12 bits in column 1 of a 48 x 2 frame.
const std::string kPdm =
    "<DataStream Id=\"A0\">\r\n  <Structure Channels=\"1\" Interval=\"8\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" "
    "Length=\"1\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
    "  <Content ChID=\"0\" Wave=\"pdm_sine\" freq=\"1000\" amplitude=\"-6\" />\r\n</DataStream>\r\n";

enum class Wave { kSine, kPdm };

struct ToneCase {
  const char* name;
  Wave wave;
  uint32_t gear;       // in the init's clock element
  uint32_t laterGear;  // in the clock element between the two halves
  // Digest of the recorded samples where they must stay as gear 1 has
  // always played them; empty where the gear changes them.
  const char* samples = "";
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

std::string Frames(uint32_t repeat, const std::string& inside = "") {
  return "<Swframe Repeat=\"" + std::to_string(repeat) +
         "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n   <controlword opcode=\"ping\" "
         "/>\r\n" +
         inside + "</Swframe>\r\n";
}

// The stream started in the first frame, a clock element halfway.
std::string ToneTraffic(uint32_t laterGear) {
  return Frames(kFramesEachHalf, "<DataStream Id=\"A0\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n") +
         "<Clock CG=\"" + std::to_string(laterGear) + "\" />\r\n" + Frames(kFramesEachHalf);
}

double TimeOf(const nelvo::TraceRecordHead& h) { return static_cast<double>(uint64_t{h.timeMs} * 1000000u + h.timeNs); }

// A tone's value against its time in ns.
struct Point {
  double ns;
  double value;
};

// Frequency in Hz from the upward zero crossings, each interpolated between
// its two points; a crossing counts once the value has been below -band.
double ToneFrequency(const std::vector<Point>& points, double band) {
  std::vector<double> crossings;
  bool armed = false;
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i - 1].value < -band) armed = true;
    if (armed && points[i - 1].value < 0 && points[i].value >= 0) {
      const double f = -points[i - 1].value / (points[i].value - points[i - 1].value);
      crossings.push_back(points[i - 1].ns + f * (points[i].ns - points[i - 1].ns));
      armed = false;
    }
  }
  if (crossings.size() < 3) return 0;
  return static_cast<double>(crossings.size() - 1) * 1e9 / (crossings.back() - crossings.front());
}

// The sine's 16-bit sample of a frame, most significant bit in row 0.
int SineSample(const BusFrame& f) {
  uint32_t v = 0;
  for (size_t row = 0; row < 16; ++row) v = v << 1 | (f.bits[2 * row + 1] == '1' ? 1u : 0u);
  return static_cast<int16_t>(v);
}

// The PDM bits of a frame, slots 1, 9, ... 89, as +1 and -1.
int PdmSum(const BusFrame& f) {
  int sum = 0;
  for (size_t k = 0; k < 12; ++k) sum += f.bits[8 * k + 1] == '1' ? 1 : -1;
  return sum;
}

class CaptureTone : public CaptureTest, public ::testing::WithParamInterface<ToneCase> {
 protected:
  nelvo::GeneratorProgram LoadXml(const std::string& body, const std::string& init) {
    nelvo::BoardCompilerHost host(*board_);
    nelvo::StreamGenerators streams;
    // The sine's noise and rounding: the same samples every run.
    platform::SeedRand(1);
    return Compile(body, init, &host, &streams);
  }
};

// The recorded tone has its composed frequency in each half, whatever the
// gear; at gear 1 the samples are those gear 1 has always given.
TEST_P(CaptureTone, RecordedToneHasItsComposedFrequencyAtEveryGear) {
  const ToneCase& c = GetParam();
  const std::string init = "<Clock freq=\"12288000\" CG=\"" + std::to_string(c.gear) + "\" AutoRestart=\"0\" />\r\n" +
                           (c.wave == Wave::kSine ? kSine : kPdm);
  const nelvo::GeneratorProgram program = LoadXml(ToneTraffic(c.laterGear), init);
  ASSERT_TRUE(board_->StartRecording());
  ASSERT_TRUE(WaitFor([&] { return board_->Recording(); }));
  ASSERT_NO_FATAL_FAILURE(Play(program));
  ASSERT_EQ(nelvo::GeneratorStopped.load(), 1);
  const TraceContents trace = StopAndConvert();

  std::vector<nelvo::TraceRecordHead> heads;
  for (const auto& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame) heads.push_back(h);
  }
  ASSERT_EQ(trace.frames.size(), 2u * kFramesEachHalf);
  ASSERT_EQ(heads.size(), trace.frames.size());

  std::string samples;
  for (const uint32_t half : {0u, 1u}) {
    const size_t from = size_t{half} * kFramesEachHalf, to = from + kFramesEachHalf;
    std::vector<Point> points;
    if (c.wave == Wave::kSine) {
      for (size_t i = from; i < to; ++i) {
        const int v = SineSample(trace.frames[i]);
        points.push_back({TimeOf(heads[i]), static_cast<double>(v)});
        samples += std::to_string(v) + ",";
      }
    } else {
      // Low-passed: the mean of the bits of 16 frames, at their mean time.
      constexpr size_t kWindow = 16;
      for (size_t i = from; i + kWindow <= to; ++i) {
        double sum = 0, ns = 0;
        for (size_t k = i; k < i + kWindow; ++k) {
          sum += PdmSum(trace.frames[k]);
          ns += TimeOf(heads[k]);
        }
        points.push_back({ns / kWindow, sum / (12.0 * kWindow)});
      }
      for (size_t i = from; i < to; ++i) {
        for (size_t k = 0; k < 12; ++k) samples += trace.frames[i].bits[8 * k + 1];
      }
    }
    // A band of a fifth of the -6 dBFS amplitude against noise at zero.
    const double band = c.wave == Wave::kSine ? 0.1 * 32767 : 0.1;
    EXPECT_NEAR(ToneFrequency(points, band), kToneHz, 0.005 * kToneHz) << "half " << half;
  }
  if (*c.samples != '\0') {
    EXPECT_EQ(Sha256(samples), c.samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Gears, CaptureTone,
                         ::testing::Values(ToneCase{"SineGear1", Wave::kSine, 1, 1,
                                                    "ae33b20c2edf8222a4bb45193c70cd1a5a72ebb367b93f87a5f38c1896bb8396"},
                                           ToneCase{"SineGear4", Wave::kSine, 4, 4},
                                           ToneCase{"SineGear4ThenGear1", Wave::kSine, 4, 1},
                                           ToneCase{"PdmSineGear1", Wave::kPdm, 1, 1,
                                                    "e25ea2acee4e39468d616e4d56f187f342e151652603108c15f4eddaeb622364"},
                                           ToneCase{"PdmSineGear4", Wave::kPdm, 4, 4},
                                           ToneCase{"PdmSineGear4ThenGear1", Wave::kPdm, 4, 1}),
                         [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvo::test::capture_tones
