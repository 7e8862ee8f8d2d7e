#pragma once
// The traffic compiler: reads a traffic XML file line by line, tag by tag,
// and writes the generator image with its loop control table (packed as the
// .tg file beside the XML), the generator script files script.sws and
// script.idx, and the import logs. Its tag handlers sit one file per tag
// family beside traffic_compiler.cpp.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/compiler/compiler_host.h"
#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/core/compiler_streams.h"
#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/generator_image.h"
#include "nelvo/backend/compiler/traffic_tags.h"
#include "platform/files.h"

namespace nelvo {

class CompilerExtension;

// Progress of the running compile, read by the GUI thread: the read progress
// (0..100) and the progress within the current frame element (0..99).
extern std::atomic<int> g_CompileReadProgress;
extern std::atomic<int> g_CompileFrameProgress;

// Signal names and one-character identifiers of the generated VCD file.
struct VcdNames {
  std::string nrziData = "sw_data";
  std::string logicalData = "sw_logical_data";
  std::string clock = "sw_clock";
  std::string clockTxEna = "sw_clocken";
  std::string dataTxEna = "sw_txen";
  std::string dataTxOr = "sw_txor";
  std::string frameStart = "sw_FrameSync";
  std::string paritySync = "sw_ParitySync";
  std::string module = "Vmt:Data";
  struct Id {
    char c = 0;
    bool present = false;
  };
  Id nrziDataChar, clockChar, logicalDataChar, dataTxEnaChar, clockTxEnaChar, dataTxOrChar, bootChar,
      frameSyncChar, parityStartChar;
  uint32_t timeDcPs = 0;  // clock-edge delay within a slot
  bool element = false;   // a VCD element was read: it decides the optional wires
  bool enabled = false;   // output format "vcd"
  std::string folder;     // as written in the XML
  std::string fileName;
};

// Error-insertion masks of one element kind (eclk, eclken, edata, etxen,
// etxor): two slots a byte, odd slots in the low half.
struct ErrorInsertionTable {
  std::array<uint8_t, 768> set{};
  std::array<uint8_t, 768> clear{};
};

class ImportXml {
 public:
  enum DynamicSyncMode { kDynAuto, kDynInvalid1, kDynInvalid2, kDynForced };
  static constexpr int kMaxDescriptions = 20;
  static constexpr size_t kInfoTextBytes = 256;

  // host and extension may be null (settings then stay inside the compiler).
  explicit ImportXml(CompilerHost* host = nullptr, CompilerExtension* extension = nullptr);
  ~ImportXml();
  ImportXml(const ImportXml&) = delete;
  ImportXml& operator=(const ImportXml&) = delete;

  void SetXmlPath(std::string_view path);
  // Runs the compile; `out` always receives 0, the outcome is GetErrors.
  void Compile(int& out);
  // Path of import_error.txt in the base folder, and the error count.
  int GetErrors(std::string& errorFile) const;

  // One tag: lower-cased text, the same text as written, its table entry.
  void HandleTag(std::string_view lower, std::string_view written, TagKind kind, int& parserState, bool start);

  void StartLogs();
  void Log(std::string_view text);
  void LogError(std::string_view text);
  void LogWarning(std::string_view text);
  // Logs an error once per frame element however often it recurs.
  void LogElementError(std::string_view text);

  // --- compile state, for the stream and VCD extensions and for tests ---
  uint32_t rows() const { return rows_; }
  uint32_t cols() const { return cols_; }
  uint32_t clockGear() const { return gear_; }
  uint32_t busClock() const { return busClock_; }
  double slotDurationPs() const { return slotPs_; }
  uint32_t nbc() const { return nbc_; }
  uint8_t* slotData() { return data_.data(); }
  uint8_t* slotDriven() { return driven_.data(); }
  // Kept only when an extension is given (for the VCD file).
  uint8_t* slotTxOr() { return txor_.data(); }
  uint8_t* slotClockLevel() { return clockLevel_.data(); }
  uint8_t* slotClockEnable() { return clockEnable_.data(); }
  const DecodedControlWord& controlWord() const { return cw_; }
  StreamTable& streams() { return streams_; }
  uint32_t currentStream() const { return currentStream_; }
  const VcdNames& vcd() const { return vcd_; }
  const ErrorInsertionTable& errorInsertion(int which) const { return errorTables_[which]; }
  bool errorInsertionMarker() const { return errorMarker_; }
  // The current frame element's frames are to carry wrong parity.
  bool wrongParity() const { return hw_.FunctionActive ? pdmEnabled_ : !parityValid_; }

  const LoopControlTable& loopTable() const { return loops_; }
  const CompilerHardware& hardware() const { return hw_; }
  const CompilerRegisters& registers() const { return regs_; }
  const std::filesystem::path& tgPath() const { return paths_.tgFile; }
  uint32_t imageAddress() const { return imageAddress_; }
  uint32_t framesEmitted() const { return framesEmitted_; }
  uint32_t errorCount() const { return errors_; }
  uint32_t scriptTimeMs() const { return timeMs_; }
  uint32_t scriptTimeNs() const { return timeNs_; }
  bool pdmEnabled() const { return pdmEnabled_; }
  bool logging() const { return logging_; }
  int framerMode() const { return framerMode_; }
  uint32_t lastReadRegister() const { return lastRead_; }
  const std::string& creator() const { return creator_; }
  const std::string& creationDate() const { return creationDate_; }
  const std::string& modificationDate() const { return modificationDate_; }
  const std::array<std::string, kMaxDescriptions>& descriptions() const { return descriptions_; }

 private:
  // The next line: a view into the read buffer when it lies whole there (most
  // lines), else pieced together in `spill`. Valid until the next call.
  bool ReadLine(std::string_view& line, std::string& spill);
  // The same, copied piece by piece into `line`.
  bool ReadLinePieces(std::string& line);
  // The read position after a line's end byte `end`, given the position
  // `at` just past it: past the "\n" too when the two make a "\r\n".
  size_t PastLineFeed(size_t at, unsigned char end) const;
  bool FillReadBuffer();
  // Offset of the first byte from readPos_ on that stops a line's copy, or
  // `limit` when none comes before it.
  size_t NextLineStop(size_t limit);
  void ResetForGenerate();
  void WriteScriptRecord(uint8_t kind, std::string_view data);
  void WriteInfoRecord(uint8_t kind, const std::string& text);
  bool AppendImage(const uint8_t* bytes, size_t n);
  bool ReserveImage(uint64_t bytes);
  void AppendRepeated(uint8_t byte, uint64_t count);
  void ResetSlotArrays();
  void EmitFrames();
  void FlushLogs();

  // Init block and board settings (traffic_compiler_settings.cpp).
  void OnInfo(TagKind kind, const TagAttributes& a);
  void OnClock(const TagAttributes& a);
  void OnBoard(const TagAttributes& a);
  void OnVcd(const TagAttributes& a);
  void OnOutput(const TagAttributes& a);
  // gpio, syncloss, pdm, pxmo, logging, framer and the register accesses.
  void OnBusSetting(TagKind kind, const TagAttributes& a);
  void OnInitEnd();
  // Frames and control words (traffic_compiler_frames.cpp).
  void OnFrameStart(const TagAttributes& a);
  void OnControlWord(const TagAttributes& a);
  void OnReset(const TagAttributes& a);
  void OnClockPause(const TagAttributes& a);
  void OnErrorInsertion(TagKind kind, const TagAttributes& a);
  // Loops (traffic_compiler_loops.cpp).
  void OnLoopStart(const TagAttributes& a);
  void OnLoopEnd();
  // Data streams (traffic_compiler_streams.cpp).
  void OnDataStream(const TagAttributes& a);
  void OnStructure(const TagAttributes& a);
  void OnContent(const TagAttributes& a);
  void OnStreamStart(const TagAttributes& a);
  void OnStreamStop();

  CompilerHost* host_;
  CompilerHost defaultHost_;
  CompilerExtension* extension_;

  // Paths and output files.
  std::filesystem::path xmlPath_;
  std::filesystem::path xmlFolder_;
  std::array<std::filesystem::path, 4> logPaths_;  // base log, base error, folder log, folder error
  std::array<std::FILE*, 4> logFiles_{};
  CompiledPaths paths_;
  ScriptFileWriter script_;
  // The generator file under its temporary name while the image is written
  // into it; declared before the writer, which flushes into it when the two
  // go.
  std::unique_ptr<platform::AtomicFile> tgFile_;
  BufferedWriter image_;
  std::FILE* xml_ = nullptr;
  std::vector<char> readBuffer_;
  size_t readPos_ = 0;
  size_t readEnd_ = 0;
  uint64_t readConsumed_ = 0;
  uint64_t xmlSize_ = 0;

  // Frame shape and clock.
  uint32_t cols_ = 2;
  uint32_t rows_ = 48;
  uint32_t repeat_ = 1;
  uint32_t gear_ = 1;
  uint32_t busClock_ = 1000000;
  double slotPs_ = 5e11 / 1000000;
  uint32_t nbc_ = kDefaultNbc;
  bool frameShapeValid_ = true;

  std::vector<uint8_t> data_, driven_, clockLevel_, clockEnable_, txor_;
  // data_ and driven_ are still as ResetSlotArrays cleared them: the first
  // frame of an element need not clear them again.
  bool slotsClear_ = false;

  ControlWord codec_;
  DecodedControlWord cw_;
  struct RandomRange {
    bool on = false;
    uint32_t min = 0;
    uint32_t max = 0;
  };
  RandomRange randDevice_, randRegister_, randData_;
  DynamicSyncMode dynMode_ = kDynAuto;
  uint8_t dynForced_ = 0;
  int dynIndex_ = 1;
  bool parityValid_ = true;

  std::array<ErrorInsertionTable, 5> errorTables_{};
  bool errorMarker_ = false;

  // Counters.
  uint32_t imageAddress_ = 0;
  bool imageFull_ = false;
  uint32_t framesEmitted_ = 0;
  uint32_t errors_ = 0;
  uint32_t timeMs_ = 0;
  uint32_t timeNs_ = 0;
  uint32_t lastRecordMs_ = 0;
  uint32_t lastRecordNs_ = 0;
  bool inLoop_ = false;
  uint32_t loopStart_ = 0;
  uint32_t loopStartFrame_ = 0;  // framesEmitted_ at the loop's start
  uint32_t loopRepeats_ = 0;
  LoopControlTable loops_;

  // Streams.
  StreamTable streams_;
  uint32_t currentStream_ = kNoStream;
  bool streamOpen_ = false;

  // Settings.
  CompilerHardware hw_;
  CompilerRegisters regs_;
  bool pdmEnabled_ = false;
  bool logging_ = true;
  bool frameRecords_ = true;
  int framerMode_ = 1;
  bool framerOff_ = false;
  bool sawLevel_ = false;  // a board element gave the signal level
  uint8_t levelCode_ = 18;
  uint32_t lastRead_ = 0;
  VcdNames vcd_;
  int parserState_ = 0;

  std::string creator_, creationDate_, modificationDate_;
  std::array<std::string, kMaxDescriptions> descriptions_;
  int nextDescription_ = 0;

  std::vector<std::string> elementErrors_;
};

}  // namespace nelvo
