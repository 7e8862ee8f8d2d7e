#pragma once
// A fresh base folder and program folder, with Module1's globals reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/workspace/workspace_files.h"
#include "tests/support/temp_base.h"

namespace plomar::workspace::test {

class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    std::filesystem::create_directories(program());
    SetProgramFolder(program());
  }
  void TearDown() override {
    SetProgramFolder({});
    Module1::ResetGlobals();
  }
  std::filesystem::path program() const { return base_ / "program"; }
  std::filesystem::path tmp() const { return base_ / "tmp"; }
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    platform::ReadLines(file, lines);
    return lines;
  }

  qvo::test::TempBase base_;
};

}  // namespace plomar::workspace::test
