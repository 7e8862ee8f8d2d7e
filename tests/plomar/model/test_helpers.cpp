// Module1's bit, hexadecimal, number, row and CRC helpers and the criterion
// vocabulary.
#include <gtest/gtest.h>

#include <locale>

#include "plomar/model/module1.h"

namespace plomar {
namespace {

using namespace Module1;

// Positions run from 0 to 63. Beyond that Bit_Test reads 0 and Bit_Set returns its input, where a
// plain shift would be undefined in C++. A third argument of 2 sets the bit just as 1 does.
TEST(Module1Helpers, Bits) {
  EXPECT_EQ(Bit_Test(0x8000000000000000ULL, 63), 1u);
  EXPECT_EQ(Bit_Test(5, 1), 0u);
  EXPECT_EQ(Bit_Test(5, 2), 1u);
  EXPECT_EQ(Bit_Test(5, 64), 0u);
  EXPECT_EQ(Bit_Set(0, 63, 1), 0x8000000000000000ULL);
  EXPECT_EQ(Bit_Set(0xFF, 3, 0), 0xF7u);
  EXPECT_EQ(Bit_Set(0xF7, 3, 2), 0xFFu);
  EXPECT_EQ(Bit_Set(0xF7, 70, 1), 0xF7u);
}

// CHex pads to whole bytes, so 0x123 becomes 0123, and CHex16 to at least four digits. CHex32
// keeps only the low 32 bits: 2^32 + 0x1234 prints as 00001234.
TEST(Module1Helpers, HexAndBinaryText) {
  struct Case {
    int64_t value;
    const char* hex;
    const char* hex16;
    const char* hex32;
  };
  const Case cases[] = {
      {0, "00", "0000", "00000000"},
      {5, "05", "0005", "00000005"},
      {0x5A, "5A", "005A", "0000005A"},
      {0x123, "0123", "0123", "00000123"},
      {0xABCD, "ABCD", "ABCD", "0000ABCD"},
      {0x12345, "012345", "012345", "00012345"},
      {(int64_t{1} << 32) + 0x1234, "0100001234", "0100001234", "00001234"},
      {-1, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CHex(c.value), c.hex) << c.value;
    EXPECT_EQ(CHex16(c.value), c.hex16) << c.value;
    EXPECT_EQ(CHex32(c.value), c.hex32) << c.value;
  }
  // The second argument of CBin is the number of digits; with 0 only the prefix remains.
  EXPECT_EQ(CBin(0, 0), "0b");
  EXPECT_EQ(CBin(5, 4), "0b0101");
  EXPECT_EQ(CBin(255, 10), "0b0011111111");
  EXPECT_EQ(CBin(0xFFFFFFFF, 34), "0b00" + std::string(32, '1'));
}

// StringValue reads the number at the start of a label and ignores the explanation behind it. An x
// switches to hexadecimal and drops what stands before it, so 12x34 is 0x34. Text without a number
// gives 0, which looks like a real zero, and -1 wraps to 64 set bits.
TEST(Module1Helpers, StringValue) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"0x", 0},
      {"Reserved", 0},
      {"0x0050", 80},
      {"0X1f", 31},
      {"0X1F", 31},
      {"12x34", 0x34},
      {"0x100000000", uint64_t{1} << 32},
      {"0xFFFFFFFFFFFFFFFF", ~uint64_t{0}},
      {"0x123456789", 0x123456789ULL},
      {"15 - Broadcast", 15},
      {"14 - Master", 14},
      {"1 - Yes", 1},
      {"2048", 2048},
      {"-1", ~uint64_t{0}},
      {"0xB1", 0xB1},
      // A hex value followed by a long explanation still reads as its digits.
      {"0x0F - Reserved for later", 0x0F},
  };
  for (const Case& c : cases) EXPECT_EQ(StringValue(c.text), c.value) << '"' << c.text << '"';
}

// A zero operand makes PGCD return 0, although the usual divisor of 7 and 0 is 7. Callers that
// divide by the result must rule out zero first.
TEST(Module1Helpers, DivisorsAndMultiples) {
  EXPECT_EQ(PGCD(12, 18), 6);
  EXPECT_EQ(PGCD(48, 32), 16);
  EXPECT_EQ(PGCD(96, 64), 32);
  EXPECT_EQ(PGCD(7, 0), 0);
  EXPECT_EQ(PGCD(0, 7), 0);
  EXPECT_EQ(PGCD(0, 0), 0);
  EXPECT_EQ(PPCM(4, 6), 12);
  EXPECT_EQ(PPCM(0, 6), 0);
}

// A locale whose numbers read 1,2.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(Module1Helpers, DecimalSeparator) {
  EXPECT_EQ(GetDecimalSeparator(std::locale::classic()), ".");
  // The locale takes ownership of the facet, so the bare new needs no delete.
  EXPECT_EQ(GetDecimalSeparator(std::locale(std::locale::classic(), new CommaPunct)), ",");
  // Without an argument the separator may depend on the machine's settings, so both are accepted.
  const std::string sep = GetDecimalSeparator();
  EXPECT_TRUE(sep == "." || sep == ",");
}

class Rows : public RowSource {
 public:
  explicit Rows(std::vector<std::string> cells) : cells_(std::move(cells)) {}
  int64_t ListCount() const override { return static_cast<int64_t>(cells_.size()); }
  // Only column 0 holds text. The row is used as an index directly and has to lie between 0 and
  // ListCount() - 1.
  std::string Cell(int64_t row, int64_t column) const override {
    return column == 0 ? cells_[static_cast<size_t>(row)] : std::string();
  }

 private:
  std::vector<std::string> cells_;
};

TEST(Module1Helpers, FindRow) {
  // Events 0, 1 (expanded with two child rows) and 2.
  const Rows list({"0", "1", "", "", "2"});
  // Child rows have an empty first cell and are passed over, so event 2 is found at row 4. An
  // absent or negative index gives -1.
  EXPECT_EQ(FindRow(0, list), 0);
  EXPECT_EQ(FindRow(1, list), 1);
  EXPECT_EQ(FindRow(2, list), 4);
  EXPECT_EQ(FindRow(3, list), -1);
  EXPECT_EQ(FindRow(-1, list), -1);
  // Rows of earlier events missing: the row numbered like the index shows a
  // later event, so the search turns back.
  const Rows sparse({"0", "2", "5", "", "7"});
  // Row 2 shows event 5, so the search goes back and finds event 2 at row 1. Event 3 falls in the
  // gap between them.
  EXPECT_EQ(FindRow(2, sparse), 1);
  EXPECT_EQ(FindRow(3, sparse), -1);
  EXPECT_EQ(FindRow(0, sparse), 0);
}

TEST(Module1Helpers, CrcMatchesReferenceValues) {
  // Reference values from an independent CRC tool (crcmod, poly 0x14D,
  // init 0xFF, not reflected, no final XOR).
  struct Case {
    std::vector<uint8_t> bytes;
    uint8_t crc;
  };
  // No bytes leave the start value 0xFF. One zero byte means eight shifts, with 0x4D XORed in when
  // a 1 falls out at the top: FF, B3, 2B, 56, AC, 15, 2A, 54, A8.
  const Case cases[] = {
      {{}, 0xFF},
      {{0x00}, 0xA8},
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x06},
      {{0xC0, 0x00, 0x00, 0x00, 0x00, 0x40}, 0xE5},
      {{0xCE, 0x02, 0x00, 0x00, 0x10, 0x00}, 0x86},
      {{0xC2, 0x03, 0x00, 0x00, 0x00, 0x40}, 0x1E},
      {{0x01, 0x02, 0x03}, 0xF4},
      {{0x12, 0x34, 0x56}, 0x9E},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x37},
  };
  for (const Case& c : cases) EXPECT_EQ(GetCRC(c.bytes), c.crc) << c.bytes.size();
}

// A number outside a table gives an empty name, but an unknown name gives ID 0, which is also a
// real entry, such as Single. The ID alone therefore does not reveal a bad name. Lookups ignore
// case: ack finds 14.
TEST(Module1Helpers, CriterionVocabulary) {
  EXPECT_EQ(GetOperationName(1), "<>");
  EXPECT_EQ(GetOperationName(4), "");
  EXPECT_EQ(GetOperationName(-1), "");
  EXPECT_EQ(GetOperationID("<>"), 1);
  EXPECT_EQ(GetOperationID(">"), 3);
  EXPECT_EQ(GetOperationID("!="), 0);
  EXPECT_EQ(GetParameterName(11), "Slv_Stat11");
  EXPECT_EQ(GetParameterName(15), "DATA");
  EXPECT_EQ(GetParameterName(16), "");
  EXPECT_EQ(GetParameterID("DATA"), 15);
  EXPECT_EQ(GetParameterID("slv_stat03"), 3);
  EXPECT_EQ(GetParameterID("Slv_Stat12"), 0);
  EXPECT_EQ(GetParameterID("ack"), 14);
  EXPECT_EQ(GetTypeName(0), "Single");
  EXPECT_EQ(GetTypeName(5), "");
  EXPECT_EQ(GetTypeID("Any Of D"), 4);
  EXPECT_EQ(GetTypeID("Any of c"), 3);
  EXPECT_EQ(GetTypeID(""), 0);
  EXPECT_EQ(GetScriptParameterName(0), "Nbr of ACK");
  EXPECT_EQ(GetScriptParameterName(5), "Nbr of detected slaves");
  EXPECT_EQ(GetScriptParameterName(17), "Nbr of Slave 11 alerts");
  EXPECT_EQ(GetScriptParameterName(18), "");
}

TEST(Module1Helpers, ManufacturerTable) {
  // Lines may end in CR LF, LF or CR alone. IDs are hexadecimal without a prefix, and text after a
  // second semicolon is dropped. The blank line, the 0x12 line and the line with no name are
  // skipped, which leaves two entries.
  const auto table = ParseManID("0171;Some Maker;extra\r\n\r\n0x12;bad\n01AB;Other\r0042\n");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].ID, 0x0171);
  EXPECT_EQ(table[0].Name, "Some Maker");
  EXPECT_EQ(table[1].ID, 0x01AB);
  EXPECT_EQ(table[1].Name, "Other");
}

}  // namespace
}  // namespace plomar
