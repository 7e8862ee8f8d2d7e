// The CSV exports of the command lists. Everything that can be checked is
// checked before the file is touched, and the file is written under a
// temporary name and renamed over the target, so a failed export leaves the
// user's file as it was. A target that is no writable regular file (a
// device, a pipe, a read-only file, links followed) is never replaced.
#include <exception>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/trace/command_lists.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

namespace {

constexpr size_t kFlushBytes = 1 << 16;

// The parameter text without its first "(" and then its first ")".
void AppendParameters(std::string& line, std::string params) {
  if (const size_t open = params.find('('); open != std::string::npos) params.erase(open, 1);
  if (const size_t close = params.find(')'); close != std::string::npos) params.erase(close, 1);
  line += params;
}

class CsvWriter {
 public:
  CsvWriter(const std::filesystem::path& file, const std::string& title, const std::filesystem::path& trace)
      : out_(file) {
    buffer_.reserve(kFlushBytes * 2);
    // The file of the frames listed, a trace or an imported VCD; with none
    // named (the open dialog cancelled) the path stays empty.
    Line("// " + title + " " + trace.string());
    Line("// Frame ID, Time (ns), GPI, Err, SSP, PREQ, NAK, ACK, CMD, Parameters");
  }

  void Line(const std::string& text) {
    buffer_ += text;
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushBytes) Flush();
  }

  int64_t Finish() {
    Flush();
    return ok_ && out_.Commit() ? 0 : -2;
  }

 private:
  void Flush() {
    if (ok_ && !buffer_.empty()) ok_ = out_.ok() && out_.Write(buffer_);
    buffer_.clear();
  }

  platform::AtomicFile out_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace

int64_t FileSaveFilteredList(const TraceModel& model, const std::vector<uint32_t>& rows, bool analysed,
                             const std::filesystem::path& file) {
  if (file.empty()) return -1;
  if (!platform::CanWriteFile(file)) return -2;
  const size_t frames = model.Frames.size();
  for (uint32_t f : rows) {
    if (f >= frames) return -2;
  }
  try {
    CsvWriter csv(file, "Filtered Command list of the capture", model.TargetKtrFile);
    FrameRowTexts cells;
    std::string line;
    for (uint32_t f : rows) {
      const FrameContent& frame = model.Frames[f];
      FrameRowCells(frame, f, analysed, cells);
      line = cells[0] + "," + GetTimeStamp(frame.TimeStamp) + ",";
      for (size_t c = 1; c <= 7; ++c) {
        line += cells[c];
        line += ',';
      }
      AppendParameters(line, std::move(cells[8]));
      csv.Line(line);
    }
    return csv.Finish();
  } catch (const std::exception&) {
    return -2;
  }
}

int64_t FileSaveFullList(const TraceModel& model, const std::filesystem::path& file) {
  if (file.empty()) return -1;
  if (!platform::CanWriteFile(file)) return -2;
  try {
    CsvWriter csv(file, "Full Command list of the capture", model.TargetKtrFile);
    const size_t frames = model.Frames.size();
    std::string line;
    for (size_t i = 0; i < frames; ++i) {
      const FrameContent& frame = model.Frames[i];
      line = std::to_string(i) + "," + GetTimeStamp(frame.TimeStamp) + ",0x" + Module1::CHex(frame.GPI) + ",";
      line += frame.Error != 0 ? "E," : ",";
      line += frame.SSP != 0 ? "SSP," : ",";
      if (frame.Command) {
        const CmdEvent& cmd = *frame.Command;
        line += cmd.PREQ != 0 ? "R," : ",";
        line += cmd.NAK != 0 ? "N," : ",";
        line += cmd.ACK != 0 ? "A," : ",";
        line += cmd.Code == 0 ? "PING," : cmd.Code == 2 ? "READ," : cmd.Code == 3 ? "WRITE," : "???,";
        AppendParameters(line, cmd.SummaryCMD());
      } else {
        line += ",,,,";
      }
      csv.Line(line);
    }
    return csv.Finish();
  } catch (const std::exception&) {
    return -2;
  }
}

}  // namespace plomar
