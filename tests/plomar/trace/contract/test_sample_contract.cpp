// Stream samples against the analyzer itself: a traffic with a PCM sine and a
// PRBS stream is played and recorded by Nelvo on the simulated unit; the
// script builder's loader, analysis and sample extraction give the sine back
// (frequency and level measured by numpy) and the PRBS without an error.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/trace/sample_exports.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/stream_samples.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/trace/contract/record_traffic.h"
#include "tests/support/ardix_client.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

// The one stream of port 2 of the device with bus address `address`.
Stream* PortTwoStream(TraceModel& model, uint8_t address) {
  const int8_t slave = model.GetSlaveID(address);
  if (slave < 0) return nullptr;
  for (DataPort& port : model.CapturedDevices[static_cast<size_t>(slave)].Ports) {
    if (port.Number == 2 && port.Streams.size() == 1) return &port.Streams[0];
  }
  return nullptr;
}

// The traffic with its loop written out: the generator renders a loop's
// stream data once and plays it again at each repetition, while the streams
// here must run on for the whole capture.
std::string WrittenOut(const std::string& traffic) {
  const std::string open = "<Loop repeat=\"";
  const size_t at = traffic.find(open);
  const size_t body = traffic.find('\n', at) + 1;
  const size_t close = traffic.find("</Loop>", body);
  if (at == std::string::npos || close == std::string::npos) return traffic;
  const int repeat = std::atoi(traffic.c_str() + at + open.size());
  std::string out = traffic.substr(0, at);
  for (int i = 0; i < repeat; ++i) out += traffic.substr(body, close - body);
  return out + traffic.substr(traffic.find('\n', close) + 1);
}

TEST(SampleContract, RecordedSineAndPrbsStreamsComeBackAsTheGeneratorMadeThem) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy missing";
  qvo::test::TempBase base;
  qvo::test::ArdixClient ardix(ARDIX_LIBRARY);
  ASSERT_TRUE(ardix.ok()) << ::dlerror();
  qvo::test::NelvoProcess nelvo;
  ASSERT_TRUE(nelvo.Start(NELVO_PROGRAM));

  const std::filesystem::path xml = base.path() / "samples.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, WrittenOut(platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) /
                                                                      "plomar_trace" / "stream_samples_traffic.xml")
                                                       .value_or(""))));
  // 4,831 frames of 192 slots at 3.072 MHz: 0.15 s of bus time.
  test::RecordTraffic(ardix, nelvo, xml, base.path() / "samples");
  if (HasFatalFailure()) return;
  nelvo.Stop();

  TraceModel model;
  model.Open();
  ASSERT_EQ(model.FileLoadKtrRev2(base.path() / "samples.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), 4831U);
  model.AnalyzeCmd();
  model.AnalyzeSSP();

  // The sine: 16-bit samples at 8 kHz on device 1.
  Stream* sine = PortTwoStream(model, 1);
  ASSERT_NE(sine, nullptr);
  EXPECT_EQ(sine->iSampleLength, 16);
  EXPECT_EQ(sine->iPortDataMode, 0);
  ExtractionProgress progress;
  ASSERT_TRUE(ExtractStreamSamples(model.Frames, 1, *sine, progress));
  StreamSamples view;
  view.Open(*sine);
  view.ExtractPCMSamples(*sine);
  EXPECT_DOUBLE_EQ(view.fSampleRate, 8.0);
  EXPECT_GE(view.iNbrOfValidSamples, 1200);
  const std::filesystem::path csv = base.path() / "Samples.csv";
  ASSERT_EQ(FileSaveSamples(view, csv), 0);
  const std::string script =
      "import csv,sys,numpy as np\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))[1:]\n"
      "x=np.array([int(r[1],16) for r in rows],dtype=np.uint32).view(np.int32)/2.0**31\n"
      "x=x[8:]\n"  // the first block may precede the generator's first sample
      "n=np.arange(len(x))\n"
      "spec=np.abs(np.fft.rfft(x*np.hanning(len(x))))\n"
      "k=int(np.argmax(spec))\n"
      "best=None\n"
      "for f in np.linspace((k-1)*8000/len(x),(k+1)*8000/len(x),2001):\n"
      "  m=np.column_stack([np.sin(2*np.pi*f*n/8000),np.cos(2*np.pi*f*n/8000),np.ones(len(x))])\n"
      "  c,res,_,_=np.linalg.lstsq(m,x,rcond=None)\n"
      "  if best is None or res[0]<best[0]: best=(res[0],f,np.hypot(c[0],c[1]))\n"
      "_,f,a=best\n"
      "db=20*np.log10(a)\n"
      "print('tone %.3f Hz, %.3f dBFS'%(f,db))\n"
      "sys.exit(0 if abs(f-1000)<0.5 and abs(db+6)<0.1 else 1)\n";
  const std::filesystem::path py = base.path() / "tone.py";
  ASSERT_TRUE(platform::AtomicWrite(py, script));
  EXPECT_EQ(std::system(("/usr/bin/python3 " + py.string() + " " + csv.string()).c_str()), 0);

  // The PRBS: 8-bit samples on device 2, its port in the PRBS data mode.
  Stream* prbs = PortTwoStream(model, 2);
  ASSERT_NE(prbs, nullptr);
  EXPECT_EQ(prbs->iPortDataMode, 1);
  ASSERT_TRUE(ExtractStreamSamples(model.Frames, 2, *prbs, progress));
  StreamSamples check;
  check.Open(*prbs);
  check.ExtractPCMSamples(*prbs);
  EXPECT_GE(check.iNbrOfValidSamples, 1200);
  check.RunCheck();
  EXPECT_FALSE(check.flgPatternNotChecked);
  EXPECT_TRUE(check.TestErrors.empty()) << check.TestErrors.size() << " errors, first at " << check.TestErrors[0];
}

// ---- PDM streams ----

// One PDM layout: a 1-bit port 2 of device 1 on frames of 48 rows and 4
// columns at 3.072 MHz (6.144 Mslots/s), a pdm_sine per channel.
struct PdmCase {
  const char* name;
  int interval;  // slots per sample: 4 gives 1.536 MHz per channel
  int hstart, hstop;
  std::vector<double> tones;  // Hz, one per channel
  // The stream starts in the frame after an SSP ping, three frames after the
  // port was enabled (where the trace parser starts it): the parser deals 231
  // bits before the SSP, which thus arrives between the two channels of a
  // sample and in the middle of the 5-frame slot pattern.
  bool startAfterSsp;
  int loopFrames;  // frames of the loop body; its SSP ping is its last but one
};

// The traffic of a case, its loop written out: about 0.15 s of bus time.
std::string PdmTraffic(const PdmCase& c) {
  auto frame = [](int cols, const std::string& word, const char* flags = "") {
    return "<Swframe rows=\"48\" cols=\"" + std::to_string(cols) + "\"" + flags + " >\n   <controlword " + word +
           " />\n</Swframe>\n";
  };
  auto access = [&](const char* op, int device, int reg, int value) {
    char word[120];
    std::snprintf(word, sizeof word, "opcode=\"%s\" DeviceAddress=\"%d\" RegisterAddress=\"0x%04X\" Data=\"0x%02X\"",
                  op, device, reg, value);
    return frame(device == 1 ? 4 : 2, word, " ack=\"1\"");
  };
  const std::string ping = "opcode=\"ping\"";
  const int channels = static_cast<int>(c.tones.size());
  const int mask = (1 << channels) - 1;
  std::string x = "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\n<Init>\n<Clock freq=\"3072000\" />\n";
  x += "<DataStream Id=\"A1\">\n  <Structure Channels=\"" + std::to_string(channels) + "\" Interval=\"" +
       std::to_string(c.interval) + "\" Hstart=\"" + std::to_string(c.hstart) + "\" Hstop=\"" +
       std::to_string(c.hstop) +
       "\" Offset=\"0\" Length=\"1\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\n";
  for (int ch = 0; ch < channels; ++ch) {
    x += "  <Content ChID=\"" + std::to_string(ch) + "\" Wave=\"pdm_sine\" freq=\"" +
         std::to_string(static_cast<int>(c.tones[static_cast<size_t>(ch)])) + "\" amplitude=\"-12\" />\n";
  }
  x += "</DataStream>\n</Init>\n";
  // Device 1 found and numbered, as the sample traffic does it.
  x += frame(2, ping + " slvstat1=\"1\"") + frame(2, ping, " preq=\"1\"") + frame(2, ping + " slvstat1=\"1\"");
  const int ids[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
  for (int i = 0; i < 6; ++i) x += access("read", 0, 0x50 + i, ids[i]);
  x += access("write", 0, 0x46, 0x11);
  x += frame(2, ping + " slvstat1=\"1\"");
  x += access("write", 15, 0x0060, 0x01);
  // Port 2: 1-bit samples, the interval, the columns, then the channels.
  x += access("write", 1, 0x0203, 0x00);
  x += access("write", 1, 0x0222, (c.interval - 1) & 0xFF);
  x += access("write", 1, 0x0223, (c.interval - 1) >> 8);
  x += access("write", 1, 0x0226, c.hstart << 4 | c.hstop);
  x += access("write", 1, 0x0220, mask);
  if (c.startAfterSsp) x += frame(4, ping) + frame(4, ping) + frame(4, ping + " ssp=\"1\"");
  x += "<Swframe rows=\"48\" cols=\"4\" >\n   <controlword " + ping + " />\n<DataStream Id=\"A1\">\n" +
       "<Start ChannelEnable=\"" + std::to_string(mask) + "\" />\n</DataStream>\n</Swframe>\n";
  for (int n = 0; n < 4800; ++n) x += frame(4, n % c.loopFrames == c.loopFrames - 2 ? ping + " ssp=\"1\"" : ping);
  return x + "</Generate>\n";
}

// Frequency and level of the tone in `x`, sampled at `rate` Hz: the peak of
// its windowed spectrum, refined by least-squares fits of a sine and an
// offset within a bin and a half of it.
struct Tone {
  double hz = 0;
  double dbfs = -999;  // against a full scale of 0.5, a PDM bit's value
};
Tone MeasureTone(const std::vector<double>& x, double rate) {
  const size_t n = x.size();
  const double pi = std::numbers::pi;
  std::vector<double> windowed(n), cosines(n), sines(n);
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * pi * static_cast<double>(i) / static_cast<double>(n);
    windowed[i] = (0.5 - 0.5 * std::cos(a)) * x[i];
    cosines[i] = std::cos(a);
    sines[i] = std::sin(a);
  }
  double bestMag = -1;
  size_t peak = 1;
  for (size_t k = 1; k < n / 2; ++k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      re += windowed[i] * cosines[k * i % n];
      im -= windowed[i] * sines[k * i % n];
    }
    if (re * re + im * im > bestMag) bestMag = re * re + im * im, peak = k;
  }
  const double bin = rate / static_cast<double>(n);
  Tone best;
  double bestResidual = INFINITY;
  for (double f = (static_cast<double>(peak) - 1.5) * bin; f <= (static_cast<double>(peak) + 1.5) * bin; f += 0.01) {
    // Normal equations of x ~ a sin + b cos + d.
    double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, xs = 0, xc = 0, x1 = 0, xx = 0;
    for (size_t i = 0; i < n; ++i) {
      const double t = 2 * pi * f * static_cast<double>(i) / rate;
      const double sn = std::sin(t), cs = std::cos(t);
      ss += sn * sn, cc += cs * cs, sc += sn * cs, s1 += sn, c1 += cs;
      xs += x[i] * sn, xc += x[i] * cs, x1 += x[i], xx += x[i] * x[i];
    }
    const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, static_cast<double>(n)}};
    const double v[3] = {xs, xc, x1};
    auto det = [](const double(&a)[3][3]) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double p[3];
    for (int j = 0; j < 3; ++j) {
      double mj[3][3];
      for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) mj[r][col] = col == j ? v[r] : m[r][col];
      }
      p[j] = det(mj) / d;
    }
    const double residual = xx - (p[0] * xs + p[1] * xc + p[2] * x1);
    if (residual < bestResidual) {
      bestResidual = residual;
      best.hz = f;
      best.dbfs = 20 * std::log10(std::hypot(p[0], p[1]) / 0.5);
    }
  }
  return best;
}

// PDM streams recorded by the analyzer: the script builder's extraction deals
// the bits to their channels and its decimation filter gives back each tone
// at the frequency and level the generator played.
TEST(SampleContract, RecordedPdmStreamsDecimateToTheTonesTheGeneratorPlayed) {
  const PdmCase cases[] = {
      {"one channel at 1.536 MHz", 4, 1, 1, {1000}, false, 4},
      {"three channels in columns 1-3", 4, 1, 3, {750, 1000, 1500}, false, 4},
      {"two channels straddling frames, SSP in mid-cycle", 5, 1, 3, {1000, 1250}, true, 5},
  };
  // One program and base folder: the automation library keeps the base
  // folder it first found.
  qvo::test::TempBase base;
  qvo::test::ArdixClient ardix(ARDIX_LIBRARY);
  ASSERT_TRUE(ardix.ok()) << ::dlerror();
  qvo::test::NelvoProcess nelvo;
  ASSERT_TRUE(nelvo.Start(NELVO_PROGRAM));
  std::vector<std::filesystem::path> traces;
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].name);
    const std::string name = "pdm" + std::to_string(n);
    const std::filesystem::path xml = base.path() / (name + ".xml");
    ASSERT_TRUE(platform::AtomicWrite(xml, PdmTraffic(cases[n])));
    test::RecordTraffic(ardix, nelvo, xml, base.path() / name);
    if (HasFatalFailure()) return;
    traces.push_back(base.path() / (name + ".ktr"));
  }
  nelvo.Stop();

  for (size_t n = 0; n < std::size(cases); ++n) {
    const PdmCase& c = cases[n];
    SCOPED_TRACE(c.name);
    TraceModel model;
    model.Open();
    ASSERT_EQ(model.FileLoadKtrRev2(traces[n]), 0);
    model.AnalyzeCmd();
    model.AnalyzeSSP();
    Stream* stream = PortTwoStream(model, 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->iSampleLength, 1);
    ASSERT_EQ(stream->iNbrOfChannels, static_cast<int64_t>(c.tones.size()));
    const double pdmRate = 2.0 * 3072000.0 / c.interval;
    EXPECT_DOUBLE_EQ(stream->fSampleRate, pdmRate / 1000.0);
    ExtractionProgress progress;
    ASSERT_TRUE(ExtractStreamSamples(model.Frames, 1, *stream, progress));
    StreamSamples view;
    view.Open(*stream);
    ASSERT_EQ(view.flgPDM, 1);
    view.ExtractPDMSamples(*stream);
    view.BuildSamples(1);
    const double rate = pdmRate / 64.0;
    ASSERT_DOUBLE_EQ(view.fGraphFreq, rate);
    // 0.15 s of bus time; the first outputs hold the filter's settling and
    // the bits before the generator started.
    constexpr int64_t kSettle = 64;
    ASSERT_GE(view.iNbrOfSamples, static_cast<int64_t>(0.12 * rate));
    for (size_t ch = 0; ch < c.tones.size(); ++ch) {
      std::vector<double> x;
      for (int64_t m = kSettle; m < view.iNbrOfSamples; ++m) x.push_back(view.Value(m, static_cast<int64_t>(ch)));
      const Tone tone = MeasureTone(x, rate);
      EXPECT_NEAR(tone.hz, c.tones[ch], 0.5) << "channel " << ch + 1;
      EXPECT_NEAR(tone.dbfs, -12.0, 0.2) << "channel " << ch + 1;
    }
  }
}

}  // namespace
}  // namespace plomar
