#pragma once
// Import of a register configuration: the directive file RegPref.txt steers
// how the lines of the chosen register file become the rows of the
// "Register Configuration List" (Command, Reg Address, Reg Data, Slv Addr).
// The window shows the rows; this code needs none.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plomar {

struct RegisterRow {
  std::string command;
  std::string address;
  std::string data;
  std::string slave;
  bool operator==(const RegisterRow&) const = default;
};

// Where an import puts its rows and directive lines.
class RegisterRowSink {
 public:
  virtual ~RegisterRowSink() = default;
  virtual void AddRow(RegisterRow row) = 0;
  virtual void AppendDirectives(std::string_view text) = 0;
  virtual size_t RowCount() const = 0;
  virtual size_t DirectiveSize() const = 0;
  // Drops rows and directive text past the given sizes.
  virtual void Truncate(size_t rows, size_t directiveSize) = 0;
};

// A sink that keeps everything in memory.
class RegisterRowList final : public RegisterRowSink {
 public:
  void AddRow(RegisterRow row) override { rows.push_back(std::move(row)); }
  void AppendDirectives(std::string_view text) override { directives.append(text); }
  size_t RowCount() const override { return rows.size(); }
  size_t DirectiveSize() const override { return directives.size(); }
  void Truncate(size_t count, size_t size) override {
    if (count < rows.size()) rows.resize(count);
    if (size < directives.size()) directives.resize(size);
  }

  std::vector<RegisterRow> rows;
  std::string directives;
};

class RegisterImport {
 public:
  static constexpr int64_t kFailed = -4;

  // Reads the directive file (none when `directives` is empty or missing)
  // and then `file` into `sink`. 0 when the register file was read to its
  // end; kFailed when it is missing, or when a line cannot be read: then
  // `message` says which file and line, and the rows and directive lines of
  // this import are taken out of the sink again.
  int64_t Import(const std::filesystem::path& file, const std::filesystem::path& directives, RegisterRowSink& sink);

  // ---- Settings taken from the main window ----
  int64_t bootFrequency = 12'288'000;  // Hz
  std::string decimalSeparator = ".";
  std::string thousandSeparator = ",";

  // ---- Results ----
  // The bus clock (Hz) the generation times delays with: the boot clock,
  // unless a BUSCLK item of an [INIT] line gives another.
  int64_t iBootFreq = 0;
  std::string message;
  // Items of a read file that were passed over, each "file, line N: why".
  std::vector<std::string> warnings;

  // ---- Import state, kept for the whole import ----
  int64_t loopCount = 0;  // 0 none, -1 endless, else the repeat count
  std::vector<std::string> slaveNames;
  std::vector<std::string> slaveAddresses;
  std::string writeKeyword;
  std::string readKeyword;

 private:
  void DirectiveLine(std::string line, RegisterRowSink& sink);
  void RegisterLine(const std::string& line, RegisterRowSink& sink);
  void TaggedWrite(const std::string& line, RegisterRowSink& sink);
  void TaggedRead(const std::string& line, RegisterRowSink& sink);
  void SlavePair(const std::string& line, size_t header, size_t headerLength, std::string* address);
  std::string SlaveCell() const;

  std::string where_;  // file and line being read
  std::string lastTagged_;
  std::string pending_;
  int64_t currentSlave_ = -1;
};

// RegPref.txt in <base>/libs when that folder exists, else beside the program.
std::filesystem::path FindRegPref(const std::filesystem::path& programFolder);

}  // namespace plomar
