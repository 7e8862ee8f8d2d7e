/*
 * Stores a list of blocks compactly: a small fixed-size record for each block, the data of all
 * blocks end to end in one byte array, and frame numbers in a third array that exists only when
 * needed. Blocks enter through Append, which keeps the three arrays in step, and push_back then
 * fills in the content. Reading gives views into these arrays, so a view must not outlive a change
 * to the list.
 */
#include "plomar/model/bra_block.h"

#include <algorithm>

namespace plomar {

static_assert(sizeof(BRABlockList::Record) == 16, "a block record is meant to stay small");

BRABlockList::BRABlockList(std::initializer_list<BRABlock> blocks) {
  for (const BRABlock& b : blocks) push_back(b);
}

BRABlockList::BRABlockList(const std::vector<BRABlock>& blocks) {
  for (const BRABlock& b : blocks) push_back(b);
}

void BRABlockList::clear() {
  records_.clear();
  bytes_.clear();
  frames_.clear();
}

void BRABlockList::swap(BRABlockList& other) noexcept {
  records_.swap(other.records_);
  bytes_.swap(other.bytes_);
  frames_.swap(other.frames_);
}

void BRABlockList::reserve(size_t blocks, size_t dataBytes) {
  records_.reserve(blocks);
  bytes_.reserve(dataBytes);
  if (!frames_.empty()) frames_.reserve(blocks);
}

size_t BRABlockList::capacity_bytes() const {
  return records_.capacity() * sizeof(Record) + bytes_.capacity() + frames_.capacity() * sizeof(uint32_t);
}

BRABlockView BRABlockList::operator[](size_t i) const {
  // The record must be taken by reference, since the header span points into it. The index is not
  // checked.
  const Record& r = records_[i];
  BRABlockView v;
  v.Header = std::span<const uint8_t>(r.Header.data(), r.HeaderSize);
  v.DataBytes = Data(r);
  v.Frame = frames_.empty() ? 0 : frames_[i];
  v.HeaderCRC = r.HeaderCRC;
  v.HeaderResponse = r.HeaderResponse;
  v.DataCRC = r.DataCRC;
  v.FooterResponse = r.FooterResponse;
  return v;
}

// Header and data beyond the record's limits are cut off: a block with kMaxDataBytes + 3 data
// bytes loses its last 3.
void BRABlockList::push_back(const BRABlock& block) {
  Record& r = Append(std::min(block.DataBytes.size(), kMaxDataBytes), static_cast<uint32_t>(block.Frame));
  const size_t header = std::min<size_t>(block.Header.size(), r.Header.size());
  std::copy_n(block.Header.begin(), header, r.Header.begin());
  r.HeaderSize = static_cast<uint16_t>(header);
  r.HeaderCRC = block.HeaderCRC;
  r.HeaderResponse = block.HeaderResponse;
  r.DataCRC = block.DataCRC;
  r.FooterResponse = block.FooterResponse;
  std::copy_n(block.DataBytes.begin(), r.DataSize, Data(r).begin());
}

void BRABlockList::resize(size_t n) {
  if (n < records_.size()) {
    records_.resize(n);
    // Data lies in block order without gaps, so the last kept record marks the end: sizes 4, 6 and
    // 2 cut to two blocks leave 10 bytes. Zero is handled apart because back() needs a record.
    bytes_.resize(n == 0 ? 0 : records_.back().DataStart + records_.back().DataSize);
    if (!frames_.empty()) frames_.resize(n);
  } else {
    records_.reserve(n);
    while (records_.size() < n) Append(0);
  }
}

BRABlockList::Record& BRABlockList::Append(size_t dataSize, uint32_t frame) {
  // frames_ is empty while every frame is 0, else one number a block.
  if (frame != 0 && frames_.empty()) {
    frames_.reserve(records_.capacity());
    // Earlier blocks get their zeros before the new record is added: frames 0, 0, 0 and then 7
    // give {0, 0, 0, 7}.
    frames_.assign(records_.size(), 0);
  }
  if (frame != 0 || !frames_.empty()) frames_.push_back(frame);
  Record& r = records_.emplace_back();
  r.DataStart = static_cast<uint32_t>(bytes_.size());
  r.DataSize = static_cast<uint16_t>(std::min(dataSize, kMaxDataBytes));
  bytes_.resize(bytes_.size() + r.DataSize);
  return r;
}

}  // namespace plomar
