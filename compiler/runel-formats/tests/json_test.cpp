/*
 * Tests the JSON reader by its event trace and error messages, and the JSON writer by its output
 * text. Reader cases go through read(), which drives a Trace. Writer cases replay a function of
 * events into a JsonWriter, compact or pretty. One test joins both halves by writing floats and
 * reading them back, to see that they are still reported as floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "events_trace.h"
#include "runel/formats/json.h"

namespace runel::formats {
namespace json_test {

using events_trace::Trace;

// The events of a good text, or "error: " and the message of a bad one.
std::string read(std::string_view text, size_t max_depth = 256) {
  Trace trace;
  auto result = read_json(text, trace, max_depth);
  if (result.is_err()) return "error: " + result.error().message;
  return trace.out;
}

TEST(JsonReader, Items) {
  // Whole numbers that are not negative arrive as unsigned, even a small 42, and -1 arrives as
  // signed. 18446744073709551616 is 2^64, one past the unsigned range, so it falls back to a
  // float. Duplicate keys are all reported, in text order.
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {R"({"z":1,"a":2,"z":3})", "{ z: u1 a: u2 z: u3 }"},
      {" [null, true, -1, 1.5, \"x\\u00e9\"] ", "[ null true i-1 f1.5 'xé' ]"},
      {"9223372036854775807", "u9223372036854775807"},
      {"18446744073709551615", "u18446744073709551615"},
      {"18446744073709551616", "f18446744073709551616.0"},
      {"1e2", "f100.0"},
      {"42", "u42"},
      {"\"only\"", "'only'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
}

TEST(JsonReader, FaultsSayWhereInCharacters) {
  // In the first case the x is the eighth byte but the seventh character, as é takes two bytes, so
  // the column is 7. The NUL case passes its length of 4 explicitly, because a view made from the
  // bare literal would stop before the NUL.
  struct Case {
    std::string_view text;
    const char* expected;
  } cases[] = {
      // The parser counts bytes; the column counts characters.
      {"{\"\xC3\xA9\": x}",
       "error: syntax error while parsing value - invalid literal; last read: '\"\xC3\xA9\": x' at line 1 column 7"},
      {"",
       "error: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
       "column 1"},
      {"[1,\n 2,]",
       "error: syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 2 column 4"},
      {"1 2",
       "error: syntax error while parsing value - unexpected number literal; expected end of input at line 1 column 3"},
      // Invalid UTF-8 inside a string, which the public suites cannot carry as bytes.
      {"[\"a\xFF\"]",
       "error: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"a\uFFFD' at "
       "line 1 column 4"},
      {"[\"\xED\xA0\x80\"]",
       "error: syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\uFFFD\uFFFD' "
       "at line 1 column 4"},
      {"[1e400]", "error: number overflow parsing '1e400' at line 1 column 6"},
      // The parser would end the text at a NUL byte.
      {std::string_view("123\0", 4),
       "error: syntax error while parsing value - unexpected NUL byte at line 1 column 4"},
      // The parser's own check of a cut-off byte order mark.
      {"\xEF\xBB",
       "error: syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last read: '\uFFFD' at "
       "line 1 column 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text), c.expected);
  }
}

TEST(JsonReader, Limits) {
  std::string deep = std::string(300, '[') + std::string(300, ']');
  // The bracket at column 257 is the first one past the limit, and the error points at it.
  EXPECT_EQ(read(deep), "error: exceeded the nesting limit of 256 at line 1 column 257");
  EXPECT_EQ(read("[[1]]", 1), "error: exceeded the nesting limit of 1 at line 1 column 2");
  // A huge unterminated string: the message keeps a short piece of it.
  std::string open = "\"" + std::string(1 << 20, 'a');
  std::string message = read(open);
  EXPECT_LT(message.size(), 200u);
  EXPECT_NE(message.find("missing closing quote"), std::string::npos) << message;
  // A number of 100000 digits is far beyond the range of a double; its digits must not come back
  // whole in the result either.
  EXPECT_LT(read(std::string(100000, '9')).size(), 200u);
}

// Takes the events as a function so that one document can be replayed in both layouts. Results of
// the event calls are not checked here.
std::string write(const std::function<void(DataEvents&)>& events, bool pretty) {
  JsonWriter writer(pretty);
  events(writer);
  return std::move(writer).take();
}

TEST(JsonWriter, PrettyAndCompact) {
  auto doc = [](DataEvents& w) {
    w.begin_map(std::nullopt);
    w.key("a");
    w.begin_seq(std::nullopt);
    w.signed_int(1);
    w.float64(2.0);
    // JSON has no NaN, so null is written in its place.
    w.float64(std::nan(""));
    w.end_seq();
    w.key("b");
    // An empty map stays {} in the pretty layout too, with no line break inside.
    w.begin_map(std::nullopt);
    w.end_map();
    w.key("c\"\n\x01");
    w.text("é\t");
    w.end_map();
  };
  EXPECT_EQ(write(doc, false), "{\"a\":[1,2.0,null],\"b\":{},\"c\\\"\\n\\u0001\":\"é\\t\"}");
  EXPECT_EQ(write(doc, true),
            "{\n  \"a\": [\n    1,\n    2.0,\n    null\n  ],\n  \"b\": {},\n  \"c\\\"\\n\\u0001\": \"é\\t\"\n}");
}

TEST(JsonWriter, FloatsReadBackAsFloats) {
  // The values include 5e-324, the smallest double above zero, and a whole number above 2^53,
  // where neighbouring integers no longer all have their own double.
  for (double v : {0.1, -0.0, 1e300, 5e-324, 123456789012345678.0}) {
    std::string text = write([&](DataEvents& w) { w.float64(v); }, false);
    SCOPED_TRACE(text);
    Trace trace;
    ASSERT_TRUE(read_json(text, trace, 1).is_ok());
    // A whole value written without a fraction or exponent would come back as i or u, so the first
    // letter shows whether the float kind survived.
    EXPECT_EQ(trace.out[0], 'f');
    // Exact equality is meant: the written digits must parse to the same double, not a near one.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
  }
}

TEST(JsonWriter, BareWholeFloatsLoseOnlyTheFraction) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.0, "2"}, {2.5, "2.5"}, {-0.0, "-0"}, {1e20, "1e+20"}, {5e-324, "5e-324"}, {INFINITY, "null"}, {NAN, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // In Bare mode 2.0 becomes 2, which a reader takes for an integer, so the float kind is given
    // up. Infinity and NaN still become null.
    JsonWriter writer(false, JsonWriter::WholeFloats::Bare);
    writer.float64(c.value);
    EXPECT_EQ(std::move(writer).take(), c.text);
  }
}

}  // namespace json_test
}  // namespace runel::formats
