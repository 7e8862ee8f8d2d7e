/*
 * Lays out the stream properties, the frame shape and the amplitude and spectrum views as drawing
 * steps, and holds the globals that go with them. The builders work from their input struct and
 * read none of those globals, so the caller has to pass in the frequency, gear and table pointer.
 * When data is lacking they return early with what was drawn up to then. Later steps paint over
 * earlier ones, which is why backgrounds and grids come first.
 */
#include "nelvo/backend/views/data/stream_panels.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace nelvo::views {

namespace {

constexpr uint32_t kStreamPanelsBlack = Bgr(0, 0, 0);
constexpr uint32_t kPanelGrey = Bgr(220, 220, 220);
constexpr int kFrameSlots = 1536;

}  // namespace

// The table is created zeroed on the first call and later calls return the same one, so a
// reference stays valid between calls.
std::array<StreamPropertyRecord, kStreamRecords>& StreamPropertyTable() {
  static std::array<StreamPropertyRecord, kStreamRecords> table{};
  return table;
}
std::atomic<uint32_t> PropRootFrequency{0};
std::atomic<int32_t> PropClockGear{0};
std::atomic<bool> PanelsEnabled{false};
std::atomic<int32_t> SignalPanelHeight{0};

// Only the low four bits count, so 16 wraps to the first name and no value runs past the table.
const char* ProtocolName(int protocol) {
  static const char* const kNames[16] = {"Isochronous",         "Pushed",      "Pulled", "Locked", "Async - Simplex",
                                         "Async - Half duplex", "Ext Async - Simplex", "Ext Async - Half Duplex",
                                         "8",                   "9",           "10",     "11",     "12",
                                         "13",                  "User def 1",  "User def 2"};
  return kNames[protocol & 15];
}

const char* ContentTypeName(int contentType) {
  static const char* const kNames[16] = {" 0 [Not Indic.]", " 1 [LPCM audio]", " 2 [IEC61937 Compressed]",
                                         " 3 [Packed PDM audio]", " 4 [Reserved]", " 5 [Reserved]",
                                         " 6 [Reserved]", " 7 [Reserved]", " 8 [Reserved]", " 9 [Reserved]",
                                         "10 [Reserved]", "11 [Reserved]", "12 [Reserved]", "13 [Reserved]",
                                         "14 [Reserved]", "15 [Reserved]"};
  return kNames[contentType & 15];
}

// Gear 10 gives the root itself and each gear below halves it: 24576000 at gear 9 is 12288000. The
// range test also keeps the shift count between 0 and 10.
std::optional<uint32_t> BusFrequency(uint32_t root, int32_t gear) {
  if (gear < 0 || gear > 10) return std::nullopt;
  return root >> (10 - gear);
}

std::optional<uint32_t> StreamRate(uint32_t root, int32_t gear, uint32_t interval) {
  const std::optional<uint32_t> bus = BusFrequency(root, gear);
  if (!bus || interval == 0) return std::nullopt;
  // A bus of 24576000 Hz and an interval of 128 give 48000. The 64-bit factor keeps 4 * interval
  // from wrapping for large intervals.
  return static_cast<uint32_t>(*bus / (4ull * interval));
}

Drawing BuildStreamProperties(const StreamPropertyInput& in) {
  Drawing d;
  const uint32_t headBack = Bgr(200, 240, 180), headText = Bgr(0, 0, 100);
  d.BoxedText(35, 5, "Data Stream Properties", 8, headText, headBack);
  d.BoxedText(210, 25, "Content Properties", 8, headText, headBack);
  d.BoxedText(10, 25, "Channel Properties", 8, headText, headBack);
  const struct {
    int x, y;
    const char* text;
  } labels[] = {{10, 45, "Channel Number"}, {10, 60, "Protocol"},      {10, 90, "Segment Interval"},
                {10, 105, "Segment Length"}, {10, 120, "Segment Offset"}, {10, 135, "Segment Distribution"},
                {10, 150, "Root Freq"},      {10, 165, "Clock Gear"},     {210, 45, "Presence rate"},
                {210, 60, "Measured rate"},  {210, 75, "Channel rate"},   {210, 90, "Freq lock"},
                {210, 105, "AuxBF"},         {210, 120, "Data type"},     {210, 135, "Chan link bit"},
                {210, 150, "Data len"},      {210, 165, "Bus Frequency"}};
  for (const auto& l : labels) d.Text(l.x, l.y, l.text, 8, kStreamPanelsBlack);
  // The labels are already in place, so an invalid selection or an unused record still shows the
  // blank form.
  if (in.table == nullptr || in.selected < 0 || in.selected >= kNoStream) return d;
  const StreamPropertyRecord& r = (*in.table)[size_t(in.selected)];
  if (r.inUse == 0) return d;
  const uint32_t ink = r.active != 0 ? kStreamPanelsBlack : Bgr(150, 150, 150);
  d.Rect(5, 2, 20, 20, kStreamPanelsBlack);
  // The table holds 256 records but there are only 181 colours; the test keeps higher streams from
  // indexing past them.
  d.Rect(6, 3, 18, 18, in.selected < 181 ? in.streamColours[size_t(in.selected)] : kStreamPanelsBlack);
  d.Text(125, 45, PrintfText<128>("%d", in.selected), 8, ink);
  d.Text(125, 60, PrintfText<128>("%d", int(r.protocol)), 8, ink);
  d.Text(75, 75, PrintfText<128>("[%s]", ProtocolName(r.protocol)), 8, ink);
  d.Text(125, 90, PrintfText<128>("%u", r.interval), 8, ink);
  d.Text(125, 105, PrintfText<128>("%u", r.length), 8, ink);
  d.Text(125, 120, PrintfText<128>("%u", r.offset), 8, ink);
  d.Text(125, 150, PrintfText<128>("%u Hz", in.rootFrequency), 8, ink);
  d.Text(125, 165, PrintfText<128>("%d", in.clockGear), 8, ink);
  // A zero interval has no rate: its two fields stay empty.
  if (const auto rate = StreamRate(in.rootFrequency, in.clockGear, r.interval)) {
    // Only protocol 0 gets a presence rate; the channel rate is shown for the others as well.
    if (r.protocol == 0) d.Text(295, 45, PrintfText<128>("%u Hz", *rate), 8, ink);
    d.Text(295, 75, PrintfText<128>("%u Hz", *rate), 8, ink);
  }
  d.Text(295, 120, PrintfText<128>("%-25.25s", ContentTypeName(r.contentType)), 8, ink);
  if (const auto bus = BusFrequency(in.rootFrequency, in.clockGear)) d.Text(295, 165, PrintfText<128>("%u Hz", *bus), 8, ink);
  return d;
}

// Maps the frame's 1536 slots to 16 rows of 96 cells. Control space goes down first, then the
// marker, then the streams in index order, so where slots overlap the higher-numbered stream is
// the one seen.
Drawing BuildFrameShape(const StreamPropertyInput& in) {
  Drawing d;
  d.Rect(0, 180, 400, 180, kPanelGrey);
  d.Rect(0, 200, 17, 160, kPanelGrey);
  for (int i = 0; i < 8; ++i) {
    const int y = 200 + 20 * i;
    d.Line(400, y, 0, y, kStreamPanelsBlack);
    d.Text(6, y + 3, PrintfText<128>("%d", i), 8, kStreamPanelsBlack);
    d.Line(400, y + 10, 20, y + 10, Bgr(110, 110, 110), true);
  }
  d.Text(5, 185, PrintfText<128>("SF %4d CtrlSpaceWidth %3d Subframelen %3d", in.frameNumber, in.controlWidth, in.subframeLength), 8,
         kStreamPanelsBlack);
  // Slot 100 is row 1, column 4, so its cell starts at (34, 213).
  auto cell = [&](int slot, uint32_t colour) { d.Rect(18 + 4 * (slot % 96), 203 + 10 * (slot / 96), 4, 5, colour); };
  // Without a sub-frame length there is no control space to mark.
  if (in.subframeLength > 0)
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 96; ++c)
        if (c % in.subframeLength < in.controlWidth) cell(96 * r + c, Bgr(100, 255, 100));
  if (in.markedBit >= 0 && in.markedBit < kFrameSlots)
    d.Ellipse(13 + 4 * (in.markedBit % 96), 198 + 10 * (in.markedBit / 96), 10, 10, Bgr(255, 0, 0));
  if (in.table == nullptr) return d;
  for (int t = 0; t < 180; ++t) {
    const StreamPropertyRecord& r = (*in.table)[size_t(t)];
    if (r.slotMap == 0 || r.interval == 0 || r.active == 0) continue;
    uint32_t colour = in.streamColours[size_t(t)];
    // With a stream selected, those found in neither slot list turn grey; kNoStream leaves them in
    // their own colours.
    if (in.selected != kNoStream) {
      const bool held = std::find(in.slotList1.begin(), in.slotList1.end(), t) != in.slotList1.end() ||
                        std::find(in.slotList2.begin(), in.slotList2.end(), t) != in.slotList2.end();
      if (!held) colour = kPanelGrey;
    }
    // An interval of 64 repeats 24 times; one above 1536 divides to 0 and draws nothing.
    for (uint32_t k = 0; k < kFrameSlots / r.interval; ++k) {
      // For interval 64, offset 2 and length 3 the cells are 2-4, 66-68 and so on. The sum is
      // 64-bit, so a huge offset cannot wrap back into the frame.
      const uint64_t first = uint64_t{r.interval} * k + r.offset;
      if (first > kFrameSlots) break;
      for (uint64_t s = first; s < first + r.length && s < kFrameSlots; ++s) cell(int(s), colour);
    }
  }
  return d;
}

Drawing BuildAmplitudeView(const SignalViewInput& in) {
  Drawing d;
  // Rounding down to a multiple of the grid count gives whole-pixel steps: width 500 leaves 445,
  // cut to 440, or 22 per column.
  const int W = (in.width - 55) / 20 * 20, H = (in.height - 80) / 16 * 16;
  if (W <= 0 || H <= 0) return d;
  const uint32_t grid = Bgr(130, 130, 130);
  for (int k = 0; k <= 16; ++k) d.Line(40, 60 + k * (H / 16), W + 40, 60 + k * (H / 16), grid);
  for (int k = 0; k <= 20; ++k) d.Line(40 + k * (W / 20), 60, 40 + k * (W / 20), H + 60, grid);
  // An inactive stream keeps its empty grid here, whereas the spectrum view draws nothing for one.
  if (!in.active) return d;
  const uint32_t text = Bgr(220, 220, 220);
  d.Text(80, 15, PrintfText<128>("%d/1024 samples", in.sampleCount), 7, text);
  d.Text(5, 55, "0xFFFF", 7, text);
  d.Text(5, 45, "Amplitude", 7, text);
  d.Text(30, H + 50, "0", 7, text);
  if (in.samples == nullptr) return d;
  // Zero sits in the middle: with H = 320, 0.5 maps to y = 60 and -0.5 to 380, so larger samples
  // leave the grid.
  auto y = [&](double s) { return static_cast<int>(60 + H / 2 - s * H); };
  for (int i = 0; i < 512; ++i) {
    // The first segment starts and ends at sample 0, so nothing before the array is read.
    const double prev = in.samples[i == 0 ? 0 : i - 1];
    d.Line(40 + i * W / 512, y(prev), 41 + i * W / 512, y(in.samples[i]), in.colour);
  }
  return d;
}

Drawing BuildSpectrumView(const SignalViewInput& in) {
  Drawing d;
  if (!in.active) return d;
  const int W = (in.width - 55) / 16 * 16, H = (in.height - 80) / 21 * 21;
  if (W <= 0 || H <= 0) return d;
  const uint32_t text = Bgr(100, 100, 100), scale = Bgr(150, 150, 150), white = Bgr(255, 255, 255);
  const int bottom = H + 60;
  d.Text(230, 15, PrintfText<128>("Presence rate %.0f hz", in.presenceRate), 7, text);
  d.Text(80, 15, PrintfText<128>("%d/1024 samples", in.sampleCount), 7, text);
  d.Line(40, 60, 40, bottom, white);
  d.Line(40, bottom, W, bottom, white);
  d.Text(10, 20, "dB", 7, text);
  for (int k = 0; k <= 20; ++k) {
    const int y = bottom - k * (H / 21);
    d.Line(40, y, W, y, scale);
    d.Text(20, y - 5, k == 20 ? std::string("   0") : PrintfText<128>("-%3d", 200 - 10 * k), 7, text);
  }
  // No rate, no frequency axis (the step divides by it).
  if (in.presenceRate > 100) {
    // Pixels per kHz: width 572 at 48000 Hz gives 512 * 21.33 / 512, cut to 21. The minimum of 1
    // keeps the loop below moving at high rates.
    const int step = std::max(1, static_cast<int>((in.width - 60) * (1024000.0 / in.presenceRate) / 512));
    for (int x = 40; x - 40 < W; x += step) {
      d.Line(x, bottom, x, bottom - 20 * (H / 21), scale);
      d.Text(x, bottom, PrintfText<128>("%dK", (x - 40) / step), 7, text);
    }
  }
  if (in.levels == nullptr) return d;
  for (int k = 0; k < 512; ++k) {
    const int prev = k == 0 ? 0 : in.levels[k - 1];
    // Levels run downwards from 0 dB at y = 60: with H = 315, -100 lands at 217.
    d.Line(40 + k * W / 512, 60 - prev * H / 200, 41 + k * W / 512, 60 - in.levels[k] * H / 200, in.colour);
  }
  return d;
}

}  // namespace nelvo::views
