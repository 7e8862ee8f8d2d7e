/*
 * Calls the save command directly, without a main window, and checks its return codes against the
 * files on disk; the source path and the live-view flag are shared state set here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/gui/frame/frame_commands.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace fs = std::filesystem;

// Saving the current trace under a new name, as the command file asks.
TEST(FrameCommands, SaveTraceAs) {
  qvo::test::TempBase base;
  nelvo::BoardThread thread(std::make_unique<nelvo::board>(fs::path(QVO_SIM_LIBRARY)));
  nelvo::gui::FrameCommands commands(thread, nullptr);
  auto& names = nelvo::ProgramNames();
  names.current_trace_path = (base / "tmp" / "grabdata.ktr").string();
  // The explicit length, 5 + 1 + 5 = 11, keeps the zero byte; a plain literal would end at
  // "trace".
  ASSERT_TRUE(platform::AtomicWrite(base / "tmp" / "grabdata.ktr", std::string("trace\0bytes", 11)));

  // A name without the extension gets it: "saved" becomes "saved.ktr".
  EXPECT_EQ(commands.SaveTraceAs(base / "saved"), 0);
  EXPECT_EQ(platform::ReadFile(base / "saved.ktr"), std::string("trace\0bytes", 11));
  EXPECT_EQ(commands.SaveTraceAs(base / "again.ktr"), 0);
  EXPECT_TRUE(fs::exists(base / "again.ktr"));
  EXPECT_FALSE(fs::exists(base / "again.ktr.ktr"));
  // Only the presence of ".ktr" is looked at.
  EXPECT_EQ(commands.SaveTraceAs(base / "kept.ktr.old"), 0);
  EXPECT_TRUE(fs::exists(base / "kept.ktr.old"));

  // Saving onto itself keeps the trace.
  EXPECT_EQ(commands.SaveTraceAs(base / "tmp" / "grabdata.ktr"), 0);
  // A copy that truncated its target before reading would leave 0 bytes here.
  EXPECT_EQ(platform::FileSize(base / "tmp" / "grabdata.ktr"), 11);

  // The folder "no" was never created.
  EXPECT_EQ(commands.SaveTraceAs(base / "no" / "folder.ktr"), -3);

  // Global flag: left set, it would make later saves in this process return -2 too.
  nelvo::canvas::LiveViewRunning = true;
  EXPECT_EQ(commands.SaveTraceAs(base / "live.ktr"), -2);
  nelvo::canvas::LiveViewRunning = false;
  EXPECT_FALSE(fs::exists(base / "live.ktr"));
  names.current_trace_path.clear();
}
