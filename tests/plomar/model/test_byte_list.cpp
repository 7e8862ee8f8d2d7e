#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "plomar/model/byte_list.h"

namespace plomar {
namespace {

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t{1});
  return v;
}

// Lengths on both sides of the inline room: every operation keeps the bytes
// whether they live in the object or on the heap.
class ByteListSizes : public ::testing::TestWithParam<size_t> {};

TEST_P(ByteListSizes, CopiesMovesAndGrowthKeepTheBytes) {
  const size_t n = GetParam();
  const std::vector<uint8_t> bytes = Counting(n);
  ByteList list = bytes;
  EXPECT_EQ(list, bytes);
  EXPECT_EQ(std::vector<uint8_t>(list), bytes);

  ByteList copy = list;
  if (n != 0) copy[0] = 0xEE;  // a copy owns its bytes
  EXPECT_EQ(list, bytes);

  ByteList moved = std::move(list);
  EXPECT_EQ(moved, bytes);
  EXPECT_TRUE(list.empty());  // NOLINT: a moved-from list is empty and usable
  list.push_back(7);
  EXPECT_EQ(list, (std::vector<uint8_t>{7}));

  copy = moved;  // copy over a list that may hold heap bytes
  EXPECT_EQ(copy, bytes);
  copy = std::move(moved);
  EXPECT_EQ(copy, bytes);

  // Growing one byte at a time across the inline room.
  ByteList grown;
  for (uint8_t b : bytes) grown.push_back(b);
  EXPECT_EQ(grown, bytes);
  grown.resize(n + 3, 0xAB);
  std::vector<uint8_t> longer = bytes;
  longer.resize(n + 3, 0xAB);
  EXPECT_EQ(grown, longer);
  grown.resize(n / 2);
  EXPECT_EQ(grown, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n / 2)));
  grown.assign(n, 5);
  EXPECT_EQ(grown, std::vector<uint8_t>(n, 5));
  grown.clear();
  EXPECT_TRUE(grown.empty());
  grown = {1, 2, 3};
  EXPECT_EQ(grown, (std::vector<uint8_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(AroundTheInlineRoom, ByteListSizes,
                         ::testing::Values(size_t{0}, size_t{1}, ByteList::kInline - 1, ByteList::kInline,
                                           ByteList::kInline + 1, size_t{511}));

}  // namespace
}  // namespace plomar
