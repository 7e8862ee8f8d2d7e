#pragma once
// The ids of the main window's commands: its menu entries and the commands
// bound on it without an entry.

enum MenuId {
  kIdReadVsf = 1013,
  kIdWriteVsf = 1012,
  kIdOpenTrace = 1008,
  kIdSaveTrace = 1066,
  kIdImportVcd = 1009,
  kIdImportLa = 1103,
  kIdOpenTraffic = 1041,
  kIdRunBatch = 1020,
  kIdPreferences = 1102,
  kIdExportRaw = 1055,  // no menu entry sends it
  kIdExportMsg = 1056,
  kIdExportData = 1057,
  kIdExportStats = 1058,
  kIdExit = 5006,
  kIdAbout = 5014,
  kIdReleaseNotes = 1082,
  kIdBlankView = 1027,
  kIdDebugLine = 1078,  // bound, never posted by a menu
};

namespace nelvo::gui {

// The file menu's commands and the imports bound beside them.
enum FileMenuId {
  kIdConfigIO = 1065,
  kIdOpenTrafficAlt = 1062,
  kIdDumpIndex = 1073,
  kIdDumpSfsmc = 1075,
  kIdDumpSmc = 1076,
  kIdDumpSmcOnly = 1077,
  kIdDumpHistoryIndex = 1079,
  kIdDumpHistory = 1105,
  kIdDumpDataProfile = 1093,
  kIdImportSignalData = 1080,
  kIdOpenGrabData = 1104,
  kIdSaveDataProfile = 1071,
  kIdOpenDataProfile = 1070,
  kIdOpenXmlPresets = 1097,
  kIdOpenTracePresets = 1098,
  kIdOpenTgPresets = 1099,
  kIdOpenDataPresets = 1100,
  kIdCreatePresetFile = 1101,
  kIdReadSettings = 1067,
  kIdWriteSettings = 1068,
  kIdHelp = 1083,
  kIdManual1 = 1094,
  kIdManual2 = 1095,
  kIdListErrors = 1090,
};

inline constexpr int kIdImportLibraries = 1096;

}  // namespace nelvo::gui
