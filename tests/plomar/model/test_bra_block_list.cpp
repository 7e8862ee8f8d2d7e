// The block list: records and one shared byte pool give back each block as
// it was put in, through appends, cuts and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plomar/model/bra_block.h"

namespace plomar {
namespace {

BRABlock Block(std::vector<uint8_t> header, std::vector<uint8_t> data, int64_t frame, uint8_t tag) {
  BRABlock b;
  b.Header = header;
  b.DataBytes = data;
  b.Frame = frame;
  b.HeaderCRC = tag;
  b.HeaderResponse = static_cast<uint8_t>(tag + 1);
  b.DataCRC = static_cast<uint8_t>(tag + 2);
  b.FooterResponse = static_cast<uint8_t>(tag + 3);
  return b;
}

// Every field of a block as one text.
std::string Text(const BRABlockView& b) {
  std::string t = "frame " + std::to_string(b.Frame) + " header";
  for (uint8_t x : b.Header) t += " " + std::to_string(x);
  t += " data";
  for (uint8_t x : b.DataBytes) t += " " + std::to_string(x);
  for (uint8_t x : {b.HeaderCRC, b.HeaderResponse, b.DataCRC, b.FooterResponse}) t += " " + std::to_string(x);
  return t;
}

std::vector<std::string> Texts(const BRABlockList& list) {
  std::vector<std::string> texts;
  for (const BRABlockView b : list) texts.push_back(Text(b));
  return texts;
}

std::vector<std::string> Texts(const std::vector<BRABlock>& blocks) {
  std::vector<std::string> texts;
  for (const BRABlock& b : blocks) texts.push_back(Text(b));
  return texts;
}

TEST(BRABlockList, GivesBackEveryBlockAsPutIn) {
  // The first block already has a frame number; a short header, no data,
  // the largest count a header can state and frame 0 among others.
  const std::vector<BRABlock> blocks = {
      Block({0xC2, 2, 0, 0, 0, 1}, {7, 8}, 12, 1),
      Block({0xC3, 0xFF, 1, 2, 3, 4}, std::vector<uint8_t>(511, 0x5A), 0, 2),
      Block({0x40}, {}, 14, 3),
      Block({0, 0, 0, 0, 0, 0}, {}, 15, 4),
      Block({0xC0, 1, 0, 0, 0, 0}, {9}, 0xFFFFFFFF, 5),
  };
  BRABlockList list(blocks);
  ASSERT_EQ(list.size(), blocks.size());
  EXPECT_EQ(Texts(list), Texts(blocks));
  EXPECT_EQ(list[2].Header.size(), 1u);
  EXPECT_EQ(Text(list.back()), Text(blocks.back()));

  // Frames start to be kept at the first block that has one.
  BRABlockList late = {Block({0, 0, 0, 0, 0, 0}, {}, 0, 1), Block({0, 0, 0, 0, 0, 0}, {}, 0, 2), blocks[0]};
  EXPECT_EQ(late[0].Frame, 0);
  EXPECT_EQ(late[2].Frame, 12);

  // Cut, then appended again: the new block's bytes follow the kept ones.
  BRABlockList copy = list;
  copy.resize(1);
  copy.push_back(blocks[4]);
  copy.resize(4);
  EXPECT_EQ(Texts(copy),
            (std::vector<std::string>{Text(blocks[0]), Text(blocks[4]), Text(BRABlock{}), Text(BRABlock{})}));
  // The copy is a list of its own.
  EXPECT_EQ(Texts(list), Texts(blocks));
  copy.clear();
  EXPECT_TRUE(copy.empty());
  copy.emplace_back();
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{Text(BRABlock{})}));
}

TEST(BRABlockList, AppendedRecordsAndTheirBytes) {
  BRABlockList list;
  list.reserve(3, 4);
  BRABlockList::Record& r = list.Append(3, 9);
  r.Header = {0xC2, 3, 0, 0, 0, 0};
  const std::vector<uint8_t> zeros(3, 0);
  EXPECT_EQ(std::vector<uint8_t>(list.Data(r).begin(), list.Data(r).end()), zeros);
  list.Data(r)[1] = 0x77;
  list.Append(0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Text(list[0]), "frame 9 header 194 3 0 0 0 0 data 0 119 0 255 0 255 0");
  EXPECT_EQ(Text(list[1]), "frame 0 header 0 0 0 0 0 0 data 255 0 255 0");
}

}  // namespace
}  // namespace plomar
