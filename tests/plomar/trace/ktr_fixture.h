#pragma once
// Hand-made .ktr records for the trace tests, written byte by byte from the
// record layout (40-byte head, little-endian numbers, control word most
// significant byte first, then the slot bytes), independently of the reader.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar::test {

struct KtrRecord {
  uint8_t type = 2;
  uint8_t kind = 2;
  uint8_t columns = 2;
  uint32_t rows = 48;
  std::optional<uint32_t> n;  // default: the size of slots
  uint32_t ms = 0;
  uint32_t ns = 0;
  uint64_t cw = 0;
  uint8_t gpi = 0;
  uint8_t checks = 0;
  std::vector<uint8_t> slots;
};

inline void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string KtrBytes(const KtrRecord& r) {
  std::string out;
  out.push_back(static_cast<char>(r.type));
  out.push_back(static_cast<char>(r.kind));
  out.push_back(static_cast<char>(r.columns));
  out.push_back('\x5A');  // a writer's byte the reader ignores
  PutLe32(out, r.rows);
  PutLe32(out, r.n.value_or(static_cast<uint32_t>(r.slots.size())));
  PutLe32(out, r.ms);
  PutLe32(out, r.ns);
  PutLe32(out, 0x11111111);
  PutLe32(out, 0x22222222);
  PutLe32(out, 0x33333333);
  for (int i = 5; i >= 0; --i) out.push_back(static_cast<char>((r.cw >> (8 * i)) & 0xFF));
  out.push_back(static_cast<char>(r.gpi));
  out.push_back(static_cast<char>(r.checks));
  out.append(r.slots.begin(), r.slots.end());
  return out;
}

inline std::string KtrBytes(const std::vector<KtrRecord>& records) {
  std::string out;
  for (const auto& r : records) out += KtrBytes(r);
  return out;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A control word from its fields.
struct Cw {
  uint64_t preq = 0, code = 0, dev = 0, reg = 0, data = 0;
  uint64_t ssync = 0xB1, phy = 0, dsync = 0, parity = 0, nak = 0, ack = 0;
  // PING only.
  uint64_t ssp = 0, status = 0;

  uint64_t Word() const {
    uint64_t w = (preq << 47) | (code << 44) | (ssync << 16) | (phy << 15) | (dsync << 3) | (parity << 2) |
                 (nak << 1) | ack;
    if (code == 0) {
      w |= (ssp << 42) | (((status >> 8) & 0xFFFF) << 24) | ((status & 0xFF) << 7);
    } else {
      w |= (dev << 40) | (reg << 24) | (data << 7);
    }
    return w;
  }
};

// Records the message boxes the models post for the UI thread.
class MessageLog {
 public:
  MessageLog() {
    ui::DefaultQueueDispatcher().RunPending();  // drop what earlier tests left
    ui::SetDialogs(&dialogs_);
  }
  ~MessageLog() { ui::SetDialogs(nullptr); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // The messages shown since the previous call.
  std::vector<std::string> Texts() {
    ui::DefaultQueueDispatcher().RunPending();
    std::vector<std::string> out;
    const auto& requests = dialogs_.requests();
    for (; seen_ < requests.size(); ++seen_) out.push_back(requests[seen_].text);
    return out;
  }

 private:
  ui::ScriptedDialogs dialogs_;
  size_t seen_ = 0;
};

}  // namespace plomar::test
