/*
 * Checks the conversions between UTF-8 byte offsets and UTF-16 units, on text that mixes one, two,
 * three and four byte characters. The offset table is first pinned to literal values and then
 * serves as the reference for Utf16Index and utf16_length. Offsets past the end are tried
 * throughout and must settle on the last valid value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utf16.h"

namespace runel::bridge::utf16_test {

// a, é (two bytes), U+1D11E (four bytes), b.
const std::string kMixed = "a\xC3\xA9\xF0\x9D\x84\x9E" "b";

TEST(Utf16, TableGivesUnitsAtCharacterStartsAndTheLengthAtTheEnd) {
  // One entry for each byte and one for the end. The four byte character starts at byte 3 with
  // unit 2 and takes two units, so b at byte 7 has 4. Bytes inside a character hold 0, so a 0
  // alone doesn't mark the start of the text.
  EXPECT_EQ(utf16_offset_table(kMixed), (std::vector<uint64_t>{0, 1, 0, 2, 0, 0, 0, 4, 5}));
  EXPECT_EQ(utf16_offset_table(""), (std::vector<uint64_t>{0}));
  EXPECT_EQ(utf16_offset_table("abc"), (std::vector<uint64_t>{0, 1, 2, 3}));
}

TEST(Utf16, LookupsPastTheTableTakeItsLastEntry) {
  std::vector<uint64_t> table = utf16_offset_table(kMixed);
  EXPECT_EQ(utf16_at(table, 8), 5u);
  EXPECT_EQ(utf16_at(table, 9), 5u);
  EXPECT_EQ(utf16_at(table, UINT64_MAX), 5u);
  // An empty table has no last entry to fall back on, so the answer is 0.
  EXPECT_EQ(utf16_at({}, 3), 0u);
}

TEST(Utf16, OffsetsBecomeTheNextCharacterBoundary) {
  // Offset 3 falls between the two units of U+1D11E and gives its end.
  const uint64_t expected[] = {0, 1, 3, 7, 7, 8, 8, 8};
  for (uint64_t offset = 0; offset < std::size(expected); offset++) {
    EXPECT_EQ(utf16_to_byte_offset(kMixed, offset), expected[offset]) << offset;
  }
  EXPECT_EQ(utf16_to_byte_offset(kMixed, UINT64_MAX), 8u);
  for (uint64_t offset : {0u, 1u, 100u}) EXPECT_EQ(utf16_to_byte_offset("", offset), 0u);
  for (uint64_t offset = 0; offset < 6; offset++) EXPECT_EQ(utf16_to_byte_offset("abc", offset), std::min<uint64_t>(offset, 3));
}

TEST(Utf16, TheIndexAndLengthsAgreeWithTheTableAtEveryBoundary) {
  // Characters of every width, so that some cross the index's 64-byte marks.
  std::string text;
  // 40 rounds of 8 + 3 bytes make 440 bytes. As 11 doesn't divide 64, the marks fall at different
  // places within the pattern.
  for (int i = 0; i < 40; i++) text += kMixed + "\xE2\x82\xAC";
  for (const std::string& sample : {std::string(), std::string("abc"), kMixed, text}) {
    std::vector<uint64_t> table = utf16_offset_table(sample);
    Utf16Index index(sample);
    for (size_t byte = 0; byte <= sample.size(); byte++) {
      // The end counts as a boundary although no byte stands there. Other offsets are skipped,
      // since the table holds only a 0 for them.
      bool boundary = byte == sample.size() || (static_cast<unsigned char>(sample[byte]) & 0xC0) != 0x80;
      if (boundary) {
        EXPECT_EQ(index.at(byte), table[byte]) << byte;
        EXPECT_EQ(utf16_length(std::string_view(sample).substr(0, byte)), table[byte]) << byte;
      }
    }
    EXPECT_EQ(index.at(sample.size() + 5), table.back());
  }
}

TEST(Utf16, NarrowingSaturates) {
  EXPECT_EQ(narrow_offset(7), 7u);
  // 2^40 doesn't fit in 32 bits; cutting off the upper bits would give 0, a wrong but plausible
  // offset.
  EXPECT_EQ(narrow_offset(uint64_t{1} << 40), UINT32_MAX);
}

}  // namespace runel::bridge::utf16_test
