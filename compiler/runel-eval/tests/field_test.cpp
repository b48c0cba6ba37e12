// Field access on values, and the fallback of element functions onto the styles in effect.
#include "runel/eval/field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/test_support/worlds.h"
#include "eval_fixture.h"

namespace runel {
namespace field_test {

// Looks up fields in two ways: the first tests call access_field_impl with a context they choose,
// and the last evaluates whole expressions through check_reprs. The direct lookups share the one
// span below, so a test can tell that an error points at the field. The context decides whether
// styles can answer when the target has no such field of its own.
const Span kField = Span::from_raw(0x0001'0000'0000'0042);

// Members are initialised in the order they are declared, and the engine is built from the sink
// and the route, so both have to stay above it.
struct Eval {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::eval_only_routines()};

  SourceResult<Value> access(const Context& context, Value target, std::string_view name) {
    return access_field_impl(engine, context, std::move(target), name, kField);
  }
};

Value element(const ContentVtable& vtable) { return Value(Func::from(Element(vtable))); }

// The message comes first and the hints follow in order, so comparing the whole list also checks
// that no unexpected hint is there.
std::vector<std::string> texts(const CompilerDiagnostic& error) {
  std::vector<std::string> out{error.message.str()};
  for (const Hint& hint : error.hints) out.push_back(hint.text.str());
  return out;
}

TEST(FieldAccess, TheTargetsOwnFieldComesFirst) {
  Eval eval;
  auto cell = eval.access(Context(), element(GridElem::vtable()), "cell");
  ASSERT_TRUE(cell.is_ok());
  EXPECT_EQ(cell.value().as<Func>().element(), Element(GridCell::vtable()));

  auto text = eval.access(Context(), Value(TextElem::packed("hi")), "text");
  ASSERT_TRUE(text.is_ok());
  EXPECT_EQ(text.value(), Value::str("hi"));
}

TEST(FieldAccess, StyleFieldsNeedAKnownContext) {
  Eval eval;
  // The function `text` has no own field `size`, so the lookup turns to the styles, and a default
  // context has none to offer.
  auto outside = eval.access(Context(), element(TextElem::vtable()), "size");
  ASSERT_TRUE(outside.is_err());
  ASSERT_EQ(outside.error().size(), 1u);
  EXPECT_EQ(outside.error()[0].span, DiagSpan::from(kField));
  std::vector<std::string> error = texts(outside.error()[0]);
  // One message and two hints; only the message is compared word for word.
  ASSERT_EQ(error.size(), 3u);
  EXPECT_EQ(error[0], "can only be used when context is known");

  // The style is set as a TextSize, but the field has to come back as the plain length of 12pt.
  Styles set = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(12))}));
  auto inside = eval.access(Context(std::nullopt, StyleChain(set)), element(TextElem::vtable()), "size");
  ASSERT_TRUE(inside.is_ok());
  EXPECT_EQ(inside.value(), Value(Length(Abs::pt(12))));
}

TEST(FieldAccess, NamesWithoutAStyleValueGiveTheTargetsOwnError) {
  Eval eval;
  Styles none;
  struct Case {
    Value target;
    const char* name;
    const char* message;
  };
  // `text` is a field of a text element, as the first test shows, but not of the function that
  // makes one. A name that is no readable style has to give the same error with or without a
  // context, not the one about an unknown context.
  const Case cases[] = {
      {element(TextElem::vtable()), "label", "function `text` does not contain field `label`"},
      {element(TextElem::vtable()), "text", "function `text` does not contain field `text`"},
      {element(TextElem::vtable()), "colour", "function `text` does not contain field `colour`"},
      {Value(int64_t{1}), "size", "cannot access fields on type integer"},
  };
  for (const Case& c : cases) {
    // An empty style list still counts as a known context, so the second round takes the path on
    // which styles may be searched.
    for (const Context& context : {Context(), Context(std::nullopt, StyleChain(none))}) {
      auto result = eval.access(context, c.target, c.name);
      ASSERT_TRUE(result.is_err()) << c.name;
      EXPECT_EQ(texts(result.error()[0]), std::vector<std::string>{c.message});
      EXPECT_EQ(result.error()[0].span, DiagSpan::from(kField));
    }
  }
}

// The fields of lengths, relative lengths, strokes and alignments; unset stroke settings are
// `auto`, a missing axis is `none`, and every other value has no fields.
TEST(FieldAccess, BuiltInValues) {
  // Names are matched exactly: `miter-limit` is found, while `miter_limit` and `Paint` are not. A
  // dash given as `none` stays `none` and is not mistaken for an unset `auto`, and a miter limit
  // given as the integer 3 reads back as 3.0.
  test_support::check_reprs(
      "/field-builtin.rnl",
      {
          {"(50% + 1pt + 2em).length", "1pt + 2em"},
          {"(50% + 1pt + 2em).ratio", "50%"},
          {"(1pt + 2em).abs", "1pt"},
          {"(1pt).em", "0.0"},
          {"stroke(red).paint", "rgb(\"#ff4136\")"},
          {"(stroke(red).thickness, stroke(red).cap, stroke(red).join, stroke(red).dash, stroke(red).miter-limit)",
           "(auto, auto, auto, auto, auto)"},
          {"stroke(thickness: 2pt, cap: \"round\", join: \"bevel\", miter-limit: 3).thickness", "2pt"},
          {"stroke(cap: \"round\").cap", "\"round\""},
          {"stroke(join: \"bevel\").join", "\"bevel\""},
          {"stroke(miter-limit: 3).miter-limit", "3.0"},
          {"stroke(dash: none).dash", "none"},
          {"stroke(dash: (array: (1pt, 2pt), phase: 1pt)).dash", "(array: (1pt, 2pt), phase: 1pt)"},
          {"(top + left).x", "left"},
          {"(top + left).y", "top"},
          {"top.x", "none"},
          {"left.y", "none"},
          {"(1).x", "error: cannot access fields on type integer"},
          {"1pt.x", "error: length does not contain field \"x\""},
          {"(50% + 1pt).em", "error: relative length does not contain field \"em\""},
          {"stroke(red).miter_limit", "error: stroke does not contain field \"miter_limit\""},
          {"stroke(red).Paint", "error: stroke does not contain field \"Paint\""},
          {"top.z", "error: alignment does not contain field \"z\""},
          {"red.x", "error: cannot access fields on type color"},
          {"none.x", "error: cannot access fields on type none"},
      });
}

}  // namespace field_test
}  // namespace runel
