/*
 * Maps frames to pixels, turns the logic matrix into lists of coloured shapes, and edits the
 * signal table behind it. FrameX and EndFrame fix the scale that the grid, the traces and the
 * cursors share. DrawLogicGrid starts with a filled background, so its shapes have to be painted
 * before those of DrawLogicTraces. The table functions work directly on parallel arrays in
 * Module1; labels and colours are read from there at each drawing, but trace values come from the
 * matrix passed in, so an edited register or mask shows only with a newly built one.
 */
#include "plomar/trace/gpi_view_model.h"

#include <algorithm>
#include <cmath>

#include "plomar/model/module1.h"

namespace plomar::gpi {

// ---- Geometry ----

int64_t FrameX(int64_t frame, int64_t start, double zoom) {
  // zoom is frames per pixel: with start 10 and zoom 0.5, frame 30 lies 40 pixels right of
  // kPlotLeft. A frame before start lands left of it.
  return static_cast<int64_t>(kPlotLeft + static_cast<double>(frame - start) / zoom);
}

int64_t EndFrame(int width, double zoom, int64_t start, int64_t last) {
  // The plot is 100 pixels narrower than the picture: width 900, zoom 2 and start 50 reach frame
  // 1650, unless the trace ends earlier.
  const auto end = static_cast<int64_t>(static_cast<double>(width - 100) * zoom + static_cast<double>(start));
  return std::min(end, last);
}

int64_t FrameAtX(int x, double zoom, int64_t start, int64_t end) {
  // The inverse of FrameX; the added 0.5 makes the truncation pick the nearest frame. Three pixels
  // right of kPlotLeft at zoom 0.5 and start 10 give 1.5 + 0.5 + 10, frame 12.
  auto f = static_cast<int64_t>(static_cast<double>(x - kPlotLeft) * zoom + 0.5 + static_cast<double>(start));
  if (f < start) f = start;
  if (f > end) f = end;
  return f;
}

bool InPanBand(int x, int y, int width, int height) { return y > 30 && y < height - 30 && x < width - 25; }

int64_t PanFrames(int x, int64_t xinit, double zoom) {
  // The result is signed and truncated toward zero, so a short drag may not move at all: at zoom
  // 0.25, 3 pixels give 0 frames and 4 pixels give 1.
  return static_cast<int64_t>(static_cast<double>(x - xinit) * zoom);
}

double ZoomedIn(double zoom) { return zoom / 2 < kMinZoom ? zoom : zoom / 2; }

double ZoomedOut(double zoom, int64_t frames) {
  // The limit is the first power of two above the frame count. For 1000 frames it is 1024, so zoom
  // 512 still doubles to 1024, and 1024 stays as it is.
  double limit = 1;
  while (limit <= static_cast<double>(frames)) limit *= 2;
  return zoom * 2 > limit ? zoom : zoom * 2;
}

int64_t CentredStart(int64_t target, int64_t span, int64_t maximum) {
  auto v = static_cast<int64_t>(static_cast<double>(target) - static_cast<double>(span) / 2);
  if (v < 0) v = 0;
  // The upper bound is applied last and therefore wins, even over 0 when maximum is negative.
  if (v > maximum) v = maximum;
  return v;
}

// ---- Drawing ----

namespace {

constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kRed = MakeColor(255, 0, 0);

// Collects shapes in painting order, each with the colour set at that moment, so SetColor must
// come before the shapes it is meant for. It keeps references to the drawing and the width
// function and must not outlive them.
class Painter {
 public:
  Painter(Drawing& d, const TextWidth& width) : d_(d), width_(width) {}
  void SetColor(Color c) { color_ = c; }
  void FillRect(int x, int y, int w, int h) { Add(Shape::Kind::FillRect, {x, y, w, h}); }
  void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    Add(Shape::Kind::Line, {Clip(x1), Clip(y1), Clip(x2), Clip(y2)});
  }
  void Polygon(std::vector<int> xy) { Add(Shape::Kind::FillPolygon, std::move(xy)); }
  void Oval(int x, int y, int w, int h) { Add(Shape::Kind::FillOval, {x, y, w, h}); }
  void Text(const std::string& text, int64_t x, int64_t y) {
    Shape s{Shape::Kind::Text, color_, {Clip(x), Clip(y)}, text};
    d_.shapes.push_back(std::move(s));
  }
  // Without a width function each text counts as 0 wide, so right-aligned labels start at x = 75
  // and centred ones at their middle.
  int Width(const std::string& text) const { return width_ ? width_(text) : 0; }

 private:
  // Far-off positions are kept in int range; they fall outside the picture.
  static int Clip(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); }
  void Add(Shape::Kind kind, std::vector<int> xy) { d_.shapes.push_back({kind, color_, std::move(xy), {}}); }
  Drawing& d_;
  const TextWidth& width_;
  Color color_ = 0;
};

Color RowColor(int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Module1::ColorSet.size()) return kWhite;
  return Module1::ColorSet[static_cast<size_t>(index)];
}

void RightAligned(Painter& p, const std::string& text, int y) { p.Text(text, 75 - p.Width(text), y); }

}  // namespace

Drawing DrawLogicGrid(int width, int height, const ViewPosition& view, int64_t last, int64_t traces,
                      const TextWidth& textWidth) {
  Drawing d;
  Painter p(d, textWidth);
  p.SetColor(0);
  p.FillRect(0, 0, width, height);
  for (int r = 0; r <= 6; ++r) {
    p.SetColor(RowColor(r));
    RightAligned(p, "GPI" + std::to_string(r), 16 * r + 40);
  }
  p.SetColor(kWhite);
  RightAligned(p, "GPI[6:0]", 159);
  bool overflow = false;
  for (int64_t r = kFirstSignalRow; r < traces; ++r) {
    // This test and the one in DrawLogicTraces both come to 20 * r + 35 >= height, so a label and
    // its trace drop out together. Change them only as a pair. At height 240, row 10 is shown
    // (235) and row 11 is not (255).
    if (20 * r + 19 >= height - 16) {
      overflow = true;
      break;
    }
    const auto i = static_cast<size_t>(r - kFirstSignalRow);
    p.SetColor(RowColor(r - kFirstSignalRow));
    RightAligned(p, i < Module1::strGPILabel.size() ? Module1::strGPILabel[i] : std::string(), static_cast<int>(20 * r + 19));
  }
  if (overflow) {
    p.SetColor(kRed);
    p.Polygon({4, height - 20, 10, height - 10, 16, height - 20});
  }
  d.endFrame = EndFrame(width, view.zoom, view.start, last);
  // Below 0.25 the frames lie more than 4 pixels apart, which leaves room for a line at each one.
  if (view.zoom < 0.25) {
    p.SetColor(MakeColor(112, 112, 112));
    for (int64_t f = view.start; f <= d.endFrame; ++f) {
      const int64_t x = FrameX(f, view.start, view.zoom);
      p.Line(x, 16, x, height - 16);
    }
  }
  p.SetColor(MakeColor(160, 160, 160));
  p.Line(kPlotLeft, 16, kPlotLeft, height - 16);
  if (last >= 0) {
    const int64_t xe = FrameX(d.endFrame, view.start, view.zoom);
    p.Line(xe, 16, xe, height - 16);
  }
  p.SetColor(kWhite);
  p.Text("Frame", 4, 14);
  return d;
}

namespace {

void DrawCursor(Painter& p, int64_t frame, const ViewPosition& view, int height, bool first) {
  const int64_t x64 = FrameX(frame, view.start, view.zoom);
  // Clamped here because Polygon and Oval take int and, unlike Line and Text, do not clip.
  const int x = static_cast<int>(std::clamp<int64_t>(x64, -100000, 100000));
  if (first) {
    p.SetColor(kRed);
    p.Polygon({x - 6, 16, x, 28, x + 6, 16});
  } else {
    p.SetColor(MakeColor(160, 160, 255));
    p.Oval(x - 6, 16, 12, 12);
  }
  p.Line(x, 16, x, height - 16);
  p.SetColor(first ? MakeColor(255, 208, 208) : MakeColor(208, 208, 255));
  const std::string t = std::to_string(frame);
  p.Text(t, static_cast<int64_t>(x - p.Width(t) / 2.0), 14);
}

void DrawBitRow(Painter& p, const uint8_t* row, int r, const ViewPosition& view, int64_t start, int64_t end,
                int64_t xe) {
  p.SetColor(RowColor(r));
  int64_t px = kPlotLeft;
  uint8_t v = row[start];
  // Level 0 lies at 16 * r + 42 and level 1 lies 12 pixels higher, so v must be 0 or 1, as
  // BuildTraces stores it in these rows.
  int64_t y = 16 * r + 42 - 12 * v;
  int64_t edge = -1;  // pixel column of the last edge drawn
  for (int64_t f = start; f <= end; ++f) {
    if (row[f] == v) continue;
    v = row[f];
    const int64_t y2 = 16 * r + 42 - 12 * v;
    const int64_t x = FrameX(f, view.start, view.zoom);
    // Changes within one pixel column share one edge.
    if (x != edge) {
      p.Line(px, y, x, y);
      p.Line(x, y, x, y2);
      px = x;
      edge = x;
    }
    // Updated even when the edge was not drawn, so the next run starts at the level after the last
    // change in that pixel column. A pulse that rises and falls within one column leaves one edge,
    // and the line goes on low.
    y = y2;
  }
  p.Line(px, y, xe, y);
}

void DrawBusRow(Painter& p, const uint8_t* row, int64_t r, const ViewPosition& view, int64_t start, int64_t end,
                int64_t xe) {
  const int64_t yb = 20 * r + 22, yt = 20 * r + 6, yText = 20 * r + 19;
  p.SetColor(r == kGpiByteRow ? kWhite : RowColor(r - kFirstSignalRow));
  int64_t px = kPlotLeft;
  uint8_t v = row[start];
  int64_t edge = -1;
  // Draws the run that ends at x. It reads px and v by reference, so it has to be called before
  // either moves on to the new value. Zero shows as the bottom line alone, other values as two
  // lines.
  auto run = [&](int64_t x) {
    p.Line(px, yb, x, yb);
    if (v != 0) p.Line(px, yt, x, yt);
  };
  for (int64_t f = start; f < end; ++f) {
    if (row[f] == v) continue;
    const int64_t x = FrameX(f, view.start, view.zoom);
    if (x != edge) {
      run(x);
      p.Line(x, yb, x, yt);
      if (x - px > 20) p.Text(Module1::CHex(v), px + 4, yText);
      px = x;
      edge = x;
    }
    // Taken over for skipped edges too, so the text of the next run names the value that holds
    // after the last change in the column.
    v = row[f];
  }
  run(xe);
  if (xe - px > 20) p.Text(Module1::CHex(v), px + 4, yText);
}

}  // namespace

Drawing DrawLogicTraces(int width, int height, const ViewPosition& view, int64_t last, const LogicMatrix& matrix,
                        const TextWidth& textWidth) {
  Drawing d;
  Painter p(d, textWidth);
  d.endFrame = EndFrame(width, view.zoom, view.start, last);
  // The largest start that still fills the plot: with last 999 and frames 100 to 400 in view it is
  // 999 - 300 = 699. It is set before the early return below, so a drawing without shapes still
  // carries it.
  d.scrollMaximum = last - (d.endFrame - view.start);
  // Only frames that both the trace and the matrix hold are read.
  const int64_t readable = std::min(last, matrix.Frames() - 1);
  if (readable < 0 || view.start > readable || view.start < 0) return d;
  const int64_t end = std::min(d.endFrame, readable);
  const int64_t xe = FrameX(d.endFrame, view.start, view.zoom);
  p.SetColor(kWhite);
  const std::string first = std::to_string(view.start);
  p.Text(first, static_cast<int64_t>(kPlotLeft - p.Width(first) / 2.0), 14);
  const std::string lastText = std::to_string(d.endFrame);
  const int w = p.Width(lastText);
  const auto n = static_cast<int64_t>(lastText.size());
  // Numbers of more than five digits move left by one average digit width for each extra digit: 7
  // digits, 42 pixels wide, move by 2 * 42 / 7 = 12.
  const int64_t shift = n > 5 ? static_cast<int64_t>(static_cast<double>((n - 5) * w) / static_cast<double>(n)) : 0;
  const auto lastX = static_cast<int64_t>(static_cast<double>(xe - shift) - w / 2.0);
  // A cursor's frame number at the end (cursor 2 at full zoom-out) would be
  // printed over: the end label is left out then.
  const auto coversEnd = [&](int64_t cursor) {
    if (cursor < view.start || cursor > d.endFrame) return false;
    const std::string t = std::to_string(cursor);
    const auto x = static_cast<int64_t>(static_cast<double>(FrameX(cursor, view.start, view.zoom)) - p.Width(t) / 2.0);
    // Two spans overlap when each starts before the other ends; spans that merely touch do not
    // count.
    return x < lastX + w && lastX < x + p.Width(t);
  };
  if (!coversEnd(view.cursor1) && !coversEnd(view.cursor2)) p.Text(lastText, lastX, 14);
  if (view.cursor1 >= view.start && view.cursor1 <= d.endFrame) DrawCursor(p, view.cursor1, view, height, true);
  if (view.cursor2 >= view.start && view.cursor2 <= d.endFrame) DrawCursor(p, view.cursor2, view, height, false);
  for (int r = 0; r <= 6 && r < matrix.Rows(); ++r) DrawBitRow(p, matrix.Row(r), r, view, view.start, end, xe);
  for (int64_t r = kGpiByteRow; r < matrix.Rows(); ++r) {
    if (20 * r + 22 >= height - 13) break;
    DrawBusRow(p, matrix.Row(r), r, view, view.start, end, xe);
  }
  return d;
}

// ---- Signal table ----

size_t SignalCount() { return Module1::iGPISlave.size(); }

SignalRow SignalRowTexts(size_t i) {
  return {std::to_string(Module1::iGPISlave[i]), "0x" + Module1::CHex32(Module1::iGPIReg[i]),
          "0x" + Module1::CHex(Module1::iGPIMask[i]), Module1::strGPILabel[i], Module1::strGPISearchValue[i]};
}

size_t AddSignal() {
  const size_t i = SignalCount();
  Module1::iGPISlave.push_back(0);
  Module1::iGPIReg.push_back(0);
  Module1::iGPIMask.push_back(0xFF);
  Module1::strGPILabel.push_back("Signal " + std::to_string(i));
  Module1::strGPISearchValue.push_back("");
  return i;
}

void RemoveSignal(size_t i) {
  if (i >= SignalCount()) return;
  const auto at = static_cast<std::ptrdiff_t>(i);
  Module1::iGPISlave.erase(Module1::iGPISlave.begin() + at);
  Module1::iGPIReg.erase(Module1::iGPIReg.begin() + at);
  Module1::iGPIMask.erase(Module1::iGPIMask.begin() + at);
  Module1::strGPILabel.erase(Module1::strGPILabel.begin() + at);
  Module1::strGPISearchValue.erase(Module1::strGPISearchValue.begin() + at);
}

namespace {
template <class T>
void Move(std::vector<T>& v, size_t from, size_t to) {
  // The target index counts after the removal: moving 0 to 2 in A B C D leaves B C D and then
  // gives B C A D. The target may thus be at most the old size minus 1.
  T x = std::move(v[from]);
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(from));
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(to), std::move(x));
}
}  // namespace

bool MoveSignal(int64_t from, int64_t to) {
  const auto n = static_cast<int64_t>(SignalCount());
  if (from < 0 || from >= n || to < 0) return false;
  // A target past the end means the last place, whereas a negative one is refused above.
  const auto dest = static_cast<size_t>(std::min(to, n - 1));
  const auto src = static_cast<size_t>(from);
  Move(Module1::iGPISlave, src, dest);
  Move(Module1::iGPIReg, src, dest);
  Move(Module1::iGPIMask, src, dest);
  Move(Module1::strGPILabel, src, dest);
  Move(Module1::strGPISearchValue, src, dest);
  return true;
}

std::string RegisterEditText(int64_t reg) {
  return "0x" + (reg >= 0 && reg < 0x10000 ? Module1::CHex16(reg) : Module1::CHex32(reg));
}

CellEdit EditSignalCell(int64_t row, int64_t column, const std::string& text, int64_t& pendingReg) {
  // The level tells the caller how far an edit reaches: 2 for a changed register or mask, which
  // BuildTraces depends on, 1 for a changed label, and 0 for anything else, including a new search
  // text.
  CellEdit out{0, text};
  if (row < 0 || static_cast<size_t>(row) >= SignalCount()) return out;
  const auto i = static_cast<size_t>(row);
  switch (column) {
    case 1: {
      const int64_t old = Module1::iGPIReg[i];
      int64_t reg = 0;
      // A pending register number takes precedence over the cell text and is used once; -1 means
      // that none is waiting.
      if (pendingReg != -1) {
        reg = pendingReg;
        pendingReg = -1;
      } else {
        reg = static_cast<int64_t>(Module1::StringValue(text));
      }
      Module1::iGPIReg[i] = reg;
      out.text = RegisterEditText(reg);
      if (reg != old) out.level = 2;
      break;
    }
    case 2: {
      const int64_t old = Module1::iGPIMask[i];
      Module1::iGPIMask[i] = static_cast<int64_t>(Module1::StringValue(text));
      if (Module1::iGPIMask[i] != old) out.level = 2;
      break;
    }
    case 3:
      if (Module1::strGPILabel[i] != text) out.level = 1;
      Module1::strGPILabel[i] = text;
      break;
    case 4:
      Module1::strGPISearchValue[i] = text;
      break;
    default:
      break;
  }
  return out;
}

std::vector<std::string> SlaveMenu(const TraceModel& model) {
  std::vector<int> numbers;
  for (const Device& d : model.CapturedDevices) numbers.push_back(d.Address);
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> items;
  for (int n : numbers) items.push_back("Slave " + std::to_string(n));
  return items;
}

std::vector<std::string> RegisterMenu(const TraceModel& model, const std::string& slaveCell, int8_t& slaveId) {
  const auto d = static_cast<int64_t>(Module1::LeadingDecimal(slaveCell));
  // slaveId is written in every case and is negative for an unknown device, when the menu stays
  // empty. Only the low byte of the number counts.
  slaveId = model.GetSlaveID(static_cast<uint8_t>(d & 0xFF));
  std::vector<std::string> items;
  if (slaveId < 0) return items;
  std::vector<uint32_t> addresses;
  for (const KTRRegister& r : model.CapturedDevices[static_cast<size_t>(slaveId)].CapturedRegisters) {
    addresses.push_back(r.Address);
  }
  std::sort(addresses.begin(), addresses.end());
  for (uint32_t a : addresses) {
    items.push_back("Register 0x" + (a <= 0xFFFF ? Module1::CHex16(a) : Module1::CHex32(a)));
  }
  return items;
}

namespace {
std::string AfterWord(const std::string& item, const std::string& word) {
  std::string t = item;
  // Removes the first occurrence only, then trims: "Register 0x0040" gives "0x0040". An item
  // without the word is just trimmed, and one with nothing else gives an empty text.
  const size_t at = t.find(word);
  if (at != std::string::npos) t.erase(at, word.size());
  const size_t b = t.find_first_not_of(" \t");
  const size_t e = t.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}
}  // namespace

MenuChoice ChooseSlave(int64_t row, const std::string& item) {
  MenuChoice c;
  c.text = AfterWord(item, "Slave");
  c.value = static_cast<int64_t>(Module1::LeadingDecimal(c.text));
  // For a row outside the table the choice still carries its text and value, but nothing is stored
  // and changed is not set here.
  if (row < 0 || static_cast<size_t>(row) >= SignalCount()) return c;
  c.changed = Module1::iGPISlave[static_cast<size_t>(row)] != c.value;
  Module1::iGPISlave[static_cast<size_t>(row)] = c.value;
  return c;
}

MenuChoice ChooseRegister(int64_t row, const std::string& item) {
  MenuChoice c;
  c.value = static_cast<int64_t>(Module1::StringValue(AfterWord(item, "Register")));
  // The text is formatted anew from the number, so a menu choice reads the same as a typed
  // register in EditSignalCell.
  c.text = RegisterEditText(c.value);
  if (row < 0 || static_cast<size_t>(row) >= SignalCount()) return c;
  c.changed = Module1::iGPIReg[static_cast<size_t>(row)] != c.value;
  Module1::iGPIReg[static_cast<size_t>(row)] = c.value;
  return c;
}

}  // namespace plomar::gpi
