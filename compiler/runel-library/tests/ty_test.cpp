/*
 * Checks types as values of the language: their names, documentation, constructors and scopes. The
 * constructor of the type `type` is run directly through its native record, with a helper that
 * builds the engine, context and arguments the call needs, so no source text is involved. The rest
 * reads the records behind the types and follows values to the scopes of the types and functions
 * they hold.
 */
#include "runel/library/foundations/ty.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/value.h"
#include "stub_routines.h"

namespace runel {
namespace ty_test {

// Passes each value as an unnamed argument with detached spans. The sink and the route are
// declared before the engine made from them, so they outlive it.
SourceResult<Value> call(const NativeFuncData& func, std::vector<Value> positional) {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  Context context;
  SharedVec<Arg> items;
  for (Value& v : positional) items.push(Arg{std::nullopt, Spanned<Value>(std::move(v), Span::detached()), Span::detached()});
  Args args(Span::detached(), std::move(items));
  return func.function(engine, context, args);
}

TEST(Type, ConstructorsByLongName) {
  // The message uses the long name of the type, which is why the next check reads "boolean".
  EXPECT_EQ(Type(types::length).constructor().error(), "type length does not have a constructor");
  EXPECT_EQ(Type(types::bool_).constructor().error(), "type boolean does not have a constructor");
  auto ctor = Type(types::type).constructor();
  ASSERT_TRUE(ctor.is_ok());
  // Compares addresses: the constructor refers to the static record itself, not to a copy.
  EXPECT_EQ(ctor->native_data(), &kTypeConstructor);
  EXPECT_TRUE(ctor->span().is_detached());
}

TEST(Type, TypeFunction) {
  auto of_type = call(kTypeConstructor, {Value(Type(types::int_))});
  ASSERT_TRUE(of_type.is_ok());
  // The argument is itself a type, so the answer is the type of types, not the integer type that
  // was passed in.
  EXPECT_EQ(of_type->as<Type>(), Type(types::type));
  // An explicit none counts as an argument and has a type of its own; only an empty list gives the
  // missing argument error below.
  EXPECT_EQ(call(kTypeConstructor, {Value::none()})->as<Type>(), Type(types::none));
  EXPECT_EQ(call(kTypeConstructor, {Value(int64_t{1})})->as<Type>(), Value(int64_t{2}).ty());

  auto missing = call(kTypeConstructor, {});
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error()[0].message, "missing argument: value");
  // The record's function is called with nothing around it, so it must itself refuse arguments
  // left over after the first.
  auto two = call(kTypeConstructor, {Value(int64_t{1}), Value(int64_t{2})});
  ASSERT_TRUE(two.is_err());
  EXPECT_EQ(two.error()[0].message, "unexpected argument");
}

TEST(Type, RecordsAndDescriptions) {
  EXPECT_EQ(Type(types::str).short_name(), "str");
  EXPECT_EQ(Type(types::str).display(), "string");
  EXPECT_EQ(Type(types::spot).long_name(), "spot colorant");
  EXPECT_EQ(Type(types::relative).title(), "Relative Length");

  const auto& params = *kTypeConstructor.params;
  // Checked before the first parameter is read, as indexing an empty list would be invalid.
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].name, "value");
  EXPECT_EQ(params[0].key, "Type::construct::value");
  EXPECT_TRUE(params[0].positional && params[0].required);
  EXPECT_FALSE(params[0].named || params[0].variadic || params[0].settable);
  EXPECT_EQ(params[0].input, CastInfo::any());
  EXPECT_EQ(*kTypeConstructor.returns, CastInfo::type(types::type));
}

}  // namespace ty_test
}  // namespace runel

namespace runel {
namespace ty_test {

// Lists the names in the iteration order of the scope, so the comparisons below fix the order as
// well as the set.
std::vector<std::string> names(const Scope& scope) {
  std::vector<std::string> out;
  for (const auto& [name, binding] : scope) out.push_back(name.str());
  return out;
}

TEST(Type, DocumentationComesFromTheDefinitions) {
  // Each text is only the start of the documentation. Those ending in a line feed pin the whole
  // first line; the others leave the rest of the line open.
  const std::pair<Type, std::string_view> cases[] = {
      {Type(types::str), "A sequence of Unicode codepoints.\n"},
      {Type(types::symbol), "A Unicode symbol.\n"},
      {Type(types::version), "A version with an arbitrary number of components.\n"},
      {Type(types::label), "A label for an element.\n"},
      {Type(types::decimal), "A fixed-point decimal number.\n"},
      // Types with no functions: their docs come from definition files of their own.
      {Type(types::none), "A value that indicates the absence of any other value.\n"},
      {Type(types::auto_), "A value that indicates a smart default.\n"},
      {Type(types::bool_), "A type with two states"},
      {Type(types::ratio), "A ratio of a whole"},
      {Type(types::relative), "A length in relation to some known length"},
      {Type(types::fraction), "A share of the remaining space"},
      {Type(types::styles), "A list of style properties"},
      {Type(types::module), "A collection of definitions"},
  };
  for (const auto& [type, start] : cases) {
    SCOPED_TRACE(type.short_name());
    // substr cuts at the end of the text, so documentation shorter than the expected start fails
    // the comparison and does not throw.
    EXPECT_EQ(type.docs().substr(0, start.size()), start);
  }
  // Types whose definitions are still to come have no text yet.
  EXPECT_EQ(Type(types::gradient).docs(), "");
}

TEST(Type, ScopesListTheirMethodsInOrder) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(Type(types::angle).scope()), (Names{"rad", "deg"}));
  EXPECT_EQ(names(Type(types::function).scope()), (Names{"with", "where"}));
  EXPECT_EQ(names(Type(types::length).scope()), (Names{"pt", "mm", "cm", "inches", "to-absolute"}));
  EXPECT_TRUE(Type(types::type).scope().empty());
  // A scope without entries still has to be of the deduplicating kind.
  EXPECT_TRUE(Type(types::type).scope().is_deduplicating());
  // The scope is built once and shared.
  EXPECT_EQ(&Type(types::angle).scope(), &Type(types::angle).scope());
}

TEST(Type, ValuesReachTheScopesOfTheirTypesAndFunctions) {
  // A value that holds a type leads to the scope of that type, here angle, and not to the scope of
  // `type`, which is empty.
  const Scope* of_type = Value(Type(types::angle)).scope();
  ASSERT_NE(of_type, nullptr);
  EXPECT_NE(of_type->get("deg"), nullptr);
  // A function with pre-applied arguments has the scope of the function it wraps.
  Func with = Func::native(kTypeConstructor).with(Args());
  EXPECT_EQ(Value(with).scope(), Value(Func::native(kTypeConstructor)).scope());
  // Rules out that the two scopes above were equal merely because both were null.
  EXPECT_NE(Value(with).scope(), nullptr);
  // A plain integer leads to no scope at all, so callers have to expect null.
  EXPECT_EQ(Value(int64_t{1}).scope(), nullptr);
}

}  // namespace ty_test
}  // namespace runel
