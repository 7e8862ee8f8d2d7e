// The built program, started as a user would: a fresh base folder and a
// script whose path holds blanks. Its window is found on the display by its
// title and looked at from here.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/scriptfile_store.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"

namespace plomar::mainwindow::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

#ifdef QVO_PLOMAR_PROGRAM
std::string ProgramShell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
  return out;
}

struct Geometry {
  std::string id;
  int x = 0, y = 0, w = 0, h = 0;
};

// The window whose title is exactly `title`, and where it lies on the screen.
std::optional<Geometry> FindWindow(const std::string& title) {
  const std::string ids = ProgramShell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
  std::istringstream in(ids);
  std::string id;
  if (!(in >> id)) return std::nullopt;
  const std::string shell = ProgramShell("xdotool getwindowgeometry --shell " + id);
  Geometry g;
  g.id = id;
  std::istringstream lines(shell);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("X=", 0) == 0) g.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0) g.y = std::stoi(line.substr(2));
    if (line.rfind("WIDTH=", 0) == 0) g.w = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) g.h = std::stoi(line.substr(7));
  }
  return g;
}

wxImage ProgramGrab(const Geometry& g) { return GrabScreen(g.x, g.y, g.w, g.h); }

// Distinct colours in a rectangle: a blank area has one.
size_t Colours(const wxImage& image, int x, int y, int w, int h) {
  std::set<uint32_t> seen;
  for (int j = y; j < y + h && j < image.GetHeight(); ++j)
    for (int i = x; i < x + w && i < image.GetWidth(); ++i)
      seen.insert(image.GetRed(i, j) << 16 | image.GetGreen(i, j) << 8 | image.GetBlue(i, j));
  return seen.size();
}

// How many pixels of a rectangle differ between two pictures.
int Changed(const wxImage& a, const wxImage& b, int x, int y, int w, int h) {
  int n = 0;
  for (int j = y; j < y + h && j < a.GetHeight(); ++j)
    for (int i = x; i < x + w && i < a.GetWidth(); ++i)
      if (a.GetRed(i, j) != b.GetRed(i, j) || a.GetGreen(i, j) != b.GetGreen(i, j) ||
          a.GetBlue(i, j) != b.GetBlue(i, j))
        ++n;
  return n;
}

TEST(PlomarProgram, StartsWithAScriptWithBlanksInItsPath) {
  qvo::test::TempBase base;
  fs::create_directories(base / "my scripts");
  const fs::path script = base / "my scripts" / "a script.lst";
  fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/rev_1_2_27.lst", script);
  const fs::path recent = base / "tmp" / "PLM_OpenRecent.txt";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(QVO_PLOMAR_PROGRAM, QVO_PLOMAR_PROGRAM, script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The title names the script once it is loaded and the window shows.
  std::optional<Geometry> window;
  PumpUntil([&] {
    window = FindWindow("Qvo ZiravOvor Plomar - a script\\.lst");
    return window.has_value() || waitpid(pid, nullptr, WNOHANG) != 0;
  });
  int status = 0;
  const bool running = waitpid(pid, &status, WNOHANG) == 0;
  std::vector<std::string> lines;
  const bool recorded = platform::ReadLines(recent, lines);
  wxImage events, traffic;
  if (window) {
    // Waits (bounded) until the list has drawn its rows.
    const int top = window->h - 726;
    PumpUntil([&] {
      events = ProgramGrab(*window);
      return Colours(events, 260, top + 125, 660, 80) > 8;
    });
    // A click on the first tab gives the tab row the keyboard; the right
    // arrow key then shows the second page, wherever its tab lies. The X
    // server hands the program the three in their order.
    const int x = window->x + 20 + 40, y = window->y + (window->h - 726) + 9 + 14;
    ProgramShell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    ProgramShell("xdotool click 1");
    ProgramShell("xdotool key Right");
    PumpUntil([&] {
      traffic = ProgramGrab(*window);
      return Changed(events, traffic, 35, top + 54, 276, 261) > 5000;
    });
  }
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(window) << "no window titled with the script";
  EXPECT_TRUE(running) << "the program ended by itself";
  ASSERT_TRUE(recorded);
  EXPECT_EQ(lines, (std::vector<std::string>{"a script.lst", script.string(), "0"}));

  ASSERT_TRUE(events.IsOk());
  events.SaveFile(ui::test::ShotPath("plomar_program_events.png"), wxBITMAP_TYPE_PNG);
  const int top = window->h - 726;  // the menu bar's height
  EXPECT_EQ(window->w, 964);
  EXPECT_GE(top, 0);
  // The event list shows the operations: text in its upper rows, nothing in
  // its lower part.
  EXPECT_GT(Colours(events, 260, top + 125, 660, 80), 8u);
  EXPECT_LE(Colours(events, 260, top + 400, 660, 100), 2u);
  ASSERT_TRUE(traffic.IsOk());
  traffic.SaveFile(ui::test::ShotPath("plomar_program_traffic.png"), wxBITMAP_TYPE_PNG);
  // The Traffic Initialization page replaced the buttons and the list; its
  // level fields hold text.
  EXPECT_GT(Changed(events, traffic, 35, top + 54, 276, 261), 5000);
  EXPECT_GT(Changed(events, traffic, 251, top + 115, 681, 200), 5000);
  EXPECT_GT(Colours(traffic, 207, top + 82, 54, 53), 4u);
}
// tools/run-plomar typed in a folder outside the clone, as a user types it:
// the script named relative to that folder opens. The copy of the script
// stands in a clone whose build is up to date (its install and build steps
// do nothing) and whose program starts the built one.
struct RunPlomarCase {
  const char* name;
  const char* working;   // below the user's folder
  const char* argument;  // as typed there
};

class RunPlomar : public ::testing::TestWithParam<RunPlomarCase> {};

void WriteExecutable(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  fs::permissions(path, fs::perms::owner_all);
}

TEST_P(RunPlomar, OpensAScriptNamedRelativeToTheFolderItIsTypedIn) {
  qvo::test::TempBase base;
  const fs::path source = fs::path(QVO_TEST_DATA).parent_path().parent_path();
  const fs::path clone = base / "clone", stubs = base / "stubs", user = base / "user";
  fs::create_directories(clone / "tools");
  fs::copy_file(source / "tools" / "run-plomar", clone / "tools" / "run-plomar");
  WriteExecutable(clone / "tools" / "install-deps", "#!/usr/bin/env bash\nexit 0\n");
  WriteExecutable(stubs / "cmake", "#!/usr/bin/env bash\nexit 0\n");
  WriteExecutable(clone / "build/release/plomar/mainwindow/app/Plomar",
                  std::string("#!/usr/bin/env bash\nexec '") + QVO_PLOMAR_PROGRAM + "' \"$@\"\n");
  fs::create_directories(user / "scripts");
  fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/rev_1_2_27.lst", user / "scripts" / "two.lst");
  const fs::path working = user / GetParam().working;

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::setenv("PATH", (stubs.string() + ":" + std::getenv("PATH")).c_str(), 1);
    if (::chdir(working.c_str()) != 0) _exit(126);
    const std::string script = (clone / "tools" / "run-plomar").string();
    execl("/bin/bash", "bash", script.c_str(), GetParam().argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::optional<Geometry> window;
  PumpUntil([&] {
    window = FindWindow("Qvo ZiravOvor Plomar - two\\.lst");
    return window.has_value() || waitpid(pid, nullptr, WNOHANG) != 0;
  });
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(window) << "no window titled with two.lst";
}

INSTANTIATE_TEST_SUITE_P(Typed, RunPlomar,
                         ::testing::Values(RunPlomarCase{"InItsFolder", "scripts", "two.lst"},
                                           RunPlomarCase{"InItsParent", ".", "scripts/two.lst"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ids of the program's windows on the screen now.
std::set<std::string> ProgramWindows(pid_t pid) {
  std::set<std::string> ids;
  std::istringstream in(ProgramShell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
  std::string id;
  while (in >> id) ids.insert(id);
  return ids;
}

// Menus the program shows now (pop-up windows named after the program).
size_t OpenMenus() {
  std::istringstream in(ProgramShell("xdotool search --onlyvisible --name '^Plomar$' 2>/dev/null"));
  size_t n = 0;
  std::string id;
  while (in >> id) ++n;
  return n;
}

// A click at a point of the screen; keys then go to the window under the
// pointer (no window manager runs) or to an open menu.
void ClickAt(int x, int y) {
  ProgramShell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
  ProgramShell("xdotool click 1");
}
void Keys(const std::string& keys) { ProgramShell("xdotool key --delay 150 " + keys); }
void MoveWindow(const Geometry& g, int x, int y) {
  ProgramShell("xdotool windowmove --sync " + g.id + " " + std::to_string(x) + " " + std::to_string(y));
}

// Waits (bounded) for a window of that title.
std::optional<Geometry> WaitForWindow(const std::string& title) {
  std::optional<Geometry> window;
  PumpUntil([&] {
    window = FindWindow(title);
    return window.has_value();
  });
  return window;
}

// A script whose Block Begin is never closed: FINALIZE fails on it.
std::string UnclosedBlockScript() {
  Messages::ResetStore();
  Messages::CreatePrototypes();
  Messages::F_FrameBegin();
  Messages::F_Write();
  Messages::F_BlockBegin();
  Messages::ChannelContent = scriptfile::StoreReadOptions(0, {}).DefaultPortContents();
  Messages::iStreamCount = static_cast<int64_t>(Messages::ChannelContent.size());
  scriptfile::ScriptDocument doc;
  scriptfile::ScriptFromStore(doc);
  std::string text;
  for (const std::string& line : scriptfile::ScriptToLines(doc)) text += line + "\r\n";
  Messages::ResetStore();
  return text;
}

// Exit with the device library editor and the update window open and a
// failed FINALIZE's progress window left: after the last "No" every window
// goes and the process ends.
TEST(PlomarProgram, ExitEndsTheProgramWhateverWindowsAreOpen) {
  qvo::test::TempBase base;
  const fs::path script = base / "unclosed.lst";
  ASSERT_TRUE(platform::AtomicWrite(script, UnclosedBlockScript()));

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(QVO_PLOMAR_PROGRAM, QVO_PLOMAR_PROGRAM, script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct Reaper {
    pid_t pid;
    bool done = false;
    ~Reaper() {
      if (done) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reaper{pid};
  const std::optional<Geometry> main = WaitForWindow("Qvo ZiravOvor Plomar - unclosed\\.lst");
  ASSERT_TRUE(main) << "no main window";
  // Ready for input once its command server answers a version request.
  const fs::path served = base / "tmp" / "__PLM_status.txt";
  ASSERT_TRUE(platform::AtomicWrite(base / "tmp" / "__PLM_cmd.txt", "Version,003"));
  const bool ready = PumpUntil([&] { return fs::exists(served); });
  ASSERT_TRUE(ready) << "the program serves no command file";

  // Menus open with a click on their title (File, Edit, Tools, Help from the
  // left) and are walked with the arrow keys. New windows open over the main
  // window and are moved aside.
  const int bar = main->y + (main->h - 726) / 2;
  const auto menu = [&](int title_x, const std::string& keys) {
    const size_t before = OpenMenus();
    // A click the menu bar drops (it is rebuilt when the recent files
    // change) is given again.
    bool open = false;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
      ClickAt(main->x + title_x, bar);
      // GTK takes the keyboard before it shows a menu.
      open = PumpUntil([&] { return OpenMenus() > before; }, attempt == 4 ? ui::test::kPatienceMs : 60000);
    }
    ASSERT_TRUE(open) << "no menu at " << title_x;
    Keys(keys);
  };
  // A loaded machine can show a menu before GTK has realized its items; keys
  // sent then are dropped and the menu stays open. Such a menu is closed and
  // the walk given again.
  const auto menu_to = [&](int title_x, const std::string& keys, const std::string& title) {
    std::optional<Geometry> window;
    for (int attempt = 0; attempt < 3 && !window; ++attempt) {
      const size_t open_before = OpenMenus();
      if (attempt > 0 && open_before > 0) {
        Keys("Escape Escape Escape");
        PumpUntil([&] { return OpenMenus() == 0; });
      }
      menu(title_x, keys);
      PumpUntil(
          [&] {
            window = FindWindow(title);
            return window.has_value();
          },
          attempt == 2 ? ui::test::kPatienceMs : 60000);
    }
    return window;
  };
  // Tools > Device Library Editor
  const std::optional<Geometry> devices = menu_to(104, "Down Down Return", "Device Library Editor");
  ASSERT_TRUE(devices) << "no device library editor";
  MoveWindow(*devices, main->x + main->w + 6, 0);
  // Help > Check For Update
  const std::optional<Geometry> update = menu_to(145, "Down Down Return", "Check for Updates");
  ASSERT_TRUE(update) << "no update window";
  MoveWindow(*update, main->x + main->w + 6, 700);
  // File > Generate XML Script (FINALIZE) fails on the open Block Begin; its
  // progress window stays with the error.
  const std::optional<Geometry> steps = menu_to(20, "Up Up Up Return", "Finalization Steps");
  ASSERT_TRUE(steps) << "no progress window";
  MoveWindow(*steps, 0, main->y + main->h + 6);
  // An edit, so that Exit asks whether to save: Edit > Delete on the first
  // operation.
  ClickAt(main->x + 300, main->y + (main->h - 726) + 135);
  menu(60, "Down Down Down Down Return");

  // File > Exit, then "No" to the save question.
  const std::set<std::string> before = ProgramWindows(pid);
  menu(20, "Up Return");
  std::optional<Geometry> question;
  PumpUntil([&] {
    for (const std::string& id : ProgramWindows(pid)) {
      if (before.count(id)) continue;
      question = Geometry{id};
      std::istringstream lines(ProgramShell("xdotool getwindowgeometry --shell " + id));
      std::string line;
      while (std::getline(lines, line)) {
        if (line.rfind("X=", 0) == 0) question->x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) question->y = std::stoi(line.substr(2));
        if (line.rfind("WIDTH=", 0) == 0) question->w = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) question->h = std::stoi(line.substr(7));
      }
    }
    return question.has_value();
  });
  ASSERT_TRUE(question) << "no save question";
  ProgramShell("xdotool mousemove --sync " + std::to_string(question->x + question->w / 2) + " " +
               std::to_string(question->y + question->h / 2) + " key alt+n");
  // The process ends by itself, soon after the answer (bounded wait).
  int status = 0;
  pid_t ended = 0;
  const auto answered = std::chrono::steady_clock::now();
  qvo::test::WaitUntil([&] { return (ended = waitpid(pid, &status, WNOHANG)) != 0; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count();
  ASSERT_EQ(ended, pid) << "the program still runs " << seconds << " s after the last No";
  reaper.done = true;
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A fresh base folder has no tmp: the program makes it, so an automation
// program can drive it by its command file alone.
TEST(PlomarProgram, OnAFreshBaseFolderServesItsCommandFile) {
  qvo::test::TempBase base;
  fs::remove_all(base / "tmp");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(QVO_PLOMAR_PROGRAM, QVO_PLOMAR_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  const fs::path tmp = base / "tmp";
  const bool made = PumpUntil([&] { return fs::is_directory(tmp); });
  std::string answer;
  if (made) {
    {
      std::FILE* f = std::fopen((tmp / "__PLM_cmd.part").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("Version,003\r\n", f);
      std::fclose(f);
    }
    fs::rename(tmp / "__PLM_cmd.part", tmp / "__PLM_cmd.txt");
    PumpUntil([&] {
      return fs::exists(tmp / "__PLM_status.txt") && !fs::exists(tmp / "__PLM_busy.txt") &&
             !fs::exists(tmp / "__PLM_cmd.txt");
    });
    std::vector<std::string> lines;
    if (platform::ReadLines(tmp / "__PLM_status.txt", lines) && !lines.empty()) answer = lines[0];
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(made) << "no tmp folder below the base folder";
  EXPECT_EQ(answer, "66084");
}
#endif

}  // namespace
}  // namespace plomar::mainwindow::test
