#pragma once
// The captured frames of a trace. Frames live in fixed blocks that are never
// moved, so a growing trace of millions of frames is never copied, and a
// reader on another thread sees only frames below the published count.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "plomar/model/frame_content.h"

namespace plomar {

class FrameList {
 public:
  static constexpr size_t kBlockShift = 15;
  static constexpr size_t kBlockSize = size_t{1} << kBlockShift;

  FrameList();
  ~FrameList();
  FrameList(const FrameList&) = delete;
  FrameList& operator=(const FrameList&) = delete;

  // Number of complete frames.
  size_t size() const { return count_.load(std::memory_order_acquire); }
  bool empty() const { return size() == 0; }
  // Highest index, -1 when empty.
  int64_t LastIndex() const { return static_cast<int64_t>(size()) - 1; }

  FrameContent& operator[](size_t i) { return *At(i); }
  const FrameContent& operator[](size_t i) const { return *At(i); }
  FrameContent& back() { return (*this)[size() - 1]; }

  // A fresh frame just past the end, not yet counted; Publish() counts it once
  // every field is written.
  FrameContent& PrepareNext();
  void Publish();
  // PrepareNext, copy and Publish in one.
  void push_back(const FrameContent& frame);

  // Drops every frame and releases the blocks.
  void clear();
  // Exchanges the frames of two lists (on the thread that owns both).
  void swap(FrameList& other);
  // Bytes held by the blocks (not by the frames' own heap parts).
  size_t BlockBytes() const { return blocks_.size() * kBlockSize * sizeof(FrameContent); }

 private:
  // Room for one frame; frames are built in place only when they are added.
  struct alignas(FrameContent) Cell {
    unsigned char bytes[sizeof(FrameContent)];
  };
  FrameContent* At(size_t i) const {
    return std::launder(reinterpret_cast<FrameContent*>(blocks_[i >> kBlockShift][i & (kBlockSize - 1)].bytes));
  }

  std::vector<std::unique_ptr<Cell[]>> blocks_;
  std::atomic<size_t> count_{0};
  size_t built_ = 0;  // frames constructed: the counted ones and at most one being filled
};

}  // namespace plomar
