#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/repr.h"

namespace runel {
namespace repr_float_test {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  double value;
  std::optional<uint8_t> precision;
  bool float_form;
  const char* suffix;
  const char* expected;
};

TEST(FormatFloat, Table) {
  const Case cases[] = {
      // Float values: float form, no precision, no suffix.
      {1.0, std::nullopt, true, "", "1.0"},
      {0.1, std::nullopt, true, "", "0.1"},
      {-3.0, std::nullopt, true, "", "-3.0"},
      {0.0, std::nullopt, true, "", "0.0"},
      {-0.0, std::nullopt, true, "", "-0.0"},
      {1e16, std::nullopt, true, "", "1e16"},
      {9999999999999998.0, std::nullopt, true, "", "9999999999999998.0"},
      {123456789012345.0, std::nullopt, true, "", "123456789012345.0"},
      {0.0001, std::nullopt, true, "", "0.0001"},
      {0.00001, std::nullopt, true, "", "1e-5"},
      {1.5e-7, std::nullopt, true, "", "1.5e-7"},
      {-1e100, std::nullopt, true, "", "-1e100"},
      {1e-300, std::nullopt, true, "", "1e-300"},
      {kNan, std::nullopt, true, "", "float.nan"},
      {kInf, std::nullopt, true, "", "float.inf"},
      {-kInf, std::nullopt, true, "", "-float.inf"},
      // Plain form: no exponent ever, no fraction on whole numbers, and the sign of zero kept so
      // that the text reads back as the same float.
      {3.0, std::nullopt, false, "", "3"},
      {0.5, std::nullopt, false, "", "0.5"},
      {-2.25, std::nullopt, false, "", "-2.25"},
      {-0.0, std::nullopt, false, "", "-0"},
      {1e21, std::nullopt, false, "", "1000000000000000000000"},
      {-7.0, std::nullopt, false, "", "-7"},
      {9007199254740991.0, std::nullopt, false, "", "9007199254740991"},
      {-9007199254740991.0, std::nullopt, false, "", "-9007199254740991"},
      {9007199254740992.0, std::nullopt, false, "", "9007199254740992"},
      {18014398509481988.0, std::nullopt, false, "", "18014398509481988"},
      {1e15, std::nullopt, true, "", "1000000000000000.0"},
      {1e-7, std::nullopt, false, "", "0.0000001"},
      // Lengths and angles: precision 2, plain form, a unit.
      {2.0, 2, false, "pt", "2pt"},
      {12.3456, 2, false, "pt", "12.35pt"},
      {1.0 / 3.0, 2, false, "pt", "0.33pt"},
      {-1.005, 2, false, "pt", "-1pt"},
      {-2.675, 2, false, "em", "-2.68em"},
      {0.125, 2, false, "%", "0.13%"},
      {-0.125, 2, false, "%", "-0.13%"},
      {0.001, 2, false, "pt", "0pt"},
      {1e20, 2, false, "pt", "100000000000000000000pt"},
      {kNan, 2, false, "pt", "float.nan * 1pt"},
      {kInf, 2, false, "pt", "float.inf * 1pt"},
      {-kInf, 2, false, "deg", "-float.inf * 1deg"},
      {2.5, 0, false, "fr", "3fr"},
      // A suffix on a float form, and the precision still applied first.
      {1.0, 3, true, "x", "1.0x"},
      {0.00001, 3, true, "", "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(repr::format_float(c.value, c.precision, c.float_form, c.suffix), c.expected);
  }
}

TEST(FormatFloat, RoundTripsShortestDigits) {
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 2.0 / 3.0 * 1e10};
  for (double v : values) {
    for (bool float_form : {false, true}) {
      std::string text = repr::format_float(v, std::nullopt, float_form, "").str();
      SCOPED_TRACE(text);
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), v);
      EXPECT_EQ(text.find('+'), std::string::npos);
      if (!float_form) {
        EXPECT_EQ(text.find('e'), std::string::npos);
      }
    }
  }
}

// Values of a few decimals are written from their scaled digits rather than by the general
// conversion: each of them, its neighbours, values at the bound where that stops and values of
// more decimals must still give what the general conversion gives.
TEST(FormatFloat, FewDecimalsGiveTheShortestDigits) {
  const double scales[] = {10, 100, 1000, 10000, 100000};
  const int64_t digits[] = {1,       5,       25,      99,          125,         1001,
                            31415,   99999,   1234567, 11258999068426, 112589990684261, 112589990684263,
                            1125899906842623, 1125899906842624, 1125899906842625};
  std::vector<double> values = {0.1 + 0.2, 1.0 / 3.0, 0.0001, 0.00015};
  for (double scale : scales) {
    for (int64_t d : digits) {
      const double v = static_cast<double>(d) / scale;
      for (double x : {v, -v, std::nextafter(v, kInf), std::nextafter(v, -kInf)}) values.push_back(x);
    }
  }
  for (double v : values) {
    char buffer[400];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
    const std::string expected(buffer, end);
    SCOPED_TRACE(expected);
    EXPECT_EQ(repr::format_float(v, std::nullopt, false, ""), expected);
  }
}

TEST(DisplayFloat, Table) {
  struct DisplayCase {
    double value;
    const char* expected;
  };
  const DisplayCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {2.5, "2.5"},
      {-1.5, "\xE2\x88\x92" "1.5"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {kInf, "\xE2\x88\x9E"},
      {-kInf, "\xE2\x88\x92\xE2\x88\x9E"},
      {kNan, "NaN"},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(repr::display_float(c.value), c.expected);
  }
}

}  // namespace repr_float_test
}  // namespace runel
