/*
 * Turns a register file into rows of command, address, data and slave, steered by an optional
 * directive file. `Import` resets its state, reads the directives first, then the register lines,
 * since the keywords, slave names and ignore flags gathered from the former decide how the latter
 * are read. Register lines take one of two paths: tagged lines update the current slave and
 * pending comment and may give read or write rows, while comma-separated lines map almost directly
 * to a row. The ignore flags live in `Module1`, so they outlast the import. A line that cannot be
 * read throws `LineError`, which `Import` catches to take the sink back to its earlier size.
 */
#include "plomar/script/register_import.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/text_helpers.h"

namespace plomar {
namespace {

using ui::InStr;
using ui::Replace;

// A line that cannot be read; the import ends with its text.
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string RegisterImportTrimmed(std::string_view text) { return std::string(platform::Trim(text)); }

bool Holds(std::string_view text, std::string_view find) { return InStr(text, find) != 0; }

// 0-based position of `header` in the line, letter case ignored.
size_t Find(std::string_view line, std::string_view header) {
  // `InStr` counts from 1 and gives 0 for no match, so a hit at the very start comes back as 1 and
  // becomes position 0 here.
  const int at = InStr(line, header);
  return at == 0 ? std::string::npos : static_cast<size_t>(at - 1);
}

// Splitting keeps empty items.
std::vector<std::string> Split(std::string_view text, char separator) {
  // There is always at least one item: an empty text gives one empty item, and "a,,b" gives three.
  // The field counts checked by the callers rely on this.
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    out.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

// The text after an item's first "=", or the whole item.
std::string AfterEquals(const std::string& item) {
  const size_t eq = item.find('=');
  return eq == std::string::npos ? item : item.substr(eq + 1);
}

bool Blank(std::string_view line) { return platform::Trim(line).empty(); }

// A number of MHz as the user's system writes it: the other separator is
// taken for the decimal one first, then the leading number counts.
double Megahertz(std::string text, const std::string& decimal, const std::string& thousand) {
  // With "," for thousands and "." for decimals, "12,5" becomes "12.5" and is read as 12.5 MHz,
  // not 125.
  text = Replace(text, thousand, decimal);
  if (!decimal.empty() && decimal != ".") text = Replace(text, decimal, ".");
  const std::string_view v = platform::Trim(text);
  double value = 0;
  // `from_chars` ignores the locale, hence the "." put in above. It stops at the first character
  // that does not fit, so a unit after the number does no harm. It also accepts "inf" and "nan",
  // which the finite check turns into 0.
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Excel's "CSV UTF-8" starts the file with a byte-order mark; it is no text.
std::string_view WithoutBom(std::string_view text) {
  return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
}

constexpr std::string_view kChannelKinds[] = {"PDM IN", "PDM OUT", "PCM IN", "PCM OUT", "TG STREAM"};

}  // namespace

std::filesystem::path FindRegPref(const std::filesystem::path& programFolder) {
  // Only the folders are tested, not RegPref.txt itself; `Import` takes a missing directive file
  // as no directives.
  const std::filesystem::path libs = platform::Folder("libs");
  if (platform::Exists(platform::BaseFolder()) && platform::Exists(libs)) return libs / "RegPref.txt";
  return programFolder / "RegPref.txt";
}

int64_t RegisterImport::Import(const std::filesystem::path& file, const std::filesystem::path& directives,
                               RegisterRowSink& sink) {
  message.clear();
  warnings.clear();
  where_.clear();
  loopCount = 0;
  slaveNames.clear();
  slaveAddresses.clear();
  writeKeyword.clear();
  readKeyword.clear();
  lastTagged_.clear();
  pending_.clear();
  currentSlave_ = -1;
  // Every import starts from the boot clock and unfiltered, whether or not
  // a directive file is found.
  iBootFreq = bootFrequency;
  Module1::flgIgnoreRegWrite = 0;
  Module1::flgIgnoreRegRead = 0;
  Module1::flgIgnoreDelayms = 0;
  Module1::flgIgnoreDelayus = 0;

  // This failure leaves `message` empty and the sink untouched.
  if (file.empty() || !platform::Exists(file)) return kFailed;
  // The sink may already hold rows from before; these sizes let a failure remove just what this
  // import added.
  const size_t rowsBefore = sink.RowCount();
  const size_t textBefore = sink.DirectiveSize();
  std::string where;
  try {
    if (!directives.empty() && platform::Exists(directives)) {
      const auto text = platform::ReadFile(directives);
      if (!text) throw LineError("Cannot read " + directives.string());
      int number = 0;
      for (std::string& line : platform::SplitLines(WithoutBom(*text))) {
        where = directives.string() + ", line " + std::to_string(++number);
        // Kept in the member as well, because `DirectiveLine` puts the position into its warnings.
        where_ = where;
        DirectiveLine(std::move(line), sink);
      }
    }
    const auto text = platform::ReadFile(file);
    if (!text) throw LineError("Cannot read " + file.string());
    int number = 0;
    for (const std::string& line : platform::SplitLines(WithoutBom(*text))) {
      where = file.string() + ", line " + std::to_string(++number);
      where_ = where;
      // Blank lines separate groups of commands; they carry nothing.
      if (Blank(line)) continue;
      RegisterLine(line, sink);
    }
  } catch (const LineError& e) {
    // When the register file cannot be opened, `where` may still name the last directive line.
    // Texts that begin with "Cannot read" already carry their path, so they go out without that
    // position.
    message = where.empty() || std::string_view(e.what()).rfind("Cannot read", 0) == 0 ? e.what()
                                                                                         : where + ": " + e.what();
    // Only the sink is rolled back; the ignore flags, keywords and clock keep what the directives
    // set until the next import resets them.
    sink.Truncate(rowsBefore, textBefore);
    return kFailed;
  }
  // Added after all other rows, and once however many [LOOP] lines there were, as the last one
  // wins. An endless loop is written as "-1".
  if (loopCount != 0) sink.AddRow({"LOOP", "", std::to_string(loopCount), ""});
  return 0;
}

// ---------------------------------------------------------------- Directives

void RegisterImport::SlavePair(const std::string& line, size_t header, size_t headerLength, std::string* address) {
  const size_t after = header + headerLength;
  const size_t eq = line.find('=', after);
  if (eq == std::string::npos) {
    // No "=": no name to look for; an [ENUM] row still gets the line.
    if (address != nullptr) *address = RegisterImportTrimmed(line);
    return;
  }
  // "[SLAVE]AMP_L=0x3" gives the name "AMP L" and the value "0x3". Only the first underscore
  // becomes a space, so "A_B_C" is looked for as "A B_C".
  std::string name = RegisterImportTrimmed(std::string_view(line).substr(after, eq - after));
  const size_t underscore = name.find('_');
  if (underscore != std::string::npos) name[underscore] = ' ';
  const std::string value = RegisterImportTrimmed(std::string_view(line).substr(eq + 1));
  if (address != nullptr) *address = value;
  if (name.empty()) return;  // an empty name would be found in every line
  // The two lists run in parallel: `TaggedWrite` uses the index of a name to fetch its address, so
  // both must grow together.
  slaveNames.push_back(std::move(name));
  slaveAddresses.push_back(value);
}

// The tags are not exclusive: each test runs in turn, so one line can add several rows. `line` is
// taken by value because the [TRACK] and channel steps cut their tag out of it.
void RegisterImport::DirectiveLine(std::string line, RegisterRowSink& sink) {
  if (line.rfind("//", 0) == 0 || (!line.empty() && (line[0] == ';' || line[0] == '#'))) return;
  sink.AppendDirectives(line);
  sink.AppendDirectives("\n");

  if (Holds(line, "[IGNORE]")) {
    if (Holds(line, "REG_WRITE")) Module1::flgIgnoreRegWrite = 1;
    if (Holds(line, "REG_READ")) Module1::flgIgnoreRegRead = 1;
    if (Holds(line, "DELAY_MS")) Module1::flgIgnoreDelayms = 1;
    if (Holds(line, "DELAY_US")) Module1::flgIgnoreDelayus = 1;
  }
  if (const size_t at = Find(line, "[LOOP]"); at != std::string::npos) {
    const std::string text = RegisterImportTrimmed(std::string_view(line).substr(at + 6));
    // The 6 is the length of "[LOOP]". A text that does not start with a number counts as 0, which
    // means no LOOP row.
    loopCount = Holds(text, "INFINITE") ? -1 : platform::LeadingDecimal(text, platform::Overflow::kWrap).value_or(0);
  }
  if (const size_t at = Find(line, "[BOOT]"); at != std::string::npos) {
    const size_t eq = line.find('=', at + 6);
    sink.AddRow({"BOOT", "", eq == std::string::npos ? RegisterImportTrimmed(line) : RegisterImportTrimmed(std::string_view(line).substr(eq + 1)),
                 ""});
  }
  if (const size_t at = Find(line, "[SLAVE]"); at != std::string::npos) SlavePair(line, at, 7, nullptr);
  if (const size_t at = Find(line, "[ENUM]"); at != std::string::npos) {
    std::string address;
    SlavePair(line, at, 6, &address);
    sink.AddRow({"ENUM", "", "", address});
  }

  if (Holds(line, "[TRACK]")) {
    // With the tag left in, the first key would read "[TRACK] SLV" and match nothing. "[TRACK]
    // SLV=3, DP=1" gives port "1" and slave "3"; items without "=" are skipped.
    line = Replace(line, "[TRACK]", "");
    std::string slave;
    std::string port;
    for (const std::string& item : Split(line, ',')) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = platform::ToUpper(platform::Trim(std::string_view(item).substr(0, eq)));
      if (key == "SLV") slave = RegisterImportTrimmed(std::string_view(item).substr(eq + 1));
      if (key == "DP") port = RegisterImportTrimmed(std::string_view(item).substr(eq + 1));
    }
    sink.AddRow({"TRACK", "", port, slave});
  }
  if (const size_t at = Find(line, "[READ]"); at != std::string::npos) {
    readKeyword = RegisterImportTrimmed(std::string_view(line).substr(at + 6));
  }
  if (const size_t at = Find(line, "[WRITE]"); at != std::string::npos) {
    writeKeyword = RegisterImportTrimmed(std::string_view(line).substr(at + 7));
  }
  if (Holds(line, "[INIT]")) {
    // Drops the first six characters, the length of the tag. "[INIT]a, b" then gives the address
    // cell "A;B;".
    const std::vector<std::string> items = Split(line.size() > 6 ? std::string_view(line).substr(6) : "", ',');
    std::string address;
    for (const std::string& item : items) address += platform::ToUpper(platform::Trim(item)) + ";";
    sink.AddRow({"INIT", address, "", ""});
    for (const std::string& item : items) {
      if (!Holds(item, "BUSCLK=")) {
        // Read as always (not at all), but not in silence.
        if (Holds(item, "BUSCLK") && Holds(item, "="))
          warnings.push_back(where_ + ": \"" + RegisterImportTrimmed(item) + "\" was not read (write it BUSCLK=value)");
        continue;
      }
      const double mhz = Megahertz(AfterEquals(item), decimalSeparator, thousandSeparator);
      const double hz = std::trunc(mhz * 1'000'000.0);
      // The range is tested before the cast, since converting a double beyond int64_t is
      // undefined. 12.5 MHz gives 12500000; an unreadable or non-positive value gives 0, not the
      // boot clock.
      iBootFreq = hz > 0 && hz < 9.0e18 ? static_cast<int64_t>(hz) : 0;
    }
  }

  std::string_view kind;
  for (std::string_view k : kChannelKinds) {
    if (Holds(line, "[" + std::string(k) + "]")) kind = k;
  }
  if (!kind.empty()) {
    line = Replace(line, "[" + std::string(kind) + "]", "");
    const std::vector<std::string> items = Split(line, ',');
    if (items.size() < 2) throw LineError("a channel line needs a slave and a data port");
    std::string address;
    // Items from the third on are joined untrimmed. "[PDM IN]SLV=3,DP=1,CH1,CH2" gives address
    // "CH1;CH2;", data "1" and slave "3".
    for (size_t i = 2; i < items.size(); ++i) address += items[i] + ";";
    sink.AddRow({std::string(kind), address, AfterEquals(items[1]), AfterEquals(items[0])});
  }
}

// ---------------------------------------------------------------- Register file

std::string RegisterImport::SlaveCell() const { return currentSlave_ == -1 ? "" : std::to_string(currentSlave_); }

void RegisterImport::RegisterLine(const std::string& line, RegisterRowSink& sink) {
  // `line[0]` needs a non-empty line, which the blank test in `Import` ensures.
  const bool tagged = line[0] == ';' || line[0] == '#' || Holds(line, "I2C") || Holds(line, "AHB");
  if (tagged) {
    TaggedWrite(line, sink);
    TaggedRead(line, sink);
    return;
  }
  const std::vector<std::string> fields = Split(line, ',');
  if (fields.size() < 3) throw LineError("a command line needs a command, an address and a value");
  const std::string keyword = RegisterImportTrimmed(fields[0]);
  // Comes before the ignore test, so an ignored register command still leaves its comment row.
  // `lastTagged_` is not cleared, so commands under one tagged line repeat its text.
  if (!Holds(keyword, "DELAY")) sink.AddRow({"Comment", "", lastTagged_, ""});
  if ((Holds(keyword, "REG_WRITE") && Module1::flgIgnoreRegWrite == 1) ||
      (Holds(keyword, "REG_READ") && Module1::flgIgnoreRegRead == 1) ||
      (Holds(keyword, "DELAY_MS") && Module1::flgIgnoreDelayms == 1) ||
      (Holds(keyword, "DELAY_US") && Module1::flgIgnoreDelayus == 1)) {
    return;
  }
  // The slave is taken from the fifth field only when there are exactly five; otherwise the cell
  // stays empty.
  sink.AddRow({keyword, RegisterImportTrimmed(fields[1]), RegisterImportTrimmed(fields[2]), fields.size() == 5 ? RegisterImportTrimmed(fields[4]) : ""});
}

void RegisterImport::TaggedWrite(const std::string& line, RegisterRowSink& sink) {
  // A "#" from the third character on carries a comment for the next row.
  const size_t hash = line.find('#');
  if (hash != std::string::npos && line.find('#', 2) != std::string::npos) {
    std::string comment = line.substr(hash + 1);
    comment = Replace(comment, "#", "");
    comment = Replace(comment, "--", ":");
    pending_ = Replace(comment, ",,,", "");
  }
  lastTagged_ = Replace(Replace(Replace(line, ";", ""), "#", ""), ",,,", "");
  // If several names occur in the line, the last in the list wins. If none does, the slave of an
  // earlier line stays in force.
  for (size_t i = 0; i < slaveNames.size(); ++i) {
    if (Holds(line, slaveNames[i])) currentSlave_ = static_cast<int64_t>(Module1::StringValue(slaveAddresses[i]));
  }
  if (!Holds(line, writeKeyword)) return;
  const std::vector<std::string> fields = Split(line, ';');
  // Exactly two semicolons are required. With the keyword "WR", ";WR=0x10;DATA=0x5" gives address
  // "0x10" and data "0x5"; one more ";" at the end and the line gives no row.
  if (fields.size() != 3) return;
  const std::string address = RegisterImportTrimmed(Replace(Replace(fields[1], writeKeyword, ""), "=", ""));
  const std::string data = RegisterImportTrimmed(ui::ReplaceAll(Replace(Replace(fields[2], "DATA", ""), "=", ""), ",", ""));
  if (!pending_.empty()) sink.AddRow({"Comment", "", pending_, ""});
  sink.AddRow({"Reg_Write", address, data, SlaveCell()});
  // Cleared only once a row has used it, so a comment on a line that gives no row waits for the
  // next tagged read or write.
  pending_.clear();
}

void RegisterImport::TaggedRead(const std::string& line, RegisterRowSink& sink) {
  if (!Holds(line, readKeyword)) return;
  const std::vector<std::string> fields = Split(line, ';');
  if (fields.size() != 3) return;
  const std::string address = RegisterImportTrimmed(Replace(Replace(fields[1], readKeyword, ""), "=", ""));
  if (!pending_.empty()) sink.AddRow({"Comment", "", pending_, ""});
  // The third field must be present but its content is not used; the data cell is always "0x00".
  sink.AddRow({"Reg_Read", address, "0x00", SlaveCell()});
  pending_.clear();
}

}  // namespace plomar
