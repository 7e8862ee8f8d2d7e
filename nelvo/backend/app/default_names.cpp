#include "nelvo/backend/app/default_names.h"

#include "nelvo/backend/session/current_trace.h"
#include "platform/base.h"

namespace nelvo {

DefaultNames& ProgramNames() {
  static DefaultNames names;
  return names;
}

void SetDefaultNames() {
  DefaultNames& names = ProgramNames();
  names.generated_vcd_folder = platform::BaseFolder();
  names.generated_vcd_name = "traffic.vcd";
  names.current_data_path.clear();
  names.current_trace_path.clear();
  SetCurrentTracePath({});
  names.settings_path = platform::NativePath("c:\\qvo\\ZiravOvor\\vmt.ini");
}

}  // namespace nelvo
