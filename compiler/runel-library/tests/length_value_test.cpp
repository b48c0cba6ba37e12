/*
 * Exercises lengths as the scripting language sees them: resolving ems against styles, the native
 * methods and fields of a length, and casts from other values. The method tests build an argument
 * list with known spans, run a record's entry function with a fresh engine, and then look at the
 * value or at the diagnostic's message, span and hints. Tests over all methods loop over the list
 * from length_methods(), so a method added there is put through the same error checks.
 */
#include "runel/library/layout/length_methods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"

#include "native_call.h"
#include "stub_routines.h"

namespace runel {
namespace length_value_test {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The record, the argument and its value each have a span of their own, so a test can tell which
// one an error points at.
const FileId kFile = FileId::from_raw(9);
// The three ranges are nested, call around argument around value, and no two are equal.
const Span kCall = Span::from_raw_range(kFile, 0, 40);
const Span kArg = Span::from_raw_range(kFile, 10, 20);
const Span kValue = Span::from_raw_range(kFile, 12, 18);

// Builds positional arguments, with no name on any of them. All of them share the same two spans,
// so a span can tell the argument from its value but not one argument from another.
Args args_of(std::vector<Value> values) {
  SharedVec<Arg> items;
  for (Value& value : values) items.push(Arg{std::nullopt, Spanned<Value>(std::move(value), kValue), kArg});
  return Args(kCall, std::move(items));
}

// The entry function takes the context and the arguments by mutable reference, so both are passed
// by value here and the caller's objects stay as they were. Sink, route and engine are local,
// which keeps one call from affecting the next.
SourceResult<Value> call(const NativeFuncData& func, Context context, Args args) {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  return func.function(engine, context, args);
}

// Runs with an empty context, so it suits methods that need no styles.
SourceResult<Value> call(const NativeFuncData& func, Length self) { return call(func, Context(), args_of({self})); }

std::vector<std::string> hint_texts(const CompilerDiagnostic& diag) {
  std::vector<std::string> out;
  for (const Hint& hint : diag.hints) out.push_back(hint.text.str());
  return out;
}

// The hints of this error type are plain strings, whereas those of a diagnostic carry their text
// in a member, hence the two overloads.
std::vector<std::string> hint_texts(const HintedString& error) {
  std::vector<std::string> out;
  for (const SharedString& hint : error.hints()) out.push_back(hint.str());
  return out;
}

TEST(LengthResolve, AgainstTheTextSize) {
  StyleChain ten = test_support::text_size_chain(Abs::pt(10));
  StyleChain infinite = test_support::text_size_chain(Abs::inf());
  // An em resolves to its multiple of the text size, 2 * 10pt = 20pt, and a length adds its points
  // to that, 1 + 20 = 21pt.
  EXPECT_EQ(resolve_em(Em(2), ten), Abs::pt(20));
  EXPECT_EQ(Length(Abs::pt(1), Em(2)).resolve(ten), Abs::pt(21));
  EXPECT_EQ(Length(Abs::pt(3)).resolve(ten), Abs::pt(3));
  // An infinite text size contributes nothing, neither for a zero em nor for a real one.
  EXPECT_EQ(resolve_em(Em(1), infinite), Abs::zero());
  EXPECT_EQ(resolve_em(Em::zero(), infinite), Abs::zero());
  EXPECT_EQ(Length(Abs::pt(1), Em(1)).resolve(infinite), Abs::pt(1));
  // Without ems the absolute part comes back untouched: adding a zero would lose the sign of -0.
  EXPECT_TRUE(std::signbit(Length(Abs::raw(-0.0)).resolve(ten).to_raw()));
  // An infinite em contributes zero, so an infinite absolute part of the other sign survives.
  EXPECT_EQ(Length(-Abs::inf(), Em(kInf)).resolve(ten), -Abs::inf());
  // The default text size is 11pt.
  EXPECT_EQ(Length(Em(1)).resolve(StyleChain()), Abs::pt(11));

  // Resolving touches the length alone. The ratio stays, because the whole that it refers to is
  // not known from the styles.
  Rel<Abs> rel = Rel<Length>(Ratio(0.5), Length(Abs::pt(1), Em(2))).resolve(ten);
  EXPECT_EQ(rel.rel, Ratio(0.5));
  EXPECT_EQ(rel.abs, Abs::pt(21));
}

// Records are matched to rows by position, so this fixes the order of the list as well as the
// content of each record.
TEST(LengthMethods, RecordsInScopeOrder) {
  struct Case {
    const char* name;
    const char* title;
    const char* ident;
    const char* key;
    Type returns;
    // False even for to-absolute, although that method fails without styles: it reports the
    // missing context itself.
    bool contextual;
  };
  const Case cases[] = {
      {"pt", "Points", "Length::to_pt", "Length::to_pt::self_", types::float_, false},
      {"mm", "Millimeters", "Length::to_mm", "Length::to_mm::self_", types::float_, false},
      {"cm", "Centimeters", "Length::to_cm", "Length::to_cm::self_", types::float_, false},
      {"inches", "Inches", "Length::to_inches", "Length::to_inches::self_", types::float_, false},
      {"to-absolute", "To Absolute", "Length::to_absolute", "Length::to_absolute::self_", types::length, false},
  };
  std::span<const NativeFuncData* const> methods = length_methods();
  // Must stop the test on a mismatch, because the loop runs over the records and would index past
  // the end of the table if there were more of them.
  ASSERT_EQ(methods.size(), std::size(cases));
  for (size_t i = 0; i < methods.size(); i++) {
    const Case& c = cases[i];
    const NativeFuncData& data = *methods[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data.name, c.name);
    EXPECT_EQ(data.title, c.title);
    EXPECT_EQ(data.ident, c.ident);
    EXPECT_EQ(data.file, "layout/length");
    EXPECT_FALSE(data.docs.empty());
    EXPECT_EQ(data.returns.get(), CastInfo::type(c.returns));
    EXPECT_EQ(data.contextual, c.contextual);
    // Checked fatally, since front() on an empty list is undefined.
    ASSERT_EQ(data.params->size(), 1u);
    const NativeParamInfo& self = data.params->front();
    EXPECT_EQ(self.name, "self");
    EXPECT_EQ(self.key, c.key);
    EXPECT_EQ(self.input, CastInfo::type(types::length));
    EXPECT_TRUE(self.docs.empty());
    // The receiver is an ordinary required positional parameter, which is why the tests can pass
    // it as the first argument.
    EXPECT_TRUE(self.positional);
    EXPECT_TRUE(self.required);
    EXPECT_FALSE(self.named);
    EXPECT_FALSE(self.variadic);
  }
}

TEST(LengthMethods, UnitConversionsAreExact) {
  struct Case {
    const NativeFuncData& func;
    Length self;
    double expected;
  };
  // The inputs are chosen so that the results are exact doubles, for instance 9000 raw units /
  // 3600 per centimetre = 2.5, and can be compared without a tolerance.
  const Case cases[] = {
      {kLengthToInches, Abs::pt(72), 1.0},
      {kLengthToMm, Abs::inches(1), 25.4},
      {kLengthToMm, Abs::cm(1), 10.0},
      {kLengthToPt, Abs::inches(1), 72.0},
      {kLengthToCm, Abs::raw(9000), 2.5},
      {kLengthToPt, Abs::pt(-3), -3.0},
      {kLengthToPt, Length(), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.func.name << " of " << c.self);
    SourceResult<Value> result = call(c.func, c.self);
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(result.value().as<double>(), c.expected);
  }
}

// A unit conversion has no text size to work with, so any em part is an error rather than
// something to ignore.
TEST(LengthMethods, UnitConversionsRejectEms) {
  for (const NativeFuncData* func : length_methods()) {
    // Recognised by address, as this is the one method that is meant to take ems.
    if (func == &kLengthToAbsolute) continue;
    // The name appears both in the message and in the second hint. For mm they end in "to mm" and
    // suggest `length.abs.mm()`.
    std::string unit(func->name);
    SCOPED_TRACE(unit);
    SourceResult<Value> result = call(*func, Length(Abs::pt(1), Em(1)));
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& diag = result.error()[0];
    EXPECT_EQ(diag.message, "cannot convert a length with non-zero em units (`1pt + 1em`) to " + unit);
    // The error points at the whole call and not at the argument or its value.
    EXPECT_EQ(diag.span, DiagSpan::from(kCall));
    EXPECT_EQ(hint_texts(diag), (std::vector<std::string>{
                                    "use `length.to-absolute()` to resolve its em component (requires context)",
                                    "or use `length.abs." + unit + "()` instead to ignore its em component",
                                }));
  }
}

// Follows the second hint of the error above: the abs field is again a length, now without ems, so
// the conversion that refuses 1pt + 1em accepts it and gives 1.0.
TEST(LengthMethods, AbsFieldDropsTheEms) {
  HintedResult<Value> abs = length_field(Length(Abs::pt(1), Em(1)), "abs");
  ASSERT_TRUE(abs.is_ok());
  EXPECT_EQ(abs.value().as<Length>(), Length(Abs::pt(1)));
  SourceResult<Value> pt = call(kLengthToPt, abs.value().as<Length>());
  ASSERT_TRUE(pt.is_ok());
  EXPECT_EQ(pt.value().as<double>(), 1.0);

  // The em field is a plain number and not a length, so it is read as a float.
  HintedResult<Value> em = length_field(Length(Em(2)), "em");
  ASSERT_TRUE(em.is_ok());
  EXPECT_EQ(em.value().as<double>(), 2.0);

  HintedResult<Value> unknown = length_field(Length(Em(2)), "ems");
  ASSERT_TRUE(unknown.is_err());
  EXPECT_EQ(unknown.error().message(), "length does not contain field \"ems\"");
  EXPECT_TRUE(unknown.error().hints().empty());
}

TEST(LengthMethods, ToAbsoluteNeedsStyles) {
  // Styles without a location are enough for this method; 2em at 10pt becomes 20pt.
  Context styled(std::nullopt, test_support::text_size_chain(Abs::pt(10)));
  SourceResult<Value> resolved = call(kLengthToAbsolute, styled, args_of({Length(Em(2))}));
  ASSERT_TRUE(resolved.is_ok());
  EXPECT_EQ(resolved.value().as<Length>(), Length(Abs::pt(20)));
  EXPECT_TRUE(resolved.value().as<Length>().em.is_zero());

  // Outside a context, and with a location alone, it fails; a length without ems still needs
  // the styles.
  struct Case {
    const char* name;
    Context context;
    Length self;
  };
  // The row without ems shows that the styles are asked for first, before it is known whether
  // there is anything to resolve.
  const Case cases[] = {
      {"no context", Context(), Length(Em(2))},
      {"no context, no ems", Context(), Length(Abs::pt(1))},
      {"location only", Context(Location(u128{1}), std::nullopt), Length(Em(2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes a copy of the row's context, which keeps the table constant.
    SourceResult<Value> result = call(kLengthToAbsolute, c.context, args_of({c.self}));
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& diag = result.error()[0];
    EXPECT_EQ(diag.message, "can only be used when context is known");
    EXPECT_EQ(diag.span, DiagSpan::from(kCall));
    EXPECT_EQ(hint_texts(diag), (std::vector<std::string>{
                                    "try wrapping this in a `context` expression",
                                    "the `context` expression should wrap everything that depends on this "
                                    "function",
                                }));
  }
}

// Runs every row against every method, so all of them have to report the same three mistakes with
// the same words.
TEST(LengthMethods, ArgumentErrors) {
  struct Case {
    const char* name;
    Args args;
    const char* message;
  };
  const Case cases[] = {
      {"missing self", args_of({}), "missing argument: self"},
      {"extra argument", args_of({Length(Abs::pt(1)), Value(int64_t{2})}), "unexpected argument"},
      {"self of another type", args_of({Value(int64_t{2})}), "expected length, found integer"},
  };
  // With styles present, even an empty chain, to-absolute cannot fail for lack of a context, and
  // its error has to come from the arguments like that of the other methods.
  Context styled(std::nullopt, StyleChain());
  for (const NativeFuncData* func : length_methods()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << func->name << ": " << c.name);
      // The arguments are copied for each call. A method uses up the list it is given, and the
      // same row is needed again for the next method.
      SourceResult<Value> result = call(*func, styled, c.args);
      ASSERT_TRUE(result.is_err());
      ASSERT_EQ(result.error().size(), 1u);
      EXPECT_EQ(result.error()[0].message, c.message);
    }
  }
}

// Turns a cast around so that its error is the result. A cast that unexpectedly succeeds gives
// nullopt, which the test reports through its check for a value.
template <class T>
std::optional<HintedString> cast_error(Value value) {
  HintedResult<T> result = FromValue<T>::from_value(std::move(value));
  if (result.is_ok()) return std::nullopt;
  // Moves the error out of the local result, which ends with this function.
  return result.release_error();
}

TEST(LengthCasts, Failures) {
  struct Case {
    const char* name;
    std::optional<HintedString> error;
    const char* message;
    std::vector<std::string> hints;
  };
  // An integer gets a hint that repeats the number with a unit, sign included: -3 suggests -3pt. A
  // float is refused as well but gets no hint, so the empty lists are part of what is checked.
  const Case cases[] = {
      {"int to length", cast_error<Length>(Value(12)), "expected length, found integer",
       {"a length needs a unit - did you mean 12pt?"}},
      {"negative int to length", cast_error<Length>(Value(-3)), "expected length, found integer",
       {"a length needs a unit - did you mean -3pt?"}},
      {"float to length", cast_error<Length>(Value(1.5)), "expected length, found float", {}},
      {"string to relative", cast_error<Rel<Length>>(Value::str("1pt")), "expected relative length, found string",
       {}},
      {"float to fraction", cast_error<Fr>(Value(1.0)), "expected fraction, found float", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be fatal, because the lines below read the optional.
    ASSERT_TRUE(c.error.has_value());
    EXPECT_EQ(c.error->message(), c.message);
    EXPECT_EQ(hint_texts(*c.error), c.hints);
  }
}

TEST(LengthCasts, RelativeFromLengthOrRatio) {
  // The part that the source value lacks is filled with zero: a ratio gets an empty length, and
  // below a length gets a zero ratio and keeps its ems.
  HintedResult<Rel<Length>> from_ratio = FromValue<Rel<Length>>::from_value(Value(Ratio(0.5)));
  ASSERT_TRUE(from_ratio.is_ok());
  EXPECT_EQ(from_ratio.value(), Rel<Length>(Ratio(0.5), Length()));

  HintedResult<Rel<Length>> from_length = FromValue<Rel<Length>>::from_value(Value(Length(Abs::pt(2), Em(1))));
  ASSERT_TRUE(from_length.is_ok());
  EXPECT_EQ(from_length.value(), Rel<Length>(Ratio::zero(), Length(Abs::pt(2), Em(1))));
}

}  // namespace length_value_test
}  // namespace runel
