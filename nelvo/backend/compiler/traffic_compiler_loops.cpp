// Loop tags: each loop becomes an entry of the generator's loop control
// table.
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/traffic_compiler_text.h"

namespace nelvo {

using compiler_text::Format;
using compiler_text::PutU32;
using compiler_text::StartsWith;

namespace {
// Values of the dynamic sync sequence.
constexpr uint32_t kDynamicSyncSteps = 15;
}  // namespace

void ImportXml::OnLoopStart(const TagAttributes& a) {
  loopRepeats_ = 0;
  loopStart_ = imageAddress_;
  loopStartFrame_ = framesEmitted_;
  auto v = a.Lower("repeat");
  if (!v) return;
  if (StartsWith(*v, "infinite") || StartsWith(*v, "-1")) {
    loopRepeats_ = kLoopForever;
  } else {
    loopRepeats_ = ParseAttrNumber(*v);
  }
  if (loopRepeats_ == 0) return;
  if (loopRepeats_ == kLoopForever) {
    Log(Format("LOOP START   start address 0x%x, loops = INFINITE SetTrigger (%d), NextIdx = %d\n", loopStart_, 0,
               loops_.count));
  } else {
    Log(Format("LOOP START   start address 0x%x, loops = %u SetTrigger (%d), NextIdx = %d\n", loopStart_,
               loopRepeats_, 0, loops_.count));
  }
  std::string data(4, '\0');
  PutU32(data, 0, loopRepeats_);
  WriteScriptRecord(kScriptLoopStart, data);
  inLoop_ = true;
}

void ImportXml::OnLoopEnd() {
  if (loops_.count >= static_cast<int>(kMaxLoops) || loopRepeats_ == 0) {
    LogError(Format("Too much entries for the LCB block (max = %d) or m_StartLoopNumber is 0?? (%u)\n",
                    static_cast<int>(kMaxLoops), loopRepeats_));
    return;
  }
  LoopControlEntry& e = loops_.entries[static_cast<size_t>(loops_.count)];
  e.CompareAddress = imageAddress_;
  e.GoToAddress = loopStart_;
  e.Loops = loopRepeats_;
  Log(Format("LOOP END  g_LCB[ %d].CompareAddress = 0x%x, g_LCB[ g_LCBIdx].GoToAddress 0x%x, loops = %u\n",
             loops_.count, e.CompareAddress, e.GoToAddress, e.Loops));
  // The dynamic sync runs through 15 values; a replayed body of another
  // length starts each pass with a value out of sequence.
  const uint32_t body = framesEmitted_ - loopStartFrame_;
  if (body % kDynamicSyncSteps != 0 && loopRepeats_ != 1) {
    LogWarning(Format("loop at address 0x%x holds %u frames, not a multiple of %u: the dynamic sync breaks at "
                      "every pass\n",
                      loopStart_, body, kDynamicSyncSteps));
  }
  inLoop_ = false;
  WriteScriptRecord(kScriptLoopEnd, {});
  ++loops_.count;
  // An end without a new start must not repeat the same entry.
  loopRepeats_ = 0;
}

}  // namespace nelvo
