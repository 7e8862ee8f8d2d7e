// CONFIGURE DATA PORT: the ten register writes of a data port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_streams.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

using MacroDataPortTexts = std::vector<std::string>;

class DataPortMacro : public StoreTest {
 protected:
  // A new operation on port 1, bank 0, naming stream A0.
  MsgEvent Make(const char* port = "1 - Data Port 1", const char* bank = "0 - Bank 0") {
    Messages::F_DataPortSetup();
    MsgEvent e = Messages::EventList.back();
    e.ParameterValue[1] = port;
    e.ParameterValue[2] = bank;
    e.ParameterValue[4] = "A0 - Stream";
    return e;
  }
  static MacroDataPortTexts Column(const MsgEvent& e, size_t j) {
    MacroDataPortTexts out;
    for (const Frame& f : e.Frames) out.push_back(f.ParameterValue[j]);
    return out;
  }
  MacroResult Expand(MsgEvent& e) { return SetMacroParameters(e, settings); }

  MacroSettings settings;
};

Stream Worked(int64_t hstop) {
  Stream s;
  s.iPortFlowMode = 0;
  s.iSampleLength = 16;
  s.iBlockGroupCount = 1;
  s.iSampleInterval = 64;
  s.iBlockOffset = 0;
  s.iBlockPackingMode = 0;
  s.iHStart = 1;
  s.iHStop = hstop;
  return s;
}

TEST_F(DataPortMacro, WorkedExamples) {
  Stream first = Worked(1);
  first.iBlockOffset = 1;
  AddLibraryStream(0, first);
  MsgEvent e = Make();
  e.ParameterValue[0] = "3 - Device 3";
  ASSERT_EQ(Expand(e), MacroResult::kDone);
  EXPECT_EQ(Column(e, 0), MacroDataPortTexts(10, "3 - Device 3"));
  EXPECT_EQ(Column(e, 1), (MacroDataPortTexts{"0x0102", "0x0103", "0x0121", "0x0122", "0x0123", "0x0124", "0x0125", "0x0126", "0x0127", "0x0128"}));
  EXPECT_EQ(Column(e, 2), (MacroDataPortTexts{"0x00", "0x0F", "0x00", "0x3F", "0x00", "0x01", "0x00", "0x11", "0x00", "0x00 - Primary Data Lane 0"}));
  EXPECT_EQ(e.FrameCount, 10);
  // Expanding again gives the same texts.
  const MsgEvent once = e;
  Expand(e);
  EXPECT_EQ(Column(e, 1), Column(once, 1));
  EXPECT_EQ(Column(e, 2), Column(once, 2));

  Module1::Streams[0]->DataStream[0] = Worked(15);
  MsgEvent bank1 = Make("1 - Data Port 1", "1 - Bank 1");
  Expand(bank1);
  EXPECT_EQ(Column(bank1, 1), (MacroDataPortTexts{"0x0102", "0x0103", "0x0131", "0x0132", "0x0133", "0x0134", "0x0135", "0x0136", "0x0137", "0x0138"}));
  EXPECT_EQ(Column(bank1, 2), (MacroDataPortTexts{"0x00", "0x0F", "0x00", "0x3F", "0x00", "0x00", "0x00", "0x1F", "0x00", "0x00 - Primary Data Lane 0"}));

  Stream second = Worked(15);
  second.iBlockGroupCount = 2;
  second.iSampleInterval = 1000;
  second.iBlockOffset = 300;
  second.iSubBlockOffset = 5;
  Module1::Streams[0]->DataStream[0] = second;
  MsgEvent bank0 = Make();
  Expand(bank0);
  const MacroDataPortTexts regs = Column(bank0, 1);
  const MacroDataPortTexts data = Column(bank0, 2);
  EXPECT_EQ(MacroDataPortTexts(regs.begin() + 2, regs.begin() + 9), (MacroDataPortTexts{"0x0121", "0x0122", "0x0123", "0x0124", "0x0125", "0x0126", "0x0127"}));
  EXPECT_EQ(MacroDataPortTexts(data.begin() + 2, data.begin() + 9), (MacroDataPortTexts{"0x01", "0xF3", "0x01", "0x2C", "0x01", "0x1F", "0x00"}));
}

TEST_F(DataPortMacro, RegisterValues) {
  struct Case {
    const char* what;
    void (*edit)(Stream&, MsgEvent&);
    size_t frame;
    const char* data;
  };
  const Case cases[] = {
      {"flow 1 mode 2 inv 1 dir 1", [](Stream& s, MsgEvent& e) { s.iPortFlowMode = 1; e.ParameterValue[6] = "2"; e.ParameterValue[5] = "1 - Next Bank"; e.ParameterValue[7] = "1"; }, 0, "0x39"},
      {"mode 4", [](Stream&, MsgEvent& e) { e.ParameterValue[6] = "4"; }, 0, "0x10"},
      {"interval 9 groups 2 low", [](Stream& s, MsgEvent&) { s.iSampleInterval = 9; s.iBlockGroupCount = 2; }, 3, "0x03"},
      {"interval 9 groups 2 high", [](Stream& s, MsgEvent&) { s.iSampleInterval = 9; s.iBlockGroupCount = 2; }, 4, "0x00"},
      {"interval 0x1FF low", [](Stream& s, MsgEvent&) { s.iSampleInterval = 0x1FF; }, 3, "0xFE"},
      {"interval 0x1FF high", [](Stream& s, MsgEvent&) { s.iSampleInterval = 0x1FF; }, 4, "0x01"},
      {"interval 1001 groups 2", [](Stream& s, MsgEvent&) { s.iSampleInterval = 1001; s.iBlockGroupCount = 2; }, 3, "0xF3"},
      {"interval 1000 low", [](Stream& s, MsgEvent&) { s.iSampleInterval = 1000; }, 3, "0xE7"},
      {"interval 1000 high", [](Stream& s, MsgEvent&) { s.iSampleInterval = 1000; }, 4, "0x03"},
      {"interval 70001 high", [](Stream& s, MsgEvent&) { s.iSampleInterval = 70001; }, 4, "0x0111"},
      {"interval 0 high", [](Stream& s, MsgEvent&) { s.iSampleInterval = 0; }, 4, "0x00"},
      {"no block groups", [](Stream& s, MsgEvent&) { s.iBlockGroupCount = 0; s.iSampleInterval = 10; }, 3, "0x09"},
      {"offset 0x1234 low", [](Stream& s, MsgEvent&) { s.iBlockOffset = 0x1234; }, 5, "0x34"},
      {"offset 0x1234 high", [](Stream& s, MsgEvent&) { s.iBlockOffset = 0x1234; }, 6, "0x12"},
      {"packed offset low", [](Stream& s, MsgEvent&) { s.iBlockOffset = 0x1234; s.iBlockPackingMode = 1; s.iSubBlockOffset = 7; }, 5, "0x34"},
      {"packed sub-block offset", [](Stream& s, MsgEvent&) { s.iBlockOffset = 0x1234; s.iBlockPackingMode = 1; s.iSubBlockOffset = 7; }, 6, "0x07"},
      {"packing mode", [](Stream& s, MsgEvent&) { s.iBlockPackingMode = 1; }, 8, "0x01"},
      {"offset 255", [](Stream& s, MsgEvent&) { s.iBlockOffset = 255; }, 5, "0xFF"},
      {"offset 256 high", [](Stream& s, MsgEvent&) { s.iBlockOffset = 256; }, 6, "0x01"},
      {"hstart 16", [](Stream& s, MsgEvent&) { s.iHStart = 16; s.iHStop = 0; }, 7, "0x0100"},
      {"new stream h", [](Stream& s, MsgEvent&) { s = Stream(); }, 7, "0x11"},
      {"new stream length", [](Stream& s, MsgEvent&) { s = Stream(); }, 1, "0x00"},
      {"lane 1", [](Stream&, MsgEvent& e) { e.ParameterValue[3] = "1 - Secondary Data Lane 1"; }, 9, "0x01 - Secondary Data Lane 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module1::ResetGlobals();
    Stream s = Worked(1);
    MsgEvent e = Make();
    c.edit(s, e);
    AddLibraryStream(0, s);
    ASSERT_EQ(Expand(e), MacroResult::kDone);
    EXPECT_EQ(e.Frames[c.frame].ParameterValue[2], c.data);
  }
}

TEST_F(DataPortMacro, PortAddresses) {
  AddLibraryStream(0, Worked(1));
  const std::tuple<const char*, const char*, size_t, const char*> cases[] = {
      {"15 - All Data Ports", "1 - Bank 1", 9, "0x0F38"}, {"16", "0 - Bank 0", 0, "0x1002"},
      {"256", "0 - Bank 0", 0, "0x10002"},                {"256", "0 - Bank 0", 3, "0x10022"},
      {"2", "3", 2, "0x0251"}};
  for (const auto& [port, bank, frame, reg] : cases) {
    MsgEvent e = Make(port, bank);
    Expand(e);
    EXPECT_EQ(e.Frames[frame].ParameterValue[1], reg) << port << " " << bank;
  }
}

TEST_F(DataPortMacro, PortZeroHasNoBlockControlTwoAndThree) {
  AddLibraryStream(0, Worked(1));
  MsgEvent e = Make("0 - Data Port 0", "1 - Bank 1");
  ASSERT_EQ(Expand(e), MacroResult::kDone);
  EXPECT_EQ(e.FrameCount, 8);
  EXPECT_EQ(Column(e, 1), (MacroDataPortTexts{"0x0002", "0x0003", "0x0032", "0x0033", "0x0034", "0x0035", "0x0036", "0x0038"}));

  e.ParameterValue[2] = "0 - Bank 0";
  Expand(e);
  EXPECT_EQ(e.FrameCount, 8);
  EXPECT_EQ(Column(e, 1), (MacroDataPortTexts{"0x0002", "0x0003", "0x0022", "0x0023", "0x0024", "0x0025", "0x0026", "0x0028"}));

  e.ParameterValue[1] = "1 - Data Port 1";
  Expand(e);
  EXPECT_EQ(e.FrameCount, 10);
  EXPECT_EQ(Column(e, 1), (MacroDataPortTexts{"0x0102", "0x0103", "0x0121", "0x0122", "0x0123", "0x0124", "0x0125", "0x0126", "0x0127", "0x0128"}));
  for (const Frame& f : e.Frames) EXPECT_EQ(f.Name, "WRITE");
}

TEST_F(DataPortMacro, CriteriaStayOnTheirRegisters) {
  AddLibraryStream(0, Worked(1));
  MsgEvent e = Make("0 - Data Port 0");
  Expand(e);
  ASSERT_EQ(e.Frames.size(), 8u);
  // Each frame's criterion names its register in Data, with a mask of its own.
  for (Frame& f : e.Frames) {
    const int64_t reg = static_cast<int64_t>(Module1::StringValue(f.ParameterValue[1]));
    f.TestCriterions.push_back(Criterion{1, 2, 0, reg & 0xFF, 0xF0 | (reg & 0x0F)});
  }
  auto check = [](const MsgEvent& op, int64_t expectedWithCriteria) {
    int64_t with = 0;
    for (const Frame& f : op.Frames) {
      if (f.TestCriterions.empty()) continue;
      ++with;
      ASSERT_EQ(f.TestCriterions.size(), 1u);
      const int64_t reg = static_cast<int64_t>(Module1::StringValue(f.ParameterValue[1]));
      EXPECT_EQ(f.TestCriterions[0].Data, reg & 0xFF) << f.ParameterValue[1];
      EXPECT_EQ(f.TestCriterions[0].Mask, 0xF0 | (reg & 0x0F)) << f.ParameterValue[1];
    }
    EXPECT_EQ(with, expectedWithCriteria);
  };
  Expand(e);  // port 0 again
  ASSERT_EQ(e.Frames.size(), 8u);
  check(e, 8);

  // Another port: the two registers come back as frames of their own.
  e.ParameterValue[1] = "2";
  Expand(e);
  ASSERT_EQ(e.Frames.size(), 10u);
  EXPECT_EQ(e.FrameCount, 10);
  EXPECT_TRUE(e.Frames[2].TestCriterions.empty());
  EXPECT_TRUE(e.Frames[8].TestCriterions.empty());
  EXPECT_EQ(e.Frames[2].ParameterValue[1], "0x0221");
  EXPECT_EQ(e.Frames[8].ParameterValue[1], "0x0227");
  EXPECT_EQ(e.Frames[2].Name, "WRITE");
  // Registers moved by the port change, but every criterion kept its offset.
  for (size_t k : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 9u}) {
    const int64_t reg = static_cast<int64_t>(Module1::StringValue(e.Frames[k].ParameterValue[1]));
    ASSERT_EQ(e.Frames[k].TestCriterions.size(), 1u);
    EXPECT_EQ(e.Frames[k].TestCriterions[0].Data, reg & 0xFF) << k;
  }
}

TEST_F(DataPortMacro, DefinitionNamingNoStream) {
  AddLibraryStream(0, Worked(1));
  AddLibraryStream(1);
  AddLibraryStream(1);
  AddLibraryStream(1);
  for (const char* definition : {"None", "", "E0 - x", "a0 - x", "B3 - x", "C0 - x"}) {
    SCOPED_TRACE(definition);
    for (size_t frames : {8u, 10u}) {
      MsgEvent e = Make("0 - Data Port 0");
      for (Frame& f : e.Frames) f.ParameterValue[1] = "stale";
      e.Frames.resize(frames);
      e.FrameCount = static_cast<int64_t>(frames);
      e.ParameterValue[4] = definition;
      ASSERT_EQ(Expand(e), MacroResult::kDone);
      EXPECT_EQ(e.ParameterValue[4], "None");
      ASSERT_EQ(e.Frames.size(), 10u);
      EXPECT_EQ(e.FrameCount, 10);
      EXPECT_EQ(Column(e, 0), MacroDataPortTexts(10, "0"));
      EXPECT_EQ(Column(e, 1), MacroDataPortTexts(10, "0x0000"));
      EXPECT_EQ(Column(e, 2), MacroDataPortTexts(10, "0x00"));
    }
  }
  // A12 names stream 12 of set A, which a set of two streams does not hold;
  // B2 is set B's last stream.
  Stream s = Worked(1);
  s.iSampleLength = 8;
  AddLibraryStream(0, s);
  MsgEvent e = Make();
  e.ParameterValue[4] = "A12 - Twelve";
  Expand(e);
  EXPECT_EQ(e.ParameterValue[4], "None");
  EXPECT_EQ(e.Frames[1].ParameterValue[2], "0x00");
  e.ParameterValue[4] = "A1 - One";
  Expand(e);
  EXPECT_EQ(e.Frames[1].ParameterValue[2], "0x07");
  e.ParameterValue[4] = "B2 - Last";
  Expand(e);
  EXPECT_EQ(e.Frames[1].ParameterValue[2], "0x00");
}

TEST_F(DataPortMacro, FrameListsOfOtherLengths) {
  AddLibraryStream(0, Worked(1));
  MsgEvent nine = Make();
  nine.Frames.resize(9);
  EXPECT_EQ(Expand(nine), MacroResult::kMissingFrame);
  EXPECT_EQ(nine.Frames.size(), 9u);
  EXPECT_EQ(nine.Frames[8].ParameterValue[1], "0x0127");

  MsgEvent eleven = Make();
  eleven.Frames.push_back(eleven.Frames[0]);
  eleven.Frames[10].ParameterValue[1] = "keep";
  EXPECT_EQ(Expand(eleven), MacroResult::kDone);
  EXPECT_EQ(eleven.Frames[10].ParameterValue[1], "keep");
  EXPECT_EQ(eleven.Frames[9].ParameterValue[1], "0x0128");

  MsgEvent none = Make();
  none.Frames.clear();
  none.ParameterValue[4] = "None";
  EXPECT_EQ(Expand(none), MacroResult::kDone);
  EXPECT_TRUE(none.Frames.empty());
}

}  // namespace
}  // namespace plomar::test
