/*
 * Switches the selected item by its integer code. SelectItem runs the leave action of the previous
 * code, settles the code in force through the sub-item memory, runs the enter action and only then
 * stores the result in previous_, which the next call compares against.
 */
#include "nelvo/backend/views/monitor/monitor_items.h"

#include <initializer_list>

namespace nelvo::views {

int ItemRow(int code) {
  for (int view : {kItemStatistics, kItemScript, kItemFrameView, kItemList, kItemPortDetail})
    if (code & view) return code == view ? view : 0;
  if (code & kItemExtended) return code >= kItemHardware && code <= kItemGpiConfig && (code & 0xFF) == 0 &&
                                           (code & 0xFF0000) == 0
                                       ? code
                                       : 0;
  const int plain = code & 0xFFFF;
  if (plain >= kItemRegisterList && plain <= kItemOverviewGrid) return plain;
  return 0;
}

// The low byte is stored only when code and previous_ agree in all higher bits. On arrival from
// another group the requested low byte gives way to the remembered one: after 0x400, 0x402 and
// 0x100, selecting 0x401 yields 0x402.
int MonitorItems::ApplyMemory(int code, int table[8]) {
  const int g = (code >> 8) & 7;
  if (((code ^ previous_) & ~0xFF) == 0) {
    table[g] = code & 0xFF;
    return code;
  }
  return (code & ~0xFF) | (table[g] & 0xFF);
}

int MonitorItems::SelectItem(int code, ItemActions* actions) {
  current_ = code;
  // Reselecting the code in force skips Leave but still reaches Enter.
  if (code != previous_ && actions != nullptr) {
    if (const int row = ItemRow(previous_)) actions->Leave(row);
  }
  auto enter = [&](int c) {
    if (actions == nullptr) return;
    if (const int row = ItemRow(c)) actions->Enter(row);
  };
  if (code & kItemStatistics) {
    enter(code);
    statistics_ = code;
  } else if (code & kItemScript) {
    enter(code);
    script_ = code;
  } else if (code & kItemFrameView) {
    enter(code);
    frame_ = code;
  } else if (code & kItemList) {
    enter(code);
    list_ = code;
  } else if (code & kItemPortDetail) {
    enter(code);
  } else if (code & kItemExtended) {
    current_ = ApplyMemory(code, extendedSub_);
    extended_ = current_;
    enter(current_);
  } else {
    current_ = ApplyMemory(code, plainSub_);
    plain_ = current_;
    enter(current_);
  }
  previous_ = current_;
  return current_;
}

}  // namespace nelvo::views
