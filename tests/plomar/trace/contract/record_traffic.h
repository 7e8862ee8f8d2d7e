#pragma once
// Plays a traffic XML on the analyzer and saves what it recorded, through
// the automation library only.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/services.h"
#include "tests/support/ardix_client.h"

namespace plomar::test {

// Opens the unit, compiles `xml`, records while the analyzer's unit plays it
// to the end and saves the trace as `saved` (".ktr" is added).
inline void RecordTraffic(qvo::test::ArdixClient& ardix, const qvo::test::NelvoProcess& nelvo,
                          const std::filesystem::path& xml, const std::filesystem::path& saved) {
  using qvo::test::Until;
  ASSERT_EQ(Until(ardix.version, 323), 323);
  ASSERT_EQ(ardix.open(), 0);
  ASSERT_EQ(Until(ardix.connected, 0), 0);
  ASSERT_EQ(ardix.hw_set(1800, 1800, 0, 3072000, 0, 0, 0, 0, 3300), 0);
  ASSERT_EQ(ardix.load_xml(xml.string().c_str()), 0);
  std::filesystem::path tg = xml;
  tg.replace_extension("tg");
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return platform::Exists(tg); }))
      << platform::ReadFile(xml.parent_path() / "import_error.txt").value_or("");

  ASSERT_EQ(ardix.record_start(), 0);
  ASSERT_EQ(Until(ardix.action_status, 1), 1);
  const int ends = nelvo.GeneratorEnds();
  ASSERT_EQ(Until(ardix.play, 0), 0);  // busy until the compile is done
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return nelvo.GeneratorEnds() > ends; }));
  ASSERT_EQ(ardix.record_stop(), 0);
  ASSERT_EQ(Until(ardix.action_status, 0), 0);
  ASSERT_EQ(Until([&] { return ardix.save_ktr(saved.string().c_str()); }, 0), 0);
}

}  // namespace plomar::test
