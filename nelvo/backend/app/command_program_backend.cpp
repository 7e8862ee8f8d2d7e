#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/core/tmp_names.h"

#include <memory>
#include <system_error>

#include "nelvo/backend/app/program_export.h"
#include "nelvo/backend/convert/sig2bin.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/inject_file.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {
namespace fs = std::filesystem;

namespace {

constexpr int kNotServed = -2;
constexpr int kCopyFailed = -3;
constexpr int kNoFile = -4;
constexpr int kBusy = -8;

// Gives the header's settings time to reach the unit before the generator
// request replaces the configuration request.
constexpr int kConfigSettleMs = 500;

bool CaptureShown() {
  const int mode = canvas::AnalyzerMode.load();
  return canvas::LiveViewRunning.load() || mode == 4 || mode == 6 || mode == 10;
}

}  // namespace

int CommandFileJobHost::ParseTrace(const fs::path& trace) { return DecodeTraceFile(trace); }

// An opened trace may come from the signal imports, whose heads carry no
// control word, or have the older head form.
int CommandFileJobHost::ParseMessages(const fs::path& trace) {
  return DecodeTraceFile(trace, DecodeControl::Global(), true);
}

void CommandFileJobHost::ApplyMode(int analyzerMode) {
  canvas::AnalyzerMode.store(analyzerMode);
  std::lock_guard<std::mutex> lock(windowsMutex_);
  if (windows_ != nullptr) windows_->ApplyMode(analyzerMode);
}

void CommandFileJobHost::EnableControls(bool enable) {
  std::lock_guard<std::mutex> lock(windowsMutex_);
  if (windows_ != nullptr) windows_->EnableControls(enable);
}

void CommandFileJobHost::CompileFinished(int errors, const std::string& firstErrorLine) {
  std::lock_guard<std::mutex> lock(windowsMutex_);
  if (windows_ != nullptr) windows_->CompileFinished(errors, firstErrorLine);
}

void CommandFileJobHost::JobFinished(int job, int result) {
  std::lock_guard<std::mutex> lock(windowsMutex_);
  if (windows_ != nullptr) windows_->JobFinished(job, result);
}

void CommandFileJobHost::SetWindows(FileJobHost* windows) {
  std::lock_guard<std::mutex> lock(windowsMutex_);
  windows_ = windows;
}

ProgramBackend::ProgramBackend() : compilerHost_(*board_thread()), files_(&writer_, board_thread(), &host_) {
  // A compile's settings and board requests reach the unit.
  files_.SetCompilerHost(&compilerHost_);
}

ProgramBackend::~ProgramBackend() { Stop(); }

void ProgramBackend::Start() {
  // The board thread hands the capture to the write thread from its first pass.
  board_thread()->SetWriteThread(&writer_);
  writer_.Init();
  files_.Start();
  BoardBackend::Start();
}

void ProgramBackend::Stop() {
  BoardBackend::Stop();
  files_.Stop();
  writer_.Join();
}

void ProgramBackend::PostFileJob(int job, const std::string& path) {
  // A refused job must not leave the status on "Converting".
  if (!files_.Post(job, path)) nelvo::SetJobActivity(nelvo::Activity::kIdle);
  // A refusal made before this decode is not about the trace it shows.
  else
    nelvo::EndRefusalNote();
}

std::unique_ptr<canvas::Backend> MakeProgramBackend() { return std::make_unique<ProgramBackend>(); }

bool ProgramCommandBackend::FileThreadBusy() const {
  return files_ != nullptr && (files_->Pending() != 0 || files_->CurrentJob() != 0);
}

fs::path ProgramCommandBackend::CurrentTracePath() {
  fs::path path = nelvo::CurrentTracePath();
  if (!path.empty()) return path;
  return ProgramNames().current_trace_path;
}

int ProgramCommandBackend::SaveTraceAs(const fs::path& target) {
  // A trace still being converted or opened is not copied half-written.
  if (CaptureShown() || FileThreadBusy()) return kNotServed;
  fs::path to = target;
  if (to.string().find(".ktr") == std::string::npos) to += ".ktr";
  const fs::path from = platform::Resolve(CurrentTracePath());
  std::error_code ec;
  if (fs::equivalent(from, to, ec)) return 0;
  // A device, a pipe or a read-only file chosen as the target is never replaced.
  if (!platform::CanWriteFile(to)) return kCopyFailed;
  return platform::CopyReplacing(from, to) ? 0 : kCopyFailed;
}

std::string ProgramCommandBackend::RunningCapture() {
  if (thread().Recording()) return "a recording runs";
  if (thread().LiveView() || canvas::LiveViewRunning.load()) return "a live view runs";
  return {};
}

int ProgramCommandBackend::OpenTrace(const fs::path& path) {
  if (files_ == nullptr) return kNotServed;
  // The open decodes into the lists the running capture writes.
  if (!RunningCapture().empty()) return kCaptureRuns;
  // Tested before the job clears the shown trace: a FIFO or a device would
  // hold the file thread, and the trace would be gone for nothing.
  if (!platform::IsRegularFile(path)) return kNoFile;
  canvas::AnalyzerMode.store(0);
  if (!files_->Post(kFileJobOpenTrace, path)) return kBusy;
  EndRefusalNote();
  return 0;
}

int ProgramCommandBackend::ImportVcd(const fs::path& vcd, const std::string& dataId, const std::string& clockId) {
  // The decode writes the same tmp files as a file job and as a capture.
  if (!RunningCapture().empty()) return kCaptureRuns;
  if (FileThreadBusy()) return kBusy;
  Vcd2Sig reader;
  if (reader.Open(vcd) != 1) return kNoFile;
  reader.SetDataSignalId(dataId);
  reader.SetClockSignalId(clockId);
  return ImportVcdSamples(reader, vcd).result;
}

ImportOutcome ProgramCommandBackend::ImportVcdSamples(Vcd2Sig& reader, const fs::path& vcd) {
  if (!RunningCapture().empty()) return {kCaptureRuns};
  fs::path name = vcd;
  name.replace_extension("si1");
  reader.ReadSamples(name);
  reader.Close();
  name.replace_extension();
  Sig2Bin converter;
  return DecodeImport(name, converter, converter.ConvertSamples(name.string()));
}

ImportOutcome ProgramCommandBackend::ImportLa(const fs::path& text) {
  if (!RunningCapture().empty()) return {kCaptureRuns};
  if (FileThreadBusy()) return {kBusy};
  fs::path name = text;
  name.replace_extension();
  Sig2Bin converter;
  return DecodeImport(name, converter, converter.ConvertLa(name.string()));
}

ImportOutcome ProgramCommandBackend::DecodeImport(const fs::path& name, const Sig2Bin& converter, int converted) {
  // Samples whose times are all 0 still make a trace; other failures leave
  // none, and an older trace of that name must not be decoded in its place.
  if (converted < 0 && converted != kSigNoTime) return {converted, false, converter.last_error()};
  fs::path trace = name;
  trace += ".ktr";
  SetCurrentTracePath(trace);
  EndRefusalNote();
  // The trace shown before goes, and the last recording's note of it.
  EndRecordDiskFullNote();
  Bin2Message decoder;
  const int result = decoder.ParseMessages(trace);
  canvas::AnalyzerMode.store(1);
  return {result, true};
}

int ProgramCommandBackend::ExtractUserDataConfig(uint32_t beginFrame, uint32_t endFrame) {
  if (files_ == nullptr) return kNotServed;
  const fs::path trace = nelvo::CurrentTracePath();
  if (trace.empty()) return kNoFile;
  return files_->PostUserDataConfig(trace, beginFrame, endFrame) ? 0 : kBusy;
}

int ProgramCommandBackend::ImportSignalData(const fs::path& raw) {
  if (files_ == nullptr) return kNotServed;
  if (!platform::IsRegularFile(raw)) return kNoFile;
  // A running capture owns the trace the conversion writes.
  if (thread().Recording() || thread().LiveView() || canvas::LiveViewRunning.load()) return kBusy;
  if (!files_->Post(kFileJobImportSignalData, raw)) return kBusy;
  EndRefusalNote();
  return 0;
}

int ProgramCommandBackend::ExportData(const DataExportRequest& request) {
  // Lists still being decoded would give a cut export answered as done.
  if (FileThreadBusy()) return kNotServed;
  ExportSettings& s = CurrentExportSettings();
  s.kind = request.kind;
  s.firstFrame = request.firstFrame;
  s.lastFrame = request.lastFrame;
  s.allFrames = request.allFrames ? 1 : 0;
  s.dataPort = request.dataPort;
  s.channel = request.channel;
  s.path = request.path.string();
  return ProgramExport().ExportData();
}

int ProgramCommandBackend::ExportMessages(const MessageExportRequest& request) {
  if (FileThreadBusy()) return kNotServed;
  ExportSettings& s = CurrentExportSettings();
  s.kind = request.kind;
  s.firstFrame = request.firstFrame;
  s.lastFrame = request.lastFrame;
  s.allFrames = request.allFrames ? 1 : 0;
  s.deviceMask = request.deviceMask;
  s.messageTypes = request.messageTypes;
  // A client's device selection always counts, also after an earlier export
  // of all devices.
  s.allDevices = request.selectAllDevices ? 1 : 0;
  s.path = request.path.string();
  return ProgramExport().Dispatch();
}

int ProgramCommandBackend::StartGenerator(const fs::path& tg) {
  auto program = std::make_shared<GeneratorProgram>();
  if (tg.empty() || !LoadGeneratorProgram(tg, *program)) return kNoFile;
  thread().SetGeneratorProgram(std::move(program));
  return thread().RequestGenerator() ? 0 : kBusy;
}

int ProgramCommandBackend::LoadTrafficFile(const fs::path& path) {
  if (path.empty() || !platform::IsRegularFile(path)) return kNoFile;
  if (!thread().RequestConfig()) return kBusy;
  platform::SleepMs(kConfigSettleMs);
  return StartGenerator(path);
}

int ProgramCommandBackend::OpenTraffic(const fs::path& path) {
  if (files_ == nullptr) return kNotServed;
  // A compile of a missing file, a FIFO or a device would fail or hang
  // later, unseen by the client.
  if (!platform::IsRegularFile(path)) return kNoFile;
  if (FileThreadBusy()) return kBusy;
  // The script files of the previous compile go, so nothing reads them as
  // this traffic's.
  std::error_code ec;
  fs::remove(platform::Folder("tmp") / tmpname::kScriptIndex, ec);
  fs::remove(platform::Folder("tmp") / tmpname::kScriptStream, ec);
  canvas::AnalyzerMode.store(0);
  if (!files_->Post(kFileJobCompile, path)) return kBusy;
  // The compiler writes the generator file beside the XML.
  tg_path_ = tmpname::BesideXml(path, "tg");
  return 0;
}

int ProgramCommandBackend::PlayTrafficFile() {
  // Until the compile has finished the generator file is the previous one.
  if (FileThreadBusy()) return kBusy;
  return StartGenerator(tg_path_);
}

int ProgramCommandBackend::InjectFile(const fs::path& path) {
  if (!platform::IsRegularFile(path)) return kNoFile;
  return nelvo::InjectFile(path);
}

int ProgramCommandBackend::InjectWord(uint32_t high, uint32_t low) { return nelvo::InjectWord(high, low); }

}  // namespace nelvo
