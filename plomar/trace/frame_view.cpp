#include "plomar/trace/frame_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plomar/model/module1.h"
#include "plomar/trace/sample_extraction.h"

namespace plomar {

namespace {

// Truncates a real quotient toward zero, as the hover and pitch rules do.
int64_t TruncatedQuotient(int64_t numerator, int64_t denominator) {
  return static_cast<int64_t>(std::trunc(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

std::string Dec(int64_t v) { return std::to_string(v); }

}  // namespace

// ---- Grid ----

int64_t FrameColumnPitch(int64_t width) { return TruncatedQuotient(width - 76, 16); }

bool IsControlSlot(int64_t row, int64_t column, int64_t lane) {
  return column == 0 && row >= 0 && row < kControlRows && lane == 0;
}

bool InHighlightedBlock(const TraceModel& model, int64_t frame) {
  return model.flgShowBlockInFrame == 1 && model.iShowFrameID <= frame && frame <= model.iShowEndFrameID;
}

Color GridSlotColor(int64_t row, int64_t column, int64_t lane, bool highlighted) {
  if (IsControlSlot(row, column, lane)) {
    const bool sync = (row >= 24 && row <= 32) || (row >= 41 && row <= 44);
    return sync ? frame_colors::kControlSync : frame_colors::kControl;
  }
  return highlighted ? frame_colors::kFreeHighlighted : frame_colors::kFree;
}

Color EdgeColor(Color fill) {
  const auto part = [fill](int shift, double divisor) {
    return static_cast<uint32_t>(static_cast<double>((fill >> shift) & 0xFF) / divisor);
  };
  return MakeColor(part(16, 1.2), part(8, 1.3), part(0, 1.3));
}

Color Blend(Color over, Color under, uint32_t opacity) {
  opacity = std::min<uint32_t>(opacity, 255);
  const auto part = [&](int shift) {
    const uint32_t a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
    return (a * opacity + b * (255 - opacity) + 127) / 255;
  };
  return MakeColor(part(16), part(8), part(0));
}

// ---- SSP index ----

void SspIndex::Rebuild(const FrameList& frames) {
  for (auto& list : frames_) list.clear();
  stops_.clear();
  covered_ = 0;
  Update(frames);
}

void SspIndex::Update(const FrameList& frames) {
  const size_t count = frames.size();
  if (count < covered_) {
    Rebuild(frames);
    return;
  }
  for (size_t i = covered_; i < count; ++i) {
    if (IsStoppingFrame(frames, static_cast<int64_t>(i))) stops_.push_back(static_cast<uint32_t>(i));
    const uint16_t ssp = frames[i].SSP;
    if (ssp == 0) continue;
    for (size_t bit = 0; bit < frames_.size(); ++bit) {
      if ((ssp >> bit) & 1U) frames_[bit].push_back(static_cast<uint32_t>(i));
    }
  }
  covered_ = count;
}

int64_t SspIndex::GetSSPFrame(uint8_t bit, uint32_t first, uint32_t start) const {
  if (start < first || bit >= frames_.size()) return first;
  const std::vector<uint32_t>& list = frames_[bit];
  auto it = std::upper_bound(list.begin(), list.end(), start);
  if (it == list.begin()) return first;
  --it;
  return *it >= first ? *it : first;
}

int64_t SspIndex::StopsBetween(uint32_t first, uint32_t last) const {
  if (last <= first) return 0;
  return std::lower_bound(stops_.begin(), stops_.end(), last) - std::lower_bound(stops_.begin(), stops_.end(), first);
}

// ---- Ownership ----

uint16_t OwnerCode(uint8_t address, uint8_t port, size_t stream) {
  return static_cast<uint16_t>(stream * 256 + (port & 0xFU) * 16 + (address & 0xFU));
}

std::vector<SlotPaint> BuildOwnership(TraceModel& model, uint32_t frame, const SspIndex& ssp) {
  const bool valid = frame < model.Frames.size();
  const size_t rows = valid ? model.Frames[frame].Rows : 0;
  const size_t cols = valid ? model.Frames[frame].Columns : 0;
  // One spare row, column and owner entry, as the arrays have always had.
  model.iBitUsage.assign(rows + 1, std::vector<uint8_t>(cols + 1, 0));
  model.iShowMask.assign(rows + 1, std::vector<uint8_t>(cols + 1, 0));
  model.iBitOwner.assign(rows + 1, std::vector<std::vector<uint16_t>>(cols + 1, std::vector<uint16_t>(9, 0)));
  std::vector<SlotPaint> paints;
  if (!valid) return paints;

  const int64_t lane = model.iSelectedDataLane;
  const bool highlight = InHighlightedBlock(model, frame);
  const bool stopping = ssp.IsStop(frame);
  // What each slot shows so far, for blending faded slots over it.
  std::vector<Color> shown(rows * cols);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c)
      shown[r * cols + c] = GridSlotColor(static_cast<int64_t>(r), static_cast<int64_t>(c), lane, highlight);

  for (size_t j = 0; j < model.CapturedDevices.size(); ++j) {
    const Device& device = model.CapturedDevices[j];
    for (size_t k = 0; k < device.Ports.size(); ++k) {
      const DataPort& port = device.Ports[k];
      for (size_t l = 0; l < port.Streams.size(); ++l) {
        const Stream& s = port.Streams[l];
        if (s.Enable != 1 || s.iDataLane != lane || frame < s.iStartFrame || frame >= s.iEndFrame) continue;
        // A stream without a slot map has no pattern to place.
        if (s.iNbrOfFrames == 0 || s.iFrameRows == 0 || s.iFrameCols == 0) continue;
        // As the extraction walks it: a stopping frame is no frame of the stream.
        if (stopping) continue;
        const uint32_t from = static_cast<uint32_t>(ssp.GetSSPFrame(device.Address, s.iStartFrame, frame));
        const uint32_t pattern = static_cast<uint32_t>((frame - from - ssp.StopsBetween(from, frame)) % s.iNbrOfFrames);
        const size_t perFrame = size_t{s.iFrameRows} * s.iFrameCols;
        size_t b = size_t{pattern} * perFrame;
        const size_t end = std::min(b + perFrame, s.iFrameBits.size());
        const bool selected = static_cast<int64_t>(j) == model.iAxSlaveID &&
                              static_cast<int64_t>(k) == model.iAxPortID && static_cast<int64_t>(l) == model.iAxStreamID;
        const uint16_t owner = OwnerCode(device.Address, port.Number, l);
        const Color fill = s.SlotColor & 0xFFFFFF;
        const Color edge = EdgeColor(fill);
        for (size_t i = 0; i < s.iFrameRows; ++i) {
          for (size_t m = 0; m < s.iFrameCols; ++m, ++b) {
            if (b >= end) continue;
            const uint32_t code = s.iFrameBits[b];
            // Slots beyond the shown frame's shape are not in it.
            if (code == 0 || i >= rows || m >= cols) continue;
            uint8_t& usage = model.iBitUsage[i][m];
            model.iBitOwner[i][m][usage] = owner;
            usage = static_cast<uint8_t>(std::min(usage + 1, 7));
            SlotPaint paint;
            paint.row = static_cast<int64_t>(i);
            paint.column = static_cast<int64_t>(m);
            paint.first = (code & 0x40U) != 0;
            paint.last = (code & 0x80U) != 0;
            paint.overlap = usage >= 2;
            bool faded = false;
            if (highlight) {
              const int64_t channel = code & 0xF, group = (code >> 4) & 3, block = code >> 16;
              const bool shownBlock = block == model.iShowBlockID && group == model.iShowBGC && selected &&
                                      (model.iShowChannelID == -1 || model.iShowChannelID == channel);
              if (shownBlock) {
                model.iShowMask[i][m] = 1;
              } else {
                faded = true;
              }
            }
            Color& under = shown[i * cols + m];
            paint.fill = faded ? Blend(fill, under, kFadedOpacity) : fill;
            paint.edge = faded ? Blend(edge, paint.fill, kFadedOpacity) : edge;
            under = paint.fill;
            paints.push_back(paint);
          }
        }
      }
    }
  }
  return paints;
}

bool SlotOwned(const TraceModel& model, int64_t row, int64_t column) {
  if (IsControlSlot(row, column, model.iSelectedDataLane)) return true;
  if (row < 0 || column < 0 || static_cast<size_t>(row) >= model.iBitUsage.size()) return false;
  const auto& line = model.iBitUsage[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < line.size() && line[static_cast<size_t>(column)] > 0;
}

std::vector<SlotValue> FrameSlotValues(const TraceModel& model, uint32_t frame) {
  std::vector<SlotValue> values;
  if (frame >= model.Frames.size()) return values;
  const FrameContent& f = model.Frames[frame];
  const int64_t lane = model.iSelectedDataLane;
  const size_t rows = f.Rows;
  // A lane the frame does not hold (one left from an earlier trace) has no values.
  if (lane < 0 || rows == 0 || (static_cast<size_t>(lane) + 1) * rows > f.Bits.size()) return values;
  const bool highlight = InHighlightedBlock(model, frame);
  const size_t base = static_cast<size_t>(lane) * rows;
  values.reserve(rows * f.Columns);
  for (size_t i = 0; i < rows; ++i) {
    const uint16_t word = f.Bits[base + i];
    for (size_t j = 0; j < f.Columns; ++j) {
      SlotValue v;
      v.row = static_cast<int64_t>(i);
      v.column = static_cast<int64_t>(j);
      v.one = ((word >> j) & 1U) != 0;
      if (IsControlSlot(v.row, v.column, lane)) {
        v.color = frame_colors::kWhite;
      } else if (highlight) {
        const bool masked = i < model.iShowMask.size() && j < model.iShowMask[i].size() && model.iShowMask[i][j] == 1;
        v.color = masked ? frame_colors::kBlack : frame_colors::kMaskedText;
      } else {
        v.color = frame_colors::kBlack;
      }
      if (v.one && !SlotOwned(model, v.row, v.column)) v.color = frame_colors::kRed;
      values.push_back(v);
    }
  }
  return values;
}

// ---- Frame information ----

std::string TimeStampText(uint64_t t) {
  const auto three = [](uint64_t v) {
    std::string s = std::to_string(v);
    return std::string(3 - std::min<size_t>(3, s.size()), '0') + s;
  };
  return "T = " + std::to_string(t / 1000000000ULL) + "." + three((t / 1000000ULL) % 1000) + "." +
         three((t / 1000ULL) % 1000) + "." + three(t % 1000) + " ns";
}

std::string BusFrequencyText(uint32_t hertz) {
  // Fixed notation: a clock of a few hertz never reads in exponent form.
  // Six decimals hold every whole hertz.
  std::string mhz = std::to_string(hertz / 1000000U) + "." + std::to_string(1000000U + hertz % 1000000U).substr(1);
  while (mhz.back() == '0') mhz.pop_back();
  if (mhz.back() == '.') mhz.pop_back();
  return "Freq = " + mhz + " MHz";
}

FrameInfo FrameInfoTexts(const TraceModel& model, int64_t frame) {
  FrameInfo info;
  if (frame < 0 || static_cast<size_t>(frame) >= model.Frames.size()) {
    info.failed = true;
    return info;
  }
  const FrameContent& f = model.Frames[static_cast<size_t>(frame)];
  info.labels.push_back(
      {"L_GPIValue", "GPI = " + Module1::CBin(f.GPI, 7) + " (0x" + Module1::CHex(f.GPI) + ")", std::nullopt});
  if (!f.Command) {
    info.failed = true;
    return info;
  }
  const CmdEvent& cmd = *f.Command;
  const auto check = [](uint8_t flag) { return flag == 1 ? frame_colors::kRed : frame_colors::kBlack; };
  info.labels.push_back({"L_DynamicSync", "Dynamic Sync = " + Dec(cmd.DynamicSync), check(f.DSyncCheck)});
  info.labels.push_back({"L_StaticSync", "Static Sync = 0x" + Module1::CHex(cmd.StaticSync), check(f.SSyncCheck)});
  info.labels.push_back({"L_PHYSync", "PHY Sync = " + Dec(cmd.PHYSync), std::nullopt});
  info.labels.push_back({"L_Parity", "Parity = " + Dec(cmd.Parity), check(f.ParityCheck)});
  info.labels.push_back({"L_FrameShape", "Shape = " + Dec(f.Rows) + " x " + Dec(f.Columns), std::nullopt});
  info.labels.push_back({"L_BusFreq", BusFrequencyText(f.BusFrequency), std::nullopt});
  info.labels.push_back({"L_TimeStamp", TimeStampText(f.TimeStamp), std::nullopt});
  return info;
}

// ---- Lamps ----

std::optional<LampStates> SlaveStatusLamps(const FrameContent& frame) {
  if (!frame.Command || frame.Command->Code != 0) return std::nullopt;
  static constexpr std::array<std::optional<LampColors>, 4> kByStatus = {
      LampColors{0xFFFFFF, 0xC0C0C0}, LampColors{0x00FF00, 0x00C000}, LampColors{0xFF0000, 0xC00000}, std::nullopt};
  LampStates lamps;
  const uint32_t word = frame.Command->ParameterData[3];
  for (int i = 0; i < kLampCount; ++i) lamps[static_cast<size_t>(i)] = kByStatus[(word >> (2 * i)) & 3U];
  return lamps;
}

// ---- Control-word field names ----

namespace {

struct FieldRows {
  int first;
  int last;
  const char* name;  // a name ending in "[" takes the bit number
};

std::string FieldText(const FieldRows* table, size_t count, int64_t row) {
  for (size_t i = 0; i < count; ++i) {
    const FieldRows& f = table[i];
    if (row < f.first || row > f.last) continue;
    std::string text = f.name;
    if (!text.empty() && text.back() == '[') text += Dec(f.last - row) + "]";
    return text;
  }
  return {};
}

constexpr FieldRows kPingFields[] = {
    {0, 0, ", Ping REQ"},       {1, 3, ", Opcode["},       {4, 4, ", Reserved"},     {5, 5, ", SSP"},
    {6, 6, ", Bus REQ"},        {7, 7, ", Bus REL"},       {8, 9, ", SlvStat_11["},  {10, 11, ", SlvStat_10["},
    {12, 13, ", SlvStat_9["},   {14, 15, ", SlvStat_8["},  {16, 17, ", SlvStat_7["}, {18, 19, ", SlvStat_6["},
    {20, 21, ", SlvStat_5["},   {22, 23, ", SlvStat_4["},  {24, 31, ", Static Sync["}, {32, 32, ", PHY Sync"},
    {33, 34, ", SlvStat_3["},   {35, 36, ", SlvStat_2["},  {37, 38, ", SlvStat_1["}, {39, 40, ", SlvStat_0["},
    {41, 44, ", Dynamic Sync["}, {45, 45, ", Parity"},     {46, 46, ", NAK"},        {47, 47, ", ACK"},
};

constexpr FieldRows kAccessFields[] = {
    {0, 0, ", Ping REQ"},  {1, 3, ", Opcode["},         {4, 7, ", DevAddr["},  {8, 23, ", RegAddr["},
    {24, 31, ", Static Sync["}, {32, 32, ", PHY Sync"}, {33, 40, ", RegData["}, {41, 44, ", Dynamic Sync["},
    {45, 45, ", Parity"},  {46, 46, ", NAK"},           {47, 47, ", ACK"},
};

}  // namespace

std::string GetBitSlotFunction(int64_t code, int64_t row) {
  if (code == 0) return FieldText(kPingFields, std::size(kPingFields), row);
  if (code == 2 || code == 3) return FieldText(kAccessFields, std::size(kAccessFields), row);
  return {};
}

// ---- Hover ----

std::string SlotDescription(const TraceModel& model, int64_t row, int64_t column) {
  std::string text = "BitSlot(" + Dec(row) + "," + Dec(column) + ")";
  if (IsControlSlot(row, column, model.iSelectedDataLane)) {
    text += " belongs to the Control Word";
    if (model.iFrameID < model.Frames.size()) {
      const FrameContent& f = model.Frames[model.iFrameID];
      if (f.Command) text += GetBitSlotFunction(f.Command->Code, row);
    }
    return text;
  }
  int64_t owners = 0;
  if (row >= 0 && column >= 0 && static_cast<size_t>(row) < model.iBitUsage.size() &&
      static_cast<size_t>(column) < model.iBitUsage[static_cast<size_t>(row)].size()) {
    owners = model.iBitUsage[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  if (owners > 0) return text + " belongs to the data space and has " + Dec(owners) + " owner(s)";
  return text + " belongs to the data space and is not used";
}

HoverStepResult HoverStep(TraceModel& model, int64_t x, int64_t y, int64_t canvasWidth) {
  HoverStepResult result;
  model.HSize = FrameColumnPitch(canvasWidth);
  // A canvas too narrow for a pitch maps every point outside the grid.
  model.iShowCol = model.HSize > 0 ? TruncatedQuotient(x - 18, model.HSize) : -1;
  model.iShowRow = TruncatedQuotient(y - model.YScroll - 8, kFrameRowPitch);
  if (model.iShowCol == model.iShowColOld && model.iShowRow == model.iShowRowOld) return result;
  result.evaluated = true;
  model.iShowColOld = model.iShowCol;
  model.iShowRowOld = model.iShowRow;
  bool inGrid = false;
  if (model.iFrameID < model.Frames.size()) {
    const FrameContent& f = model.Frames[model.iFrameID];
    // A point above the picture gives a negative row: outside as well.
    inGrid = model.iShowCol >= 0 && model.iShowCol < f.Columns && model.iShowRow >= 0 && model.iShowRow < f.Rows &&
             y - model.YScroll >= 0;
  }
  if (inGrid) {
    result.text = SlotDescription(model, model.iShowRow, model.iShowCol);
    model.flgShowBitSlot = 1;
    result.repaint = true;
  } else {
    result.text = std::string();
    if (model.flgShowBitSlot == 1) {
      model.flgShowBitSlot = 0;
      result.repaint = true;
    }
  }
  return result;
}

// ---- Scrolling ----

void ClampYScroll(TraceModel& model, int64_t pictureHeight, int64_t canvasHeight) {
  if (model.YScroll > 0) model.YScroll = 0;
  if (pictureHeight + model.YScroll < canvasHeight) model.YScroll = canvasHeight - pictureHeight;
}

std::optional<int64_t> DragStep(TraceModel& model, int64_t y, int64_t pictureHeight, int64_t canvasHeight) {
  if (model.flgFrameScrollable != 1 || model.flgScrollFrame != 1) return std::nullopt;
  model.YScroll += y - model.YScrollInit;
  model.YScrollInit = y;
  ClampYScroll(model, pictureHeight, canvasHeight);
  return -model.YScroll;
}

// ---- Owners menu ----

std::vector<std::string> OwnersMenuTexts(const TraceModel& model) {
  const int64_t r = model.iShowRow, c = model.iShowCol;
  if (c == 0 && r < kControlRows) return {};
  if (model.flgShowBitSlot != 1) return {};
  // A slot the map of the shown frame does not hold is not listed.
  if (r < 0 || c < 0 || static_cast<size_t>(r) >= model.iBitUsage.size() ||
      static_cast<size_t>(c) >= model.iBitUsage[static_cast<size_t>(r)].size() ||
      static_cast<size_t>(r) >= model.iBitOwner.size() ||
      static_cast<size_t>(c) >= model.iBitOwner[static_cast<size_t>(r)].size()) {
    return {};
  }
  const auto& owners = model.iBitOwner[static_cast<size_t>(r)][static_cast<size_t>(c)];
  const size_t n = std::min<size_t>(model.iBitUsage[static_cast<size_t>(r)][static_cast<size_t>(c)], owners.size());
  std::vector<std::string> items = {"BitSlot(" + Dec(r) + "," + Dec(c) + ") in frame " + Dec(model.iFrameID) +
                                        " is used by " + Dec(static_cast<int64_t>(n)) + " data ports",
                                    "-"};
  for (size_t k = 0; k < n; ++k) {
    const uint16_t o = owners[k];
    const uint8_t d = o & 0xF;
    const int8_t i = model.GetSlaveID(d);
    std::string id = "unknown device";
    if (i >= 0) {
      const Device& dev = model.CapturedDevices[static_cast<size_t>(i)];
      id = "0x";
      for (uint8_t byte : {dev.SCP_DevID_0, dev.SCP_DevID_1, dev.SCP_DevID_2, dev.SCP_DevID_3, dev.SCP_DevID_4,
                           dev.SCP_DevID_5}) {
        id += Module1::CHex(byte);
      }
    }
    items.push_back("Slave " + Dec(d) + " (" + id + ") " + ", Data Port " + Dec((o >> 4) & 0xF) + ", Stream " +
                    Dec((o >> 8) & 0xFF));
  }
  return items;
}

int64_t LaneFromRowText(const std::string& text) { return static_cast<int64_t>(Module1::LeadingDecimal(text)); }

}  // namespace plomar
