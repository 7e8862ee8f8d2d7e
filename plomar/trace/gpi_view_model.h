#pragma once
// What the GPI logic view computes without a window: the frame geometry of
// the trace canvas, the grid and trace drawings as lists of shapes, and the
// edits of the register signal table kept in Module1.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plomar/model/color.h"
#include "plomar/trace/gpi_logic.h"
#include "plomar/trace/trace_model.h"

namespace plomar::gpi {

// ---- Geometry of the trace canvas ----
inline constexpr int kPlotLeft = 80;
inline constexpr double kMinZoom = 1.0 / 64;

int64_t FrameX(int64_t frame, int64_t start, double zoom);
// Last frame shown for a canvas width; never past the last frame.
int64_t EndFrame(int width, double zoom, int64_t start, int64_t last);
// The frame nearest x, kept within start..end.
int64_t FrameAtX(int x, double zoom, int64_t start, int64_t end);
// A press here starts a pan.
bool InPanBand(int x, int y, int width, int height);
// Whole frames that a pointer move from xinit to x pans.
int64_t PanFrames(int x, int64_t xinit, double zoom);
// Zoom steps, ignored past 1/64 and past the first power of two above the
// frame count.
double ZoomedIn(double zoom);
double ZoomedOut(double zoom, int64_t frames);
// The start that centres a frame in a span of frames, within 0..maximum.
int64_t CentredStart(int64_t target, int64_t span, int64_t maximum);

// ---- Drawing as shapes ----
struct Shape {
  enum class Kind { FillRect, Line, FillPolygon, FillOval, Text };
  Kind kind = Kind::Line;
  Color color = 0;
  std::vector<int> xy;  // rectangle/oval x, y, w, h; line x1, y1, x2, y2; polygon points
  std::string text;     // at xy[0], baseline xy[1]
};
using TextWidth = std::function<int(const std::string&)>;

struct ViewPosition {
  double zoom = 1.0;
  int64_t start = 0;
  int64_t cursor1 = -1;
  int64_t cursor2 = -1;
};

struct Drawing {
  std::vector<Shape> shapes;
  int64_t endFrame = 0;
  int64_t scrollMaximum = 0;  // the traces only
};

// Labels, frame lines and the overflow mark. `traces` is the row count.
Drawing DrawLogicGrid(int width, int height, const ViewPosition& view, int64_t last, int64_t traces,
                      const TextWidth& textWidth);
// Frame numbers, cursors and every row that fits, over a grid. Reads only
// frames the matrix holds; a row draws at most one edge per pixel column.
Drawing DrawLogicTraces(int width, int height, const ViewPosition& view, int64_t last, const LogicMatrix& matrix,
                        const TextWidth& textWidth);

// ---- Signal table ----
using SignalRow = std::array<std::string, 5>;
size_t SignalCount();
SignalRow SignalRowTexts(size_t i);
// Appends slave 0, register 0, mask 0xFF, "Signal <index>"; returns its index.
size_t AddSignal();
void RemoveSignal(size_t i);
// Moves entry `from` to index `to` (past the end: to the end); false when
// `from` names no entry.
bool MoveSignal(int64_t from, int64_t to);
// The Register cell's text after an edit or a menu choice.
std::string RegisterEditText(int64_t reg);

// End of a cell edit: the stored cell, 2 rebuild and redraw, 1 redraw,
// 0 nothing. A pending menu register (pendingReg != -1) replaces a typed
// register and is cleared.
struct CellEdit {
  int level = 0;
  std::string text;  // what the cell shows afterwards
};
CellEdit EditSignalCell(int64_t row, int64_t column, const std::string& text, int64_t& pendingReg);

// Contextual menus: "Slave n" of the captured devices, "Register 0x..." of
// the registers of the row's slave (slaveId -1 and none when the slave is not
// captured), both sorted.
std::vector<std::string> SlaveMenu(const TraceModel& model);
std::vector<std::string> RegisterMenu(const TraceModel& model, const std::string& slaveCell, int8_t& slaveId);
// A chosen menu item: the new slave (column 0) or register (column 1);
// changed tells whether the traces must be rebuilt.
struct MenuChoice {
  bool changed = false;
  int64_t value = 0;
  std::string text;  // the cell's text
};
MenuChoice ChooseSlave(int64_t row, const std::string& item);
MenuChoice ChooseRegister(int64_t row, const std::string& item);

}  // namespace plomar::gpi
