// The window's properties become the traffic XML's settings field by field.
#include <gtest/gtest.h>

#include "plomar/model/module1.h"
#include "plomar/workspace/xml_settings.h"

namespace {

using namespace plomar;

TEST(XmlSettings, CopiedFromTheWindowsProperties) {
  workspace::MainProperties p;
  p.strCreator = "Me";
  p.dCreationDate = scriptfile::Date{2, 3, 2024};
  p.strScriptDefArray = {"a", "b"};
  p.iBootFrequency = 9600000;
  p.iClockGear = 4;
  p.flgEnableAutoRestart = 1;
  p.iRestartDelay = 150;
  p.iClockOutput = 1;
  p.iAuxFreq = 2048000u;
  p.iPDMSetup = 5;
  p.iPCMClockMode = 2;
  p.iPCMDivider = 12;
  p.flgPxMOTrack = 1;
  p.iTrackAddress = 15;
  p.flgEnableVCD = 1;
  p.FileToSave = std::filesystem::path("/s/x.lst");
  p.fileUserDLL = std::filesystem::path("/s/u.dll");
  Module1::iPCMFreq = 3072000;
  const generation::XmlSettings s = workspace::XmlSettingsOf(p);
  Module1::iPCMFreq = 0;
  EXPECT_EQ(s.strCreator, "Me");
  EXPECT_EQ(s.dCreationDate, p.dCreationDate);
  EXPECT_EQ(s.dModificationDate, p.dModificationDate);
  EXPECT_EQ(s.strScriptDefArray, p.strScriptDefArray);
  EXPECT_EQ(s.iBootFrequency, 9600000);
  EXPECT_EQ(s.iClockGear, 4);
  EXPECT_EQ(s.flgEnableAutoRestart, 1);
  EXPECT_EQ(s.iRestartDelay, 150);
  EXPECT_EQ(s.iClockOutput, 1);
  EXPECT_EQ(s.iAuxFreq, 2048000u);
  EXPECT_EQ(s.iPDMSetup, 5);
  EXPECT_EQ(s.iPCMClockMode, 2);
  EXPECT_EQ(s.iPCMDivider, 12);
  EXPECT_EQ(s.iPCMFreq, 3072000);
  EXPECT_EQ(s.flgPxMOTrack, 1);
  EXPECT_EQ(s.iTrackAddress, 15);
  EXPECT_EQ(s.flgEnableVCD, 1);
  EXPECT_EQ(s.FileToSave, p.FileToSave);
  EXPECT_EQ(s.fileUserDLL, p.fileUserDLL);
  EXPECT_FALSE(s.fileUserMsg);
  EXPECT_EQ(s.iSWLevel, p.iSWLevel.load());
  EXPECT_EQ(s.iClkZin, p.iClkZin.load());
}

}  // namespace
