// A host change on its way to the unit is not overwritten by status answers
// that the unit sent before it had the change.
#include <gtest/gtest.h>

#include <array>

#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_pic.h"

namespace {

using nelvo::HardwareConfig;
using nelvo::RegisterConfig;
using nelvo::TriggerConfig;

std::array<uint8_t, 32> AuxClockAnswer(uint32_t hz) {
  std::array<uint8_t, 32> p{};
  p[0] = 7;
  p[1] = 1;
  p[2] = static_cast<uint8_t>(hz >> 24);
  p[3] = static_cast<uint8_t>(hz >> 16);
  p[4] = static_cast<uint8_t>(hz >> 8);
  p[5] = static_cast<uint8_t>(hz);
  return p;
}

TEST(ConfigPush, UnsentHostChangeSurvivesStaleStatusAnswers) {
  nelvo::Config().ResetAll();
  nelvo::ParsePicResponse(AuxClockAnswer(3072000).data());
  EXPECT_EQ(nelvo::Config().Hardware().AuxClock, 3072000u);

  nelvo::Config().UpdateForPush([](HardwareConfig& hw, RegisterConfig&, TriggerConfig&) {
    hw.AuxClock = 24576000;
  });
  // The unit still reports its old clock until the change reaches it.
  nelvo::ParsePicResponse(AuxClockAnswer(3072000).data());
  EXPECT_EQ(nelvo::Config().Hardware().AuxClock, 24576000u);

  HardwareConfig hw;
  RegisterConfig rc;
  TriggerConfig tc;
  const uint64_t generation = nelvo::Config().Snapshot(hw, rc, tc);
  EXPECT_EQ(hw.AuxClock, 24576000u);
  // A change made while the snapshot is on its way stays protected.
  nelvo::Config().UpdateForPush([](HardwareConfig& h, RegisterConfig&, TriggerConfig&) {
    h.PhyLevel = 1200;
  });
  nelvo::Config().MarkSent(generation);
  nelvo::ParsePicResponse(AuxClockAnswer(3072000).data());
  EXPECT_EQ(nelvo::Config().Hardware().AuxClock, 24576000u);

  // Everything is sent, but an answer to a query made before the send still
  // describes the old settings.
  HardwareConfig hw2;
  nelvo::Config().NoteQuerySent();
  nelvo::Config().MarkSent(nelvo::Config().Snapshot(hw2, rc, tc));
  nelvo::ParsePicResponse(AuxClockAnswer(3072000).data());
  EXPECT_EQ(nelvo::Config().Hardware().AuxClock, 24576000u);

  // Answers to queries made after the send count again.
  nelvo::Config().NoteQuerySent();
  nelvo::ParsePicResponse(AuxClockAnswer(12288000).data());
  EXPECT_EQ(nelvo::Config().Hardware().AuxClock, 12288000u);
  nelvo::Config().ResetAll();
}

}  // namespace
