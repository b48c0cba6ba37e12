// The loaders against public suites: JSONTestSuite's cases (tests/data/conformance) and toml-test's,
// where Debian's golang-github-burntsushi-toml-dev installs them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "loading/mod.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/str.h"

namespace runel {
namespace loading_conformance_test {

namespace fs = std::filesystem;

LoadedData bytes_of(std::string_view text) { return LoadedData{Span::detached(), std::nullopt, Bytes::from_string(text)}; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(JsonTestSuite, AcceptsTheValidAndRefusesTheInvalidWithAPosition) {
  std::string suite = read_file("data/conformance/json-test-suite/parsing.json");
  SourceResult<Value> cases = loading::parse_json(bytes_of(suite));
  ASSERT_TRUE(cases.is_ok());
  size_t counts[3] = {0, 0, 0};
  for (const Value& c : cases.value().as<Array>()) {
    const Dict& entry = c.as<Dict>();
    std::string name = entry.get("name")->as<Str>().str();
    std::string_view input = entry.get("input")->as<Str>().view();
    SCOPED_TRACE(name);
    SourceResult<Value> read = loading::parse_json(bytes_of(input));
    if (name.starts_with("y_")) {
      counts[0]++;
      EXPECT_TRUE(read.is_ok()) << read.error()[0].message.view();
    } else if (name.starts_with("n_")) {
      counts[1]++;
      ASSERT_TRUE(read.is_err());
      std::string_view message = read.error()[0].message.view();
      EXPECT_TRUE(message.starts_with("failed to parse JSON (")) << message;
      // From bytes, the position is the line suffix at the end.
      EXPECT_TRUE(std::regex_search(std::string(message), std::regex(" at [0-9]+:[0-9]+\\)$"))) << message;
    } else {
      counts[2]++;  // either outcome, as long as it is one
    }
  }
  EXPECT_EQ(counts[0], 95u);
  EXPECT_EQ(counts[1], 188u);
  EXPECT_EQ(counts[2], 35u);
}

const fs::path kTomlTest = "/usr/share/gocode/src/github.com/BurntSushi/toml/internal/toml-test/tests";

// Whether the loaded value is what toml-test's JSON says: leaves are {"type": ..., "value": ...}.
bool matches(const Value& expected, const Value& actual, std::string& why) {
  if (expected.kind() == ValueKind::Array) {
    const Array& items = expected.as<Array>();
    if (actual.kind() != ValueKind::Array || actual.as<Array>().size() != items.size()) {
      why = "array " + actual.repr().str();
      return false;
    }
    for (size_t i = 0; i < items.size(); i++) {
      if (!matches(items.as_slice()[i], actual.as<Array>().as_slice()[i], why)) return false;
    }
    return true;
  }
  const Dict& map = expected.as<Dict>();
  const Value* type = map.get("type");
  const Value* text = map.get("value");
  if (map.size() == 2 && type && text && type->kind() == ValueKind::Str && text->kind() == ValueKind::Str) {
    std::string_view t = type->as<Str>().view(), v = text->as<Str>().view();
    bool ok = false;
    if (t == "string") ok = actual.kind() == ValueKind::Str && actual.as<Str>().view() == v;
    if (t == "integer") ok = actual.kind() == ValueKind::Int && actual.as<int64_t>() == std::stoll(std::string(v));
    if (t == "bool") ok = actual.kind() == ValueKind::Bool && actual.as<bool>() == (v == "true");
    if (t == "float") {
      double want = std::strtod(std::string(v).c_str(), nullptr);
      ok = actual.kind() == ValueKind::Float &&
           (std::isnan(want) ? std::isnan(actual.as<double>()) : actual.as<double>() == want);
    }
    // A date-time is a datetime value or the marker dictionary, whose text the TOML tests cover.
    if (t.starts_with("date") || t == "time-local") {
      ok = actual.kind() == ValueKind::Datetime ||
           (actual.kind() == ValueKind::Dict && actual.as<Dict>().contains("$__toml_private_datetime"));
    }
    if (!ok) why = std::string(t) + " " + std::string(v) + " read as " + actual.repr().str();
    return ok;
  }
  if (actual.kind() != ValueKind::Dict || actual.as<Dict>().size() != map.size()) {
    why = "table " + actual.repr().str();
    return false;
  }
  for (const Dict::Entry& entry : map) {
    const Value* got = actual.as<Dict>().get(entry.first.view());
    if (!got) {
      why = "missing key " + entry.first.str();
      return false;
    }
    if (!matches(entry.second, *got, why)) return false;
  }
  return true;
}

TEST(TomlTest, ValidCasesReadAsTheirJsonAndInvalidOnesFail) {
  ASSERT_TRUE(fs::is_directory(kTomlTest)) << "install golang-github-burntsushi-toml-dev (scripts/install-deps.sh)";
  size_t valid = 0, invalid = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kTomlTest / "valid")) {
    if (entry.path().extension() != ".toml") continue;
    std::string name = fs::relative(entry.path(), kTomlTest).string();
    SCOPED_TRACE(name);
    valid++;
    SourceResult<Dict> read = loading::parse_toml(bytes_of(read_file(entry.path())));
    // \e is TOML 1.1; the reader reads 1.0.
    if (name == "valid/string/escape-esc.toml") {
      EXPECT_TRUE(read.is_err());
      continue;
    }
    ASSERT_TRUE(read.is_ok()) << read.error()[0].message.view();
    fs::path json = entry.path();
    json.replace_extension(".json");
    SourceResult<Value> expected = loading::parse_json(bytes_of(read_file(json)));
    ASSERT_TRUE(expected.is_ok());
    std::string why;
    EXPECT_TRUE(matches(expected.value(), Value(read.value()), why)) << why;
  }
  for (const auto& entry : fs::recursive_directory_iterator(kTomlTest / "invalid")) {
    if (entry.path().extension() != ".toml") continue;
    SCOPED_TRACE(entry.path().string());
    invalid++;
    SourceResult<Dict> read = loading::parse_toml(bytes_of(read_file(entry.path())));
    ASSERT_TRUE(read.is_err());
    std::string_view message = read.error()[0].message.view();
    EXPECT_TRUE(message.starts_with("failed to parse TOML (") || message.starts_with("failed to convert to string ("))
        << message;
  }
  EXPECT_EQ(valid, 100u);
  EXPECT_EQ(invalid, 234u);
}

}  // namespace loading_conformance_test
}  // namespace runel
