#include "plomar/trace/frame_list.h"

namespace plomar {

namespace {
// Room in the block table for far more than the largest trace, so the table
// itself is not reallocated while a reader holds a frame.
constexpr size_t kReservedBlocks = 1024;
}  // namespace

FrameList::FrameList() { blocks_.reserve(kReservedBlocks); }

FrameContent& FrameList::PrepareNext() {
  const size_t i = count_.load(std::memory_order_relaxed);
  if ((i >> kBlockShift) >= blocks_.size()) blocks_.push_back(std::make_unique<FrameContent[]>(kBlockSize));
  FrameContent& slot = (*this)[i];
  slot = FrameContent();
  return slot;
}

void FrameList::Publish() { count_.fetch_add(1, std::memory_order_release); }

void FrameList::push_back(const FrameContent& frame) {
  FrameContent& slot = PrepareNext();
  slot = frame;
  Publish();
}

void FrameList::clear() {
  count_.store(0, std::memory_order_release);
  blocks_.clear();
  blocks_.reserve(kReservedBlocks);
}

}  // namespace plomar
