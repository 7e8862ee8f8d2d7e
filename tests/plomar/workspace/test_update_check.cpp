// The update version text read strictly, the version comparison and the
// update address setting.
#include <string>

#include "plomar/workspace/update_check.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

std::string Text(const std::string& version, const std::string& eol = "\n", const std::string& sha = "") {
  std::string t = "[Path]" + eol + "https://dl.example.test/rel/" + eol + "[Name]" + eol + "Plomar_1.zip" + eol;
  if (!sha.empty()) t += "[SHA256]" + eol + sha + eol;
  return t + "[Version]" + eol + version + eol + "[Feature]" + eol + "New list" + eol + "Faster save" + eol +
         "[BugFix:]" + eol + "Crash on [x] fixed" + eol;
}

TEST(UpdateText, CleanValuesWithEitherLineEnd) {
  for (const std::string eol : {"\n", "\r\n"}) {
    const auto u = ReadUpdateText(Text("1.2.37", eol));
    ASSERT_TRUE(u) << eol.size();
    EXPECT_EQ(u->path, "https://dl.example.test/rel/");
    EXPECT_EQ(u->name, "Plomar_1.zip");
    EXPECT_EQ(u->version, "1.2.37");
    EXPECT_EQ(u->number, (Version{1, 2, 37}));
    EXPECT_EQ(u->features, "New list\nFaster save\n");
    EXPECT_EQ(u->fixes, "Crash on [x] fixed\n");
    EXPECT_EQ(u->sha256, "");
    EXPECT_EQ(ArchiveAddress(*u), "https://dl.example.test/rel/Plomar_1.zip");
  }
  const std::string sha(64, 'A');
  const auto u = ReadUpdateText(Text("1.2.37", "\r\n", sha));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->sha256, std::string(64, 'a'));
  EXPECT_EQ(u->version, "1.2.37");
}

// Replies that are not a version text are refused whole.
TEST(UpdateText, RefusedReplies) {
  std::string big = Text("1.2.37");
  big += std::string(1024 * 1024, 'x');
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"1 MB", big},
      {"an error page", "<html><body>404 Not Found</body></html>"},
      {"no [Name]", "[Path]\nhttps://a/\n[Version]\n1.2.37\n[Feature]\nx\n[BugFix:]\ny\n"},
      {"no [Version]", "[Path]\nhttps://a/\n[Name]\na.zip\n[Feature]\nx\n[BugFix:]\ny\n"},
      {"markers out of order", "[Name]\na.zip\n[Path]\nhttps://a/\n[Version]\n1.2.37\n[Feature]\nx\n[BugFix:]\ny\n"},
      {"no fixes header", "[Path]\nhttps://a/\n[Name]\na.zip\n[Version]\n1.2.37\n[Feature]\nx\n"},
      {"a [ inside a value", "[Path]\nhttps://a/[x]/\n[Name]\na.zip\n[Version]\n1.2.37\n[Feature]\nx\n[BugFix:]\ny\n"},
      {"a [ inside the version", Text("1.2[.37")},
      {"an empty value", "[Path]\n\n[Name]\na.zip\n[Version]\n1.2.37\n[Feature]\nx\n[BugFix:]\ny\n"},
      {"37b", Text("1.2.37b")},
      {"two numbers", Text("1.2")},
      {"an empty part", Text("1..37")},
      {"four numbers", Text("1.2.3.4")},
      {"a huge part", Text("1.2.12345678901")},
      {"a short hash", Text("1.2.37", "\n", std::string(63, 'a'))},
      {"a hash that is not hex", Text("1.2.37", "\n", std::string(63, 'a') + "g")},
      {"a lone CR line end", "[Path]\rhttps://a/\r[Name]\ra.zip\r[Version]\r1.2.37\r[Feature]\rx\r[BugFix:]\ry\r"},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadUpdateText(c.text)) << c.what;
}

// The comparison takes major, minor and bug as numbers in that order.
TEST(UpdateText, Comparison) {
  struct Case {
    const char* available;
    bool download;
    const char* message;
  };
  const Case cases[] = {
      {"1.2.36", false, "Your software\nis up to date"},
      {"1.2.37", true, ""},
      {"1.3.0", true, ""},
      {"1.2.35", false, ""},
      {"0.9.99", false, ""},
      {"1.1.136", false, ""},
      {"1.1.200", false, ""},
      {"2.0.0", true, ""},
      {"1.10.0", true, ""},
  };
  for (const Case& c : cases) {
    const auto u = ReadUpdateText(Text(c.available));
    ASSERT_TRUE(u) << c.available;
    const UpdateView v = CompareVersions(*u, {1, 2, 36});
    EXPECT_EQ(v.current, "1.2.36");
    EXPECT_EQ(v.available, c.available);
    EXPECT_EQ(v.download, c.download) << c.available;
    EXPECT_EQ(v.message, c.message) << c.available;
    EXPECT_EQ(v.features, "New list\nFaster save\n");
  }
}

// A newer version is offered only for an https folder and a plain zip name.
TEST(UpdateText, DownloadOffered) {
  struct Case {
    const char* path;
    const char* name;
    bool offered;
  };
  const Case cases[] = {
      {"https://a.test/r/", "P.zip", true},    {"https://other.test/x/", "P.ZIP", true},
      {"http://a.test/r/", "P.zip", false},    {"ftp://a.test/r/", "P.zip", false},
      {"https://a.test/r/", "P.exe", false},   {"https://a.test/r/", "../P.zip", false},
      {"https://a.test/r/", "a/P.zip", false}, {"https://a.test/r/", "a\\P.zip", false},
      {"https://a.test/r/", ".zip", false},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string("[Path]\n") + c.path + "\n[Name]\n" + c.name + "\n[Version]\n1.3.0\n[Feature]\nx\n[BugFix:]\ny\n";
    const auto u = ReadUpdateText(text);
    ASSERT_TRUE(u) << c.path << c.name;
    const UpdateView v = CompareVersions(*u, {1, 2, 36});
    EXPECT_EQ(v.download, c.offered) << c.path << c.name;
    EXPECT_EQ(v.archiveAddress.empty(), !c.offered) << c.path << c.name;
  }
}

class UpdateSettingTest : public WorkspaceTest {};

TEST_F(UpdateSettingTest, AddressEmptyByDefaultAndHttpsOnly) {
  EXPECT_EQ(ReadUpdateServer(), "");
  EXPECT_EQ(UpdateTextAddress(ReadUpdateServer()), "") << "no address: the check is off";
  ASSERT_TRUE(WriteUpdateServer("https://updates.example.test/"));
  EXPECT_EQ(ReadUpdateServer(), "https://updates.example.test/");
  EXPECT_EQ(UpdateTextAddress(ReadUpdateServer()), "https://updates.example.test/tools/ZiravOvor_Plomar.txt");
  EXPECT_EQ(UpdateTextAddress("HTTPS://h.test:8443"), "HTTPS://h.test:8443/tools/ZiravOvor_Plomar.txt");
  EXPECT_EQ(UpdateTextAddress("http://updates.example.test"), "");
  EXPECT_EQ(UpdateTextAddress("https://"), "");
  EXPECT_EQ(UpdateTextAddress("https://a b"), "");
}

}  // namespace
}  // namespace plomar::workspace::test
