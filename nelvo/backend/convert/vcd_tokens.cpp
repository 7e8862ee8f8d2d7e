#include "nelvo/backend/convert/vcd_tokens.h"

#include <cstring>

namespace nelvo {

namespace {
inline bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }
}  // namespace

VcdTokenReader::VcdTokenReader(std::FILE* file, size_t block) : file_(file) {
  if (block < 2 * kMaxToken) block = 2 * kMaxToken;
  buf_.resize(block);
}

// Keeps buf_[pos_, end_) and appends what the file has after it.
bool VcdTokenReader::Fill() {
  if (eof_ || file_ == nullptr) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) return false;
  size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, file_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += got;
  bytes_read_ += got;
  return true;
}

bool VcdTokenReader::Next(std::string_view& token) {
  if (skip_rest_) {
    // The tail of a token cut at kMaxToken.
    skip_rest_ = false;
    for (;;) {
      while (pos_ < end_ && !IsBlank(buf_[pos_])) ++pos_;
      if (pos_ < end_) break;
      pos_ = end_ = 0;
      if (!Fill()) return false;
    }
  }
  for (;;) {
    while (pos_ < end_ && IsBlank(buf_[pos_])) ++pos_;
    if (pos_ < end_) break;
    pos_ = end_ = 0;
    if (!Fill()) return false;
  }
  size_t scan = pos_;
  for (;;) {
    while (scan < end_ && !IsBlank(buf_[scan])) ++scan;
    if (scan < end_ || scan - pos_ >= kMaxToken) break;
    size_t offset = scan - pos_;
    if (!Fill()) break;  // the file ends inside the token
    scan = pos_ + offset;
  }
  size_t length = scan - pos_;
  if (length >= kMaxToken) {
    length = kMaxToken;
    skip_rest_ = true;
  }
  token = std::string_view(buf_.data() + pos_, length);
  pos_ += length;
  return true;
}

bool VcdTokenReader::SkipToEnd() {
  std::string_view token;
  while (Next(token)) {
    if (token == "$end") return true;
  }
  return false;
}

}  // namespace nelvo
