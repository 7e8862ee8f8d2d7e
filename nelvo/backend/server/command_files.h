#pragma once
// Server half of the command-file handshake: the files in the tmp folder
// through which other programs hand the analyzer one command at a time.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace nelvo {

// Longest command line the server reads.
inline constexpr size_t kCommandLineMax = 511;

std::filesystem::path CommandFilePath();   // __cmd.txt
std::filesystem::path BusyFilePath();      // __busy.txt
std::filesystem::path StatusFilePath();    // __status.txt
std::filesystem::path Status2FilePath();   // __status2.txt
std::filesystem::path ReplyFilePath();     // __reply.bin

// Deletes the busy, status and command files (not __status2.txt or
// __reply.bin), so a command left from an earlier run never runs. Returns 0.
int CommandFilesClear();

// Takes the waiting command: writes the busy file and reads the first line.
// -4: no command file. -3: the busy file cannot be written (the command stays
// for the next tick), or the command cannot be read (then it is answered -3
// and removed, so nothing runs twice). 0: `line` holds the command; a line
// longer than kCommandLineMax comes back with kCommandLineMax + 1 characters.
int CommandFileTake(std::string& line);

// "BUSY" into __busy.txt; -3 when it cannot be created.
int CommandBusyWrite();

// First line of __cmd.txt, at most kCommandLineMax + 1 characters (one more
// than the server takes, so an over-long line can be told apart); -3 when
// the file cannot be opened.
int CommandFileRead(std::string& line);

// The text into __reply.bin; -3 when it cannot be created.
int CommandReplyWrite(std::string_view text);

// The result ("%d") into __status.txt, then __status2.txt, then deletes the
// busy and command files. When __status.txt cannot be written the busy and
// command files are still removed, so the command does not run again on the
// next tick, and -3 is returned.
int CommandStatusWrite(int result);

}  // namespace nelvo
