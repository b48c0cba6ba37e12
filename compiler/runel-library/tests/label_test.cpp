// Labels: the `label` constructor and the two source-code forms.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/label.h"
#include "runel/library/gen/foundations/label.gen.h"

#include "native_call.h"

namespace runel {
namespace label_test {

using namespace test_support;

// Where a complaint about the argument itself is expected. Complaints about the call as a whole
// are expected at kCall instead.
const Span kName = item_span(0);

SourceResult<Value> call_label(Value name) { return call_positional(kLabelConstruct, {std::move(name)}); }

TEST(Label, ReprUsesTheLiteralWhenTheNameAllowsIt) {
  struct Case {
    const char* name;
    const char* repr;
  };
  // Letters, digits, colon, dot, hyphen and underscore keep the angle-bracket form, and so does a
  // non-ASCII letter. One space, exclamation mark, bracket, quote or tab switches the whole name
  // to the constructor form, where quotes and tabs are escaped as in a string literal.
  Case cases[] = {
      {"intro", "<intro>"},
      {"a:b.c-d_e", "<a:b.c-d_e>"},
      {"fig1", "<fig1>"},
      {"überblick", "<überblick>"},
      // Long enough to leave the inline form of interned names.
      {"a-rather-long-section-name", "<a-rather-long-section-name>"},
      {"hello world", "label(\"hello world\")"},
      {"wow!", "label(\"wow!\")"},
      {"<x>", "label(\"<x>\")"},
      {"say \"hi\"", "label(\"say \\\"hi\\\"\")"},
      {"tab\there", "label(\"tab\\there\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = Label::construct(Str(c.name));
    ASSERT_TRUE(label.is_ok());
    EXPECT_EQ(label->repr(), c.repr);
    // Wrapping the label in a Value must not change how it prints.
    EXPECT_EQ(Value(*label).repr(), c.repr);
  }
}

TEST(Label, ConstructorBuildsEqualLabelsFromEqualNames) {
  auto built = call_label(Value::str("hello world"));
  ASSERT_TRUE(built.is_ok());
  EXPECT_EQ(built->as<Label>(), Label::from_name("hello world"));
  // A shared prefix is not enough: "hello" and "hello world" are different labels.
  EXPECT_NE(built->as<Label>(), Label::from_name("hello"));
  auto again = call_label(Value::str("hello world"));
  ASSERT_TRUE(again.is_ok());
  EXPECT_EQ(*built, *again);
}

TEST(Label, ConstructorErrors) {
  struct Case {
    const char* what;
    Value name;
    const char* message;
    Span span;
  };
  // The empty string passes the cast and is refused afterwards, so that error sits on the call.
  // The other two fail in the cast and sit on the argument.
  Case cases[] = {
      {"empty name", Value::str(""), "label name must not be empty", kCall},
      {"not a string", Value(1), "expected string, found integer", kName},
      {"already a label", Value(Label::from_name("x")), "expected string, found label", kName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = call_label(c.name);
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_EQ(result.error()[0].message, c.message);
    EXPECT_EQ(result.error()[0].span, DiagSpan::from(c.span));
  }
}

TEST(Label, TypeRecordHasTheConstructor) {
  auto ctor = Type(types::label).constructor();
  ASSERT_TRUE(ctor.is_ok());
  // Compares addresses: the type must hand out this very record, not an equal copy.
  EXPECT_EQ(ctor->native_data(), &kLabelConstruct);
  const auto& params = *kLabelConstruct.params;
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].key, "Label::construct::name");
  // The name can be given only by position and may not be left out.
  EXPECT_TRUE(params[0].positional && params[0].required);
  EXPECT_FALSE(params[0].named || params[0].variadic || params[0].settable);
  EXPECT_EQ(*kLabelConstruct.returns, CastInfo::type(types::label));
}

}  // namespace label_test
}  // namespace runel
