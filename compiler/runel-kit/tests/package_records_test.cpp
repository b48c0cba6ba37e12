// The readers of package records that arrive as JSON, and the names of a manifest's unknown keys.
#include "runel/kit/package_records.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/syntax/package_manifest.h"

namespace runel::kit {
namespace package_records_test {

// Turns success and failure alike into one line of text, so that a single table can hold both.
// Text that is not JSON at all is marked with `json: `, which sets it apart from an entry with
// wrong fields.
std::string index_entry(const char* json) {
  auto value = parse_json_value(json);
  if (value.is_err()) return "json: " + value.error();
  auto entry = PackageIndexEntry::from_value(value.value());
  if (entry.is_err()) return std::string(entry.error().view());
  std::string out = std::string(entry.value().name.view()) + " " + std::string(entry.value().version.fmt().view());
  // The quotes are added only when there is a description, so an empty one prints `""` while a
  // missing or null one prints nothing.
  if (entry.value().description) out += " \"" + std::string(entry.value().description->view()) + "\"";
  return out;
}

// Gives `mine=/p; two=/q` for two entries in the order of the list, and an empty string for an
// empty list. On failure the error text stands alone, without the entries before it.
std::string namespaces(const char* json) {
  auto list = read_namespace_list(json);
  if (list.is_err()) return std::string(list.error().view());
  std::string out;
  for (const NamespaceEntry& entry : list.value()) {
    out += (out.empty() ? "" : "; ") + std::string(entry.namespace_.view()) + "=" + std::string(entry.path.view());
  }
  return out;
}

TEST(PackageRecords, ReadersTable) {
  struct Case {
    // Both readers above have this signature, so each row can name the one it is for.
    std::string (*read)(const char*);
    const char* json;
    const char* expected;
  };
  // Brackets opened and closed in equal number, so that depth is the one thing that can be wrong
  // with these two.
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  const std::string deeper = std::string(128, '[') + std::string(128, ']');
  // Objects may hold unknown keys, and arrays are read by position. An index entry goes through a
  // parsed value, where the last `version` wins and the `1.0` before it is never judged. The
  // namespace list is read straight from the text, and there a repeated `path` is an error. As the
  // description is optional, an array of two is a complete index entry, although the message for
  // shorter ones speaks of three elements.
  const Case cases[] = {
      {index_entry, R"({"name":"a","version":"1.2.3"})", "a 1.2.3"},
      {index_entry, R"({"version":"1.2.3","name":"a","description":null,"size":7})", "a 1.2.3"},
      {index_entry, R"({"name":"a","version":"1.2.3","description":""})", "a 1.2.3 \"\""},
      {index_entry, R"({"name":"a","version":"1.0","version":"2.0.0"})", "a 2.0.0"},
      {index_entry, R"(["a","1.2.3"])", "a 1.2.3"},
      {index_entry, R"(["a","1.2.3","text"])", "a 1.2.3 \"text\""},
      {index_entry, R"(["a"])", "invalid length 1, expected struct PackageIndexEntry with 3 elements"},
      {index_entry, R"([])", "invalid length 0, expected struct PackageIndexEntry with 3 elements"},
      {index_entry, R"(["a","1.2.3",null,4])", "invalid length 4, expected fewer elements in array"},
      {index_entry, R"({"version":"1.2.3"})", "missing field `name`"},
      {index_entry, R"({"name":"a"})", "missing field `version`"},
      {index_entry, R"({"name":1,"version":"1.2.3"})", "invalid type: integer `1`, expected a string"},
      {index_entry, R"({"name":"a","version":true})", "invalid type: boolean `true`, expected a string"},
      {index_entry, R"({"name":"a","version":"1.2.3","description":[]})", "invalid type: sequence, expected a string"},
      {index_entry, R"({"name":"a","version":"x.2.3"})", "`x` is not a valid major version"},
      {index_entry, R"("a")", "invalid type: string \"a\", expected struct PackageIndexEntry"},
      {index_entry, R"(null)", "invalid type: null, expected struct PackageIndexEntry"},
      {namespaces, R"([{"path":"/p","namespace":"mine","other":1},["two","/q"]])", "mine=/p; two=/q"},
      {namespaces, R"([])", ""},
      {namespaces, R"([{"namespace":"a","path":"/p"},{"namespace":"b"}])", "missing field `path`"},
      {namespaces, R"([{"namespace":"a","path":"/p","path":"/q"}])", "duplicate field `path`"},
      {namespaces, R"([["a"]])", "invalid length 1, expected struct NamespaceEntry with 2 elements"},
      {namespaces, R"([["a","/p","x"]])", "invalid length 3, expected fewer elements in array"},
      {namespaces, R"([{"namespace":2,"path":"/p"}])", "invalid type: integer `2`, expected a string"},
      {namespaces, R"([7])", "invalid type: integer `7`, expected struct NamespaceEntry"},
      {namespaces, R"({"namespace":"a","path":"/p"})", "invalid type: map, expected a sequence"},
  };
  for (const Case& c : cases) {
    // The input itself names the row when a check fails.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.read(c.json), c.expected);
  }
  // Nesting: 127 levels are read, 128 are not.
  EXPECT_TRUE(parse_json_value(deep).is_ok());
  // One level more than the text accepted above, which pins the limit from both sides.
  EXPECT_TRUE(parse_json_value(deeper).is_err());
  // A complete list followed by anything but white space is refused, not read up to its end.
  EXPECT_TRUE(read_namespace_list("[] x").is_err());
}

TEST(PackageRecords, UnknownKeysInByteOrder) {
  // The unknown keys are written out of order in all three tables, so a reader that kept the order
  // of the file would fail.
  auto manifest = PackageManifest::from_toml(
      "b = 1\na = 2\n[package]\nname = \"p\"\nversion = \"1.0.0\"\nentrypoint = \"lib.rnl\"\nlogo = 1\nZ = 2\n"
      "[template]\npath = \"t\"\nentrypoint = \"main.rnl\"\nzz = 1\nb = 2\n");
  ASSERT_TRUE(manifest.is_ok()) << manifest.error().view();
  // Each table reports its own unknown keys: `package` and `template` are known here, and what is
  // unknown inside them is not repeated at the top.
  EXPECT_EQ(manifest.value().unknown_keys(), (std::vector<SharedString>{"a", "b"}));
  // Byte order puts capitals first, `Z` (0x5A) before `logo` (0x6C); an order that ignored case
  // would turn them round.
  EXPECT_EQ(manifest.value().package.unknown_keys(), (std::vector<SharedString>{"Z", "logo"}));
  // The template part is optional and may be reached into here because the text above has a
  // `[template]` table. Its `b` is reported apart from the `b` at the top.
  EXPECT_EQ(manifest.value().template_->unknown_keys(), (std::vector<SharedString>{"b", "zz"}));
}

}  // namespace package_records_test
}  // namespace runel::kit
