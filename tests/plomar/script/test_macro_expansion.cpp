// Macro expansion: the frames each macro writes from its parameters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

class MacroExpansion : public StoreTest {
 protected:
  // A new operation from its builder, taken out of the script.
  MsgEvent Make(void (*build)()) {
    build();
    return Messages::EventList.back();
  }

  static std::vector<std::string> Values(const Frame& f) {
    return {f.ParameterValue[0], f.ParameterValue[1], f.ParameterValue[2]};
  }
  static std::vector<std::string> Registers(const MsgEvent& e) {
    std::vector<std::string> out;
    for (const Frame& f : e.Frames) out.push_back(f.ParameterValue[1]);
    return out;
  }
  static std::vector<std::string> Data(const MsgEvent& e) {
    std::vector<std::string> out;
    for (const Frame& f : e.Frames) out.push_back(f.ParameterValue[2]);
    return out;
  }

  MacroSettings settings;
};

TEST_F(MacroExpansion, ReadingRules) {
  struct Case {
    const char* text;
    int64_t number;
  };
  const Case cases[] = {{"12 - Group 1 or Device 12", 12}, {"0", 0}, {"14", 14}, {"15 - Broadcast", 15}, {"", 0},
                        {"None", 0}, {"&h1F", 31}, {" 7", 7}, {"1 - Date Port 1", 1}};
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
  for (const Case& c : cases) EXPECT_TRUE(NumberInRange(c.text)) << c.text;
  // One rule for every base: 0 to 2^64 - 1.
  for (const char* in : {"18446744073709551615", "0xFFFFFFFFFFFFFFFF", "&hFFFFFFFFFFFFFFFF", "0x00000000000000000001",
                         "-0", "+5", "0 - Bank 0"})
    EXPECT_TRUE(NumberInRange(in)) << in;
  for (const char* out : {"18446744073709551616", "18446744073709551617", "-1", " -3 - Bank", "0x10000000000000000",
                          "&h10000000000000000"})
    EXPECT_FALSE(NumberInRange(out)) << out;

  const std::pair<const char*, int64_t> dividers[] = {{"1", 16}, {"2", 17}, {"4", 18}, {"8", 19}, {"16", 20}, {"32", 21},
                                                      {"64", 22}, {"3", 9},  {"6", 10}, {"12", 11}, {"24", 12}, {"48", 13},
                                                      {"96", 14}, {"25", 4}, {"50", 5}, {"100", 6}, {"5", -1}, {"0", -1},
                                                      {"128", -1}, {"", -1}, {"04", -1}, {" 4", -1}};
  for (const auto& [text, code] : dividers) EXPECT_EQ(GetClockDiv(text), code) << text;
}

// Register texts of a WRITE or READ: a whole number or not at all.
TEST(RegisterTexts, PlainNumbersAndTheFirstThatIsNone) {
  const std::pair<const char*, bool> texts[] = {
      {"0x1A", true},   {"26", true},     {" 0x00 ", true},  {"x1a", true},      {"0X00000000000000001", true},
      {"0x1G", false},  {"0xZZ156", false}, {"0x", false},   {"&h1A", false},    {"-1", false},
      {"1A", false},    {"0x1A - reg", false}, {"", false},  {"12x34", false},
  };
  for (const auto& [text, plain] : texts) EXPECT_EQ(PlainNumber(text), plain) << text;
  MsgEvent w("WRITE");
  w.ParameterValue[0] = "Not a device";  // menu texts are not register texts
  w.ParameterValue[1] = "0x0010";
  w.ParameterValue[2] = "0x1G";
  EXPECT_EQ(NotANumberParameter(w), 2);
  w.ParameterValue[1] = "0xZZ156";
  EXPECT_EQ(NotANumberParameter(w), 1);
  w.ParameterValue[1] = "";
  w.ParameterValue[2] = "0x01";
  EXPECT_EQ(NotANumberParameter(w), -1) << "an empty text reads as 0";
  MsgEvent r("READ");
  r.ParameterValue[1] = "0x1G";
  EXPECT_EQ(NotANumberParameter(r), 1);
  MsgEvent other("USER DEFINED");
  other.ParameterValue[1] = "0x1G";
  EXPECT_EQ(NotANumberParameter(other), -1);
}

TEST_F(MacroExpansion, NamesWithoutARuleAreLeftAlone) {
  for (auto build : {Messages::F_Write, Messages::F_Ping, Messages::F_FrameBegin, Messages::F_StopStream}) {
    MsgEvent e = Make(build);
    const MsgEvent before = e;
    EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kNoRule);
    EXPECT_EQ(e.ParameterValue, before.ParameterValue);
    EXPECT_EQ(e.ParameterCount, before.ParameterCount);
  }
  // The name alone selects the rule, whatever the category.
  MsgEvent e = Make(Messages::F_SetFrameShape);
  e.Code = "1";
  e.Frames[0].ParameterValue[1] = "stale";
  EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
  EXPECT_EQ(e.Frames[0].ParameterValue[1], "0x0060");
  e.Name = "set frame shape";
  e.Frames[0].ParameterValue[1] = "stale";
  EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kNoRule);
  EXPECT_EQ(e.Frames[0].ParameterValue[1], "stale");
}

TEST_F(MacroExpansion, DeviceEnumeration) {
  struct Case {
    const char* da;
    const char* gid;
    const char* data;
  };
  const Case cases[] = {{"1 - Device 1", "0 - None", "0x01"},         {"15 - Broadcast", "3 - Reserved", "0x3F"},
                        {"0 - Not Enumerated", "1 - Address 12", "0x10"}, {"12 - Group 1 or Device 12", "2 - Address 13", "0x2C"},
                        {"17", "0 - None", "0x01"},                   {"15 - Broadcast", "2", "0x2F"},
                        {"17", "5", "0x11"},                          {"3 - Device 3", "1 - Address 12", "0x13"}};
  for (const Case& c : cases) {
    MsgEvent e = Make(Messages::F_DeviceEnumeration);
    e.ParameterValue[0] = c.da;
    e.ParameterValue[1] = c.gid;
    ASSERT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(Values(e.Frames[6]), (std::vector<std::string>{"0", "0x0046", c.data})) << c.da << " " << c.gid;
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(Values(e.Frames[k]), (std::vector<std::string>{"0", "0x005" + std::to_string(k), "0x00"}));
  }
  const std::pair<const char*, const char*> ids[] = {{"0xA5", "0xA5"}, {"165", "0xA5"}, {"0x5", "0x05"},  {"", "0x00"},
                                                     {"0x1234", "0x1234"}, {"0x5A", "0x5A"}, {"90", "0x5A"}, {"0x1a", "0x1A"},
                                                     {"0x123", "0x0123"}};
  for (const auto& [text, data] : ids) {
    MsgEvent e = Make(Messages::F_DeviceEnumeration);
    e.ParameterValue[5] = text;  // DevID_3
    SetMacroParameters(e, settings);
    EXPECT_EQ(e.Frames[3].ParameterValue[2], data) << text;
    EXPECT_EQ(e.Frames[2].ParameterValue[2], "0x00");
    EXPECT_EQ(e.Frames[6].ParameterValue[2], "0x01");
  }
}

TEST_F(MacroExpansion, FrameShape) {
  struct Case {
    const char* bank;
    const char* row;
    const char* column;
    const char* reg;
    const char* data;
  };
  const Case cases[] = {{"0 - Bank 0", "0 - 48 rows", "0 - 2 columns", "0x0060", "0x00"},
                        {"1 - Bank 1", "1 - 50 rows", "3 - 8 columns", "0x0070", "0x0B"},
                        {"0 - Bank 0", "1 - 50 rows", "2 - 6 columns", "0x0060", "0x0A"},
                        {"0 - Bank 0", "23 - 180 rows", "7 - 16 columns", "0x0060", "0xBF"},
                        {"0 - Bank 0", "31 - Reserved", "7 - 16 columns", "0x0060", "0xFF"},
                        {"0 - Bank 0", "0", "8", "0x0060", "0x08"},
                        {"0 - Bank 0", "1", "0", "0x0060", "0x08"},
                        {"0 - Bank 0", "32", "0", "0x0060", "0x0100"},
                        {"2", "0", "0", "0x0080", "0x00"},
                        {"4", "0", "0", "0x00A0", "0x00"},
                        {"10", "0", "0", "0x00100", "0x00"}};
  for (const Case& c : cases) {
    MsgEvent e = Make(Messages::F_SetFrameShape);
    e.ParameterValue[0] = "3 - Device 3";
    e.ParameterValue[1] = c.bank;
    e.ParameterValue[2] = c.row;
    e.ParameterValue[3] = c.column;
    e.ParameterValue[4] = "12";
    ASSERT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"3 - Device 3", c.reg, c.data})) << c.bank << c.row << c.column;
    EXPECT_EQ(e.Frames[1].ParameterValue[0], "12");
    EXPECT_EQ(e.Frames[1].Name, "Set SSP");
  }
  // Bank -1 would write register 0x0050, a device past 64 bits device 1:
  // the operation is left as it was.
  for (const auto& [k, text] : {std::pair{1, "-1"}, std::pair{0, "18446744073709551617"}}) {
    MsgEvent e = Make(Messages::F_SetFrameShape);
    const std::vector<std::string> before = Values(e.Frames[0]);
    e.ParameterValue[static_cast<size_t>(k)] = text;
    EXPECT_EQ(OutOfRangeParameter(e), k);
    EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kNumberOutOfRange) << text;
    EXPECT_EQ(Values(e.Frames[0]), before) << text;
  }
}

TEST_F(MacroExpansion, ClockGearPageAddressAndClockStop) {
  const std::pair<const char*, const char*> gears[] = {
      {"1 - Nominal Frequency", "0x00"}, {"2 - Divide by 2", "0x01"}, {"3 - Divide by 3", "0x02"}, {"4 - Divide by 4", "0x03"},
      {"8 - Divide by 8", "0x04"},       {"16 - Divide by 16", "0x05"}, {"5", "0x04"},             {"6", "0x05"},
      {"7", "0x06"},                     {"32", "0x1F"}};
  for (const auto& [divider, data] : gears) {
    MsgEvent e = Make(Messages::F_ChangeClockGear);
    e.ParameterValue[0] = divider;
    SetMacroParameters(e, settings);
    EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"14", "0x01C4", data})) << divider;
  }

  const std::tuple<const char*, const char*, const char*> pages[] = {
      {"0x0000", "0x00", "0x00"}, {"0x1234", "0x12", "0x34"}, {"300", "0x01", "0x2C"},
      {"4660", "0x12", "0x34"},   {"0x12345", "0x23", "0x45"}, {"", "0x00", "0x00"}};
  for (const auto& [page, high, low] : pages) {
    MsgEvent e = Make(Messages::F_SetPageAddress);
    e.ParameterValue[1] = page;
    SetMacroParameters(e, settings);
    EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"1 - Device 1", "0x0048", high})) << page;
    EXPECT_EQ(Values(e.Frames[1]), (std::vector<std::string>{"1 - Device 1", "0x0049", low})) << page;
  }

  const std::pair<const char*, const char*> modes[] = {
      {"0 - ClockStopMode0", "0x01"}, {"1 - ClockStopMode1", "0x05"}, {"1", "0x05"}, {"2", "0x09"}};
  for (const auto& [mode, data] : modes) {
    MsgEvent e = Make(Messages::F_PrepareClockStop);
    e.ParameterValue[0] = mode;
    SetMacroParameters(e, settings);
    EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"15 - Broadcast", "0x0045", data})) << mode;
  }
}

TEST_F(MacroExpansion, ActivateClockStopHandsTheDelayToTheClockPause) {
  MsgEvent e = Make(Messages::F_ActivateClockStop);
  EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"15 - Broadcast", "0x0044", "0x02"}));
  EXPECT_EQ(e.Frames[1].ParameterValue[0], "0");
  EXPECT_EQ(e.Frames[1].ParameterValue[1], "1 - Yes");

  e.ParameterValue[0] = "25";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.Frames[1].ParameterValue[0], "25");

  // Older scripts: WRITE, PING, Clock Pause.
  Messages::EnsurePrototypes();
  MsgEvent old = Make(Messages::F_ActivateClockStop);
  old.Frames.insert(old.Frames.begin() + 1, Messages::DumPingCmd);
  old.ParameterValue[0] = "7";
  SetMacroParameters(old, settings);
  EXPECT_EQ(old.Frames[2].ParameterValue[0], "7");
  EXPECT_EQ(Values(old.Frames[1]), Values(Messages::DumPingCmd));

  // Four frames: position 1 whatever it is.
  old.Frames.push_back(Messages::DumWrite);
  old.ParameterValue[0] = "9";
  SetMacroParameters(old, settings);
  EXPECT_EQ(old.Frames[1].ParameterValue[0], "9");
}

TEST_F(MacroExpansion, Channels) {
  struct Case {
    bool configure;
    const char* port;
    const char* bank;
    std::vector<int> on;
    const char* reg;
    const char* data;
  };
  const Case cases[] = {
      {false, "1 - Data Port 1", "", {}, "0x0105", "0x00"},
      {false, "2 - Data Port 2", "", {1, 3}, "0x0205", "0x05"},
      {false, "0 - Data Port 0", "", {1, 8}, "0x0005", "0x81"},
      {false, "14 - Data Port 14", "", {3}, "0x0E05", "0x04"},
      {false, "15 - All Data Ports", "", {1, 2, 3, 4, 5, 6, 7, 8}, "0x0F05", "0xFF"},
      {false, "16", "", {8}, "0x1005", "0x80"},
      {true, "1 - Date Port 1", "0 - Bank 0", {}, "0x0120", "0x00"},
      {true, "1 - Data Port 1", "1 - Bank 1", {1, 2, 3, 4, 5, 6, 7, 8}, "0x0130", "0xFF"},
      {true, "0 - Data Port 0", "0 - Bank 0", {1}, "0x0020", "0x01"},
      {true, "0 - Data Port 0", "1 - Bank 1", {}, "0x0030", "0x00"},
      {true, "15 - All Data Ports", "0 - Bank 0", {}, "0x0F20", "0x00"},
      {true, "15 - All Data Ports", "1 - Bank 1", {}, "0x0F30", "0x00"},
  };
  for (const Case& c : cases) {
    MsgEvent e = Make(c.configure ? Messages::F_ConfigureChannels : Messages::F_PrepareChannels);
    const int first = c.configure ? 3 : 2;
    e.ParameterValue[0] = "15 - Broadcast";
    e.ParameterValue[1] = c.port;
    if (c.configure) e.ParameterValue[2] = c.bank;
    for (int ch : c.on) e.ParameterValue[static_cast<size_t>(first + ch - 1)] = "1 - Activate";
    ASSERT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"15 - Broadcast", c.reg, c.data})) << c.port << c.bank;
  }
  // A channel that reads 2 counts twice; later frames stay as they were.
  MsgEvent e = Make(Messages::F_PrepareChannels);
  e.ParameterValue[2] = "2";
  e.Frames.push_back(e.Frames[0]);
  e.Frames[1].ParameterValue[2] = "keep";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "0x02");
  EXPECT_EQ(e.Frames[1].ParameterValue[2], "keep");
  EXPECT_EQ(e.FrameCount, 1);
}

TEST_F(MacroExpansion, MissingFramesStopTheExpansionWithoutCrashing) {
  struct Case {
    void (*build)();
    size_t keep;
    size_t writtenBefore;  // frames that carry their new values
  };
  const Case cases[] = {{Messages::F_DeviceEnumeration, 6, 6}, {Messages::F_SetFrameShape, 1, 1},
                        {Messages::F_SetPageAddress, 1, 1},    {Messages::F_ChangeClockGear, 0, 0},
                        {Messages::F_ActivateClockStop, 1, 1}, {Messages::F_PrepareChannels, 0, 0},
                        {Messages::F_ConfigureChannels, 0, 0}, {Messages::F_PrepareClockStop, 0, 0}};
  for (const Case& c : cases) {
    MsgEvent e = Make(c.build);
    SCOPED_TRACE(e.Name);
    for (Frame& f : e.Frames) f.ParameterValue[1] = "stale";
    e.Frames.resize(c.keep);
    EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kMissingFrame);
    for (size_t k = 0; k < c.writtenBefore; ++k) EXPECT_NE(e.Frames[k].ParameterValue[1], "stale");
  }
}

TEST_F(MacroExpansion, StartStreamCountsTheChannelsOfItsStream) {
  auto add = [](size_t set, std::vector<int64_t> channels) {
    Module1::Streams[set] = std::make_unique<StreamCollection>();
    for (int64_t n : channels) {
      Stream s;
      s.iNbrOfChannels = n;
      Module1::Streams[set]->DataStream.push_back(s);
    }
    Module1::Streams[set]->iNumberOfStream = static_cast<int64_t>(channels.size());
  };
  add(0, {2, 1});
  add(1, {4, 5, 2});
  add(2, {});
  add(3, {6, 12});
  struct Case {
    const char* definition;
    int64_t count;
  };
  const Case cases[] = {{"B2 - Stereo", 3}, {"A1 - Mono", 2}, {"B7 - x", 3},  {"A12 - twelve", 2}, {"C0 - none", 1},
                        {"None", 7},        {"a0", 7},         {"5", 3},       {"", 3},             {"D1 - wide", 9},
                        {"A", 3}};
  for (const Case& c : cases) {
    MsgEvent e = Make(Messages::F_StartStream);
    e.ParameterValue[0] = c.definition;
    EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(e.ParameterCount, c.count) << c.definition;
    EXPECT_EQ(e.ParameterValue[8], "1 - Activate");
  }
  // Zero channels.
  Module1::Streams[0]->DataStream[0].iNbrOfChannels = 0;
  MsgEvent e = Make(Messages::F_StartStream);
  e.ParameterValue[0] = "A0";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.ParameterCount, 1);
  // A set that claims more streams than it holds uses the ones it has.
  Module1::Streams[2]->iNumberOfStream = 4;
  e.ParameterValue[0] = "C3";
  e.ParameterCount = 5;
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.ParameterCount, 5);
  Module1::Streams[1].reset();
  e.ParameterValue[0] = "B0";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.ParameterCount, 5);
}

TEST_F(MacroExpansion, SendMessage) {
  DebugMessageLibrary& def = settings.MessageLibraries[0];
  DebugMessageLibrary& user = settings.MessageLibraries[1];
  def.DevID = 2;
  def.RegID = 0x40;
  def.Count = 3;
  def.Texts[1] = "Boot done";
  def.Texts[2] = "Shared";
  def.Texts[3] = "Last - of three";
  def.Texts[100] = "Far away";
  user.DevID = 11;
  user.RegID = 0x1F;
  user.Count = 2;
  user.Texts[0] = "User zero";
  user.Texts[1] = "Shared";
  user.Texts[2] = "Twice";
  def.Texts[0] = "";
  struct Case {
    const char* text;
    MacroResult result;
    std::vector<std::string> frame;
  };
  const std::vector<std::string> untouched = {"0", "0x0000", "0x00"};
  const Case cases[] = {
      {"Boot done", MacroResult::kDone, {"2", "0x40", "1"}},
      {"Shared", MacroResult::kDone, {"2", "0x40", "2"}},  // the default library wins
      {"Last - of three", MacroResult::kDone, {"2", "0x40", "3"}},
      {"User zero", MacroResult::kDone, {"11", "0x1F", "0"}},
      {"Twice", MacroResult::kDone, {"11", "0x1F", "2"}},
      {" Boot done", MacroResult::kMessageNotFound, untouched},
      {"Far away", MacroResult::kMessageNotFound, untouched},
      // An empty slot is no message: the empty text is not found.
      {"", MacroResult::kMessageNotFound, untouched},
      {"Unknown", MacroResult::kMessageNotFound, untouched},
  };
  for (const Case& c : cases) {
    MsgEvent e = Make(Messages::F_SendMessage);
    e.ParameterValue[0] = c.text;
    EXPECT_EQ(SetMacroParameters(e, settings), c.result) << c.text;
    EXPECT_EQ(Values(e.Frames[0]), c.frame) << c.text;
    EXPECT_EQ(e.ParameterValue[0], c.text);
  }
  // The checker asks the same question.
  size_t library = 9;
  EXPECT_EQ(FindDebugMessage(settings, "Twice", library), 2);
  EXPECT_EQ(library, 1u);
  EXPECT_EQ(FindDebugMessage(settings, "", library), -1);
  // A text held by two slots takes the lower; a count above the slots stops
  // at the last slot.
  user.Texts[1] = "Twice";
  user.Count = 100000;
  user.Texts[256] = "Top";
  MsgEvent e = Make(Messages::F_SendMessage);
  e.ParameterValue[0] = "Twice";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "1");
  e.ParameterValue[0] = "Top";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "256");
  // No library read at all: nothing matches, not even the empty text.
  MacroSettings none;
  e.ParameterValue[0] = "";
  e.Frames[0].ParameterValue[2] = "kept";
  EXPECT_EQ(SetMacroParameters(e, none), MacroResult::kMessageNotFound);
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "kept");
  // A library read with device 0 and register 0 shows them as 0 and 0x0.
  none.MessageLibraries[0].Count = 1;
  none.MessageLibraries[0].Texts[1] = "Hello";
  e.ParameterValue[0] = "Hello";
  SetMacroParameters(e, none);
  EXPECT_EQ(Values(e.Frames[0]), (std::vector<std::string>{"0", "0x0", "1"}));
}

TEST_F(MacroExpansion, IndexedFormMatchesTheDirectOne) {
  settings.MessageLibraries[0].Count = 1;
  settings.MessageLibraries[0].Texts[1] = "Hi";
  view.settings = settings;
  Messages::F_SetPageAddress();
  Messages::F_SendMessage();
  Messages::EventList[0].ParameterValue[1] = "0xBEEF";
  Messages::EventList[1].ParameterValue[0] = "Hi";
  MsgEvent direct = Messages::EventList[0];
  EXPECT_EQ(SetMacroParameters(direct, settings), MacroResult::kDone);
  EXPECT_EQ(SetMacroParametersX(0), MacroResult::kDone);
  EXPECT_EQ(Values(Messages::EventList[0].Frames[0]), Values(direct.Frames[0]));
  EXPECT_EQ(Values(Messages::EventList[0].Frames[1]), Values(direct.Frames[1]));
  EXPECT_EQ(SetMacroParametersX(1), MacroResult::kDone);
  EXPECT_EQ(Messages::EventList[1].Frames[0].ParameterValue[2], "1");
  for (int64_t bad : {int64_t{-1}, int64_t{2}, int64_t{1} << 40}) EXPECT_EQ(SetMacroParametersX(bad), MacroResult::kBadIndex);
  // An index past the count but inside the list is expanded like any other.
  Messages::EventItemCount = 1;
  Messages::EventList[1].Frames[0].ParameterValue[2] = "x";
  EXPECT_EQ(SetMacroParametersX(1), MacroResult::kDone);
  EXPECT_EQ(Messages::EventList[1].Frames[0].ParameterValue[2], "1");
}

}  // namespace
}  // namespace plomar::test
