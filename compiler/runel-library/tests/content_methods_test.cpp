/*
 * Calls the native content functions directly and checks the values and errors they return. The
 * receiver is passed as the first positional argument, so the other arguments follow it and
 * argument errors count it too. A last test pins which names the content type's scope offers and
 * in what order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/foundations/content.gen.h"
#include "runel/library/introspection/location_value.h"

#include "native_call.h"

namespace runel {
namespace content_methods_test {

using test_support::call;
using test_support::expect_one_error;
using test_support::item_span;
using test_support::kCall;
using test_support::named;
using test_support::pos;

TEST(ContentMethods, ReadTheReceiversFieldsLabelAndLocation) {
  Content plain = Content::empty();
  Content marked = Content::empty().labelled(Label::from_name("intro")).located(Location(5));

  EXPECT_TRUE(call(kContentHas, {pos(Value(plain)), pos(Value::str("label"))})->eq(Value(false)));
  EXPECT_TRUE(call(kContentHas, {pos(Value(marked)), pos(Value::str("label"))})->eq(Value(true)));
  // An empty list of children still counts as a field that is there; presence doesn't depend on
  // the value.
  EXPECT_TRUE(call(kContentHas, {pos(Value(plain)), pos(Value::str("children"))})->eq(Value(true)));

  EXPECT_TRUE(call(kContentAt, {pos(Value(plain)), pos(Value::str("label")), named("default", Value::none())})
                  ->is_none());
  // A missing field is reported at the whole call, whereas the surplus argument below is reported
  // at its own span, index 2 with the receiver as 0.
  expect_one_error(call(kContentAt, {pos(Value(plain)), pos(Value::str("label"))}),
                   "sequence does not have field \"label\" and no default was specified", kCall);
  // The default is named only.
  expect_one_error(call(kContentAt, {pos(Value(plain)), pos(Value::str("label")), pos(Value::none())}),
                   "unexpected argument", item_span(2));

  EXPECT_TRUE(call(kContentLocation, {pos(Value(plain))})->is_none());
  Value located = *call(kContentLocation, {pos(Value(marked))});
  // The location survives the trip through a value, but its repr hides the number.
  EXPECT_EQ(*from_value<Location>(located), Location(5));
  EXPECT_EQ(located.repr().view(), "location(..)");

  Value func = *call(kContentFunc, {pos(Value(plain))});
  EXPECT_EQ(func.as<Func>().element(), Element(SequenceElem::vtable()));

  Value fields = *call(kContentFields, {pos(Value(marked))});
  ASSERT_EQ(fields.kind(), ValueKind::Dict);
  // The two entries are `children` and `label`; the location is also set on this content but isn't
  // listed as a field.
  EXPECT_EQ(fields.as<Dict>().size(), 2u);

  // The receiver is checked like any other argument, so leaving it out gives an error naming
  // `self`.
  expect_one_error(call(kContentFields, {}), "missing argument: self", kCall);
}

TEST(ContentMethods, TheTypeScopeListsThemInOrder) {
  Scope scope = type_scope_content();
  std::vector<std::string> names;
  for (const auto& [name, binding] : scope) names.push_back(name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"func", "has", "at", "fields", "location"}));
}

}  // namespace content_methods_test
}  // namespace runel
