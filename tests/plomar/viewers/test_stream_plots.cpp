// The Waveforms page of the data stream viewer under Xvfb: the time traces,
// the overview strip, the cursors and the spectrum as pictures and as the X
// server shows them, driven by real mouse input.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <cmath>
#include <numbers>
#include <random>

#include "plomar/viewers/stream_plots.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/viewers/data_stream_view_fixture.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

using stream_view_test::AddPcmStream;
using stream_view_test::PcmSpec;
using ui::test::PumpUntil;

class StreamPlotsTest : public stream_view_test::DataStreamViewTest {
 protected:
  // A two-channel 16-bit stream at 48 kHz: channel 1 a half-scale 1 kHz
  // sine, channel 2 a quarter-scale 3 kHz sine.
  DataStreamView& OpenSine(int blocks = 2048) {
    PcmSpec spec;
    spec.enable = 0b11;
    spec.frames = blocks;
    spec.value = [](int b, int k) {
      const double f = k == 0 ? 1000.0 : 3000.0;
      const double a = k == 0 ? 16383.0 : 8191.0;
      return static_cast<uint32_t>(static_cast<int32_t>(std::lround(a * std::sin(2 * std::numbers::pi * f * b / 48000.0)))) & 0xFFFFU;
    };
    File({AddPcmStream(Model(), spec)});
    DataStreamView& v = Extract();
    v.TabPanelSignal().SetValue(1);
    // The page's plots drawn on the screen, where real input reaches them.
    EXPECT_TRUE(PumpUntil([&v] { return v.CanvasWaveForm().Widget()->IsShownOnScreen(); }));
    EXPECT_TRUE(ui::test::Drawn(v.CanvasWaveForm().Widget()));
    return v;
  }
  static wxImage Image(const std::shared_ptr<ui::Picture>& p) { return p->Bitmap().ConvertToImage(); }
  static uint32_t At(const wxImage& i, int x, int y) {
    return (uint32_t{i.GetRed(x, y)} << 16) | (uint32_t{i.GetGreen(x, y)} << 8) | i.GetBlue(x, y);
  }
  static wxPoint On(ui::Control& c, int x, int y) { return ScreenOf(c.Widget(), x, y); }
  // A press at `from`, moves through `to` in a few steps, and the release.
  static void Drag(qvo::test::Input& sim, wxPoint from, wxPoint to) {
    // Each step waits until the canvas has handled it, so the toolkit merges
    // no two moves and the release comes after the last.
    EXPECT_TRUE(sim.MouseMove(from));
    EXPECT_TRUE(sim.MouseDown());
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(sim.MouseDragTo(from + (to - from) * i / 4)) << "move " << i;
    EXPECT_TRUE(sim.MouseUp());
  }
};

TEST_F(StreamPlotsTest, SineStreamPageShowsTracesStripAndSpectrum) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  // "Auto": 2048 samples, a 42.7 ms spectrum window, the 4 ms span.
  EXPECT_EQ(v.Samples().iNbrOfFFTPts, 2048);
  EXPECT_EQ(v.popTimeSpan().ListCount(), 8);
  EXPECT_EQ(v.popTimeSpan().Text(), "4");
  EXPECT_EQ(p.windows.fTraceDuration, 0.004);
  ASSERT_TRUE(p.pTraceAll && p.pZoom && p.PictFFT);
  ASSERT_TRUE(tools::test::SaveWindowShot(v.Frame(), ui::test::ShotPath("data_stream_waveforms_sine.png")));

  // What the X server shows. The trace frame's left edge, and both
  // channels' colours in the plot.
  ui::Canvas& wave = v.CanvasWaveForm();
  const wxPoint w0 = On(wave, 0, 0);
  wxImage traces;
  int green = 0, yellow = 0;
  PumpUntil([&] {
    traces = mainwindow::test::GrabScreen(w0.x, w0.y, 588, 226);
    green = yellow = 0;
    for (int y = 30; y < 196; ++y)
      for (int x = 41; x < 563; ++x) {
        green += At(traces, x, y) == 0x80FF80U;
        yellow += At(traces, x, y) == 0xFFFF80U;
      }
    return green > 500 && yellow > 500;
  });
  EXPECT_EQ(At(traces, 40, 50), 0xA0A0A0U);
  EXPECT_GT(green, 500);
  EXPECT_GT(yellow, 500);

  // The strip: both brackets at the start of the stream (its top rows lie
  // under the tab headings).
  const wxPoint z0 = On(v.CanvasZoom(), 0, 0);
  const wxImage strip = mainwindow::test::GrabScreen(z0.x, z0.y, 588, 64);
  EXPECT_EQ(At(strip, 39, 52), 0x00FF00U);
  EXPECT_EQ(At(strip, 39, 30), 0xFFD000U);

  // The spectrum: channel 1's 1 kHz line peaks about 6.8 dB down, near
  // column 22 of the 543-pixel grid.
  const wxPoint f0 = On(v.CanvasFFT(), 0, 0);
  const wxImage spectrum = mainwindow::test::GrabScreen(f0.x, f0.y, 588, 300);
  int top = 1000;
  for (int x = 48; x <= 58; ++x)
    for (int y = 15; y < 270; ++y)
      if (At(spectrum, x, y) == 0x80FF80U) top = std::min(top, y);
  EXPECT_GE(top, 15 + 5);
  EXPECT_LE(top, 15 + 13);
  int peak3k = 1000;
  for (int x = 95; x <= 105; ++x)
    for (int y = 15; y < 270; ++y)
      if (At(spectrum, x, y) == 0xFFFF80U) peak3k = std::min(peak3k, y);
  EXPECT_LT(peak3k, 15 + 25);
}

TEST_F(StreamPlotsTest, TracePicturesPlaceLevelsTimeLinesAndCursors) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  v.iTraceEnable = {};
  // A 465 x 300 canvas: hh 120, middle line at 150.
  v.CanvasWaveForm().Widget()->SetSize(465, 300);
  const wxImage grid = Image(p.DrawTraceGrid(-1, 1));
  for (int y : {30, 65, 90, 120, 180, 210, 234, 270}) EXPECT_EQ(At(grid, 200, y), 0x808080U) << y;
  EXPECT_EQ(At(grid, 200, 150), 0xD0D0D0U);
  EXPECT_EQ(At(grid, 200, 100), 0x000000U);
  EXPECT_EQ(At(grid, 38, 65), 0x808080U);  // lines start left of the frame

  // A 1 ms window from 0: major lines at 0.2 .. 0.8 ms, minor every 0.05 ms.
  p.windows.fTstartTrace = 0.0;
  p.windows.fTraceDuration = 0.001;
  const auto traces = p.DrawTraces(p.DrawTraceGrid(-1, 1));
  const wxImage t = Image(traces);
  for (int x : {120, 200, 280, 360}) {
    EXPECT_EQ(At(t, x, 100), 0x808080U) << x;
    EXPECT_EQ(At(t, x, 300 - 27), 0x808080U) << x;  // below the frame
  }
  EXPECT_EQ(At(t, 60, 100), 0x404040U);
  EXPECT_EQ(At(t, 100, 100), 0x404040U);
  EXPECT_EQ(At(t, 41, 100), 0x000000U);

  // Cursors: clamped into the plot and written back.
  p.iTraceCursorX1 = 10;
  p.iTraceCursorX2 = 1000;
  p.iTraceCursorY1 = 0;
  p.DrawTraceCursors(traces);
  EXPECT_EQ(p.iTraceCursorX1, 40);
  EXPECT_EQ(p.iTraceCursorX2, 440);
  EXPECT_EQ(p.iTraceCursorY1, 30);
  const wxImage c = Image(p.pTraceAll);
  EXPECT_EQ(At(c, 40, 100), 0xFFA080U);
  EXPECT_EQ(At(c, 440, 100), 0x80A0FFU);
  EXPECT_EQ(At(c, 300, 30), 0x80FFA0U);
  EXPECT_EQ(At(c, 240, 21), 0xD0D0D0U);  // the arrow between them
  const auto arrowAndText = [&](int apart) {
    p.iTraceCursorX1 = 100;
    p.iTraceCursorX2 = 100 + apart;
    p.DrawTraceCursors(traces);
    const wxImage i = Image(p.pTraceAll);
    const bool arrow = At(i, 100 + apart / 2, 21) == 0xD0D0D0U;
    bool text = false;
    for (int y = 30; y < 44; ++y)
      for (int x = 100 + apart / 2 - 20; x < 100 + apart / 2 + 40; ++x) text |= At(i, x, y) == 0xD0D0D0U;
    return std::pair{arrow, text};
  };
  EXPECT_EQ(arrowAndText(50), (std::pair{false, false}));
  EXPECT_EQ(arrowAndText(51), (std::pair{true, false}));
  EXPECT_EQ(arrowAndText(91), (std::pair{true, true}));
}

TEST_F(StreamPlotsTest, StripTicksFollowTheDuration) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  struct Case {
    double duration;
    double step;
  };
  for (const Case& c : std::vector<Case>{{0.1, 0.01}, {2.5, 0.2}, {12.7, 2.0}, {62.5, 10.0}, {0.004, 0.0005}}) {
    v.Samples().fDuration = c.duration;
    const wxImage s = Image(p.DrawZoomGrid());
    const double px = c.step * 528.0 / c.duration;
    const auto n = static_cast<int>(std::trunc(c.duration / c.step + 1e-9));
    for (int i = 0; i <= n; ++i) {
      const int x = static_cast<int>(std::trunc(40 + i * c.step * 528.0 / c.duration));
      EXPECT_EQ(At(s, x, 32 - 4), 0xFFFFFFU) << c.duration << " tick " << i;
    }
    EXPECT_EQ(At(s, static_cast<int>(40 + px / 2), 32 - 4), 0x000000U) << c.duration;
    EXPECT_EQ(At(s, 568, 32 + 4), 0xFFFFFFU) << c.duration;  // the end tick
  }
  // At every duration the labels drawn into the strip never run into each
  // other or into the end label.
  for (const double duration : {0.004, 0.1, 1.05, 1.99, 2.5, 8.0, 12.7, 62.5, 999.0, 3600.0}) {
    ui::test::DrawnTextLog drawn;
    drawn.KeepAll(true);
    v.Samples().fDuration = duration;
    const wxImage strip = Image(p.DrawZoomGrid());
    if (duration == 62.5) strip.SaveFile(ui::test::ShotPath("stream_strip_62s.png"), wxBITMAP_TYPE_PNG);
    if (duration == 2.5) strip.SaveFile(ui::test::ShotPath("stream_strip_2_5s.png"), wxBITMAP_TYPE_PNG);
    std::vector<ui::DrawnText> labels;
    for (const ui::DrawnText& t : drawn.Drawn())
      if (t.text != "Time (ms)") labels.push_back(t);
    EXPECT_GE(labels.size(), 4U) << duration;
    const std::vector<std::string> crowded = ui::test::CrowdedTexts(labels, "strip");
    EXPECT_TRUE(crowded.empty()) << duration << " s\n" << ui::test::Joined(crowded);
  }
}

TEST_F(StreamPlotsTest, SpectrumGridPicturesAndAxisStrips) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  // 543 x 255 at 48 kHz: 1 kHz lines, 10 dB levels, the outline in A0A0A0.
  const wxImage linear = Image(p.DrawFFTGrid(0, 48000, 543, 255));
  EXPECT_EQ(At(linear, 22, 100), 0x808080U);   // 1 kHz
  EXPECT_EQ(At(linear, 100, 12), 0x808080U);   // -10 dB
  EXPECT_EQ(At(linear, 0, 100), 0xA0A0A0U);
  EXPECT_EQ(At(linear, 100, 100), 0x000000U);
  EXPECT_EQ(p.pFFTXaxis->Width(), 543);
  EXPECT_EQ(p.pFFTXaxis->Height(), 29);
  EXPECT_EQ(p.pFFTYaxis->Height(), 255);
  // 571 high: 5 dB steps, the odd ones minor.
  const wxImage fine = Image(p.DrawFFTGrid(0, 48000, 543, 571));
  const int minus195 = static_cast<int>(571 - 571 * 5 / 200.0);
  EXPECT_EQ(At(fine, 100, minus195), 0x606060U);
  // Logarithmic: the 10 Hz line covers the outline's left edge.
  const wxImage log = Image(p.DrawFFTGrid(1, 48000, 543, 255));
  EXPECT_EQ(At(log, 0, 100), 0x808080U);
  // Each strip carries white labels.
  const wxImage xs = Image(p.pFFTXaxis);
  int white = 0;
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 543; ++x) white += At(xs, x, y) == 0xFFFFFFU;
  EXPECT_GT(white, 50);
}

TEST_F(StreamPlotsTest, CursorsAndTracesFollowTheMouse) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  ui::Canvas& wave = v.CanvasWaveForm();
  qvo::test::Input sim;

  // Pan: 132 pixels to the left shows a quarter of a window later.
  Drag(sim, On(wave, 300, 100), On(wave, 168, 100));
  EXPECT_NEAR(p.windows.fTstartTrace, 0.001, 1e-12);
  EXPECT_EQ(p.flgTraceMove, 0);

  v.FindAs<ui::CheckBox>("CB_ShowCursors")->SetValue(true);
  PumpUntil([&] { return p.iTraceCursorX1 == 40; });
  EXPECT_EQ(p.iTraceCursorX1, 40);
  EXPECT_EQ(p.iTraceCursorX2, 40);
  // Both cursors within reach: the second one moves.
  Drag(sim, On(wave, 42, 10), On(wave, 200, 10));
  EXPECT_EQ(p.iTraceCursorX2, 200);
  EXPECT_EQ(p.iTraceCursorX1, 40);
  // The first, dragged past the right edge, stops there.
  Drag(sim, On(wave, 41, 10), On(wave, 640, 10));
  EXPECT_EQ(p.iTraceCursorX1, 563);
  // The level line, dragged from the right band.
  Drag(sim, On(wave, 575, 31), On(wave, 575, 71));
  EXPECT_EQ(p.iTraceCursorY1, 71);
  EXPECT_TRUE(ui::test::Drawn(wave.Widget()));
  const wxPoint w0 = On(wave, 0, 0);
  const wxImage shown = mainwindow::test::GrabScreen(w0.x, w0.y, 588, 226);
  EXPECT_EQ(At(shown, 200, 150), 0x80A0FFU);
  EXPECT_EQ(At(shown, 563, 150), 0xFFA080U);
  EXPECT_EQ(At(shown, 300, 71), 0x80FFA0U);
  EXPECT_EQ(At(shown, 380, 21), 0xD0D0D0U);

  // Vertical zoom: the buttons keep 2^-20 .. 2.
  for (int i = 0; i < 22; ++i) v.FindAs<ui::BevelButton>("B_ZoomPlus")->Push();
  EXPECT_EQ(p.fZoomY, 9.5367431640625e-7);
  for (int i = 0; i < 22; ++i) v.FindAs<ui::BevelButton>("B_ZoomMinus")->Push();
  EXPECT_EQ(p.fZoomY, 2.0);
}

TEST_F(StreamPlotsTest, SpectrumZoomPanReadOutAndResize) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  ui::Canvas& fft = v.CanvasFFT();
  qvo::test::Input sim;
  ASSERT_EQ(v.iFFTGridWidth, 543);
  ASSERT_EQ(v.iFFTGridHeight, 255);

  // Ctrl-drag from (200, 150) back to (100, 100): the region right of and
  // below the press point fills the graph area.
  // The X server keeps the order: the drag comes with Ctrl held.
  sim.KeyDown(WXK_CONTROL);
  Drag(sim, On(fft, 200, 150), On(fft, 100, 100));
  sim.KeyUp(WXK_CONTROL);
  EXPECT_EQ(v.iFFTGridWidth, 2948);
  EXPECT_EQ(v.iFFTGridHeight, 1300);
  EXPECT_EQ(p.iFFTXoffset, -917);
  EXPECT_EQ(p.iFFTYoffset, -678);
  EXPECT_EQ(p.pFFTTraces->Width(), 2948);

  // A plain drag pans pixel for pixel.
  Drag(sim, On(fft, 300, 150), On(fft, 260, 110));
  EXPECT_EQ(p.iFFTXoffset, -957);
  EXPECT_EQ(p.iFFTYoffset, -718);
  // Past the far edge it stops there.
  p.CanvasFFT_MouseDown(300, 150, false);
  p.CanvasFFT_MouseDrag(-5000, -5000);
  p.CanvasFFT_MouseUp();
  EXPECT_EQ(p.iFFTXoffset, 543 - 2948);
  EXPECT_EQ(p.iFFTYoffset, 255 - 1300);

  // The wheel at its limit changes nothing.
  v.iFFTGridWidth = 3800;
  v.iFFTGridHeight = 4000;
  EXPECT_FALSE(p.CanvasFFT_MouseWheel(300, 100, -1));
  EXPECT_EQ(v.iFFTGridWidth, 3800);

  // A resize by 100 x 80 grows the grid by as much and drops the pan.
  v.SetContentSize(924, 800);
  ASSERT_TRUE(PumpUntil([&] { return v.iFFTGridWidth == 643 && v.iFFTGridHeight == 335; }));
  EXPECT_EQ(p.iFFTXoffset, 0);
  EXPECT_EQ(p.iFFTYoffset, 0);
  EXPECT_EQ(p.pFFTTraces->Width(), 643);
  EXPECT_EQ(p.PictFFT->Width(), 688);
  EXPECT_EQ(p.pTraceAll->Width(), 688);
  EXPECT_EQ(p.pTraceAll->Height(), 226);
  EXPECT_EQ(p.pZoom->Width(), 688);

  // Alt zooms as well; a zoom click without a drag keeps the view.
  sim.KeyDown(WXK_ALT);
  Drag(sim, On(fft, 100, 100), On(fft, 200, 150));
  sim.KeyUp(WXK_ALT);
  EXPECT_EQ(v.iFFTGridWidth, 643 * 643 / 100);
  EXPECT_EQ(v.iFFTGridHeight, 335 * 335 / 50);
  p.CanvasFFT_MouseDown(120, 120, true);
  p.CanvasFFT_MouseUp();
  EXPECT_EQ(v.iFFTGridWidth, 643 * 643 / 100);
  v.SetContentSize(924, 800 + 1);
  ASSERT_TRUE(PumpUntil([&] { return v.iFFTGridWidth == 643 && v.iFFTGridHeight == 336; }));

  // The read-out under the real mouse: 10 Hz at the log axis's left column.
  v.FindAs<ui::CheckBox>("CB_XScaleLog")->SetValue(true);
  sim.MouseMove(On(fft, 31, 100));
  ASSERT_TRUE(PumpUntil([&] { return v.L_Freq().Text() == "Freq :  10.000 Hz"; }));
  sim.MouseMove(On(fft, 10, 100));
  ASSERT_TRUE(PumpUntil([&] { return v.L_Freq().Text().empty() && v.L_Amplitude().Text().empty(); }));
}

TEST_F(StreamPlotsTest, ChannelControlsAndAveraging) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  ui::CheckBox& average = *v.FindAs<ui::CheckBox>("CB_Average");
  average.SetValue(true);
  PumpUntil([&] { return average.Widget()->GetLabel() == "Average 1"; });
  EXPECT_EQ(average.Widget()->GetLabel(), "Average 1");
  EXPECT_EQ(v.iAverage, 2);
  // Each strip press computes a new spectrum into the mean.
  p.CanvasZoom_MouseDown(300);
  p.CanvasZoom_MouseUp();
  EXPECT_EQ(average.Widget()->GetLabel(), "Average 2");
  v.PopFFTSize().SetListIndex(2);
  EXPECT_EQ(v.Samples().iNbrOfFFTPts, 512);
  EXPECT_EQ(average.Widget()->GetLabel(), "Average 1");

  // Unticking channel 2 takes its trace and its spectrum line away.
  v.CB_Channel(1)->SetValue(false);
  const wxImage traces = Image(p.pTraceAll);
  const wxImage spectrum = Image(p.PictFFT);
  int yellow = 0;
  for (int y = 0; y < traces.GetHeight(); ++y)
    for (int x = 0; x < traces.GetWidth(); ++x) yellow += At(traces, x, y) == 0xFFFF80U;
  for (int y = 0; y < spectrum.GetHeight(); ++y)
    for (int x = 0; x < spectrum.GetWidth(); ++x) yellow += At(spectrum, x, y) == 0xFFFF80U;
  EXPECT_EQ(yellow, 0);
  // While the span rows are rebuilt no row is chosen: no window of 0 s.
  v.popTimeSpan().DeleteAllRows();
  p.popTimeSpan_Change();
  EXPECT_EQ(p.windows.fTraceDuration, 0.004);
  // A press on channel 1's rectangle draws it bold; a second one restores it.
  v.RectChannel(0)->Press(1, 1);
  EXPECT_EQ(v.TraceBold[0], 1);
  EXPECT_EQ(v.RectChannel(0)->BorderWidth(), 4);
  v.RectChannel(0)->Press(1, 1);
  EXPECT_EQ(v.RectChannel(0)->BorderWidth(), 2);
}

TEST_F(StreamPlotsTest, MergedColumnsDrawTheSamePixelsAsEverySegment) {
  DataStreamView& v = OpenSine();
  StreamPlots& p = v.Plots();
  // Channel 1: a slow sine with noise; channel 2: PDM-like bits of +-0.5.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-0.5, 0.5);
  SampleTable<double> t;
  t.Resize(40000, 2);
  for (int64_t r = 0; r < t.Rows(); ++r) {
    t(r, 0) = 0.3 * std::sin(static_cast<double>(r) / 300.0) + 0.2 * value(rng);
    t(r, 1) = value(rng) < 0.1 ? 0.5 : -0.5;
  }
  v.Samples().LoadValues(std::move(t), 32768);
  p.windows.fTstartTrace = 0.0013;
  p.windows.fTraceDuration = 0.004;
  // About 23 samples a pixel column, then about one.
  for (const double rate : {3072000.0, 96000.0, 130000.0}) {
    v.Samples().fGraphFreq = rate;
    for (int bold = 0; bold < 2; ++bold) {
      v.TraceBold[0] = bold;
      v.TraceBold[1] = bold;
      const auto grid = p.DrawTraceGrid(-1, 1);
      const wxImage merged = Image(p.DrawTraces(grid));
      const wxImage each = Image(p.DrawTracesBySegment(grid));
      int differ = 0;
      for (int y = 0; y < merged.GetHeight(); ++y)
        for (int x = 0; x < merged.GetWidth(); ++x) differ += At(merged, x, y) != At(each, x, y);
      EXPECT_EQ(differ, 0) << rate << " bold " << bold;
    }
  }
}

TEST_F(StreamPlotsTest, BitUsageBarsAppearAt669Pixels) {
  DataStreamView& v = OpenSine(256);
  ASSERT_TRUE(v.pBitUsage);
  EXPECT_EQ(v.pBitUsage->Width(), 588);
  v.SetContentSize(824 + 80, 720);
  ASSERT_TRUE(PumpUntil([&v] { return v.pBitUsage && v.pBitUsage->Width() == 668; }));
  EXPECT_EQ(Image(v.pBitUsage).GetRed(586, 40), 0xE7);
  v.SetContentSize(824 + 81, 720);
  ASSERT_TRUE(PumpUntil([&v] { return v.pBitUsage && v.pBitUsage->Width() == 669; }));
  const wxImage chart = Image(v.pBitUsage);
  // w = 669 - 585 - 10 = 74; the 0 dB grid line closes the scale at 659.
  EXPECT_EQ(At(chart, 586, 40), 0x80FF80U);
  EXPECT_EQ(At(chart, 585 + 74, 100), 0xA0A0A0U);
}

}  // namespace
}  // namespace plomar::viewers
