#pragma once
// The program's own command files: an automation program beside the script
// builder writes one command line into tmp/__PLM_cmd.txt; the main window's
// timer takes it, runs it through the command table below and answers its
// integer result in tmp/__PLM_status.txt, with tmp/__PLM_busy.txt standing
// while it works. The table reaches the window only through
// RemoteCommandHost, so every rule here runs without a display.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_run.h"

namespace plomar::generation {

std::filesystem::path OwnCommandFile();  // __PLM_cmd.txt
std::filesystem::path OwnBusyFile();     // __PLM_busy.txt
std::filesystem::path OwnStatusFile();   // __PLM_status.txt

// Results of the server's own besides those of the commands.
// The command file could not be read or deleted: the command did not run
// (a file that stays would otherwise run again on every tick).
inline constexpr int64_t kRemoteNotTaken = -3;
// A command stopped on an error no result code reports.
inline constexpr int64_t kRemoteFailed = -5;

// Argument fields a line can give; later ones are dropped.
inline constexpr size_t kRemoteFieldsMax = 11;

// "name,code,field0,field1,...": the name is not read, the code is the
// decimal number between the first and the second comma (leading zeros
// allowed; 0 when it is no whole number), the fields are the texts between
// the later commas, untrimmed. A line without a comma is a code alone.
// Code 15 (script variables) takes the rest of the line after the second
// comma as its one field, commas included: "x,015,DEV=1,REG=0x0020" sets
// "DEV=1,REG=0x0020".
struct RemoteLine {
  int64_t code = 0;
  std::vector<std::string> fields;
  // Field k, empty when the line does not give it.
  const std::string& Field(size_t k) const;
};
RemoteLine ParseRemoteLine(std::string_view line);

using FileRef = std::optional<std::filesystem::path>;

// What the commands need of the main window. Paths arrive mapped
// (platform::NativePath) and keep their blanks.
class RemoteCommandHost {
 public:
  virtual ~RemoteCommandHost() = default;
  // flgRemoteCommandRunning: while set, nothing called shows a message box.
  virtual void SetRemoteCommandRunning(bool running) = 0;
  // major * 65536 + minor * 256 + the third number.
  virtual int64_t VersionCode() const = 0;
  // The script file reader: append false replaces the script.
  virtual int64_t FileLoad(const std::filesystem::path& file, bool append) = 0;
  virtual FileRef FileToSave() const = 0;
  virtual void SetFileToSave(const std::filesystem::path& file) = 0;
  virtual int64_t FileSave(const std::filesystem::path& file) = 0;
  // Imports a register configuration, sets the default slave address pop-up
  // from `address` (left as it was outside its rows) and, when the import
  // read the file, generates the operations: the import's failure or the
  // generation's.
  virtual int64_t ImportAndGenerate(const std::string& file, const std::string& address) = 0;
  virtual int64_t NewEventList() = 0;
  virtual int64_t FileDefinitionLoad(const std::filesystem::path& file) = 0;
  // The PING option as a user sets it: the check box, then the period text,
  // whose handlers set iInsertPing; and iInsertSSP.
  virtual void SetPingInsertion(bool on, const std::string& period, int64_t ssp) = 0;
  virtual int64_t LoadStreamLibrary(const std::filesystem::path& file) = 0;
  // fileUserMsg, fileI2CScript, fileUserDLL, fileUserRegister; then the
  // message libraries are read again.
  virtual void SetSupportFiles(const std::array<FileRef, 4>& files) = 0;
  // strScriptVar and the "Script Variables" field.
  virtual void SetScriptVariables(const std::string& text) = 0;
  virtual std::string ScriptVariables() const = 0;
  // The field's text, copied into strScriptVar (what SEND TO TG does).
  virtual std::string TakeScriptVariablesField() = 0;
  // The script, its contents, streams and the window's settings now.
  virtual GenerationSnapshot Snapshot(const std::string& scriptVar) = 0;
  // How long code 10 waits for an analyzer that still has a command.
  virtual AnalyzerPolling HandOverPolling() const = 0;
};

// Codes 8 and 10: the generation into `xml`, then the BRA stage writing
// every BRA file again; the XML stage's result + 16 x the BRA stage's. With
// handOver and a result of 0 the analyzer is given the LoadXML line; a
// hand-over that cannot be made answers kLinkBusy or kLinkNotWritable.
// Without handOver `xml` is the client's file: one the File menu's save
// refuses (a device, a pipe, a read-only file) stays as it is, and the XML
// stage gives kXmlFileFailed.
int64_t RemoteGeneration(RemoteCommandHost& host, const std::string& scriptVar, const std::filesystem::path& xml,
                         bool handOver);

// One command line, with flgRemoteCommandRunning set for exactly its run
// and cleared on every exit. Codes outside 3 to 15 answer 0 and change
// nothing; an error no result code reports answers kRemoteFailed.
int64_t ExecRemoteCommand(RemoteCommandHost& host, std::string_view line);

// One tick of the server, on the UI thread. Does nothing without a command
// file, nor while another generation is active (the command waits for a
// later tick untouched). Otherwise: busy file ("BUSY"), the first line of
// the command file read, the command file deleted, the line run by `exec`,
// the status line written, the busy file deleted. Lines end with CR LF.
// The generation state is held from the busy file to its removal. True
// when a command file was taken.
bool OwnCommandTick(const std::function<int64_t(const std::string& line)>& exec);

}  // namespace plomar::generation
