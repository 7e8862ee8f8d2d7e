// Channel contents of the traffic generator and their stream-list rows.
#include <gtest/gtest.h>

#include "plomar/script/catalogue.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

using CatalogueContents = StoreTest;

// Fourteen parameters: stream and lane in slots 0 and 1, the eight channels in 2 to 9, and four
// data line setups in 10 to 13. The output summary differs only in the names of those last four.
constexpr const char* kInputSummary =
    "S=None, L=0, Ch1=0, Ch2=0, Ch3=0, Ch4=0, Ch5=0, Ch6=0, Ch7=0, Ch8=0, SDI1=0, SDI2=0, SDI3=0, SDI4=0";
constexpr const char* kOutputSummary =
    "S=None, L=0, Ch1=0, Ch2=0, Ch3=0, Ch4=0, Ch5=0, Ch6=0, Ch7=0, Ch8=0, SDO1=0, SDO2=0, SDO3=0, SDO4=0";

// The reset replaces what was there before: the stream added first must be gone from both the
// store and the stream list, leaving two entries and two rows.
TEST_F(CatalogueContents, ResetGivesTheTwoPortsFirst) {
  Messages::F_AddStream();  // left over from an earlier script
  Messages::ResetChannelContents();

  ASSERT_EQ(Messages::ChannelContent.size(), 2u);
  // The count includes the two ports, not only the streams added after them.
  EXPECT_EQ(Messages::iStreamCount, 2);
  const Content& in = Messages::ChannelContent[0];
  const Content& out = Messages::ChannelContent[1];
  EXPECT_EQ(in.Name, "Set PDM Input Port");
  EXPECT_EQ(out.Name, "Set PDM Output Port");
  EXPECT_EQ(in.ParameterCount, 14);
  EXPECT_EQ(in.Summary(), kInputSummary);
  EXPECT_EQ(out.Summary(), kOutputSummary);
  EXPECT_EQ(in.ParameterName[10], "SDI1 Setup (SDI1)");
  // Slot 13 is the last one used. Its summary entry SDI4=0 is the part of this text before " - ".
  EXPECT_EQ(in.ParameterValue[13], "0 - Ch7=SDI4.A & Ch8=SDI4.B");
  EXPECT_EQ(out.ParameterName[13], "SDO4 Setup (SDO4)");
  EXPECT_EQ(out.ParameterValue[11], "0 - Ch3 & Ch4 DDR");
  for (const Content* c : {&in, &out}) {
    for (size_t i = 0; i < Content::kParameterSlots; ++i) {
      // The fourteen used slots are editable and the rest are not, while the numeric fields are
      // zero in all slots.
      EXPECT_EQ(c->ParameterEdit[i], i < 14 ? 1 : 0) << i;
      EXPECT_EQ(c->N[i], 0u);
      EXPECT_EQ(c->M[i], 0u);
      EXPECT_EQ(c->Frequency[i], 0.0);
    }
    EXPECT_EQ(c->ParameterName[14], "");
    EXPECT_EQ(c->flgFileIsGenerated, 0);
  }

  ASSERT_EQ(view.streams.rows.size(), 2u);
  const char* names[2] = {"Set PDM Input Port", "Set PDM Output Port"};
  const char* summaries[2] = {kInputSummary, kOutputSummary};
  for (size_t r = 0; r < 2; ++r) {
    const auto& row = view.streams.rows[r];
    // The stream list puts the name in column 1 and the summary in column 2, one column to the
    // left of the operation list.
    EXPECT_EQ(row.cells[0], std::to_string(r));
    EXPECT_EQ(row.cells[1], names[r]);
    EXPECT_TRUE(row.bold[1]);
    EXPECT_EQ(row.cells[2], summaries[r]);
    EXPECT_TRUE(row.folder);
  }
  // Channel contents are no script operations.
  EXPECT_TRUE(Messages::EventList.empty());
  // Filling the stream list does not mark the script as edited.
  EXPECT_FALSE(view.edited);
}

TEST_F(CatalogueContents, StreamsFollowThePorts) {
  Messages::ResetChannelContents();
  Messages::F_AddStream();
  Messages::F_AddStream();
  ASSERT_EQ(Messages::ChannelContent.size(), 4u);
  EXPECT_EQ(Messages::iStreamCount, 4);
  // Entries 0 and 1 are the ports, so added streams start at index 2 and their row numbers go on
  // from there.
  for (size_t k = 2; k < 4; ++k) {
    const Content& c = Messages::ChannelContent[k];
    EXPECT_EQ(c.Name, "Set TG Stream");
    EXPECT_EQ(c.ParameterCount, 2);
    EXPECT_EQ(c.Summary(), "S=None, L=0");
    // A stream uses only slots 0 and 1. Slot 2, which holds a channel in a port, must be empty and
    // not editable.
    EXPECT_EQ(c.ParameterName[2], "");
    EXPECT_EQ(c.ParameterEdit[2], 0);
    EXPECT_EQ(view.streams.rows[k].cells[0], std::to_string(k));
    EXPECT_EQ(view.streams.rows[k].cells[1], "Set TG Stream");
    EXPECT_EQ(view.streams.rows[k].cells[2], "S=None, L=0");
  }
}

// The two calls differ in their argument: 0 gives a folder row and 1 a plain row. The name and
// summary are written either way.
TEST_F(CatalogueContents, PlainPortRowHasNoExpander) {
  Messages::F_SetInPort(0);
  Messages::F_SetOutPort(1);
  ASSERT_EQ(view.streams.rows.size(), 2u);
  EXPECT_TRUE(view.streams.rows[0].folder);
  EXPECT_FALSE(view.streams.rows[1].folder);
  EXPECT_EQ(view.streams.rows[1].cells[1], "Set PDM Output Port");
  EXPECT_EQ(view.streams.rows[1].cells[2], kOutputSummary);
}

}  // namespace
}  // namespace plomar::test
