#include "plomar/trace/frame_list.h"

#include <utility>

namespace plomar {

namespace {
// Room in the block table for far more than the largest trace, so the table
// itself is not reallocated while a reader holds a frame.
constexpr size_t kReservedBlocks = 1024;
}  // namespace

FrameList::FrameList() { blocks_.reserve(kReservedBlocks); }

FrameList::~FrameList() { clear(); }

FrameContent& FrameList::PrepareNext() {
  const size_t i = count_.load(std::memory_order_relaxed);
  if (built_ > i) {
    // A frame left half-filled by a failed build starts again fresh.
    At(i)->~FrameContent();
    built_ = i;
  }
  if ((i >> kBlockShift) >= blocks_.size()) blocks_.push_back(std::unique_ptr<Cell[]>(new Cell[kBlockSize]));
  auto* frame = new (blocks_[i >> kBlockShift][i & (kBlockSize - 1)].bytes) FrameContent();
  built_ = i + 1;
  return *frame;
}

// One thread adds frames: a plain release store counts the new one.
void FrameList::Publish() { count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

void FrameList::push_back(const FrameContent& frame) {
  FrameContent& slot = PrepareNext();
  slot = frame;
  Publish();
}

void FrameList::clear() {
  count_.store(0, std::memory_order_release);
  for (size_t i = 0; i < built_; ++i) At(i)->~FrameContent();
  built_ = 0;
  blocks_.clear();
  blocks_.reserve(kReservedBlocks);
}

void FrameList::swap(FrameList& other) {
  blocks_.swap(other.blocks_);
  std::swap(built_, other.built_);
  const size_t mine = count_.load(std::memory_order_acquire);
  count_.store(other.count_.load(std::memory_order_acquire), std::memory_order_release);
  other.count_.store(mine, std::memory_order_release);
}

}  // namespace plomar
