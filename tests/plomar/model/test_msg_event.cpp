// Script operations and frames: summaries, deep copies and control words.
#include <gtest/gtest.h>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"

namespace plomar {
namespace {

// MsgEvent, Frame and Content have these members in common, so one template fills all three. Slots
// behind the last item keep their contents, and the items must fit the record's slots.
template <typename Record>
void SetParameters(Record& r, std::vector<std::pair<std::string, std::string>> items) {
  r.ParameterCount = static_cast<int64_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    r.ParameterName[i] = items[i].first;
    r.ParameterValue[i] = items[i].second;
  }
}

// Summary joins one KEY=value pair per parameter. The key is the text in the label's parentheses
// and the value ends before its dash, so Device Address (DA) with 15 - Broadcast gives DA=15. A
// label without parentheses, such as Repeat, contributes its value alone.
TEST(MsgEventSummary, Table) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> items;
    const char* summary;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"Device Address (DA)", "0 - Not Enumerated"}}, "DA=0"},
      {{{"Device Address (DA)", "0 - Not Enumerated"}, {"Register Address (RA)", "0x0000"}, {"Register Data (D)", "0x00"}},
       "DA=0, RA=0x0000, D=0x00"},
      {{{"Device Address (DA)", "15 - Broadcast"}, {"Register Address (RA)", "0x0048"}}, "DA=15, RA=0x0048"},
      {{{"Repeat", "3"}}, "3"},
      {{{"Dynamic Sync (DS)", "None"}}, "DS=None"},
      {{{"Physical (PHY)", "Repeat - previous value"}}, "PHY=Repeat"},
      {{{"Parity (P)", "Invalid - 1 bit error"}}, "P=Invalid"},
      {{{"Flag (F)", "0 - No"}}, "F=0"},
      // The dash at position 2: nothing is shown but the key.
      {{{"Value (V)", "1-2"}}, "V="},
      // Only the first " - " counts.
      {{{"Mode (M)", "2 - Push - fast"}}, "M=2"},
      // A value that starts with its dash is a negative number as typed.
      {{{"Value (V)", "-5"}}, "V=-5"},
      {{{"Count (CNT)", "-1"}}, "CNT=-1"},
      // A label without its closing parenthesis keeps the rest as key.
      {{{"Odd (KEY", "7"}}, "KEY=7"},
  };
  // Each row runs through all three record types, so their summaries cannot drift apart unnoticed.
  for (const Case& c : cases) {
    MsgEvent op("WRITE");
    SetParameters(op, c.items);
    EXPECT_EQ(op.Summary(), c.summary);
    Frame frame("WRITE");
    SetParameters(frame, c.items);
    EXPECT_EQ(frame.Summary(), c.summary);
    Content content;
    SetParameters(content, c.items);
    EXPECT_EQ(content.Summary(), c.summary);
  }
}

// ParameterCount alone decides how many slots are shown: filled slots behind a count of 0 are
// ignored, and a negative count acts like 0.
TEST(MsgEventSummary, CountZeroIgnoresTables) {
  MsgEvent op;
  op.ParameterName[0] = "Device Address (DA)";
  op.ParameterValue[0] = "1";
  EXPECT_EQ(op.Summary(), "");
  op.ParameterCount = -2;
  EXPECT_EQ(op.Summary(), "");
  Content content;
  content.Name = "Set TG Stream";
  SetParameters(content, {{"Stream Definition (S)", "None"}, {"Data Lane (L)", "0 - Primary Data Lane 0"}});
  EXPECT_EQ(content.Summary(), "S=None, L=0");
}

// All fields but the mask follow from the seed: 5 gives Type 5, Parameter 6, Operation 1 and Data
// 35. Criteria from different seeds therefore compare unequal.
Criterion MakeCriterion(int64_t seed) {
  Criterion c;
  c.Type = seed;
  c.Parameter = seed + 1;
  c.Operation = seed % 4;
  c.Data = seed * 7;
  c.Mask = 0x0F;
  return c;
}

TEST(MsgEventCopy, FrameCopyTakesEverySlot) {
  Frame source("READ");
  SetParameters(source, {{"Device Address (DA)", "1"}});
  // The count stays 1 while every slot is filled, because CopyFrom must also take the slots beyond
  // the count. The target's own text in slot 8 has to give way.
  for (int i = 0; i < Frame::kParameterSlots; ++i) {
    source.ParameterName[i] = "N" + std::to_string(i);
    source.ParameterValue[i] = "V" + std::to_string(i);
    source.ParameterEdit[i] = 1;
  }
  source.Editable = 0;
  source.TestCriterions = {MakeCriterion(1), MakeCriterion(2)};
  Frame copy;
  copy.ParameterValue[8] = "mine";
  // The criterion already in the target must be replaced, not kept beside the two copied ones.
  copy.TestCriterions = {MakeCriterion(9)};
  copy.CopyFrom(source);
  EXPECT_EQ(copy.Name, "READ");
  EXPECT_EQ(copy.Editable, 0);
  EXPECT_EQ(copy.ParameterValue[7], "V7");
  EXPECT_EQ(copy.ParameterEdit[7], 1);
  EXPECT_EQ(copy.ParameterValue[8], "V8");
  EXPECT_EQ(copy.ParameterName[8], "N8");
  EXPECT_EQ(copy.ParameterEdit[8], 1);
  EXPECT_EQ(copy.TestCriterions, source.TestCriterions);
}

TEST(MsgEventCopy, OperationCopyIsDeep) {
  MsgEvent source("CONFIGURE DATA PORT");
  source.Code = "5";
  SetParameters(source, {{"Device Address (DA)", "1"}});
  source.ParameterValue[14] = "fourteen";
  source.ParameterValue[15] = "fifteen";
  // FrameCount is a field of its own and does not follow the size of Frames, so the two have to be
  // set together.
  source.FrameCount = 3;
  for (int i = 0; i < 3; ++i) {
    Frame f("WRITE");
    SetParameters(f, {{"Register Data (D)", "0x0" + std::to_string(i)}});
    f.TestCriterions = {MakeCriterion(i)};
    source.Frames.push_back(f);
  }
  source.TestCriterions = {MakeCriterion(5)};
  source.strBlockData = {"a", "b"};
  source.InBlock = 4;

  MsgEvent copy;
  // The target starts with more frames than the source, so CopyFrom has to shrink the list and not
  // just overwrite its start. InBlock is the exception to the copy: it stays 2 here and 0 in a new
  // operation, although the source holds 4.
  copy.FrameCount = 5;
  copy.Frames.resize(5);
  copy.InBlock = 2;
  copy.ParameterValue[15] = "own";
  copy.strBlockData = {"old"};
  copy.CopyFrom(source);

  EXPECT_EQ(copy.Code, "5");
  EXPECT_EQ(copy.Name, "CONFIGURE DATA PORT");
  ASSERT_EQ(copy.FrameCount, 3);
  ASSERT_EQ(copy.Frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.Frames[i].Summary(), source.Frames[i].Summary());
    EXPECT_EQ(copy.Frames[i].TestCriterions, source.Frames[i].TestCriterions);
  }
  EXPECT_EQ(copy.TestCriterions, source.TestCriterions);
  EXPECT_EQ(copy.TestCriterions[0].Mask, 0x0F);
  EXPECT_EQ(copy.strBlockData, source.strBlockData);
  EXPECT_EQ(copy.ParameterValue[14], "fourteen");
  EXPECT_EQ(copy.ParameterValue[15], "fifteen");
  EXPECT_EQ(copy.InBlock, 2);

  // Changes inside the copy's frame and criterion must not reach the source, whose Data is 0
  // because its criterion was made from seed 0.
  copy.Frames[0].ParameterValue[0] = "0xFF";
  copy.Frames[0].TestCriterions[0].Data = 99;
  EXPECT_EQ(source.Frames[0].ParameterValue[0], "0x00");
  EXPECT_EQ(source.Frames[0].TestCriterions[0].Data, 0);

  MsgEvent fresh;
  fresh.CopyFrom(source);
  EXPECT_EQ(fresh.InBlock, 0);
}

// Only values are filled in, not names: GetCW finds its inputs by position, so the order of the
// values matters.
MsgEvent Op(const std::string& name, std::vector<std::string> values) {
  MsgEvent op(name);
  for (size_t i = 0; i < values.size(); ++i) op.ParameterValue[i] = values[i];
  op.ParameterCount = static_cast<int64_t>(values.size());
  return op;
}

// GetCW chooses the encoding by operation name, ignoring case. WRITE with 1, 0x48 and 0x02 becomes
// 3 << 44 | 1 << 40 | 0x48 << 24 | 2 << 7 = 0x310048000100. Values too large are cut to their
// field: device 17 becomes 1 and 16 becomes 0. Operations without an encoding, such as Comment,
// give 0.
TEST(MsgEventControlWord, Table) {
  struct Case {
    MsgEvent op;
    uint64_t cw;
  };
  // These ten values encode to 0, even with 0xB1 as static sync, so a row that replaces one of
  // them shows that value's bits alone.
  const std::vector<std::string> frame_default = {"1", "0", "0", "0 - No", "0xB1", "Repeat - previous value", "Valid",
                                                  "Valid", "0 - No", "0 - No"};
  // Putting 0xB0 at index 4 sets bits 23, 21 and 20, which is 0xB0 << 16. A 3 at index 9 gives 0,
  // so a yes/no value is not simply cut to its lowest bit.
  auto frame_with = [&](size_t index, const std::string& value) {
    auto values = frame_default;
    values[index] = value;
    return Op("Frame Start", values);
  };
  const Case cases[] = {
      {Op("WRITE", {"0 - Not Enumerated", "0x0000", "0x00"}), 0x300000000000ULL},
      {Op("WRITE", {"1", "0x48", "0x02"}), 0x310048000100ULL},
      {Op("READ", {"15 - Broadcast", "0x0050", "0x00"}), 0x2F0050000000ULL},
      {Op("Write", {"16", "0", "0"}), 0x300000000000ULL},
      {Op("write", {"17", "0x1FFFF", "0x1FF"}), 0x31FFFF007F80ULL},
      {Op("PING", {"1 - Yes", "1 - Yes", "1 - Yes", "1 - Yes"}), uint64_t{1} << 42},
      {Op("PING", {"0 - No"}), 0},
      {Op("PING", {"0x1"}), 0},
      {Op("Frame Start", frame_default), 0},
      {frame_with(4, "0xB0"), (uint64_t{1} << 23) | (uint64_t{1} << 21) | (uint64_t{1} << 20)},
      {frame_with(4, "0"), 0},
      {frame_with(6, "Invalid - 2 bit errors"), 0x78},
      {frame_with(7, "Invalid - 1 bit error"), 0x4},
      {frame_with(3, "1 - Yes"), uint64_t{1} << 47},
      {frame_with(3, "2"), 0},
      {frame_with(5, "1"), uint64_t{1} << 15},
      {frame_with(8, "1 - Yes"), 0x2},
      {frame_with(9, "1 - Yes"), 0x1},
      {frame_with(9, "3"), 0},
      {Op("frame start", {"1", "0", "0", "1"}), (uint64_t{1} << 47)},
      {Op("USER DEFINED", {"1", "2", "3"}), 0},
      {Op("SET FRAME SHAPE", {"1", "2", "3"}), 0},
      {Op("Comment", {"Text"}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op.GetCW(), c.cw) << c.op.Name << " " << c.op.ParameterValue[0];
}

}  // namespace
}  // namespace plomar
