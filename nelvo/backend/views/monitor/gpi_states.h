#pragma once
// GPI state tables: neighbouring GPI lines grouped into a named bus whose
// values have state names, and the file that keeps one column's table.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

inline constexpr int kGpiColumns = 7;
inline constexpr int kGpiStates = 128;
inline constexpr size_t kGpiNameMax = 127;      // a column's name
inline constexpr size_t kGpiStateNameMax = 79;  // a state's name

struct GpiColumn {
  bool enabled = false;
  int wires = 0;  // wire count - 1
  std::string name;
  std::array<std::string, kGpiStates> stateNames;
  uint32_t colour = 0;
  int stateCount = 2;
  bool covered = false;
  uint8_t lineMask = 0;
};

class GpiTables {
 public:
  GpiTables();
  // Recomputes state counts, covered columns and line masks.
  void Rebuild();
  // The state of GPI inputs `gpi` in column k.
  int StateOf(int k, uint8_t gpi) const { return (gpi & columns_[k].lineMask) >> k; }
  // Wire counts column k offers: 7 - k.
  static int MaxWires(int k) { return kGpiColumns - k; }
  // Stores a wire count (1 .. MaxWires(k)); false for any other count.
  bool SetWireCount(int k, int count);
  // Names leave out ';' and line ends, which the state file cannot hold,
  // and are cut to their field.
  void SetName(int k, std::string_view name);
  void SetStateName(int k, int state, std::string_view name);
  void ClearStateNames(int k);
  GpiColumn& column(int k) { return columns_[k]; }
  const GpiColumn& column(int k) const { return columns_[k]; }
  // The list views' picture of the columns.
  void FillColumns(GpiColumns& out) const;

 private:
  std::array<GpiColumn, kGpiColumns> columns_;
};

// The file text of column k: three comment lines, name, wire count and the
// first 2 ^ wire count state names, CR LF after each line.
std::string GpiStateFileText(const std::filesystem::path& path, const GpiColumn& column);
// Saved through a temporary file; false when it cannot be written.
bool SaveGpiStateFile(const std::filesystem::path& path, const GpiColumn& column);
// Reads a state file into column k: what it names replaces what is there,
// the rest stays. False when the file cannot be opened.
bool LoadGpiStateFile(const std::filesystem::path& path, int k, GpiTables& tables);
// The same for the file's text.
void ReadGpiStateText(std::string_view text, int k, GpiTables& tables);

}  // namespace nelvo::views
