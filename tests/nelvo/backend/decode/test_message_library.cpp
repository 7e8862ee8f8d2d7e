/*
 * Checks how the text of a debug message library becomes a table of 256 named values, and how
 * placeholders in those names are filled from register images. Parse turns a text into a table
 * whose device, register, flags and names the tests inspect. Expansion is a separate step: parsing
 * stores a placeholder as it is written, and ExpandDebugMessageName resolves it later against an
 * Images view. The last test joins both steps and runs random text through them.
 */
#include "nelvo/backend/decode/message_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

// Each call starts from a new table, so nothing carries over between cases. Lines within one text
// do share a table, which the replacement test depends on.
std::unique_ptr<DebugMessageTable> Parse(const std::string& text) {
  auto table = std::make_unique<DebugMessageTable>();
  ParseDebugMessageLibrary(text, *table);
  return table;
}

TEST(MessageLibrary, DefaultsAndDirectives) {
  auto t = Parse("");
  EXPECT_EQ(t->device, 14u);
  EXPECT_EQ(t->registerAddress, 0xFF00u);

  t = Parse("#device=0x0A\n5,\"Five\"\n");
  EXPECT_EQ(t->device, 10u);
  EXPECT_EQ(t->registerAddress, 0xFF00u);
  EXPECT_EQ(t->flags[5], kMessageNamed);
  EXPECT_STREQ(t->names[5], "Five");
  EXPECT_TRUE(t->Matches(10, 0xFF00, 5));
  // Device and register agree here, but value 6 has no name, so there is no match.
  EXPECT_FALSE(t->Matches(10, 0xFF00, 6));

  struct Case {
    const char* text;
    uint32_t device;
    uint32_t reg;
  };
  // The device is cut to a byte (300 - 256 = 44), while the register address is not cut to 16 bits
  // (70000 stays). With two '=' the text after the last one counts. A directive without '=', in
  // capitals or misspelt leaves the defaults in place.
  for (const Case& c : {Case{"#device=300", 44, 0xFF00}, Case{"#device 12", 14, 0xFF00},
                        Case{"#device = 9", 9, 0xFF00}, Case{"#device=1=2", 2, 0xFF00},
                        Case{"#registeraddress=0x1234", 14, 0x1234},
                        Case{"#registeraddress=70000", 14, 70000}, Case{"#REGISTERADDRESS=1", 14, 0xFF00},
                        Case{"#registeraddres=5", 14, 0xFF00}}) {
    t = Parse(c.text);
    EXPECT_EQ(t->device, c.device) << c.text;
    EXPECT_EQ(t->registerAddress, c.reg) << c.text;
  }
}

TEST(MessageLibrary, ValueLines) {
  struct Case {
    const char* line;
    int value;
    uint32_t flag;
    const char* name;
  };
  // Values wrap to a byte: 300 gives 44 and -1 gives 255, and a value that is no number counts as
  // 0. A '+' right after the opening quote selects the with-text flag and is not part of the name.
  // The name runs to the last quote on the line, so inner quotes stay. Without a closing quote the
  // flag is still set but the name is not.
  for (const Case& c : {
           Case{"300,\"Wrapped\"", 44, kMessageNamed, "Wrapped"},
           Case{"-1,\"Minus one\"", 255, kMessageNamed, "Minus one"},
           Case{"  7 ,\"+Both\"", 7, kMessageNamedWithText, "Both"},
           Case{"8,\"No close", 8, kMessageNamed, ""},
           Case{"9,\"+", 9, kMessageNamedWithText, ""},
           Case{"10,\"+\"", 10, kMessageNamedWithText, ""},
           Case{"x,\"Not a number\"", 0, kMessageNamed, "Not a number"},
           Case{"11,\"Say \"hi\" twice\"", 11, kMessageNamed, "Say \"hi\" twice"},
           Case{"12, no quote", 12, 0, ""},
           Case{"\"13\",x", 0, 0, ""},  // the quote must follow the comma
           Case{"14 \"no comma\"", 14, 0, ""},
       }) {
    auto t = Parse(c.line);
    EXPECT_EQ(t->flags[c.value], c.flag) << c.line;
    EXPECT_STREQ(t->names[c.value], c.name) << c.line;
  }
}

TEST(MessageLibrary, LaterLinesReplaceAndUnclosedKeepTheName) {
  auto t = Parse("5,\"+First\"\n5,\"Second\"\n6,\"Kept\"\n6,\"+oops\n");
  // The later line replaces the flag rather than adding to it: the with-text mark of "+First" is
  // gone.
  EXPECT_EQ(t->flags[5], kMessageNamed);
  EXPECT_STREQ(t->names[5], "Second");
  // The unclosed line changes the flag of value 6 but leaves the name from the line before.
  EXPECT_EQ(t->flags[6], kMessageNamedWithText);
  EXPECT_STREQ(t->names[6], "Kept");
}

TEST(MessageLibrary, LongLinesAreReadInPiecesOf127) {
  // 200 characters: the first piece names value 1 with a cut name; the
  // second piece is ignored unless it holds a comma and a quote.
  std::string longName(200 - 3, 'a');
  auto t = Parse("1,\"" + longName + "\"\n");
  EXPECT_EQ(t->flags[1], kMessageNamed);
  EXPECT_STREQ(t->names[1], "");  // first piece has no closing quote

  // 3 characters of prefix and 124 of name fill the first piece exactly, so 3,"tail" opens the
  // second piece and is read like a line of its own.
  std::string line = "2,\"" + std::string(124, 'b');  // 127 characters
  line += "3,\"tail\"";
  t = Parse(line + "\r\n4,\"four\"\r\n");
  EXPECT_EQ(t->flags[2], kMessageNamed);
  EXPECT_EQ(t->flags[3], kMessageNamed);
  EXPECT_STREQ(t->names[3], "tail");
  EXPECT_STREQ(t->names[4], "four");

  // A name of 125 characters fits (127-character piece).
  std::string fits = "5,\"" + std::string(123, 'c') + "\"";
  // The prefix of 3, the name of 123 and the closing quote add up to 127. One more character would
  // push the quote into the next piece and the name would be lost.
  ASSERT_EQ(fits.size(), 127u);
  t = Parse(fits);
  EXPECT_EQ(std::string(t->names[5]), std::string(123, 'c'));
}

TEST(MessageLibrary, LineEndsOfEveryKind) {
  // Covers a lone CR, CR LF, a lone LF and a last line that ends with the text.
  auto t = Parse("#device=3\r1,\"one\"\r\n2,\"two\"\n3,\"three\"");
  EXPECT_EQ(t->device, 3u);
  EXPECT_STREQ(t->names[1], "one");
  EXPECT_STREQ(t->names[2], "two");
  EXPECT_STREQ(t->names[3], "three");
}

TEST(MessageLibrary, LoadsFixtureAndKeepsDefaultsWhenMissing) {
  qvo::test::TempBase base;
  auto t = std::make_unique<DebugMessageTable>();
  // A missing file returns false and leaves the table at its defaults; the same table is then used
  // for the load that succeeds.
  EXPECT_FALSE(LoadDebugMessageLibrary(base / "libs/qvo.msg", *t));
  EXPECT_EQ(t->device, 14u);
  ASSERT_TRUE(LoadDebugMessageLibrary(std::string(QVO_TEST_DATA) + "/nelvo_backend/core/qvo.msg", *t));
  EXPECT_EQ(t->device, 14u);
  EXPECT_EQ(t->registerAddress, 0xFF00u);
  EXPECT_STREQ(t->names[1], "Boot done");
  EXPECT_EQ(t->flags[2], kMessageNamedWithText);
  EXPECT_STREQ(t->names[2], "Calibrating");
  // The placeholder is stored unexpanded.
  EXPECT_STREQ(t->names[3], "Gain %d@(D=14,R=0x0040,A=L) set");
  // A line whose number cannot be read would land on value 0, so this also shows that no such line
  // named it.
  EXPECT_EQ(t->flags[0], 0u);
}

// Flat images indexed by device * 65536 + register, so device 1, register 0x40 is entry 65600. All
// entries start at 0, which reads as not accessed. The view only points into the vectors, so it
// must not outlive this object.
struct Images {
  std::vector<uint8_t> write = std::vector<uint8_t>(kRegisterImageEntries);
  std::vector<uint8_t> read = std::vector<uint8_t>(kRegisterImageEntries);
  std::vector<uint8_t> flags = std::vector<uint8_t>(kRegisterImageEntries);
  RegisterImageView view() const { return {write.data(), read.data(), flags.data()}; }
  void Set(int dev, int reg, uint8_t w, uint8_t r, uint8_t f) {
    const size_t i = size_t(dev) * 65536 + reg;
    write[i] = w;
    read[i] = r;
    flags[i] = f;
  }
};

TEST(MessageLibrary, PlaceholderExpansion) {
  Images img;
  // In the flags, 2 marks a written register and 4 a read one.
  img.Set(1, 0x40, 0x2A, 0x11, 2);      // written
  img.Set(1, 0x41, 0x00, 0x11, 4 | 1);  // read only
  img.Set(1, 0x42, 0x07, 0x09, 2 | 4);  // both
  struct Case {
    const char* name;
    const char* shown;
  };
  // The value is put between two spaces of its own, hence the double spaces in "Gain  42  dB";
  // when nothing can be shown, just those two spaces remain. Without a ')' the name is cut at the
  // '%'. A=W and A=R use their own image, and A=L adds which one it took: for 0x42, both written
  // and read, that is the write value. A device or register outside the images counts as not
  // accessed.
  for (const Case& c : {
           Case{"Plain name", "Plain name"},
           Case{"%x@(D=1,R=0x40,A=W)", " 0x2a "},
           Case{"Gain %d@(D=1,R=0x40,A=W) dB", "Gain  42  dB"},
           Case{"%x@(D=1,R=0x40,A=W) done", "   done"},  // "d" of done is the format letter
           Case{"%x@(D=1,R=0x41,A=W)", " [NOT WRITE ACCESSED] "},
           Case{"%x@(D=1,R=0x41,A=R)", " 0x11 "},
           Case{"%x@(D=1,R=0x40,A=r)", " [NOT READ ACCESSED] "},
           Case{"%x@(D=1,R=0x40,A=L)", " 0x2a (Write) "},
           Case{"%x@(D=1,R=0x41,A=l)", " 0x11 (Read) "},
           Case{"%x@(D=1,R=0x42,A=L)", " 0x7 (Write) "},
           Case{"%x@(D=2,R=0x40,A=L)", " [NOT ACCESSED] "},
           Case{"%x@(D=1,R=0x40,A=Q)", "  "},
           Case{"Step %x@(D=1,R=0x40,A=W", "Step "},  // no ')': part before '%'
           Case{"Step %x(D=1,R=0x40,A=W)", "Step   "},          // no '@'
           Case{"Step %q@(D=1,R=0x40,A=W)", "Step   "},         // no format letter
           Case{"%x@(D=1)", "  "},                              // no R
           Case{"%x@(D=99,R=0x40,A=L)", " [NOT ACCESSED] "},    // no such device
           Case{"%x@(D=1,R=0x123456,A=L)", " [NOT ACCESSED] "},
           Case{"%x@(D=1,R=0x40,A=", ""},
       }) {
    EXPECT_EQ(ExpandDebugMessageName(c.name, img.view()), c.shown) << c.name;
  }
  // A view made without images gives the not-accessed text instead of a value.
  EXPECT_EQ(ExpandDebugMessageName("%x@(D=1,R=0x40,A=W)", RegisterImageView{}), " [NOT WRITE ACCESSED] ");
}

TEST(MessageLibraryFuzz, RandomTextNeitherCrashesNorOverruns) {
  // The fixed seed makes each run use the same texts, so a failure can be repeated.
  std::mt19937 rng(99);
  const std::string alphabet = "0123456789,\"+-%@()DRAdxWLr=#device registeraddress\r\n\t ";
  Images img;
  for (int i = 0; i < 2000; ++i) {
    std::string text(rng() % 600, ' ');
    // One text in four is made of arbitrary bytes, zeros included. The others draw on the
    // characters the parser and the expansion look for, so that they get past the first checks.
    // Lengths go up to 599, well beyond one 127-character piece.
    for (char& ch : text) ch = (i % 4 == 0) ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    auto t = Parse(text);
    for (int v = 0; v < 256; ++v) {
      // A length below the slot size shows that each name is terminated within its own slot.
      ASSERT_LT(std::char_traits<char>::length(t->names[v]), kDebugMessageNameSize);
      ExpandDebugMessageName(t->names[v], img.view());
    }
    // Also expands the whole text, which is not held to the size limit of a table name. The result
    // is dropped, since only getting through the call matters here.
    ExpandDebugMessageName(text, img.view());
  }
}

}  // namespace
}  // namespace nelvo
