// The files the command-file client works on, written and read with the
// script builder's own writers and readers: `remote_fixtures make <folder>`
// writes the scripts and the automator definition; `remote_fixtures
// inspect <script>` prints what a saved script holds, one item a line;
// `remote_fixtures version-loop <stop-file>` is an automation program beside
// the script builder, asking the analyzer for its version every 250 ms until
// the stop file appears, and prints how many calls it made and how many the
// analyzer answered.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "ardix/ardix.h"
#include "platform/services.h"
#include "plomar/files/script_file.h"
#include "plomar/generation/automator_definition.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/scriptfile_store.h"
#include "tests/plomar/generation/bra_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plomar;

MsgEvent& Add(void (*build)()) {
  build();
  return Messages::EventList.back();
}

void Write(const std::string& reg, const std::string& data) {
  MsgEvent& e = Add(Messages::F_Write);
  e.ParameterValue[0] = "1 - Device 1";
  e.ParameterValue[1] = reg;
  e.ParameterValue[2] = data;
}

// Set A: 48 rows by 4 columns, stream A0 on columns 2 and 3.
void BraStreams() {
  test::SetUpBraStream().Name = "BRA";
  for (auto& set : Module1::Streams)
    if (!set) set = std::make_unique<StreamCollection>();
}

void BraContent(const std::string& stream, const std::string& transactions) {
  Messages::F_AddStream();
  Content& c = Messages::ChannelContent.back();
  c.ParameterCount = 3;
  c.ParameterValue[0] = stream;
  c.ParameterValue[2] = "BRA: File=" + transactions;
}

// A new store, the script `body` builds, saved as `file`.
bool Script(const fs::path& file, const std::function<void()>& body) {
  Messages::ResetStore();
  Module1::ResetGlobals();
  Messages::CreatePrototypes();
  Module1::Streams.resize(5);
  for (auto& set : Module1::Streams) set = std::make_unique<StreamCollection>();
  Messages::F_SetInPort(0);
  Messages::F_SetOutPort(0);
  Add(Messages::F_FrameBegin);
  body();
  Add(Messages::F_FrameBegin);
  scriptfile::ScriptDocument doc;
  scriptfile::ScriptFromStore(doc);
  doc.PingFrameText = "32";
  return scriptfile::SaveScriptFile(&file, doc) == 0;
}

int Make(const fs::path& folder) {
  fs::create_directories(folder);
  // Transaction files named the Windows way, below the base folder.
  const std::string missing = "C:\\Qvo\\ZiravOvor\\project\\missing.xml";
  const std::string regs = "C:\\Qvo\\ZiravOvor\\project\\regs.xml";
  bool ok = true;
  ok &= Script(folder / "plain.lst", [] { Write("0x0046", "0x12"); });
  ok &= Script(folder / "vars.lst", [] { Write("0x0010", "DATA"); });
  ok &= Script(folder / "tags.lst", [] { Write("0x0010", "%DATA%"); });
  ok &= Script(folder / "block_open.lst", [] {
    Add(Messages::F_BlockBegin);
    Write("0x0010", "0x01");
  });
  ok &= Script(folder / "message.lst", [] { Add(Messages::F_SendMessage).ParameterValue[0] = "Probe reached"; });
  ok &= Script(folder / "one_bra.lst", [&] {
    BraStreams();
    Write("0x0010", "0x01");
    BraContent("A0 - BRA", regs);
  });
  ok &= Script(folder / "bra_two.lst", [&] {
    BraStreams();
    Write("0x0010", "0x01");
    BraContent("A0 - BRA", missing);
    BraContent("A0 - BRA", "C:\\Qvo\\ZiravOvor\\project\\second.xml");
  });
  ok &= Script(folder / "unknown_stream.lst", [&] {
    BraStreams();
    Write("0x0010", "0x01");
    BraContent("D7 - Gone", regs);
  });
  // The automator definition: replacement on, one tag.
  generation::SetDefaultAutomatorTable();
  Module1::strAutomator[generation::kAutomatorFixedRows] = {"%DATA%", "0x3C", "probe", ""};
  const fs::path definition = folder / "automator.txt";
  ok &= generation::FileDefinitionSave(&definition, {1, 0}) == 0;
  return ok ? 0 : 1;
}

int Inspect(const fs::path& file) {
  Messages::ResetStore();
  Module1::ResetGlobals();
  Messages::CreatePrototypes();
  scriptfile::ScriptDocument doc;
  const scriptfile::LoadResult r = scriptfile::LoadScriptFile(&file, doc);
  std::cout << "result " << r.Result << "\n";
  std::cout << "ping " << doc.iInsertPing << "\n";
  std::cout << "pingframe " << doc.PingFrameText << "\n";
  std::cout << "ssp " << doc.iInsertSSP << "\n";
  std::cout << "vars " << doc.ScriptVar << "\n";
  std::cout << "ops " << doc.EventList.size() << "\n";
  for (const MsgEvent& e : doc.EventList)
    std::cout << "op " << e.Name << "|" << e.ParameterValue[0] << "|" << e.ParameterValue[1] << "|"
              << e.ParameterValue[2] << "\n";
  for (const Content& c : doc.ChannelContent)
    std::cout << "content " << c.Name << "|" << c.ParameterCount << "|" << c.ParameterValue[0] << "|"
              << c.ParameterValue[2] << "\n";
  return r.Result == 0 ? 0 : 1;
}

int VersionLoop(const fs::path& stop) {
  int calls = 0;
  int answered = 0;
  while (!fs::exists(stop)) {
    ++calls;
    if (QvoZiravOvorGetSWVersion() == 323) ++answered;
    platform::SleepMs(250);
  }
  std::cout << "calls " << calls << " answered " << answered << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (argc == 3 && what == "make") return Make(argv[2]);
  if (argc == 3 && what == "inspect") return Inspect(argv[2]);
  if (argc == 3 && what == "version-loop") return VersionLoop(argv[2]);
  std::fprintf(stderr, "usage: remote_fixtures make <folder> | inspect <script> | version-loop <stop-file>\n");
  return 2;
}
