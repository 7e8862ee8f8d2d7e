#pragma once
// A template folder and a target folder in a fresh base folder, template
// scripts written from operations, and a host that loads a copy into the
// store and writes its XML as the main window would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/files/script_file.h"
#include "plomar/generation/automator.h"
#include "plomar/script/scriptfile_store.h"
#include "tests/plomar/generation/generation_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar::test {

namespace fs = std::filesystem;

// Records the steps; loads copies into the store and writes their XML.
struct StoreHost : generation::AutomatorHost {
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  bool GenerateXml() override { return generateXml; }
  bool LoadCopy(const fs::path& copy) override {
    steps.push_back("load " + copy.filename().string());
    scriptfile::ScriptDocument doc;
    scriptfile::ScriptFromStore(doc);
    const scriptfile::LoadResult r = scriptfile::LoadScriptFile(&copy, doc, scriptfile::StoreReadOptions(0, {}));
    if (r.Result != 0 || r.HeaderOnly) return false;
    scriptfile::ScriptToStore(std::move(doc));
    return true;
  }
  std::string WriteXml(const fs::path& xml) override {
    steps.push_back("xml " + xml.filename().string());
    std::string why;
    results.push_back(generation::WriteStoreScriptXml(xml, {}, {}, {}, &why));
    failures.push_back(why);
    return results.back() == 0 ? std::string() : (why.empty() ? "code " + std::to_string(results.back()) : why);
  }
  void ShowFailures(const std::string& text) override { shownFailures.push_back(text); }
  void EndRun() override {
    steps.push_back("end");
    Messages::ResetStore();
  }
  bool generateXml = false;  // the XML option's box
  std::vector<std::string> statuses;
  std::vector<std::string> steps;
  std::vector<int> results;
  std::vector<std::string> failures;
  std::vector<std::string> shownFailures;
};

// The script text of the operations `build` puts into an empty store, with
// the given script variables, as the script writer writes it; the store is
// left empty.
inline std::string ScriptTextOf(const std::function<void()>& build, const std::string& scriptVar = {}) {
  Messages::ResetStore();
  Messages::CreatePrototypes();
  build();
  // The two port contents every new script has.
  Messages::ChannelContent = scriptfile::StoreReadOptions(0, {}).DefaultPortContents();
  Messages::iStreamCount = static_cast<int64_t>(Messages::ChannelContent.size());
  scriptfile::ScriptDocument doc;
  scriptfile::ScriptFromStore(doc);
  doc.ScriptVar = scriptVar;
  std::string text;
  for (const std::string& line : scriptfile::ScriptToLines(doc)) text += line + "\r\n";
  Messages::ResetStore();
  return text;
}

// A script of one frame with a WRITE whose values are the given texts (tags
// stand where values do).
inline std::string TemplateScript(const std::string& device, const std::string& reg, const std::string& data) {
  return ScriptTextOf([&] {
    Messages::F_FrameBegin();
    Messages::F_Write();
    Messages::EventList[1].ParameterValue[0] = device;
    Messages::EventList[1].ParameterValue[1] = reg;
    Messages::EventList[1].ParameterValue[2] = data;
  });
}

class AutomatorTest : public GenerationTest {
 protected:
  void SetUp() override {
    GenerationTest::SetUp();
    fs::create_directories(templates_);
    fs::create_directories(target_);
    generation::SetDefaultAutomatorTable();
    host_ = std::make_shared<StoreHost>();
  }
  static void Write(const fs::path& file, const std::string& text) { ASSERT_TRUE(platform::AtomicWrite(file, text)); }
  // The settings of the folders, with the host's XML option set.
  generation::AutomatorSettings Settings(bool xml) {
    Module1::TemplateDir = templates_;
    Module1::TargetDir = target_;
    Module1::TemplateDirItemCount = generation::FolderItemCount(templates_);
    host_->generateXml = xml;
    return generation::TakeAutomatorSettings();
  }

  qvo::test::TempBase base_;
  fs::path templates_ = base_ / "templates";
  fs::path target_ = base_ / "out";
  std::shared_ptr<StoreHost> host_;
};

}  // namespace plomar::test
