#pragma once
// A script and stream library for BRA files: set A holds 48 x 4 frames, and
// stream A0 owns columns 2 and 3 of every row.
#include <memory>

#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"

namespace plomar::test {

// Installs set A and leaves the rest of Module1 as it is (a window may be
// open on it).
inline Stream& AddBraStreamSet(int64_t interval = 64, int64_t columnCode = 1, int64_t hstart = 2, int64_t hstop = 3,
                               int64_t length = 32) {
  if (Module1::Streams.size() < 5) Module1::Streams.resize(5);
  Module1::Streams[0] = std::make_unique<StreamCollection>();
  StreamCollection& set = *Module1::Streams[0];
  set.iFrameRows = 0;  // 48 rows
  set.iFrameColumns = columnCode;
  Stream s;
  s.iSampleInterval = interval;
  s.iSampleLength = length;
  s.iHStart = hstart;
  s.iHStop = hstop;
  set.DataStream.push_back(s);
  set.iNumberOfStream = 1;
  return set.DataStream.back();
}

inline Stream& SetUpBraStream(int64_t interval = 64, int64_t columnCode = 1, int64_t hstart = 2, int64_t hstop = 3,
                              int64_t length = 32) {
  Module1::ResetGlobals();
  return AddBraStreamSet(interval, columnCode, hstart, hstop, length);
}

// A traffic-page content that feeds `stream` from the transaction file `txn`.
inline void AddBraContent(const std::string& txn, const std::string& stream = "A0 - BRA") {
  Content c;
  c.Name = "Set TG Stream";
  c.ParameterCount = 3;
  c.ParameterValue[0] = stream;
  c.ParameterValue[2] = "BRA: File=" + txn;
  Messages::ChannelContent.push_back(c);
}

inline void AddConfigureDataPort(const std::string& device, const std::string& stream) {
  MsgEvent e("CONFIGURE DATA PORT");
  e.ParameterValue[0] = device;
  e.ParameterValue[4] = stream;
  Messages::EventList.push_back(e);
}

}  // namespace plomar::test
