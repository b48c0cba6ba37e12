/*
 * Checks how package specifications, exact versions and partial version bounds are read from text,
 * printed back, compared and hashed. Most tests walk a local table: a row goes through from_str,
 * and the result is compared with the expected fields and fmt output, or with one exact error
 * message. Success is asserted before a result is dereferenced, so a bad row ends its test there.
 * The last tests build bounds directly to check hashing and meets_minimum, then follow a parsed
 * specification into its versionless form.
 */
#include "runel/syntax/package.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "runel/utils/hash.h"

namespace runel {
namespace package_test {

TEST(PackageSpec, ParsesAndFormatsBack) {
  // formatted is separate from text because parsing accepts spellings that printing does not keep:
  // `+1.02.3` is read as {1, 2, 3} and comes back as `1.2.3`.
  struct Case {
    std::string_view text;
    std::string_view namespace_;
    std::string_view name;
    // 4294967295 is the largest 32-bit unsigned value, so its row holds the upper end of a
    // component; 4294967296 is refused in the error table below.
    PackageVersion version;
    std::string_view formatted;
  } cases[] = {
      {"@preview/example:0.1.0", "preview", "example", {0, 1, 0}, "@preview/example:0.1.0"},
      {"@preview/my-pkg_2:1.0.0", "preview", "my-pkg_2", {1, 0, 0}, "@preview/my-pkg_2:1.0.0"},
      {"@preview/a:+1.02.3", "preview", "a", {1, 2, 3}, "@preview/a:1.2.3"},
      {"@local/数学:1.0.0", "local", "数学", {1, 0, 0}, "@local/数学:1.0.0"},
      {"@_x/y:4294967295.0.7", "_x", "y", {4294967295u, 0, 7}, "@_x/y:4294967295.0.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto spec = PackageSpec::from_str(c.text);
    // A failed ASSERT leaves the whole test, so later rows do not run. The lines below dereference
    // the result and need a value in it. The streamed error text is evaluated only on failure,
    // when there is an error to read.
    ASSERT_TRUE(spec.is_ok()) << spec.error().view();
    EXPECT_EQ(spec->namespace_, c.namespace_);
    EXPECT_EQ(spec->name, c.name);
    EXPECT_EQ(spec->version, c.version);
    EXPECT_EQ(spec->fmt(), c.formatted);
  }
}

TEST(PackageSpec, ReportsTheFirstFault) {
  // The rows fix which fault wins when there are several: namespace first, then name, then
  // version. `@preview/` lacks both name and version, yet only the name is reported. In
  // `@ns:1.0.0/a` all text up to the slash is taken as the namespace, colon included.
  struct Case {
    std::string_view text;
    // An empty component counts as missing, as in `1..3`, but the trailing dot of `1.2.3.` already
    // starts a fourth component, which is reported with empty quotes. For `1.2.3.4.5` only the `4`
    // is quoted.
    std::string_view message;
  } cases[] = {
      {"", "package specification must start with '@'"},
      {" @preview/a:1.0.0", "package specification must start with '@'"},
      {"preview/a:1.0.0", "package specification must start with '@'"},
      {"@", "package specification is missing namespace"},
      {"@/a:1.0.0", "package specification is missing namespace"},
      {"@1abc/a:1.0.0", "`1abc` is not a valid package namespace"},
      {"@ns:1.0.0/a", "`ns:1.0.0` is not a valid package namespace"},
      {"@preview", "package specification is missing name"},
      {"@preview/", "package specification is missing name"},
      {"@preview/:1.0.0", "package specification is missing name"},
      {"@preview/a/b:1.0.0", "`a/b` is not a valid package name"},
      {"@preview/-a:1.0.0", "`-a` is not a valid package name"},
      {"@preview/a", "package specification is missing version"},
      {"@preview/a:", "package specification is missing version"},
      {"@preview/a:1.2", "version number is missing patch version"},
      {"@preview/a:1..3", "version number is missing minor version"},
      {"@preview/a:.1.2", "version number is missing major version"},
      {"@preview/a:1.2.x", "`x` is not a valid patch version"},
      {"@preview/a:-1.2.3", "`-1` is not a valid major version"},
      {"@preview/a:1.+.3", "`+` is not a valid minor version"},
      {"@preview/a:1. 2.3", "` 2` is not a valid minor version"},
      {"@preview/a:4294967296.0.0", "`4294967296` is not a valid major version"},
      {"@preview/a:1.2.3.", "version number has unexpected fourth component: ``"},
      {"@preview/a:1.2.3.4.5", "version number has unexpected fourth component: `4`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto spec = PackageSpec::from_str(c.text);
    ASSERT_TRUE(spec.is_err());
    EXPECT_EQ(spec.error(), c.message);
  }
}

TEST(PackageVersion, ParsesThreeComponents) {
  auto version = PackageVersion::from_str("01.2.+3");
  ASSERT_TRUE(version.is_ok());
  // The extra parentheses keep the preprocessor from splitting the braced value into several macro
  // arguments at its commas.
  EXPECT_EQ(version.value(), (PackageVersion{1, 2, 3}));
  EXPECT_EQ(version->fmt(), "1.2.3");

  // `1.x.y.z` has a bad minor, a bad patch and one component too many; reading stops at `x`, so
  // that is the only fault named.
  struct Case {
    std::string_view text;
    std::string_view message;
  } failures[] = {
      {"", "version number is missing major version"},
      {"1", "version number is missing minor version"},
      {"1.x.y.z", "`x` is not a valid minor version"},
      {"1.2.3.4", "version number has unexpected fourth component: `4`"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    auto result = PackageVersion::from_str(c.text);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(VersionBound, ParsesOneToThreeComponents) {
  struct Case {
    std::string_view text;
    // An omitted component stays nullopt and does not become zero: `0.15` gives {0, 15, nullopt}
    // and prints without a third number.
    VersionBound bound;
    std::string_view formatted;
  } cases[] = {
      {"0", {0, std::nullopt, std::nullopt}, "0"},
      {"0.15", {0, 15, std::nullopt}, "0.15"},
      {"0.15.2", {0, 15, 2}, "0.15.2"},
      {"+01.+0.007", {1, 0, 7}, "1.0.7"},
      {"4294967295.0", {4294967295u, 0, std::nullopt}, "4294967295.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto bound = VersionBound::from_str(c.text);
    ASSERT_TRUE(bound.is_ok()) << bound.error().view();
    EXPECT_EQ(bound.value(), c.bound);
    EXPECT_EQ(bound->fmt(), c.formatted);
  }
}

TEST(VersionBound, NamesTheMalformedPiece) {
  // The wording differs from PackageVersion for the same input: there the empty string is a
  // missing major version. A bound may stop after one or two numbers, so it is the dot that
  // demands another piece, and `1` passes where `1.` fails.
  struct Case {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "`` is not a valid major version bound"},
      {".1", "`` is not a valid major version bound"},
      {"v1", "`v1` is not a valid major version bound"},
      {"4294967296", "`4294967296` is not a valid major version bound"},
      // An empty piece is malformed, not a missing component.
      {"1.", "`` is not a valid minor version bound"},
      {"1..2", "`` is not a valid minor version bound"},
      {"1.-2", "`-2` is not a valid minor version bound"},
      {"1.2.", "`` is not a valid patch version bound"},
      {"1.2.x", "`x` is not a valid patch version bound"},
      {"1.2.3.", "version bound has unexpected fourth component: ``"},
      {"1.2.3.4", "version bound has unexpected fourth component: `4`"},
      {"1.2.3.4.5", "version bound has unexpected fourth component: `4`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto bound = VersionBound::from_str(c.text);
    ASSERT_TRUE(bound.is_err());
    EXPECT_EQ(bound.error(), c.message);
  }
}

TEST(VersionBound, HashTellsAbsentFromZero) {
  // The three bounds differ only in whether the trailing zeros are present. A hash that fed in
  // zero for an absent component would give `1`, `1.0` and `1.0.0` the same value.
  VersionBound major{1, std::nullopt, std::nullopt};
  VersionBound minor{1, 0, std::nullopt};
  VersionBound patch{1, 0, 0};
  EXPECT_NE(hash128(major), hash128(minor));
  EXPECT_NE(hash128(minor), hash128(patch));
  EXPECT_EQ(hash128(minor), hash128(VersionBound{1, 0, std::nullopt}));
}

TEST(VersionBound, MinimumLooksOnlyAtPresentComponents) {
  // The first differing component decides, from major to patch: {0, 15, 2} is met by 0.16.0
  // despite the lower patch, and not by 0.14.99 despite the higher one.
  struct Case {
    VersionBound bound;
    PackageVersion version;
    bool met;
  } cases[] = {
      {{0, 15, std::nullopt}, {0, 15, 0}, true},
      {{0, 15, std::nullopt}, {0, 15, 7}, true},
      {{0, 15, std::nullopt}, {0, 16, 0}, true},
      {{0, 15, std::nullopt}, {1, 0, 0}, true},
      {{0, 15, std::nullopt}, {0, 14, 9}, false},
      {{0, 15, 2}, {0, 15, 2}, true},
      {{0, 15, 2}, {0, 15, 3}, true},
      {{0, 15, 2}, {0, 16, 0}, true},
      {{0, 15, 2}, {0, 15, 1}, false},
      {{0, 15, 2}, {0, 14, 99}, false},
      {{1, std::nullopt, std::nullopt}, {1, 0, 0}, true},
      {{1, std::nullopt, std::nullopt}, {1, 99, 99}, true},
      {{1, std::nullopt, std::nullopt}, {0, 99, 99}, false},
      {{0, std::nullopt, std::nullopt}, {0, 0, 0}, true},
      // Built by hand only: a patch without a minor matches that exact patch and orders nothing.
      {{1, std::nullopt, 3}, {1, 5, 3}, true},
      {{1, std::nullopt, 3}, {1, 0, 4}, false},
      {{1, std::nullopt, 3}, {2, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound.fmt().str() + " against " + c.version.fmt().str());
    EXPECT_EQ(meets_minimum(c.version, c.bound), c.met);
  }
}

TEST(PackageSpec, VersionlessKeepsNamespaceAndName) {
  auto spec = PackageSpec::from_str("@preview/some-long-package-name:1.2.3");
  ASSERT_TRUE(spec.is_ok());
  // The pointer comparison at the end would fail if this call made its own copy of the name's
  // characters.
  VersionlessPackageSpec versionless = spec->versionless();
  EXPECT_EQ(versionless.fmt(), "@preview/some-long-package-name");
  EXPECT_EQ(versionless, (VersionlessPackageSpec{"preview", "some-long-package-name"}));
  EXPECT_NE(versionless, (VersionlessPackageSpec{"local", "some-long-package-name"}));
  // The long name is shared, not copied.
  EXPECT_EQ(versionless.name.data(), spec->name.data());
}

}  // namespace package_test
}  // namespace runel
