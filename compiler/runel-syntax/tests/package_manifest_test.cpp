#include "runel/syntax/package_manifest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runel/utils/version.h"

namespace runel {
namespace package_manifest_test {

constexpr std::string_view kMinimal =
    "[package]\n"
    "name = \"a\"\n"
    "version = \"1.0.0\"\n"
    "entrypoint = \"lib.rnl\"\n";

std::string minimal_with(std::string_view lines) { return std::string(kMinimal) + std::string(lines); }

TEST(PackageManifest, ReadsTheRequiredKeysAlone) {
  auto manifest = PackageManifest::from_toml(kMinimal);
  ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
  const PackageInfo& package = manifest->package;
  EXPECT_EQ(package.name, "a");
  EXPECT_EQ(package.version, (PackageVersion{1, 0, 0}));
  EXPECT_EQ(package.entrypoint, "lib.rnl");
  EXPECT_TRUE(package.authors.empty());
  EXPECT_TRUE(package.keywords.empty());
  EXPECT_TRUE(package.categories.empty());
  EXPECT_TRUE(package.disciplines.empty());
  EXPECT_TRUE(package.exclude.empty());
  EXPECT_FALSE(package.license || package.description || package.homepage || package.repository);
  EXPECT_FALSE(package.compiler);
  EXPECT_TRUE(package.other_keys.empty());
  EXPECT_FALSE(manifest->template_);
  EXPECT_TRUE(manifest->tool.tables.empty());
  EXPECT_TRUE(manifest->other_keys.empty());
}

TEST(PackageManifest, ReadsEveryKnownKey) {
  auto manifest = PackageManifest::from_toml(R"(
# keys in no particular order, texts kept exactly as written
[package]
exclude = ["*.pdf", ""]
compiler = "0.14"
disciplines = ["mathematics"]
categories = ["paper", "report"]
keywords = []
repository = "https://example.org/repo"
homepage = ""
description = "  padded  "
license = "MIT OR Apache-2.0"
authors = ["Ada <ada@example.org>", "数学者"]
entrypoint = 'src/lib.rnl'
version = "+0.02.3"
name = "my-pkg"

[template]
path = "template"
entrypoint = "main.rnl"
thumbnail = "thumb.png"
)");
  ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
  const PackageInfo& package = manifest->package;
  EXPECT_EQ(package.name, "my-pkg");
  EXPECT_EQ(package.version, (PackageVersion{0, 2, 3}));
  EXPECT_EQ(package.entrypoint, "src/lib.rnl");
  ASSERT_EQ(package.authors.size(), 2u);
  EXPECT_EQ(package.authors[1], "数学者");
  EXPECT_EQ(package.license, "MIT OR Apache-2.0");
  EXPECT_EQ(package.description, "  padded  ");
  EXPECT_EQ(package.homepage, "");
  EXPECT_EQ(package.repository, "https://example.org/repo");
  EXPECT_TRUE(package.keywords.empty());
  ASSERT_EQ(package.categories.size(), 2u);
  EXPECT_EQ(package.categories[0], "paper");
  EXPECT_EQ(package.disciplines.size(), 1u);
  EXPECT_EQ(package.compiler, (VersionBound{0, 14, std::nullopt}));
  ASSERT_EQ(package.exclude.size(), 2u);
  EXPECT_EQ(package.exclude[1], "");
  EXPECT_TRUE(package.other_keys.empty());

  ASSERT_TRUE(manifest->template_);
  EXPECT_EQ(manifest->template_->path, "template");
  EXPECT_EQ(manifest->template_->entrypoint, "main.rnl");
  EXPECT_EQ(manifest->template_->thumbnail, "thumb.png");
}

TEST(PackageManifest, KeepsUnknownKeysAndToolTables) {
  std::optional<TomlValue> kept;
  {
    auto manifest = PackageManifest::from_toml(minimal_with(R"(
foo = 1
Name = "case matters"
[template]
path = "t"
entrypoint = "m.rnl"
extra = [1, 2]
[other]
x = { y = true }
[tool.mytool]
setting = "on"
level = 3
[tool.other-tool]
)"));
    ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
    const TomlEntries& package_keys = manifest->package.other_keys;
    ASSERT_EQ(package_keys.size(), 2u);
    EXPECT_EQ(package_keys.at("foo").kind(), TomlValue::Kind::Integer);
    EXPECT_EQ(package_keys.at("foo").fmt(), "1");
    EXPECT_EQ(package_keys.at("Name").fmt(), "'case matters'");
    EXPECT_EQ(manifest->template_->other_keys.at("extra").fmt(), "[ 1, 2 ]");

    ASSERT_EQ(manifest->other_keys.size(), 1u);
    const TomlValue& other = manifest->other_keys.at("other");
    EXPECT_EQ(other.kind(), TomlValue::Kind::Table);
    EXPECT_EQ(other.fmt(), "{ x = { y = true } }");

    ASSERT_EQ(manifest->tool.tables.size(), 2u);
    const TomlValue& tool = manifest->tool.tables.at("mytool");
    EXPECT_EQ(tool.fmt(), "{ level = 3, setting = 'on' }");
    EXPECT_FALSE(tool.get("missing"));
    EXPECT_FALSE(tool.get("level")->get("level"));
    EXPECT_EQ(manifest->tool.tables.at("other-tool").fmt(), "{}");
    kept = tool.get("setting");
  }
  // A handle keeps the document alive after the manifest is gone.
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->kind(), TomlValue::Kind::String);
  EXPECT_EQ(kept->fmt(), "'on'");
}

struct FaultCase {
  std::string_view text;
  std::string_view message;
};

void expect_faults(const FaultCase* begin, const FaultCase* end) {
  for (const FaultCase* c = begin; c != end; c++) {
    SCOPED_TRACE(c->text);
    auto manifest = PackageManifest::from_toml(c->text);
    ASSERT_TRUE(manifest.is_err());
    EXPECT_EQ(manifest.error(), c->message);
  }
}

TEST(PackageManifest, ReportsMissingKeysAfterTheTable) {
  FaultCase cases[] = {
      {"", "missing field `package`"},
      {"[template]\npath = \"t\"\nentrypoint = \"m\"\n", "missing field `package`"},
      {"[package]\n", "missing field `name`"},
      {"[package]\nentrypoint = \"e\"\nversion = \"1.0.0\"\n", "missing field `name`"},
      {"[package]\nname = \"a\"\nentrypoint = \"e\"\n", "missing field `version`"},
      {"[package]\nname = \"a\"\nversion = \"1.0.0\"\n", "missing field `entrypoint`"},
      {"[package]\nNAME = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\n", "missing field `name`"},
      // Values are checked as they are read, before any key is found missing.
      {"[package]\nauthors = 1\n", "invalid type: integer `1`, expected a sequence"},
      // A template is read and checked even though importing never uses it.
      {"[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\n[template]\nentrypoint = \"m\"\n",
       "missing field `path`"},
      {"[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"e\"\n[template]\npath = \"t\"\n",
       "missing field `entrypoint`"},
  };
  expect_faults(std::begin(cases), std::end(cases));
}

TEST(PackageManifest, ReportsTheFirstFaultInTextOrder) {
  FaultCase cases[] = {
      // Sorted by key, "name" would come first.
      {"[package]\nversion = 1\nname = 2\n", "invalid type: integer `1`, expected a string"},
      {"[package]\nname = 2\nversion = 1\n", "invalid type: integer `2`, expected a string"},
      {"[template]\n[package]\n", "missing field `path`"},
      {"[package]\n[template]\n", "missing field `name`"},
      {"tool = 1\npackage = 2\n", "invalid type: integer `1`, expected struct ToolInfo"},
      // [package.sub] names the package table first, though its own header comes later.
      {"[package.sub]\nx = 1\n[template]\n[package]\n", "missing field `name`"},
      {"[tool]\nz = 1\na = 2\n", "invalid type: integer `1`, expected a map"},
  };
  expect_faults(std::begin(cases), std::end(cases));
}

TEST(PackageManifest, NamesWrongTypes) {
  FaultCase cases[] = {
      {"package = 5\n", "invalid type: integer `5`, expected struct PackageInfo"},
      {"package = [1]\n", "invalid type: sequence, expected struct PackageInfo"},
      {"[[package]]\n", "invalid type: sequence, expected struct PackageInfo"},
      {"package = \"p\"\n", "invalid type: string \"p\", expected struct PackageInfo"},
      {"template = false\n[package]\n", "invalid type: boolean `false`, expected struct TemplateInfo"},
      {"tool = 1.5\n", "invalid type: floating point `1.5`, expected struct ToolInfo"},
      {"[tool]\nmytool = \"x\"\n", "invalid type: string \"x\", expected a map"},
      {"[[tool.mytool]]\n", "invalid type: sequence, expected a map"},
      {"[package]\nversion = 1\n", "invalid type: integer `1`, expected a string"},
      {"[package]\nname = { a = 1 }\n", "invalid type: map, expected a string"},
      {"[package]\nentrypoint = [\"a\"]\n", "invalid type: sequence, expected a string"},
      {"[package]\nlicense = true\n", "invalid type: boolean `true`, expected a string"},
      {"[package]\ndescription = 0x10\n", "invalid type: integer `16`, expected a string"},
      {"[package]\nhomepage = -7\n", "invalid type: integer `-7`, expected a string"},
      {"[package]\nrepository = 1979-05-27\n", "invalid type: map, expected a string"},
      {"[package]\ncompiler = 15\n", "invalid type: integer `15`, expected a string"},
      {"[template]\npath = 07:32:00\n", "invalid type: map, expected a string"},
      {"[template]\nthumbnail = 1\n", "invalid type: integer `1`, expected a string"},
      {"[package]\nauthors = \"x\"\n", "invalid type: string \"x\", expected a sequence"},
      {"[package]\nkeywords = { a = 1 }\n", "invalid type: map, expected a sequence"},
      {"[package]\ncategories = 1\n", "invalid type: integer `1`, expected a sequence"},
      {"[package]\ndisciplines = true\n", "invalid type: boolean `true`, expected a sequence"},
      {"[package]\nexclude = 'a\"b'\n", "invalid type: string \"a\"b\", expected a sequence"},
      {"[package]\nauthors = [\"a\", 2]\n", "invalid type: integer `2`, expected a string"},
      {"[package]\nkeywords = [[\"a\"]]\n", "invalid type: sequence, expected a string"},
      {"[package]\nexclude = [{}]\n", "invalid type: map, expected a string"},
      {"[[package.exclude]]\n", "invalid type: map, expected a string"},
  };
  expect_faults(std::begin(cases), std::end(cases));
}

TEST(PackageManifest, WritesFloatsInShortestDecimalForm) {
  struct Case {
    std::string_view value;
    std::string_view shown;
  } cases[] = {
      {"1.0", "1.0"},         {"-0.0", "-0.0"},  {"0.1", "0.1"},       {"2.5e-7", "0.00000025"},
      {"1e20", "100000000000000000000.0"},        {"inf", "inf"},       {"-inf", "-inf"},
      {"nan", "NaN"},         {"-nan", "NaN"},   {"1_000.5", "1000.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto manifest = PackageManifest::from_toml(minimal_with("license = " + std::string(c.value) + "\n"));
    ASSERT_TRUE(manifest.is_err());
    EXPECT_EQ(manifest.error(), "invalid type: floating point `" + std::string(c.shown) + "`, expected a string");
  }
}

// A date or time where a table belongs reads as a map holding the date's text under a key no struct
// knows: [package] and [template] then lack their first required key, and the one tool entry is a
// string where a table belongs.
TEST(PackageManifest, ReadsADateInPlaceOfATableAsAMap) {
  FaultCase cases[] = {
      {"package = 1979-05-27\n", "missing field `name`"},
      {"package = 1979-05-27T07:32:00Z\n", "missing field `name`"},
      {"template = 07:32:00\n", "missing field `path`"},
      {"tool = 1979-05-27T07:32:00Z\n", "invalid type: string \"1979-05-27T07:32:00Z\", expected a map"},
      {"tool = 1979-05-27\n", "invalid type: string \"1979-05-27\", expected a map"},
      {"[tool]\nmytool = 1979-05-27\n", "invalid type: map, expected a map"},
  };
  expect_faults(std::begin(cases), std::end(cases));
}

TEST(PackageManifest, PassesOnVersionMessages) {
  FaultCase cases[] = {
      {"[package]\nversion = \"1.0\"\n", "version number is missing patch version"},
      {"[package]\nversion = \"1.0.0.0\"\n", "version number has unexpected fourth component: `0`"},
      {"[package]\nversion = \"\"\n", "version number is missing major version"},
      {"[package]\ncompiler = \"0.x\"\n", "`x` is not a valid minor version bound"},
      {"[package]\ncompiler = \"\"\n", "`` is not a valid major version bound"},
      {"[package]\ncompiler = \"0.15.0.1\"\n", "version bound has unexpected fourth component: `1`"},
  };
  expect_faults(std::begin(cases), std::end(cases));
}

TEST(PackageManifest, PassesOnSyntaxErrorsWithoutPosition) {
  FaultCase cases[] = {
      {"[package]\nname = \"a\"\nname = \"b\"\n", "duplicate key `name`"},
      {"[package]\n[package]\n", "table `package` is defined twice"},
  };
  expect_faults(std::begin(cases), std::end(cases));

  for (std::string_view text : {"[package\n", "a = \n", "\xff = 1\n", "x = \"\n"}) {
    SCOPED_TRACE(text);
    auto manifest = PackageManifest::from_toml(text);
    ASSERT_TRUE(manifest.is_err());
    EXPECT_FALSE(manifest.error().empty());
    EXPECT_EQ(manifest.error().view().find("line"), std::string_view::npos);
  }
}

std::string repeat(std::string_view piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; i++) out += piece;
  return out;
}

TEST(PackageManifest, RefusesDeepNestingWithoutCrashing) {
  const std::string too_deep = "document is nested more than 512 levels deep";
  struct Case {
    std::string name;
    std::string text;
  } refused[] = {
      {"arrays", "a = " + repeat("[", 10000) + repeat("]", 10000)},
      {"inline tables", "a = " + repeat("{ b = ", 10000) + "1" + repeat("}", 10000)},
      {"dotted key", minimal_with(repeat("a.", 200000) + "a = 1\n")},
      {"dotted header", "[" + repeat("a.", 200000) + "a]\n"},
      {"dotted keys in inline tables", "a = " + repeat("{ " + repeat("b.", 100) + "b = ", 6) + "1" + repeat("}", 6)},
      {"unclosed", "a = " + repeat("[", 100000)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    auto manifest = PackageManifest::from_toml(c.text);
    ASSERT_TRUE(manifest.is_err());
    EXPECT_EQ(manifest.error(), too_deep);
  }

  // Below the bound nesting is read as written.
  auto arrays = PackageManifest::from_toml(minimal_with("x = " + repeat("[", 300) + repeat("]", 300) + "\n"));
  ASSERT_TRUE(arrays.is_ok()) << arrays.error().view();
  EXPECT_EQ(arrays->package.other_keys.at("x").kind(), TomlValue::Kind::Array);
}

TEST(PackageManifest, CountsOnlyRealNesting) {
  // Brackets and dots in strings and comments, and the dots of numbers, nest nothing.
  std::string text = minimal_with(
      "description = \"" + repeat("[{.", 5000) + "\"\n" +
      "# " + repeat("[a.", 5000) + "\n" +
      "multi = \"\"\"\n\\\"\"\"" + repeat("[.", 5000) + "\"\"\"\"\"\n" +
      "literal = '''" + repeat("{.", 5000) + "'''\n" +
      "'quoted.key' = 1\n" +
      "[package.numbers]\n" +
      "floats = [\n" + repeat("  1.5, 2.5e-3, 1979-05-27T07:32:00.25Z, # [[[\n", 2000) + "]\n" +
      "[" + repeat("b.", 100) + "b]\n" +
      repeat("c.", 300) + "c = 1\n");
  auto manifest = PackageManifest::from_toml(text);
  ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
  EXPECT_EQ(manifest->package.description->size(), 15000u);
  EXPECT_EQ(manifest->package.other_keys.size(), 4u);
  EXPECT_EQ(manifest->other_keys.size(), 1u);
}

TEST(PackageManifest, ReadsHugeInput) {
  std::string text = minimal_with("description = \"" + std::string(8 << 20, 'x') + "\"\n[package.many]\n");
  for (int i = 0; i < 100000; i++) text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  auto manifest = PackageManifest::from_toml(text);
  ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
  EXPECT_EQ(manifest->package.description->size(), size_t{8} << 20);
  EXPECT_EQ(manifest->package.other_keys.at("many").get("k99999")->fmt(), "99999");
}

TEST(PackageManifest, ValidatesNameVersionAndCompiler) {
  ASSERT_EQ(version::version().text, "0.15.0") << "the compiler bounds below assume this version";
  auto spec = PackageSpec::from_str("@preview/a:1.0.0");
  ASSERT_TRUE(spec.is_ok());

  struct Case {
    std::string_view keys;
    std::optional<std::string_view> message;
  } cases[] = {
      {"name = \"a\"\nversion = \"1.0.0\"", std::nullopt},
      {"name = \"b\"\nversion = \"1.0.0\"", "package manifest contains mismatched name `b`"},
      {"name = \"A\"\nversion = \"1.0.0\"", "package manifest contains mismatched name `A`"},
      {"name = \"a\"\nversion = \"1.0.1\"", "package manifest contains mismatched version 1.0.1"},
      {"name = \"a\"\nversion = \"+01.0.0\"", std::nullopt},
      {"name = \"b\"\nversion = \"2.0.0\"\ncompiler = \"9\"", "package manifest contains mismatched name `b`"},
      {"name = \"a\"\nversion = \"2.0.0\"\ncompiler = \"9\"", "package manifest contains mismatched version 2.0.0"},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"0.16\"",
       "package requires Runel 0.16 or newer (current version is 0.15.0)"},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"0.15.1\"",
       "package requires Runel 0.15.1 or newer (current version is 0.15.0)"},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"1\"",
       "package requires Runel 1 or newer (current version is 0.15.0)"},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"0.15\"", std::nullopt},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"0.15.0\"", std::nullopt},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"0.14.9\"", std::nullopt},
      {"name = \"a\"\nversion = \"1.0.0\"\ncompiler = \"0\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto manifest = PackageManifest::from_toml("[package]\nentrypoint = \"lib.rnl\"\n" + std::string(c.keys) + "\n");
    ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
    std::optional<SharedString> fault = manifest->validate(spec.value());
    if (!c.message) {
      EXPECT_FALSE(fault) << fault->view();
    } else {
      ASSERT_TRUE(fault);
      EXPECT_EQ(*fault, *c.message);
    }
  }
}

}  // namespace package_manifest_test
}  // namespace runel
