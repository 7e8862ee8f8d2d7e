// A single-instance window whose frame goes as the program ends is freed by
// the program's end, not left for a turn of the event loop that never comes.
#include <gtest/gtest.h>

#include "gui_env.h"
#include "plomar/ui/window.h"

namespace plomar::ui {
namespace {

class Probe : public Window {
 public:
  Probe() : Window("Probe", 120, 80) {}
  ~Probe() override { ++freed; }
  static inline int freed = 0;
};

TEST(WindowLifetime, AWindowWhoseFrameGoesAtTheEndIsFreedByTheEnd) {
  Probe& probe = SingleInstance<Probe>::Get();
  probe.Show();
  ASSERT_TRUE(test::PumpUntil([&probe] { return test::ShownOnScreen(&probe); }));
  Probe::freed = 0;
  // The toolkit's clean-up deletes the frames still there.
  delete probe.Frame();
  EXPECT_FALSE(SingleInstance<Probe>::IsOpen());
  EXPECT_EQ(Probe::freed, 0) << "not inside the frame's own deletion";
  RunPendingDeletes();
  EXPECT_EQ(Probe::freed, 1);
  // The turn that would have freed it finds nothing left to do.
  test::Pump(20);
  EXPECT_EQ(Probe::freed, 1);
}

}  // namespace
}  // namespace plomar::ui
