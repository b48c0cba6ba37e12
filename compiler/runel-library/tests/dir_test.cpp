// Directions: their methods as the evaluator calls them, their travel as dynamic values, and the
// direction type's scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/gen/layout/dir.gen.h"
#include "runel/library/layout/dir.h"

#include "native_call.h"

namespace runel {
namespace dir_test {

using namespace test_support;

// All four directions, for the tests that compare each one with each other and look each one up in
// the type's scope.
const Dir kDirs[] = {Dir::LTR, Dir::RTL, Dir::TTB, Dir::BTT};

TEST(Dir, MethodsPerDirection) {
  struct Case {
    Dir dir;
    Alignment start;
    Alignment end;
    Dir inv;
    const char* axis;
    // 1 for ltr and ttb, -1 for their inverses rtl and btt.
    int64_t sign;
    const char* repr;
    const char* debug;
  };
  Case cases[] = {
      {Dir::LTR, HAlignment::Left, HAlignment::Right, Dir::RTL, "horizontal", 1, "ltr", "LTR"},
      {Dir::RTL, HAlignment::Right, HAlignment::Left, Dir::LTR, "horizontal", -1, "rtl", "RTL"},
      {Dir::TTB, VAlignment::Top, VAlignment::Bottom, Dir::BTT, "vertical", 1, "ttb", "TTB"},
      {Dir::BTT, VAlignment::Bottom, VAlignment::Top, Dir::TTB, "vertical", -1, "btt", "BTT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repr);
    // Every method receives the direction as a dynamic value in argument 0, as the evaluator would
    // pass it, so the casts of receiver and result are tested along with the method.
    Value self = into_value(c.dir);
    EXPECT_EQ(call(kDirStart, {pos(self)}).value(), into_value(c.start));
    EXPECT_EQ(call(kDirEnd, {pos(self)}).value(), into_value(c.end));
    EXPECT_EQ(call(kDirInv, {pos(self)}).value(), into_value(c.inv));
    EXPECT_EQ(call(kDirAxis, {pos(self)}).value(), Value::str(c.axis));
    EXPECT_EQ(call(kDirSign, {pos(self)}).value(), Value(c.sign));
    EXPECT_EQ(self.repr(), c.repr);
    EXPECT_EQ(c.dir.debug(), c.debug);
  }
}

TEST(Dir, ToAndFromASide) {
  struct Case {
    Alignment side;
    Dir to;
    Dir from;
  };
  // The two answers in a row are always inverses. Moving to the left side means running right to
  // left, so `to` is rtl; moving from the left side means ltr.
  Case cases[] = {
      {HAlignment::Left, Dir::RTL, Dir::LTR},
      {VAlignment::Top, Dir::BTT, Dir::TTB},
      {HAlignment::Right, Dir::LTR, Dir::RTL},
      {VAlignment::Bottom, Dir::TTB, Dir::BTT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side.repr().str());
    EXPECT_EQ(call(kDirTo, {pos(into_value(c.side))}).value(), into_value(c.to));
    EXPECT_EQ(call(kDirFrom, {pos(into_value(c.side))}).value(), into_value(c.from));
  }
}

TEST(Dir, FailuresAreOneDiagnosticEach) {
  struct Case {
    const char* name;
    const NativeFuncData* func;
    std::vector<Item> items;
    const char* message;
    // Where the error must point. An argument of the wrong type or one too many is marked at its
    // own place; a missing argument has no place, so the whole call is marked.
    Span span;
  };
  Case cases[] = {
      // The side is checked by the body, so its failure lands on the whole call.
      {"center is no side", &kDirFrom, {pos(into_value(Alignment(HAlignment::Center)))},
       "cannot convert this alignment to a side", kCall},
      {"start is no side", &kDirTo, {pos(into_value(Alignment(HAlignment::Start)))},
       "cannot convert this alignment to a side", kCall},
      {"a 2D side", &kDirTo, {pos(into_value(Alignment::both(HAlignment::Left, VAlignment::Top)))},
       "cannot convert this alignment to a side", kCall},
      {"a direction as side", &kDirFrom, {pos(into_value(Dir(Dir::LTR)))}, "expected alignment, found direction",
       item_span(0)},
      {"a string receiver", &kDirStart, {pos(Value::str("ltr"))}, "expected direction, found string", item_span(0)},
      {"no receiver", &kDirInv, {}, "missing argument: self", kCall},
      {"surplus", &kDirSign, {pos(into_value(Dir(Dir::LTR))), pos(Value(1))}, "unexpected argument", item_span(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::expect_one_error(call(*c.func, c.items), c.message, c.span);
  }
}

TEST(Dir, TravelsAsADynamicValue) {
  for (Dir dir : kDirs) {
    SCOPED_TRACE(dir.debug());
    Value value = into_value(dir);
    // Directions have no value kind of their own: the kind says only that something dynamic is
    // carried, and the type check on the next line tells which.
    ASSERT_EQ(value.kind(), ValueKind::Dyn);
    EXPECT_EQ(value.ty(), Type(types::direction));
    EXPECT_TRUE(Reflect<Dir>::castable(value));
    EXPECT_EQ(from_value<Dir>(value).value(), dir);
    // Runs through all 16 pairs, of which only the 4 with the same direction on both sides may be
    // equal.
    for (Dir other : kDirs) EXPECT_EQ(value == into_value(other), dir == other);
    // The same byte in another carried type is another value.
    EXPECT_NE(value, into_value(Alignment(static_cast<HAlignment>(dir.kind()))));
  }
  StableHasher ltr, rtl;
  Dir(Dir::LTR).hash(ltr);
  Dir(Dir::RTL).hash(rtl);
  // Two directions that differ only in their kind must hash differently, or the hash would ignore
  // the one thing that tells them apart.
  EXPECT_NE(ltr.finish128(), rtl.finish128());

  // A direction prints as ltr, but the string "ltr" is not read back as one. The castable check
  // and the conversion must agree on that.
  auto wrong = from_value<Dir>(Value::str("ltr"));
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().message(), "expected direction, found string");
  EXPECT_FALSE(Reflect<Dir>::castable(Value::str("ltr")));
}

TEST(Dir, AutomaticOrADirection) {
  EXPECT_TRUE(from_value<Smart<Dir>>(Value::auto_()).value().is_auto());
  EXPECT_EQ(from_value<Smart<Dir>>(into_value(Dir(Dir::BTT))).value(), Smart<Dir>::custom(Dir::BTT));
  auto wrong = from_value<Smart<Dir>>(into_value(Alignment(HAlignment::Left)));
  ASSERT_TRUE(wrong.is_err());
  // The message names both accepted forms, the direction and auto, unlike the plain conversion,
  // which asks only for a direction.
  EXPECT_EQ(wrong.error().message(), "expected direction or auto, found alignment");
}

TEST(Dir, TypeScopeAndRecords) {
  Type type(types::direction);
  EXPECT_EQ(type.short_name(), "direction");
  EXPECT_EQ(type.title(), "Direction");
  EXPECT_TRUE(type.docs().starts_with("The four directions into which content can be laid out.\n"));
  // Directions cannot be constructed by calling the type; they are reached through the four
  // constants in its scope.
  EXPECT_TRUE(type.constructor().is_err());

  const Scope& scope = type.scope();
  std::vector<std::string> names;
  for (const auto& [name, binding] : scope) names.push_back(name.str());
  // The constants come first and the methods after them. Comparing vectors fixes the order too, so
  // moving a definition fails here even if no name changes.
  EXPECT_EQ(names, (std::vector<std::string>{"ltr", "rtl", "ttb", "btt", "from", "to", "axis", "sign", "start", "end",
                                             "inv"}));
  // Looks each constant up by the direction's printed form, so the name in the scope and the
  // representation must stay the same word.
  for (Dir dir : kDirs) EXPECT_EQ(scope.get(dir.repr().view())->value(), into_value(dir));

  struct Record {
    const NativeFuncData* func;
    const char* title;
    // The receiver's key ends in "self_" with an underscore, although the error for a missing
    // receiver calls it "self".
    const char* param_key;
    // The axis method declares the two strings it can return, joined with +, where the other
    // records name a single type.
    CastInfo returns;
  };
  const Record records[] = {
      {&kDirStart, "Start", "Dir::start::self_", CastInfo::type(types::alignment)},
      {&kDirTo, "To", "Dir::to::side", CastInfo::type(types::direction)},
      {&kDirEnd, "End", "Dir::end::self_", CastInfo::type(types::alignment)},
      {&kDirInv, "Inverse", "Dir::inv::self_", CastInfo::type(types::direction)},
      {&kDirAxis, "Axis", "Dir::axis::self_",
       CastInfo::value(Value::str("horizontal"), "") + CastInfo::value(Value::str("vertical"), "")},
      {&kDirFrom, "From", "Dir::from::side", CastInfo::type(types::direction)},
      {&kDirSign, "Sign", "Dir::sign::self_", CastInfo::type(types::int_)},
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.title);
    EXPECT_EQ(r.func->title, r.title);
    // Stops the test before the index below could read past the end of an empty parameter list.
    ASSERT_EQ(r.func->params->size(), 1u);
    EXPECT_EQ((*r.func->params)[0].key, r.param_key);
    EXPECT_EQ(*r.func->returns, r.returns);
  }
  // The declared input is any alignment, not just a side. That is why `center` gets past the cast
  // and is rejected only by the function's body.
  EXPECT_EQ((*kDirTo.params)[0].input, CastInfo::type(types::alignment));
}

}  // namespace dir_test
}  // namespace runel
