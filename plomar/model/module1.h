#pragma once
// Module1: the common helpers and program-wide globals of the script builder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <locale>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/bra_block.h"
#include "plomar/model/color.h"
#include "plomar/model/criterion.h"
#include "plomar/model/device.h"
#include "plomar/model/stream.h"
#include "plomar/model/stream_collection.h"

namespace plomar::Module1 {

// ---- Bits, hexadecimal and number text ----
uint64_t Bit_Test(uint64_t value, int64_t bit);  // 0 outside bits 0-63
uint64_t Bit_Set(uint64_t value, int64_t bit, uint8_t on);
std::string CHex(int64_t value);    // even number of digits
std::string CHex16(int64_t value);  // at least four digits
std::string CHex32(int64_t value);  // exactly eight digits
std::string CBin(uint32_t value, uint8_t bits);
// Hexadecimal after the first x, else decimal; the leading number counts.
// Hexadecimal beyond 64 bits gives 0x8000000000000000.
uint64_t StringValue(std::string_view text);
// The leading signed decimal number after blanks and tabs, as a 64-bit two's
// complement value; overflow wraps like the toolkit's reader.
uint64_t LeadingDecimal(std::string_view text);
int64_t PGCD(int64_t a, int64_t b);  // 0 when either is 0
int64_t PPCM(int64_t a, int64_t b);  // 0 when either is 0
// The decimal separator of the user's number settings ("." or ",").
std::string GetDecimalSeparator();
std::string GetDecimalSeparator(const std::locale& locale);

// Rows of a list such as the main window's event list: column 0 of an event's
// row holds the event's index, child rows hold an empty text there.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int64_t ListCount() const = 0;
  virtual std::string Cell(int64_t row, int64_t column) const = 0;
};
// Row that shows the script event, or -1.
int64_t FindRow(int64_t event, const RowSource& list);

// CRC-8 of bulk register access: polynomial 0x4D, preset 0xFF, MSB first.
uint8_t GetCRC(std::span<const uint8_t> bytes);

// ---- Frame shapes, capacity, slot colours ----
int64_t GetRows(int64_t rowCode);
int64_t GetRowCtrl(int64_t rows);
int64_t GetColumns(int64_t columnCode);  // 0 for codes outside 0-7
// Bit slots of the stream in each frame of its repeat period, for a frame of
// rows x columns slots. Empty (and 0 returned) when the shape has no slots,
// the interval is not positive or the period is longer than kMaxCapacityFrames.
// Result: max x 65536 + min.
inline constexpr int64_t kMaxCapacityFrames = int64_t{1} << 22;
uint32_t StreamCapacity(Stream& stream, int64_t rows, int64_t columns,
                        std::vector<uint16_t>& perFrame);
// The same for stream `stream` of set `set` of Streams; fills iCapacity.
// A missing set or stream, a bad column code or interval gives 0 and an
// empty iCapacity.
uint32_t GetStreamCapacity(int64_t set, int64_t stream);
Color GetSlotColor();
inline constexpr Color kSharedSlotColor = 0xE7E7E7;

// ---- Criterion vocabulary ----
std::string GetOperationName(int64_t code);
int64_t GetOperationID(std::string_view text);
std::string GetParameterName(int64_t code);
int64_t GetParameterID(std::string_view text);
std::string GetTypeName(int64_t code);
int64_t GetTypeID(std::string_view text);
std::string GetScriptParameterName(int64_t code);

// ---- Globals ----
// Stream library sets A to D in entries 0-3; entry 4 stays empty.
extern std::vector<std::unique_ptr<StreamCollection>> Streams;
extern std::vector<Device> Devices;
extern std::vector<Device> LibDevices;
extern std::vector<Criterion> ScriptCriterions;

extern std::vector<Color> ColorSet;       // 257 entries, 0-255 the palette
extern std::vector<int64_t> ColorUsed;    // 257 entries
extern std::vector<uint16_t> iCapacity;
extern std::vector<uint32_t> iFrameBits;
extern int64_t iFrameCols;
extern int64_t iFrameRows;
extern int64_t iMaxNbFrames;

extern BRABlockList BRABlocks;
extern std::vector<BRA> BRAPacket;

// Automator definition table: rows 0-50, columns tag, value, comment, unused.
extern std::vector<std::array<std::string, 4>> strAutomator;
extern std::vector<std::string> OpenRecentFilePath;
extern std::vector<std::string> OpenRecentFileName;
extern std::vector<int64_t> OpenRecentFileType;

extern std::vector<int64_t> iGPISlave;
extern std::vector<int64_t> iGPIReg;
extern std::vector<int64_t> iGPIMask;
extern std::vector<std::string> strGPILabel;
extern std::vector<std::string> strGPISearchValue;
extern std::vector<uint8_t> iGPISearchMask;
extern std::vector<int16_t> iGPISearchValue;
extern std::string strGPISearchText;

extern int64_t flgVCDLoadOpen;
extern std::vector<std::string> strVcdName;
extern std::vector<std::string> strVcdID;
extern int64_t iVCDMaxTime;
extern std::vector<int64_t> iVCDDataID;  // 9 entries
extern int64_t flgDrawExtraTraces;
extern int64_t iVCDClockID;
extern double fVCDTimeScale;

extern int64_t flgShowCriterionOpen;
extern int64_t flgNoReentry;
extern int64_t flgShowBlockOpen;
extern int64_t iBlockEventID;
extern int64_t iBlockRow;
extern int64_t iPCMFreq;
extern int64_t flgUseBroadcastAddress;
extern int64_t flgIgnoreRegWrite;
extern int64_t flgIgnoreRegRead;
extern int64_t flgIgnoreDelayms;
extern int64_t flgIgnoreDelayus;

extern std::string strDecimalSeparator;
extern std::string strThousandSeparator;
extern std::filesystem::path TargetDir;
extern std::filesystem::path TemplateDir;
extern int64_t TemplateDirItemCount;

// Puts every global back to its value at program start.
void ResetGlobals();

// ---- Program resources ----
// Folder that holds the program's resource files; set at start-up.
void SetResourcesFolder(const std::filesystem::path& folder);
const std::filesystem::path& ResourcesFolder();
// Whole text of "ManID.csv", read once; empty when it cannot be read.
const std::string& ManID();

struct Manufacturer {
  uint16_t ID = 0;
  std::string Name;
};
// Lines "ID;Name;..." of a manufacturer table; short or bad lines are skipped.
std::vector<Manufacturer> ParseManID(std::string_view text);
// Appends the entries of a manufacturer table to two parallel lists. Only
// lines that a line end closes count: a last line without one is dropped.
void AppendManufacturers(std::string_view text, std::vector<uint16_t>& ids, std::vector<std::string>& names);
// The name of the first entry with the ID; empty when there is none.
std::string ManufacturerNameOf(const std::vector<uint16_t>& ids, const std::vector<std::string>& names, uint16_t id);

}  // namespace plomar::Module1
