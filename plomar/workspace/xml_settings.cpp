/*
 * Gathers what the traffic XML needs into one XmlSettings, assigned field by field from the main
 * window's properties and returned by value. The list is kept by hand: a field added to
 * XmlSettings but not assigned here still compiles and just keeps its initial value.
 */
#include "plomar/workspace/xml_settings.h"

#include "plomar/model/module1.h"

namespace plomar::workspace {

generation::XmlSettings XmlSettingsOf(const MainProperties& p) {
  generation::XmlSettings s;
  s.strCreator = p.strCreator;
  s.dCreationDate = p.dCreationDate;
  s.dModificationDate = p.dModificationDate;
  s.strScriptDefArray = p.strScriptDefArray;
  s.iNbrOfIgnoredSyncLoss = p.iNbrOfIgnoredSyncLoss;
  s.iBootFrequency = p.iBootFrequency;
  s.iClockGear = p.iClockGear;
  s.flgEnableAutoRestart = p.flgEnableAutoRestart;
  s.iRestartDelay = p.iRestartDelay;
  s.iSWLevel = p.iSWLevel;
  s.iGPILevel = p.iGPILevel;
  s.iExtClockLevel = p.iExtClockLevel;
  s.iBusHold = p.iBusHold;
  s.iPllBypass = p.iPllBypass;
  s.iClkZin = p.iClkZin;
  s.iClockOutput = p.iClockOutput;
  s.iAuxFreq = p.iAuxFreq;
  s.iClockSource = p.iClockSource;
  s.iPDMSetup = p.iPDMSetup;
  s.iSourcePortMode = p.iSourcePortMode;
  s.iPCMClockMode = p.iPCMClockMode;
  s.iPCMDivider = p.iPCMDivider;
  // This one is global state, not part of p, so two calls with the same properties can differ if
  // Module1 changes between them.
  s.iPCMFreq = Module1::iPCMFreq;
  s.flgPxMOTrack = p.flgPxMOTrack;
  s.iTrackAddress = p.iTrackAddress;
  s.iTrackPort = p.iTrackPort;
  s.flgEnableVCD = p.flgEnableVCD;
  s.FileToSave = p.FileToSave;
  s.fileUserMsg = p.fileUserMsg;
  s.fileI2CScript = p.fileI2CScript;
  s.fileUserDLL = p.fileUserDLL;
  s.fileUserRegister = p.fileUserRegister;
  return s;
}

}  // namespace plomar::workspace
