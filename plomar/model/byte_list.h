#pragma once
// A short list of bytes kept inside the object while it fits (a block header,
// the data of a block on a narrow stream) and on the heap beyond that. A
// stream of small frames makes hundreds of thousands of blocks: two heap
// allocations each would cost more than building them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace plomar {

class ByteList {
 public:
  using value_type = uint8_t;
  using size_type = size_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  static constexpr size_t kInline = 8;

  ByteList() = default;
  ByteList(size_t n, uint8_t value) { assign(n, value); }
  ByteList(std::initializer_list<uint8_t> bytes) { Set(bytes.begin(), bytes.size()); }
  ByteList(const std::vector<uint8_t>& bytes) { Set(bytes.data(), bytes.size()); }  // NOLINT: as a vector converts
  ByteList(const ByteList& other) { Set(other.data(), other.size()); }
  ByteList(ByteList&& other) noexcept { Take(other); }
  ~ByteList() { Release(); }

  ByteList& operator=(const ByteList& other) {
    if (this != &other) Set(other.data(), other.size());
    return *this;
  }
  ByteList& operator=(ByteList&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ByteList& operator=(std::initializer_list<uint8_t> bytes) {
    Set(bytes.begin(), bytes.size());
    return *this;
  }
  ByteList& operator=(const std::vector<uint8_t>& bytes) {
    Set(bytes.data(), bytes.size());
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* data() { return OnHeap() ? heap_ : inline_; }
  const uint8_t* data() const { return OnHeap() ? heap_ : inline_; }
  uint8_t& operator[](size_t i) { return data()[i]; }
  uint8_t operator[](size_t i) const { return data()[i]; }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + size_; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size_; }

  void clear() { size_ = 0; }
  void resize(size_t n, uint8_t value = 0) {
    Reserve(n);
    if (n > size_) std::memset(data() + size_, value, n - size_);
    size_ = static_cast<uint32_t>(n);
  }
  void assign(size_t n, uint8_t value) {
    clear();
    resize(n, value);
  }
  void push_back(uint8_t value) {
    if (size_ == capacity_) Reserve(std::max<size_t>(2 * size_t{capacity_}, kInline));
    data()[size_++] = value;
  }

  operator std::vector<uint8_t>() const { return {begin(), end()}; }  // NOLINT: reads as the vector it replaces

  friend bool operator==(const ByteList& a, const ByteList& b) { return std::ranges::equal(a, b); }
  friend bool operator==(const ByteList& a, const std::vector<uint8_t>& b) { return std::ranges::equal(a, b); }

 private:
  bool OnHeap() const { return capacity_ > kInline; }

  void Set(const uint8_t* bytes, size_t n) {
    Reserve(n);
    if (n != 0) std::memmove(data(), bytes, n);
    size_ = static_cast<uint32_t>(n);
  }
  void Reserve(size_t n) {
    if (n <= capacity_) return;
    auto* grown = new uint8_t[n];
    if (size_ != 0) std::memcpy(grown, data(), size_);
    Release();
    heap_ = grown;
    capacity_ = static_cast<uint32_t>(n);
  }
  void Release() {
    if (OnHeap()) delete[] heap_;
    capacity_ = kInline;
  }
  void Take(ByteList& other) {
    std::memcpy(inline_, other.inline_, kInline);  // the bytes, or the heap pointer
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = kInline;
  }

  union {
    uint8_t inline_[kInline] = {};
    uint8_t* heap_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
};

}  // namespace plomar
