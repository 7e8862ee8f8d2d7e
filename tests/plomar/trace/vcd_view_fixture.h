#pragma once
// Samples, frames and a recording painter for the VCD trace viewer's logic.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/trace/vcd_view_drawing.h"

namespace plomar::test {

// A record of sample times; wire w of sample n from levels[n] bit w (one word
// of 64 wires, or `words` words per sample given flat).
inline VcdSlots MakeRecord(const std::vector<uint64_t>& times, const std::vector<uint64_t>& levels = {},
                           size_t words = 1) {
  VcdSlots r;
  r.sampleTimeNs = times;
  r.wordsPerSample = words;
  r.sampleLevels = levels;
  r.sampleLevels.resize(times.size() * words, 0);
  return r;
}

inline void SetStamps(FrameList& frames, const std::vector<uint64_t>& stamps, uint16_t rows = 48, uint8_t columns = 2) {
  frames.clear();
  for (const uint64_t s : stamps) {
    FrameContent f;
    f.TimeStamp = s;
    f.Rows = rows;
    f.Columns = columns;
    frames.push_back(f);
  }
}

struct DrawOp {
  enum Kind { kFill, kTranslucent, kLine, kTriangle, kText } kind;
  Color color;
  int64_t x1, y1, x2, y2;  // fill: x, y, width, height
  std::string text;
  int pen = 1;
  double size = 0;
};

// Text is 7 pixels a character and 16 high at every size.
class RecordingPainter : public vcdview::Painter {
 public:
  void SetColor(Color c) override { color_ = c; }
  void SetPenWidth(int width) override { pen_ = width; }
  void SetTextSize(double size) override { size_ = size; }
  void FillRect(int64_t x, int64_t y, int64_t w, int64_t h) override { Add(DrawOp::kFill, x, y, w, h); }
  void FillRectTranslucent(int64_t x, int64_t y, int64_t w, int64_t h, Color c, uint8_t t) override {
    ops.push_back({DrawOp::kTranslucent, c, x, y, w, h, std::to_string(t), pen_, size_});
  }
  void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) override { Add(DrawOp::kLine, x1, y1, x2, y2); }
  void FillTriangle(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t, int64_t y2) override {
    Add(DrawOp::kTriangle, x0, y0, x1, y1, std::to_string(y2));
  }
  void DrawText(const std::string& text, int64_t x, int64_t y) override { Add(DrawOp::kText, x, y, 0, 0, text); }
  double TextWidth(const std::string& text) override { return 7.0 * static_cast<double>(text.size()); }
  double TextHeight() override { return 16; }

  std::vector<DrawOp> Of(DrawOp::Kind kind) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops) {
      if (op.kind == kind) out.push_back(op);
    }
    return out;
  }
  const DrawOp* Text(const std::string& text) const {
    for (const DrawOp& op : ops) {
      if (op.kind == DrawOp::kText && op.text == text) return &op;
    }
    return nullptr;
  }
  std::vector<DrawOp> ops;

 private:
  void Add(DrawOp::Kind kind, int64_t a, int64_t b, int64_t c, int64_t d, std::string text = {}) {
    ops.push_back({kind, color_, a, b, c, d, std::move(text), pen_, size_});
  }
  Color color_ = 0;
  int pen_ = 1;
  double size_ = 0;
};

}  // namespace plomar::test
