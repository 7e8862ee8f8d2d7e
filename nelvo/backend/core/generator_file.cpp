/*
 * Builds the fixed-size .tg header, puts it in front of an image that is already in the file, and
 * reads such files back. Writing runs from BuildTgHeader through FinishGeneratorFile, which
 * commits the file once the header is in. Reading also takes files without a header, so it first
 * decides where the image starts and then gathers the image from there.
 */
#include "nelvo/backend/core/generator_file.h"

#include "nelvo/backend/core/le_bytes.h"

#include <cstring>
#include <memory>

#include "platform/files.h"

namespace nelvo {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::array<uint8_t, kTgHeaderBytes> BuildTgHeader(const GeneratorFileHeader& header) {
  std::array<uint8_t, kTgHeaderBytes> out{};
  std::memcpy(out.data(), kTgMagic.data(), kTgMagic.size());
  out[6] = kTgVersion;
  // Clears bit 0 whatever the caller holds: flags 0x03 are stored as 0x02.
  out[7] = header.flags & 0xFE;
  out[8] = header.levelCode;
  out[9] = header.levelCodeCopy;
  out[10] = header.boardState;
  out[11] = header.busHold;
  PutLe32(&out[12], kTgConstant);
  PutLe32(&out[16], header.stateWord);
  const int count = header.loops.count < 0 ? 0 : header.loops.count;
  out[20] = static_cast<uint8_t>(count);
  // The table starts at the odd offset 21, hence the byte-wise stores. 32 entries of 12 bytes end
  // at 21 + 384 = 405, exactly the header size.
  uint8_t* p = &out[21];
  for (size_t i = 0; i < kLoopTableEntries; ++i, p += 12) {
    if (static_cast<int>(i) >= count) continue;  // unused entries stay zero
    const LoopControlEntry& e = header.loops.entries[i];
    PutLe32(p, e.CompareAddress);
    PutLe32(p + 4, e.GoToAddress);
    PutLe32(p + 8, e.Loops);
  }
  return out;
}

bool FinishGeneratorFile(platform::AtomicFile& file, const GeneratorFileHeader& header) {
  // Writing the image left the position behind it, so the header needs a seek back to the reserved
  // room.
  if (!file.ok() || std::fseek(file.file(), 0, SEEK_SET) != 0) return false;
  const auto head = BuildTgHeader(header);
  return file.Write(std::string_view(reinterpret_cast<const char*>(head.data()), head.size())) && file.Commit();
}

bool ReadGeneratorFile(const std::filesystem::path& path, GeneratorFileContents& out) {
  out = GeneratorFileContents{};
  FilePtr in(platform::OpenRegular(path, "rb"));
  if (!in) return false;
  uint8_t head[kTgHeaderBytes];
  // A short read is no error here: a small file without a header may be image from its first byte.
  const size_t got = std::fread(head, 1, sizeof head, in.get());
  size_t imageStart = 0;
  if (got >= 7 && std::memcmp(head, kTgMagic.data(), kTgMagic.size()) == 0) {
    if (head[6] != kTgVersion) {
      imageStart = 7;
    } else if (got == kTgHeaderBytes) {
      imageStart = kTgHeaderBytes;
      out.hasHeader = true;
      GeneratorFileHeader& h = out.header;
      h.flags = head[7];
      h.levelCode = head[8];
      h.levelCodeCopy = head[9];
      h.boardState = head[10];
      h.busHold = head[11];
      h.stateWord = GetLe32(&head[16]);
      const int count = head[20];
      // Only the count is dropped when it is too high; the entries below are loaded either way.
      h.loops.count = count <= static_cast<int>(kMaxLoops) ? count : 0;
      const uint8_t* p = &head[21];
      for (size_t i = 0; i < kLoopTableEntries; ++i, p += 12) {
        h.loops.entries[i] = {GetLe32(p), GetLe32(p + 4), GetLe32(p + 8)};
      }
    } else {
      // A version-1 header cut short carries no image.
      imageStart = got;
    }
  }
  // Image bytes already read with the head attempt.
  std::vector<uint8_t>& image = out.image;
  // Without a header all bytes read are image. After a full version-1 header imageStart equals got
  // and nothing is copied; with another version byte up to 405 - 7 = 398 bytes are.
  if (got > imageStart) image.assign(head + imageStart, head + got);
  // A short head means the end of the file was reached, so there is nothing more to fetch.
  if (got == sizeof head) {
    std::vector<uint8_t> buffer(1 << 16);
    size_t n;
    while (image.size() < kMaxImageBytes &&
           (n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
      const size_t room = kMaxImageBytes - image.size();
      image.insert(image.end(), buffer.begin(), buffer.begin() + static_cast<long>(n < room ? n : room));
    }
  }
  if (image.size() > kMaxImageBytes) image.resize(kMaxImageBytes);
  // Taken before the padding is added, so that it counts image bytes alone.
  out.imageBytes = image.size();
  image.resize(image.size() + kTgReadPadding, 0);
  return true;
}

}  // namespace nelvo
