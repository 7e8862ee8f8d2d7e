// The status tick's look for a command file, as a resting program makes it
// five times a second: a folder that has not changed is not listed again,
// and a command written into it is still taken on the next tick.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/base.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"

namespace {

using nelvo::gui_test::ProgramOnSimulatedUnit;

// Counts the listings of one folder: each opens the folder itself.
class FolderOpens {
 public:
  explicit FolderOpens(const std::filesystem::path& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~FolderOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0 && watch_ >= 0; }
  int Count() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return count_;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_ISDIR) != 0 && event->len == 0) ++count_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int watch_ = -1;
  int count_ = 0;
};

// Sets the folder's time well back, as a folder nobody wrote to for a while.
void Age(const std::filesystem::path& folder) {
  timespec times[2]{};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 60;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << errno;
}

TEST_F(ProgramOnSimulatedUnit, QuietTicksDoNotListTheCommandFolderAndACommandIsStillTaken) {
  const std::filesystem::path tmp = platform::Folder("tmp");
  Age(tmp);
  frame_->status_bar()->OnTick();
  FolderOpens opens(tmp);
  ASSERT_TRUE(opens.ok());
  // Read after each tick: the kernel folds a repeat of an unread event.
  for (int i = 0; i < 10; ++i) {
    frame_->status_bar()->OnTick();
    opens.Count();
  }
  EXPECT_EQ(opens.Count(), 0);

  // A command written after those ticks, in either spelling, is taken on the next tick.
  EXPECT_EQ(Command("Open,001"), 0);
  EXPECT_FALSE(platform::Exists(nelvo::CommandFilePath()));
  Age(tmp);
  frame_->status_bar()->OnTick();
  ASSERT_TRUE(platform::AtomicWrite(tmp / "__CMD.TXT", "Open,001"));
  frame_->status_bar()->OnTick();
  EXPECT_EQ(platform::ReadFile(nelvo::StatusFilePath()).value_or("none"), "0");
  EXPECT_FALSE(std::filesystem::exists(tmp / "__CMD.TXT"));
}

}  // namespace
