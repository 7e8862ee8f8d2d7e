#include "nelvo/backend/convert/vcd_tokens.h"

#include <cstring>

namespace nelvo {

VcdTokenReader::VcdTokenReader(std::FILE* file, size_t block) : file_(file) {
  if (block < 2 * kMaxToken) block = 2 * kMaxToken;
  // Room behind the data for the blank that always follows it, and for
  // reading eight bytes at that blank.
  buf_.resize(block + kSpare);
  buf_[0] = ' ';
}

// Keeps buf_[pos_, end_) and appends what the file has after it.
bool VcdTokenReader::Fill() {
  if (eof_ || file_ == nullptr) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const size_t capacity = buf_.size() - kSpare;
  if (end_ == capacity) return false;
  size_t got = std::fread(buf_.data() + end_, 1, capacity - end_, file_);
  if (got == 0) {
    eof_ = true;
    buf_[end_] = ' ';
    return false;
  }
  end_ += got;
  buf_[end_] = ' ';
  bytes_read_ += got;
  return true;
}

bool VcdTokenReader::NextAcrossRefill(std::string_view& token) {
  if (skip_rest_) {
    // The tail of a token cut at kMaxToken.
    skip_rest_ = false;
    for (;;) {
      while (!IsBlank(buf_[pos_])) ++pos_;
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
  // The blank behind the data stops this scan without a test of the end.
  size_t scan = pos_;
  for (;;) {
    while (!IsBlank(buf_[scan])) ++scan;
    if (scan < end_ || scan - pos_ >= kMaxToken) break;
    const size_t offset = scan - pos_;
    const bool more = Fill();  // moves the token to the buffer's start
    scan = pos_ + offset;
    if (!more) break;  // the file ends inside the token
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
