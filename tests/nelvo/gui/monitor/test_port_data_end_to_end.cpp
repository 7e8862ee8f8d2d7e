// A data port end to end in the real program on the simulated unit: traffic
// with a sine on a two-channel 16-bit port is compiled, played, recorded and
// decoded; the Samples page's rows hold the compiler's values and the
// spectrum panel, made by name, finds the tone.
#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/views/data/data_pages.h"
#include "nelvo/backend/views/data/data_panel_state.h"
#include "nelvo/backend/views/data/data_samples.h"
#include "nelvo/backend/views/data/component_panel.h"
#include "nelvo/backend/views/data/ports_panel.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/dialogs/export_dialogs.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/my_data_ports_panel.h"
#include "nelvo/gui/monitor/my_data_signal_panels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/text.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/monitor/list_rows_seen.h"
#include "tests/nelvo/gui/monitor/monitor_waits.h"

namespace fs = std::filesystem;
using nelvo::gui_test::Near;

namespace {

constexpr int kDataFrames = 350;  // six samples a channel each: over 2,048

std::string Shape(int cols, const std::string& inner) {
  return "<Swframe rows=\"48\" cols=\"" + std::to_string(cols) + "\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n" +
         inner + "</Swframe>\r\n";
}

std::string PortDataEndToEndWrite(int device, int reg, int data) {
  char cw[160];
  std::snprintf(cw, sizeof cw,
                "   <controlword opcode=\"write\" DeviceAddress=\"%d\" RegisterAddress=\"0x%04x\" Data=\"0x%02x\" />\r\n",
                device, reg, data);
  return cw;
}

// A 1 kHz sine at -6 dBFS on both channels of device 1's port 2: 16-bit
// samples, one every 128 slots in columns 2-15 of 48 x 16 frames, which at a
// 3.072 MHz clock is 48,000 samples a second. The bus starts in 48 x 2
// frames, so the first frame announces the wider shape as a bus manager
// does, by a write of the frame control register; capture follows the
// shape only from that write.
// enableDevice: the device whose port the channel enable is written to; 15
// enables port 2 of every device at once, as a bus manager may.
std::string SineTraffic(bool enumerate = false, int enableDevice = 1) {
  const std::string ping = "   <controlword opcode=\"ping\" />\r\n";
  std::string body;
  if (enumerate) {
    // Device 1 found by the bus manager: its ID read at address 0, then its
    // device number written.
    const int id[6] = {0x01, 0x2A, 0x00, 0x07, 0x00, 0x01};
    for (int k = 0; k < 6; ++k) {
      char cw[160];
      std::snprintf(cw, sizeof cw,
                    "   <controlword opcode=\"read\" DeviceAddress=\"0\" RegisterAddress=\"0x%04x\" Data=\"0x%02x\" />\r\n",
                    0x50 + k, id[k]);
      body += Shape(2, cw);
    }
    body += Shape(2, PortDataEndToEndWrite(0, 0x0046, 1));
  }
  body += Shape(2, PortDataEndToEndWrite(15, 0x0060, 0x07));
  // Word length 16, both channels, sample interval 128, columns 2 to 15.
  for (auto [reg, data] : {std::pair{0x0203, 15}, {0x0222, 127}, {0x0223, 0}, {0x0226, 0x2F}, {0x0220, 0x03}})
    body += Shape(16, PortDataEndToEndWrite(reg == 0x0220 ? enableDevice : 1, reg, data));
  body += Shape(16, ping + "<DataStream Id=\"A1\">\r\n<Start ChannelEnable=\"0x03\" />\r\n</DataStream>\r\n");
  // Written out one by one: a repeated frame is one compiled frame replayed.
  for (int i = 0; i < kDataFrames; ++i) body += Shape(16, ping);
  body += Shape(16, ping + "<DataStream Id=\"A1\">\r\n<Stop />\r\n</DataStream>\r\n");
  const std::string init =
      "<Clock freq=\"3072000\" />\r\n<DataStream Id=\"A1\">\r\n"
      "  <Structure Channels=\"2\" Interval=\"128\" Hstart=\"2\" Hstop=\"15\" Offset=\"0\" Length=\"16\" Protocol=\"0\" "
      "BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
      "  <Content ChID=\"0\" Wave=\"sine\" freq=\"1000\" amplitude=\"-6\" />\r\n"
      "  <Content ChID=\"1\" Wave=\"sine\" freq=\"1000\" amplitude=\"-6\" />\r\n"
      "</DataStream>\r\n";
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" + body +
         "</Generate>\r\n";
}

// Checks the rows' two channel values (hex, one row a line) against the
// compiler's sine: phase in degrees stepped by freq x 360 / rate from 0,
// v = M x (a x sin + n / 2^15) with dither n in [-1, 1], truncated towards
// zero, so a value lies between trunc(x - 1) and trunc(x + 1).
constexpr const char* kCheckScript = R"(import sys
import numpy as np
v = np.array([[int(x, 16) for x in l.split()] for l in open(sys.argv[1]) if l.strip()], dtype=np.int64)
v = np.where(v >= 32768, v - 65536, v)
a = float(np.float32(10) ** (np.float32(-6) / np.float32(20)))
rate = 2 * 3072000 / 128
step, p = 1000 * 360 / rate, 0.0
phase = []
for _ in range(len(v)):
    phase.append(p)
    p += step
    while p > 360:
        p -= 360
x = 0x7FFF * a * np.sin(np.array(phase) * np.pi / 180)
lo = np.trunc(x - 1 - 1e-6)[:, None]
hi = np.trunc(x + 1 + 1e-6)[:, None]
bad = np.argwhere((v < lo) | (v > hi))
if len(bad):
    r, c = bad[0]
    print("row %d channel %d: %d, expected %.3f +- 1" % (r, c, v[r, c], x[r]))
    sys.exit(1)
if v.shape[1] != 2 or np.max(v) < 16000 or np.min(v) > -16000:
    print("not a full sine:", v.shape, np.min(v), np.max(v))
    sys.exit(1)
)";

class PortDataEndToEnd : public nelvo::gui_test::ProgramOnSimulatedUnit {
 protected:
  void TearDown() override {
    nelvo::DataPanelSource& source = nelvo::SharedDataPanelSource();
    source.samples.Begin(0);
    source.samples.End();
    source.channelMask = 0;
    source.requestCount = 0;
    ProgramOnSimulatedUnit::TearDown();
  }
  // Records the played traffic and waits until its decode, device 1's port
  // files with it, is done and the windows have heard of it.
  void RecordAndDecode(const fs::path& xml, const fs::path& saved) {
    // Two file jobs: the compile and the recording's conversion. The windows
    // hear of a job's end after the file thread counts it idle: only its
    // count says that the conversion's end (which opens the list on its last
    // page) is on its way to them.
    const int finished = Files().Finished();
    ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, saved));
    const fs::path idx = base_.path() / "tmp" / nelvo::PortFileName(1, 2, ".idx");
    ASSERT_TRUE(TickUntil([&] {
      return Files().Finished() >= finished + 2 && Files().Pending() == 0 && Files().CurrentJob() == 0 &&
             fs::exists(idx);
    })) << "the recording's decode did not finish: " << Files().Finished() - finished << " jobs done";
    // The job's end, posted to the windows before it was counted, runs now.
    nelvo::gui_test::Pump();
  }
};

}  // namespace

TEST_F(PortDataEndToEnd, SineOnATwoChannelPortIsDecodedAsCompiledAndPeaksAtItsFrequency) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path xml = base_.path() / "sine.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, SineTraffic()));
  // The frames take 45 ms on the bus.
  const fs::path saved = base_.path() / "saved.ktr";
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, saved));

  // Every compiled frame was captured, in its own shape.
  const fs::path tmp = base_.path() / "tmp";
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(base_.path() / "sine.tg", program));
  const std::vector<qvo::test::BusFrame> expected = qvo::test::EmittedFrames(tmp, program);
  ASSERT_EQ(expected.size(), size_t{1 + 5 + 1 + kDataFrames + 1});
  const qvo::test::TraceContents trace = qvo::test::ReadTrace(saved);
  ASSERT_EQ(trace.frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(trace.frames[i], expected[i]) << "frame " << i;
  // None lost between them: the only bits outside a frame are the few the
  // zero padding of the image clocks out after the last one.
  size_t frameHeads = 0;
  for (const nelvo::TraceRecordHead& h : trace.heads) {
    if (h.kind == nelvo::kKindFrame) ++frameHeads;
    if (h.kind == nelvo::kKindUnframed) { EXPECT_EQ(frameHeads, expected.size()) << "unframed bits inside the play"; }
  }

  // The Samples page's rows for the port from the first frame on; the
  // decoder writes the port files after the conversion.
  const fs::path idx = tmp / nelvo::PortFileName(1, 2, ".idx");
  const fs::path bin = tmp / nelvo::PortFileName(1, 2, ".bin");
  std::vector<nelvo::SampleRow> rows;
  ASSERT_TRUE(TickUntil([&] {
    rows = nelvo::BuildSampleRows(idx, bin, 1, 100000, 16);
    return rows.size() == size_t{nelvo::kSampleRowLimit};
  }));
  std::string text;
  for (const nelvo::SampleRow& r : rows) text += r[4] + " " + r[5] + "\n";
  const fs::path values = base_.path() / "values.txt";
  const fs::path script = base_.path() / "check.py";
  ASSERT_TRUE(platform::AtomicWrite(values, text));
  ASSERT_TRUE(platform::AtomicWrite(script, kCheckScript));
  EXPECT_EQ(std::system(("/usr/bin/python3 " + script.string() + " " + values.string()).c_str()), 0) << text;

  // The spectrum panel over the port's samples as the data view hands them
  // on: both channels peak in the bin of 1 kHz.
  nelvo::DataPanelSource& source = nelvo::SharedDataPanelSource();
  source.channelMask = 0b11;
  source.samples.Begin(nelvo::kSpectrumPoints);
  std::FILE* file = std::fopen(bin.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  for (const nelvo::DataBlockRef& ref : nelvo::ReadDataChannelIndex(idx)) {
    nelvo::SampleBlock block;
    if (ref.hasData && nelvo::ReadSampleBlock(file, ref.offset, block)) nelvo::CollectBlockSamples(block, source.samples);
  }
  std::fclose(file);
  source.samples.End();
  ASSERT_GE(source.samples.count(0), uint32_t{nelvo::kSpectrumPoints});
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "spectrum", wxDefaultPosition, wxSize(1400, 900));
  auto* panel = nelvo::gui_test::MakeByName<MyDataFFTPanel>("MyDataFFTPanel", window, wxSize(1300, 800));
  ASSERT_NE(panel, nullptr);
  panel->LayoutChannels();
  for (int channel : {0, 1}) {
    panel->ComputeSpectrum(nelvo::kSpectrumPoints, channel);
    const std::vector<int32_t>& l = panel->levels(channel);
    ASSERT_EQ(l.size(), nelvo::kSpectrumPoints);
    const auto half = l.begin() + nelvo::kSpectrumPoints / 2;
    const size_t peak = size_t(std::max_element(l.begin(), half) - l.begin());
    EXPECT_NEAR(double(peak) * 48000.0 / nelvo::kSpectrumPoints, 1000.0, 48000.0 / nelvo::kSpectrumPoints) << channel;
    // About -6 dB of a full-scale sine at the peak (the window spreads it).
    EXPECT_GT(l[peak], -20) << channel;
  }
  window->Destroy();
  nelvo::gui_test::Pump();
}

// Three one-channel ports of device 1, each playing two values from a text
// sample file in turn: port 2 16-bit 0x8000/0xFFFF, port 3 24-bit
// 0x800000/0xFF0000, port 4 32-bit 0xFFFF0000/0x80000000, one after the
// other in every interval of 128 slots.
struct SignedPort {
  int port, bits, offset;
  const char* file;
  uint32_t first, second;
  int32_t firstSigned, secondSigned;  // as the decimal exports print them
  int32_t firstScaled, secondScaled;  // as the data view scales them
};
constexpr SignedPort kSignedPorts[] = {
    {2, 16, 0, "p16.txt", 0x8000, 0xFFFF, -32768, -1, INT32_MIN, -65536},
    {3, 24, 20, "p24.txt", 0x800000, 0xFF0000, -8388608, -65536, INT32_MIN, -16777216},
    {4, 32, 50, "p32.txt", 0xFFFF0000u, 0x80000000u, -65536, INT32_MIN, -65536, INT32_MIN},
};
constexpr int kSignedFrames = 40;
// The frame of the streams' start, after the shape and six writes a port:
// the ports enabled before it carry zeros until then.
constexpr uint32_t kSignedStart = 1 + 3 * 6 + 1;
// The last frame before the stop's.
constexpr uint32_t kSignedEnd = kSignedStart + kSignedFrames;

std::string SignedTraffic() {
  const std::string ping = "   <controlword opcode=\"ping\" />\r\n";
  std::string body = Shape(2, PortDataEndToEndWrite(15, 0x0060, 0x07));
  std::string init = "<Clock freq=\"3072000\" />\r\n", start, stop;
  for (const SignedPort& p : kSignedPorts) {
    const int at = p.port << 8;
    for (auto [reg, data] : {std::pair{0x03, p.bits - 1}, {0x22, 127}, {0x23, 0}, {0x24, p.offset}, {0x26, 0x2F},
                             {0x20, 0x01}})
      body += Shape(16, PortDataEndToEndWrite(1, at + reg, data));
    const std::string id = "A" + std::to_string(p.port);
    init += "<DataStream Id=\"" + id + "\">\r\n  <Structure Channels=\"1\" Interval=\"128\" Hstart=\"2\" Hstop=\"15\" "
            "Offset=\"" + std::to_string(p.offset) + "\" Length=\"" + std::to_string(p.bits) +
            "\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
            "  <Content ChID=\"0\" Wave=\"txt_file\" FileName=\"c:\\Qvo\\ZiravOvor\\samples\\" + p.file +
            "\" SampleSize=\"" + std::to_string(p.bits) + "\" />\r\n</DataStream>\r\n";
    start += "<DataStream Id=\"" + id + "\">\r\n<Start ChannelEnable=\"0x01\" />\r\n</DataStream>\r\n";
    stop += "<DataStream Id=\"" + id + "\">\r\n<Stop />\r\n</DataStream>\r\n";
  }
  body += Shape(16, ping + start);
  for (int i = 0; i < kSignedFrames; ++i) body += Shape(16, ping);
  body += Shape(16, ping + stop);
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" + body +
         "</Generate>\r\n";
}

TEST_F(PortDataEndToEnd, DecimalExportsAndTheViewReadSamplesSignedAtTheirWidth) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  fs::create_directories(base_.path() / "samples");
  for (const SignedPort& p : kSignedPorts) {
    char text[64];
    std::snprintf(text, sizeof text, "// two values in turn\r\n%0*X\r\n%0*X\r\n", p.bits / 4, p.first, p.bits / 4,
                  p.second);
    ASSERT_TRUE(platform::AtomicWrite(base_.path() / "samples" / p.file, text));
  }
  const fs::path xml = base_.path() / "signed.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, SignedTraffic()));
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, base_.path() / "signed.ktr"));

  const fs::path tmp = base_.path() / "tmp";
  for (const SignedPort& p : kSignedPorts) {
    SCOPED_TRACE(p.bits);
    const fs::path idx = tmp / nelvo::PortFileName(1, p.port, ".idx");
    const fs::path bin = tmp / nelvo::PortFileName(1, p.port, ".bin");
    // The Samples page's cells: the values as played, in turn.
    std::vector<nelvo::SampleRow> rows;
    ASSERT_TRUE(TickUntil([&] {
      // The page's rows run to the first frame past the last one asked for.
      rows = nelvo::BuildSampleRows(idx, bin, kSignedStart, kSignedEnd - 1, uint32_t(p.bits));
      return rows.size() >= 100;
    })) << rows.size() << " rows";
    char hex[2][16];
    std::snprintf(hex[0], sizeof hex[0], "0x%08x", p.first);
    std::snprintf(hex[1], sizeof hex[1], "0x%08x", p.second);
    ASSERT_TRUE(rows[0][4] == hex[0] || rows[0][4] == hex[1]) << rows[0][4];
    const int firstIs = rows[0][4] == hex[0] ? 0 : 1;
    for (size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(rows[r][4], hex[(firstIs + r) % 2]) << "row " << r;

    // The data view's scaling of the same samples.
    std::vector<int32_t> scaled;
    std::FILE* file = std::fopen(bin.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    for (const nelvo::DataBlockRef& ref : nelvo::ReadDataChannelIndex(idx)) {
      nelvo::SampleBlock block;
      if (ref.frameNumber >= kSignedStart && ref.frameNumber <= kSignedEnd && ref.hasData && nelvo::ReadSampleBlock(file, ref.offset, block))
        for (const nelvo::SampleEntry& e : block.entries) scaled.push_back(nelvo::ScaleSampleTo32(e));
    }
    std::fclose(file);
    ASSERT_EQ(scaled.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
      ASSERT_EQ(scaled[k], (firstIs + k) % 2 == 0 ? p.firstScaled : p.secondScaled) << "sample " << k;

    // Exports of kinds 4, 5, 7 and 8 through the command file, the frames
    // of the play, channel 1.
    const int dataPort = 1 * 15 + p.port;
    const auto exportKind = [&](int kind) {
      const fs::path out = base_.path() / ("export_" + std::to_string(p.bits) + "_" + std::to_string(kind));
      EXPECT_EQ(Command("ExportData,017," + std::to_string(kind - 4) + "," + std::to_string(kSignedStart) +
                        "," + std::to_string(kSignedEnd) + ",0," + std::to_string(dataPort) + ",1," + out.string()),
                0)
          << kind;
      return platform::ReadFile(out).value_or("");
    };
    const auto dataLines = [](const std::string& text) {
      std::vector<std::string> lines;
      for (const std::string& l : platform::SplitLines(text))
        if (!l.empty() && l[0] != ';') lines.push_back(l);
      return lines;
    };
    const auto valueOf = [](const std::string& line) {
      const size_t comma = line.rfind(',');
      return line.substr(comma == std::string::npos ? 0 : comma + 1);
    };
    const std::vector<std::string> hexRows = dataLines(exportKind(4));
    const std::vector<std::string> decRows = dataLines(exportKind(5));
    const std::vector<std::string> valueRows = dataLines(exportKind(7));
    ASSERT_EQ(hexRows.size(), scaled.size());
    ASSERT_EQ(decRows.size(), scaled.size());
    ASSERT_EQ(valueRows.size(), scaled.size());
    for (size_t k = 0; k < scaled.size(); ++k) {
      const bool first = (firstIs + k) % 2 == 0;
      EXPECT_EQ(valueOf(hexRows[k]), std::string(hex[first ? 0 : 1]) + ";") << k;
      const std::string dec = std::to_string(first ? p.firstSigned : p.secondSigned) + ";";
      EXPECT_EQ(valueOf(decRows[k]), dec) << k;
      EXPECT_EQ(valueRows[k], dec) << k;
      // The frame, slot, flags and channel columns of kinds 4 and 5 agree.
      EXPECT_EQ(hexRows[k].substr(0, hexRows[k].rfind(',')), decRows[k].substr(0, decRows[k].rfind(','))) << k;
    }
    // Kind 8: the raw bytes under the width field.
    const std::string binary = exportKind(8);
    const size_t bytes = p.bits == 16 ? 2 : 4;
    ASSERT_EQ(binary.size(), 12 + bytes * scaled.size());
    const auto le32 = [&](size_t at) {
      uint32_t v = 0;
      for (size_t b = 0; b < 4; ++b) v |= uint32_t(uint8_t(binary[at + b])) << (8 * b);
      return v;
    };
    EXPECT_EQ(le32(0), scaled.size());
    EXPECT_EQ(le32(8), p.bits == 16 ? 16u : 32u);
    for (size_t k = 0; k < scaled.size(); ++k) {
      uint32_t v = 0;
      for (size_t b = 0; b < bytes; ++b) v |= uint32_t(uint8_t(binary[12 + bytes * k + b])) << (8 * b);
      ASSERT_EQ(v, (firstIs + k) % 2 == 0 ? p.first : p.second) << k;
    }
  }
}

// The notebook's Component and Ports pages after the played trace, the list
// inside the stream's frames: the port that carried the stream in the
// colour of its place in the strip's list.
TEST_F(PortDataEndToEnd, TheComponentAndPortsPagesColourThePortThatCarriedTheStream) {
  namespace views = nelvo::views;
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path xml = base_.path() / "sine.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, SineTraffic(true)));
  ASSERT_NO_FATAL_FAILURE(RecordAndDecode(xml, base_.path() / "saved.ktr"));

  // Device 1 port 2 (code 17) in the strip's list.
  int place = -1;
  for (const views::ListedPort& l : views::ListedPorts(views::CurrentDataPanelTables().activeList))
    if (l.code == 1 * 15 + 2) place = l.position;
  ASSERT_GE(place, 0) << "device 1 port 2 is not in the strip's list";
  const views::Rgb slot = views::SlotColour(place);
  const wxColour colour(slot.r, slot.g, slot.b);

  // A page whose frames span two register states: the frame before the
  // trace's last change of state at its top. Each page comes to rest there:
  // a paint of the list that loaded the other state on every paint made
  // the page shown ask for the next one, without end.
  MyMonitorPanel* monitor = frame_->monitor_panel();
  frame_->top_labels()->ShowViewPage5();
  std::vector<nelvo::IndexRecord> records;
  {
    views::IndexRecordFile file;
    ASSERT_TRUE(file.Open(base_.path() / "tmp" / "sf.idx"));
    for (nelvo::IndexRecord r; file.Read(r);) records.push_back(r);
  }
  std::optional<size_t> beforeChange;
  for (size_t i = 0, previous = records.size(); i < records.size(); ++i) {
    if (records[i].type != nelvo::kIdxFrame) continue;
    if (previous < records.size() && records[previous].historyIndex != records[i].historyIndex) beforeChange = previous;
    previous = i;
  }
  ASSERT_TRUE(beforeChange.has_value()) << "the frames name one register state";
  // Bounded: frames drawn for another window that paint neither the panel
  // nor the page, or a failure.
  const auto comesToRest = [&](const MyDataMapPanel* page) {
    return nelvo::gui_test::ComesToRest(frame_->status_bar(), [&] { return monitor->paints() + page->paints(); });
  };
  for (const auto& [number, page] : {std::pair<int, const MyDataMapPanel*>{3, monitor->component_panel()},
                                     {4, monitor->ports_panel()}}) {
    monitor->data_notebook()->SetSelection(size_t(number));
    monitor->SetListStart(int64_t(*beforeChange));
    nelvo::gui_test::Redraw(monitor);
    EXPECT_TRUE(comesToRest(page)) << "page " << number << " repaints without end with the list at row "
                                   << monitor->ListStart();
    // The frames drawn carry two history entries.
    const std::vector<uint32_t> heads = nelvo::gui_test::FrameHeads(*monitor);
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.front(), records[*beforeChange].frameNumber);
    std::vector<uint32_t> entries;
    for (const nelvo::IndexRecord& r : records)
      if (r.type == nelvo::kIdxFrame && r.frameNumber >= heads.front() && r.frameNumber <= heads.back())
        entries.push_back(r.historyIndex);
    std::ranges::sort(entries);
    EXPECT_GE(std::ranges::unique(entries).begin() - entries.begin(), 2) << "the page spans one register state";
  }

  // One row a frame: the list's first row halfway through the stream's
  // frames (after the enumeration, the set-up writes and the Start), where
  // the port's registers are in force. A change of page takes the list's
  // place from the scroll bar, so the list is placed after it, before
  // anything is painted.
  constexpr int kStreamMiddle = 1 + 6 + 1 + 5 + 1 + kDataFrames / 2;
  const auto show = [&](int page) {
    monitor->data_notebook()->SetSelection(size_t(page));
    monitor->SetListStart(kStreamMiddle);
    // The first paint lays the page out, the second shows it so.
    for (int i = 0; i < 2; ++i) nelvo::gui_test::Redraw(monitor);
  };

  // Each look is bounded: a page that does not settle fails the test.
  constexpr auto kLookLimit = nelvo::gui_test::kPatience;
  // A copy of the port's square: a screenshot's paint lays the page out
  // again.
  MyDataComponentPanel* component = monitor->component_panel();
  std::optional<views::MapStep> square;
  ASSERT_TRUE(TickUntil(
      [&] {
        show(3);
        component->RepaintNow();
        for (const views::MapStep& step : component->last_picture().steps)
          if (step.kind == views::MapStep::kRect && step.brush == views::ListColour(place)) square = step;
        return square.has_value();
      },
      kLookLimit)) << "no port square in the colour of place " << place << " with the list at row " << monitor->ListStart();
  const wxImage componentShot = nelvo::gui_test::Screenshot(component);
  EXPECT_TRUE(componentShot.SaveFile("end_to_end_component_page.png", wxBITMAP_TYPE_PNG));
  const int cx = square->x + square->w / 2, cy = square->y + square->h / 2;
  EXPECT_TRUE(Near(componentShot, cx, cy, colour))
      << int(componentShot.GetRed(cx, cy)) << "," << int(componentShot.GetGreen(cx, cy)) << ","
      << int(componentShot.GetBlue(cx, cy)) << " at " << cx << "," << cy;

  MyDataPortsPanel* ports = monitor->ports_panel();
  const views::RingPoint at = views::RingPositions(1)[0];
  // Named, and drawn active: its light disc narrower than an idle port's.
  const auto activeDisc = [&](const views::MapStep& step) {
    return step.kind == views::MapStep::kEllipse && step.x == at.x - 24 && step.w == 48;
  };
  ASSERT_TRUE(TickUntil(
      [&] {
        show(4);
        ports->RepaintNow();
        const views::MapPicture& ring = ports->last_picture();
        return ring.FindText("Device 1 port 2") != nullptr && std::ranges::any_of(ring.steps, activeDisc);
      },
      kLookLimit))
      << "device 1 port 2 not on the ring as active with the list at row " << monitor->ListStart();
  const wxImage portsShot = nelvo::gui_test::Screenshot(ports);
  EXPECT_TRUE(portsShot.SaveFile("end_to_end_ports_page.png", wxBITMAP_TYPE_PNG));
  // The only port on the ring, at its first place: its ring round the light
  // disc (a few pixels wide, smoothed at its edges).
  bool ring = false;
  for (int dx = 23; dx <= 29; ++dx) ring |= Near(portsShot, at.x + dx, at.y, colour);
  EXPECT_TRUE(ring) << "no ring in the colour of place " << place << " right of " << at.x << "," << at.y;
  EXPECT_TRUE(Near(portsShot, at.x, at.y + 10, wxColour(230, 230, 230)));
}

namespace {

// The rows of a data CSV: every line that is not a comment.
std::vector<std::string> CsvRows(const fs::path& path) {
  std::vector<std::string> rows;
  for (const std::string& line : platform::SplitLines(platform::ReadFile(path).value_or("")))
    if (!line.empty() && line[0] != ';') rows.push_back(line);
  return rows;
}

}  // namespace

// Device 1's port 2 set up and every device's port 2 enabled by one
// broadcast write: File > Export Data offers only the port that carried
// samples, and opens on it; its binary export with the dialog's other
// defaults (all frames, all channels) holds the CSV export's rows, value by
// value.
TEST_F(PortDataEndToEnd, ExportDataOffersThePortWithSamplesAndItsBinaryOfAllChannelsHoldsTheCsvRows) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path xml = base_.path() / "broadcast.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, SineTraffic(false, 15)));
  ASSERT_NO_FATAL_FAILURE(RecordAndDecode(xml, base_.path() / "broadcast.ktr"));

  // Each export as the user makes it: the menu entry, the dialog shown, the
  // output name typed, Binary chosen or not, Export.
  struct Seen {
    std::vector<std::string> ports;
    std::string shownPort, shownChannel;
    bool shown = false;
  };
  const auto exportThroughTheDialog = [&](const fs::path& out, bool binary) {
    Seen seen;
    ExportDialogRunner() = [&](wxDialog& dialog) {
      auto* data = dynamic_cast<ExportDataDlg*>(&dialog);
      if (data == nullptr) return int(wxID_CANCEL);
      dialog.Show();
      seen.shown = nelvo::gui_test::PumpUntil([&] { return dialog.IsShownOnScreen(); });
      for (unsigned i = 0; i < data->ports()->GetCount(); ++i) seen.ports.push_back(data->ports()->GetString(i).utf8_string());
      seen.shownPort = data->ports()->GetValue().utf8_string();
      seen.shownChannel = data->channels()->GetValue().utf8_string();
      if (binary) {
        EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(&dialog, "export_data_broadcast.png"));
        data->type(8)->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, data->type(8)->GetId());
        chosen.SetEventObject(data->type(8));
        chosen.SetInt(1);
        data->type(8)->ProcessWindowEvent(chosen);
      }
      data->path()->SetValue(out.string());
      dialog.Hide();
      return int(wxID_OK);
    };
    wxCommandEvent menu(wxEVT_MENU, kIdExportData);
    frame_->ProcessWindowEvent(menu);
    ExportDialogRunner() = nullptr;
    return seen;
  };

  const fs::path csv = base_.path() / "defaults.csv";
  const Seen first = exportThroughTheDialog(csv, false);
  EXPECT_TRUE(first.shown);
  EXPECT_EQ(first.ports, std::vector<std::string>{"Dev 1 Port 2"});
  EXPECT_EQ(first.shownPort, "Dev 1 Port 2");
  EXPECT_EQ(first.shownChannel, "all");
  const fs::path bin = base_.path() / "defaults.bin";
  const Seen second = exportThroughTheDialog(bin, true);
  EXPECT_EQ(second.shownPort, "Dev 1 Port 2");

  // Kind 4 rows: frame, slot, flags, channel, value; both channels' samples
  // of every played frame, in turn.
  const std::vector<std::string> rows = CsvRows(csv);
  ASSERT_GE(rows.size(), size_t{2 * 6 * kDataFrames});
  std::vector<uint32_t> values;
  int channels[3] = {};
  for (const std::string& row : rows) {
    unsigned frame = 0, slot = 0, flags = 0, channel = 0, value = 0;
    ASSERT_EQ(std::sscanf(row.c_str(), "%u,%u,%u,%u,0x%x;", &frame, &slot, &flags, &channel, &value), 5) << row;
    ASSERT_TRUE(channel == 1 || channel == 2) << row;
    ++channels[channel];
    values.push_back(value);
  }
  EXPECT_EQ(channels[1], channels[2]);

  const std::string binary = platform::ReadFile(bin).value_or("");
  ASSERT_GE(binary.size(), size_t{12});
  const auto le = [&](size_t at, size_t bytes) {
    uint32_t v = 0;
    for (size_t b = 0; b < bytes; ++b) v |= uint32_t(uint8_t(binary[at + b])) << (8 * b);
    return v;
  };
  EXPECT_EQ(le(0, 4), values.size());
  EXPECT_EQ(le(4, 4), 0xAABBCCDDu);
  EXPECT_EQ(le(8, 4), 16u);
  ASSERT_EQ(binary.size(), 12 + 2 * values.size());
  for (size_t k = 0; k < values.size(); ++k) ASSERT_EQ(le(12 + 2 * k, 2), values[k]) << "sample " << k << ": " << rows[k];
}
