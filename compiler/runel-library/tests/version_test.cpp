// Versions: construction through the `version` function, reading by position and by name, the
// comparison that reads missing components as zeros, and the texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/version.h"
#include "runel/library/gen/foundations/version.gen.h"

#include "native_call.h"

namespace runel {
namespace version_test {

using namespace test_support;


Value arr(std::initializer_list<Value> items) { return Value(Array(items)); }

// Goes through the native function, as a call from a document would, and not through the C++
// constructor, so argument parsing is covered too. Use it only with arguments that should succeed.
Version construct(std::vector<Value> args) {
  auto result = call_positional(kVersionConstruct, std::move(args));
  EXPECT_TRUE(result.is_ok());
  // The expectation above records the failure without leaving the function, and gtest's `ASSERT_`
  // macros cannot be used where a value is returned. The empty version lets the caller carry on
  // without reading a result that is not there.
  if (result.is_err()) return Version();
  return result->as<Version>();
}

TEST(Version, ConstructionFlattensArraysOneLevel) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    const char* repr;
    const char* display;
  };
  // Integers and arrays mix freely, and their components are joined in argument order: (1, 2)
  // followed by 3 gives 1.2.3. An empty array adds nothing. 4294967295 is the largest value of 32
  // unsigned bits and so the upper limit of a component.
  Case cases[] = {
      {"empty", {}, "version()", ""},
      {"one", {Value(7)}, "version(7)", "7"},
      {"several", {Value(1), Value(2), Value(3)}, "version(1, 2, 3)", "1.2.3"},
      {"array then int", {arr({Value(1), Value(2)}), Value(3)}, "version(1, 2, 3)", "1.2.3"},
      {"int then array", {Value(1), arr({Value(2), Value(3)})}, "version(1, 2, 3)", "1.2.3"},
      {"empty array", {arr({})}, "version()", ""},
      {"trailing zero kept", {Value(1), Value(0)}, "version(1, 0)", "1.0"},
      {"largest component", {Value(int64_t{4294967295})}, "version(4294967295)", "4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Version v = construct(c.args);
    EXPECT_EQ(v.repr(), c.repr);
    EXPECT_EQ(v.display(), c.display);
  }
}

// A bad argument does not stop the parsing: errors are collected in argument order, each at the
// span of its own argument.
TEST(Version, ConstructionErrorsLandAtEachFailingArgument) {
  struct Case {
    const char* name;
    std::vector<Value> args;
    std::vector<std::pair<std::string, Span>> errors;
  };
  // A fault inside an array is reported at the whole argument, index 0 in those rows, not at the
  // inner element. In the last row argument 1 is valid, so the errors carry the spans of arguments
  // 0 and 2. 4294967296 is one above the largest component.
  Case cases[] = {
      {"too large", {Value(int64_t{4294967296})}, {{"number too large", item_span(0)}}},
      {"negative", {Value(1), Value(-1)}, {{"number must be at least zero", item_span(1)}}},
      {"string", {Value::str("1.2")}, {{"expected integer or array, found string", item_span(0)}}},
      {"nested array", {arr({Value(1), arr({Value(2)})})}, {{"expected integer, found array", item_span(0)}}},
      {"negative in array", {arr({Value(-3)})}, {{"number must be at least zero", item_span(0)}}},
      {"every failing argument",
       {Value(-1), Value(2), Value(1.5)},
       {{"number must be at least zero", item_span(0)}, {"expected integer or array, found float", item_span(2)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = call_positional(kVersionConstruct, c.args);
    ASSERT_TRUE(result.is_err());
    // Must stop the test on a mismatch, since the loop below indexes the reported errors by the
    // expected count.
    ASSERT_EQ(result.error().size(), c.errors.size());
    for (size_t i = 0; i < c.errors.size(); i++) {
      EXPECT_EQ(result.error()[i].message, c.errors[i].first);
      EXPECT_EQ(result.error()[i].span, DiagSpan::from(c.errors[i].second));
    }
  }
}

TEST(Version, AtReadsZeroPastTheEndAndFailsBeforeTheFront) {
  struct Case {
    std::vector<Value> components;
    int64_t index;
    // Empty when the call should fail; `error` then holds the expected message.
    std::optional<int64_t> component;
    const char* error;
  };
  // Negative indices count from the end: with two components, -1 reads the second and -2 the
  // first, while -3 lands at 2 - 3 = -1, before the front. Past the end the answer is zero, even
  // for an empty version. The two extreme indices check that resolving them against the length
  // does not overflow.
  Case cases[] = {
      {{Value(1), Value(2)}, 0, 1, nullptr},
      {{Value(1), Value(2)}, 5, 0, nullptr},
      {{Value(1), Value(2)}, -1, 2, nullptr},
      {{Value(1), Value(2)}, -2, 1, nullptr},
      {{Value(1), Value(2)}, -3, std::nullopt, "component index out of bounds (index: -3, len: 2)"},
      {{}, 0, 0, nullptr},
      {{}, -1, std::nullopt, "component index out of bounds (index: -1, len: 0)"},
      {{Value(4)}, INT64_MIN, std::nullopt, "component index out of bounds (index: -9223372036854775808, len: 1)"},
      {{Value(4)}, INT64_MAX, 0, nullptr},
  };
  for (const Case& c : cases) {
    Version v = construct(c.components);
    SCOPED_TRACE(v.repr().str() + ".at(" + std::to_string(c.index) + ")");
    auto result = call_positional(kVersionAt, {Value(v), Value(c.index)});
    if (c.component) {
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result->as<int64_t>(), *c.component);
      continue;
    }
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_EQ(result.error()[0].message, c.error);
    // An index out of bounds is reported at the whole call, not at the index argument.
    EXPECT_EQ(result.error()[0].span, DiagSpan::from(kCall));
  }
}

TEST(Version, AtNeedsAnIndex) {
  // The version itself is the first positional argument, so passing it alone leaves the index
  // missing.
  auto result = call_positional(kVersionAt, {Value(Version{1})});
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error()[0].message, "missing argument: index");
}

TEST(Version, NamedFieldsOnlyForExplicitComponents) {
  struct Case {
    Version version;
    const char* field;
    std::optional<int64_t> value;
  };
  // Unlike `at`, a field does not read missing components as zero: `Version{1}` has no `minor`. A
  // fourth component can be present but has no name, and names are case-sensitive.
  Case cases[] = {
      {Version{1, 2, 3, 4}, "major", 1}, {Version{1, 2, 3, 4}, "minor", 2}, {Version{1, 2, 3, 4}, "patch", 3},
      {Version{1}, "minor", std::nullopt}, {Version{1, 2}, "patch", std::nullopt}, {Version{}, "major", std::nullopt},
      {Version{1, 2, 3, 4}, "build", std::nullopt}, {Version{1, 2, 3}, "Major", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.repr().str() + "." + c.field);
    auto result = version_field(c.version, c.field);
    if (c.value) {
      ASSERT_TRUE(result.is_ok());
      EXPECT_EQ(result->as<int64_t>(), *c.value);
      continue;
    }
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().message(), "unknown version component");
    EXPECT_TRUE(result.error().hints().empty());
  }
}

TEST(Version, ComparisonReadsMissingComponentsAsZero) {
  struct Case {
    Version a;
    Version b;
    std::strong_ordering order;
  };
  // Components compare as numbers, so 0.9 comes before 0.10, and the first difference decides,
  // however large the later components are.
  Case cases[] = {
      {Version{1, 0}, Version{1}, std::strong_ordering::equal},
      {Version{}, Version{0, 0}, std::strong_ordering::equal},
      {Version{}, Version{}, std::strong_ordering::equal},
      {Version{2}, Version{2, 0, 0}, std::strong_ordering::equal},
      {Version{0, 9}, Version{0, 10}, std::strong_ordering::less},
      {Version{1, 2}, Version{1, 10}, std::strong_ordering::less},
      {Version{1, 0, 1}, Version{1}, std::strong_ordering::greater},
      {Version{4294967295}, Version{0, 4294967295}, std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.repr().str() + " vs " + c.b.repr().str());
    EXPECT_EQ(c.a <=> c.b, c.order);
    // Comparing zero with an ordering reverses it, turning less into greater and leaving equal
    // alone, so this line checks that swapping the operands mirrors the result.
    EXPECT_EQ(c.b <=> c.a, 0 <=> (c.a <=> c.b));
    EXPECT_EQ(c.a == c.b, c.order == 0);
  }
}

TEST(Version, EqualVersionsWithDifferentTrailingZerosDifferInFormAndHash) {
  Version short_form = construct({Value(1)});
  Version long_form = construct({Value(1), Value(0)});
  EXPECT_EQ(short_form, long_form);
  EXPECT_EQ(Value(short_form), Value(long_form));
  EXPECT_EQ(short_form.repr(), "version(1)");
  EXPECT_EQ(long_form.repr(), "version(1, 0)");
  StableHasher a, b;
  short_form.hash(a);
  long_form.hash(b);
  // The hash covers the components as written, so equal versions may hash differently. A container
  // that pairs this hash with `==` would treat 1 and 1.0 as separate keys.
  EXPECT_NE(a.finish128(), b.finish128());
}

TEST(Version, TypeRecordBindsConstructorAndAt) {
  Type version(types::version);
  auto ctor = version.constructor();
  ASSERT_TRUE(ctor.is_ok());
  // Compares addresses: the type must point at this very function record, not at an equal one.
  EXPECT_EQ(ctor->native_data(), &kVersionConstruct);
  // Counts the whole scope, so binding another method to the type means updating this line.
  ASSERT_EQ(version.scope().size(), 1u);
  EXPECT_NE(version.scope().get("at"), nullptr);

  const auto& params = *kVersionConstruct.params;
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].key, "Version::construct::components");
  EXPECT_EQ(params[0].input, CastInfo::type(types::int_) + CastInfo::type(types::array));
  // `required` does not force the caller to pass something: being variadic, the parameter also
  // accepts no arguments, as the "empty" construction row shows.
  EXPECT_TRUE(params[0].positional && params[0].variadic && params[0].required);
  EXPECT_FALSE(params[0].named || params[0].settable);
  EXPECT_EQ(*kVersionConstruct.returns, CastInfo::type(types::version));
  EXPECT_EQ(*kVersionAt.returns, CastInfo::type(types::int_));
}

}  // namespace version_test
}  // namespace runel
