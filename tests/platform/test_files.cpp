#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/services.h"
#include "platform/text.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

TEST(LineReader, AcceptsEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"mixed\r\nends\nhere\rlast", {"mixed", "ends", "here", "last"}},
      {"\r\n", {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(LineReader, ReadsFromFileLikeFromMemory) {
  qvo::test::TempBase base;
  const fs::path p = base.path() / "tmp/lines.txt";
  std::ofstream(p, std::ios::binary) << "one\r\ntwo\rthree\nfour";
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(p, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_FALSE(platform::ReadLines(base.path() / "tmp/missing.txt", lines));
}

TEST(TextWriter, WritesCrLf) {
  qvo::test::TempBase base;
  const fs::path p = base.path() / "tmp/out.txt";
  ASSERT_TRUE(platform::WriteLinesAtomic(p, {"a", "", "b"}));
  EXPECT_EQ(*platform::ReadFile(p), "a\r\n\r\nb\r\n");
}

TEST(AtomicSave, ReplacesWholeOrNothing) {
  qvo::test::TempBase base;
  const fs::path p = base.path() / "scripts/script.lst";
  ASSERT_TRUE(platform::AtomicWrite(p, "old contents"));
  {
    // A writer that fails before committing leaves the old file.
    platform::AtomicFile file(p);
    ASSERT_TRUE(file.ok());
    file.Write("new, but never committed");
  }
  EXPECT_EQ(*platform::ReadFile(p), "old contents");
  ASSERT_TRUE(platform::AtomicWrite(p, "new contents"));
  EXPECT_EQ(*platform::ReadFile(p), "new contents");
  // No temporary files are left behind.
  int count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(base.path() / "scripts")) ++count;
  EXPECT_EQ(count, 1);
}

TEST(AtomicSave, FailedWriteKeepsOldFile) {
  if (::geteuid() == 0) {
    // Root ignores folder permissions; use a folder that does not exist.
    EXPECT_FALSE(platform::AtomicWrite("/nonexistent-folder/x.txt", "data"));
    return;
  }
  qvo::test::TempBase base;
  const fs::path dir = base.path() / "locked";
  fs::create_directories(dir);
  ASSERT_TRUE(platform::AtomicWrite(dir / "f.txt", "old"));
  ::chmod(dir.c_str(), 0500);
  EXPECT_FALSE(platform::AtomicWrite(dir / "f.txt", "new"));
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(*platform::ReadFile(dir / "f.txt"), "old");
}

TEST(AtomicSave, WritesThroughCaseInsensitiveName) {
  qvo::test::TempBase base;
  ASSERT_TRUE(platform::AtomicWrite(base.path() / "libs/Dev_0001_0002.xml", "v1"));
  ASSERT_TRUE(platform::AtomicWrite(base.path() / "libs/dev_0001_0002.xml", "v2"));
  EXPECT_EQ(*platform::ReadFile(base.path() / "libs/Dev_0001_0002.xml"), "v2");
  EXPECT_FALSE(fs::exists(base.path() / "libs/dev_0001_0002.xml") &&
               fs::exists(base.path() / "libs/Dev_0001_0002.xml") &&
               !fs::equivalent(base.path() / "libs/dev_0001_0002.xml", base.path() / "libs/Dev_0001_0002.xml"));
  EXPECT_EQ(platform::FileSize(base.path() / "LIBS/DEV_0001_0002.XML"), 2);
}

TEST(CopyReplacing, ReplacesTheTargetOrLeavesItWhole) {
  qvo::test::TempBase base;
  const fs::path from = base.path() / "from.bin", to = base.path() / "to.bin";
  ASSERT_TRUE(platform::AtomicWrite(from, "new"));
  ASSERT_TRUE(platform::AtomicWrite(to, "old"));
  EXPECT_TRUE(platform::CopyReplacing(from, to));
  EXPECT_EQ(platform::ReadFile(to).value_or(""), "new");
  EXPECT_EQ(platform::ReadFile(from).value_or(""), "new");

  // A missing source leaves the target and no temporary beside it.
  ASSERT_TRUE(platform::AtomicWrite(to, "old"));
  EXPECT_FALSE(platform::CopyReplacing(base.path() / "missing.bin", to));
  EXPECT_EQ(platform::ReadFile(to).value_or(""), "old");
  for (const auto& e : fs::directory_iterator(base.path()))
    EXPECT_NE(e.path().filename().string().rfind(".to.bin.tmp", 0), 0u) << e.path();
}

TEST(CanWriteFile, ReadOnlyFilesAndMissingFoldersAreRefused) {
  qvo::test::TempBase base;
  const fs::path plain = base.path() / "plain.txt", locked = base.path() / "Locked.txt";
  ASSERT_TRUE(platform::AtomicWrite(plain, "x"));
  ASSERT_TRUE(platform::AtomicWrite(locked, "x"));
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    fs::path file;
    bool writable;
  } cases[] = {
      {plain, true},
      {base.path() / "new.txt", true},
      // Read-only whoever asks, and found whatever its letter case.
      {locked, false},
      {base.path() / "LOCKED.TXT", false},
      {base.path() / "missing" / "new.txt", false},
      {base.path(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CanWriteFile(c.file), c.writable) << c.file;
}

// Only regular files are read: a device never ends, a pipe blocks the open.
TEST(ReadFile, RefusesWhatIsNotARegularFile) {
  qvo::test::TempBase base;
  const fs::path plain = base.path() / "Plain.txt";
  ASSERT_TRUE(platform::AtomicWrite(plain, "x\r\n"));
  EXPECT_EQ(platform::ReadFile(base.path() / "plain.TXT").value_or("<none>"), "x\r\n");
  ASSERT_FALSE(platform::ReadFile("/dev/null").has_value());
  EXPECT_FALSE(platform::ReadFile("/dev/zero").has_value());
  EXPECT_FALSE(platform::ReadFile(base.path()).has_value());
  const fs::path fifo = base.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(platform::ReadFile(fifo).has_value());
  std::vector<std::string> lines{"kept"};
  EXPECT_FALSE(platform::ReadLines("/dev/zero", lines));
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

// Every name that is no regular file reads as a missing one, and a FIFO
// without a writer never blocks the open.
TEST(OpenRegular, KeepsOnlyRegularFiles) {
  qvo::test::TempBase base;
  const fs::path plain = base.path() / "Plain.txt";
  ASSERT_TRUE(platform::AtomicWrite(plain, "x"));
  const fs::path fifo = base.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path to_plain = base.path() / "to_plain";
  const fs::path to_fifo = base.path() / "to_fifo";
  fs::create_symlink(plain, to_plain);
  fs::create_symlink(fifo, to_fifo);
  struct Case {
    fs::path path;
    bool opens;
  } cases[] = {
      {base.path() / "plain.TXT", true}, {to_plain, true},        {fifo, false},
      {to_fifo, false},                  {"/dev/zero", false},    {"/dev/null", false},
      {base.path(), false},              {base.path() / "missing", false},
  };
  for (const Case& c : cases) {
    std::FILE* f = platform::OpenRegular(c.path, "rb");
    EXPECT_EQ(f != nullptr, c.opens) << c.path;
    if (f != nullptr) {
      char byte = 0;
      EXPECT_EQ(std::fread(&byte, 1, 1, f), 1u);
      EXPECT_EQ(byte, 'x');
      std::fclose(f);
    }
    const int fd = platform::OpenRegularDescriptor(c.path, O_RDONLY);
    EXPECT_EQ(fd >= 0, c.opens) << c.path;
    if (fd >= 0) ::close(fd);
  }
}

// A file of our own under a fixed name is written only as a regular file at
// that name: a link, dangling or to a file elsewhere, a FIFO or a device node
// standing there is replaced by a fresh file, and what it named is untouched.
TEST(OpenOwnFile, NeverWritesThroughALinkOrIntoAFifo) {
  qvo::test::TempBase base;
  const fs::path outside = base.path() / "outside.txt";
  ASSERT_TRUE(platform::AtomicWrite(outside, "keep"));
  const fs::path folder = base.path() / "tmp";
  fs::create_directories(folder);
  const auto fifo_at = [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; };
  const auto link_to = [&](const fs::path& target) {
    return [target](const fs::path& p) {
      fs::create_symlink(target, p);
      return true;
    };
  };
  struct Case {
    const char* mode;
    std::function<bool(const fs::path&)> place;
    std::string expected;
  } cases[] = {
      {"wb", [](const fs::path&) { return true; }, "new"},
      {"wb", [](const fs::path& p) { return platform::AtomicWrite(p, "old contents"); }, "new"},
      {"ab", [](const fs::path& p) { return platform::AtomicWrite(p, "old-"); }, "old-new"},
      {"wb", link_to(outside), "new"},
      {"ab", link_to(outside), "new"},
      {"wb", link_to(base.path() / "dangling"), "new"},
      {"wb", fifo_at, "new"},
      {"ab", fifo_at, "new"},
      {"w+b", fifo_at, "new"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path name = folder / ("own" + std::to_string(n++));
    ASSERT_TRUE(c.place(name)) << name;
    std::FILE* f = platform::OpenOwnFile(name, c.mode);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(std::fwrite("new", 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ(platform::ReadFile(name).value_or("<none>"), c.expected) << name;
  }
  EXPECT_EQ(platform::ReadFile(outside).value_or(""), "keep");
  EXPECT_FALSE(fs::exists(base.path() / "dangling"));
  // "r+" creates nothing and opens no FIFO; a folder at the name is kept.
  const fs::path fifo = folder / "fifo";
  ASSERT_TRUE(fifo_at(fifo));
  EXPECT_EQ(platform::OpenOwnFile(fifo, "r+b"), nullptr);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_EQ(platform::OpenOwnFile(folder, "wb"), nullptr);
  EXPECT_TRUE(fs::is_directory(folder));
}

// What a user may leave at a name the programs write.
enum class AtName { kRegular, kMissing, kDanglingLink, kLinkOutside, kFifo, kDevice };

struct AtNameCase {
  AtName kind;
  const char* label;
};

constexpr AtNameCase kAtNames[] = {
    {AtName::kRegular, "regular file"}, {AtName::kMissing, "missing"},  {AtName::kDanglingLink, "dangling link"},
    {AtName::kLinkOutside, "link outside"}, {AtName::kFifo, "FIFO"}, {AtName::kDevice, "device (a link to /dev/null)"},
};

// Places `kind` at `name`; "old" is the regular file's and the outside file's bytes.
void Place(AtName kind, const fs::path& name, const fs::path& outside, const fs::path& nowhere) {
  switch (kind) {
    case AtName::kRegular: {
      // Not by a save: that would take the next temporary name.
      std::FILE* f = platform::OpenOwnFile(name, "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("old", f);
      std::fclose(f);
      break;
    }
    case AtName::kMissing: break;
    case AtName::kDanglingLink: fs::create_symlink(nowhere, name); break;
    case AtName::kLinkOutside: fs::create_symlink(outside, name); break;
    case AtName::kFifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
    case AtName::kDevice: fs::create_symlink("/dev/null", name); break;
  }
}

// Only a new file is made: nothing that stands at the name is followed,
// opened or changed, and the open never waits.
TEST(CreateNewFile, CreatesOnlyWhereNothingStands) {
  qvo::test::TempBase base;
  const fs::path outside = base.path() / "outside.txt", nowhere = base.path() / "nowhere.txt";
  ASSERT_TRUE(platform::AtomicWrite(outside, "old"));
  fs::create_directories(base.path() / "out");
  for (const AtNameCase& c : kAtNames) {
    const fs::path name = base.path() / "out" / (std::string("New_") + std::to_string(static_cast<int>(c.kind)));
    Place(c.kind, name, outside, nowhere);
    const fs::file_status before = fs::symlink_status(name);
    std::FILE* f = platform::CreateNewFile(name);
    EXPECT_EQ(f != nullptr, c.kind == AtName::kMissing) << c.label;
    if (f != nullptr) {
      EXPECT_EQ(std::fwrite("new", 1, 3, f), 3u);
      std::fclose(f);
      EXPECT_EQ(platform::ReadFile(name).value_or("<none>"), "new");
    } else {
      EXPECT_EQ(fs::symlink_status(name).type(), before.type()) << c.label;
    }
    if (c.kind == AtName::kRegular) {
      EXPECT_EQ(platform::ReadFile(name).value_or(""), "old");
    }
  }
  EXPECT_EQ(platform::ReadFile(outside).value_or(""), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  // An existing file in another letter case is that file.
  EXPECT_EQ(platform::CreateNewFile(base.path() / "OUT" / "new_0"), nullptr);
  EXPECT_EQ(platform::ReadFile(base.path() / "out" / "New_0").value_or(""), "old");
  EXPECT_EQ(platform::CreateNewFile("/dev/null"), nullptr);
  EXPECT_EQ(platform::CreateNewFile(base.path() / "out"), nullptr);
}

// An export writes a device or a pipe as it is and any other name as a
// whole regular file renamed into place: never through a link, and a pipe
// nobody reads is refused when the caller must not wait.
TEST(ExportFile, WritesADeviceOrAPipeAsItIsAndAFileAside) {
  qvo::test::TempBase base;
  const fs::path outside = base.path() / "outside.txt", nowhere = base.path() / "nowhere.txt";
  ASSERT_TRUE(platform::AtomicWrite(outside, "old"));
  fs::create_directories(base.path() / "out");
  for (const bool wait : {false, true}) {
    for (const AtNameCase& c : kAtNames) {
      SCOPED_TRACE(std::string(c.label) + (wait ? ", waiting for a reader" : ""));
      const fs::path name =
          base.path() / "out" / ("Export_" + std::to_string(wait) + std::to_string(static_cast<int>(c.kind)));
      Place(c.kind, name, outside, nowhere);
      // A reader for the waiting open, so that it goes on.
      const int reader = c.kind == AtName::kFifo && wait ? ::open(name.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      platform::ExportFile out(base.path() / "OUT" / name.filename(), wait);
      if (c.kind == AtName::kFifo && !wait) {
        EXPECT_FALSE(out.ok());
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(name)));
        continue;
      }
      ASSERT_TRUE(out.ok());
      const bool direct = c.kind == AtName::kFifo || c.kind == AtName::kDevice;
      EXPECT_EQ(out.direct(), direct);
      EXPECT_EQ(std::fwrite("new", 1, 3, out.file()), 3u);
      EXPECT_EQ(std::fflush(out.file()), 0);
      // Until the commit a regular file keeps its earlier bytes.
      if (c.kind == AtName::kRegular) {
        EXPECT_EQ(platform::ReadFile(name).value_or(""), "old");
      }
      EXPECT_TRUE(out.Commit());
      if (direct) {
        const fs::file_type kept = c.kind == AtName::kFifo ? fs::file_type::fifo : fs::file_type::symlink;
        EXPECT_EQ(fs::symlink_status(name).type(), kept);
      } else {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        EXPECT_EQ(platform::ReadFile(name).value_or("<none>"), "new");
      }
      if (reader >= 0) {
        char got[8] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 3);
        EXPECT_EQ(std::string(got), "new");
        ::close(reader);
      }
    }
  }
  EXPECT_EQ(platform::ReadFile(outside).value_or(""), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  // A folder is refused; a device that fails the write says so.
  EXPECT_FALSE(platform::ExportFile(base.path() / "out").ok());
  if (fs::exists("/dev/full")) {
    platform::ExportFile full("/dev/full");
    ASSERT_TRUE(full.ok());
    std::fwrite("x", 1, 1, full.file());
    EXPECT_FALSE(full.Commit());
  }
  for (const auto& e : fs::directory_iterator(base.path() / "out"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The copy's temporary name is one of our own: a link or a FIFO standing
// there is replaced, never written through or waited on.
TEST(CopyReplacing, WritesItsTemporaryNameAsItsOwnFile) {
  qvo::test::TempBase base;
  const fs::path from = base.path() / "from.bin", to = base.path() / "to.bin";
  const fs::path outside = base.path() / "outside.txt", nowhere = base.path() / "nowhere.txt";
  ASSERT_TRUE(platform::AtomicWrite(from, "new"));
  ASSERT_TRUE(platform::AtomicWrite(outside, "old"));
  for (const AtNameCase& c : kAtNames) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(platform::AtomicWrite(to, "old"));
    // The next temporary name beside the target: the one after a save's.
    fs::path next;
    {
      platform::AtomicFile probe(to);
      unsigned long highest = 0;
      for (const auto& e : fs::directory_iterator(base.path())) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".to.bin.tmp", 0) != 0) continue;
        const size_t u = n.rfind('_');
        const unsigned long counter = std::stoul(n.substr(u + 1));
        if (next.empty() || counter >= highest) {
          highest = counter;
          next = base.path() / (n.substr(0, u + 1) + std::to_string(counter + 1));
        }
      }
    }
    ASSERT_FALSE(next.empty());
    Place(c.kind, next, outside, nowhere);
    EXPECT_TRUE(platform::CopyReplacing(from, to));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(to)));
    EXPECT_EQ(platform::ReadFile(to).value_or("<none>"), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(next)));
  }
  EXPECT_EQ(platform::ReadFile(outside).value_or(""), "old");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  // Only a regular file is copied.
  const fs::path fifo = base.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(platform::CopyReplacing(fifo, to));
  EXPECT_FALSE(platform::CopyReplacing("/dev/zero", to));
  EXPECT_EQ(platform::ReadFile(to).value_or(""), "new");
}

// A scratch folder of our own is a real folder at its name: a link (to a
// folder elsewhere or dangling), a FIFO or a file there is replaced by an
// empty folder and what a link named is untouched; a real folder is kept
// with what it holds, as are the folders above, links followed.
TEST(MakeOwnFolder, ReplacesWhatIsNoRealFolder) {
  qvo::test::TempBase base;
  const fs::path elsewhere = base.path() / "elsewhere";
  fs::create_directories(elsewhere);
  ASSERT_TRUE(platform::AtomicWrite(elsewhere / "filter.idx", "keep"));
  fs::create_directory_symlink(elsewhere, base.path() / "linked_tmp");
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> place;
    std::vector<std::string> kept;  // what the folder holds afterwards
  } cases[] = {
      {"nothing", [](const fs::path&) {}, {}},
      {"a real folder",
       [](const fs::path& p) {
         fs::create_directory(p);
         ASSERT_TRUE(platform::AtomicWrite(p / "left.idx", "x"));
       },
       {"left.idx"}},
      {"a link to a folder elsewhere", [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); }, {}},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(base.path() / "nowhere", p); }, {}},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, {}},
      {"a file", [](const fs::path& p) { ASSERT_TRUE(platform::AtomicWrite(p, "file")); }, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path name = base.path() / "tmp" / ("build" + std::to_string(n++));
    ASSERT_NO_FATAL_FAILURE(c.place(name));
    ASSERT_TRUE(platform::MakeOwnFolder(name));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(name)));
    std::vector<std::string> held;
    for (const auto& e : fs::directory_iterator(name)) held.push_back(e.path().filename().string());
    EXPECT_EQ(held, c.kept);
  }
  // Missing folders above are made; a linked one above is followed.
  EXPECT_TRUE(platform::MakeOwnFolder(base.path() / "new" / "deeper" / "build"));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(base.path() / "new" / "deeper" / "build")));
  EXPECT_TRUE(platform::MakeOwnFolder(base.path() / "linked_tmp" / "build"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(base.path() / "linked_tmp")));
  EXPECT_TRUE(fs::is_directory(elsewhere / "build"));
  EXPECT_EQ(platform::ReadFile(elsewhere / "filter.idx").value_or(""), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(base.path() / "nowhere")));
}

namespace {

// The extents of the file as FIEMAP gives them (without a sync); nullopt
// when the file system gives none.
std::optional<std::vector<fiemap_extent>> Extents(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr unsigned kMax = 64;
  std::vector<char> buffer(sizeof(fiemap) + kMax * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  map->fm_start = 0;
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = 0;
  map->fm_extent_count = kMax;
  const int rc = ::ioctl(fd, FS_IOC_FIEMAP, map);
  ::close(fd);
  if (rc != 0 || map->fm_mapped_extents == 0) return std::nullopt;
  return std::vector<fiemap_extent>(map->fm_extents, map->fm_extents + map->fm_mapped_extents);
}

bool AllDelayed(const std::vector<fiemap_extent>& extents) {
  for (const fiemap_extent& e : extents)
    if ((e.fe_flags & FIEMAP_EXTENT_DELALLOC) == 0) return false;
  return true;
}

}  // namespace

// A file of our own written under a new name (or over an empty one) and
// closed stays in memory as fopen's "w+b" leaves a new file: its extents
// are still in delayed allocation, not allocated and written out by the
// close as after a truncation on ext4.
TEST(OpenOwnFile, LeavesANewFileInDelayedAllocation) {
  qvo::test::TempBase base;
  struct statfs fsInfo {};
  ASSERT_EQ(::statfs(base.path().c_str(), &fsInfo), 0);
  if (fsInfo.f_type != 0xEF53) GTEST_SKIP() << "the test folder's file system is not ext4";
  const std::string bytes(1 << 20, 'x');
  const auto writeThrough = [&](std::FILE* f) {
    if (f == nullptr) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && wrote;
  };
  const fs::path control = base.path() / "tmp" / "fopen.bin";
  ASSERT_TRUE(writeThrough(std::fopen(control.c_str(), "w+b")));
  const std::optional<std::vector<fiemap_extent>> controlExtents = Extents(control);
  if (!controlExtents) GTEST_SKIP() << "the test folder's file system gives no extents";
  if (!AllDelayed(*controlExtents)) GTEST_SKIP() << "fopen's new file is written out at once here (no delayed allocation)";
  const fs::path source = base.path() / "source.bin";
  ASSERT_TRUE(writeThrough(std::fopen(source.c_str(), "wb")));
  struct Case {
    const char* label;
    std::function<bool(const fs::path&)> write;
  } cases[] = {
      {"OpenOwnFile wb", [&](const fs::path& p) { return writeThrough(platform::OpenOwnFile(p, "wb")); }},
      {"OpenOwnFile w+b", [&](const fs::path& p) { return writeThrough(platform::OpenOwnFile(p, "w+b")); }},
      {"OpenOwnFile wb over an empty file",
       [&](const fs::path& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
         return fd >= 0 && ::close(fd) == 0 && writeThrough(platform::OpenOwnFile(p, "wb"));
       }},
      {"CopyIntoOwnFile", [&](const fs::path& p) { return platform::CopyIntoOwnFile(source, p); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path name = base.path() / "tmp" / ("own" + std::to_string(n++) + ".bin");
    ASSERT_TRUE(c.write(name));
    EXPECT_EQ(platform::FileSize(name), static_cast<long long>(bytes.size()));
    const std::optional<std::vector<fiemap_extent>> extents = Extents(name);
    ASSERT_TRUE(extents.has_value());
    EXPECT_TRUE(AllDelayed(*extents)) << extents->size() << " extents, the first with flags " << std::hex
                                      << extents->front().fe_flags;
  }
}

// Callers of LockInTurn get the lock in the order they came, also when the
// holder asks again at once; one that gives up leaves the queue; a holder
// that only tries the lock (as an older client does) is waited for.
TEST(FileLockInTurn, ServesWaitersInTheOrderTheyCame) {
  qvo::test::TempBase base;
  const fs::path file = base.path() / "tmp" / "__cmd.lock";
  auto holder = std::make_unique<platform::FileLock>(file);
  ASSERT_TRUE(holder->TryLock());

  std::mutex mutex;
  std::vector<std::string> order;
  std::atomic<int> waiting{0};
  const auto patient = [] {
    platform::SleepMs(1);
    return true;
  };
  const auto waiter = [&](std::string name) {
    platform::FileLock lock(file);
    bool counted = false;
    const bool got = lock.LockInTurn([&] {
      if (!counted) ++waiting;
      counted = true;
      return patient();
    });
    std::lock_guard<std::mutex> guard(mutex);
    order.push_back(got ? name : name + " gave up");
  };
  std::thread b(waiter, "b");
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return waiting == 1; }));
  std::thread c(waiter, "c");
  EXPECT_TRUE(qvo::test::WaitUntil([&] { return waiting == 2; }));
  {
    platform::FileLock quitter(file);
    EXPECT_FALSE(quitter.LockInTurn([] { return false; }));
    EXPECT_FALSE(quitter.held());
  }
  holder.reset();
  {
    platform::FileLock again(file);
    const auto limit = std::chrono::steady_clock::now() + qvo::test::kPatience;
    EXPECT_TRUE(again.LockInTurn([&] { return std::chrono::steady_clock::now() < limit && patient(); }));
    std::lock_guard<std::mutex> guard(mutex);
    order.push_back("a");
  }
  b.join();
  c.join();
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_TRUE(fs::exists(platform::FileLock::QueueFile(file)));
}

// The lock and its queue are never used through a link, nor as anything but
// a regular file: a link's target is neither created nor written. A lock
// file that fails counts as one that cannot be opened; a queue that fails
// leaves the lock taken alone, not in turn.
TEST(FileLockInTurn, NeverFollowsALinkAtTheLockOrTheQueue) {
  qvo::test::TempBase base;
  const fs::path lock = base.path() / "tmp" / "__cmd.lock";
  const fs::path queue = platform::FileLock::QueueFile(lock);
  const fs::path target = base.path() / "elsewhere.bin";
  const std::string bytes(50, '\x5a');
  const auto patient = [limit = std::chrono::steady_clock::now() + qvo::test::kPatience] {
    platform::SleepMs(1);
    return std::chrono::steady_clock::now() < limit;
  };
  enum class At { kLock, kQueue };
  enum class Kind { kDangling, kToAFile, kFifo };
  for (const At at : {At::kQueue, At::kLock}) {
    for (const Kind kind : {Kind::kDangling, Kind::kToAFile, Kind::kFifo}) {
      SCOPED_TRACE(std::string(at == At::kLock ? "lock " : "queue ") + std::to_string(static_cast<int>(kind)));
      fs::remove(lock);
      fs::remove(queue);
      fs::remove(target);
      const fs::path& placed = at == At::kLock ? lock : queue;
      if (kind == Kind::kFifo) {
        ASSERT_EQ(::mkfifo(placed.c_str(), 0600), 0);
      } else {
        if (kind == Kind::kToAFile) {
          ASSERT_TRUE(platform::AtomicWrite(target, bytes));
        }
        fs::create_symlink(target, placed);
      }
      {
        platform::FileLock first(lock);
        platform::FileLock second(lock);
        if (at == At::kLock) {
          EXPECT_FALSE(first.ok());
          EXPECT_FALSE(first.LockInTurn(patient));
          EXPECT_FALSE(first.TryLock());
        } else {
          ASSERT_TRUE(first.ok());
          EXPECT_TRUE(first.LockInTurn(patient));
          // The lock still excludes the others.
          EXPECT_FALSE(second.TryLock());
        }
      }
      if (kind == Kind::kDangling) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
      } else if (kind == Kind::kToAFile) {
        EXPECT_EQ(platform::ReadFile(target).value_or("<none>"), bytes);
      }
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(placed)), kind != Kind::kFifo);
    }
  }
}
