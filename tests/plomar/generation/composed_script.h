#pragma once
// Traffic XML from a script composed with the script builder's operations,
// finalized as its main window finalizes it, for tests of the programs that
// play it.
#include <filesystem>
#include <functional>
#include <string>

#include "plomar/generation/generation_run.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {

// Runs `compose` on the script store as the script builder starts it (its
// traffic page's generator stream set up), then finalizes the script into
// traffic XML at `xml`, with the settings `adjust` gives the snapshot; the
// store is left empty. The generation's result; why it failed in `failure`.
inline int FinalizeComposedScript(const std::function<void()>& compose, const std::filesystem::path& xml,
                                  std::string& failure,
                                  const std::function<void(generation::GenerationSnapshot&)>& adjust = {}) {
  namespace pm = plomar::Messages;
  pm::ResetStore();
  Module1::ResetGlobals();
  RecordingView view;
  pm::SetView(&view);
  pm::CreatePrototypes();
  pm::ChannelContent.resize(2);
  pm::ChannelContent[1].Name = "Set TG Stream";
  compose();
  generation::GenerationSnapshot snapshot = generation::TakeSnapshot({}, false);
  if (adjust) adjust(snapshot);
  generation::GenerationOutput output;
  const int generated = generation::RunGeneration(snapshot, generation::GenerationPath::kFinalize,
                                                  generation::TrafficXmlWriter(xml), output);
  pm::SetView(nullptr);
  pm::ResetStore();
  Module1::ResetGlobals();
  failure = output.failure;
  return generated;
}

}  // namespace plomar::test
