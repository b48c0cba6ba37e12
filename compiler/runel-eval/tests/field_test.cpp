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

namespace runel {
namespace field_test {

const Span kField = Span::from_raw(0x0001'0000'0000'0042);

struct Eval {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::eval_only_routines()};

  SourceResult<Value> access(const Context& context, Value target, std::string_view name) {
    return access_field_impl(engine, context, std::move(target), name, kField);
  }
};

Value element(const ContentVtable& vtable) { return Value(Func::from(Element(vtable))); }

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
  auto outside = eval.access(Context(), element(TextElem::vtable()), "size");
  ASSERT_TRUE(outside.is_err());
  ASSERT_EQ(outside.error().size(), 1u);
  EXPECT_EQ(outside.error()[0].span, DiagSpan::from(kField));
  std::vector<std::string> error = texts(outside.error()[0]);
  ASSERT_EQ(error.size(), 3u);
  EXPECT_EQ(error[0], "can only be used when context is known");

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
  const Case cases[] = {
      {element(TextElem::vtable()), "label", "function `text` does not contain field `label`"},
      {element(TextElem::vtable()), "text", "function `text` does not contain field `text`"},
      {element(TextElem::vtable()), "colour", "function `text` does not contain field `colour`"},
      {Value(int64_t{1}), "size", "cannot access fields on type integer"},
  };
  for (const Case& c : cases) {
    for (const Context& context : {Context(), Context(std::nullopt, StyleChain(none))}) {
      auto result = eval.access(context, c.target, c.name);
      ASSERT_TRUE(result.is_err()) << c.name;
      EXPECT_EQ(texts(result.error()[0]), std::vector<std::string>{c.message});
      EXPECT_EQ(result.error()[0].span, DiagSpan::from(kField));
    }
  }
}

}  // namespace field_test
}  // namespace runel
