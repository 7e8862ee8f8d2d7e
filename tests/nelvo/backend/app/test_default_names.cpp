/*
 * Dirties one global name, then checks that SetDefaultNames clears it and derives the folder and
 * settings path from the base folder.
 */
#include <gtest/gtest.h>

#include "nelvo/backend/app/default_names.h"
#include "platform/base.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

TEST(DefaultNames, Reset) {
  // Must come first, since the defaults are built from the base folder.
  qvo::test::TempBase base;
  ProgramNames().current_data_path = "x";
  SetDefaultNames();
  EXPECT_EQ(ProgramNames().generated_vcd_folder, platform::BaseFolder());
  EXPECT_EQ(ProgramNames().generated_vcd_name, "traffic.vcd");
  EXPECT_EQ(ProgramNames().current_data_path, "");
  EXPECT_EQ(ProgramNames().current_trace_path, "");
  EXPECT_EQ(ProgramNames().settings_path, platform::BaseFolder() / "vmt.ini");
}

}  // namespace
}  // namespace nelvo
