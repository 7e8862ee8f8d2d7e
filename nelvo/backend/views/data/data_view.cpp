/*
 * Turns the message index and a port's sample files into a list of drawing steps, without a
 * window. BuildDataView draws one channel code's rows and traces and hands codes outside its range
 * to BuildStreamTimeline, which draws one bar line per active channel. Both walk the index from
 * the list start, load the register history a record names, and place a frame by the bits of the
 * frames before it, divided by the zoom. BuildDataView also fills the sample table on the way.
 * DataViewState carries the last channel, height and frame shape colours from one paint to the
 * next.
 */
#include "nelvo/backend/views/data/data_view.h"
#include "nelvo/backend/views/lists/printf_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "platform/files.h"

namespace nelvo::views {

namespace {

// Lets ViewFile close its file on whichever return the builders take.
struct ViewFileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using ViewFile = std::unique_ptr<std::FILE, ViewFileCloser>;

bool SeekTo(std::FILE* f, uint64_t offset) { return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0; }

// Reads fixed-size records from a starting record onwards, in large steps.
class RecordReader {
 public:
  // The reader borrows the file, so the owning ViewFile has to outlive it.
  RecordReader(std::FILE* f, size_t recordSize) : f_(f), size_(recordSize) {}
  // Positions at record n; false when the seek fails.
  bool Start(uint64_t n) {
    // Drops buffered bytes, so that Next reads afresh from the new position.
    have_ = pos_ = 0;
    return f_ != nullptr && SeekTo(f_, n * size_);
  }
  // Gives a pointer into the buffer, good until the next call. Null means the end of the file,
  // which includes a last record that is cut short.
  const uint8_t* Next() {
    if (pos_ + size_ > have_) {
      // The unread tail moves to the front before refilling, so a record split between two reads
      // ends up in one piece. With 100-byte records, the 28 bytes left after 2785 records would be
      // moved.
      const size_t rest = have_ - pos_;
      std::copy(buf_.begin() + long(pos_), buf_.begin() + long(have_), buf_.begin());
      have_ = rest + std::fread(buf_.data() + rest, 1, buf_.size() - rest, f_);
      pos_ = 0;
      if (have_ < size_) return nullptr;
    }
    const uint8_t* r = buf_.data() + pos_;
    pos_ += size_;
    return r;
  }

 private:
  std::FILE* f_;
  size_t size_;
  std::vector<uint8_t> buf_ = std::vector<uint8_t>(size_t{136} * 2048);
  size_t have_ = 0, pos_ = 0;
};

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// Random reads of a data-channel file through a window kept in memory: the
// frames of a view lie close together.
class WindowedFile {
 public:
  explicit WindowedFile(std::FILE* f) : f_(f) {}
  // n bytes at offset; null when the file is shorter.
  const uint8_t* Get(uint64_t offset, size_t n) {
    // A request that leaves the window reloads it starting at the requested offset, which suits
    // reads that move forward. The returned pointer is good until the next Get, since a reload
    // overwrites the buffer.
    if (offset < base_ || offset + n > base_ + have_) {
      if (!SeekTo(f_, offset)) return nullptr;
      // A request longer than the usual 256 KiB enlarges the buffer, which does not shrink again.
      if (buf_.size() < std::max<size_t>(n, kWindow)) buf_.resize(std::max<size_t>(n, kWindow));
      base_ = offset;
      have_ = std::fread(buf_.data(), 1, buf_.size(), f_);
      // The bytes that were read remain a valid window for shorter requests.
      if (have_ < n) return nullptr;
    }
    return buf_.data() + (offset - base_);
  }

 private:
  static constexpr size_t kWindow = 1 << 18;
  std::FILE* f_;
  std::vector<uint8_t> buf_;
  uint64_t base_ = 0;
  size_t have_ = 0;
};

// The .idx entry of a frame. Entries run in frame order, one for each frame
// the extraction took: a frame it passed over (a clock pause's stopping
// frame, a frame without bits) puts the later entries before their frame
// number. `behind` carries that distance from one frame to the next, so a
// search is needed only where it changes.
const uint8_t* FrameEntry(WindowedFile& idx, uint32_t frame, uint64_t& behind) {
  // Frame numbers count from 1 here; frame 0 would make frame - 1 wrap around.
  if (frame == 0) return nullptr;
  // With no frames passed over, frame n is entry n - 1. If two were, frame 10 is expected at entry
  // 7.
  const uint64_t guess = frame - 1 >= behind ? frame - 1 - behind : 0;
  const uint64_t i = FirstEntryFrom(frame, guess, [&](uint64_t k) -> std::optional<uint32_t> {
    // An entry is 8 bytes: the frame number, then the block's offset in the .bin file. A read past
    // the end is reported as no value.
    const uint8_t* e = idx.Get(k * 8, 8);
    if (e == nullptr) return std::nullopt;
    return Le32(e);
  });
  const uint8_t* e = idx.Get(i * 8, 8);
  const bool found = e != nullptr && Le32(e) == frame;
  // Chosen so that the next frame's guess is entry i + 1 after a hit and entry i after a miss. If
  // frame 10 is missing and i is 8, behind becomes 2 and frame 11 is tried at entry 8.
  behind = found ? frame - 1 - i : frame - i;
  return found ? e : nullptr;
}

// The sample block of a frame (offset from the .idx), entries appended to out.
bool ReadBlock(WindowedFile& bin, uint64_t offset, std::vector<SampleEntry>& out) {
  // Clearing first means a failed read leaves no entries of the frame before, while the vector's
  // memory is reused.
  out.clear();
  const uint8_t* head = bin.Get(offset, 2);
  if (head == nullptr) return false;
  // Both head fields are taken out before the next Get, which may reload the window and make head
  // stale.
  const int sizeCode = head[1] >> 4;
  const int count = (head[1] & 0xF) << 8 | head[0];
  SampleEntry proto;
  proto.sizeCode = sizeCode;
  const size_t bytes = 4 + size_t(proto.valueBytes());
  // The entries are fetched in one piece so p can walk them without more checks. The largest
  // block, 4095 entries of 20 bytes, still fits the normal window.
  const uint8_t* p = bin.Get(offset + 2, bytes * size_t(count));
  if (p == nullptr) return false;
  // The copies start with value 0, which the OR of the value bytes below relies on.
  out.resize(size_t(count), proto);
  for (SampleEntry& e : out) {
    e.descriptor = Le32(p);
    if (!e.wide())
      for (int k = 0; k < e.valueBytes(); ++k) e.value |= uint32_t{p[4 + k]} << (8 * k);
    p += bytes;
  }
  return true;
}

// Bars of one row laid side by side: a bar that continues the last one in
// its colour extends it, so a dense view draws one bar per run.
class BarRun {
 public:
  // Keeps one pending bar and puts off drawing it. A bar from 100 to 110 followed by one at 110
  // with width 10 becomes a single bar to 120; a start at 111 leaves a gap and begins a new bar.
  void Add(Drawing& d, int x, int y, int w, int h, uint32_t colour) {
    if (open_ && colour == colour_ && y == y_ && h == h_ && x <= x1_ && x >= x0_) {
      // The maximum keeps a shorter bar inside the run from pulling its end back.
      x1_ = std::max(x1_, x + w);
      return;
    }
    Flush(d);
    open_ = true;
    x0_ = x, x1_ = x + w, y_ = y, h_ = h, colour_ = colour;
  }
  // Has to be called after the last Add, or the pending bar is lost, and before text that should
  // lie on top of the bar.
  void Flush(Drawing& d) {
    if (open_) d.Rect(x0_, y_, x1_ - x0_, h_, colour_);
    open_ = false;
  }

 private:
  bool open_ = false;
  int x0_ = 0, x1_ = 0, y_ = 0, h_ = 0;
  uint32_t colour_ = 0;
};

// One channel's trace: points joined by lines; several samples on one pixel
// column become a vertical stroke from their minimum to their maximum.
struct Trace {
  bool started = false;
  int col = 0, minY = 0, maxY = 0, lastY = 0;
  // The first sample of a column draws the joining line and the dot; later ones in the same column
  // just widen its range. Heights 50, 40 and 60 give a stroke from 40 to 60, and the next line
  // starts at 60, the last height.
  void Add(Drawing& d, int p, int y, uint32_t colour) {
    if (started && p == col) {
      minY = std::min(minY, y), maxY = std::max(maxY, y), lastY = y;
      return;
    }
    const int fromX = started ? col : p, fromY = started ? lastY : y;
    Flush(d, colour);
    d.Line(p, y, fromX, fromY, colour);
    d.Ellipse(p - 2, y - 2, 4, 4, colour);
    started = true;
    col = p, minY = maxY = lastY = y;
  }
  // A column with a single height needs no stroke. The state is left as it is, since Add sets the
  // new column right after.
  void Flush(Drawing& d, uint32_t colour) {
    if (started && maxY != minY) d.Line(col, minY, col, maxY, colour);
  }
};

constexpr uint32_t kGrey = Bgr(170, 170, 170);
constexpr uint32_t kAxis = Bgr(140, 140, 140);
constexpr uint32_t kSeparator = Bgr(190, 190, 190);
constexpr uint32_t kBlack = Bgr(0, 0, 0);
constexpr uint32_t kWhite = Bgr(255, 255, 255);

// Shared by both views. The scroll position counts index records, not frames, and the page size is
// capped at 2^30 so that it fits an int.
void ScrollFor(const DataViewInput& in, DataViewOutput& out) {
  out.scrollPosition = static_cast<int64_t>(in.listStart);
  out.scrollThumb = in.width / 200;
  out.scrollRange = in.messageCount;
  out.scrollPage = static_cast<int>(std::min<int64_t>(in.toolbar != nullptr ? in.toolbar->zoom * 5 : 5, 1 << 30));
}

}  // namespace

void ShownHistory::Load(int64_t n) {
  // A negative index keeps the image loaded before. The same index is skipped only if its load
  // worked, so a failed load is tried again.
  if (n < 0 || (loaded_ && n == last_)) return;
  loaded_ = reader_.Load(static_cast<uint32_t>(n));
  last_ = n;
}

const RegisterImage& ShownHistory::image(int device, int port) const {
  // Static, so the reference handed out stays good after the return.
  static const RegisterImage kNone{};
  return loaded_ ? reader_.view().ports[device][port] : kNone;
}

uint32_t ShownHistory::imageWord(int device, int port) const {
  return loaded_ ? reader_.view().snapshot.words[SnapPortWord(device, port)] : 0;
}

// --- drawing steps ---

void Drawing::Line(int x0, int y0, int x1, int y1, uint32_t colour, bool dotted) {
  DrawStep s;
  s.kind = dotted ? DrawStep::kDotted : DrawStep::kLine;
  // For lines, w and h hold the end point rather than a size.
  s.x = x0, s.y = y0, s.w = x1, s.h = y1, s.colour = colour;
  steps.push_back(std::move(s));
}

void Drawing::Rect(int x, int y, int w, int h, uint32_t colour) {
  DrawStep s;
  s.kind = DrawStep::kRect;
  s.x = x, s.y = y, s.w = w, s.h = h, s.colour = colour;
  steps.push_back(std::move(s));
}

void Drawing::Ellipse(int x, int y, int w, int h, uint32_t colour) {
  DrawStep s;
  s.kind = DrawStep::kEllipse;
  s.x = x, s.y = y, s.w = w, s.h = h, s.colour = colour;
  steps.push_back(std::move(s));
}

void Drawing::Text(int x, int y, std::string text, int points, uint32_t colour) {
  DrawStep s;
  s.kind = DrawStep::kText;
  s.x = x, s.y = y, s.points = points, s.colour = colour, s.text = std::move(text);
  steps.push_back(std::move(s));
}

void Drawing::BoxedText(int x, int y, std::string text, int points, uint32_t colour, uint32_t back) {
  // Text appends exactly one step, so back() is that step when the background is added.
  Text(x, y, std::move(text), points, colour);
  steps.back().back = back;
  steps.back().hasBack = true;
}

// Gives the first text step that matches exactly, or null; the result points into steps.
const DrawStep* Drawing::FindText(const std::string& text) const {
  for (const DrawStep& s : steps)
    if (s.kind == DrawStep::kText && s.text == text) return &s;
  return nullptr;
}

int Drawing::Count(DrawStep::Kind kind, uint32_t colour) const {
  return static_cast<int>(
      std::count_if(steps.begin(), steps.end(), [&](const DrawStep& s) { return s.kind == kind && s.colour == colour; }));
}

void DataViewState::ResetColours() {
  shapeColours = {Bgr(140, 140, 140), Bgr(255, 255, 255), Bgr(160, 160, 160), Bgr(200, 200, 200),
                  Bgr(180, 180, 10),  Bgr(140, 140, 140), Bgr(255, 255, 255), Bgr(150, 150, 150)};
  rxColour = Bgr(100, 100, 200);
  txColour = Bgr(100, 200, 100);
  // Zero marks a free slot, so this releases all eight shape colours.
  frameShapeKeys.fill(0);
}

// Indices 1-8 pick plain register bytes and 9-17 the active bank's byte of a pair: index 10 with
// bank 1 reads byte 8 + 2 + 1 = 11. Higher ones come from the decoded definition, and an index
// without a case prints 0x00.
std::string PortRegisterRowText(int index, const RegisterImage& image, const ChannelDefinition& def) {
  const uint8_t* r = image.bytes;
  const int b = def.activeBank();
  uint32_t v = 0;
  if (index >= 1 && index <= 8) v = r[index - 1];
  else if (index >= 9 && index <= 17) v = r[8 + 2 * (index - 9) + b];
  else switch (index) {
      case 18: v = def.bankBits[1]; break;
      case 19: v = def.dataMode; break;
      case 20: v = def.flowMode; break;
      case 22: v = def.sampleLength; break;
      case 23: v = def.packingMode; break;
      case 24: v = def.groupCount; break;
      case 25: return PrintfText<160>("0x%04x", def.interval);
      case 26: return PrintfText<160>("0x%04x", def.blockOffset);
      case 27: v = def.hStart; break;
      case 28: v = def.hStop; break;
      // Both ends count: a start of 2 and a stop of 5 give 4 columns.
      case 29: v = uint32_t(int(def.hStop) - int(def.hStart) + 1); break;
      case 30: v = def.enable; break;
      default: break;
    }
  return PrintfText<160>("0x%02x", v);
}

// --- the channel traces ---

DataViewOutput BuildDataView(const DataViewInput& in, DataViewState& state, const TextMeasurer& measure) {
  // Has to stay ahead of the toolbar access below: the timeline accepts a null toolbar, the
  // channel view does not.
  if (in.channel < 0 || in.channel > kUserDataCode) return BuildStreamTimeline(in, state);
  DataViewOutput out;
  Drawing& d = out.drawing;
  DataViewToolbar& tb = *in.toolbar;
  ScrollFor(in, out);
  const int W = in.width, code = in.channel;
  const bool user = code == kUserDataCode;

  // The channel buttons are set from the mask only when the channel or the height changes. On
  // other paints the user's choice of shown channels stays.
  if (code != state.dataViewChannel || in.height != state.dataViewHeight) {
    out.relaid = true;
    if (user && !in.userConfigEnabled) {
      d.Text(100, 100, "Data Config is not enabled", 8, Bgr(20, 20, 85));
      out.notEnabled = true;
      state.dataViewChannel = kUserDataCode;
      return out;
    }
    for (int i = 0; i < 8; ++i) {
      const bool on = ((in.channelMask >> i) & 1) != 0;
      tb.channels.present[i] = tb.channels.shown[i] = tb.channels.visible[i] = on;
      tb.channels.look[i] = ChannelButtonLook::kStreamColour;
    }
    // A channel chosen after the trace was read selects its first channel,
    // as a new trace does: the gain slider needs one.
    int& sel = tb.channels.selected;
    // A selection that is still present is kept. Otherwise the first present channel is taken, or
    // kNoChannel if the mask has none of the eight.
    if (sel < 0 || sel >= 8 || !tb.channels.present[size_t(sel)]) {
      sel = kNoChannel;
      for (int i = 0; i < 8 && sel == kNoChannel; ++i)
        if (tb.channels.present[size_t(i)]) sel = i;
    }
    state.dataViewChannel = code;
  } else if (user && !in.userConfigEnabled) {
    // Unchanged and still off: the text stays, nothing else is drawn.
    d.Text(100, 100, "Data Config is not enabled", 8, Bgr(20, 20, 85));
    out.notEnabled = true;
    return out;
  }
  out.rowsShown = true;
  state.dataViewHeight = in.height;

  // Rows above the traces.
  const GpiTables* gpi = tb.rows[kRowGpi] ? in.gpi : nullptr;
  // Disabled and covered columns are left out here, so they take no height and are not drawn in
  // the frame loop.
  std::vector<int> gpiShown;
  if (gpi != nullptr)
    for (int k = 0; k < kGpiColumns; ++k)
      if (gpi->column(k).enabled && !gpi->column(k).covered) gpiShown.push_back(k);
  // R is the height of the rows above the traces: three rows and two GPI columns take 3 * 20 + 2 *
  // 15 = 90 pixels.
  int R = 0;
  for (int r = 0; r < kDataViewRows; ++r) R += tb.rows[r] ? 20 : 0;
  R += 15 * static_cast<int>(gpiShown.size());
  std::vector<int> shown;
  for (int i = 0; i < 8; ++i)
    if (tb.channels.shown[i]) shown.push_back(i);
  // At least 1, so the division below is defined when no channel is shown.
  const int E = std::max<int>(1, static_cast<int>(shown.size()));
  // With a list area of 700, R = 90 and two channels, V is 550 / 2 = 275. The baselines then lie
  // at 287 and 562.
  const int V = (in.listAreaHeight - R - 60) / E;
  out.rowHeight = V - 10;
  for (size_t k = 0; k < shown.size(); ++k) {
    const int c = shown[k];
    const int base = V / 2 + R + V * int(k) + 60;
    out.baselines[c] = base;
    d.Text(60, base - 13, PrintfText<160>("Ch %d", c + 1), 8, Bgr(20, 20, 85));
    d.Text(60, base, PrintfText<160>("(%dx)", int(tb.gain[c])), 8, Bgr(20, 20, 85));
    const int half = out.rowHeight / 2;
    d.Line(100, base, W - 20, base, kAxis, true);
    d.Line(100, base - half, W - 20, base - half, kGrey, true);
    d.Line(100, base + half, W - 20, base + half, kGrey, true);
  }
  // The controls' labels hang below the first shown baseline, or at a fixed height when there is
  // none.
  out.badgeBase = shown.empty() ? 340 : out.baselines[shown.front()];
  const int B = out.badgeBase;

  // Row places and labels.
  int rowY[kDataViewRows] = {};
  int y = 60;
  for (int r = 0; r <= kRowRegister; ++r) {
    // A hidden row takes no space and keeps a place of 0, so uses of rowY are guarded by the same
    // row flag.
    if (!tb.rows[r]) continue;
    rowY[r] = y;
    y += 20;
  }
  const int afterRows = y;  // Y: the row after the last set one
  if (tb.rows[kRowSsp]) d.Text(75, 67, "SSP", 8, Bgr(20, 20, 85));
  if (tb.rows[kRowBank]) d.Text(65, rowY[kRowBank] + 7, "Bank", 8, Bgr(20, 20, 85));
  if (tb.rows[kRowConfig]) d.Text(55, rowY[kRowConfig] + 7, "Config", 8, Bgr(20, 20, 85));
  if (tb.rows[kRowFrameShape]) d.Text(40, rowY[kRowFrameShape] + 7, "Frm Shape", 8, Bgr(20, 20, 85));
  if (tb.rows[kRowRegister]) {
    d.Text(90, rowY[kRowRegister] + 8, kPortRegisterChoices[std::clamp(tb.registerIndex, 0, 32)], 7, Bgr(20, 20, 85));
    d.steps.back().alignRight = true;
  }
  std::array<int, kGpiColumns> gpiY{};
  if (gpi != nullptr) {
    // Flow-controlled ports need 40 pixels here for the RxReady and TxReady bars, so the GPI rows
    // move down.
    const int top = y + (in.flowControlled ? 40 : 0);
    for (size_t k = 0; k < gpiShown.size(); ++k) {
      const GpiColumn& col = gpi->column(gpiShown[k]);
      gpiY[size_t(gpiShown[k])] = top + 15 * int(k) + 10;
      d.Rect(0, gpiY[size_t(gpiShown[k])], 100, 16, col.colour);
      d.Text(92, gpiY[size_t(gpiShown[k])], col.name, 9, kWhite);
      d.steps.back().alignRight = true;
    }
  }
  const int sel = tb.channels.selected;
  if (sel >= 0 && sel < 8) {
    DrawStep s;
    s.kind = DrawStep::kRoundRect;
    s.x = 5, s.y = 7, s.w = 40, s.h = 35, s.colour = in.channelColours[size_t(sel)];
    d.steps.push_back(s);
    d.Text(10, 15, PrintfText<160>("Ch %d", sel + 1), 10, kBlack);
  }
  d.Text(5, B + 132, "Link all", 7, Bgr(20, 20, 85));
  d.Text(2, B - 20, "Amplitude", 8, Bgr(20, 20, 85));
  d.Text(11, B - 8, "zoom", 8, Bgr(20, 20, 85));
  if (sel >= 0 && sel < 8) {
    const int64_t g = tb.gain[size_t(sel)];
    // The logarithm needs a gain other than 0; a gain of 4 shows 12 dBfs.
    if (g != 0) d.Text(3, B + 90, PrintfText<160>("%.0f dBfs", 20 * std::log10(double(g))), 8, Bgr(20, 20, 85));
    d.Text(10, B + 102, PrintfText<160>("%dx", int(g)), 8, Bgr(20, 20, 85));
  }
  d.Text(140, 10, PrintfText<160>("%dx", int(tb.zoom)), 8, Bgr(20, 20, 85));
  d.Line(100, 60, 100, in.listAreaHeight - 5, kAxis, true);

  // The frames.
  ViewFile sf(platform::OpenRegular(in.folder / tmpname::kMessageIndex, "rb"));
  // From here on an early return still delivers the labels and axes already drawn, just without
  // frames.
  if (!sf) return out;
  RecordReader records(sf.get(), kIndexRecordSize);
  if (!records.Start(in.listStart)) return out;
  // A code is device * 15 + port, so 47 names device 3, port 2.
  const std::string idxName = user ? "datacfg.idx" : PortFileName(code / 15, code % 15, ".idx");
  const std::string binName = user ? "datacfg.bin" : PortFileName(code / 15, code % 15, ".bin");
  ViewFile idxFile(platform::OpenRegular(in.folder / idxName, "rb"));
  ViewFile binFile(platform::OpenRegular(in.folder / binName, "rb"));
  if (!idxFile || !binFile) return out;
  WindowedFile idx(idxFile.get()), bin(binFile.get());
  // Starts at 0 wherever the list begins; the first lookup works out the real distance.
  uint64_t behind = 0;
  ShownHistory frames;
  // The user data channel takes its definition from the input and needs no register history.
  if (!user) frames.Open(in.folder);
  const ChannelDefinition userDef = in.userDefinition;
  // Looked up again for each frame, because Load changes what the history holds.
  auto def = [&]() -> const ChannelDefinition& { return user ? userDef : frames.def(code); };
  static const RegisterImage kNoImage{};
  auto image = [&]() -> const RegisterImage& { return user ? kNoImage : frames.image(code / 15, code % 15); };
  auto imageWord = [&]() -> uint32_t { return user ? 0 : frames.imageWord(code / 15, code % 15); };

  // Begun only once the files are open, so the returns above leave the table of the last paint
  // untouched.
  if (in.samples != nullptr) in.samples->Begin(in.requestedSamples);
  const int64_t zoom = std::max<int64_t>(1, tb.zoom);
  // Bits in the frames drawn so far; with 5120 bits and zoom 16 the next frame starts at x = 100 +
  // 320.
  int64_t S = 0;
  bool first = true;
  int prevX = 0;
  uint32_t lastClock = 0;
  int labelX = 0;
  bool haveLabel = false;
  std::string capBank, capReg, capShape;
  uint32_t capBankValue = 0;
  uint32_t prevImageWord = 0;
  std::array<int, kGpiColumns> gpiTextX{}, gpiState{};
  int widestState = 0;
  BarRun bankRun, shapeRun, rxRun, txRun;
  std::array<BarRun, kGpiColumns> gpiRuns;
  std::array<Trace, 8> traces;
  std::array<int, 8> prevP{};
  std::array<bool, 8> havePrev{};
  std::vector<SampleEntry> block;
  DecodedControlWord word;
  const int rxY = afterRows + 10, txY = afterRows + 30;

  // The test uses the previous frame's start, so one frame beyond the right edge is still read. It
  // draws no bars or traces, but its samples go to the table.
  while (!(!first && prevX > W)) {
    const uint8_t* raw = records.Next();
    if (raw == nullptr) break;
    const IndexRecord rec = DecodeIndexRecord(raw);
    // Times are taken from records of whatever type, whereas the frame numbers below come from
    // frames alone.
    if (first) out.firstMs = rec.timeHigh, out.firstNs = rec.timeLow;
    out.lastMs = rec.timeHigh, out.lastNs = rec.timeLow;
    if (!user) frames.Load(rec.historyIndex);
    if (rec.type != kIdxFrame) continue;
    ++out.framesRead;
    const int64_t F = int64_t{rec.columns} * rec.rows;
    const int x = static_cast<int>(std::min<int64_t>(S / zoom + 100, 1 << 30));
    int w = static_cast<int>(F / zoom);
    // A frame too narrow to see gets a bar of 10 pixels; BarRun merges the overlaps of equal
    // colour. 96 bits at zoom 64 would otherwise be 1 pixel wide.
    if (w < 2) w = 10;
    if (first) {
      out.firstFrame = rec.frameNumber;
      out.firstHistory = rec.historyIndex;
      if (in.flowControlled) {
        d.Text(55, afterRows + 8, "RxReady", 7, Bgr(20, 20, 85));
        d.Text(55, afterRows + 28, "TxReady", 7, Bgr(20, 20, 85));
      }
    }
    out.lastFrame = rec.frameNumber;
    // Printed on a change only, and a clock of 0 is ignored: 12288 shows as 12.288 MHz.
    if (rec.busClock != 0 && rec.busClock != lastClock) {
      d.Text(x + 5, 60, PrintfText<160>("%d.%03d MHz", rec.busClock / 1000, rec.busClock % 1000), 7, Bgr(20, 20, 85));
      lastClock = rec.busClock;
    }
    const ChannelDefinition& pd = def();
    if (x <= W) {
      if (tb.rows[kRowBank])
        bankRun.Add(d, x, rowY[kRowBank] + 10, w, 10, pd.activeBank() == 1 ? kWhite : kBlack);
      if (tb.rows[kRowFrameShape]) {
        // Packs the shape into one key: 48 rows by 2 columns give 48 * 65536 + 2 = 3145730.
        const uint32_t key = rec.rows * 65536 + rec.columns;
        int slot = -1;
        // Slots fill from the front, so reaching a free one proves the shape is new. The keys live
        // in the state, which keeps a shape's colour the same between paints. A ninth shape finds
        // no slot and uses colour 0.
        for (int k = 0; k < 8 && slot < 0; ++k) {
          if (state.frameShapeKeys[size_t(k)] == key) slot = k;
          else if (state.frameShapeKeys[size_t(k)] == 0) state.frameShapeKeys[size_t(k)] = key, slot = k;
        }
        shapeRun.Add(d, x, rowY[kRowFrameShape] + 10, w, 10, state.shapeColours[size_t(std::max(slot, 0))]);
      }
      for (int k : gpiShown) {
        const GpiColumn& col = gpi->column(k);
        const int st = gpi->StateOf(k, rec.gpi);
        // No bar is added while the last state name still reaches past this point, as it would
        // cover the text. The bar is at least as wide as the widest name so far plus a margin.
        if (gpiTextX[size_t(k)] < x + 5) gpiRuns[size_t(k)].Add(d, x, gpiY[size_t(k)], std::max(100, widestState + 20), 16, col.colour);
        if (first || st != gpiState[size_t(k)]) {
          const std::string& name = col.stateNames[size_t(st) % kGpiStates];
          const int tw = measure.Width(name, 8, false);
          widestState = std::max(widestState, tw);
          // The bar's step has to come before the name's, so that the name lies on top.
          gpiRuns[size_t(k)].Flush(d);
          d.Text(x + 5, gpiY[size_t(k)], name, 8, kWhite);
          gpiTextX[size_t(k)] = x + tw + 15;
        }
        gpiState[size_t(k)] = st;
      }
      // Label points.
      if (!haveLabel || x > labelX + 40) {
        if (haveLabel) {
          if (tb.rows[kRowBank]) {
            bankRun.Flush(d);
            d.BoxedText(labelX, rowY[kRowBank] + 8, capBank, 8, capBankValue == 1 ? kBlack : kWhite,
                        capBankValue == 1 ? kWhite : kBlack);
          }
          if (tb.rows[kRowRegister]) d.Text(labelX, rowY[kRowRegister] + 8, capReg, 8, kBlack);
          if (tb.rows[kRowFrameShape]) {
            shapeRun.Flush(d);
            d.Text(labelX, rowY[kRowFrameShape] + 8, capShape, 8, kBlack);
          }
        }
        capBankValue = pd.activeBank();
        capBank = PrintfText<160>("%d", int(capBankValue));
        if (tb.rows[kRowRegister]) capReg = PortRegisterRowText(tb.registerIndex, image(), pd);
        capShape = PrintfText<160>("%dx%d", rec.columns, rec.rows);
        d.Text(x + 3, 50, PrintfText<160>("%d", rec.frameNumber), 8, Bgr(20, 20, 85));
        if (first) {
          d.Text(65, 50, "Frame", 8, Bgr(20, 20, 85));
          // The time reads as seconds, milliseconds, microseconds and nanoseconds: 12345 and
          // 678901 show as 12:345:678:901.
          d.Text(x, 35, PrintfText<160>("%d:%03d:%03d:%03d", rec.timeHigh / 1000, rec.timeHigh % 1000, rec.timeLow / 1000, rec.timeLow % 1000), 8,
                 Bgr(20, 20, 85));
        } else {
          d.Line(x, 50, x, in.listAreaHeight - 20, kSeparator, true);
        }
        labelX = x;
        haveLabel = true;
      }
      if (tb.rows[kRowSsp]) {
        ControlWord::Parse(word, rec.controlBytes);
        if (word.opCode == kOpPing && word.ssp != 0) d.Ellipse(x - 3, 72, 6, 6, Bgr(40, 40, 255));
      }
      // The first frame has nothing to compare with, since prevImageWord still holds its starting
      // 0.
      if (tb.rows[kRowConfig] && !first && imageWord() != prevImageWord)
        d.Ellipse(x - 5, rowY[kRowConfig] + 10, 10, 10, Bgr(40, 255, 40));
    }
    prevImageWord = imageWord();

    // Samples.
    const uint8_t* ref = FrameEntry(idx, rec.frameNumber, behind);
    // A frame without an entry is treated like one whose entry names no block.
    const uint32_t offset = ref != nullptr ? Le32(ref + 4) : kNoDataBlock;
    if (pd.enable != 0 && offset != kNoDataBlock && ReadBlock(bin, offset, block)) {
      for (const SampleEntry& e : block) {
        const int c = e.channel();
        // The descriptor's channel field reaches 15, but the tables here hold eight channels.
        if (e.wide() || c >= 8) continue;
        // Comes before the visibility test, so hidden channels and the frame past the edge still
        // supply the panels.
        if (in.samples != nullptr) in.samples->Add(c, SampleFraction(e));
        if (x > W || !tb.channels.shown[size_t(c)]) continue;
        const int32_t scaled = ScaleSampleTo32(e);
        const int64_t dy = TraceDisplacement(scaled, tb.gain[size_t(c)], out.rowHeight);
        // The bit offset counts from the frame's start: offset 200 with S = 5120 and zoom 16 lands
        // at 332 + 100 = 432.
        const int p = static_cast<int>(std::min<int64_t>((e.bitOffset() + S) / zoom + 100, 1 << 30));
        // Screen y grows downwards, hence the minus. The clamp keeps a high gain from overflowing
        // the int.
        const int py = static_cast<int>(std::clamp<int64_t>(out.baselines[size_t(c)] - dy, -(1 << 20), 1 << 20));
        // Marks a one-bit value of 1 with a small tick above the baseline.
        if (e.sizeCode == kOneBitSizeCode && (e.value & 1) != 0) d.Rect(p, out.baselines[size_t(c)] - 10, 2, 10, Bgr(100, 100, 100));
        traces[size_t(c)].Add(d, p, py, in.channelColours[size_t(c)]);
        if (in.flowControlled) {
          // The bar reaches from the channel's previous sample to this one, in the colour of this
          // sample's flag. A first sample gets one pixel, and later ones on the same pixel add
          // nothing.
          const int from = havePrev[size_t(c)] ? prevP[size_t(c)] : p;
          if (p != from || !havePrev[size_t(c)]) {
            rxRun.Add(d, from, rxY, std::max(p - from, 1), 10, e.rxReady() ? state.rxColour : kGrey);
            txRun.Add(d, from, txY, std::max(p - from, 1), 10, e.txReady() ? state.txColour : kGrey);
          }
        }
        prevP[size_t(c)] = p;
        havePrev[size_t(c)] = true;
      }
    }
    // Frames without samples advance the position too, so gaps keep their true width.
    S += F;
    prevX = x;
    first = false;
  }
  // The last column's stroke and the last bars are still pending and would be missing without
  // these flushes.
  for (int c = 0; c < 8; ++c) traces[size_t(c)].Flush(d, in.channelColours[size_t(c)]);
  for (BarRun* r : {&bankRun, &shapeRun, &rxRun, &txRun}) r->Flush(d);
  for (BarRun& r : gpiRuns) r.Flush(d);
  if (in.samples != nullptr) {
    // End publishes the largest count, so it has to run before available() is read.
    in.samples->End();
    out.sampleCount = in.samples->available();
  }
  return out;
}

// --- the active-stream timeline ---

DataViewOutput BuildStreamTimeline(const DataViewInput& in, DataViewState& state) {
  DataViewOutput out;
  Drawing& d = out.drawing;
  ScrollFor(in, out);
  if (in.height != state.dataViewHeight) out.relaid = true;
  state.dataViewHeight = in.height;
  // BuildDataView compares this with its channel code to decide whether to set the channel buttons
  // anew.
  state.dataViewChannel = kOverviewCode;
  const int count = static_cast<int>(in.activeChannels.size());
  // Returning here also protects the division by count below.
  if (count == 0) {
    d.Text(100, 100, "No active data streams detected", 8, Bgr(20, 20, 85));
    return out;
  }
  // The row pitch is at most 20 pixels and shrinks for many channels: a height of 460 gives 20 for
  // ten channels and 10 for twenty.
  const int P = std::min((in.listAreaHeight - 60) / count - 10, 20);
  d.Text(140, 10, PrintfText<160>("%dx", int(in.toolbar != nullptr ? in.toolbar->zoom : 1)), 8, Bgr(20, 20, 85));
  d.Line(100, 20, 100, in.listAreaHeight - 5, kAxis, true);
  for (int i = 0; i < count; ++i) {
    const int c = in.activeChannels[size_t(i)];
    d.Text(10, P * i + 60, c == kUserDataCode ? std::string("Data Cfg") : PrintfText<160>("Dev %d Port %d", c / 15, c % 15), 8,
           Bgr(20, 20, 85));
  }
  static constexpr uint32_t kPalette[8] = {Bgr(0, 130, 255),   Bgr(160, 160, 0),   Bgr(50, 230, 100), Bgr(255, 120, 255),
                                           Bgr(250, 170, 130), Bgr(130, 130, 200), Bgr(200, 200, 40), Bgr(100, 150, 40)};
  ViewFile sf(platform::OpenRegular(in.folder / tmpname::kMessageIndex, "rb"));
  if (!sf) return out;
  RecordReader records(sf.get(), kIndexRecordSize);
  if (!records.Start(in.listStart)) return out;
  ShownHistory frames;
  frames.Open(in.folder);
  const int64_t zoom = std::max<int64_t>(1, in.toolbar != nullptr ? in.toolbar->zoom : 1);
  // Two runs per channel, one for the thick active bar and one for the thin idle line, so each
  // extends on its own.
  std::vector<BarRun> bars(size_t(count) * 2);
  int64_t S = 0;
  bool first = true;
  int startX = 100;
  while (first || startX <= in.width) {
    const uint8_t* raw = records.Next();
    if (raw == nullptr) break;
    const IndexRecord rec = DecodeIndexRecord(raw);
    if (first) out.firstMs = rec.timeHigh, out.firstNs = rec.timeLow;
    out.lastMs = rec.timeHigh, out.lastNs = rec.timeLow;
    frames.Load(rec.historyIndex);
    if (rec.type != kIdxFrame) continue;
    ++out.framesRead;
    const int64_t F = int64_t{rec.columns} * rec.rows;
    startX = static_cast<int>(std::min<int64_t>(S / zoom + 100, 1 << 30));
    // Rounding the end from S + F makes it equal the next frame's start, so neighbouring bars
    // join. With S = 100, F = 96 and zoom 64 a bar runs from 101 to 103, where the next begins.
    const int endX = static_cast<int>(std::min<int64_t>((S + F) / zoom + 100, 1 << 30));
    if (first) out.firstFrame = rec.frameNumber, out.firstHistory = rec.historyIndex;
    out.lastFrame = rec.frameNumber;
    if (startX < in.width - 20) {
      for (int i = 0; i < count; ++i) {
        const int c = in.activeChannels[size_t(i)];
        // User data has one definition for the whole view, while a port is judged by its registers
        // at this frame. The range and loaded checks come before the history lookup.
        const bool active = c == kUserDataCode ? in.userDefinition.enable != 0
                                               : c >= 0 && c < kUserDataCode && frames.loaded() && frames.def(c).enable != 0;
        // An active frame fills the 10 pixels above this line; an idle one draws the line itself.
        const int bottom = P * i + 70;
        const uint32_t colour = kPalette[i % 8];
        if (active) bars[size_t(i) * 2].Add(d, startX, bottom - 10, std::max(endX - startX, 1), 10, colour);
        else bars[size_t(i) * 2 + 1].Add(d, startX, bottom, std::max(endX - startX, 1), 1, colour);
      }
    }
    S += F;
    first = false;
  }
  // Draws the runs still open when the loop ended.
  for (BarRun& r : bars) r.Flush(d);
  return out;
}

}  // namespace nelvo::views
