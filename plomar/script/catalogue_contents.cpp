/*
 * Appends stream definitions to ChannelContent and shows each one as a row when there is a view.
 * The F_ functions choose the name, count and setup rows, and AddContent does the work under the
 * store lock. iStreamCount serves as the index of the next row, so the list, the rows and the
 * counter have to change together, as they do in ResetChannelContents.
 */
#include <mutex>
#include <string>

#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"

namespace plomar::Messages {

namespace {

constexpr const char* kChannelNames[8] = {"Channel 1 (Ch1)", "Channel 2 (Ch2)", "Channel 3 (Ch3)", "Channel 4 (Ch4)",
                                          "Channel 5 (Ch5)", "Channel 6 (Ch6)", "Channel 7 (Ch7)", "Channel 8 (Ch8)"};

struct Setup {
  const char* name;
  const char* value;
};

// With setups, which must point to four entries, the layout is stream at 0, lane at 1, channels at
// 2 to 9 and setups at 10 to 13, hence the count of 14. A null setups leaves just the first two,
// so the count must be 2.
void AddContent(const char* name, int64_t count, const Setup* setups, bool plainRow) {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  ChannelContent.emplace_back();
  Content& c = ChannelContent.back();
  c.Name = name;
  c.ParameterCount = count;
  auto row = [&c](size_t i, const char* n, const char* v) {
    c.ParameterName[i] = n;
    c.ParameterValue[i] = v;
    c.ParameterEdit[i] = 1;
  };
  row(0, "Stream Definition (S)", "None");
  row(1, "Data Lane (L)", "0 - Primary Data Lane 0");
  if (setups != nullptr) {
    for (size_t k = 0; k < 8; ++k) row(2 + k, kChannelNames[k], "0 - Deactivate");
    for (size_t k = 0; k < 4; ++k) row(10 + k, setups[k].name, setups[k].value);
  }

  if (ScriptView* view = View()) {
    AddEntryRow(view->StreamRows(), !plainRow, iStreamCount, 1, c.Name, c.Summary());
  }
  // Raised only after the row has used the old value as its index.
  ++iStreamCount;
}

constexpr Setup kInputSetups[4] = {{"SDI1 Setup (SDI1)", "0 - Ch1=SDI1.A & Ch2=SDI1.B"},
                                   {"SDI2 Setup (SDI2)", "0 - Ch3=SDI2.A & Ch4=SDI2.B"},
                                   {"SDI3 Setup (SDI3)", "0 - Ch5=SDI3.A & Ch6=SDI3.B"},
                                   {"SDI4 Setup (SDI4)", "0 - Ch7=SDI4.A & Ch8=SDI4.B"}};
constexpr Setup kOutputSetups[4] = {{"SDO1 Setup (SDO1)", "0 - Ch1 & Ch2 DDR"},
                                    {"SDO2 Setup (SDO2)", "0 - Ch3 & Ch4 DDR"},
                                    {"SDO3 Setup (SDO3)", "0 - Ch5 & Ch6 DDR"},
                                    {"SDO4 Setup (SDO4)", "0 - Ch7 & Ch8 DDR"}};

}  // namespace

void F_SetInPort(int64_t flgPlainRow) { AddContent("Set PDM Input Port", 14, kInputSetups, flgPlainRow != 0); }

void F_SetOutPort(int64_t flgPlainRow) { AddContent("Set PDM Output Port", 14, kOutputSetups, flgPlainRow != 0); }

void F_AddStream() { AddContent("Set TG Stream", 2, nullptr, false); }

void ResetChannelContents() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  ChannelContent.clear();
  if (ScriptView* view = View()) {
    ListRows& rows = view->StreamRows();
    while (rows.RowCount() > 0) rows.RemoveRow(rows.RowCount() - 1);
  }
  // Must be zero before the two ports are added, so that they get indexes 0 and 1.
  iStreamCount = 0;
  F_SetInPort(0);
  F_SetOutPort(0);
}

}  // namespace plomar::Messages
