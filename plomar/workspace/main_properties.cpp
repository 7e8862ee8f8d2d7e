#include "plomar/workspace/main_properties.h"

#include <memory>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/message_library.h"

namespace plomar::workspace {

void MainProperties::SetAutomator(const AutomatorOptions& options) {
  flgAutomatorReplace = options.flgAutomatorReplace;
  flgAutomatorXML = options.flgAutomatorXML;
}

SupportFiles MainProperties::Support() const {
  SupportFiles files;
  files.flgFileReload = flgFileReload;
  files.fileUserMsg = fileUserMsg;
  files.fileI2CScript = fileI2CScript;
  files.fileUserDLL = fileUserDLL;
  files.fileUserRegister = fileUserRegister;
  return files;
}

void MainProperties::SetSupport(const SupportFiles& files) {
  flgFileReload = files.flgFileReload;
  fileUserMsg = files.fileUserMsg;
  fileI2CScript = files.fileI2CScript;
  fileUserDLL = files.fileUserDLL;
  fileUserRegister = files.fileUserRegister;
}

void InitVariables(MainProperties& p) {
  p.iSWLevel = 1800;
  p.iGPILevel = 1800;
  p.iExtClockLevel = 3300;
  p.iClkZin = 1;
  p.iBusHold = 1;
  p.iClockGear = 1;
  p.iClockSource = 0;
  p.iBootCols = 0;
  p.iBootRows = 0;
  p.iBootFrequency = 12288000;
  p.iAuxFreq = 3072000;
  p.iPDMSetup = 0;
  p.iNbrOfIgnoredSyncLoss = 0;
  p.iPllBypass = 0;
  p.iPCMClockMode = 0;
  p.iPCMClockDiv = 3;
  p.iPCMSampleRate = 2;
}

void SetSlotColors() {
  static constexpr Color kFixed[24] = {0xA6EDA7, 0xFFFF87, 0xFFDDA1, 0xFFE6DC, 0xFCCAFF, 0xB7B9FF,
                                       0xA1E8FF, 0x7DDBCA, 0x78D478, 0xE0EB35, 0xFFBA42, 0xEBDCDC,
                                       0xF789FE, 0x94AFFD, 0x4AD0FC, 0x24DCBC, 0x8AFF8B, 0xF4FFA1,
                                       0xCDA969, 0xD7735A, 0xBF90C2, 0x6089FF, 0x5CA0B7, 0x8DB8B0};
  if (Module1::ColorSet.size() < 257) Module1::ColorSet.resize(257, 0);
  if (Module1::ColorUsed.size() < 257) Module1::ColorUsed.resize(257, 0);
  for (int i = 0; i < 24; ++i) Module1::ColorSet[i] = kFixed[i];
  for (int i = 24; i <= 255; ++i) {
    const int64_t k = i + 7;
    const Color red = static_cast<Color>((260 * k) % 192 + 63);
    const Color green = static_cast<Color>((360 * k) % 192 + 31);
    const Color blue = static_cast<Color>((160 * k) % 192 + 63);
    Module1::ColorSet[i] = (red << 16) | (green << 8) | blue;
    Module1::ColorUsed[i] = 0;
  }
}

void SetNumberSeparators(const std::string& decimal) {
  Module1::strDecimalSeparator = decimal;
  if (decimal == ",") Module1::strThousandSeparator = ".";
  if (decimal == ".") Module1::strThousandSeparator = ",";
}

void OpenWorkspaceState(MainProperties& p, const scriptfile::Date& today) {
  SetNumberSeparators(Module1::GetDecimalSeparator());
  if (Module1::Streams.size() < 5) Module1::Streams.resize(5);
  for (int set = 0; set < 4; ++set) Module1::Streams[set] = std::make_unique<StreamCollection>();
  Messages::CreatePrototypes();
  SetSlotColors();

  AutomatorOptions automator = p.Automator();
  ReadAutomatorAtStartup(automator);
  p.SetAutomator(automator);
  SupportFiles support = p.Support();
  ReadSupportFileSettings(support);
  p.SetSupport(support);
  p.fileQvoMsg = LocateFixedFile(kUserMessagesFile, "project");
  LoadSupportFiles(p);

  p.flgAllCollapsed = 0;
  p.flgEnableVCD = 0;
  p.flgArbitrate = 2;
  p.flgNelvoRuns = 0;
  p.dModificationDate = today;
  p.dCreationDate = today;
  Messages::F_SetInPort(0);
  Messages::F_SetOutPort(0);
  InitVariables(p);
}

}  // namespace plomar::workspace
