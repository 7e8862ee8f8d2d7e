#pragma once
// The start and end of a test of one analyzer page of the trace parser: the
// scripted dialogs and menus, the pages installed, the parser open on that
// page; and the controls and messages the tests read.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"

namespace plomar::test {

class ParserPageTest : public ::testing::Test {
 protected:
  // Installs the pages, opens the parser and shows analyzer page `tab`.
  void OpenParser(int tab, std::initializer_list<void (*)()> installs) {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    viewers::Hooks() = {};
    Module1::ResetGlobals();
    for (int i = 0; i < 257; ++i) Module1::ColorSet[static_cast<size_t>(i)] = MakeColor(i, 100, 200);
    for (void (*install)() : installs) install();
    w_ = &viewers::KtrParserWindow();
    EXPECT_TRUE(ui::test::PumpUntil([this] { return w_->IsVisible(); }));
    w_->TabPanelAnalyzer().SetValue(tab);
    EXPECT_TRUE(ui::test::Drawn(w_->TabPanelAnalyzer().Widget()));
  }
  void TearDown() override {
    CloseParserAndReset();
    Module1::ResetGlobals();
  }
  TraceModel& M() { return w_->Model(); }
  ui::PopupMenu& Popup(const char* name) { return *w_->FindAs<ui::PopupMenu>(name); }
  std::string Text(const char* name) { return w_->FindAs<ui::Label>(name)->Text(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }

  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  qvo::test::TempBase base_;
  viewers::KtrParser* w_ = nullptr;
};

}  // namespace plomar::test
