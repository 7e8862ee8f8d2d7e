#pragma once
// Fixture of the export tests: a fresh base folder, the settings of one
// export, and its output file read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/export/export_settings.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {

class ExportTest : public ::testing::Test {
 protected:
  ExportTest() : out_((base_.path() / "out.csv").string()) { settings_.path = out_; }

  std::filesystem::path Tmp() const { return base_.path() / "tmp"; }
  // The program's lines at the head of each file.
  ExportHeader header_{"Kestrix Ver. 1.43 29-10-2017", "", ""};
  std::string Output() const { return platform::ReadFile(out_).value_or("<missing>"); }
  // The lines that are no comments.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const std::string& line : platform::SplitLines(Output())) {
      if (!line.empty() && line[0] != ';') rows.push_back(line);
    }
    return rows;
  }

  qvo::test::TempBase base_;
  ExportSettings settings_;
  std::string out_;
};

}  // namespace nelvo::test
