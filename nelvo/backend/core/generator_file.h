#pragma once
// The generator file (.tg): a 405-byte little-endian header with the loop
// control table, then the generator image.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/core/generator_image.h"

namespace platform {
class AtomicFile;
}

namespace nelvo {

inline constexpr size_t kTgHeaderBytes = 405;
inline constexpr std::string_view kTgMagic = "hdrver";
inline constexpr uint8_t kTgVersion = 1;
inline constexpr uint32_t kTgConstant = 50265;  // readers skip it
// Zero bytes a reader places behind the image.
inline constexpr size_t kTgReadPadding = 4096;

struct GeneratorFileHeader {
  uint8_t flags = 0;           // bit 0: mode flag, always written 0
  uint8_t levelCode = 18;      // 12 = 1.2 V, 18 = 1.8 V, 33 = 3.3 V
  uint8_t levelCodeCopy = 18;  // the analyzer's second copy, as held
  uint8_t boardState = 0;      // as held by the analyzer
  uint8_t busHold = 0;
  uint32_t stateWord = 0;      // as held by the analyzer
  LoopControlTable loops;
};

std::array<uint8_t, kTgHeaderBytes> BuildTgHeader(const GeneratorFileHeader& header);

// Finishes a generator file written in place: `file` (under its temporary
// name) holds kTgHeaderBytes of room, then the image. Writes the header into
// the room and renames the file over the old one; false, the old one kept,
// on any failure.
bool FinishGeneratorFile(platform::AtomicFile& file, const GeneratorFileHeader& header);

struct GeneratorFileContents {
  bool hasHeader = false;
  GeneratorFileHeader header;
  // The image followed by kTgReadPadding zero bytes; imageBytes excludes them.
  std::vector<uint8_t> image;
  size_t imageBytes = 0;
};

// Reads a .tg file by the readers' rules: no "hdrver" at the start means the
// whole file is image; "hdrver" with another version byte means image from
// offset 7. At most kMaxImageBytes of image are kept. A loop count above 31
// is refused (count 0) since the unit keeps only five bits of it. False when
// the file cannot be read.
bool ReadGeneratorFile(const std::filesystem::path& path, GeneratorFileContents& out);

}  // namespace nelvo
