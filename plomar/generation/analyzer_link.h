#pragma once
// Client of the analyzer's command files: hands it one command line at a
// time through the tmp folder and waits for its integer result. The
// analyzer and the script builder share no code, only these files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace plomar::generation {

// Results of the exchange besides the analyzer's own.
// The command file cannot be written, the line cannot be sent, or the
// clients' lock file cannot be opened or is no regular file (a link there is
// never followed): then nothing is written.
inline constexpr int32_t kLinkNotWritable = -3;
inline constexpr int32_t kLinkNoAnswer = -4;     // no status (or, for a hand-over, no take) within the polls
inline constexpr int32_t kLinkBusy = -8;         // the analyzer is busy with another command

// The exchange files in the analyzer's tmp folder.
std::filesystem::path AnalyzerBusyFile();     // __busy.txt
std::filesystem::path AnalyzerCommandFile();  // __cmd.txt
std::filesystem::path AnalyzerStatusFile();   // __status.txt
std::filesystem::path AnalyzerReplyFile();    // __reply.bin
// __cmd.lock: every client of the analyzer holds it across its exchange.
std::filesystem::path AnalyzerLockFile();

// How the client waits. The analyzer takes a command on its 200 ms tick.
struct AnalyzerPolling {
  int periodMs = 200;
  // Polls without a status while the analyzer shows no busy flag.
  int answerPolls = 25;
  // Polls while it keeps its busy flag: a crashed analyzer leaves it for ever.
  int busyPolls = 3000;
  // Polls a hand-over waits while the analyzer still has a command. It then
  // waits answerPolls polls for the analyzer to take its own.
  int handOverPolls = 50;
  // Runs after every sleep (tests answer as the analyzer there).
  std::function<void()> afterSleep;
  // How the waits sleep; a plain sleep when empty. A worker passes its own,
  // which lets the windows run meanwhile.
  std::function<void(int ms)> sleep;
};

// A hand-over run on the window thread waits kWindowThreadPolls polls at
// most for each of its waits (the lock, an earlier line, the take): about
// two seconds at the analyzer's period. The polling given, so capped.
inline constexpr int kWindowThreadPolls = 10;
AnalyzerPolling WindowThreadHandOver(AnalyzerPolling polling);

// Longest line the analyzer reads.
inline constexpr size_t kAnalyzerCommandMax = 511;

// The command line "name,ccc[,arg...]"; none when an argument holds a comma or
// a line break (the protocol has no escape) or the line is too long.
std::optional<std::string> AnalyzerCommandLine(std::string_view name, int code,
                                               std::initializer_list<std::string_view> args);

// The first line of __status.txt as a number; none when there is no file or
// no whole number in it.
std::optional<int32_t> ReadAnalyzerStatus();

// One exchange, under the clients' lock (kLinkBusy when another client held
// it for busyPolls polls): refused (kLinkBusy) while __busy.txt exists; stale command,
// status and reply files removed; the line written under a temporary name
// and renamed; __status.txt polled, its first line read as the result, then
// the status and command files deleted.
int32_t SendAnalyzerCommand(std::string_view line, const AnalyzerPolling& polling = {});

// The lines a generation hands to the analyzer, as the analyzer reads them
// (its paths are mapped to the base folder there).
inline constexpr std::string_view kLoadDefaultXmlLine = "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml";
inline constexpr std::string_view kInjectDirectHexLine = "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt";

// Hands one line over without waiting for its outcome, under the clients'
// lock: waits (bounded by handOverPolls) for the lock and while the analyzer
// has __busy.txt or an untaken __cmd.txt,
// so no command is overwritten or written into a running one; removes an old
// __status.txt; writes the line under a temporary name and renames it; then
// keeps the lock until the analyzer has taken the line (__busy.txt seen or
// __cmd.txt gone), so no other client's exchange removes it first.
// 0, kLinkBusy after the wait (nothing written), kLinkNotWritable,
// kLinkNoAnswer when the line was not taken within answerPolls polls (it
// stays in __cmd.txt).
int32_t HandOverLine(std::string_view line, const AnalyzerPolling& polling = {});

// What a hand-over that was not taken says (the finalize log, the send's
// message box).
inline constexpr const char* kAnalyzerNotTakenLine =
    "The analyzer has not taken the command (is it running?): the command is left in its command file";

// "LoadXML,020,<path>": the analyzer compiles the traffic XML beside itself.
int32_t LoadXmlInAnalyzer(const std::filesystem::path& xml, const AnalyzerPolling& polling = {});

}  // namespace plomar::generation
