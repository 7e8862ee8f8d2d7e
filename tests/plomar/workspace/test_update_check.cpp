// The update version text read strictly, the version comparison and the
// update address setting.
#include <string>

#include "plomar/workspace/update_check.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

// Every line, the last included, is ended by eol, so one set of values can be read under both line
// ends. An empty sha leaves out the [SHA256] marker as well as its value. The fix line contains
// "[x]" so that each text built here also shows that a bracket after the last header is content,
// not a marker.
std::string Text(const std::string& version, const std::string& eol = "\n", const std::string& sha = "") {
  std::string t = "[Path]" + eol + "https://dl.example.test/rel/" + eol + "[Name]" + eol + "Plomar_1.zip" + eol;
  if (!sha.empty()) t += "[SHA256]" + eol + sha + eol;
  return t + "[Version]" + eol + version + eol + "[Feature]" + eol + "New list" + eol + "Faster save" + eol +
         "[BugFix:]" + eol + "Crash on [x] fixed" + eol;
}

TEST(UpdateText, CleanValuesWithEitherLineEnd) {
  // The list holds character pointers and eol becomes a std::string on each pass. A failure prints
  // its size, 1 or 2, because the characters themselves would not be readable in the message.
  for (const std::string eol : {"\n", "\r\n"}) {
    const auto u = ReadUpdateText(Text("1.2.37", eol));
    ASSERT_TRUE(u) << eol.size();
    EXPECT_EQ(u->path, "https://dl.example.test/rel/");
    EXPECT_EQ(u->name, "Plomar_1.zip");
    EXPECT_EQ(u->version, "1.2.37");
    EXPECT_EQ(u->number, (Version{1, 2, 37}));
    // Lines of a block are joined with "\n" and end with one, whichever line end the text used, so
    // no "\r" may be left in the value.
    EXPECT_EQ(u->features, "New list\nFaster save\n");
    EXPECT_EQ(u->fixes, "Crash on [x] fixed\n");
    EXPECT_EQ(u->sha256, "");
    EXPECT_EQ(ArchiveAddress(*u), "https://dl.example.test/rel/Plomar_1.zip");
  }
  // The hash is given in upper case and expected in lower case. The version after it must still be
  // found, since the optional block sits between [Name] and [Version].
  const std::string sha(64, 'A');
  const auto u = ReadUpdateText(Text("1.2.37", "\r\n", sha));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->sha256, std::string(64, 'a'));
  EXPECT_EQ(u->version, "1.2.37");
}

// Replies that are not a version text are refused whole.
TEST(UpdateText, RefusedReplies) {
  std::string big = Text("1.2.37");
  // The text before the padding is valid and the padding lands under the last header, where free
  // text is allowed. Its length alone is therefore what gets it refused.
  big += std::string(1024 * 1024, 'x');
  struct Case {
    const char* what;
    std::string text;
  };
  // Most rows break one thing in a text that would otherwise be read, so a row that fails points
  // at one rule. A "[" is refused in the path and in the version, unlike in the fixes. The huge
  // part, 12345678901, does not fit in 32 bits and must be refused rather than wrapped to some
  // smaller number.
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
  // All rows are compared with 1.2.36. 1.1.136 and 1.1.200 have a larger last number but a smaller
  // minor, so they are older. 1.10.0 is newer because 10 > 2, while a comparison as text would put
  // "1.10" before "1.2". An equal version gets the up to date line and an older one an empty
  // message. The newer rows carry the not verified message because Text() is called without a
  // hash. data() drops the length, so that constant has to end in a null character.
  const Case cases[] = {
      {"1.2.36", false, "Your software\nis up to date"},
      {"1.2.37", true, kArchiveNotVerified.data()},
      {"1.3.0", true, kArchiveNotVerified.data()},
      {"1.2.35", false, ""},
      {"0.9.99", false, ""},
      {"1.1.136", false, ""},
      {"1.1.200", false, ""},
      {"2.0.0", true, kArchiveNotVerified.data()},
      {"1.10.0", true, kArchiveNotVerified.data()},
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

// A newer version is offered only for an https folder, a plain zip name and
// a [SHA256] that can be checked; the message line says why it is not, and
// that an archive without a [SHA256] is not verified.
TEST(UpdateText, DownloadOffered) {
  const std::string sha(64, 'b');
  struct Case {
    const char* path;
    const char* name;
    std::string sha256;
    bool offered;
    std::string_view message;
  };
  // The address is judged first: the ftp row has no hash, yet its message is about https. The name
  // needs something before ".zip", in either case of letters, and no path separator. The hash
  // needs exactly 64 hex digits: 63 and 65 characters fail on length, and 63 plus "g" has the
  // right length but a wrong digit. A missing hash does not stop the offer, it just changes the
  // message.
  const Case cases[] = {
      {"https://a.test/r/", "P.zip", "", true, kArchiveNotVerified},
      {"https://other.test/x/", "P.ZIP", sha, true, ""},
      {"http://a.test/r/", "P.zip", sha, false, kArchiveNotHttps},
      {"ftp://a.test/r/", "P.zip", "", false, kArchiveNotHttps},
      {"https://a.test/r/", "P.exe", sha, false, kArchiveOddName},
      {"https://a.test/r/", "../P.zip", "", false, kArchiveOddName},
      {"https://a.test/r/", "a/P.zip", "", false, kArchiveOddName},
      {"https://a.test/r/", "a\\P.zip", "", false, kArchiveOddName},
      {"https://a.test/r/", ".zip", "", false, kArchiveOddName},
      {"https://a.test/r/", "P.zip", std::string(63, 'a'), false, kArchiveBadSha256},
      {"https://a.test/r/", "P.zip", std::string(63, 'a') + "g", false, kArchiveBadSha256},
      {"https://a.test/r/", "P.zip", std::string(65, 'a'), false, kArchiveBadSha256},
  };
  for (const Case& c : cases) {
    std::string text = std::string("[Path]\n") + c.path + "\n[Name]\n" + c.name + "\n";
    if (!c.sha256.empty()) text += "[SHA256]\n" + c.sha256 + "\n";
    // 1.3.0 is newer than the 1.2.36 used below, so the address, the name and the hash alone
    // decide the result.
    text += "[Version]\n1.3.0\n[Feature]\nx\n[BugFix:]\ny\n";
    const auto u = ReadUpdateText(text);
    // A bad address, name or hash does not make the text unreadable. Reading succeeds for each
    // row, and the refusal comes from CompareVersions.
    ASSERT_TRUE(u) << c.path << c.name << c.sha256;
    const UpdateView v = CompareVersions(*u, {1, 2, 36});
    EXPECT_EQ(v.download, c.offered) << c.path << c.name << c.sha256;
    EXPECT_EQ(v.message, c.message) << c.path << c.name << c.sha256;
    // A hash that cannot be used is never handed to the download.
    if (u->sha256Bad) {
      EXPECT_EQ(v.sha256, "");
    }
  }
  // The same refusals say nothing when the version is not newer.
  const auto same = ReadUpdateText("[Path]\nhttp://a/\n[Name]\nP.zip\n[SHA256]\nxyz\n[Version]\n1.2.36\n[F]\nx\n[B]\ny\n");
  ASSERT_TRUE(same);
  EXPECT_EQ(CompareVersions(*same, {1, 2, 36}).message, "Your software\nis up to date");
}

class UpdateSettingTest : public WorkspaceTest {};

TEST_F(UpdateSettingTest, AddressEmptyByDefaultAndHttpsOnly) {
  // The default can be seen only before the first write below, so these two checks have to come
  // first.
  EXPECT_EQ(ReadUpdateServer(), "");
  EXPECT_EQ(UpdateTextAddress(ReadUpdateServer()), "") << "no address: the check is off";
  ASSERT_TRUE(WriteUpdateServer("https://updates.example.test/"));
  EXPECT_EQ(ReadUpdateServer(), "https://updates.example.test/");
  // The stored address ends in a slash and the next one does not, and both must give a single
  // slash before "tools".
  EXPECT_EQ(UpdateTextAddress(ReadUpdateServer()), "https://updates.example.test/tools/ZiravOvor_Plomar.txt");
  // The scheme is recognised in any case of letters, and it and the port are passed on as written.
  EXPECT_EQ(UpdateTextAddress("HTTPS://h.test:8443"), "HTTPS://h.test:8443/tools/ZiravOvor_Plomar.txt");
  EXPECT_EQ(UpdateTextAddress("http://updates.example.test"), "");
  // An address without a host, or with a space in it, gives the same empty result as no address at
  // all.
  EXPECT_EQ(UpdateTextAddress("https://"), "");
  EXPECT_EQ(UpdateTextAddress("https://a b"), "");
}

}  // namespace
}  // namespace plomar::workspace::test
