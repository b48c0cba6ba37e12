/*
 * Checks the CBOR reader and writer against hand-encoded bytes. On the reading side, bytes go
 * through read_cbor into a Trace, and the resulting event text or error text is compared with a
 * literal. On the writing side, calls on a CborWriter are compared with the exact bytes that
 * take() hands back. Expected reader strings therefore depend on the notation of Trace as well as
 * on the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "events_trace.h"
#include "runel/formats/cbor.h"

namespace runel::formats {
namespace cbor_test {

using events_trace::Trace;

// A failure returns the error alone: whatever the trace had collected before the fault is dropped,
// so the tests do not pin partial output.
std::string read(std::vector<uint8_t> data, size_t max_depth = 256) {
  Trace trace;
  auto result = read_cbor(data, trace, max_depth);
  if (result.is_err()) return "error: " + result.error();
  return trace.out;
}

TEST(CborReader, Items) {
  // A negative CBOR integer stores n for the value -1 - n. 0x3B with eight 0xFF bytes is thus -1 -
  // 18446744073709551615, which needs 128 bits, and the bignum tag 0xC3 over the byte 5 gives -6.
  // Bignums stay 128-bit events even when small, as u128:256 shows.
  struct Case {
    std::vector<uint8_t> data;
    const char* expected;
  } cases[] = {
      {{0x00}, "u0"},
      {{0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "u18446744073709551615"},
      {{0x3B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "i128:-18446744073709551616"},
      {{0xC2, 0x42, 0x01, 0x00}, "u128:256"},
      {{0xC3, 0x41, 0x05}, "i128:-6"},
      {{0xF9, 0x3E, 0x00}, "f1.5"},
      {{0xFA, 0x47, 0xC3, 0x50, 0x00}, "f1e+05"},
      {{0xF4, 0xF5, 0xF6}, "false"},  // the first item only
      {{0xF7}, "null"},
      {{0x43, 1, 2, 3}, "b3"},
      {{0x5F, 0x41, 1, 0x42, 2, 3, 0xFF}, "b3"},
      {{0x7F, 0x61, 'a', 0x61, 'b', 0xFF}, "'ab'"},
      {{0xA2, 0x61, 'b', 0x01, 0x61, 'a', 0x80}, "{ b: u1 a: [ ] }"},
      {{0x9F, 0x01, 0xBF, 0x61, 'k', 0x9F, 0xFF, 0xFF, 0xFF}, "[ u1 { k: [ ] } ]"},
      {{0x82, 0x81, 0x01, 0x02}, "[ [ u1 ] u2 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    EXPECT_EQ(read(c.data), c.expected);
  }
}

TEST(CborReader, Faults) {
  // The last row holds the magnitude 2^127. Under tag 0xC3 it means -1 - 2^127, one below the
  // smallest signed 128-bit value, so it must be refused rather than wrapped.
  struct Case {
    std::vector<uint8_t> data;
    const char* expected;
  } cases[] = {
      {{}, "error: IO error: unexpected end of data"},
      {{0x82, 0x01}, "error: IO error: unexpected end of data"},
      // A length far past the data fails before anything is allocated.
      {{0x5B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "error: IO error: unexpected end of data"},
      {{0x1C}, "error: syntax error"},
      {{0x5F, 0x61, 'a', 0xFF}, "error: syntax error"},
      {{0x62, 0xC3, 0x28}, "error: syntax error"},
      {{0xA1, 0x01, 0x02}, "error: invalid type: integer, expected str"},
      {{0xC1, 0x00}, "error: invalid type: enum, expected a Runel value"},
      {{0xF0}, "error: invalid type: simple, expected known simple value"},
      {{0xFF}, "error: invalid type: break, expected non-break"},
      {{0x81, 0xFF}, "error: invalid type: break, expected non-break"},
      {{0xC3, 0x50, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "error: integer too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    EXPECT_EQ(read(c.data), c.expected);
  }
  // Each 0x81 opens an array of one item, so this is 256 arrays around a zero, exactly the default
  // depth limit. Finding u0 proves that the innermost item was reached.
  std::vector<uint8_t> deep(256, 0x81);
  deep.push_back(0x00);
  EXPECT_NE(read(deep).find("u0"), std::string::npos);
  // One more array makes 257 levels, the first depth that must fail.
  deep.insert(deep.begin(), 0x81);
  EXPECT_EQ(read(deep), "error: recursion limit exceeded");
}

TEST(CborWriter, ShortestForms) {
  // A float takes the narrowest width that keeps its value: 1.5 fits a half, 100000 is past the
  // largest half (65504) and needs a single, and 1.1 has no exact short form and stays a double.
  // 5.960464477539063e-8 is 2^-24, the smallest half above zero.
  struct Case {
    double value;
    std::vector<uint8_t> expected;
  } floats[] = {
      {1.5, {0xF9, 0x3E, 0x00}},
      {100000.0, {0xFA, 0x47, 0xC3, 0x50, 0x00}},
      {1.1, {0xFB, 0x3F, 0xF1, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
      {5.960464477539063e-8, {0xF9, 0x00, 0x01}},
      {-INFINITY, {0xF9, 0xFC, 0x00}},
      {std::nan(""), {0xF9, 0x7E, 0x00}},
  };
  for (const Case& c : floats) {
    SCOPED_TRACE(c.value);
    CborWriter writer;
    writer.float64(c.value);
    EXPECT_EQ(std::move(writer).take(), c.expected);
  }
  CborWriter writer;
  // Counts given up front go into the heads, 0xA2 and 0x82, so the bytes hold no break marks.
  writer.begin_map(2);
  writer.key("a");
  // Written as n = 24, one past the 23 that fits in the head byte, hence 0x38 0x18.
  writer.signed_int(-25);
  writer.key("b");
  writer.begin_seq(2);
  writer.signed_int(500);
  // 2^32 is the first value that four bytes cannot hold, so it takes the eight-byte form.
  writer.unsigned_int(uint64_t{1} << 32);
  EXPECT_EQ(std::move(writer).take(), (std::vector<uint8_t>{0xA2, 0x61, 'a', 0x38, 0x18, 0x61, 'b', 0x82, 0x19, 0x01,
                                                            0xF4, 0x1B, 0,   0,    0,    1,    0,   0,    0,    0}));
}

}  // namespace cbor_test
}  // namespace runel::formats
