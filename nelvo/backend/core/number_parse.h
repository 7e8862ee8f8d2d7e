#pragma once
// Number parsers for text typed in dialogs or read from settings, traffic,
// command and batch files, and bit-string formatters for the views. Parsing
// stops at the first character that is not a digit of the base, and an empty
// text gives 0. Command lines and batch files read their numbers with
// platform::LeadingDecimal, which refuses a number too long to hold.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nelvo {

// "0x"/"0X" at the start selects hexadecimal, otherwise decimal. The digits
// a..f and A..F count 10..15 in both bases (so "1a" reads as 20).
uint32_t ParseNumber(std::string_view text);
// ParseNumber after skipping leading blanks.
uint32_t ParseNumber32(std::string_view text);
// ParseNumber32 with a 64-bit accumulator.
uint64_t ParseNumber64(std::string_view text);
// Skips leading blanks, then reads hexadecimal digits (no prefix) up to
// bitCount / 4 of them (at least one).
uint32_t ParseHexField(std::string_view text, int bitCount);
// "0x" and 12 hexadecimal digits (a 48-bit device ID): the first digit pair
// goes to bytes[5], the last to bytes[0]. Pairs that are missing or not
// hexadecimal leave their bytes 0. Returns the value of the last pair.
uint32_t ParseHexPair(std::string_view text, uint8_t bytes[6]);

// count characters; bit i stands at position count - 1 - i as the character
// '1' + i when set (bit 0 '1', bit 8 '9', bit 9 ':'), else '-'. count is
// limited to 0..64.
std::string FormatBitString(uint64_t value, int count);
// The count low bits as '0'/'1', most significant first (count 0..64).
std::string FormatBinaryString(uint64_t value, int count);

// Buffer forms: write the text and a terminating zero; the text is cut to
// fit a buffer of size bytes.
void FormatBitString(char* buffer, size_t size, uint64_t value, int count);
void FormatBinaryString(char* buffer, size_t size, uint64_t value, int count);

}  // namespace nelvo
