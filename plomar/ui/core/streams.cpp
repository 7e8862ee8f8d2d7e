/*
 * Wraps C file handles in three stream classes that report trouble through return values and
 * sticky flags. Text input pulls lines through a one-line look-ahead shared by EndOfFile and
 * ReadLine. Text output sends writes either to an atomic replacement file or to an append handle,
 * and Close settles the result. Binary streams build their fixed-width numbers on ReadLE and
 * WriteLE. The factories return null when the file cannot be opened, and the destructors close
 * what is still open.
 */
#include "plomar/ui/core/streams.h"

#include <cstring>

namespace plomar::ui {

std::unique_ptr<TextInputStream> TextInputStream::Open(const std::filesystem::path& path) {
  std::FILE* f = platform::Open(path, "rb");
  if (!f) return nullptr;
  return std::unique_ptr<TextInputStream>(new TextInputStream(f));
}

TextInputStream::TextInputStream(std::FILE* f) : file_(f), reader_(f) {}

TextInputStream::~TextInputStream() {
  if (file_) std::fclose(file_);
}

// A line fetched early by EndOfFile is handed out first, otherwise it would be lost. Once the
// reader has reported the end, at_end_ keeps it from being asked again.
bool TextInputStream::ReadLine(std::string& line) {
  if (have_next_) {
    line = std::move(next_);
    have_next_ = false;
    return true;
  }
  if (at_end_) return false;
  if (reader_.Next(line)) return true;
  at_end_ = true;
  line.clear();
  return false;
}

// Gives an empty string both for an empty line and at the end, so callers that must tell them
// apart ask EndOfFile first.
std::string TextInputStream::ReadLine() {
  std::string line;
  ReadLine(line);
  return line;
}

// Finds the end by really reading the next line into next_. Repeated calls read nothing more until
// ReadLine takes that line.
bool TextInputStream::EndOfFile() {
  if (have_next_) return false;
  if (at_end_) return true;
  have_next_ = reader_.Next(next_);
  if (!have_next_) at_end_ = true;
  return !have_next_;
}

std::string TextInputStream::ReadAll() {
  std::string all, line;
  // A flag is used rather than a test for empty text, so that leading empty lines count: the lines
  // "" and "a" give LF followed by "a". No line end follows the last line.
  bool first = true;
  while (ReadLine(line)) {
    if (!first) all += '\n';
    all += line;
    first = false;
  }
  return all;
}

std::unique_ptr<TextOutputStream> TextOutputStream::Create(const std::filesystem::path& path,
                                                           std::string_view eol) {
  std::unique_ptr<TextOutputStream> s(new TextOutputStream);
  s->atomic_ = std::make_unique<platform::AtomicFile>(path);
  if (!s->atomic_->ok()) return nullptr;
  s->eol_ = eol;
  return s;
}

std::unique_ptr<TextOutputStream> TextOutputStream::Append(const std::filesystem::path& path,
                                                           std::string_view eol) {
  std::FILE* f = platform::Open(path, "ab");
  if (!f) return nullptr;
  std::unique_ptr<TextOutputStream> s(new TextOutputStream);
  s->append_ = f;
  s->eol_ = eol;
  return s;
}

TextOutputStream::~TextOutputStream() { Close(); }

// Failure is sticky: one short write marks the whole stream as failed, though later writes are
// still tried. Writes after Close are ignored and do not change its result.
void TextOutputStream::Write(std::string_view text) {
  if (closed_ || text.empty()) return;
  if (atomic_) failed_ |= !atomic_->Write(text);
  else failed_ |= std::fwrite(text.data(), 1, text.size(), append_) != text.size();
}

void TextOutputStream::WriteLine(std::string_view line) {
  Write(line);
  Write(eol_);
}

bool TextOutputStream::Close() {
  if (closed_) return !failed_;
  // Set before the work, so a second call, such as the one from the destructor, only repeats the
  // result.
  closed_ = true;
  if (atomic_) {
    // A failed write keeps the old file: nothing is committed.
    if (failed_ || !atomic_->Commit()) failed_ = true;
    atomic_.reset();
  } else if (append_) {
    // fclose flushes buffered text, so a write error may first show up here.
    failed_ |= std::fclose(append_) != 0;
    append_ = nullptr;
  }
  return !failed_;
}

std::unique_ptr<BinaryStream> BinaryStream::Open(const std::filesystem::path& path, bool writeable) {
  // The update mode "r+b" keeps the contents and needs an existing file, whereas Create uses
  // "w+b", which empties or creates it.
  std::FILE* f = platform::Open(path, writeable ? "r+b" : "rb");
  return f ? std::unique_ptr<BinaryStream>(new BinaryStream(f)) : nullptr;
}

std::unique_ptr<BinaryStream> BinaryStream::Create(const std::filesystem::path& path) {
  std::FILE* f = platform::Open(path, "w+b");
  return f ? std::unique_ptr<BinaryStream>(new BinaryStream(f)) : nullptr;
}

BinaryStream::~BinaryStream() { Close(); }

bool BinaryStream::Close() {
  if (!file_) return !write_error_;
  write_error_ |= std::fclose(file_) != 0;
  file_ = nullptr;
  return !write_error_;
}

int64_t BinaryStream::Length() {
  if (!file_) return 0;
  long pos = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  long end = std::ftell(file_);
  // Puts the position back, so that asking for the length between two reads does not disturb them.
  std::fseek(file_, pos, SEEK_SET);
  return end;
}

int64_t BinaryStream::Position() { return file_ ? std::ftell(file_) : 0; }

void BinaryStream::SetPosition(int64_t pos) {
  if (file_) std::fseek(file_, static_cast<long>(pos < 0 ? 0 : pos), SEEK_SET);
}

// Compares positions instead of using feof, so it is already true before a read has failed. A
// closed stream counts as ended.
bool BinaryStream::EndOfFile() { return !file_ || Position() >= Length(); }

std::string BinaryStream::Read(size_t count) {
  std::string out;
  if (!file_) return out;
  // Never allocate more than what is left of the file.
  int64_t left = Length() - Position();
  if (left < 0) left = 0;
  size_t n = std::min(count, static_cast<size_t>(left));
  out.resize(n);
  size_t got = n ? std::fread(out.data(), 1, n, file_) : 0;
  out.resize(got);
  // With 10 bytes in the file and the position at 8, Read(5) returns 2 bytes and sets the error,
  // since 2 < 5.
  if (got < count) read_error_ = true;
  return out;
}

// Takes 1 to 8 bytes, the size of the buffer. A short read gives 0, not the part that was read.
uint64_t BinaryStream::ReadLE(int bytes) {
  unsigned char b[8] = {};
  if (!file_ || std::fread(b, 1, static_cast<size_t>(bytes), file_) != static_cast<size_t>(bytes)) {
    read_error_ = true;
    return 0;
  }
  uint64_t v = 0;
  // Starts at the highest byte, so the result does not depend on the byte order of the machine: 34
  // 12 gives 0x12, then 0x1234.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

void BinaryStream::WriteLE(uint64_t v, int bytes) {
  unsigned char b[8];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  if (!file_ || std::fwrite(b, 1, static_cast<size_t>(bytes), file_) != static_cast<size_t>(bytes))
    write_error_ = true;
}

uint8_t BinaryStream::ReadUInt8() { return static_cast<uint8_t>(ReadLE(1)); }
uint16_t BinaryStream::ReadUInt16() { return static_cast<uint16_t>(ReadLE(2)); }
uint32_t BinaryStream::ReadUInt32() { return static_cast<uint32_t>(ReadLE(4)); }
uint64_t BinaryStream::ReadUInt64() { return ReadLE(8); }
double BinaryStream::ReadDouble() {
  uint64_t bits = ReadLE(8);
  double d;
  // Copies the bit pattern; a cast would convert the integer's value instead.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void BinaryStream::Write(std::string_view bytes) {
  if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) write_error_ = true;
}
void BinaryStream::WriteUInt8(uint8_t v) { WriteLE(v, 1); }
void BinaryStream::WriteUInt16(uint16_t v) { WriteLE(v, 2); }
void BinaryStream::WriteUInt32(uint32_t v) { WriteLE(v, 4); }
void BinaryStream::WriteUInt64(uint64_t v) { WriteLE(v, 8); }
void BinaryStream::WriteDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  WriteLE(bits, 8);
}

}  // namespace plomar::ui
