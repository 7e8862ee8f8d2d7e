#include "nelvo/backend/unit/inject_file.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

namespace {

std::atomic<int> g_waitLimitMs{30000};
constexpr int kRoomRetries = 50;

// Posts an inject action and waits in 100 ms steps until the loop served it.
bool Post(int action, bool restartIndex) {
  if (restartIndex) g_InjectActionFifoIdx.store(0);
  InjectAction.store(action);
  BoardLoopWakeup.Wake();
  for (int waited = 0; InjectAction.load() != 0; waited += 100) {
    if (waited >= g_waitLimitMs.load()) {
      // Withdraw the request unless the loop took it meanwhile.
      int expected = action;
      InjectAction.compare_exchange_strong(expected, 0);
      return expected == 0;
    }
    platform::SleepMs(100);
  }
  return true;
}

// Writes the queued words, waiting for room while the unit refuses some.
// Returns -1 when the loop did not answer, else the words left out.
int WriteQueued() {
  if (!Post(kInjectWriteFifo, true)) return -1;
  for (int retry = 0; retry < kRoomRetries && g_InjectActionFifoLen.load() > 0; ++retry) {
    platform::SleepMs(100);
    if (!Post(kInjectWriteFifo, false)) return -1;
  }
  return g_InjectActionFifoLen.load();
}

}  // namespace

void SetInjectWaitLimitMs(int ms) { g_waitLimitMs.store(ms); }

uint64_t ParseInjectLine(const char* line) {
  uint64_t value = 0;
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  for (int i = 0; i < 19 && p[i] != '\0'; ++i) {
    const char c = p[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    value = (value << 4) | static_cast<uint64_t>(d);
  }
  return value;
}

int InjectFile(const std::filesystem::path& path) {
  std::FILE* f = platform::OpenRegular(path, "r");
  if (f == nullptr) return kInjectNoFile;
  g_InjectActionFifoLen.store(0);
  int left = 0;
  bool served = Post(kInjectInit, true);
  char line[20];
  bool lineStart = true;
  while (served && std::fgets(line, sizeof line, f) != nullptr) {
    const bool whole = std::strchr(line, '\n') != nullptr;
    // The rest of an overlong line is not a word of its own.
    const bool take = lineStart;
    lineStart = whole;
    if (!take) continue;
    if (line[0] == '\n' || line[0] == '\r') continue;
    const uint64_t word = ParseInjectLine(line);
    const int i = g_InjectActionFifoLen.load();
    InjectHigh[i] = static_cast<uint32_t>(word >> 32);
    InjectLow[i] = static_cast<uint32_t>(word);
    g_InjectActionFifoLen.store(i + 1);
    if (i + 1 == kInjectBatch) {
      const int r = WriteQueued();
      if (r < 0) served = false; else left += r;
      g_InjectActionFifoLen.store(0);
      g_InjectActionFifoIdx.store(0);
    }
  }
  if (served && g_InjectActionFifoLen.load() > 0) {
    const int r = WriteQueued();
    if (r < 0) served = false; else left += r;
  }
  g_InjectActionFifoLen.store(0);
  if (served) served = Post(kInjectReadStatus, false);
  std::fclose(f);
  if (!served) return kInjectNotServed;
  if (left > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Inject: %d words not injected\n", left);
    platform::DebugLog(text);
  }
  return left;
}

int InjectWord(uint32_t high, uint32_t low) {
  g_InjectActionFifoLen.store(0);
  if (!Post(kInjectInit, true)) return kInjectNotServed;
  InjectHigh[0] = high;
  InjectLow[0] = low;
  g_InjectActionFifoLen.store(1);
  const int left = WriteQueued();
  g_InjectActionFifoLen.store(0);
  if (left < 0 || !Post(kInjectReadStatus, false)) return kInjectNotServed;
  return left;
}

}  // namespace nelvo
