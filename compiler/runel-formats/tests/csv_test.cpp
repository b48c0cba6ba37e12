/*
 * Runs small CSV texts through CsvReader and compares a flat rendering of the records, or of the
 * failure that ended them. The rendering keeps the records read before a fault, so a row also
 * shows how far the reader got. Rows cover quoting, line endings, blank lines, other delimiters
 * and uneven records.
 */
#include <gtest/gtest.h>

#include <string>

#include "runel/formats/csv.h"

namespace runel::formats {
namespace csv_test {

// Records as "a|b" joined by " / ", or "error: " with the message, the record's byte and number.
std::string records(std::string_view data, char delimiter = ',') {
  CsvReader reader(data, static_cast<uint8_t>(delimiter));
  CsvRecord record;
  std::string out;
  for (;;) {
    // One record object is refilled on each call, so its fields are copied into out before the
    // next. The result has three outcomes: an error, false at the end of the data, or true with a
    // record.
    auto next = reader.next(record);
    if (next.is_err()) {
      const CsvError& e = next.error();
      return out + (out.empty() ? "" : " / ") + "error: " + e.message() + " @" + std::to_string(e.byte);
    }
    if (!next.value()) return out;
    if (!out.empty()) out += " / ";
    for (size_t i = 0; i < record.size(); i++) out += (i ? "|" : "") + std::string(record.field(i));
  }
}

TEST(CsvReader, Records) {
  // In the uneven case "a,b\n" takes 4 bytes, so record 2 starts at byte 4 and the error ends in
  // @4.
  struct Case {
    std::string_view data;
    char delimiter;
    const char* expected;
  } cases[] = {
      {"", ',', ""},
      {"a,b\n1,2\n", ',', "a|b / 1|2"},
      {"a;b\r\n1;2", ';', "a|b / 1|2"},
      {"a,b\r1,2\r\n\n\n3,4", ',', "a|b / 1|2 / 3|4"},
      {" a , b ", ',', " a | b "},
      {"\"x,\"\"y\"\"\nz\",2\n3,4", ',', "x,\"y\"\nz|2 / 3|4"},
      {"a\"b,c", ',', "a\"b|c"},
      {"\"a\"b,c", ',', "ab|c"},
      {",", ',', "|"},
      {"a,b\n1,2,3\n", ',', "a|b / error: found 3 instead of 2 fields in record 2 @4"},
      {"a\n\"open\n", ',', "a / error: unterminated quoted field in record 2 @2"},
      {"a\n\xFF\n", ',', "a / error: file is not valid UTF-8 @2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.data)));
    EXPECT_EQ(records(c.data, c.delimiter), c.expected);
  }
}

}  // namespace csv_test
}  // namespace runel::formats
