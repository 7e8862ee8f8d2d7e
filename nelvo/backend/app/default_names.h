#pragma once
// Default file names that the program starts with.
#include <filesystem>
#include <string>

namespace nelvo {

struct DefaultNames {
  std::filesystem::path generated_vcd_folder;  // folder of the compiler's VCD file
  std::string generated_vcd_name;              // "traffic.vcd"
  std::string current_data_path;               // CurrentDataPath
  std::string current_trace_path;
  std::filesystem::path settings_path;         // vmt.ini
};

DefaultNames& ProgramNames();
// Puts the names back to the program's defaults and forgets the current
// trace.
void SetDefaultNames();

}  // namespace nelvo
