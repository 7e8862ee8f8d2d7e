// Loop tags: each loop becomes an entry of the generator's loop control
// table.
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/traffic_compiler_text.h"

namespace nelvo {

using compiler_text::Format;
using compiler_text::PutU32;
using compiler_text::StartsWith;

void ImportXml::OnLoopStart(const TagAttributes& a) {
  loopRepeats_ = 0;
  loopStart_ = imageAddress_;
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
  inLoop_ = false;
  WriteScriptRecord(kScriptLoopEnd, {});
  ++loops_.count;
  // An end without a new start must not repeat the same entry.
  loopRepeats_ = 0;
}

}  // namespace nelvo
