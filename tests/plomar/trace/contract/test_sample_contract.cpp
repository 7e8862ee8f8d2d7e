// Stream samples against the analyzer itself: a traffic with a PCM sine and a
// PRBS stream is played and recorded by Nelvo on the simulated unit; the
// script builder's loader, analysis and sample extraction give the sine back
// (frequency and level measured by numpy) and the PRBS without an error.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace plomar
