// Trace points: which errors a traced step marks, and the show rule's step in a recipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/engine/trace.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "test_elements.h"
#include "stub_routines.h"

namespace runel {
namespace trace_test {

// Two distinct ids: OneFileWorld answers for the first and refuses the second, so a span in kOther
// can never resolve to a node here.
constexpr FileId kFile = FileId::from_raw(7);
constexpr FileId kOther = FileId::from_raw(8);

// Answers its one source; every other file is refused, and there are no fonts and no date.
class OneFileWorld final : public World {
 public:
  explicit OneFileWorld(std::string text)
      : m_library(Module::new_(SharedString("global"), Scope::deduplicating()),
                  Module::new_(SharedString("math"), Scope()), test_support::stub_routines()),
        m_source(Source::new_(kFile, std::move(text))) {}
  const Library& library() const override { return m_library; }
  const FontBook& book() const override { return m_book; }
  FileId main() const override { return kFile; }
  FileResult<Source> source(FileId id) const override {
    if (id == kFile) return m_source;
    return Err(FileError::access_denied());
  }
  FileResult<Bytes> file(FileId id) const override {
    if (id == kFile) return Bytes::from_string(m_source.text());
    return Err(FileError::access_denied());
  }
  std::optional<Font> font(size_t) const override { return std::nullopt; }
  std::optional<Datetime> today(std::optional<TodayOffset>) const override { return std::nullopt; }
  const Source& main_source() const { return m_source; }

 private:
  Library m_library;
  FontBook m_book;
  Source m_source;
};

// The markup "*a* _b_": the strong node, the `a` inside it and the emphasis node after it.
struct Nodes {
  Span strong, inside, emph;
};
Nodes nodes_of(const Source& source) {
  // For "*a* _b_" the root's children are the strong node, the space and the emphasis node, hence
  // indices 0 and 2. Child 0 of the strong node is its opening star, so child 1 is what stands
  // inside. The indices hold for this markup only; a test with other text needs its own.
  const SyntaxNode& strong = source.root().children()[0];
  return {strong.span(), strong.children()[1].span(), source.root().children()[2].span()};
}

// Keeps the order of the spans, one error each, so a test can match errors[i] with the i-th span
// it passed.
Diagnostics errors_at(std::vector<Span> spans) {
  Diagnostics errors;
  for (Span span : spans) errors.push(CompilerDiagnostic::error_at_str(span, "failed"));
  return errors;
}

const TracePoint kShow{TracePoint::Kind::Show, SharedString("strong")};

TEST(Trace, OnlyErrorsOutsideTheTracedTextGetThePoint) {
  OneFileWorld world("*a* _b_");
  Nodes n = nodes_of(world.main_source());
  Diagnostics errors = errors_at({n.inside, n.strong, n.emph, Span::detached(), Span::from_raw_range(kOther, 0, 1),
                                  Span::from_raw_range(kFile, 1, 2)});
  // The strong node covers bytes 0 to 3. The raw range 1 to 2 in kFile falls within it and stays
  // unmarked. The range 0 to 1 in kOther would fit by its numbers too, but it belongs to another
  // file and is marked.
  add_trace_points(errors, &world, kShow, n.strong);
  std::vector<size_t> traced;
  for (const CompilerDiagnostic& error : errors) traced.push_back(error.trace.size());
  // Inside, the node itself and a raw range inside stay; another node, no place and another file
  // are marked.
  EXPECT_EQ(traced, (std::vector<size_t>{0, 0, 1, 1, 1, 0}));
  EXPECT_EQ(errors[2].trace[0].v, kShow);
  // The point carries the span of the traced node, not that of the error, which sits on the
  // emphasis node.
  EXPECT_EQ(errors[2].trace[0].span, n.strong);
}

TEST(Trace, ATracedSpanWithoutRangeChangesNothing) {
  OneFileWorld world("*a* _b_");
  Nodes n = nodes_of(world.main_source());
  // A detached span names no file, and the second span names a node in a file the world refuses.
  // Neither gives a range to compare with, so even the emphasis error, which lies outside the
  // strong node, gets no point.
  for (Span traced : {Span::detached(), Span::from_number(kOther, n.strong.number())}) {
    Diagnostics errors = errors_at({n.emph});
    add_trace_points(errors, &world, kShow, traced);
    EXPECT_TRUE(errors[0].trace.empty());
  }
  // Without a world, nodes have no range either.
  Diagnostics errors = errors_at({n.emph});
  add_trace_points(errors, nullptr, kShow, n.strong);
  EXPECT_TRUE(errors[0].trace.empty());
  // A raw range span carries its own bounds, so it resolves even with a null world.
  EXPECT_EQ(span_range(nullptr, Span::from_raw_range(kFile, 2, 5)), IndexRange(2, 5));
}

// The native function has a fixed signature with no room for test data, so the place of its error
// travels through this variable. It must be set before each apply.
Span g_fail_at;
SourceResult<Value> fail(Engine&, Context&, Args&) { return Err(errors_at({g_fail_at})); }

TEST(Trace, AShowRuleMarksErrorsFromOutsideTheMatchedContent) {
  OneFileWorld world("*a* _b_");
  Nodes n = nodes_of(world.main_source());
  test_support::EngineFixture f;
  // The engine needs the world to turn node spans into ranges; with none, no error would be marked
  // and the first case would fail. The world is declared before the fixture, so it outlives it.
  f.engine.world = &world;
  Context context;
  NativeFuncData record = test_support::bare_native("fail", fail);
  // The matched content takes the strong node's span, and that is the traced text against which
  // the errors are compared.
  Content matched = testing::num(1).spanned(n.strong);

  struct Case {
    bool selector;
    Span error;
    size_t points;
  };
  // With a selector, an error on the emphasis node lies outside and gets one point, while one
  // inside the strong node gets none. Without a selector there is no point even for the error
  // outside.
  const Case cases[] = {{true, n.emph, 1}, {true, n.inside, 0}, {false, n.emph, 0}};
  for (const Case& c : cases) {
    g_fail_at = c.error;
    std::optional<Selector> selector;
    if (c.selector) selector = Selector::elem(testing::NumElem::vtable(), std::nullopt);
    Recipe recipe(selector, Transformation(Func::native(record)), Span::detached());
    auto shown = recipe.apply(f.engine, context, matched);
    ASSERT_TRUE(shown.is_err());
    ASSERT_EQ(shown.error()[0].trace.size(), c.points);
    if (c.points > 0) {
      // The point is named after the matched element, "num", not after the function that failed.
      EXPECT_EQ(shown.error()[0].trace[0].v, (TracePoint{TracePoint::Kind::Show, SharedString("num")}));
    }
  }
}

}  // namespace trace_test
}  // namespace runel
