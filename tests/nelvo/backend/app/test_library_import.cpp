// The library import reads every ".ie" and ".val" file of the library folder
// into its tables and nothing else.
#include "nelvo/backend/app/library_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace fs = std::filesystem;

TEST(LibraryImport, ReadsIeAndValFilesOfTheLibraryFolder) {
  qvo::test::TempBase base;
  const fs::path libs = base.path() / "vmt" / "libs";
  fs::create_directories(libs / "sub.ie");
  ASSERT_TRUE(platform::AtomicWrite(libs / "b.ie", "bee"));
  ASSERT_TRUE(platform::AtomicWrite(libs / "A.IE", "ay"));
  ASSERT_TRUE(platform::AtomicWrite(libs / "c.val", "see"));
  ASSERT_TRUE(platform::AtomicWrite(libs / "d.txt", "no"));
  ASSERT_TRUE(platform::AtomicWrite(libs / "e.value", "no"));
  const nelvo::LibraryTables& tables = nelvo::ImportLibraries();
  ASSERT_EQ(tables.ie.size(), 2u);
  EXPECT_EQ(tables.ie[0].path, libs / "A.IE");
  EXPECT_EQ(tables.ie[0].bytes, "ay");
  EXPECT_EQ(tables.ie[1].bytes, "bee");
  ASSERT_EQ(tables.val.size(), 1u);
  EXPECT_EQ(tables.val[0].bytes, "see");
  EXPECT_EQ(&nelvo::ImportedLibraries(), &tables);

  // A folder that is gone leaves empty tables, not the earlier ones.
  fs::remove_all(libs);
  EXPECT_TRUE(nelvo::ImportLibraries().ie.empty());
  EXPECT_TRUE(nelvo::ImportedLibraries().val.empty());
}
