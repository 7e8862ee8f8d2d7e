/*
 * Copies the script out of the shared store into a document, moves a document back in, and
 * prepares the options for reading a script file. Both transfers and the default port builder hold
 * the store's lock, so code that takes the same lock does not meet lists and counts half changed.
 * The reader gets its prototypes, replacement tags and callbacks from StoreReadOptions.
 */
#include "plomar/script/scriptfile_store.h"

#include <memory>
#include <mutex>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"

namespace plomar::scriptfile {

void ScriptFromStore(ScriptDocument& doc) {
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  // A negative count is taken as 0 and one above the list size is cut to it: a count of 5 over 3
  // events copies 3, so the end iterator stays inside the list.
  const size_t events = static_cast<size_t>(std::max<int64_t>(0, Messages::EventItemCount));
  doc.EventList.assign(Messages::EventList.begin(),
                       Messages::EventList.begin() + static_cast<std::ptrdiff_t>(std::min(events, Messages::EventList.size())));
  const size_t contents = static_cast<size_t>(std::max<int64_t>(0, Messages::iStreamCount));
  doc.ChannelContent.assign(
      Messages::ChannelContent.begin(),
      Messages::ChannelContent.begin() +
          static_cast<std::ptrdiff_t>(std::min(contents, Messages::ChannelContent.size())));
  for (size_t i = 0; i < doc.Streams.size(); ++i) {
    // A missing or null slot becomes an empty collection, so doc keeps nothing of its earlier
    // streams.
    doc.Streams[i] = i < Module1::Streams.size() && Module1::Streams[i] ? *Module1::Streams[i] : StreamCollection();
  }
  doc.Devices = Module1::Devices;
  doc.ScriptCriterions = Module1::ScriptCriterions;
}

void ScriptToStore(ScriptDocument&& doc) {
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  Messages::EventList = std::move(doc.EventList);
  // Counted from the store's own list, because doc.EventList has no dependable size once it is
  // moved from.
  Messages::EventItemCount = static_cast<int64_t>(Messages::EventList.size());
  Messages::ChannelContent = std::move(doc.ChannelContent);
  Messages::iStreamCount = static_cast<int64_t>(Messages::ChannelContent.size());
  if (Module1::Streams.size() < 5) Module1::Streams.resize(5);
  for (size_t i = 0; i < doc.Streams.size(); ++i) {
    Module1::Streams[i] = std::make_unique<StreamCollection>(std::move(doc.Streams[i]));
  }
  Module1::Devices = std::move(doc.Devices);
  Module1::ScriptCriterions = std::move(doc.ScriptCriterions);
}

ReadOptions StoreReadOptions(int64_t automatorReplace, const MacroSettings& settings) {
  ReadOptions options;
  Messages::EnsurePrototypes();
  options.DumPingCmd.CopyFrom(Messages::DumPingCmd);
  options.DumSSP.CopyFrom(Messages::DumSSP);
  options.AutomatorReplace = automatorReplace;
  for (const auto& row : Module1::strAutomator) options.AutomatorTags.emplace_back(row[0], row[1]);
  // The file's library and connector and clock set-up stand where it gave
  // them (in append mode the document still holds the program's); the MCLK
  // divider and the message libraries, which no script carries, stay.
  // One copy of the settings for the whole load, not one per event.
  options.ExpandMacro = [own = settings](MsgEvent& e, const ScriptDocument& read) mutable {
    // own is the closure's private copy, hence mutable; these fields are refreshed before each
    // expansion because the document can change while it is read.
    own.iPDMSetup = read.Settings.iPDMSetup;
    own.iPCMClockMode = read.Settings.iPCMClockMode;
    own.Streams = read.Streams;
    SetMacroParameters(e, own);
  };
  options.DefaultPortContents = [] {
    // Built aside, so neither the contents nor the rows of the window move.
    std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
    ScriptView* view = Messages::View();
    Messages::SetView(nullptr);
    std::vector<Content> held = std::move(Messages::ChannelContent);
    const int64_t count = Messages::iStreamCount;
    // A moved-from vector has no guaranteed content, so it is emptied before the two calls below
    // build on it.
    Messages::ChannelContent.clear();
    Messages::iStreamCount = 0;
    Messages::F_SetInPort(0);
    Messages::F_SetOutPort(0);
    std::vector<Content> ports = std::move(Messages::ChannelContent);
    Messages::ChannelContent = std::move(held);
    Messages::iStreamCount = count;
    // The view comes back last, when contents and count match again.
    Messages::SetView(view);
    return ports;
  };
  return options;
}

}  // namespace plomar::scriptfile
