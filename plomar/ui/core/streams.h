#pragma once
// Text and binary file streams. Text input accepts CR LF, LF and a lone CR;
// text output ends lines with the line end chosen (CR LF by default) and,
// when it replaces a file, writes a temporary file that Close renames over
// the old one, so a failed save leaves the old file whole. Binary streams are
// little-endian; reading past the end gives zeros and sets ReadError.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace plomar::ui {

class TextInputStream {
 public:
  static std::unique_ptr<TextInputStream> Open(const std::filesystem::path& path);
  ~TextInputStream();
  // False at the end of the file.
  bool ReadLine(std::string& line);
  std::string ReadLine();
  bool EndOfFile();
  std::string ReadAll();

 private:
  explicit TextInputStream(std::FILE* f);
  std::FILE* file_;
  platform::LineReader reader_;
  bool have_next_ = false;
  bool at_end_ = false;
  std::string next_;
};

class TextOutputStream {
 public:
  // Replaces the file (atomically, on Close).
  static std::unique_ptr<TextOutputStream> Create(const std::filesystem::path& path,
                                                  std::string_view eol = platform::kEol);
  // Appends to the file, creating it when missing.
  static std::unique_ptr<TextOutputStream> Append(const std::filesystem::path& path,
                                                  std::string_view eol = platform::kEol);
  ~TextOutputStream();  // closes; an unclosed replacement is committed
  void Write(std::string_view text);
  void WriteLine(std::string_view line);
  // True when everything reached the file.
  bool Close();

 private:
  TextOutputStream() = default;
  std::unique_ptr<platform::AtomicFile> atomic_;
  std::FILE* append_ = nullptr;
  std::string eol_;
  bool failed_ = false;
  bool closed_ = false;
};

class BinaryStream {
 public:
  static std::unique_ptr<BinaryStream> Open(const std::filesystem::path& path, bool writeable = false);
  static std::unique_ptr<BinaryStream> Create(const std::filesystem::path& path);
  ~BinaryStream();

  int64_t Length();
  int64_t Position();
  void SetPosition(int64_t pos);
  bool EndOfFile();
  bool ReadError() const { return read_error_; }
  bool WriteError() const { return write_error_; }

  std::string Read(size_t count);  // fewer bytes at the end
  uint8_t ReadUInt8();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  uint64_t ReadUInt64();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  double ReadDouble();
  void Write(std::string_view bytes);
  void WriteUInt8(uint8_t v);
  void WriteUInt16(uint16_t v);
  void WriteUInt32(uint32_t v);
  void WriteUInt64(uint64_t v);
  void WriteDouble(double v);
  bool Close();

 private:
  explicit BinaryStream(std::FILE* f) : file_(f) {}
  uint64_t ReadLE(int bytes);
  void WriteLE(uint64_t v, int bytes);
  std::FILE* file_;
  bool read_error_ = false;
  bool write_error_ = false;
};

}  // namespace plomar::ui
