// The exported functions: each formats one command line and runs the
// exchange; only the version query and the history reader touch no command.
#include "ardix/ardix.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ardix/command_client.h"
#include "platform/base.h"
#include "platform/files.h"

namespace {

using ardix::CommandLine;

constexpr int32_t kDllVersion = 0x101;
constexpr size_t kHistoryRecordSize = 56;
constexpr size_t kReplySize = 256;

// Index of the next history record; -1 until a history is requested.
std::atomic<int32_t> history_cursor{-1};

int32_t Simple(const char* name, int code) { return CommandLine(name, code).Send(); }

}  // namespace

extern "C" {

int32_t QvoZiravOvorOpen(void) {
  ardix::ClearCommandFiles();
  history_cursor = 0;
  return Simple("Open", 1);
}

int32_t QvoZiravOvorClose(void) { return Simple("Close", 2); }
int32_t QvoZiravOvorGetSWVersion(void) { return Simple("GetSWVersion", 3); }
int32_t QvoZiravOvorGetDLLVersion(void) { return kDllVersion; }
int32_t QvoZiravOvorGetHWid(void) { return Simple("GetHWid", 6); }

int32_t QvoKestrixStartRecordFull(void) { return Simple("StartRecordFull", 7); }
int32_t QvoKestrixStopRecordFull(void) { return Simple("StopRecordFull", 8); }
int32_t QvoKestrixStartRecordMessages(void) { return Simple("StartRecordMessages", 9); }
int32_t QvoKestrixStopRecordMessages(void) { return Simple("StopRecordMessages", 10); }
int32_t QvoKestrixPollLiveViewMessageCounter(void) { return Simple("PollLiveViewMessageCounter", 11); }

int32_t QvoKestrixGetLiveViewMessage(char* buffer) {
  if (buffer == nullptr) return ARDIX_ERR_COMMAND;
  int32_t result = Simple("GetLiveViewMessage", 12);
  if (result == 0) std::memcpy(buffer, "1234567890 test", 16);
  return result;
}

int32_t QvoZiravOvorSaveAsKTR(const char* path) { return CommandLine("SaveAsKTR", 13).Text(path).Send(); }
int32_t QvoZiravOvorOpenKTR(const char* path) { return CommandLine("OpenKTR", 14).Text(path).Send(); }

int32_t QvoZiravOvorImportVcd(const char* vcd_path, const char* data_id, const char* clock_id) {
  return CommandLine("ImportVcd", 15).Text(vcd_path).Text(data_id).Text(clock_id).Send();
}

int32_t QvoZiravOvorExportMsg(int32_t kind, int32_t first_frame, int32_t last_frame, int32_t all_frames,
                              int32_t device_mask, int32_t message_types, const char* path) {
  return CommandLine("ExportMsg", 18)
      .Int(kind)
      .Int(first_frame)
      .Int(last_frame)
      .Int(static_cast<uint8_t>(all_frames))
      .Int(device_mask)
      .Int(message_types)
      .Text(path)
      .Send();
}

int32_t QvoZiravOvorExportData(int32_t kind_offset, int32_t first_frame, int32_t last_frame,
                               int32_t all_frames, int32_t data_port, int32_t channel, const char* path) {
  return CommandLine("ExportData", 17)
      .Int(kind_offset)
      .Int(first_frame)
      .Int(last_frame)
      .Int(static_cast<uint8_t>(all_frames))
      .Int(data_port)
      .Int(channel)
      .Text(path)
      .Send();
}

int32_t QvoZiravOvorTrafficGeneratorLoadTG(const char* path) { return CommandLine("LoadTG", 19).Text(path).Send(); }
int32_t QvoZiravOvorTrafficGeneratorLoadXML(const char* path) {
  return CommandLine("LoadXML", 20).Text(path).Send();
}
int32_t QvoZiravOvorTrafficGeneratorPlay(void) { return Simple("TGPLAY", 21); }
int32_t QvoZiravOvorTrafficGeneratorStop(void) { return Simple("TGSTOP", 22); }

int32_t QvoZiravOvorHWSetConfig(int32_t signal_level, int32_t trigger_level, int32_t bus_hold,
                                int32_t aux_clock_hz, int32_t ext_clock_source, int32_t clock_out_select,
                                int32_t clock_in_50ohm, int32_t bypass, int32_t ext_clock_level) {
  return CommandLine("HWSetConfig", 23)
      .Int(signal_level)
      .Int(trigger_level)
      .Int(bus_hold)
      .Int(aux_clock_hz)
      .Int(ext_clock_source)
      .Int(clock_out_select)
      .Int(clock_in_50ohm)
      .Int(bypass)
      .Int(ext_clock_level)
      .Send();
}

int32_t QvoZiravOvorHWGetConfig(int32_t* signal_level, int32_t* trigger_level, int32_t* bus_hold,
                                int32_t* aux_clock_hz, int32_t* ext_clock_source, int32_t* clock_out_select,
                                int32_t* clock_in_50ohm, int32_t* bypass, int32_t* ext_clock_level) {
  int32_t* out[9] = {signal_level,     trigger_level,  bus_hold, aux_clock_hz,   ext_clock_source,
                     clock_out_select, clock_in_50ohm, bypass,   ext_clock_level};
  for (int32_t* p : out) {
    if (p == nullptr) return ARDIX_ERR_COMMAND;
  }
  int32_t result = Simple("HWGetConfig", 24);
  // Without the analyzer's success the reply is not its answer to this call.
  if (result != 0) return result;
  char text[kReplySize + 1] = {};
  if (ardix::ReadReply(text, kReplySize) != 0) return ARDIX_ERR_NO_ANSWER;
  char* rest = text;
  for (int i = 0; i < 8; ++i) {
    rest = ardix::SplitReplyNumber(rest, out[i], true);
    // Fewer than nine values: what was there is stored, the call fails.
    if (rest == nullptr) return ARDIX_ERR_NO_ANSWER;
  }
  *out[8] = ardix::ParseSignedReplyNumber(rest);
  return 0;
}

int32_t QvoZiravOvorHWIsConnected(void) { return Simple("HWIsConnected", 25); }
int32_t QvoZiravOvorGetActionStatus(void) { return Simple("GetActionStatus", 26); }
int32_t QvoZiravOvorGetStatus(void) { return Simple("GetZiravOvorStatus", 27); }
int32_t QvoZiravOvorHWReset(void) { return Simple("HWRESET", 28); }

int32_t QvoZiravOvorReportAllActiveDataChannels(char* buffer) {
  if (buffer == nullptr) return ARDIX_ERR_COMMAND;
  int32_t result = Simple("REPORT_ACTIVE_DATA_CHANNELS", 29);
  int32_t reply = ardix::ReadReply(buffer, kReplySize);
  return reply != 0 ? reply : result;
}

int32_t QvoZiravOvorGetDataChannelHistory(int32_t channel) {
  history_cursor = 0;
  return CommandLine("REPORT_DATA_CHANNEL_HISTORY", 30).Int(channel).Send();
}

int32_t QvoZiravOvorGetAllDataChannelsHistory(void) {
  history_cursor = 0;
  return Simple("REPORT_ALL_DATA_CHANNELS_HISTORY", 31);
}

int32_t QvoZiravOvorGetDataChannelHistory2CSV(int32_t channel, const char* path) {
  return CommandLine("REPORT_DATA_CHANNEL_HISTORY_2_CSV", 32).Int(channel).Text(path).Send();
}

int32_t QvoZiravOvorGetAllDataChannelsHistory2CSV(const char* path) {
  return CommandLine("REPORT_ALL_DATA_CHANNELS_HISTORY_2_CSV", 33).Text(path).Send();
}

int32_t QvoZiravOvorRetrieveDataChannelHistory(char* record) {
  if (record == nullptr) return ARDIX_ERR_COMMAND;
  int32_t cursor = history_cursor;
  if (cursor < 0) return ARDIX_ERR_HISTORY_END;
  std::FILE* f = platform::OpenRegular(platform::Folder("tmp") / "datahistorylog.bin", "rb");
  if (f == nullptr) return ARDIX_ERR_NO_ANSWER;
  size_t n = 0;
  if (std::fseek(f, static_cast<long>(cursor) * static_cast<long>(kHistoryRecordSize), SEEK_SET) == 0) {
    n = std::fread(record, 1, kHistoryRecordSize, f);
  }
  std::fclose(f);
  if (n == 0 || cursor == INT32_MAX) {
    history_cursor = -1;
    return ARDIX_ERR_HISTORY_END;
  }
  history_cursor = cursor + 1;
  return 0;
}

}  // extern "C"
