/*
 * Walks the events once, rewrites the stream name behind each usable reference, and for the start
 * of a modified stream also resets its channel parameters, changing both the events and the
 * streams' modified marks in place.
 */
#include "plomar/workspace/update_event_list.h"

#include <string>

#include "platform/numbers.h"

namespace plomar::workspace {

void UpdateEventList(std::vector<MsgEvent>& events, std::vector<std::unique_ptr<StreamCollection>>& sets) {
  for (MsgEvent& event : events) {
    const bool start = event.Name == "Start Stream";
    size_t slot = 0;
    if (start || event.Name == "Stop Stream") {
      // The slot is the place in ParameterValue that holds the reference for this kind of event.
      slot = 0;
    } else if (event.Name == "CONFIGURE DATA PORT") {
      slot = 4;
    } else {
      continue;
    }
    std::string& value = event.ParameterValue[slot];
    if (value.empty() || platform::ToUpper(value) == "NONE") continue;
    const StreamReference ref = ReadStreamReference(value);
    if (ref.Set < 0 || ref.Set > 3 || static_cast<size_t>(ref.Set) >= sets.size() || !sets[ref.Set]) continue;
    StreamCollection& set = *sets[ref.Set];
    // The declared count may exceed the streams held, so the smaller one bounds the index.
    const int64_t count = std::min<int64_t>(set.iNumberOfStream, static_cast<int64_t>(set.DataStream.size()));
    if (ref.Stream < 0 || ref.Stream >= count) continue;
    Stream& stream = set.DataStream[ref.Stream];
    // Only the name changes: with a Length of 3, "B12 - Old" keeps "B12".
    value = value.substr(0, ref.Length) + " - " + stream.Name;
    if (!start || stream.flgWasModified != 1) continue;
    stream.flgWasModified = 0;
    for (size_t n = 1; n <= 8; ++n) {
      const std::string number = std::to_string(n);
      event.ParameterName[n] = "Channel " + number + " (Ch" + number + ")";
      // Activation survives the reset: nonzero stays active, and a value without a number counts
      // as 0.
      const int64_t was = platform::LeadingDecimal(event.ParameterValue[n], platform::Overflow::kWrap).value_or(0);
      event.ParameterValue[n] = was != 0 ? "1 - Activate" : "0 - Deactivate";
      event.ParameterEdit[n] = 1;
    }
  }
}

}  // namespace plomar::workspace
