#include <gtest/gtest.h>

#include <future>

#include "nelvo/backend/app/settings_update_check.h"
#include "tests/nelvo/backend/app/test_settings_update_server.h"

namespace s = nelvo::settings;

TEST(UpdateCheck, TitleFromReply) {
  struct Case {
    const char* reply;
    const char* title;
  };
  const Case cases[] = {
      {"", "Kestrix Ver. 1.43 29-10-2017 "},
      {"junk", "Kestrix Ver. 1.43 29-10-2017 "},
      {"0143", "Kestrix Ver. 1.43 29-10-2017 "},
      {"0150\r\n", "Kestrix Ver. 1.43 29-10-2017  - New version 1.50 available in the member area at http://w"},
      {"0205", "Kestrix Ver. 1.43 29-10-2017  - New version 2.5 available in the member area at http://w"},
      {"99999", "Kestrix Ver. 1.43 29-10-2017  - New version 99.99 available in the member area at http://w"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s::BuildTitle(s::ParseVersionReply(c.reply), "http://w"), c.title) << c.reply;
  }
}

using nelvo::update_test::LoopbackServer;

TEST(UpdateCheck, FetchesVersionInBackground) {
  LoopbackServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n0150\r\n");
  s::UpdateCheck check;
  std::promise<unsigned> got;
  ASSERT_TRUE(check.Start(server.Url(), 5000, [&](unsigned v) { got.set_value(v); }));
  EXPECT_EQ(got.get_future().get(), 150u);
}

// A host name is looked up, not only a numeric address.
TEST(UpdateCheck, HostNameIsResolved) {
  LoopbackServer server("HTTP/1.1 200 OK\r\n\r\n0205");
  EXPECT_EQ(s::HttpGet(server.Url("localhost"), 5000), "0205");
}

TEST(UpdateCheck, FailuresGiveZero) {
  LoopbackServer not_found("HTTP/1.0 404 Not Found\r\n\r\n0150");
  EXPECT_EQ(s::HttpGet(not_found.Url(), 5000), "");
  EXPECT_EQ(s::HttpGet("ftp://127.0.0.1/x", 100), "");
  EXPECT_EQ(s::HttpGet("http:///x", 100), "");

  // A server that never answers: the time-out ends the wait.
  LoopbackServer silent("", false);
  EXPECT_EQ(s::HttpGet(silent.Url(), 200), "");
  silent.Release();
}

TEST(UpdateCheck, EmptyAddressStartsNothing) {
  s::UpdateCheck check;
  bool called = false;
  EXPECT_FALSE(check.Start("", 100, [&](unsigned) { called = true; }));
  EXPECT_FALSE(called);
}
